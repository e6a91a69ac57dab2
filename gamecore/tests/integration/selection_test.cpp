// Tests of the selection screens with the game modules started.
//
// Selection screens with the game modules started, frame by frame on simulated time: a scripted player from
// attract mode's start press to the race description, the time-outs, the secret codes and their panel, the
// wheel's choices, the race description's table and the link's imposed choices.
#include "gamecore/frontend/wrapper_internal.h"

#include "testsupport/lowtest.h"
#include "platform/sys/lowmem.h"
#include "console/cl_io_comm.h"
#include "console/controldriver.h"
#include "console/cpuspeed.h"
#include "console/tests/cl_io_fixture.h"
#include "console/network.h"
#include "gamecore/framework/audits.h"
#include "gamecore/framework/coins.h"
#include "gamecore/framework/controls.h"
#include "gamecore/framework/money.h"
#include "gamecore/framework/mproc.h"
#include "gamecore/framework/operator.h"
#include "gamecore/frontend/attract_internal.h"
#include "gamecore/game/game.h"
#include "gamecore/game/gameinit.h"
#include "gamecore/link/gamenet.h"
#include "gamecore/race/ffbnew.h"
#include "gamecore/race/race.h"
#include "gamecore/track/tracks.h"
#include "gamecore/track/trucks.h"
#include "platform/clock/clock.h"
#include "platform/glide/glidesim.h"
#include "platform/host/present.h"
#include "platform/host/present_internal.h"
#include "platform/win32/win32.h"
#include "testsupport/call_order.h"
#include "testsupport/enginerig.h"
#include "testsupport/linkrig.h"
#include "testsupport/netwire.h"
#include "testsupport/temproot.h"
#include "tools/r2gen.h"
#include "vornt/base/r2file.h"
#include "vornt/base/obsys.h"
#include "vornt/base/gameheap.h"
#include "testsupport/calltrace.h"
#include "vornt/engine3d/glcount.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <filesystem>
#include <cmath>
#include <functional>
#include <cstring>
#include <string>
#include <vector>

namespace
{
alignas(16) unsigned char SelArena[4 << 20];
bool SelOnTheBoard = false; // frames run the simulated I/O board's two ticks after the process lists
constexpr uint32_t ScriptedBoardStart = 0x800; // the start button in the board's switch word

class Selection : public LowTest
{
  protected:
    void SetUp() override
    {
        plat_ClockInit(PLATCLOCK_SIMULATED);
        if (SelOnTheBoard)
        {
            IobConfig_t config;
            ASSERT_EQ(0, iothreadtest_StartBoard(&config));
            ASSERT_EQ(1, cl_io_comm_StartLink());
            cl_io_comm_EnableComm(1);
        }
        glidesim_Reset();
        grGlideInit();
        ASSERT_TRUE(grSstWinOpen(0, GR_RESOLUTION_512x384, GR_REFRESH_60Hz, GR_COLORFORMAT_ARGB,
                                 GR_ORIGIN_LOWER_LEFT, 2, 1));
        cpuspeed_Init();
        ASSERT_EQ(1, gameheap_ModuleInit(SelArena, sizeof SelArena, 0));
        obsys_ModuleInit(); // the object side, for the archives some cases open
        network_Enable(0);  // an unlinked cabinet
        ASSERT_EQ(1, gameinit_ModuleInit());
        audits_SetCriticalData(0, 0, 0, 0);
        RecordedCalls.clear();
        Calltrace_pHook = RecordCall;
        Race_nNumDrones = 7;
        Controls_InputState.nEdges = 0;
        Controls_InputState.fWheel = 0.0f;
    }
    void TearDown() override
    {
        mproc_KillAll(WRAPPER_CLASS, WRAPPER_CLASS);
        mproc_KillAll(ATTRACT_CLASS, ATTRACT_CLASS);
        Frame();
        if (SelOnTheBoard)
        {
            controls_ModuleClose();
            iothreadtest_StopBoard();
        }
        network_Enable(1);
        Calltrace_pHook = nullptr;
        OperatorSettings.nFreePlay = 0;
        Marquis_bModuleInitialized = 0;
        glidesim_Reset();
        fesetround(FE_TONEAREST);
    }
    // One frame of the process lists, as the main loop runs them, a thirtieth of a second apart.
    static void Frame()
    {
        mproc_Dispatch(&Mproc_pSystemList);
        mproc_Dispatch(&Mproc_pGameList);
        mproc_Dispatch(&Mproc_pDrawList);
        Gameloop_nFrameCounter++;
        if (!SelOnTheBoard)
        {
            Sleep(33); // simulated time moves on to the next frame
            return;
        }
        for (int i = 0; i < 2; i++) // the board's two I/O ticks of a frame: inputs latched, coins counted
        {
            cl_io_comm_WatchDogPet();
            cl_io_comm_Tick();
            Sleep(CL_IO_COMM_TICK_MS);
        }
    }
    static void Frames(int n)
    {
        for (int i = 0; i < n; i++)
            Frame();
    }
    // Runs frames until cond holds (at most n); true when it did.
    template <class F> static bool Until(F cond, int n)
    {
        for (int i = 0; i < n; i++)
        {
            if (cond())
                return true;
            Frame();
        }
        return cond();
    }
    // A press of the buttons (or the gas pedal), taken by the next frame. On the board the switches are
    // held for a frame (its two ticks latch the press) and let go; the pedal is pushed down and let up.
    static void Press(uint32_t bits)
    {
        if (!SelOnTheBoard)
        {
            Controls_InputState.nEdges |= bits;
            return;
        }
        const uint32_t switches = bits & ~CONTROLS_THROTTLE_PRESSED;
        iob_Press(switches);
        if (bits & CONTROLS_THROTTLE_PRESSED)
            iob_SetAnalog(1, 255);
        Frame();
        iob_Release(switches);
        iob_SetAnalog(1, 0);
    }
    // The wheel at a raw position u (0 left .. 1 right); on the board its potentiometer over 0..254.
    static void Wheel(float u)
    {
        if (SelOnTheBoard)
            iob_SetAnalog(0, (int)lroundf(u * 254.0f));
        else
            Controls_InputState.fWheel = 2.0f * u - 1.0f;
    }
    static void Confirm()
    {
        Frames(16); // past the lock-out
        Press(CONTROLS_THROTTLE_PRESSED);
        Frame();
    }
    // The selection screens started from attract mode with a paid start.
    void StartFromAttract()
    {
        OperatorSettings.PricingInfo.bCustomPricingOn = 1;
        OperatorSettings.PricingInfo.nCP_CreditsToStart = 1;
        OperatorSettings.PricingInfo.nCP_CreditsToContinue = 1;
        OperatorSettings.PricingInfo.nCP_UnitsPerCredit = 1;
        money_ModuleInit();
        coins_RestoreCreditInfo(1, 0, 0);
        game_StartButtonPushed(0);
        for (int i = 0; i < 400 && Attract_nCurrentMode == ATTRACT_MODE_POWER_ON; i++)
            Frame();
        Frame();
        Press(CONTROLS_THROTTLE_PRESSED);
        Frames(3);
        ASSERT_EQ(WRAPPER_STATE_GAME, Wrapper_nState);
        ASSERT_EQ(0, coins_GetCurrentFullCredits());
    }
    // Frames until the race is launched (the master ends, the description is filled).
    static bool RaceStarted(int n)
    {
        return Until([] { return Wrapper_RaceDescription.nNumContestants != 0; }, n);
    }
    // From the game screen: the race, track 0 mirrored by the switch, truck 7 and the manual gearbox, each
    // confirmed, up to the race's launch and its description.
    static void ChooseTheMirroredTrack9Truck7AndManual()
    {
        memset(&Wrapper_RaceDescription, 0, sizeof Wrapper_RaceDescription);
        Wheel(0.5f); // the race in the middle
        Confirm();
        EXPECT_EQ(RACE_GAME_RACE, Wrapper_nGameSelected);
        Frames(3);
        ASSERT_EQ(WRAPPER_STATE_TRACK, Wrapper_nState);
        // Choice 1 (track 0, mirrored 9) with the mirror switch on.
        Wheel(0.2f);
        Frames(20);
        Press(0x200);
        Frame();
        EXPECT_EQ(1, Wrapper_nMirroredTrack);
        EXPECT_EQ(1, Wrapper_nChosen);
        Confirm();
        EXPECT_EQ(9, Wrapper_nTrackSelected) << "the entry's alternate value";
        Frames(6);
        ASSERT_EQ(WRAPPER_STATE_TRUCK, Wrapper_nState);
        Wheel(0.43f); // choice 3: truck 7
        Frames(20);
        Confirm();
        EXPECT_EQ(7, Wrapper_nTruckSelected);
        ASSERT_TRUE(Until([] { return Wrapper_nState == WRAPPER_STATE_TRANNY; }, 25));
        Wheel(0.8f); // manual
        Confirm();
        EXPECT_EQ(0, Wrapper_bAutomatic);
        ASSERT_TRUE(Until([] { return Wrapper_nState == WRAPPER_STATE_WAIT; }, 25));
        ASSERT_TRUE(RaceStarted(40)) << "no announcer line waits: the race starts after the 15 frames";
        ExpectTheRaceOnTrack9WithTruck7();
    }
    // The description the scripted player's choices give (the mirrored track 9, truck 7), its computer
    // trucks from the drone list, and no selection process left a frame later.
    static void ExpectTheRaceOnTrack9WithTruck7()
    {
        const RaceDescription_t& d = Wrapper_RaceDescription;
        EXPECT_EQ(9, d.nTrack);
        EXPECT_EQ(Tracks_aInfo[9].nLapCount, d.nLaps);
        EXPECT_EQ(RACE_GAME_RACE, d.nGameType);
        const int T = Race_nNumDrones + 1;
        ASSERT_EQ(T, d.nNumContestants);
        EXPECT_EQ(1, d.nNumHumans);
        EXPECT_EQ(0xC800, d.aContestants[T - 1].nFlags);
        EXPECT_EQ(7, d.aContestants[T - 1].nTruck);
        for (int i = 0; i < T - 1; i++)
        {
            EXPECT_EQ(0, d.aContestants[i].nFlags) << i;
            EXPECT_LT(d.aContestants[i].nTruck, 16) << i;
        }
        // The computer trucks are the drone list's for the player's truck.
        int16_t trucks[RACE_MAX_CONTESTANTS], paints[RACE_MAX_CONTESTANTS];
        for (int i = 0; i < T; i++)
            trucks[i] = i == T - 1 ? 7 : -1;
        trucks_GenerateDroneList(trucks, paints, T);
        for (int i = 0; i < T - 1; i++)
            EXPECT_EQ(trucks[i], d.aContestants[i].nTruck) << i;
        Frame();
        EXPECT_EQ(0, SelectionProcesses()) << "no selection process is left";
    }
    // The selection screens' live processes.
    static int SelectionProcesses()
    {
        int alive = 0;
        MprocProcess_t* lists[3] = {Mproc_pSystemList, Mproc_pGameList, Mproc_pDrawList};
        for (MprocProcess_t* p : lists)
            for (; p; p = p->pNext)
                alive += (p->nFlags & WRAPPER_CLASS) && !(p->nFlags & MPROC_FLAG_KILLED);
        return alive;
    }
    TempRoot root;
};

TEST_F(Selection, AScriptedPlayerChoosesAMirroredTrackATruckAndTheManualTransmission)
{
    StartFromAttract();
    ChooseTheMirroredTrack9Truck7AndManual();
}

// The player at the simulated I/O board: coins in its slot, its start button, the wheel's potentiometer, the
// view button as the mirror switch and the gas pedal, read by the game's controls on the board's ticks.
class SelectionOnTheBoard : public Selection
{
  protected:
    SelectionOnTheBoard()
    {
        SelOnTheBoard = true;
    }
    ~SelectionOnTheBoard() override
    {
        SelOnTheBoard = false;
    }
    void SetUp() override
    {
        Selection::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_EQ(1, controldriver_AnalogCalibrationSet(0, 0.0f, 127.0f, 254.0f)); // the wheel's full range
        ASSERT_EQ(1, controldriver_AnalogCalibrationSet(1, 0.0f, 0.0f, 255.0f));   // the pedal's
        Wheel(0.5f);
        iob_SetAnalog(1, 0);
        Frames(4);
    }
};

TEST_F(SelectionOnTheBoard, CoinsAndTheStartButtonThenTheWheelAndPedalChooseTheRace)
{
    // Two coins a start, a coin a credit; the power-on screen first.
    PricingInfo_t& p = OperatorSettings.PricingInfo;
    p.bCustomPricingOn = 1;
    p.nCP_LeftUnits = 1;
    p.nCP_UnitsPerCredit = 1;
    p.nCP_UnitsPerBonus = 0;
    p.nCP_MinUnits = 0;
    p.nCP_CreditsToStart = 2;
    p.nCP_CreditsToContinue = 1;
    p.nCP_MaxCredits = 40;
    money_ModuleInit();
    coins_RestoreCreditInfo(0, 0, 0);
    game_StartButtonPushed(0);
    for (int i = 0; i < 400 && Attract_nCurrentMode == ATTRACT_MODE_POWER_ON; i++)
        Frame();
    ASSERT_NE(ATTRACT_MODE_POWER_ON, Attract_nCurrentMode);

    iob_InsertCoin(0);
    Frames(2);
    Press(ScriptedBoardStart);
    Frames(3);
    EXPECT_EQ(0, SelectionProcesses()) << "one credit does not start";
    EXPECT_EQ(1, coins_GetCurrentFullCredits());
    iob_InsertCoin(0);
    Frames(2);
    ASSERT_EQ(2, coins_GetCurrentFullCredits());
    Press(ScriptedBoardStart);
    ASSERT_TRUE(Until([] { return SelectionProcesses() > 0; }, 10)) << "two credits start";
    EXPECT_EQ(WRAPPER_STATE_GAME, Wrapper_nState);
    EXPECT_EQ(0, coins_GetCurrentFullCredits()) << "the start took both";
    ChooseTheMirroredTrack9Truck7AndManual();
}

// A player at the window's keyboard: the keys move the wheel and pedals on the simulated I/O board as the
// cabinet's window does, and a wheel let go rests where the game's force feedback holds it.
class SelectionAtTheKeyboard : public SelectionOnTheBoard
{
  protected:
    void SetUp() override
    {
        SelectionOnTheBoard::SetUp();
        if (HasFatalFailure())
            return;
        plat_InputSetWheelHold(ffbnew_WheelHold);
        present_InputReset();
        // No race runs: the wheel's force feedback learns so before the screens hold the wheel.
        Race_pCurrentRace = nullptr;
        ffbnew_PublishFrame();
    }
    void TearDown() override
    {
        plat_InputSetWheelHold(nullptr);
        present_InputReset();
        SelectionOnTheBoard::TearDown();
    }
    static void Key(SDL_Keycode key, bool down)
    {
        SDL_Event e = {};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.keysym.sym = key;
        present_InputEvent(&e);
    }
    // Frames as the window shows them: the keys' controls reach the board before each, and the frame's
    // state reaches the wheel's force feedback after it, as the main loop publishes it.
    static void KeyFrames(int n)
    {
        for (int i = 0; i < n; i++)
        {
            present_InputStep();
            Frame();
            ffbnew_PublishFrame();
        }
    }
    // A key held for some frames and let go, then frames for the wheel to settle.
    static void Hold(SDL_Keycode key, int frames, int settle = 20)
    {
        Key(key, true);
        KeyFrames(frames);
        Key(key, false);
        KeyFrames(settle);
    }
    static void Gas()
    {
        KeyFrames(16); // past the lock-out
        Hold(SDLK_UP, 4, 4);
    }
};

TEST_F(SelectionAtTheKeyboard, EveryTruckCanBeChosenAndTheOneLeftHighlightedRaces)
{
    wrapper_LockTrack(WRAPPER_LOCKED_TRACK_MASK, 1); // a new player's track screen: Cliffhanger locked
    StartFromAttract();
    // The race (the middle game), then a track to the right of the middle: it stays highlighted when let go.
    Gas();
    ASSERT_TRUE(Until([] { return Wrapper_nState == WRAPPER_STATE_TRACK; }, 10));
    EXPECT_EQ(RACE_GAME_RACE, Wrapper_nGameSelected);
    KeyFrames(20);
    Hold(SDLK_RIGHT, 4);
    const int track = Wrapper_nChosen;
    EXPECT_GT(track, 4) << "right of the middle";
    KeyFrames(30);
    EXPECT_EQ(track, Wrapper_nChosen) << "the wheel let go stays in its detent";
    EXPECT_EQ(track, Wrapper_nCursor);
    Gas();
    EXPECT_EQ(Wrapper_TrackMenu.aEntries[track].nValue, Wrapper_nTrackSelected);
    ASSERT_TRUE(Until([] { return Wrapper_nState == WRAPPER_STATE_TRUCK; }, 10));
    KeyFrames(20);

    // Every truck on the menu in turn, from the far left a choice at a time to the right, each highlighted
    // while the wheel is let go.
    Hold(SDLK_LEFT, 40);
    EXPECT_EQ(0, Wrapper_nChosen);
    std::vector<int> seen{Wrapper_nChosen};
    for (int i = 0; i < 20 && seen.back() < 7; i++)
    {
        Hold(SDLK_RIGHT, 4);
        if (Wrapper_nChosen != seen.back())
            seen.push_back(Wrapper_nChosen);
    }
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}), seen) << "a short press (4 frames) moves a choice";
    // Back to choice 6, highlighted, and confirmed: that truck races.
    Hold(SDLK_LEFT, 4);
    const int truck = Wrapper_nChosen;
    EXPECT_EQ(6, truck);
    EXPECT_EQ(truck, Wrapper_nCursor) << "the highlight is the choice";
    Gas();
    EXPECT_EQ(Wrapper_TruckMenu.aEntries[truck].nValue, Wrapper_nTruckSelected);
    ASSERT_TRUE(Until([] { return Wrapper_nState == WRAPPER_STATE_TRANNY; }, 25));

    // The automatic gearbox to the left; let go, it stays chosen.
    KeyFrames(50);
    Hold(SDLK_LEFT, 10);
    EXPECT_EQ(0, Wrapper_nChosen);
    Gas();
    EXPECT_EQ(1, Wrapper_bAutomatic);
    memset(&Wrapper_RaceDescription, 0, sizeof Wrapper_RaceDescription);
    ASSERT_TRUE(Until([] { return Wrapper_nState == WRAPPER_STATE_WAIT; }, 25));
    ASSERT_TRUE(RaceStarted(60));
    const RaceDescription_t& d = Wrapper_RaceDescription;
    EXPECT_EQ(Wrapper_TruckMenu.aEntries[truck].nValue, d.aContestants[d.nNumContestants - 1].nTruck);
    EXPECT_EQ(0, d.aContestants[d.nNumContestants - 1].nFlags & RACE_CONTESTANT_MANUAL);
}

// One tap, one choice, one confirm: a steering key pressed for as long as a person presses it (from a frame
// to a quarter of a second) turns the held wheel on to the next choice and no further, and a tap of the gas
// pedal as short takes the choice.
TEST_F(SelectionAtTheKeyboard, EachTapMovesOneChoiceAndEachGasTapConfirms)
{
    StartFromAttract();
    KeyFrames(16); // past the lock-out
    Hold(SDLK_UP, 2, 4);
    ASSERT_TRUE(Until([] { return Wrapper_nState == WRAPPER_STATE_TRACK; }, 10)) << "a gas tap of two frames";
    KeyFrames(20);
    Hold(SDLK_UP, 3, 4);
    ASSERT_TRUE(Until([] { return Wrapper_nState == WRAPPER_STATE_TRUCK; }, 10))
        << "a gas tap of three frames";
    KeyFrames(20);
    Hold(SDLK_LEFT, 40);
    ASSERT_EQ(0, Wrapper_nChosen);
    // Across the trucks and back, each tap of its own length: right for 1 to 7 frames, left for 8 down to 2.
    int at = 0;
    for (int tap : {1, 2, 3, 4, 5, 6, 7, -8, -7, -6, -5, -4, -3, -2})
    {
        const int dir = tap > 0 ? 1 : -1, frames = tap * dir;
        SCOPED_TRACE(testing::Message() << (dir > 0 ? "right " : "left ") << frames << " frames from " << at);
        Hold(dir > 0 ? SDLK_RIGHT : SDLK_LEFT, frames, 20);
        EXPECT_EQ(at + dir, Wrapper_nChosen);
        EXPECT_EQ(at + dir, Wrapper_nCursor) << "the highlight is the choice";
        at = Wrapper_nChosen;
    }
    // A gas tap of a frame takes the truck left highlighted.
    KeyFrames(16);
    Hold(SDLK_UP, 1, 4);
    ASSERT_TRUE(Until([] { return Wrapper_nState == WRAPPER_STATE_TRANNY; }, 25)) << "a gas tap of one frame";
    EXPECT_EQ(Wrapper_TruckMenu.aEntries[at].nValue, Wrapper_nTruckSelected);
}

TEST_F(Selection, WithoutInputTheTimeOutsGiveTheDefaults)
{
    StartFromAttract();
    memset(&Wrapper_RaceDescription, 0, sizeof Wrapper_RaceDescription);
    Wheel(0.1f); // the derby under the wheel
    // The game screen confirms two seconds after its remainder read 00 (25 s).
    ASSERT_TRUE(Until([] { return Wrapper_nGameSelected >= 0; }, 30 * 30));
    EXPECT_EQ(RACE_GAME_DERBY, Wrapper_nGameSelected);
    EXPECT_EQ(-2, wrapper_TimeoutCounter(28.0f, 0));
    ASSERT_TRUE(Until([] { return Wrapper_nState == WRAPPER_STATE_TRACK; }, 10));
    // Track 5 is locked for a new player: the wheel on its choice is taken to the nearest other.
    Wheel(0.99f);
    Frames(30);
    EXPECT_EQ(6, Wrapper_nChosen);
    EXPECT_EQ(6, Wrapper_nCursor);
    Wheel(0.1f); // back on the first choice, where the time-out finds it
    ASSERT_TRUE(Until([] { return Wrapper_nTrackSelected >= 0; }, 20 * 30));
    EXPECT_EQ(4, Wrapper_nTrackSelected) << "the default: the first selectable choice";
    EXPECT_EQ(1u, Wrapper_TrackMenu.aEntries[7].bLocked);
    ASSERT_TRUE(Until([] { return Wrapper_nState == WRAPPER_STATE_TRUCK; }, 10));
    // The truck screen confirms on the frame its remainder reads 00.
    bool atZero = Until([] { return Wrapper_nTruckSelected >= 0; }, 20 * 30);
    ASSERT_TRUE(atZero);
    EXPECT_EQ(0, wrapper_TimeoutCounter(45.0f, 0));
    EXPECT_EQ(2, Wrapper_nTruckSelected) << "choice 0";
    ASSERT_TRUE(Until([] { return Wrapper_nState == WRAPPER_STATE_TRANNY; }, 25));
    Wheel(0.9f); // manual highlighted: the time-out still gives automatic
    ASSERT_TRUE(Until([] { return Wrapper_nState == WRAPPER_STATE_WAIT; }, 20 * 30));
    EXPECT_EQ(1, Wrapper_bAutomatic);
    ASSERT_TRUE(RaceStarted(40));
    const RaceDescription_t& d = Wrapper_RaceDescription;
    EXPECT_EQ(4, d.nTrack);
    EXPECT_EQ(RACE_GAME_DERBY, d.nGameType);
    // The derby of one cabinet: three substitutes for the absent units, the rest extras.
    int T = d.nNumContestants;
    ASSERT_EQ(8, T);
    EXPECT_EQ(0xC000, d.aContestants[T - 1].nFlags);
    EXPECT_EQ(2, d.aContestants[T - 1].nTruck);
    for (int i = 0; i < T - 1; i++)
        EXPECT_EQ(i >= T - 4 ? 0x200 : 0x1000, d.aContestants[i].nFlags) << i;
}

// A truck screen frame that skips the second reading 00 still times out (once).
TEST_F(Selection, TheTruckScreenTimesOutAfterASkippedSecond)
{
    StartFromAttract();
    wrapper_SetState(WRAPPER_STATE_TRUCK);
    Frames(20); // past the lock-out
    ASSERT_EQ(-1, Wrapper_nTruckSelected);
    int left = wrapper_TimeoutCounter(45.0f, 0);
    double before = wrapper_Seconds();
    Sleep(16000); // a stalled frame: 00 never shows
    Frame();
    EXPECT_GT(wrapper_Seconds() - before, (double)left + 1.0);
    EXPECT_EQ(5, Wrapper_nTruckSelected) << "the choice the wheel rested on";
    ASSERT_TRUE(Until([] { return Wrapper_nState == WRAPPER_STATE_TRANNY; }, 25));
}

TEST_F(Selection, TheWheelGivesTheChoiceAtOnceAndTheHighlightLags)
{
    StartFromAttract();
    struct
    {
        float u;
        int frames;
        int cursor, chosen;
    } cases[] = {
        {0.5f, 30, 1, 1},  {0.0f, 1, 1, 0},  // a jump: the highlight moves 0.1 then a tenth
        {0.0f, 30, 0, 0},  {0.99f, 1, 0, 2}, // settled, and the next jump
        {0.99f, 30, 2, 2}, {1.0f, 1, 2, 2},  // u = 1 is clamped to the last choice
        {0.34f, 30, 1, 1},
    };
    Frames(30);
    for (const auto& c : cases)
    {
        Wheel(c.u);
        Frames(c.frames);
        EXPECT_EQ(c.chosen, Wrapper_nChosen) << c.u;
        EXPECT_EQ(c.cursor, Wrapper_nCursor) << c.u;
    }
    EXPECT_EQ(-1, Wrapper_nGameSelected) << "no confirm";
}

// The wheel's motor holds it in one detent per choice: wherever the wheel stands in a choice's slot, the
// detent lies inside that slot, clear of its borders, on every screen and with a locked choice on the track
// screen (a new player's), so that a wheel let go rests on the choice it was on.
TEST_F(Selection, EachChoicesDetentLiesInsideItsOwnSlot)
{
    wrapper_LockTrack(WRAPPER_LOCKED_TRACK_MASK, 1);
    StartFromAttract();
    auto detents = [](const char* screen)
    {
        SCOPED_TRACE(screen);
        const int n = Wrapper_nNumSelections;
        ASSERT_GT(n, 0);
        for (int k = 0; k < n; k++)
            for (float at : {0.02f, 0.5f, 0.98f}) // near the slot's left border, its middle, its right
            {
                Wheel(((float)k + at) / (float)n);
                Frame();
                const float held = ffbnew_VIFYPos.load() * (float)n - (float)k;
                EXPECT_GT(held, 0.25f) << "choice " << k << " of " << n << ", the wheel at " << at;
                EXPECT_LT(held, 0.75f) << "choice " << k << " of " << n << ", the wheel at " << at;
            }
    };
    Frames(30);
    detents("game");
    Wheel(0.5f);
    Confirm();
    ASSERT_TRUE(Until([] { return Wrapper_nState == WRAPPER_STATE_TRACK; }, 10));
    detents("track, choice 5 locked");
    Wheel(0.1f);
    Confirm();
    ASSERT_TRUE(Until([] { return Wrapper_nState == WRAPPER_STATE_TRUCK; }, 10));
    detents("truck");
    Confirm();
    ASSERT_TRUE(Until([] { return Wrapper_nState == WRAPPER_STATE_TRANNY; }, 25));
    detents("transmission");
}

// Every code on both screens: its answer, its cost and its effect.
TEST_F(Selection, SecretCodesOnBothScreens)
{
    StartFromAttract();
    wrapper_LockTrack(WRAPPER_LOCKED_TRACK_MASK, 1);
    struct
    {
        int screen;
        const char* code;
        int linked;
        int result;
        const char* answer;
        int giveBack;
    } cases[] = {
        {WRAPPER_STATE_TRACK, "123", 0, 1, "MUST BE MULTIPLAYER", 0},
        {WRAPPER_STATE_TRACK, "123", 1, 0, "NO DRONES", 0},
        {WRAPPER_STATE_TRUCK, "123", 1, 0, "DRONES ENABLED ", 0},
        {WRAPPER_STATE_TRACK, "312", 0, 0, "NO CATCHUP", 0},
        {WRAPPER_STATE_TRUCK, "231", 0, 0, "NO NITRO", 0},
        {WRAPPER_STATE_TRUCK, "213", 0, 1, "TRACK CODE", 1},
        {WRAPPER_STATE_TRACK, "213", 0, 0, "UNLOCK CLIFFHANGER", 0},
        {WRAPPER_STATE_TRACK, "321", 0, 1, "TRUCK CODE", 1},
        {WRAPPER_STATE_TRUCK, "321", 0, 0, "CHIEFTAIN", 0},
        {WRAPPER_STATE_TRUCK, "321", 0, 0, "GENERAL", 0},
        {WRAPPER_STATE_TRUCK, "132", 0, 0, "WILDCAT", 0},
        {WRAPPER_STATE_TRUCK, "111", 0, 0, "HYENA", 0},
        {WRAPPER_STATE_TRUCK, "333", 0, 0, "DUST DEVIL", 0},
        {WRAPPER_STATE_TRUCK, "222", 0, 1, "INVALID CODE", 0},
    };
    char answer[64];
    for (const auto& c : cases)
    {
        Wrapper_nState = c.screen;
        Network_bEnabled = c.linked;
        Gamenet_nOtherPlayers = c.linked ? 0x2u : 0u;
        EXPECT_EQ(c.result, wrapper_EnterSecretCode(c.code, answer)) << c.code;
        EXPECT_STREQ(c.answer, answer) << c.code;
    }
    Network_bEnabled = 0;
    Gamenet_nOtherPlayers = 0;
    EXPECT_EQ(-1, wrapper_EnterSecretCode(nullptr, answer));
    EXPECT_EQ(0, Wrapper_bNoAi) << "on and off again";
    EXPECT_EQ(1, Wrapper_bNoCatchup);
    EXPECT_EQ(1, Wrapper_bNoNitro);
    EXPECT_EQ(0u, Wrapper_TrackMenu.aEntries[7].bLocked) << "track 5 unlocked";
    EXPECT_EQ(0u, Wrapper_TruckMenu.aEntries[0].bAltShown) << "a twin toggled twice";
    EXPECT_EQ(1u, Wrapper_TruckMenu.aEntries[1].bAltShown);
    EXPECT_EQ(1u, Wrapper_TruckMenu.aEntries[3].bAltShown);
    EXPECT_EQ(1u, Wrapper_TruckMenu.aEntries[6].bAltShown);
    // The twins' codes are all different, three digits of 1, 2 and 3.
    for (int i = 0; i < 8; i++)
    {
        ASSERT_EQ(3u, strlen(Wrapper_apszSecretCodes[i]));
        EXPECT_EQ(3u, strspn(Wrapper_apszSecretCodes[i], "123"));
        for (int j = 0; j < i; j++)
            EXPECT_STRNE(Wrapper_apszSecretCodes[i], Wrapper_apszSecretCodes[j]);
    }
}

// The panel on the track screen: eight attempts, the refusal, an abandoned panel, the frozen time-out.
TEST_F(Selection, TheCodePanelCostsAttemptsAndFreezesTheTimeOut)
{
    StartFromAttract();
    wrapper_SetState(WRAPPER_STATE_TRACK);
    Marquis_bModuleInitialized = 1; // as when the marquee font loaded
    Wrapper_pSecretCodeMarquis = nullptr;
    ASSERT_EQ(0, wrapper_InitSecretCodes());
    EXPECT_EQ(-1, wrapper_InitSecretCodes());
    wrapper_LockTrack(WRAPPER_LOCKED_TRACK_MASK, 1);
    Frames(5);
    Press(0x400);
    Frame();
    ASSERT_EQ(0, Wrapper_nSecretCodeState);
    int before = wrapper_TimeoutCounter(45.0f, 0);
    double opened = wrapper_Seconds();
    Frames(8);
    // The unlock code, one digit a few frames apart.
    for (unsigned bit : {0x200u, 0x100u, 0x400u})
    {
        Frames(3);
        Press(bit);
    }
    ASSERT_TRUE(Until([] { return Wrapper_nSecretCodeState == -1; }, 200));
    EXPECT_EQ(0u, Wrapper_TrackMenu.aEntries[7].bLocked);
    EXPECT_EQ(7, Wrapper_nSecretCodesRemaining);
    EXPECT_GT(wrapper_Seconds() - opened, 1.5);
    EXPECT_EQ(before, wrapper_TimeoutCounter(45.0f, 0)) << "frozen while the panel was open";
    EXPECT_EQ(-1, Wrapper_nTrackSelected);
    // An abandoned panel costs one.
    Press(0x400);
    Frame();
    ASSERT_EQ(0, Wrapper_nSecretCodeState);
    ASSERT_TRUE(Until([] { return Wrapper_nSecretCodeState == -1; }, 120));
    EXPECT_EQ(6, Wrapper_nSecretCodesRemaining);
    // Use them up with an unknown code.
    while (Wrapper_nSecretCodesRemaining > 0)
    {
        int left = Wrapper_nSecretCodesRemaining;
        Press(0x400);
        Frame();
        ASSERT_EQ(0, Wrapper_nSecretCodeState);
        Frames(8);
        for (int i = 0; i < 3; i++)
        {
            Frames(2);
            Press(0x200); // "222": no code
        }
        ASSERT_TRUE(Until([] { return Wrapper_nSecretCodeState == -1; }, 200));
        ASSERT_EQ(left - 1, Wrapper_nSecretCodesRemaining);
    }
    RecordedCalls.clear();
    Press(0x400);
    Frame();
    EXPECT_EQ(-1, Wrapper_nSecretCodeState) << "the refusal";
}

// The race description for the table's sets of humans, game types and computer trucks.
TEST_F(Selection, TheRaceDescriptionTable)
{
    struct
    {
        const char* what;
        int game, drones;
        uint32_t humans; // other units
        int own;
        uint32_t hints;
        int T, C, flags1, gameUsed;
        uint16_t slotFlags[16];
        int unitSlot[4];
    } cases[] = {
        {"solo race", 2, 3, 0, 0, 0, 4, 3, 0, 2, {0, 0, 0, 0xC000}, {3, -1, -1, -1}},
        {"two linked, no drones", 2, 7, 0x2, 0, 1, 2, 0, 1, 2, {0xC000, 0x8800}, {0, 1, -1, -1}},
        {"snag of three", 3, 7, 0x6, 0, 0, 4, 1, 0, 3, {0x200, 0xC000, 0x8800, 0x8000}, {1, 2, 3, 0}},
        {"solo derby of 11 drones",
         1,
         11,
         0,
         0,
         0,
         12,
         11,
         0,
         1,
         {0x1000, 0x1000, 0x1000, 0x1000, 0x1000, 0x1000, 0x1000, 0x1000, 0x200, 0x200, 0x200, 0xC000},
         {11, 8, 9, 10}},
        {"solo derby, no drones", 1, 0, 0, 0, 0, 1, 0, 0, 1, {0xC000}, {0, -1, -1, -1}},
        {"three linked, no drones", 2, 0, 0x6, 0, 0, 3, 0, 0, 2, {0xC000, 0x8800, 0x8000}, {0, 1, 2, -1}},
        {"sixteen drones",
         2,
         16,
         0,
         0,
         0,
         16,
         15,
         0,
         2,
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xC000},
         {15, -1, -1, -1}},
        {"unknown game", 9, 2, 0, 0, 0, 3, 2, 0, 2, {0, 0, 0xC000}, {2, -1, -1, -1}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        WrapperStartInput_t in;
        memset(&in, 0, sizeof in);
        in.nGame = c.game;
        in.nTrack = 3;
        in.nDrones = c.drones;
        in.nHumans = c.humans;
        in.nOwnUnit = c.own;
        in.nOwnTruck = 5;
        in.bOwnAutomatic = 1;
        in.nHints = c.hints;
        in.bLinked = c.humans != 0;
        for (int u = 0; u < 4; u++)
        {
            in.anUnitTruck[u] = u + 1;
            in.anUnitTranny[u] = u == 1 ? 0 : 1;
        }
        RaceDescription_t d;
        int slots[4];
        EXPECT_EQ(c.gameUsed, wrapper_BuildDescription(&in, &d, slots));
        EXPECT_EQ(c.T, d.nNumContestants);
        EXPECT_EQ(c.T, d.nNumShown);
        EXPECT_EQ(c.T - c.C, d.nNumHumans);
        EXPECT_EQ(c.T - c.C - 1, d.nNumLinkedUnits);
        EXPECT_EQ(c.gameUsed, d.nGameType);
        EXPECT_EQ(c.flags1, d.nFlags & 1);
        EXPECT_EQ(3, d.nTrack);
        EXPECT_EQ(Tracks_aInfo[3].nLapCount, d.nLaps);
        EXPECT_EQ(Tracks_aInfo[3].nFlags & TRACKS_FLAG_RACE_FLAG ? RACE_FLAG_TRACK : 0,
                  d.nFlags & RACE_FLAG_TRACK)
            << "the track's flag";
        for (int s = 0; s < c.T; s++)
        {
            EXPECT_EQ(c.slotFlags[s], d.aContestants[s].nFlags) << s;
            EXPECT_LT(d.aContestants[s].nTruck, 16) << s;
        }
        for (int s = c.T; s < 16; s++)
            EXPECT_EQ(0, d.aContestants[s].nFlags) << s;
        for (int u = 0; u < 4; u++)
            EXPECT_EQ(c.unitSlot[u], slots[u]) << u;
        EXPECT_EQ(5, d.aContestants[slots[c.own]].nTruck) << "the own truck";
    }
}

// Choices imposed by the link: the game at once even during the lock-out, the track once the lock-out ran
// out, and a game or track in no menu changes nothing.
TEST_F(Selection, TheLinksChoicesAreImposedAndUnknownOnesIgnored)
{
    StartFromAttract();
    wrapper_AssertGameSelection(RACE_GAME_TEAM);
    wrapper_AssertTrackSelection(17);
    EXPECT_EQ(-1, Wrapper_nAssertedGame);
    EXPECT_EQ(-1, Wrapper_nAssertedTrack);
    EXPECT_EQ(-1, Wrapper_nTrackSelected);
    wrapper_AssertGameSelection(RACE_GAME_SNAG_THE_FLAG);
    Frame();
    EXPECT_EQ(RACE_GAME_SNAG_THE_FLAG, Wrapper_nGameSelected);
    ASSERT_TRUE(Until([] { return Wrapper_nState == WRAPPER_STATE_TRACK; }, 45));
    wrapper_AssertTrackSelection(14); // the mirrored form of choice 7 (track 5)
    EXPECT_EQ(15, Wrapper_nAssertedTrack);
    ASSERT_TRUE(Until([] { return Wrapper_nState == WRAPPER_STATE_TRUCK; }, 60));
    EXPECT_EQ(14, Wrapper_nTrackSelected);
    EXPECT_EQ(1, Wrapper_nMirroredTrack);
}
// The volumes record: read when whole and in range, else every volume at its default.
TEST_F(Selection, TheVolumesRecordOrItsDefaults)
{
    auto all = [](r2gen::Tagged& t, float confirm)
    {
        t.record()
            .f("SELECTION_MUSIC_VOL", 200.0f)
            .f("TITLE_VOL", 201.0f)
            .f("SELECT_A_COURSE_VOL", 202.0f)
            .f("SELECT_A_TRUCK_VOL", 203.0f)
            .f("SELECT_A_TRANNY_VOL", 204.0f)
            .f("SELECTION_PING_VOL", 205.0f)
            .f("SELECTION_CONFIRM_VOL", confirm);
    };
    struct
    {
        const char* what;
        std::function<void(r2gen::Tagged&)> fill;
        int present, read;
        float music, confirm;
    } cases[] = {
        {"whole", [&](r2gen::Tagged& t) { all(t, 230.0f); }, 1, 1, 200.0f, 230.0f},
        {"missing", [](r2gen::Tagged&) {}, 0, 0, 255.0f, 0.0f},
        {"above 255", [&](r2gen::Tagged& t) { all(t, 256.0f); }, 1, 0, 255.0f, 0.0f},
        {"negative", [&](r2gen::Tagged& t) { all(t, -1.0f); }, 1, 0, 255.0f, 0.0f},
        {"not a number", [&](r2gen::Tagged& t) { all(t, std::nanf("")); }, 1, 0, 255.0f, 0.0f},
        {"infinite", [&](r2gen::Tagged& t) { all(t, INFINITY); }, 1, 0, 255.0f, 0.0f},
        {"an integer where a float belongs",
         [](r2gen::Tagged& t) { t.record().f("SELECTION_MUSIC_VOL", 100.0f).i("SELECTION_CONFIRM_VOL", 9); },
         1, 0, 255.0f, 0.0f},
        {"cut short",
         [&](r2gen::Tagged& t)
         {
             all(t, 230.0f);
             t.count(40);
         },
         1, 0, 255.0f, 0.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        r2gen::Archive a;
        a.texture("TW_LOCK_A10", 16, 16, GR_TEXFMT_RGB_565, std::vector<uint8_t>(16 * 16 * 2, 1));
        if (c.present)
        {
            r2gen::Tagged t;
            c.fill(t);
            a.tagged("DWS_WRAPINF", t);
        }
        a.write(root.host("c", "SEL.R2"));
        ASSERT_EQ(0, r2file_OpenForRead("c:\\sel.r2"));
        EXPECT_EQ(c.read, wrapper_ReadInfo());
        r2file_Close();
        EXPECT_EQ(c.music, WrapperInfo.fMusic);
        EXPECT_EQ(c.read ? 201.0f : 255.0f, WrapperInfo.fTitle);
        EXPECT_EQ(c.confirm, WrapperInfo.fConfirm);
    }
}

// A fan menu flies its choices along the slots, stops each at its target, and with a countdown leaves the
// list and is back at slot 0 when next added.
TEST_F(Selection, FanMenusStopAtTheirTargetsAndLeaveAfterTheirCountdown)
{
    wrapper_Reset();
    wrapper_ClearMenuList();
    RectFanMenu_t* m = &Wrapper_TrackMenu;
    ASSERT_EQ(1, wrapper_AddMenu(m));
    EXPECT_EQ(0, wrapper_AddMenu(m)) << "once";
    for (int f = 0; f < 60; f++)
        wrapper_WorkRectFanMenu();
    for (int i = 0; i < 8; i++)
        EXPECT_EQ(i * 1024, m->aEntries[i].nPathPos) << i;
    EXPECT_EQ(0u, m->nMoving);
    // Off the screen: every choice to the last slot, and never past it.
    for (int i = 0; i < 8; i++)
        m->aEntries[i].nTarget = 8 * 1024;
    m->nCountdown = 90;
    for (int f = 0; f < 89; f++)
        wrapper_WorkRectFanMenu();
    EXPECT_TRUE(wrapper_MenuListed(m));
    for (int i = 0; i < 8; i++)
        EXPECT_EQ(8 * 1024, m->aEntries[i].nPathPos) << i;
    float x, y;
    wrapper_PathPosition(8 * 1024, &x, &y);
    EXPECT_EQ(455.0f, x);
    EXPECT_EQ(-75.0f, y);
    wrapper_PathPosition(0xFFFF, &x, &y);
    EXPECT_EQ(-75.0f, y) << "held at the last slot";
    wrapper_PathPosition(1024 + 512, &x, &y);
    EXPECT_EQ(57.0f, x);
    EXPECT_EQ((190.0f + 265.0f) / 2, y);
    wrapper_WorkRectFanMenu();
    EXPECT_FALSE(wrapper_MenuListed(m)) << "90 frames later";
    for (int i = 0; i < 8; i++)
    {
        EXPECT_EQ(0, m->aEntries[i].nPathPos) << i;
        EXPECT_EQ(i * 1024, m->aEntries[i].nTarget) << i;
    }
    // The nearest selectable choice: the lower one on a tie; none when all are locked.
    wrapper_LockTrack(-1, 0);
    wrapper_LockTrack((1 << 6) | (1 << 2), 1); // choices 3 and 4
    EXPECT_EQ(2, wrapper_NearestEnabled(m, 3));
    EXPECT_EQ(5, wrapper_NearestEnabled(m, 4));
    wrapper_LockTrack(-1, 1);
    EXPECT_EQ(-1, wrapper_NearestEnabled(m, 3));
    wrapper_LockTrack(-1, 0);
}

// The archive names of the pictures in each language: only the rows with the language flag change; the
// wait pictures come from the substitutes without adult mode.
TEST_F(Selection, PictureNamesByLanguageAndAdultMode)
{
    struct
    {
        unsigned language;
        char letter;
    } langs[] = {{0, '_'}, {1, 'G'}, {2, 'F'}, {3, 'I'}, {4, 'S'}, {7, '_'}};
    for (const auto& l : langs)
    {
        char c = wrapper_NationalityFor(l.language);
        EXPECT_EQ(l.letter, c) << l.language;
        char name[12];
        wrapper_AssetName(12, c, 1, name);
        EXPECT_EQ(std::string("TW") + l.letter + "MODE_A10", name);
        wrapper_AssetName(19, c, 1, name);
        EXPECT_STREQ("TW_DMSD_A10", name) << "no language flag";
        wrapper_AssetName(93, c, 0, name);
        EXPECT_EQ(std::string("TW") + l.letter + "BG06_A10", name);
        wrapper_AssetName(96, c, 1, name);
        EXPECT_EQ(std::string("TW") + l.letter + "BG14_A10", name);
    }
    int flagged = 0;
    for (int row = 0; row < WRAPPER_NUM_ASSETS; row++)
        flagged += (Wrapper_aAsset[row].nFlags & WRAPPER_ASSET_NATIONAL) != 0;
    EXPECT_EQ(7 + 7 + 9 + 2 + 12 + 8 + 4 + 4, flagged);
    EXPECT_EQ(0, Wrapper_aAsset[WRAPPER_NUM_ASSETS].szName[0]);
}
// A cabinet (unit 1) linked with unit 0, which the test plays on the link, frame by frame through the
// selection screens.
class SelectionLinked : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_EQ(1, rig.StartUnit(0, 1));
        ASSERT_EQ(1, gameheap_ModuleInit(SelArena, sizeof SelArena, 0));
        obsys_ModuleInit();
        glidesim_Reset();
        grGlideInit();
        ASSERT_TRUE(grSstWinOpen(0, GR_RESOLUTION_512x384, GR_REFRESH_60Hz, GR_COLORFORMAT_ARGB,
                                 GR_ORIGIN_LOWER_LEFT, 2, 1));
        ASSERT_EQ(1, gameinit_ModuleInit());
        Race_nNumDrones = 7;
        Controls_InputState.nEdges = 0;
        Controls_InputState.fWheel = 0.0f;
        uint32_t code, archive;
        network_GetVersion(&code, &archive, nullptr);
        Peer(wire_HereIAm(0, 0xF, rig.Address(0), code, archive, 1));
    }
    void TearDown() override
    {
        mproc_KillAll(WRAPPER_CLASS, WRAPPER_CLASS);
        Frame();
        glidesim_Reset();
        fesetround(FE_TONEAREST);
    }
    void Frame()
    {
        mproc_Dispatch(&Mproc_pSystemList);
        mproc_Dispatch(&Mproc_pGameList);
        mproc_Dispatch(&Mproc_pDrawList);
        Gameloop_nFrameCounter++;
        rig.Advance(1.0 / 30.0);
    }
    bool Until(const std::function<bool()>& cond, int n)
    {
        for (int i = 0; i < n && !cond(); i++)
            Frame();
        return cond();
    }
    // The player confirms the choice under the wheel.
    void Confirm()
    {
        for (int i = 0; i < 16; i++)
            Frame();
        Controls_InputState.nEdges |= CONTROLS_THROTTLE_PRESSED;
        Frame();
    }
    void Peer(const Datagram& d)
    {
        rig.Inject(0, 1, d);
    }
    // The player takes the truck under the wheel at `truck` and the transmission under `tranny`, and
    // comes to the wait.
    void ChooseTruckAndTranny(float truck, float tranny)
    {
        Controls_InputState.fWheel = 2.0f * truck - 1.0f;
        Confirm();
        ASSERT_TRUE(Until([] { return Wrapper_nState == WRAPPER_STATE_TRANNY; }, 25));
        Controls_InputState.fWheel = tranny;
        Confirm();
        ASSERT_TRUE(Until([] { return Wrapper_nState == WRAPPER_STATE_WAIT; }, 25));
        memset(&Wrapper_RaceDescription, 0, sizeof Wrapper_RaceDescription);
    }
    TempRoot root;
    LinkRig rig{{network_ContextRegions, gamenet_ContextRegions}, 1};
};

// Unit 0's game and track are imposed here, this cabinet keeps its own truck and transmission, and once
// both are ready the link launches the race; both cabinets build the same race with their own player at
// its rank.
TEST_F(SelectionLinked, TheFirstCabinetsGameAndTrackAreImposedAndBothBuildOneRace)
{
    wrapper_Launch(WRAPPER_STATE_GAME);
    Frame();
    Frame();
    ASSERT_EQ((uint32_t)GAMENET_JOIN, Gamenet_nState);
    // Unit 0 chose the derby on mirrored track 0 before this cabinet chose anything.
    Peer(wire_StartData(0, GAMENET_JOIN, 0x3, 0, 4, 9, -1, RACE_GAME_DERBY));
    ASSERT_TRUE(Until([] { return Wrapper_nState == WRAPPER_STATE_TRACK; }, 60));
    EXPECT_EQ(RACE_GAME_DERBY, Wrapper_nGameSelected);
    ASSERT_TRUE(Until([] { return Wrapper_nState == WRAPPER_STATE_TRUCK; }, 90));
    EXPECT_EQ(9, Wrapper_nTrackSelected);
    EXPECT_EQ(1, Wrapper_nMirroredTrack);
    ASSERT_NO_FATAL_FAILURE(ChooseTruckAndTranny(0.43f, 0.6f)); // truck choice 3 (truck 7), manual
    EXPECT_EQ(7, Wrapper_nTruckSelected);
    for (int i = 0; i < 30; i++)
        Frame();
    EXPECT_EQ(0, Wrapper_RaceDescription.nNumContestants) << "the linked wait holds the race";
    EXPECT_EQ(1, Wrapper_bLinkedWait);
    // Unit 0 is ready with truck 4 and the automatic: the link launches both.
    Peer(wire_StartData(0, GAMENET_JOIN, 0x3, 0x3, 4, 9, 1, RACE_GAME_DERBY));
    Frame();
    Peer(wire_StartData(0, GAMENET_JOIN, 0x3, 0x3, 4, 9, 1, RACE_GAME_DERBY));
    ASSERT_TRUE(Until([] { return Wrapper_RaceDescription.nNumContestants != 0; }, 30));
    const RaceDescription_t d = Wrapper_RaceDescription;
    EXPECT_EQ(9, d.nTrack);
    EXPECT_EQ(RACE_GAME_DERBY, d.nGameType);
    ASSERT_EQ(8, d.nNumContestants);
    EXPECT_EQ(2, d.nNumHumans);
    EXPECT_EQ(1, d.nNumLinkedUnits);
    EXPECT_EQ(0x8000, d.aContestants[6].nFlags) << "unit 0, automatic";
    EXPECT_EQ(4, d.aContestants[6].nTruck);
    EXPECT_EQ(0xC800, d.aContestants[7].nFlags) << "this cabinet's player, manual";
    EXPECT_EQ(7, d.aContestants[7].nTruck);
    EXPECT_EQ(0x200, d.aContestants[4].nFlags) << "a substitute for unit 2";
    EXPECT_EQ(0x200, d.aContestants[5].nFlags) << "a substitute for unit 3";
    // Unit 0 builds the same race from the same shared values, its own player at slot 6.
    WrapperStartInput_t in;
    memset(&in, 0, sizeof in);
    in.nGame = RACE_GAME_DERBY;
    in.nTrack = 9;
    in.nDrones = 7;
    in.nHumans = 0x2;
    in.nOwnUnit = 0;
    in.nOwnTruck = 4;
    in.bOwnAutomatic = 1;
    in.bLinked = 1;
    in.anUnitTruck[1] = 7;
    in.anUnitTranny[1] = 0;
    in.anUnitTruck[0] = in.anUnitTruck[2] = in.anUnitTruck[3] = -1;
    in.anUnitTranny[0] = in.anUnitTranny[2] = in.anUnitTranny[3] = -1;
    RaceDescription_t other;
    int slots[4];
    wrapper_BuildDescription(&in, &other, slots);
    EXPECT_EQ(d.nTrack, other.nTrack);
    EXPECT_EQ(d.nGameType, other.nGameType);
    EXPECT_EQ(d.nNumContestants, other.nNumContestants);
    for (int i = 0; i < 8; i++)
    {
        EXPECT_EQ(d.aContestants[i].nTruck, other.aContestants[i].nTruck) << i;
        EXPECT_EQ(d.aContestants[i].nFlags & ~RACE_CONTESTANT_PLAYER,
                  other.aContestants[i].nFlags & ~RACE_CONTESTANT_PLAYER)
            << i;
    }
    EXPECT_EQ(0xC000, other.aContestants[6].nFlags);
    EXPECT_EQ(0x8800, other.aContestants[7].nFlags);
}
// A cabinet alone in the game launches its race as soon as it is ready. A cabinet that comes to the
// selection screens after that (as one whose clock lagged the others' did) is in neither this race nor the
// link's players: this cabinet's race holds its own player alone, at the last slot, and the other one races
// without it.
TEST_F(SelectionLinked, ACabinetThatComesAfterTheLaunchIsNotInTheRace)
{
    wrapper_Launch(WRAPPER_STATE_GAME);
    Frame();
    Frame();
    ASSERT_EQ((uint32_t)GAMENET_JOIN, Gamenet_nState);
    Confirm();
    ASSERT_TRUE(Until([] { return Wrapper_nState == WRAPPER_STATE_TRACK; }, 60));
    Confirm();
    ASSERT_TRUE(Until([] { return Wrapper_nState == WRAPPER_STATE_TRUCK; }, 90));
    ASSERT_NO_FATAL_FAILURE(ChooseTruckAndTranny(0.43f, 0.2f));
    ASSERT_TRUE(Until([] { return Wrapper_nLaunchGameCountdown == -2; }, 60)) << "the wait began";
    EXPECT_EQ(0, Wrapper_bLinkedWait) << "alone";
    EXPECT_EQ((uint32_t)GAMENET_SYNCH, Gamenet_nState) << "the link launched this cabinet's race";
    EXPECT_EQ(0, Wrapper_RaceDescription.nNumContestants);
    // Unit 0 comes to the selection screens with the same game and track, ready with its truck.
    Peer(wire_StartData(0, GAMENET_JOIN, 0x3, 0x3, 4, Wrapper_nTrackSelected, 1, Wrapper_nGameSelected));
    ASSERT_TRUE(Until([] { return Wrapper_RaceDescription.nNumContestants != 0; }, 30));
    const RaceDescription_t& d = Wrapper_RaceDescription;
    EXPECT_EQ(1, d.nNumHumans);
    EXPECT_EQ(0, d.nNumLinkedUnits);
    EXPECT_EQ(8, d.nNumContestants);
    int humans = 0;
    for (int i = 0; i < d.nNumContestants; i++)
        humans += (d.aContestants[i].nFlags & RACE_CONTESTANT_HUMAN) != 0;
    EXPECT_EQ(1, humans);
    EXPECT_NE(0, d.aContestants[7].nFlags & RACE_CONTESTANT_PLAYER) << "this cabinet's player";
    EXPECT_EQ(0u, Gamenet_nOtherPlayers);
}
// An archive of plain-coloured pictures (565) for every picture row, each a colour of its own: the
// backgrounds reddish, the rest by row; the German pictures of the game screen blue.
void _SelWritePlainArchive(const std::string& path)
{
    r2gen::Archive a;
    auto plain = [&](const char* name, int w, int h, uint16_t colour)
    {
        std::vector<uint8_t> texels((size_t)w * h * 2);
        for (size_t i = 0; i < texels.size(); i += 2)
            texels[i] = (uint8_t)colour, texels[i + 1] = (uint8_t)(colour >> 8);
        a.texture(name, w, h, GR_TEXFMT_RGB_565, texels);
    };
    for (int row = 12; row < WRAPPER_NUM_ASSETS; row++)
    {
        char name[12];
        wrapper_AssetName(row, '_', 1, name);
        bool background = (row >= 12 && row <= 15) || (row >= 23 && row <= 26) || (row >= 93 && row <= 96);
        if (background)
            plain(name, 256, 256, (uint16_t)(0x8000 | (row << 6)));
        else
            plain(name, 64, 32, (uint16_t)(0x001F | (row << 6)));
        if (row <= 18 && (Wrapper_aAsset[row].nFlags & WRAPPER_ASSET_NATIONAL))
        {
            wrapper_AssetName(row, 'G', 1, name);
            plain(name, 256, 256, (uint16_t)(0x001F | (row << 6)));
        }
    }
    a.write(path);
}

// Pictures of each screen, drawn from an archive of plain-coloured pictures: written as PNG files, with the
// background's colour where nothing covers it.
TEST(SelectionPictures, EachScreenIsDrawnFromItsPictures)
{
    TempRoot root;
    plat_ClockInit(PLATCLOCK_SIMULATED);
    cpuspeed_Init();
    LowVector<unsigned char> arena(16u << 20, 0);
    ASSERT_TRUE(enginerig_Start(arena));
    network_Enable(0);
    _SelWritePlainArchive(root.host("c", "SELPIC.R2"));
    ASSERT_EQ(0, r2file_OpenForRead("c:\\selpic.r2"));
    ASSERT_EQ(1, gameinit_ModuleInit());
    OperatorSettings.bAdultMode = 1;
    const std::string dir = ::testing::TempDir() + "trelvane_selection";
    std::filesystem::create_directories(dir);
    auto frames = [](int n)
    {
        for (int i = 0; i < n; i++)
        {
            mproc_Dispatch(&Mproc_pSystemList);
            mproc_Dispatch(&Mproc_pGameList);
            mproc_Dispatch(&Mproc_pDrawList);
            grBufferSwap(1);
            Gameloop_nFrameCounter++;
            Sleep(33);
        }
    };
    auto shot = [&](const char* name, uint16_t background)
    {
        EXPECT_EQ(0, glidesim_WritePng((dir + "/" + name + ".png").c_str()));
        // The top-left corner shows the first background picture.
        EXPECT_EQ(background, glidesim_ReadPixel(GR_BUFFER_FRONTBUFFER, 2, 380)) << name;
    };
    wrapper_Launch(WRAPPER_STATE_GAME);
    EXPECT_TRUE(Wrapper_aAsset[12].nFlags & WRAPPER_ASSET_LOADED);
    frames(20);
    shot("game", (uint16_t)(0x8000 | (12 << 6)));
    wrapper_LockTrack(WRAPPER_LOCKED_TRACK_MASK, 1);
    Controls_InputState.nEdges |= 0x200; // the mirror switch
    wrapper_SetState(WRAPPER_STATE_TRACK);
    frames(40);
    EXPECT_EQ(1, Wrapper_nMirroredTrack);
    shot("track", (uint16_t)(0x8000 | (23 << 6)));
    wrapper_SetState(WRAPPER_STATE_TRUCK);
    frames(40);
    shot("truck", (uint16_t)(0x8000 | (23 << 6)));
    wrapper_SetState(WRAPPER_STATE_TRANNY);
    frames(60);
    shot("transmission", (uint16_t)(0x8000 | (23 << 6)));
    Wrapper_nTrackSelected = 9;
    Wrapper_nGameSelected = RACE_GAME_RACE;
    wrapper_SetState(WRAPPER_STATE_WAIT);
    frames(3);
    shot("wait", (uint16_t)(0x8000 | (93 << 6)));
    // The game screen in German: its own pictures.
    mproc_KillAll(WRAPPER_CLASS, WRAPPER_CLASS);
    frames(1);
    OperatorSettings.nLanguage = 1;
    wrapper_Launch(WRAPPER_STATE_GAME);
    EXPECT_EQ('G', Wrapper_cNationality);
    frames(20);
    shot("game_german", (uint16_t)(0x001F | (12 << 6)));
    OperatorSettings.nLanguage = 0;
    mproc_KillAll(WRAPPER_CLASS, WRAPPER_CLASS);
    frames(1);
    r2file_Close();
    network_Enable(1);
    glidesim_Reset();
    fesetround(FE_TONEAREST);
}
// A player's way through the screens on the plain pictures: the truck choice gives the game and track
// pictures back and loads the transmission screen's, and the transmission and wait screens still find
// the title's wings and clock and the wait background they draw.
TEST(SelectionPictures, TheTransmissionAndWaitScreensFindTheirPicturesAfterAPlayedTruckChoice)
{
    TempRoot root;
    plat_ClockInit(PLATCLOCK_SIMULATED);
    cpuspeed_Init();
    LowVector<unsigned char> arena(16u << 20, 0);
    ASSERT_TRUE(enginerig_Start(arena));
    network_Enable(0);
    _SelWritePlainArchive(root.host("c", "SELPIC.R2"));
    ASSERT_EQ(0, r2file_OpenForRead("c:\\selpic.r2"));
    ASSERT_EQ(1, gameinit_ModuleInit());
    OperatorSettings.bAdultMode = 1;
    Controls_InputState.fWheel = 0.0f;
    auto frames = [](int n)
    {
        for (int i = 0; i < n; i++)
        {
            mproc_Dispatch(&Mproc_pSystemList);
            mproc_Dispatch(&Mproc_pGameList);
            mproc_Dispatch(&Mproc_pDrawList);
            grBufferSwap(1);
            Gameloop_nFrameCounter++;
            Sleep(33);
        }
    };
    auto confirm = [&]
    {
        frames(16);
        Controls_InputState.nEdges |= CONTROLS_THROTTLE_PRESSED;
        frames(1);
    };
    auto until = [&](int state, int n)
    {
        for (int i = 0; i < n && Wrapper_nState != state; i++)
            frames(1);
        return Wrapper_nState == state;
    };
    wrapper_Launch(WRAPPER_STATE_GAME);
    confirm();
    ASSERT_TRUE(until(WRAPPER_STATE_TRACK, 10));
    frames(20);
    confirm();
    ASSERT_TRUE(until(WRAPPER_STATE_TRUCK, 10));
    frames(20);
    confirm();
    EXPECT_FALSE(Wrapper_aAsset[77].nFlags & WRAPPER_ASSET_LOADED) << "the track pictures are given back";
    EXPECT_TRUE(Wrapper_aAsset[100].nFlags & WRAPPER_ASSET_LOADED) << "the doors are loaded";
    EXPECT_FALSE(wrapper_MenuListed(&Wrapper_TrackMenu)) << "the track menu left with its buttons";
    ASSERT_TRUE(until(WRAPPER_STATE_TRANNY, 25));
    frames(60); // the title's wings and clock are in
    for (int row = 93; row <= 99; row++)
        EXPECT_TRUE(Wrapper_aAsset[row].nFlags & WRAPPER_ASSET_LOADED) << "row " << row;
    confirm();
    ASSERT_TRUE(until(WRAPPER_STATE_WAIT, 25));
    frames(1);
    // The wait background's four tiles, each where nothing covers it. A tile cut at the screen's edge may
    // come out a step darker in a channel.
    auto near = [](int row, int x, int y)
    {
        const unsigned want = 0x8000u | (unsigned)row << 6,
                       got = glidesim_ReadPixel(GR_BUFFER_FRONTBUFFER, x, y);
        for (unsigned shift : {11u, 5u, 0u})
        {
            const int mask = shift == 5 ? 63 : 31, a = (int)(want >> shift) & mask,
                      b = (int)(got >> shift) & mask;
            if (std::abs(a - b) > 1)
                return ::testing::AssertionFailure()
                       << "row " << row << " at " << x << "," << y << ": " << got;
        }
        return ::testing::AssertionSuccess();
    };
    EXPECT_TRUE(near(93, 2, 380));
    EXPECT_TRUE(near(94, 500, 380));
    EXPECT_TRUE(near(95, 2, 20));
    EXPECT_TRUE(near(96, 500, 20));
    for (int row = 77; row <= 99; row++)
        EXPECT_FALSE(Wrapper_aAsset[row].nFlags & WRAPPER_ASSET_REPORTED) << "row " << row << " was missed";
    mproc_KillAll(WRAPPER_CLASS, WRAPPER_CLASS);
    frames(1);
    r2file_Close();
    network_Enable(1);
    glidesim_Reset();
    fesetround(FE_TONEAREST);
}
} // namespace
