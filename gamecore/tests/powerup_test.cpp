// Tests of power-ups.
//
// Power-ups: placement flags, who may take one and when, the refill by type and driver, disabled races,
// the dim and hidden flags for the player, the motion paths and the pick-up list.
#include "gamecore/track/powerup.h"

#include "testsupport/lowtest.h"
#include "platform/sys/lowmem.h"
#include "gamecore/framework/racer.h"
#include "gamecore/track/gamecoll.h"
#include "gamecore/track/terrain.h"
#include "vornt/base/gameheap.h"
#include "vornt/engine3d/glcount.h"
#include "vornt/engine3d/syscoll.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <deque>
#include <vector>

namespace
{
// Runs the power-up module against a small world of two racers, their trucks and hand-made
// placements. The fixture points the module's hooks at the race state and player variables below,
// so a test changes the conditions by assigning them before its next call into the module. Tests
// place power-ups through the fixture, then query, collect, touch or update them, and read the
// result from the racers' reserves, the object flags or the module's list. Racers and the module's
// globals carry over between the steps of a test, so the order of steps matters.
uint16_t s_puRaceState = 0x0001;
Racer_t* s_puPlayer = nullptr;

uint16_t PuRaceState(void)
{
    return s_puRaceState;
}

Racer_t* PuPlayer(void)
{
    return s_puPlayer;
}

// Owns the memory behind each placement made with Place. The module keeps pointers to these
// objects, so they must stay put and live until TearDown has reset its list; fixture members are
// destroyed only after that.
class Powerup : public LowTest
{
  protected:
    void SetUp() override
    {
        ASSERT_EQ(1, gameheap_ModuleInit(arena.data(), (unsigned)arena.size(), 0));
        ASSERT_EQ(1, powerup_ModuleInit());
        // The refill hook is the racer code's own function, so the amounts the tests expect
        // include its cap at the reserve's capacity.
        Powerup_Hooks = PowerupHooks_t{PuRaceState, PuPlayer, racer_PowerUpAddPower, nullptr};
        // Not a demo race, whatever demo mode a test before left the demo camera in.
        savedDemoMode = Terrain_Hooks.pfnDemoMode;
        Terrain_Hooks.pfnDemoMode = nullptr;
        s_puRaceState = 0x0001;
        s_puPlayer = nullptr;
        // Racer 0 gets slot 3 and racer 1 slot 4, both in lap 1, with room for 12 in Nitro and 20
        // in Boost. Only racer 0 is flagged human after the loop, which leaves racer 1 as the
        // computer driver.
        for (int i = 0; i < 2; i++)
        {
            racers[i] = Racer_t{};
            racers[i].nSlot = (uint8_t)(3 + i);
            racers[i].nLap = 1;
            racer_PowerUpInit(&racers[i].Nitro, 0, 12.0f);
            racer_PowerUpInit(&racers[i].Boost, 1, 20.0f);
            truckObs[i] = WorldOb_t{};
            // Collecting is given the truck's world object, not the racer, so this link is how a
            // refill reaches the right reserves.
            truckObs[i].pUserObject = &racers[i];
        }
        racers[0].nFlags = RACER_FLAG_HUMAN | RACER_FLAG_PLAYER;
    }
    void TearDown() override
    {
        Powerup_Hooks = PowerupHooks_t{};
        powerup_Reset(); // the list of placed power-ups points into this fixture's memory
        Terrain_Hooks.pfnDemoMode = savedDemoMode;
    }
    // A placed power-up with the placement flag word and collision type.
    WorldOb_t* Place(uint32_t flags, uint16_t type = 1)
    {
        // The placement's 14-byte collision record names the type; its override bytes are not the type.
        classes.push_back(WorldObjectCollision_t{0, GAMECOLL_NO_OVERRIDE, GAMECOLL_NO_OVERRIDE, {}, 0});
        // Copies exactly eight characters and no terminator, so the id must be treated as a
        // fixed-width field.
        memcpy(classes.back().szObjectId, gamecoll_MapObjectIdToName((int16_t)type), 8);
        instances.push_back(WorldInstance_t{});
        instances.back().args = flags;
        instances.back().pObjectCollision = &classes.back();
        obs.push_back(WorldOb_t{});
        // Taking this address is sound because a deque's push_back leaves existing elements where
        // they are; a vector could move them and strand the module's pointers.
        WorldOb_t* ob = &obs.back();
        powerup_Init(ob, &instances.back());
        return ob;
    }
    LowVector<unsigned char> arena = LowVector<unsigned char>(1u << 20);
    decltype(Terrain_Hooks.pfnDemoMode) savedDemoMode = nullptr;
    std::deque<WorldObjectCollision_t, LowAllocator<WorldObjectCollision_t>> classes;
    std::deque<WorldInstance_t, LowAllocator<WorldInstance_t>> instances;
    std::deque<WorldOb_t, LowAllocator<WorldOb_t>> obs;
    Racer_t racers[2];
    WorldOb_t truckObs[2];
};

// Builds the placement word that powerup_Init unpacks: PuFlags(2, true, 3) comes back as lap 2,
// once only, motion 3. Values aren't masked, so one too wide for its field would run into the bits
// above it.
uint32_t PuFlags(int lap, bool once, int motion = 0)
{
    return (uint32_t)lap << POWERUP_PLACE_LAP_SHIFT | (once ? POWERUP_PLACE_ONCE : 0u) |
           (uint32_t)motion << POWERUP_PLACE_MOTION_SHIFT;
}

TEST_F(Powerup, TheTypeIsTheOneTheCollisionRecordNames)
{
    // Name, override bytes (which once were read as the type) -> type; names of other objects give none.
    const struct
    {
        const char* name;
        uint8_t classOverride, terrainOverride;
        int type;
    } cases[] = {
        {"SMLNITRO", GAMECOLL_NO_OVERRIDE, GAMECOLL_NO_OVERRIDE, 1},
        {"LEXTSTIR", 6, 0, 18},
        {"SMLNITRO", 6, 0, 1},
        {"HUMRACER", 6, 0, 0},
        {"NOSUCHID", 3, 0, 0},
    };
    for (const auto& c : cases)
    {
        WorldObjectCollision_t rec = {0, c.classOverride, c.terrainOverride, {}, 0};
        memcpy(rec.szObjectId, c.name, 8);
        WorldInstance_t instance = {};
        instance.pObjectCollision = &rec;
        WorldOb_t ob = {};
        powerup_Init(&ob, &instance);
        // A new power-up goes to the head of the list, so the head must be the one just placed
        // before its type means anything.
        ASSERT_EQ(&ob, powerup_pupHead->pWorldOb) << c.name;
        EXPECT_EQ(c.type, powerup_pupHead->nType) << c.name;
    }
    // With no collision record the power-up is still listed, but its type is 0, which gives
    // nothing when collected.
    WorldInstance_t bare = {};
    WorldOb_t ob = {};
    powerup_Init(&ob, &bare);
    EXPECT_EQ(0, powerup_pupHead->nType) << "no collision record";
}

TEST_F(Powerup, PlacementFlagsGiveTheRestrictionsAndThePowerUpIsListedNewestFirst)
{
    WorldOb_t* a = Place(PuFlags(2, true, 3), 6);
    WorldOb_t* b = Place(PuFlags(7, false, 1), 18);
    ASSERT_EQ(2, powerup_numPUP);
    Powerup_t* pb = powerup_pupHead;
    ASSERT_EQ(b, pb->pWorldOb);
    EXPECT_EQ(7, pb->nLap);
    EXPECT_EQ(0, pb->bOnce);
    EXPECT_EQ(1, pb->nMotion);
    EXPECT_EQ(18, pb->nType);
    Powerup_t* pa = pb->pNext;
    ASSERT_EQ(a, pa->pWorldOb);
    EXPECT_EQ(2, pa->nLap);
    EXPECT_EQ(1, pa->bOnce);
    EXPECT_EQ(3, pa->nMotion);
    EXPECT_EQ(6, pa->nType);
    // Each entry holds the lap in which that racer slot last took the power-up; -1 means not yet.
    for (int8_t t : pa->anTakenBy)
        EXPECT_EQ(-1, t);
    EXPECT_EQ(nullptr, pa->pNext);
}

TEST_F(Powerup, AvailabilityFollowsLapOnceOnlyAndWhatWasTaken)
{
    struct Step
    {
        int lap;
        bool takes;
    };
    struct Case
    {
        const char* what;
        uint32_t flags;
        // A placement lap of 0 sets no lap limit. Without once only, a lap of 2 means from lap 2
        // on; with it, lap 2 alone.
        std::vector<Step> steps; // the player drives through it in each lap in turn
    } cases[] = {
        {"once only, lap 2", PuFlags(2, true), {{1, false}, {2, true}, {2, false}, {3, false}, {4, false}}},
        {"every lap", PuFlags(0, false), {{1, true}, {1, false}, {2, true}, {2, false}, {3, true}}},
        {"lap 2 and after", PuFlags(2, false), {{1, false}, {2, true}, {2, false}, {3, true}}},
        {"before the lap line", PuFlags(0, false), {{-1, false}, {0, true}}},
        {"once only without a lap: once in each lap", PuFlags(0, true), {{1, true}, {1, false}, {2, true}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(1, powerup_ModuleInit());
        WorldOb_t* ob = Place(c.flags, 1);
        Racer_t& r = racers[0];
        // No case takes more than three times, 9 in all from empty, so the capacity of 12 can't
        // hide a refill.
        r.Nitro.fAmount = 0.0f;
        for (const Step& s : c.steps)
        {
            // Lap -1 becomes 255 in the byte, the value before the first crossing of the lap line;
            // nothing may be taken then.
            r.nLap = (uint8_t)s.lap;
            // The check must only ask: if it marked the lap as taken, the collection just after it
            // would be refused.
            EXPECT_EQ(s.takes, powerup_CheckIfRacerCanCollect(ob, &truckObs[0]) == 1) << "lap " << s.lap;
            const float before = r.Nitro.fAmount;
            EXPECT_EQ(s.takes, powerup_Collect(1, ob, &truckObs[0]) == 1) << "lap " << s.lap;
            EXPECT_EQ(s.takes ? before + 3.0f : before, r.Nitro.fAmount) << "lap " << s.lap;
        }
    }
}

TEST_F(Powerup, EachTypeRefillsItsReserveAndComputerDriversGetTenTimesUpToCapacity)
{
    // Racer 1 has no human flag, so its rows below would be refused without this.
    powerup_SetAiCollection(1);
    // Amounts are what the reserve holds afterwards. For racer 1 type 2 asks for 3 * 10 = 30 and
    // stops at 12, and type 13 asks for 4 * 10 = 40 and stops at 20. Types 0 and 19 lie just
    // outside the valid range of 1 to 18.
    const struct
    {
        int type;
        int racer;
        float nitro, boost;
    } cases[] = {
        {1, 0, 3, 0},   {5, 0, 3, 0},   {9, 0, 6, 0},  {10, 0, 0, 4},
        {14, 0, 0, 7},  {18, 0, 0, 10}, {6, 1, 12, 0}, // 60 s asked, the reserve holds 12
        {2, 1, 12, 0},                                 // 30 s asked
        {13, 1, 0, 20},                                // 40 s asked
        {0, 0, 0, 0},   {19, 0, 0, 0},
    };
    for (const auto& c : cases)
    {
        Racer_t& r = racers[c.racer];
        r.Nitro.fAmount = r.Boost.fAmount = 0.0f;
        // Without a power-up object there is no record of laps taken, so racer 0 can collect row
        // after row in the same lap.
        EXPECT_EQ(c.type >= 1 && c.type <= 18, powerup_Collect(c.type, nullptr, &truckObs[c.racer]) == 1)
            << c.type;
        EXPECT_EQ(c.nitro, r.Nitro.fAmount) << c.type;
        EXPECT_EQ(c.boost, r.Boost.fAmount) << c.type;
    }
    // Without AI collection a computer driver takes nothing.
    powerup_SetAiCollection(0);
    racers[1].Nitro.fAmount = 0.0f;
    EXPECT_EQ(0, powerup_Collect(3, nullptr, &truckObs[1]));
    EXPECT_EQ(0.0f, racers[1].Nitro.fAmount);
    // Replaces all the flags. Being let in and being paid are separate questions: this racer may
    // collect with AI collection off, yet type 3's 6 is still multiplied by ten, and 60 is cut to
    // 12.
    racers[1].nFlags = RACER_FLAG_HUMAN_LIKE;
    EXPECT_EQ(1, powerup_Collect(3, nullptr, &truckObs[1])) << "a human-like drone counts as human";
    EXPECT_EQ(12.0f, racers[1].Nitro.fAmount) << "but is still computer-driven";
}

TEST_F(Powerup, NothingIsTakenBeforeTheGreenLightOrInADisabledRace)
{
    WorldOb_t* ob = Place(PuFlags(0, false), 3);
    s_puRaceState = 0;
    EXPECT_EQ(0, powerup_Collect(3, ob, &truckObs[0]));
    EXPECT_EQ(0.0f, racers[0].Nitro.fAmount);
    // Index 3 is racer 0's slot. A refusal must leave no mark, or the racer would lose the
    // power-up for that lap once the race is green.
    EXPECT_EQ(-1, ((Powerup_t*)ob->pUserObject)->anTakenBy[3]) << "not taken either";
    s_puRaceState = 0x0001;
    // A disabled race hides its power-ups and touches do nothing.
    powerup_SetDisabled(1);
    WorldOb_t* hidden = Place(PuFlags(0, false), 3);
    EXPECT_TRUE(hidden->nFlags & WORLDOB_FLAG_INACTIVE);
    EXPECT_EQ(0, powerup_Touch(powerup_pupHead, &truckObs[0]));
    EXPECT_EQ(0.0f, racers[0].Nitro.fAmount);
    powerup_SetDisabled(0);
    // Still lap 1: the refill of 6 also shows that the touch refused while disabled didn't use up
    // the lap.
    powerup_Touch(powerup_pupHead, &truckObs[0]);
    EXPECT_EQ(6.0f, racers[0].Nitro.fAmount);
}

TEST_F(Powerup, ThePlayerSeesWhatItMayTakeAndTakenOnesDimmed)
{
    // The draw flags are worked out for the racer the player hook returns, so it has to be set
    // before the first powerup_Work.
    s_puPlayer = &racers[0];
    WorldOb_t* later = Place(PuFlags(3, false), 1);
    WorldOb_t* every = Place(PuFlags(0, false), 1);
    powerup_Work(later);
    powerup_Work(every);
    EXPECT_TRUE(later->nFlags & WORLDOB_FLAG_NO_DRAW) << "not before lap 3";
    EXPECT_FALSE(every->nFlags & WORLDOB_FLAG_NO_DRAW);
    EXPECT_FALSE(every->nFlags & POWERUP_OB_FLAG_DIM);
    ASSERT_EQ(1, powerup_Collect(1, every, &truckObs[0]));
    powerup_Work(every);
    EXPECT_TRUE(every->nFlags & POWERUP_OB_FLAG_DIM);
    EXPECT_FALSE(every->nFlags & WORLDOB_FLAG_NO_DRAW);
    // Another racer taking it dims nothing for the player.
    racers[1].nFlags = RACER_FLAG_HUMAN;
    // Racer 1 was made human first so that it may collect whatever the AI collection setting.
    WorldOb_t* other = Place(PuFlags(0, false), 1);
    ASSERT_EQ(1, powerup_Collect(1, other, &truckObs[1]));
    powerup_Work(other);
    EXPECT_FALSE(other->nFlags & POWERUP_OB_FLAG_DIM);
    // The power-up was taken in lap 1, so moving the player to lap 2 makes it available again and
    // the next update clears the dimming.
    racers[0].nLap = 2;
    powerup_Work(every);
    EXPECT_FALSE(every->nFlags & POWERUP_OB_FLAG_DIM) << "a new lap";
}

TEST_F(Powerup, MotionPathsFollowTheFrameCounter)
{
    // The frame counter is a global shared with other tests, so it is put back at the end.
    const unsigned saved = Gameloop_nFrameCounter;
    Gameloop_nFrameCounter = 0;
    powerup_MotionModeUpdate();
    EXPECT_NEAR(0.0f, powerup_MotionOffset(1).p[0], 1e-3f);
    EXPECT_NEAR(96.0f, powerup_MotionOffset(1).p[2], 1e-3f);
    EXPECT_NEAR(0.0f, powerup_MotionOffset(2).p[0], 1e-3f);
    EXPECT_NEAR(0.0f, powerup_MotionOffset(3).p[0], 1e-3f);
    // 64 frames of 768 units: three quarters of a turn.
    Gameloop_nFrameCounter = 64;
    powerup_MotionModeUpdate();
    EXPECT_NEAR(-96.0f, powerup_MotionOffset(1).p[0], 1e-2f);
    EXPECT_NEAR(0.0f, powerup_MotionOffset(1).p[2], 1e-2f);
    // Path 2 swings sideways at half the rate of its z part: at three quarters of a turn x is 128
    // * sin(135 degrees), about 90.5, while z has reached -64.
    EXPECT_NEAR(128.0f * sinf(3.14159265f * 0.75f), powerup_MotionOffset(2).p[0], 1e-2f);
    EXPECT_NEAR(-64.0f, powerup_MotionOffset(2).p[2], 1e-2f);
    EXPECT_NEAR(-96.0f, powerup_MotionOffset(3).p[0], 1e-2f);
    EXPECT_EQ(0.0f, powerup_MotionOffset(4).p[0]);
    Gameloop_nFrameCounter = saved;
}
} // namespace

namespace
{
TEST_F(Powerup, TheHandlerFindsThePowerUpEitherWayRoundAndCollectsByItsClass)
{
    WorldOb_t* ob = Place(PuFlags(0, false), 1);
    SysColl_t pupSys = {}, truckSys = {};
    // The object was placed as type 1, a Nitro refill, while its class record says 12. Boost
    // rising shows that the handler goes by the class record.
    pupSys.Class.nClass = POWERUP_COLL_KIND, pupSys.Class.nId = 12; // the second reserve's 10 s
    truckSys.Class.nClass = 2;
    WorldColl_t pup = {}, truck = {};
    pup.pWorldOb = ob, pup.pGameData = &pupSys;
    truck.pWorldOb = &truckObs[0], truck.pGameData = &truckSys;
    Vec3_t v = {};
    EXPECT_EQ(0, powerup_CollisionHandler(&truck, &pup, &v, &v, &v));
    EXPECT_EQ(10.0f, racers[0].Boost.fAmount) << "the class record's type";
    EXPECT_EQ(0.0f, racers[0].Nitro.fAmount);
    // The first contact used up lap 1, so without a new lap the swapped call would add nothing.
    // The second 10 brings Boost to exactly its capacity of 20.
    racers[0].nLap = 2;
    EXPECT_EQ(0, powerup_CollisionHandler(&pup, &truck, &v, &v, &v));
    EXPECT_EQ(20.0f, racers[0].Boost.fAmount) << "the other way round, a lap later";
}
} // namespace
