// Tests of attract mode's coins and start button through the simulated I/O board.
//
// Attract mode with the game modules started over the simulated I/O board: coins dropped in its slot and
// the start button pressed on it reach the credit gate through the I/O ticks, the control latch and the
// coin callback, frame by frame through the process lists.
#include "gamecore/frontend/attract_internal.h"
#include "gamecore/frontend/wrapper.h"

#include "console/cpuspeed.h"
#include "console/network.h"
#include "console/tests/controls_board_fixture.h"
#include "gamecore/framework/audits.h"
#include "gamecore/framework/coins.h"
#include "gamecore/framework/controls.h"
#include "gamecore/framework/money.h"
#include "gamecore/framework/mproc.h"
#include "gamecore/framework/operator.h"
#include "gamecore/game/game.h"
#include "gamecore/game/gameinit.h"
#include "platform/glide/glidesim.h"
#include "vornt/base/gameheap.h"
#include "vornt/engine3d/glcount.h"

#include <gtest/gtest.h>

#include <cfenv>

namespace
{
alignas(16) unsigned char BoardAttractArena[512 * 1024];
constexpr uint32_t kBoardStartSwitch = 0x800; // the start button in the board's switch word

class AttractBoard : public ControlsBoardTest
{
  protected:
    void SetUp() override
    {
        ControlsBoardTest::SetUp();
        glidesim_Reset();
        grGlideInit();
        ASSERT_TRUE(grSstWinOpen(0, GR_RESOLUTION_512x384, GR_REFRESH_60Hz, GR_COLORFORMAT_ARGB,
                                 GR_ORIGIN_LOWER_LEFT, 2, 1));
        cpuspeed_Init();
        ASSERT_EQ(1, gameheap_ModuleInit(BoardAttractArena, sizeof BoardAttractArena, 0));
        network_Enable(0); // an unlinked cabinet
        ASSERT_EQ(1, gameinit_ModuleInit());
        audits_SetCriticalData(0, 0, 0, 0);
        Controls_InputState.nEdges = 0;
    }
    void TearDown() override
    {
        mproc_KillAll(0, 0);
        Controls_InputState.nEdges = 0;
        network_Enable(1);
        OperatorSettings.nFreePlay = 0;
        glidesim_Reset();
        fesetround(FE_TONEAREST);
        ControlsBoardTest::TearDown();
    }
    // One frame: the board's two I/O ticks of a 1/30 s frame (inputs latched, coins counted), then the
    // process lists as the main loop runs them.
    static void BoardFrame()
    {
        Step(2);
        mproc_Dispatch(&Mproc_pSystemList);
        mproc_Dispatch(&Mproc_pGameList);
        mproc_Dispatch(&Mproc_pDrawList);
        Gameloop_nFrameCounter++;
    }
    static void BoardFrames(int n)
    {
        for (int i = 0; i < n; i++)
            BoardFrame();
    }
    // The selection screens started: their master alive on the system list, on the game screen.
    static int SelectionLaunched()
    {
        int n = 0;
        for (MprocProcess_t* p = Mproc_pSystemList; p; p = p->pNext)
            n += (p->nFlags & ~MPROC_FLAG_KILLED) == WRAPPER_MASTER_CLASS && !(p->nFlags & MPROC_FLAG_KILLED);
        return n && Wrapper_nState == WRAPPER_STATE_GAME ? n : 0;
    }
    // Coins dropped one at a time in the left slot, each counted before the next.
    static void DropCoins(int n)
    {
        for (int i = 0; i < n; i++)
        {
            iob_InsertCoin(0);
            BoardFrames(2);
        }
    }
};

// A start press on the board in each credit state, the credits put in as coins in the board's slot: what is
// left, whether the selection screens start one frame after the frame that takes the press, and whether a
// free credit is logged.
TEST_F(AttractBoard, CoinsAndAStartPressOnTheBoardPassTheCreditGate)
{
    struct Case
    {
        const char* what;
        int coins, freePlay, duringPowerOn;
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
        // One coin a credit, two credits to start.
        OperatorSettings.nFreePlay = c.freePlay ? OPERATOR_FREE_PLAY_MARKER : 0;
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
        BoardFrames(2);
        ASSERT_EQ(ATTRACT_MODE_POWER_ON, Attract_nCurrentMode);
        if (!c.duringPowerOn)
        {
            for (int i = 0; i < 400 && Attract_nCurrentMode == ATTRACT_MODE_POWER_ON; i++)
                BoardFrame();
            ASSERT_NE(ATTRACT_MODE_POWER_ON, Attract_nCurrentMode);
        }
        const unsigned coinsBefore = Audits.SystemStats.nCoinCount[0];
        DropCoins(c.coins);
        EXPECT_EQ(coinsBefore + c.coins, Audits.SystemStats.nCoinCount[0]) << "each coin audited";
        EXPECT_EQ(c.coins, coins_GetCurrentFullCredits()) << "a credit a coin";
        const unsigned freeBefore = Audits.SystemStats.nFreeCredits;

        iob_Press(kBoardStartSwitch);
        BoardFrame(); // latched on the frame's ticks and taken by attract mode's work
        iob_Release(kBoardStartSwitch);
        EXPECT_EQ(c.creditsAfter, coins_GetCurrentFullCredits());
        EXPECT_EQ(0, SelectionLaunched()) << "not in the same frame";
        BoardFrame();
        EXPECT_EQ(c.launched, SelectionLaunched());
        EXPECT_EQ(c.freeLogged ? freeBefore + 1 : freeBefore, Audits.SystemStats.nFreeCredits);
        if (c.duringPowerOn)
        {
            // Nor when the screen ends: the press was taken without charge and without effect.
            for (int i = 0; i < 400 && Attract_nCurrentMode == ATTRACT_MODE_POWER_ON; i++)
                BoardFrame();
            BoardFrames(3);
            EXPECT_EQ(0, SelectionLaunched());
            EXPECT_EQ(c.creditsAfter, coins_GetCurrentFullCredits());
        }
        mproc_KillAll(ATTRACT_CLASS, ATTRACT_CLASS);
        mproc_KillAll(WRAPPER_CLASS, WRAPPER_CLASS);
        BoardFrame(); // the killed processes leave the lists
    }
}

} // namespace
