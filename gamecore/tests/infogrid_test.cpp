// Tests of info grids and the race's player messages.
//
// Info grids (sizes, setters' codes, widths, flashing, hidden grids, the title printed as text) and the
// race's player messages (one at a time, four lights), both over the game text on the software board.
#include "console/network.h"
#include "gamecore/framework/clock.h"
#include "gamecore/framework/mproc.h"
#include "gamecore/link/gamenet.h"
#include "gamecore/link/gamenet_local.h"
#include "gamecore/race/race_local.h"
#include "gamecore/race/race.h"
#include "gamecore/tests/text_fixture.h"
#include "vornt/engine3d/glcount.h"
#include "vornt/base/sysmem.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <string>

namespace
{
// The letters queued since the last flush, as text.
std::string GridLetters()
{
    std::string s;
    for (int i = 0; i < Text_nLetters; i++)
        s += (char)Text_pBuffer[i].cChar;
    return s;
}
} // namespace

TEST(InfoGridSizes, UpToSixteenRowsOfEightCells)
{
    struct Case
    {
        int nRows, nColumns;
        bool bMade;
    } cases[] = {{16, 8, true}, {1, 1, true}, {17, 1, false}, {1, 9, false}, {0, 1, false}, {1, -1, false}};
    alignas(16) static unsigned char arena[1 << 20];
    gameheap_ModuleInit(arena, sizeof arena, 0);
    for (const Case& c : cases)
    {
        void* mark = sysmem_StartFrame();
        InfoGrid_t* grid = text_infogrid_New(c.nRows, c.nColumns);
        EXPECT_EQ(c.bMade, grid != nullptr) << c.nRows << " x " << c.nColumns;
        if (grid)
        {
            EXPECT_EQ(c.nRows, grid->nRows);
            EXPECT_EQ(1.0f, grid->pRows[c.nRows - 1].fScale);
            EXPECT_EQ(INFOGRID_JUSTIFY_CENTRE, grid->pRows[c.nRows - 1].pCells[c.nColumns - 1].nJustify);
        }
        sysmem_fReleaseFrame(mark);
    }

    void* mark = sysmem_StartFrame();
    InfoGrid_t* g = text_infogrid_New(2, 2);
    ASSERT_NE(nullptr, g);
    struct Code
    {
        const char* pszCall;
        int nGot, nCode;
    } codes[] = {
        {"cell in range", text_infogrid_SetCellData(g, 1, 1, "X"), 0},
        {"row out of range", text_infogrid_SetCellData(g, 2, 0, "X"), -2},
        {"column negative", text_infogrid_SetCellColor(g, 0, -1, 1, 2, 3, 4), -2},
        {"null grid", text_infogrid_SetCellData(nullptr, 0, 0, "X"), -1},
        {"justify 2", text_infogrid_SetCellJustify(g, 0, 0, 2), 0},
        {"justify 3", text_infogrid_SetCellJustify(g, 0, 0, 3), -3},
        {"scale 10", text_infogrid_SetScale(g, 10.0f), 0},
        {"scale 11", text_infogrid_SetScale(g, 11.0f), -2},
        {"title scale NaN", text_infogrid_SetTitleScale(g, std::nanf("")), -2},
        {"fix column 2", text_infogrid_FixColumnWidth(g, 2, 5.0f), -2},
        {"flash out of range", text_infogrid_SetCellFlash(g, 5, 0, 1), -2},
        {"draw null", text_infogrid_Draw(nullptr), -1},
    };
    for (const Code& c : codes)
        EXPECT_EQ(c.nCode, c.nGot) << c.pszCall;
    EXPECT_EQ(FLT_MIN, text_infogrid_GetColumnWidth(g, 2));
    EXPECT_EQ(FLT_MIN, text_infogrid_GetColumnWidth(nullptr, 0));
    EXPECT_EQ(-1.0f, text_infogrid_CalcRawRowWidth(nullptr, 0));
    EXPECT_EQ(-2.0f, text_infogrid_CalcRawRowWidth(g, 2));
    EXPECT_EQ(-2.0f, text_infogrid_CalcRawRowHeight(g, -2));
    // A null text clears the cell.
    EXPECT_EQ(0, text_infogrid_SetCellData(g, 1, 1, nullptr));
    EXPECT_EQ(nullptr, g->pRows[1].pCells[1].pszText);
    sysmem_fReleaseFrame(mark);
}

class InfoGridBoard : public TextBoard
{
  protected:
    void SetUp() override
    {
        TextBoard::SetUp();
        StartSolid(false);
        mark = sysmem_StartFrame();
    }
    void TearDown() override
    {
        sysmem_fReleaseFrame(mark);
        TextBoard::TearDown();
    }
    void* mark = nullptr;
};

TEST_F(InfoGridBoard, WidthsFollowTheWidestCellTheTitleOrTheFixedWidth)
{
    InfoGrid_t* g = text_infogrid_New(2, 2);
    ASSERT_NE(nullptr, g);
    text_infogrid_SetCellData(g, 0, 0, "AB");
    text_infogrid_SetCellData(g, 1, 0, "ABCD");
    text_infogrid_SetCellData(g, 0, 1, "X");
    text_infogrid_SetPos(g, 256, 200);
    Text_nLetters = 0;
    ASSERT_EQ(0, text_infogrid_Draw(g));
    const float abcd = text_StrWidth("ABCD"), x = text_StrWidth("X");
    EXPECT_FLOAT_EQ(abcd, text_infogrid_GetColumnWidth(g, 0));
    EXPECT_FLOAT_EQ(x, text_infogrid_GetColumnWidth(g, 1));
    // "AB" is centred in its column, which starts at the left edge x - W / 2.
    const float W = abcd + x, L = 256 - W / 2;
    ASSERT_EQ("ABXABCD", GridLetters());
    EXPECT_NEAR(L + (abcd - text_StrWidth("AB")) / 2, Text_pBuffer[0].fX, 0.01f);
    EXPECT_NEAR(L, Text_pBuffer[3].fX, 0.01f);

    // A title wider than the columns makes the grid as wide: the cells start at that width's left edge.
    text_infogrid_SetTitle(g, "A TITLE WIDER THAN THE CELLS", 0);
    Text_nLetters = 0;
    text_infogrid_Draw(g);
    const float T = text_StrWidth("A TITLE WIDER THAN THE CELLS");
    ASSERT_GT(T, W);
    EXPECT_NEAR(256 - T / 2, Text_pBuffer[0].fX, 0.01f) << "the title";
    const int abcdAt = (int)GridLetters().find("ABCD");
    EXPECT_NEAR(256 - T / 2, Text_pBuffer[abcdAt].fX, 0.01f);

    // A fixed column keeps its width; an empty cell in it adds nothing to its row's raw width.
    text_infogrid_FixColumnWidth(g, 0, 100.0f);
    text_infogrid_SetCellData(g, 0, 0, nullptr);
    text_infogrid_Draw(g);
    EXPECT_EQ(-100.0f, text_infogrid_GetColumnWidth(g, 0));
    EXPECT_FLOAT_EQ(x, text_infogrid_CalcRawRowWidth(g, 0));
    EXPECT_FLOAT_EQ(100.0f, text_infogrid_CalcRawRowWidth(g, 1));

    // Right justification puts the grid's right edge at x.
    text_infogrid_SetTitle(g, nullptr, 0);
    text_infogrid_FixColumnWidth(g, 0, 0.0f);
    g->pfColumnWidths[0] = 0.0f;
    text_infogrid_SetCellJustify(g, 1, 0, INFOGRID_JUSTIFY_LEFT);
    text_infogrid_EnableRightJustify(g, 1);
    Text_nLetters = 0;
    text_infogrid_Draw(g);
    const int row1 = (int)GridLetters().find("ABCD");
    EXPECT_NEAR(256 - (abcd + x), Text_pBuffer[row1].fX, 0.01f);
}

TEST_F(InfoGridBoard, FlashingHidingAndTheTitleAsPlainText)
{
    InfoGrid_t* g = text_infogrid_New(1, 1);
    ASSERT_NE(nullptr, g);
    text_infogrid_SetCellData(g, 0, 0, "FL");
    text_infogrid_SetCellFlash(g, 0, 0, 1);
    // Shown on the frames whose counter has bit 3 set: 8 frames on, 8 off.
    for (auto [frame, shown] : {std::pair{8u, true}, {15u, true}, {16u, false}, {7u, false}, {24u, true}})
    {
        Gameloop_nFrameCounter = frame;
        Text_nLetters = 0;
        text_infogrid_Draw(g);
        EXPECT_EQ(shown ? "FL" : "", GridLetters()) << frame;
    }
    // A hidden grid draws nothing but still measures its columns.
    text_infogrid_SetCellFlash(g, 0, 0, 0);
    text_infogrid_SetCellData(g, 0, 0, "WIDER");
    text_infogrid_EnableDraw(g, 0);
    Text_nLetters = 0;
    text_infogrid_Draw(g);
    EXPECT_EQ("", GridLetters());
    EXPECT_FLOAT_EQ(text_StrWidth("WIDER"), text_infogrid_GetColumnWidth(g, 0));
    // The title prints as it is, '%' and all, and the default text colour comes back afterwards.
    text_infogrid_EnableDraw(g, 1);
    text_infogrid_SetTitle(g, "100%s", 0);
    text_infogrid_SetTitleColor(g, 10, 20, 30, 255);
    const ARGBf_t before = Text_DefaultColor;
    Text_nLetters = 0;
    text_infogrid_Draw(g);
    EXPECT_EQ("100%sWIDER", GridLetters());
    EXPECT_EQ(0, memcmp(&before, &Text_DefaultColor, sizeof before));
}

// Player messages
// ------------------------------------------------------------------------------------------------

class RaceMessages : public TextBoard
{
  protected:
    void SetUp() override
    {
        TextBoard::SetUp();
        StartSolid(false);
        race = {};
        Race_pCurrentRace = &race;
        Race_bOnTrack = 1;
        race_InitPlayerMessage();
    }
    void TearDown() override
    {
        race_ClearPlayerMessages();
        Race_bOnTrack = 0;
        Race_pCurrentRace = nullptr;
        TextBoard::TearDown();
    }
    RaceDescription_t race;
};

TEST_F(RaceMessages, ASecondMessageReplacesTheFirstAndAMessageHasFourLights)
{
    GameText_t* first = race_SendPlayerMessage("FIRST", 1);
    ASSERT_NE(nullptr, first);
    EXPECT_STREQ("FIRST", first->pszString);
    const unsigned shown = text_gametext_ActiveCount();
    race_SendShortcutMessage();
    GameText_t* second = race_CurrentPlayerMessage();
    ASSERT_NE(nullptr, second);
    EXPECT_STREQ("SHORTCUT!", second->pszString);
    EXPECT_EQ(shown, text_gametext_ActiveCount()) << "the first went at once";
    // The shortcut took light 0; three more, then none.
    for (int slot : {1, 2, 3, -1, -1})
        EXPECT_EQ(slot, race_GetNextPlayerMessageLight());
    // A long text is cut to the buffer's 39 characters.
    GameText_t* longer = race_SendPlayerMessage("0123456789012345678901234567890123456789XYZ", 1);
    ASSERT_NE(nullptr, longer);
    EXPECT_EQ(39u, strlen(longer->pszString));
    EXPECT_EQ(0, race_GetNextPlayerMessageLight()) << "the lights count again for the new message";
    // A message lives 2 s, then the callback says it ended and no message is current.
    for (int i = 0; i < 62; i++)
        text_gametext_Work();
    EXPECT_EQ(nullptr, race_CurrentPlayerMessage());
    // Holders: the player's own flag, or another car's.
    Racer_t other = {}, mine = {};
    Racer_pPlayer = &mine;
    race.pFlagHolder = &mine;
    race_SendFlagMessage();
    EXPECT_STREQ("YOU GOT THE FLAG!", race_CurrentPlayerMessage()->pszString);
    other.nSlot = 2;
    race.pBombHolder = &other;
    // The holder's cabinet as the game link names it, counted from 1; a truck the link names no cabinet for
    // (a computer truck) by its slot. The link's map is set here, whatever earlier tests left in it.
    uint8_t saved[sizeof Gamenet_anContestantMap];
    memcpy(saved, Gamenet_anContestantMap, sizeof saved);
    for (auto [unit, text] : {std::pair{1, "CAR 2 HAS THE BOMB!"}, {0xFF, "CAR 3 HAS THE BOMB!"}})
    {
        Gamenet_anContestantMap[2] = (uint8_t)unit;
        race_SendBombMessage();
        EXPECT_STREQ(text, race_CurrentPlayerMessage()->pszString) << unit;
    }
    memcpy(Gamenet_anContestantMap, saved, sizeof saved);
    race_SendNitroMessage(2);
    EXPECT_STREQ("NITRO +6 SECONDS", race_CurrentPlayerMessage()->pszString);
    Racer_pPlayer = nullptr;
    // Without a loaded race nothing shows.
    Race_bOnTrack = 0;
    EXPECT_EQ(nullptr, race_SendPlayerMessage("NONE", 1));
}

TEST_F(RaceMessages, TheScoreBoxCatchesUpWithThePointsAndHidesAtTheFinish)
{
    mproc_ModuleInit();
    race.nFlags = RACE_FLAG_GAME_TYPE;
    race.nGameType = RACE_GAME_SNAG_THE_FLAG;
    race_AltGameReset();
    Racer_t player = {};
    Racer_pPlayer = &player;
    race_InitScoreBox();
    InfoGrid_t* box = race_ScoreBox();
    ASSERT_NE(nullptr, box);
    EXPECT_STREQ("SNAG THE FLAG", box->pszTitle);
    EXPECT_STREQ("SCORE", box->pRows[0].pCells[0].pszText);
    race_AddCTFPoints(500);
    // 200 a frame while the gap is 200 or more, then 50 a frame.
    for (int shown : {200, 400, 450, 500, 500})
    {
        race_UpdateScoreBox();
        EXPECT_EQ(shown, race_ShownPoints());
        EXPECT_EQ(std::to_string(shown), box->pRows[0].pCells[1].pszText);
    }
    EXPECT_FALSE(box->nFlags & INFOGRID_FLAG_HIDDEN);
    player.nFlags |= RACE_RACER_FINISHED;
    race_UpdateScoreBox();
    EXPECT_TRUE(box->nFlags & INFOGRID_FLAG_HIDDEN);
    mproc_KillAll(MPROC_CLASS_RACE, MPROC_CLASS_RACE);
    race_AltGameReset();
    Racer_pPlayer = nullptr;
}

TEST_F(RaceMessages, TheEndgameBoxListsThePlayerThenTheOthersByPointsAndGrows)
{
    mproc_ModuleInit();
    clock_ModuleInit();
    race.nFlags = RACE_FLAG_GAME_TYPE;
    race.nGameType = RACE_GAME_DERBY;
    race.nNumContestants = 3;
    race_AltGameReset();
    Racer_t humans[3] = {};
    const uint16_t hold[3] = {5, 7, 9};
    for (int i = 0; i < 3; i++)
    {
        humans[i].nFlags = RACE_RACER_HUMAN | RACER_FLAG_STARTED | RACE_RACER_FINISHED;
        humans[i].nHoldScore = hold[i];
        humans[i].nRaceByte = humans[i].nPlace = (uint8_t)(2 - i);
        humans[i].nSlot = (uint8_t)i;
        race.aContestants[i].pRacer = &humans[i];
        Race_pRacerByRank[2 - i] = &humans[i];
    }
    Racer_pPlayer = &humans[0];
    Network_nUnitId = 1;
    race_AddCTFPoints(777);
    Race_bStareAtStats = 1;
    race_StartAltGameEnd();
    EXPECT_EQ(0, Race_bStareAtStats) << "the game master waits for the stats";
    mproc_Dispatch(&Mproc_pGameList);
    InfoGrid_t* box = race_EndgameBox();
    ASSERT_NE(nullptr, box);
    EXPECT_STREQ("CAR 2", box->pszTitle);
    EXPECT_STREQ("YOUR SCORE", box->pRows[0].pCells[0].pszText);
    EXPECT_STREQ("777", box->pRows[0].pCells[1].pszText);
    // The others, more points first: the third contestant (9 held) before the second (7).
    EXPECT_STREQ(std::to_string(race_CalcDerbyPoints(&humans[2])).c_str(), box->pRows[1].pCells[1].pszText);
    EXPECT_STREQ(std::to_string(race_CalcDerbyPoints(&humans[1])).c_str(), box->pRows[2].pCells[1].pszText);
    EXPECT_EQ(nullptr, box->pRows[3].pCells[0].pszText);
    // Hidden for 30 frames, then growing by 0.04 a frame from 0.02 up to 0.28.
    for (int i = 0; i < 30; i++)
        mproc_Dispatch(&Mproc_pDrawList);
    EXPECT_TRUE(box->nFlags & INFOGRID_FLAG_HIDDEN);
    mproc_Dispatch(&Mproc_pDrawList);
    EXPECT_FALSE(box->nFlags & INFOGRID_FLAG_HIDDEN);
    EXPECT_FLOAT_EQ(0.06f, box->fScale);
    for (int i = 0; i < 20; i++)
        mproc_Dispatch(&Mproc_pDrawList);
    EXPECT_FLOAT_EQ(0.28f, box->fScale);
    mproc_KillAll(MPROC_CLASS_RACE, MPROC_CLASS_RACE);
    race_AltGameReset();
    memset(Race_pRacerByRank, 0, sizeof Race_pRacerByRank);
    Racer_pPlayer = nullptr;
    Network_nUnitId = 0;
}
