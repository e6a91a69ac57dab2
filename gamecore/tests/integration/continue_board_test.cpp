// Tests of a game's end without initials entry, through to the continue screen.
//
// The end of a game that ends without initials entry: a demolition derby played from the selection screens'
// choices to its end, its finish message under its endgame box, the game master's hand-over to attract mode
// through the game's own hooks, and the continue screen's half-height board of the derby's scores slid in
// under the countdown.
#include "gamecore/tests/integration/undrawn_race_fixture.h"

#include "gamecore/frontend/attract.h"
#include "gamecore/frontend/attract_internal.h"
#include "gamecore/framework/highscore.h"
#include "gamecore/hud/hud.h"
#include "gamecore/text/text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace
{
// What the game showed: the frames run, whether initials entry came, and the continue screen's board once
// its lines stood still (its option row, or -1 when it never stood there built).
struct CbSeen
{
    int frames = 0;
    float boxBottom = -1, lineTop = -1; // the endgame box grown and the finish message's highest line
    int lines = 0;
    int initials = 0;
    int continueFrames = 0;
    int boardRow = -1;
    int lit = 0; // lit pixels where the board's lines stand
};
CbSeen CbNow;
const int CbFrameCap = 30 * 60 * 8;

int _CbInitials(int, int, int, int)
{
    CbNow.initials++;
    Gameloop_bKill = 1;
    return 1;
}

// The lit pixels of the picture shown in the box [x0, x1) x [row0, row1), rows from the top.
int _CbLit(int x0, int x1, int row0, int row1)
{
    int n = 0;
    for (int row = row0; row < row1; row++)
        for (int x = x0; x < x1; x++)
        {
            const unsigned p = glidesim_ReadPixel(GR_BUFFER_FRONTBUFFER, x, 399 - row);
            n += ((p >> 11) & 31) * 8 + ((p >> 5) & 63) * 4 + (p & 31) * 8 > 200;
        }
    return n;
}

// Every frame of the game list: the player steered through the derby; on the continue screen, the board
// looked at once its lines stand still, or the screen's first four seconds gone.
void _CbWatch(void)
{
    if (++CbNow.frames > CbFrameCap)
        Gameloop_bKill = 1;
    if (Race_pCurrentRace)
    {
        Hud_bHudInitialized = 0; // the HUD draws nothing
        racelaunch_GuidePlayer(Racer_pPlayer);
        const InfoGrid_t* box = race_EndgameBox();
        if (CbNow.boxBottom < 0 && box && box->fScale >= 0.28f && race_FinishMessageTop(0) >= 0)
        {
            CbNow.boxBottom = race_EndgameBoxBottom();
            for (int i = 0; race_FinishMessageTop(i) >= 0; i++, CbNow.lines++)
                CbNow.lineTop = std::max(CbNow.lineTop, race_FinishMessageTop(i));
            glidesim_WritePng((::testing::TempDir() + "trelvane_derby_end.png").c_str());
        }
        return;
    }
    if (Attract_nCurrentMode != ATTRACT_MODE_CONTINUE)
        return;
    CbNow.continueFrames++;
    const bool still = Attract_bHSBuilt && Attract_bHSScoresIn && !Attract_bHSMoving && Attract_nCounter > 60;
    if (still || CbNow.continueFrames > 120)
    {
        CbNow.boardRow = Attract_bHSBuilt ? Attract_nHSTrack : -1;
        CbNow.lit = _CbLit(150, 362, 100, 250);
        const std::string path = ::testing::TempDir() + "trelvane_continue_board.png";
        glidesim_WritePng(path.c_str());
        Gameloop_bKill = 1;
    }
}

class ContinueBoard : public UndrawnRace
{
  protected:
    void SetUp() override
    {
        UndrawnRace::SetUp();
        saved = Race_Hooks;
        Race_Hooks.pfnInitialsLaunch = _CbInitials; // a new best score would go on to initials entry
        CbNow = CbSeen{};
        // Score tables no derby reaches, whatever its points: the game ends on the continue screen.
        for (int t = HIGHSCORE_FIRST_SCORE_TABLE; t < HIGHSCORE_NUM_TRACK_TABLES; t++)
            for (int i = 0; i < HIGHSCORE_NUM_ENTRIES; i++)
                HighScore.aTrackTimes[t].aHotTimes[i].nTimeHundredths = 9000000u - 1000u * (uint32_t)i;
    }
    void TearDown() override
    {
        highscore_RestoreDefaults();
        Race_Hooks = saved;
        UndrawnRace::TearDown();
    }
    RaceHooks_t saved;
};

// The derby's table, of the board's option rows: the last.
constexpr int kCbDerbyRow = ATTRACT_NUM_HS_OPTIONS - 1;

TEST_F(ContinueBoard, ADerbyWithoutANewBestScoreEndsUnderItsBoxThenOnTheContinueScreenOverTheDerbysBoard)
{
    Controls_InputState.fWheel = Controls_InputState.fThrottle = Controls_InputState.fBrake = 0.0f;
    Wrapper_nGameSelected = RACE_GAME_DERBY;
    Wrapper_nTrackSelected = 5;
    Wrapper_nTruckSelected = 5;
    Wrapper_bAutomatic = 1;
    Race_nNumDrones = 7;
    wrapper_StartRace();
    racelaunch_Run(_CbWatch);

    ASSERT_EQ(0, CbNow.initials) << "the derby's points made the table: no continue screen to look at";
    // "YOU PLACED" and the place under the endgame box, clear of its lower edge.
    ASSERT_GT(CbNow.boxBottom, 0.0f) << "the endgame box grew with the finish message shown";
    EXPECT_EQ(2, CbNow.lines);
    EXPECT_LE(CbNow.lineTop, CbNow.boxBottom) << ::testing::TempDir() << "trelvane_derby_end.png";
    ASSERT_GT(CbNow.continueFrames, 0)
        << "the derby ended on the continue screen (" << CbNow.frames << " frames run)";
    EXPECT_EQ(kCbDerbyRow, Attract_nHighScoreTrack) << "the game master named the derby's table";
    EXPECT_EQ(kCbDerbyRow, CbNow.boardRow) << "the board of the derby's scores";
    EXPECT_EQ(1, Attract_bHSHalfHeight) << "half height, under the countdown";
    EXPECT_GT(CbNow.lit, 1500) << "its lines on the screen: " << ::testing::TempDir()
                               << "trelvane_continue_board.png";
}
} // namespace
