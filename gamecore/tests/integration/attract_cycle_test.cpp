// Tests of attract mode's cycle with the game modules started.
//
// Attract mode with the game modules started, frame by frame through the process lists: the walked cycle of
// an unlinked cabinet, start presses through the credit gate, the continue countdown and linked states.
#include "gamecore/frontend/attract_internal.h"
#include "testsupport/lowtest.h"
#include "gamecore/frontend/wrapper.h"

#include "console/cpuspeed.h"
#include "console/network.h"
#include "gamecore/framework/audits.h"
#include "gamecore/framework/coins.h"
#include "gamecore/framework/controls.h"
#include "gamecore/framework/money.h"
#include "gamecore/framework/stringtab.h"
#include "gamecore/framework/mproc.h"
#include "gamecore/framework/operator.h"
#include "gamecore/game/game.h"
#include "gamecore/game/gameinit.h"
#include "gamecore/race/race.h"
#include "platform/clock/clock.h"
#include "platform/glide/glidesim.h"
#include "testsupport/call_order.h"
#include "testsupport/temproot.h"
#include "vornt/base/gameheap.h"
#include "testsupport/calltrace.h"
#include "vornt/engine3d/glcount.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace
{
alignas(16) unsigned char AttractArena[512 * 1024];

class AttractCycle : public LowTest
{
  protected:
    void SetUp() override
    {
        plat_ClockInit(PLATCLOCK_SIMULATED);
        glidesim_Reset();
        grGlideInit();
        ASSERT_TRUE(grSstWinOpen(0, GR_RESOLUTION_512x384, GR_REFRESH_60Hz, GR_COLORFORMAT_ARGB,
                                 GR_ORIGIN_LOWER_LEFT, 2, 1));
        cpuspeed_Init();
        ASSERT_EQ(1, gameheap_ModuleInit(AttractArena, sizeof AttractArena, 0));
        network_Enable(0); // an unlinked cabinet
        ASSERT_EQ(1, gameinit_ModuleInit());
        audits_SetCriticalData(0, 0, 0, 0);
        // No press left by an earlier test: edges are only taken by the screens that read them.
        Controls_InputState.nEdges = 0;
        RecordedCalls.clear();
        Calltrace_pHook = RecordCall;
    }
    void TearDown() override
    {
        mproc_KillAll(0, 0);
        Controls_InputState.nEdges = 0;
        network_Enable(1);
        Calltrace_pHook = nullptr;
        OperatorSettings.nFreePlay = 0;
        glidesim_Reset();
        fesetround(FE_TONEAREST);
    }
    // One frame of the process lists, as the main loop runs them.
    static void Frame()
    {
        mproc_Dispatch(&Mproc_pSystemList);
        mproc_Dispatch(&Mproc_pGameList);
        mproc_Dispatch(&Mproc_pDrawList);
        Gameloop_nFrameCounter++;
    }
    static void Frames(int n)
    {
        for (int i = 0; i < n; i++)
            Frame();
    }
    // Runs frames until the power-on screen has ended (at most 400).
    static void PastPowerOn()
    {
        for (int i = 0; i < 400 && Attract_nCurrentMode == ATTRACT_MODE_POWER_ON; i++)
            Frame();
        ASSERT_NE(ATTRACT_MODE_POWER_ON, Attract_nCurrentMode);
    }
    // Selection screens started: their masters alive on the system list, on the game screen.
    static int Launched()
    {
        int n = 0;
        for (MprocProcess_t* p = Mproc_pSystemList; p; p = p->pNext)
            n += (p->nFlags & ~MPROC_FLAG_KILLED) == WRAPPER_MASTER_CLASS && !(p->nFlags & MPROC_FLAG_KILLED);
        return n && Wrapper_nState == WRAPPER_STATE_GAME ? n : 0;
    }
    static void PressStart()
    {
        Controls_InputState.nEdges |= CONTROLS_START & 0x800u;
    }
    TempRoot root;
};

TEST_F(AttractCycle, AnUnlinkedCabinetWalksTheSequenceWithMoviesDemosAndCreditsAsTheTitle)
{
    game_StartButtonPushed(0);
    EXPECT_EQ(ATTRACT_MODE_POWER_ON, Attract_nCurrentMode);
    std::vector<std::pair<int, int>> shown;
    for (int frame = 0; frame < 12000 && shown.size() < 43; frame++)
    {
        Frame();
        std::pair<int, int> now(Attract_nCurrentMode, Attract_nCurrentModeArg);
        if (shown.empty() || shown.back() != now)
            shown.push_back(now);
    }
    // The screens in their order with the high-score rows read out; movies, demos and the credits roll are
    // the title (1, -1); equal neighbours show as one. The power-on screen ends into (1, 0), and the first
    // entry of the sequence follows in the same frame.
    const int X = -100; // a high-score row, checked below
    const std::vector<std::pair<int, int>> expected = {
        {14, 0}, {0, 0},  {1, -1}, {12, 1}, {1, -1},  {4, X},  {1, -1}, {8, X},  {2, -1}, {12, 2}, {1, -1},
        {3, X},  {1, -1}, {4, X},  {2, -1}, {12, 0},  {1, -1}, {0, -1}, {1, -1}, {8, X},  {1, -1}, {3, X},
        {1, -1}, {12, 1}, {1, -1}, {4, X},  {11, -1}, {1, -1}, {12, 2}, {8, X},  {0, -1}, {1, -1}, {12, 0},
        {1, -1}, {4, X},  {1, -1}, {8, X},  {2, -1},  {12, 1}, {1, -1}, {3, X},  {1, -1}, {4, X},
    };
    ASSERT_EQ(expected.size(), shown.size());
    for (size_t i = 0; i < expected.size(); i++)
    {
        EXPECT_EQ(expected[i].first, shown[i].first) << i;
        if (expected[i].second != X)
            EXPECT_EQ(expected[i].second, shown[i].second) << i;
        else if (shown[i].first == ATTRACT_MODE_BEST_SCORE)
            EXPECT_TRUE(shown[i].second == 16 || shown[i].second == 17) << i;
        else
        {
            int bit = shown[i].first == ATTRACT_MODE_BEST_RACE ? 1 : 2;
            ASSERT_GE(shown[i].second, 0) << i;
            ASSERT_LT(shown[i].second, 18) << i;
            EXPECT_TRUE(Attract_HighScoreOptions[shown[i].second].nFlags & bit) << i;
        }
    }
    EXPECT_EQ(0, Launched());
}

// A start press in each credit state: what is left, whether the selection screens start one frame later and
// whether a free credit is logged.
TEST_F(AttractCycle, StartPressesThroughTheCreditGate)
{
    struct Case
    {
        const char* what;
        int credits, freePlay, duringPowerOn;
        int creditsAfter, launched, freeLogged;
    } cases[] = {
        {"no credit", 0, 0, 0, 0, 0, 0},
        {"too few", 1, 0, 0, 1, 0, 0},
        {"enough", 3, 0, 0, 1, 1, 0},
        {"free play", 0, 1, 0, 0, 1, 1},
        {"free play with credits", 2, 1, 0, 2, 1, 1},
        {"during the power-on screen", 5, 0, 1, 5, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        OperatorSettings.nFreePlay = c.freePlay ? OPERATOR_FREE_PLAY_MARKER : 0;
        OperatorSettings.PricingInfo.bCustomPricingOn = 1;
        OperatorSettings.PricingInfo.nCP_CreditsToStart = 2;
        OperatorSettings.PricingInfo.nCP_CreditsToContinue = 1;
        OperatorSettings.PricingInfo.nCP_UnitsPerCredit = 1;
        money_ModuleInit();
        coins_RestoreCreditInfo(c.credits, 0, 0);
        game_StartButtonPushed(0);
        if (!c.duringPowerOn)
            PastPowerOn();
        Frame();
        unsigned freeBefore = Audits.SystemStats.nFreeCredits;
        RecordedCalls.clear();
        PressStart();
        Frame(); // the press is taken
        EXPECT_EQ(c.creditsAfter, coins_GetCurrentFullCredits());
        EXPECT_EQ(0, Launched()) << "not in the same frame";
        Frame();
        EXPECT_EQ(c.launched, Launched());
        EXPECT_EQ(c.freeLogged ? freeBefore + 1 : freeBefore, Audits.SystemStats.nFreeCredits);
        if (c.duringPowerOn)
        {
            // Nor when the screen ends.
            PastPowerOn();
            Frames(3);
            EXPECT_EQ(0, Launched());
            EXPECT_EQ(c.creditsAfter, coins_GetCurrentFullCredits());
        }
        mproc_KillAll(ATTRACT_CLASS, ATTRACT_CLASS);
        mproc_KillAll(WRAPPER_CLASS, WRAPPER_CLASS);
        Frame(); // the killed processes leave the lists
        Controls_InputState.nEdges = 0;
    }
}

TEST_F(AttractCycle, TheStartTextAsksForTheCreditsToPlayInTheirNumber)
{
    stringtab_SetLanguage(0);
    for (auto [credits, prompt] : {std::pair{1, "1 CREDIT TO PLAY"}, {2, "2 CREDITS TO PLAY"}})
    {
        OperatorSettings.PricingInfo.bCustomPricingOn = 1;
        OperatorSettings.PricingInfo.nCP_CreditsToStart = credits;
        OperatorSettings.PricingInfo.nCP_UnitsPerCredit = 1;
        money_ModuleInit();
        coins_RestoreCreditInfo(0, 0, 0);
        game_StartButtonPushed(0);
        PastPowerOn();
        // No credit in: the start text asks for the credits to play (it alternates with INSERT COIN).
        Frames(5);
        ASSERT_NE(nullptr, Attract_pStartText);
        ASSERT_NE(nullptr, Attract_pStartText->pszString);
        EXPECT_EQ(prompt, std::string(Attract_pStartText->pszString));
        mproc_KillAll(ATTRACT_CLASS, ATTRACT_CLASS);
        Frame();
    }
}

TEST_F(AttractCycle, TheContinueCountdownAddsCoinsTakesButtonsAndEndsAsAFullPriceStart)
{
    coins_RestoreCreditInfo(0, 0, 0);
    attract_Launch(ATTRACT_MODE_CONTINUE, 0);
    EXPECT_EQ(ATTRACT_MODE_CONTINUE, Attract_nCurrentMode);
    EXPECT_EQ(30, Attract_nCounter) << "a launched screen starts where it fades in";
    Frame();
    EXPECT_EQ(449, Attract_nContinueCountownTicks);
    EXPECT_EQ(14, (int)(449 * 0.033333335f));
    coins_RestoreCreditInfo(1, 0, 0); // a coin: five seconds more
    Frame();
    EXPECT_EQ(449 + 150 - 1, Attract_nContinueCountownTicks);
    coins_RestoreCreditInfo(3, 0, 0);
    Frame();
    EXPECT_EQ(600 - 1, Attract_nContinueCountownTicks) << "at most twenty seconds";
    Controls_InputState.nEdges |= 0x200u; // a view button: a second less
    Frame();
    EXPECT_EQ(599 - 30 - 1, Attract_nContinueCountownTicks);
    // Let it run out: the title follows at the start price and the countdown is over.
    for (int i = 0; i < 700 && Attract_nCurrentMode == ATTRACT_MODE_CONTINUE; i++)
        Frame();
    EXPECT_NE(ATTRACT_MODE_CONTINUE, Attract_nCurrentMode);
    EXPECT_EQ(0, Attract_nContinueCountownTicks);
    coins_RestoreCreditInfo(2, 0, 0);
    RecordedCalls.clear();
    PressStart();
    Frames(2);
    EXPECT_EQ(1, Launched());
    EXPECT_EQ(0u, Race_PlayerInfo.nFlags & RACE_PLAYER_CONTINUE) << "a full-price start is no continue";
}

TEST_F(AttractCycle, AStartDuringTheCountdownIsAContinue)
{
    coins_RestoreCreditInfo(1, 0, 0);
    race_ClearPlayerInfo();
    attract_Launch(ATTRACT_MODE_CONTINUE, 0);
    Frames(5);
    RecordedCalls.clear();
    PressStart();
    Frames(2);
    EXPECT_EQ(1, Launched());
    EXPECT_EQ(0, coins_GetCurrentFullCredits()) << "the continue price";
    EXPECT_EQ((uint32_t)RACE_PLAYER_CONTINUE, Race_PlayerInfo.nFlags & RACE_PLAYER_CONTINUE);
    EXPECT_EQ(1u, Race_PlayerInfo.nContinues);
}

// Each launch and clean-up gives the arena back.
TEST_F(AttractCycle, LaunchesAndCleanUpsKeepNoMemory)
{
    game_StartButtonPushed(0);
    Frames(2);
    coins_RestoreCreditInfo(9, 0, 0);
    PastPowerOn();
    PressStart();
    Frames(2);
    unsigned after = gameheap_GetSize();
    for (int i = 0; i < 3; i++)
    {
        mproc_KillAll(WRAPPER_CLASS, WRAPPER_CLASS); // the selection screens end, as at a race start
        attract_Launch(ATTRACT_MODE_CONTINUE, 0);
        Frames(40);
        PressStart();
        Frames(2);
        EXPECT_EQ(after, gameheap_GetSize()) << i;
    }
}

// The 12 bytes of a state as the link carries them.
std::vector<uint8_t> StateBytes(int flags, int changer, int counter, int mode, int arg, int next, int nextArg)
{
    std::vector<uint8_t> b = {(uint8_t)flags, (uint8_t)changer};
    for (int v : {counter, mode, arg, next, nextArg})
    {
        b.push_back((uint8_t)(v & 0xFF));
        b.push_back((uint8_t)((v >> 8) & 0xFF));
    }
    return b;
}

// A follower (unit 0) under master unit 1: what each state from the link does to its mode and next mode.
TEST_F(AttractCycle, AFollowerTakesWholeStatesFromItsMasterAndKeepsItsContinueScreen)
{
    struct Case
    {
        const char* what;
        int unit, length;
        std::vector<uint8_t> bytes;
        int startMode, blocked;
        int mode, arg, next, nextArg;
    } cases[] = {
        {"switch", 1, 12, StateBytes(1, 1, 0, 3, 5, 1, -1), 1, 0, 3, 5, 0, 0},
        {"next mode only", 1, 12, StateBytes(0, 1, 40, 1, -1, 12, 2), 1, 0, 1, -1, 12, 2},
        {"argument -1 arrives as 65535", 1, 12, StateBytes(1, 1, 0, 2, -1, 1, -1), 1, 0, 2, 65535, 0, 0},
        {"mode 0xFFFF is mode 0", 1, 12, StateBytes(1, 1, 0, 0xFFFF, 7, 1, -1), 1, 0, 0, 0, 0, 0},
        {"the master's continue screen", 1, 12, StateBytes(1, 1, 0, 10, 0, 1, -1), 1, 0, 1, -1, 0, 0},
        {"our own continue screen", 1, 12, StateBytes(1, 1, 0, 3, 5, 1, -1), 10, 0, 10, 0, 0, 0},
        {"while blocked", 1, 12, StateBytes(1, 1, 0, 3, 5, 1, -1), 1, 1, 1, -1, 0, 0},
        {"not the master", 2, 12, StateBytes(1, 2, 0, 3, 5, 12, 1), 1, 0, 1, -1, 0, 0},
        {"too short", 1, 11, StateBytes(1, 1, 0, 3, 5, 1, -1), 1, 0, 1, -1, 0, 0},
        {"too long", 1, 13, StateBytes(1, 1, 0, 3, 5, 1, -1), 1, 0, 1, -1, 0, 0},
        {"empty", 1, 0, StateBytes(1, 1, 0, 3, 5, 1, -1), 1, 0, 1, -1, 0, 0},
        {"unit 4", 4, 12, StateBytes(1, 4, 0, 3, 5, 1, -1), 1, 0, 1, -1, 0, 0},
        {"unit -1", -1, 12, StateBytes(1, 1, 0, 3, 5, 1, -1), 1, 0, 1, -1, 0, 0},
        {"this unit", 0, 12, StateBytes(1, 0, 0, 3, 5, 1, -1), 1, 0, 1, -1, 0, 0},
    };
    for (Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        c.bytes.resize(13, 0);
        attract_ModuleInit();
        Attract_nMaster = 1;
        Attract_bIAmMaster = 0;
        Attract_nCurrentMode = c.startMode;
        Attract_nCurrentModeArg = c.startMode == 10 ? 0 : -1;
        Attract_nNextMode = Attract_nNextModeArg = 0;
        Attract_bMessageBlock = c.blocked;
        AttractStateMsg_t before[ATTRACT_NUM_UNITS];
        memcpy(before, Attract_OtherUnitState, sizeof before);
        attract_StateCallback(c.unit, c.length, c.bytes.data());
        EXPECT_EQ(c.mode, Attract_nCurrentMode);
        EXPECT_EQ(c.arg, Attract_nCurrentModeArg);
        EXPECT_EQ(c.next, Attract_nNextMode);
        EXPECT_EQ(c.nextArg, Attract_nNextModeArg);
        // The state is kept only when it was taken: not when malformed, blocked or of a continue screen.
        const bool kept = c.length == 12 && c.unit >= 1 && c.unit <= 3 && !c.blocked && c.bytes[4] != 10 &&
                          c.startMode != 10;
        for (int u = 1; u < ATTRACT_NUM_UNITS; u++)
        {
            if (kept && u == c.unit)
                EXPECT_EQ(c.bytes[4] | c.bytes[5] << 8, Attract_OtherUnitState[u].nMode);
            else
                EXPECT_EQ(0, memcmp(&before[u], &Attract_OtherUnitState[u], sizeof before[u])) << u;
        }
    }
}

TEST_F(AttractCycle, AnotherCabinetChoosingShowsJoinNowAndTheContinueComesBackWithItsFrames)
{
    attract_Launch(ATTRACT_MODE_CONTINUE, 0);
    Frames(100);
    ASSERT_EQ(ATTRACT_MODE_CONTINUE, Attract_nCurrentMode);
    Attract_nWhoIsStartingRace = 0x2; // unit 1 is in its selection screens
    attract_PickMode();
    EXPECT_EQ(ATTRACT_MODE_JOIN_NOW, Attract_nCurrentMode);
    int left = Attract_nContinueCountownTicks;
    EXPECT_GT(left, 60);
    // The other cabinet has started its race: back to the countdown with the frames it had.
    Frame();
    EXPECT_EQ(ATTRACT_MODE_CONTINUE, Attract_nCurrentMode);
    EXPECT_NEAR(left, Attract_nContinueCountownTicks, 2);
}

} // namespace
