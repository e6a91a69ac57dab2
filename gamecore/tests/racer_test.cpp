// Tests of the racer on a car with no world under it.
//
// The racer on a car with no world under it: the contestant flags it takes, its controls brought into range
// and shifted, the lockstep checksum's clean copies, the lap and race distance rules, the gearbox, the nitro
// and the power-up slots, the codes, and the game-mode counters and rating.
#include "console/network.h"
#include "gamecore/framework/race.h"
#include "gamecore/link/gamenet.h"
#include "gamecore/race/carai.h"
#include "gamecore/race/race.h"
#include "gamecore/race/racer_local.h"
#include "gamecore/tests/physics_fixture.h"
#include "gamecore/track/truckpup.h"
#include "testsupport/calltrace.h"
#include "vornt/engine3d/glcount.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace
{
// A racer on the fixture's car, started, human unless asked otherwise.
class RacerCar : public physicstest::CarTest
{
  protected:
    // The base class makes car and ob, so it runs first. The globals are set before Make, so a
    // test starts with no race description and no catch-up value left by another test.
    void SetUp() override
    {
        CarTest::SetUp();
        glcount_SetTargetFrameRate(2);
        glcount_Set(10);
        racer_ModuleInit();
        Race_fUnitWorstCatchup = 0.0f;
        Race_pCurrentRace = nullptr;
        Make(&racer, 1);
    }
    // Racer_pPlayer may point at this fixture's racer and Race_pCurrentRace at a test's local
    // description. Both are cleared, as neither object outlives its test.
    void TearDown() override
    {
        Racer_pPlayer = nullptr;
        Race_pCurrentRace = nullptr;
        Calltrace_pHook = nullptr;
    }
    // Every racer made here shares the fixture's one ob and one car, and car.pControls follows the
    // racer made last. A test that makes a second racer therefore hands the car over to it. The
    // flags are assigned, not added, so calling Make again also drops the bits a test has set.
    void Make(Racer_t* r, int human)
    {
        racer_Clear(r, &ob, 3, '0', human);
        r->pCar = &car;
        car.pControls = &r->Controls;
        r->nFlags = (human ? RACER_FLAG_HUMAN : 0) | RACER_FLAG_STARTED;
    }
    // Lifts or lowers tires 2 and 3 only. The whole flag word is overwritten, so other bits on
    // those two tires are lost, while tires 0 and 1 keep theirs.
    void Touch(bool rear)
    {
        for (int t = 2; t < 4; t++)
            car.aTire[t].nFlags = rear ? TIRE_FLAG_TOUCHING : 0;
    }
    Racer_t racer;
};

// Contestant flags
// --------------------------------------------------------------------------------------------

TEST(RacerContestant, FlagsMapOntoTheRacerAndItsCarAndSetTheReserves)
{
    // One contestant word with the racer and car flags it must give, and the two capacities. The
    // rows with 0x8000 set get the human reserves of 12 and 20. The others get 1.3 times as much:
    // 12 * 1.3 = 15.6 and 20 * 1.3 = 26.
    struct Case
    {
        uint16_t nContestant;
        uint32_t nRacer, nCar;
        float fNitro, fBoost;
    } cases[] = {
        {0xC000, 0x3, 0x0, 12.0f, 20.0f},     {0xC800, 0x20000003, 0x40, 12.0f, 20.0f},
        {0x8000, 0x1, 0x0, 12.0f, 20.0f},     {0x0200, 0x80, 0x40040, 15.6f, 26.0f},
        {0x1000, 0x4, 0x40040, 15.6f, 26.0f}, {0x2000, 0xC0000000, 0x40040, 15.6f, 26.0f},
        {0x0000, 0x0, 0x40040, 15.6f, 26.0f},
    };
    for (const Case& c : cases)
    {
        // Both words start with junk bits, so a mapping that only added bits to them instead of
        // writing the whole word would fail.
        uint32_t racerFlags = 0xDEAD, carFlags = 0xBEEF;
        racer_MapContestantFlags(c.nContestant, &racerFlags, &carFlags);
        EXPECT_EQ(c.nRacer, racerFlags) << std::hex << c.nContestant;
        EXPECT_EQ(c.nCar, carFlags) << std::hex << c.nContestant;
        WorldOb_t ob = {};
        // Left uninitialised on purpose of the check: each value compared below must have been
        // written by racer_Clear.
        Racer_t r;
        racer_Clear(&r, &ob, 5, '2', (c.nContestant & RACE_CONTESTANT_HUMAN) != 0);
        EXPECT_FLOAT_EQ(c.fNitro, r.Nitro.fCapacity) << std::hex << c.nContestant;
        EXPECT_FLOAT_EQ(c.fBoost, r.Boost.fCapacity) << std::hex << c.nContestant;
        EXPECT_EQ(RACER_PUP_EMPTY, r.Nitro.nState);
        EXPECT_EQ(0, r.Nitro.nKind);
        EXPECT_EQ(1, r.Boost.nKind);
        EXPECT_EQ(5, r.nSlot);
        EXPECT_EQ(5, r.nPlace);
        EXPECT_EQ('2', r.nPaintChar);
        EXPECT_EQ(10, r.nPathLostCountdown);
        EXPECT_EQ(60, r.nStuckCountdown);
        // The world object has to lead back to its racer, so racer_Clear sets the link in that
        // direction too.
        EXPECT_EQ(&r, ob.pUserObject);
    }
}

// Controls
// ----------------------------------------------------------------------------------------------------

TEST(RacerControlWords, HostileWordsAreBroughtIntoRange)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Input and expected output. The wheel is held to -1..1, the two pedals to 0..1 and both gears
    // to 0..3, so gear 9 becomes 3 and gear -4 becomes 0. NaN of either sign becomes 0, an
    // infinity goes to the nearer limit, and the button and edge words pass unchanged.
    struct Case
    {
        RacerControls_t in, out;
    } cases[] = {
        {{nan, nan, nan, 7, 9, 2, 1}, {0.0f, 0.0f, 0.0f, 7, 9, 2, 1}},
        {{inf, inf, inf, 0, 0, 1, 1}, {1.0f, 1.0f, 1.0f, 0, 0, 1, 1}},
        {{-inf, -inf, -inf, 0, 0, 1, 1}, {-1.0f, 0.0f, 0.0f, 0, 0, 1, 1}},
        {{2.5f, 1.5f, -0.5f, 0, 0, 9, -4}, {1.0f, 1.0f, 0.0f, 0, 0, 3, 0}},
        {{-0.25f, 0.5f, 0.75f, 0, 0, -1, 32767}, {-0.25f, 0.5f, 0.75f, 0, 0, 0, 3}},
        {{-nan, 1e-30f, 0.0f, 0, 0, 3, 2}, {0.0f, 1e-30f, 0.0f, 0, 0, 3, 2}},
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++)
    {
        RacerControls_t c = cases[i].in;
        racer_ClampControls(&c);
        // Compares bytes, not values: a result of -0.0f would equal 0.0f in a float comparison but
        // fails here. It works because the three floats, two 32-bit words and two 16-bit gears
        // fill the struct without padding.
        EXPECT_EQ(0, memcmp(&c, &cases[i].out, sizeof c)) << "case " << i;
    }
}

TEST_F(RacerCar, TheControlStepClampsTheWordsOfEveryHumanRacer)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Gear 77 alone would be clamped to 3. The racer has not started, so the neutral rule must win
    // and give 0.
    RacerControls_t in = {nan, 4.0f, -std::numeric_limits<float>::infinity(), 0, 0, 77, -2};
    // Controls travel as six 32-bit words. The first five hold one field each, and the two 16-bit
    // gears share the sixth.
    uint32_t words[6];
    memcpy(words, &in, sizeof words);
    // The fixture's racer is already started, so the flag has to go before the neutral rule can
    // apply.
    racer.nFlags &= ~RACER_FLAG_STARTED;
    racer_TakeControlWords(&racer, words);
    EXPECT_EQ(0.0f, racer.Controls.fWheel);
    EXPECT_EQ(1.0f, racer.Controls.fThrottle);
    EXPECT_EQ(0.0f, racer.Controls.fBrake);
    EXPECT_EQ(0, racer.Controls.nGear); // not started: neutral
    EXPECT_EQ(0, racer.Controls.nLastGear);
}

TEST_F(RacerCar, TheManualShifterTakesOnlyOneGearButtonAtATime)
{
    racer.nFlags |= RACER_FLAG_MANUAL;
    // Buttons 0x2000, 0x4000 and 0x8000 ask for gears 1, 2 and 3. Going down sets car bit 0x10 and
    // going up sets 0x20. Two gear buttons together (0x6000, 0xA000) change nothing, nor does
    // 0x2000 with bit 0x1, but 0x1000 held beside 0x8000 does no harm. Leaving neutral for second
    // raises neither shift bit.
    struct Case
    {
        uint32_t nButtons;
        int16_t nGearBefore, nGearAfter;
        uint32_t nShift;
    } cases[] = {
        {0x2000, 2, 1, 0x10}, {0x4000, 1, 2, 0x20}, {0x8000, 2, 3, 0x20}, {0x6000, 2, 2, 0},
        {0xA000, 1, 1, 0},    {0x2001, 3, 3, 0},    {0x0000, 2, 2, 0},    {0x8000 | 0x1000, 1, 3, 0x20},
        {0x4000, 0, 2, 0},
    };
    for (const Case& c : cases)
    {
        RacerControls_t in = {0.0f, 0.0f, 0.0f, c.nButtons, 0, c.nGearBefore, c.nGearBefore};
        uint32_t words[6];
        memcpy(words, &in, sizeof words);
        // The car is the same in every row, so a shift bit from the row before would otherwise be
        // counted in this one.
        car.nFlags &= ~0x30u;
        racer_TakeControlWords(&racer, words);
        EXPECT_EQ(c.nGearAfter, racer.Controls.nGear) << std::hex << c.nButtons;
        EXPECT_EQ(c.nShift, car.nFlags & 0x30u) << std::hex << c.nButtons;
    }
}

TEST(RacerViewButtons, TwoViewButtonsInOneFrameSelectOneAndAllAreConsumed)
{
    // When buttons collide, 0x200 wins over both others and 0x100 wins over 0x400: 0x700 gives
    // view 1 and 0x500 gives view 0. The result is -1 when no view button was pressed.
    struct Case
    {
        uint32_t nEdges;
        int nView;
    } cases[] = {
        {0x700, 1}, {0x500, 0}, {0x600, 1}, {0x400, 2}, {0x100, 0}, {0x200, 1}, {0x800, -1}, {0, -1},
    };
    for (const Case& c : cases)
    {
        // Bit 0x1000 is no view button. It is added to every row to show that taking the view
        // edges leaves other edges for their own readers.
        uint32_t edges = c.nEdges | 0x1000;
        EXPECT_EQ(c.nView, racer_TakeViewEdges(&edges)) << std::hex << c.nEdges;
        EXPECT_EQ(0x1000u | (c.nEdges & ~0x700u), edges) << std::hex << c.nEdges;
    }
}

TEST_F(RacerCar, ThePublishedGearWordCarriesTheLastGearInNeutralAndNoNaN)
{
    Racer_pPlayer = &racer;
    const int enabled = Network_bEnabled;
    // The old value is kept and put back at the end, because the setting is global to the test
    // program.
    Network_bEnabled = 0; // unlinked: the link hands back the local words
    Controls_InputState.fWheel = std::numeric_limits<float>::quiet_NaN();
    Controls_InputState.fThrottle = 2.0f;
    Controls_InputState.fBrake = 0.25f;
    Controls_InputState.nButtons = 0x4000;
    // The new edge 0x800 must join the 0x1000 still waiting in the racer's own controls, which
    // gives the 0x1800 expected below. Replacing one with the other would lose a press.
    Controls_InputState.nEdges = 0x800;
    racer.Controls.nGear = 0;
    racer.Controls.nLastGear = 2;
    racer.Controls.nEdges = 0x1000;
    racer_SendLocalControls(nullptr);
    uint32_t words[6];
    EXPECT_EQ(1, gamenet_GetRacerControls(racer.nSlot, words));
    RacerControls_t sent;
    memcpy(&sent, words, sizeof sent);
    EXPECT_EQ(0.0f, sent.fWheel);
    EXPECT_EQ(1.0f, sent.fThrottle);
    EXPECT_EQ(0.25f, sent.fBrake);
    EXPECT_EQ(0x4000u, sent.nButtons);
    EXPECT_EQ(0x1800u, sent.nEdges);
    // The low half is the current gear, 0 for neutral, and the high half is the last gear, 2.
    EXPECT_EQ(0x00020000u, words[5]);
    // Sending consumes the input's edges, so one press is not published again in the next frame.
    EXPECT_EQ(0u, Controls_InputState.nEdges.load());
    racer.Controls.nGear = 3;
    racer_SendLocalControls(nullptr);
    EXPECT_EQ(1, gamenet_GetRacerControls(racer.nSlot, words));
    // In gear, both halves carry 3, although the test itself never set nLastGear to 3.
    EXPECT_EQ(0x00030003u, words[5]);
    Network_bEnabled = enabled;
    // The input state is shared by the whole program, and it still holds a NaN wheel and an open
    // throttle at this point.
    Controls_InputState.fWheel = 0.0f;
    Controls_InputState.fThrottle = 0.0f;
    Controls_InputState.fBrake = 0.0f;
    Controls_InputState.nButtons = 0;
}

TEST_F(RacerCar, ARacerWhoseCabinetLeftDrivesOnAsAComputerKeepingHumanHitsInTheAlternateGames)
{
    const uint32_t enabled = Network_bEnabled;
    Network_bEnabled = 1; // linked, and no unit of the race drives slot 3
    RaceDescription_t race = {};
    Race_pCurrentRace = &race;
    // The game type and what must be left of the flags. Derby, snag the flag and bombs away keep
    // bit 0x80, while team and plain races keep nothing.
    struct Case
    {
        int8_t nGameType;
        uint32_t nHumanLike;
    } cases[] = {{RACE_GAME_TEAM, 0},
                 {RACE_GAME_DERBY, 0x80},
                 {RACE_GAME_RACE, 0},
                 {RACE_GAME_SNAG_THE_FLAG, 0x80},
                 {RACE_GAME_BOMBS_AWAY, 0x80}};
    for (const Case& c : cases)
    {
        race.nGameType = c.nGameType;
        // The call under test swaps the control functions and the flags, so each game type needs a
        // freshly made racer.
        Make(&racer, 1);
        racer.nFlags |= RACER_FLAG_LINKED_HUMAN;
        // Both pointers start at the human step, so the checks below show that each is switched.
        // One left behind could bring the old step back later.
        racer.pControlFcn = racer.pRacingControlFcn = racer_GetControls;
        racer.Controls = {0.5f, 0.75f, 0.0f, 0, 0, 1, 1};
        racer_GetControls(&racer);
        // The mask also holds bits 0x1 and 0xC0000000, which must come out clear in every game
        // type.
        EXPECT_EQ(c.nHumanLike, racer.nFlags & 0xC0000081u) << (int)c.nGameType;
        EXPECT_EQ(carAI_GenerateControls, racer.pControlFcn);
        EXPECT_EQ(carAI_GenerateControls, racer.pRacingControlFcn);
        EXPECT_EQ(0.5f, racer.Controls.fWheel) << "last frame's controls this frame";
    }
    Network_bEnabled = enabled;
    Race_pCurrentRace = nullptr;
}

// Checksum
// ----------------------------------------------------------------------------------------------------

// A second racer with its own car and pose in the same simulation state as the fixture's.
class RacerChecksum : public RacerCar
{
  protected:
    // Values other than zero go into the racer and car before Copy, so that the twin shares them
    // and the sums cover more than cleared memory.
    void SetUp() override
    {
        RacerCar::SetUp();
        racer.nLap = 2;
        racer.fRaceDistance = 1234.5f;
        racer.Nitro.fAmount = 3.0f;
        racer.Controls.fWheel = 0.25f;
        car.fFwdSpeed = 50.0f;
        Copy();
    }
    // The twin: every byte the same, its own addresses.
    void Copy()
    {
        twin = racer;
        twinCar = car;
        twinOb = ob;
        // The struct copies still point at the fixture's car, controls and pose. Without new links
        // the twin's sum would read the fixture's objects, and a change made to twinCar or twinOb
        // would go unnoticed.
        twin.pCar = &twinCar;
        twin.pWorldOb = &twinOb;
        twinCar.pControls = &twin.Controls;
        twinCar.pWorldOb = &twinOb;
        twinCar.Body.pOrient = &twinOb.Orient;
    }
    Racer_t twin;
    PhysicsCar_t twinCar;
    WorldOb_t twinOb;
};

TEST_F(RacerChecksum, CabinetsInTheSameStateAgreeWhateverTheirOwnValues)
{
    // Only the addresses differ so far. An assertion stops the test here, since the comparison at
    // the end would mean nothing if the two did not agree now.
    ASSERT_EQ(racer_CalcCheckSum(&racer), racer_CalcCheckSum(&twin));
    // Used only as an address unlike the ones in racer. The sum must depend neither on these
    // pointers nor on what they lead to.
    static Racer_t other;
    twin.pShadow = (ShadowCaster_t*)&other;
    twin.pAnim = &other;
    twin.pChrome = &other;
    twin.pHeavyHitBy = &other;
    twin.fHeadLevel = 0.7f;
    twin.fTailLevel = 0.2f;
    twin.aHeadlights[1].fIntensity = 5.0f;
    twin.fDisplaySpeed = 99.0f;
    twin.fEngineValue = 12.0f;
    twin.fFlagYaw = 300.0f;
    twin.Sound.nNitroState = 3;
    twin.Sound.nChannelMask = 0xfff7fffc;
    twin.Ai.nVoiceDelay = 7;
    twin.Ai.pAiData = &other;
    // These two flag bits must be masked out of the sum, although the rest of the flag word
    // counts: a changed finished flag does alter it in the next test.
    twin.nFlags |= RACER_FLAG_HEADLIGHTS | RACER_FLAG_TEAM;
    twin.nStatBit2Frames = 41; // frames touching an object live only near this cabinet's camera
    twinCar.nFFBTimer = 33;
    twinCar.fEnginePitch = 0.5f;
    twinCar.nFlags |= 0x40000000u; // an effects-level bit
    twinCar.aTire[2].nFlags |= RACER_CHECKSUM_TIRE_FLAG;
    twinCar.aTire[1].fDirt = 4.0f;
    twinCar.aTire[3].nSkidSteps = 9;
    twinCar.aTire[0].nRollAngle = 1234;
    twinCar.aTire[0].fSuspensionUnit = -0.5f;
    // One comparison covers all the changes above, so a failure does not tell which field leaked
    // into the sum. Removing changes one at a time finds it.
    EXPECT_EQ(racer_CalcCheckSum(&racer), racer_CalcCheckSum(&twin));
}

TEST_F(RacerChecksum, AnyKeptFieldThatDiffersChangesTheSum)
{
    // Taken from the fixture's racer, which the loop never changes, so the one value serves every
    // row.
    const uint32_t base = racer_CalcCheckSum(&racer);
    struct Case
    {
        // Each change is a lambda without captures, which converts to a plain function pointer. It
        // gets the twin's three objects and touches one field in one of them.
        const char* pszWhat;
        void (*change)(Racer_t* r, PhysicsCar_t* c, WorldOb_t* ob);
    } cases[] = {
        {"lap", [](Racer_t* r, PhysicsCar_t*, WorldOb_t*) { r->nLap++; }},
        {"race distance", [](Racer_t* r, PhysicsCar_t*, WorldOb_t*) { r->fRaceDistance += 1.0f; }},
        {"odometer", [](Racer_t* r, PhysicsCar_t*, WorldOb_t*) { r->fOdometer += 1.0f; }},
        {"nitro", [](Racer_t* r, PhysicsCar_t*, WorldOb_t*) { r->Nitro.fAmount -= 0.5f; }},
        {"nitro state", [](Racer_t* r, PhysicsCar_t*, WorldOb_t*) { r->Nitro.nState = RACER_PUP_READY; }},
        {"wheel", [](Racer_t* r, PhysicsCar_t*, WorldOb_t*) { r->Controls.fWheel = 0.5f; }},
        {"gear", [](Racer_t* r, PhysicsCar_t*, WorldOb_t*) { r->Controls.nGear = 2; }},
        {"finished", [](Racer_t* r, PhysicsCar_t*, WorldOb_t*) { r->nFlags |= RACER_FLAG_FINISHED; }},
        {"hold score", [](Racer_t* r, PhysicsCar_t*, WorldOb_t*) { r->nHoldScore = 4; }},
        {"stat frames", [](Racer_t* r, PhysicsCar_t*, WorldOb_t*) { r->nStatFrames = 4; }},
        {"wall frames", [](Racer_t* r, PhysicsCar_t*, WorldOb_t*) { r->nStatBit1Frames = 4; }},
        {"shortcuts", [](Racer_t* r, PhysicsCar_t*, WorldOb_t*) { r->nShortcuts = 1; }},
        {"ai mode", [](Racer_t* r, PhysicsCar_t*, WorldOb_t*) { r->Ai.nMode = 2; }},
        {"ai throttle", [](Racer_t* r, PhysicsCar_t*, WorldOb_t*) { r->Ai.fThrottleLevel = 0.5f; }},
        {"car speed", [](Racer_t*, PhysicsCar_t* c, WorldOb_t*) { c->fFwdSpeed += 1.0f; }},
        {"car flags", [](Racer_t*, PhysicsCar_t* c, WorldOb_t*) { c->nFlags |= PHYSICS_FLAG_RELEASED; }},
        {"velocity", [](Racer_t*, PhysicsCar_t* c, WorldOb_t*) { c->Body.LinearVelocity_WS.p[1] = 2.0f; }},
        {"tire spin", [](Racer_t*, PhysicsCar_t* c, WorldOb_t*) { c->aTire[3].fSpin = 7.0f; }},
        {"shock", [](Racer_t*, PhysicsCar_t* c, WorldOb_t*) { c->aTire[1].fShock += 0.1f; }},
        {"position", [](Racer_t*, PhysicsCar_t*, WorldOb_t* o) { o->Orient.Pos.p[0] += 0.5f; }},
    };
    for (const Case& c : cases)
    {
        // The twin is made equal again before each row. Otherwise the differences of earlier rows
        // would remain and hide a field that the sum leaves out.
        Copy();
        c.change(&twin, &twinCar, &twinOb);
        EXPECT_NE(base, racer_CalcCheckSum(&twin)) << c.pszWhat;
    }
}

// Laps and distances
// ------------------------------------------------------------------------------------------

TEST_F(RacerCar, TheLapNeverGoesBelowMinusOne)
{
    // The lap is an unsigned byte in which 255 stands for -1. One lap forward from 255 wraps to 0,
    // and one back from 0 gives 255. A byte such as 200 reads as -56 when signed, so going back
    // from it is also held at 255.
    struct Case
    {
        uint8_t nLap;
        int bForward;
        uint8_t nAfter;
    } cases[] = {{255, 1, 0}, {0, 1, 1}, {3, 1, 4}, {3, 0, 2}, {0, 0, 255}, {255, 0, 255}, {200, 0, 255}};
    for (const Case& c : cases)
    {
        racer.nLap = c.nLap;
        EXPECT_EQ(c.nAfter, racer_UpdateLap(&racer, c.bForward)) << (int)c.nLap << " " << c.bForward;
        EXPECT_EQ(c.nAfter, racer.nLap);
    }
}

// A lap of four sectors of 250 ft; distances to go to the lap line at each edge.
class RacerLap : public RacerCar
{
  protected:
    void SetUp() override
    {
        RacerCar::SetUp();
        Race_fTrackLength = 1000.0f;
        for (int i = 0; i < 4; i++)
        {
            edges[i] = {};
            // The front edges have 1000, 750, 500 and 250 ft to go. Halfway into sector 0 there
            // are 875 ft left, so the lap distance is 125 ft.
            edges[i].fLengthToGo = 1000.0f - 250.0f * (float)i;
        }
        for (int i = 0; i < 4; i++)
        {
            sectors[i] = {};
            sectors[i].pFrontEdge = &edges[i];
            sectors[i].pBackEdge = &edges[(i + 1) % 4];
        }
        edges[0].fLengthToGo = 1000.0f;
        back = {};
        back.fLengthToGo = 0.0f;
        // The loop gave the last sector edge 0 as its back edge, but that edge reads 1000 ft to
        // go. A separate edge at 0 ft lets the sector run down to the line: 0.9 into it leaves 25
        // ft, a lap distance of 975.
        sectors[3].pBackEdge = &back;
    }
    // The racer's distances at fraction into sector i.
    void At(int i, float fraction)
    {
        // The sector is set first, because the distance update receives only the fraction and
        // takes the edges from the racer.
        racer.pPathSector = &sectors[i];
        racer_UpdateDistances(&racer, fraction);
    }
    PathEdge_t edges[4], back;
    PathSector_t sectors[4];
};

TEST_F(RacerLap, TheRaceDistanceStaysContinuousAcrossABackwardCrossing)
{
    racer.nLap = 0;
    racer.fRaceDistance = 0.0f;
    // One frame each: the place on the lap, then the distances it must give, then a crossing to
    // count afterwards. Counting it after the checks makes the lap byte lag a frame behind the
    // position, which is the hard case.
    struct Step
    {
        int nSector;
        float fFraction;
        int nCross; // 1 forward, -1 backward over the lap line after this frame
        float fRace, fLap;
    } steps[] = {
        {0, 0.5f, 0, 125.0f, 125.0f},
        {1, 0.0f, 0, 250.0f, 250.0f},
        {2, 0.0f, 0, 500.0f, 500.0f},
        {3, 0.9f, 0, 975.0f, 975.0f},
        // Over the line before its tripwire counted the lap: the jump back of a lap is the crossing.
        {0, 0.1f, 1, 1025.0f, 25.0f},
        {0, 0.2f, 0, 1050.0f, 50.0f},
        // Back over the line before the lap byte drops: one lap back, not a lap forward.
        {3, 0.9f, -1, 975.0f, 975.0f},
        {3, 0.8f, 0, 950.0f, 950.0f},
        // Forward again, this time counted first.
        {3, 0.9f, 1, 975.0f, 975.0f},
        {0, 0.1f, 0, 1025.0f, 25.0f},
    };
    for (const Step& s : steps)
    {
        // Worked through for the first crossing: the lap is still 0 and the lap distance drops
        // from 975 to 25. Lap times length plus lap distance would give 25, a jump of -950, so a
        // lap is added to make 1025. On the way back, lap 1 plus 975 gives 1975, a jump of +925,
        // and a lap is taken off to make 975.
        const float before = racer.fRaceDistance;
        At(s.nSector, s.fFraction);
        EXPECT_FLOAT_EQ(s.fRace, racer.fRaceDistance) << s.nSector << " " << s.fFraction;
        EXPECT_FLOAT_EQ(s.fLap, racer.fLapDistance) << s.nSector << " " << s.fFraction;
        EXPECT_FLOAT_EQ(before, racer.fPrevRaceDistance);
        // Half of the 1000 ft lap is the bound: a real step here is at most 250 ft, while a
        // miscounted lap shows as a jump of 900 ft or more.
        EXPECT_LT(std::fabs(racer.fRaceDistance - before), 500.0f) << "no lap gained or lost";
        if (s.nCross)
            racer_UpdateLap(&racer, s.nCross > 0);
    }
    // Before the first crossing nothing is counted.
    racer.nLap = 255;
    // Lap 255 means -1, so plain arithmetic would give -1000 + 625 = -375 halfway through sector
    // 2. The race distance has to stay at 0 instead.
    racer.fRaceDistance = 0.0f;
    At(2, 0.5f);
    EXPECT_FLOAT_EQ(0.0f, racer.fRaceDistance);
}

TEST_F(RacerLap, ACandidateSectorFarAlongTheLapIsRefused)
{
    Race_fTrackLength = 10000.0f;
    PathEdge_t e[4] = {};
    // The three sectors lie end to end: here from 10,000 to 9,900 ft to go, near down to 7,800 and
    // far down to 7,700. The gap is measured from the back edge of here to the front edge of the
    // candidate, so far is 9,900 - 7,800 = 2,100 ft off.
    float toGo[4] = {10000.0f, 9900.0f, 7800.0f, 7700.0f};
    for (int i = 0; i < 4; i++)
        e[i].fLengthToGo = toGo[i];
    PathSector_t here = {}, near = {}, far = {};
    here.pFrontEdge = &e[0], here.pBackEdge = &e[1];
    near.pFrontEdge = &e[1], near.pBackEdge = &e[2];
    far.pFrontEdge = &e[2], far.pBackEdge = &e[3];
    here.nFlags = near.nFlags = far.nFlags = 0x10000;
    racer.pPathSector = &here;
    EXPECT_EQ(1, racer_ValidatePathSector(&racer, &here, 0));
    EXPECT_EQ(1, racer_ValidatePathSector(&racer, &near, 0)); // 0 ft apart
    EXPECT_EQ(0, racer_ValidatePathSector(&racer, &far, 0));  // 2,100 ft apart
    e[2].fLengthToGo = 7801.0f;
    EXPECT_EQ(1, racer_ValidatePathSector(&racer, &far, 0)); // 2,099 ft
    // With the bit cleared on both sectors, the last argument decides: the same 2,100 ft gap is
    // accepted with 1 and refused with 0.
    far.nFlags = here.nFlags = 0;
    e[2].fLengthToGo = 7800.0f;
    EXPECT_EQ(1, racer_ValidatePathSector(&racer, &far, 1)); // strict, neither flagged
    EXPECT_EQ(0, racer_ValidatePathSector(&racer, &far, 0));
    // With no current sector there is nothing to measure a gap from, so the far candidate is
    // accepted.
    racer.pPathSector = nullptr;
    EXPECT_EQ(1, racer_ValidatePathSector(&racer, &far, 0));
}

// Gearbox
// -----------------------------------------------------------------------------------------------------

// The forward speed at which the automatic gearbox favours second gear over first at full throttle.
float UpshiftSpeed(PhysicsCar_t* car)
{
    // Tries speeds in steps of one and returns the first at which second gear's engine result
    // beats first gear's. It returns -1 if that happens nowhere below 300.
    for (float s = 1.0f; s < 300.0f; s += 1.0f)
    {
        // The speeds stay on the car after the return. The gearbox test relies on this: it calls
        // racer_AutoTrans without setting a speed itself.
        car->fFwdSpeed = car->fSpeed = car->fAbsFwdSpeed = s;
        float a = 0.0f, b = 0.0f;
        physics_CalcEngine(car, 1, 1.0f, &a, 3);
        physics_CalcEngine(car, 2, 1.0f, &b, 3);
        if (b > a)
            return s;
    }
    return -1.0f;
}

TEST_F(RacerCar, TheAutomaticGearboxShiftsUpOnTheSixthFrameInARowAndNeverInTheAir)
{
    float s = UpshiftSpeed(&car);
    ASSERT_GT(s, 0.0f);
    racer.Controls = {0.0f, 1.0f, 0.0f, 0, 0, 1, 1};
    Touch(false);
    // Twenty frames are well over the six a shift needs. They must not count towards it either, or
    // the shift would come before the sixth frame on the ground below.
    for (int f = 0; f < 20; f++)
        racer_AutoTrans(&racer);
    EXPECT_EQ(1, racer.Controls.nGear) << "in the air";
    Touch(true);
    for (int f = 1; f <= 5; f++)
    {
        racer_AutoTrans(&racer);
        EXPECT_EQ(1, racer.Controls.nGear) << "frame " << f;
    }
    racer_AutoTrans(&racer);
    EXPECT_EQ(2, racer.Controls.nGear);
    EXPECT_EQ(0x20u, car.nFlags & 0x30u);
    // The count of frames starts again after a shift, so the next one needs its own run of frames.
    EXPECT_EQ(0, car.nShiftUp);
    // Before the start the gear is neutral; neutral becomes first once started.
    racer.nFlags &= ~RACER_FLAG_STARTED;
    racer_AutoTrans(&racer);
    EXPECT_EQ(0, racer.Controls.nGear);
    racer.nFlags |= RACER_FLAG_STARTED;
    // Going from neutral to first is no ordinary shift: it happens at once and with the rear tires
    // off the ground.
    Touch(false);
    racer_AutoTrans(&racer);
    EXPECT_EQ(1, racer.Controls.nGear);
}

TEST_F(RacerCar, TheGearboxShiftsDownOnlyWithAPedalDown)
{
    // At this speed third gear is far too high, so only the missing pedal can be what holds the
    // gear in the first twenty frames.
    car.fFwdSpeed = car.fSpeed = car.fAbsFwdSpeed = 1.0f;
    Touch(true);
    racer.Controls = {0.0f, 0.0f, 0.0f, 0, 0, 3, 3};
    for (int f = 0; f < 20; f++)
        racer_AutoTrans(&racer);
    EXPECT_EQ(3, racer.Controls.nGear);
    racer.Controls.fBrake = 0.5f;
    // Six frames give one step down, from 3 to 2, and not straight to first.
    for (int f = 0; f < 6; f++)
        racer_AutoTrans(&racer);
    EXPECT_EQ(2, racer.Controls.nGear);
    EXPECT_EQ(0x10u, car.nFlags & 0x30u);
}

// Nitro and slots
// ---------------------------------------------------------------------------------------------

TEST_F(RacerCar, ATapBurnsOneFrameForAHumanAndNoneForAComputer)
{
    for (int human = 1; human >= 0; human--)
    {
        Make(&racer, human);
        racer_PowerUpAddPower(&racer.Nitro, 5.0f);
        racer_ManagePowerUps(&racer); // no visuals: filling moves on to ready
        ASSERT_EQ(RACER_PUP_READY, racer.Nitro.nState);
        // An edge with no button held is a tap that was pressed and released between two frames.
        // The human must still get one frame of nitro for it.
        racer.Controls.nEdges = 0x800;
        racer.Controls.nButtons = 0;
        int burned = racer_HandleNitro(&racer);
        EXPECT_EQ(human, burned);
        // The edge bits are consumed for the computer as well, although it burned nothing, so the
        // second call finds no press.
        EXPECT_EQ(0u, racer.Controls.nEdges & 0x1800u);
        // One burned frame costs one target frame time of the amount.
        float expect = human ? 5.0f - Gameloop_fTargetFrameTime : 5.0f;
        EXPECT_FLOAT_EQ(expect, racer.Nitro.fAmount) << human;
        EXPECT_EQ((uint32_t)human, car.bNitro);
        EXPECT_EQ(0, racer_HandleNitro(&racer)) << "the tap is over";
        EXPECT_FLOAT_EQ(expect, racer.Nitro.fAmount) << human;
    }
}

TEST_F(RacerCar, AFullSlotTakesNothingMore)
{
    // The return value is what the slot took, not what was offered. A human's nitro holds 12, so
    // after 10 only 2 of the next 5 fit, and a full slot takes 0.
    EXPECT_FLOAT_EQ(10.0f, racer_PowerUpAddPower(&racer.Nitro, 10.0f));
    EXPECT_FLOAT_EQ(2.0f, racer_PowerUpAddPower(&racer.Nitro, 5.0f));
    EXPECT_FLOAT_EQ(12.0f, racer.Nitro.fAmount);
    EXPECT_FLOAT_EQ(0.0f, racer_PowerUpAddPower(&racer.Nitro, 60.0f));
    EXPECT_FLOAT_EQ(12.0f, racer.Nitro.fAmount);
}

TEST_F(RacerCar, AFinishedRacersSlotIsNeverReadyAgain)
{
    racer_PowerUpAddPower(&racer.Nitro, 5.0f);
    // Holding the nitro button for a few frames brings the slot to the locked state, in which it
    // is in use when the racer finishes.
    racer.Controls.nButtons = 0x1000;
    for (int f = 0; f < 4; f++)
    {
        racer_ManagePowerUps(&racer);
        racer_HandleNitro(&racer);
    }
    ASSERT_EQ(RACER_PUP_LOCKED, racer.Nitro.nState & 0xFF);
    racer_SetFinishState(&racer);
    for (int f = 0; f < 30; f++)
    {
        racer_ManagePowerUps(&racer);
        EXPECT_FALSE(racer.Nitro.nState & RACER_PUP_READY) << f;
        // The slot may report ready only together with its exhausted bit, so a true result without
        // that bit fails.
        EXPECT_EQ(0, racer_PowerUpReady(&racer.Nitro) && !(racer.Nitro.nState & RACER_PUP_EXHAUSTED)) << f;
    }
    // The slot ends empty by state while some amount is left. The state, not the amount, decides
    // whether it can be used.
    EXPECT_EQ(RACER_PUP_EMPTY, racer.Nitro.nState);
    EXPECT_GT(racer.Nitro.fAmount, 0.0f);
}

TEST_F(RacerCar, SlotsWithVisualTimersWaitForTheirAnimations)
{
    void* visuals = nullptr;
    truckpup_InitUBERTypes(&racer, &visuals);
    ASSERT_TRUE(visuals);
    // The visuals are attached before racer_InitPowerUpVisuals runs, as it receives only the
    // racer. With none attached, a single racer_ManagePowerUps call takes a filled slot to ready,
    // as the tap test shows.
    racer.pPowerUpVisuals = visuals;
    racer_InitPowerUpVisuals(&racer);
    // The second slot's filling animation runs frames 0..4.
    PupTimer_t* filling = truckpup_GetUBERPup(visuals, 0, 1);
    ASSERT_TRUE(filling);
    filling->fStart = filling->fCurrent = 0.0f;
    filling->fEnd = 4.0f;
    racer_PowerUpAddPower(&racer.Boost, 3.0f);
    int frames = 0;
    // The limit of 50 frames turns an animation that never ends into a failed check instead of a
    // hang.
    while (racer.Boost.nState != RACER_PUP_READY && frames < 50)
    {
        racer_ManagePowerUps(&racer);
        frames++;
    }
    EXPECT_EQ(RACER_PUP_READY, racer.Boost.nState);
    EXPECT_GT(frames, 1) << "the filling animation runs first";
    EXPECT_LT(frames, 50);
    racer.pPowerUpVisuals = nullptr;
}

// Codes
// -------------------------------------------------------------------------------------------------------

TEST_F(RacerCar, TheWheelieCodeCompletesWithinItsWindows)
{
    Touch(true);
    car.nContact = 0xF;
    const uint32_t press = RACER_BUTTON_VIEW1 | RACER_BUTTON_VIEW2;
    // What is held in each frame: both view buttons for two frames, nothing for two, both for one,
    // then nothing for three.
    std::vector<uint32_t> held = {press, press, 0, 0, press, 0, 0, 0};
    racer.pCodeStep = Racer_aWheelieCode;
    racer.nCodeCountdown = 0;
    racer.nCodeGrace = 0;
    for (uint32_t b : held)
    {
        racer.Controls.nButtons = b;
        racer_HandleSecretCodes(&racer);
    }
    // A null step means that no code is running, which is true after success and after a dropped
    // code alike. The stunt flag tells the two apart.
    EXPECT_EQ(nullptr, racer.pCodeStep);
    EXPECT_TRUE(car.nFlags & PHYSICS_FLAG_STUNT);
    // Held too long: the code is dropped and nothing happens.
    car.nFlags &= ~PHYSICS_FLAG_STUNT;
    car.nStunt = 0;
    racer.pCodeStep = Racer_aWheelieCode;
    racer.nCodeCountdown = 0;
    for (int f = 0; f < 12; f++)
    {
        racer.Controls.nButtons = press;
        racer_HandleSecretCodes(&racer);
    }
    EXPECT_EQ(nullptr, racer.pCodeStep);
    EXPECT_FALSE(car.nFlags & PHYSICS_FLAG_STUNT);
}

TEST_F(RacerCar, StartLinePressesInTheirWindowsKeepBothBonusesAndAWrongButtonEndsThem)
{
    racer.nFlags &= ~RACER_FLAG_STARTED;
    Race_nStarterState = 1;
    const uint32_t a = RACER_BUTTON_START_A, b = RACER_BUTTON_START_B;
    struct Press
    {
        uint32_t nEdge;
        int nTicks;
    } good[] = {{a, 85}, {b, 65}, {a, 45}, {b, 25}, {a, 5}};
    // Five presses alternate between the two buttons, with 20 ticks between them from 85 down to
    // 5. Edge and button are both set, as in the frame of a real press.
    for (const Press& p : good)
    {
        racer.Controls.nEdges = p.nEdge;
        racer.Controls.nButtons = p.nEdge;
        Race_nStarterTicks = p.nTicks;
        racer_HandleStartLineCodes(&racer);
    }
    EXPECT_EQ(5, racer.nStartState);
    EXPECT_EQ(1, racer.bWheelieStart);
    EXPECT_EQ(1, racer.bNitroStart);
    // The state counts accepted presses, so going back to 1 puts the racer at the second step. The
    // wrong button clears both bonuses and sets 6, a value past the five good steps.
    racer.nStartState = 1;
    racer.Controls.nEdges = a; // the second step wants the other button
    racer.Controls.nButtons = a;
    racer_HandleStartLineCodes(&racer);
    EXPECT_EQ(0, racer.bWheelieStart);
    EXPECT_EQ(0, racer.bNitroStart);
    EXPECT_EQ(6, racer.nStartState);
    // The starter globals are put back, since later tests share them.
    Race_nStarterState = 0;
    Race_nStarterTicks = 0;
}

// Game modes and rating
// ---------------------------------------------------------------------------------------

TEST_F(RacerCar, TheFlagCannotChangeHandsTwiceInSixtyFramesNorGoStraightBack)
{
    Racer_t other;
    Make(&other, 1);
    racer.nFlags |= RACER_FLAG_FLAG_HOLDER;
    // The first racer gives the flag and the second takes it. racer_BombHandoff has its arguments
    // the other way round.
    EXPECT_EQ(1, racer_SnagTheFlag(&racer, &other, 0));
    EXPECT_TRUE(other.nFlags & RACER_FLAG_FLAG_HOLDER);
    EXPECT_FALSE(racer.nFlags & RACER_FLAG_FLAG_HOLDER);
    Racer_t third;
    Make(&third, 0);
    int frames = 0;
    // Each refused try is followed by one update of both racers, which counts their immunities
    // down. The number of refusals is therefore the length of the holder's protection, 60 frames.
    while (!racer_SnagTheFlag(&other, &third, 0))
    {
        racer_UpdateMultiPlayerModes(&other);
        racer_UpdateMultiPlayerModes(&racer);
        frames++;
    }
    EXPECT_EQ(60, frames);
    // The first carrier still cannot take it back from the third.
    racer_UpdateMultiPlayerModes(&racer);
    // With the new holder's protection removed, only the first carrier's own immunity after giving
    // the flag away can cause the refusal. Clearing that as well lets the flag pass.
    third.nKeepImmunity = 0;
    EXPECT_EQ(0, racer_SnagTheFlag(&third, &racer, 0));
    racer.nHandoffImmunity = 0;
    EXPECT_EQ(1, racer_SnagTheFlag(&third, &racer, 0));
}

TEST_F(RacerCar, DerbyHitsAndKillsScoreAndTheBombCannotBounceBack)
{
    RaceDescription_t race = {};
    race.nGameType = RACE_GAME_DERBY;
    Race_pCurrentRace = &race;
    Racer_pPlayer = &racer;
    Racer_t human;
    Make(&human, 1);
    // The player's points counter takes the kill's and the damage's points.
    const int before = race_GetCTFPoints();
    racer_TrackDamageIDid(&racer, 2.0f, 0, &human);
    EXPECT_FLOAT_EQ(15.0f, racer.fDerbyPoints);
    EXPECT_EQ(before, race_GetCTFPoints()) << "damage dealt waits for the next frame";
    // A kill scores 4000 at once, unlike damage. Its damage of 0.01 adds too little to the 15
    // points to reach 16.
    racer_TrackDamageIDid(&racer, 0.01f, 1, &human);
    EXPECT_EQ(2, racer.nSnatches);
    EXPECT_EQ(before + 4000, race_GetCTFPoints());
    racer_UpdateMultiPlayerModes(&racer);
    EXPECT_EQ(15, racer.nHoldScore);
    // The 15 whole derby points reach the counter as 1500, 100 for each, on top of the kill's
    // 4000.
    EXPECT_EQ(before + 4000 + 1500, race_GetCTFPoints());

    race.nGameType = RACE_GAME_BOMBS_AWAY;
    racer.nFlags |= RACER_FLAG_BOMB_HOLDER;
    // The receiver comes first here and the current holder second.
    EXPECT_EQ(1, racer_BombHandoff(&human, &racer));
    EXPECT_EQ(&human, race.pBombHolder);
    EXPECT_EQ(0, racer_BombHandoff(&racer, &human)) << "the giver is immune";
    Race_pCurrentRace = nullptr;
}

TEST_F(RacerCar, ARatingWithoutACountedFrameComesFromThePlaceAlone)
{
    // Filled with 7 so that the -1 in the first entry must have been written by the call. The
    // value -1 ends the list, so here it means no advice at all.
    int list[4] = {7, 7, 7, 7};
    racer.nPlace = 3;
    EXPECT_FLOAT_EQ(0.97f, racer_GetPerformance(&racer, list, 4));
    EXPECT_EQ(-1, list[0]);
    // An automatic racer that never touched anything is never told about shifting or contacts.
    racer.nStatFrames = 100;
    racer.fStatUrgency = 100.0f;
    racer.fStatPhysics = 50.0f;
    racer_GetPerformance(&racer, list, 4);
    // Entries after the first -1 are not part of the answer, so the loop stops there.
    for (int i = 0; i < 4 && list[i] >= 0; i++)
    {
        EXPECT_NE(5, list[i]);
        EXPECT_NE(3, list[i]);
        EXPECT_NE(7, list[i]);
    }
    // Nothing but the manual flag changes between the two calls, so entry 5, the advice about
    // shifting, must come from that flag.
    racer.nFlags |= RACER_FLAG_MANUAL;
    racer_GetPerformance(&racer, list, 4);
    bool shifting = false;
    for (int i = 0; i < 4 && list[i] >= 0; i++)
        shifting = shifting || list[i] == 5;
    EXPECT_TRUE(shifting);
}

} // namespace
