// Tests attract mode's screens drawn from the demo archive, each written as a PNG and checked.
//
// Attract mode's screens drawn from the demo archive the build writes, with the game modules started and
// each frame run as the main loop runs it: every screen written as a PNG and checked where its pictures and
// texts lie, the credits roll watched rising, the sequence's movies with their legal lines and its credits
// roll with the built movies beside the archive, and the screens that need a second cabinet shown with a
// peer played on the link.
#include "gamecore/frontend/attract_internal.h"
#include "testsupport/lowtest.h"
#include "platform/sys/lowmem.h"
#include "gamecore/frontend/attract_movie.h"
#include "gamecore/frontend/credits.h"
#include "gamecore/frontend/demorace.h"

#include "console/cpuspeed.h"
#include "console/network.h"
#include "gamecore/framework/audits.h"
#include "gamecore/framework/controls.h"
#include "gamecore/framework/coins.h"
#include "gamecore/framework/mproc.h"
#include "gamecore/frontend/amovie.h"
#include "gamecore/frontend/camera.h"
#include "gamecore/game/game.h"
#include "gamecore/game/gameinit.h"
#include "gamecore/link/gamenet.h"
#include "gamecore/race/race.h"
#include "gamecore/text/text.h"
#include "platform/clock/clock.h"
#include "platform/glide/glidesim.h"
#include "platform/win32/win32.h"
#include "testsupport/buildpaths.h"
#include "testsupport/ds1bench.h"
#include "testsupport/enginerig.h"
#include "testsupport/linkrig.h"
#include "testsupport/netwire.h"
#include "testsupport/temproot.h"
#include "vornt/base/obsys.h"
#include "vornt/base/r2file.h"
#include "vornt/engine3d/glcount.h"
#include "vornt/engine3d/gutil.h"
#include "vornt/engine3d/mesh3d.h"
#include "vornt/sound/dsound.h"
#include "vornt/sound/sound.h"
#include "vornt/sound/stream.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace
{
// The screen's pixel at (x, row) with rows from the top of the 400-row picture, as 8-bit red, green, blue.
struct PicRgb
{
    int r, g, b;
};
PicRgb _PicPixel(int x, int row)
{
    const unsigned p = glidesim_ReadPixel(GR_BUFFER_FRONTBUFFER, x, 399 - row);
    return {(int)((p >> 11) & 31) * 255 / 31, (int)((p >> 5) & 63) * 255 / 63, (int)(p & 31) * 255 / 31};
}

// Pixels in the box [x0, x1) x [row0, row1) for which test holds.
int _PicCount(int x0, int x1, int row0, int row1, const std::function<bool(PicRgb)>& test)
{
    int n = 0;
    for (int row = row0; row < row1; row++)
        for (int x = x0; x < x1; x++)
            n += test(_PicPixel(x, row));
    return n;
}

bool _PicLit(PicRgb c)
{
    return c.r + c.g + c.b > 200;
}

class AttractPictures : public LowTest
{
  protected:
    void SetUp() override
    {
        std::filesystem::copy_file(buildpaths_Binary("cabinet/pz3.r2"), root.host("c", "pz3.r2"));
        std::filesystem::copy_file(buildpaths_Binary("cabinet/NEWFONT.RAW"), root.host("c", "NEWFONT.RAW"));
        dir = buildpaths_Binary("pictures");
        std::filesystem::create_directories(dir);
    }
    // The engine and the game modules over the demo archive; linked play as network_Enable leaves it. With
    // sound, the sound chip on the bus and the sound modules started before the game's, as the cabinet
    // starts them (a movie with sound opens only with the chip there).
    void StartGame(bool ownClock = true, bool sound = false)
    {
        if (ownClock) // a link rig runs the clock of its own
            plat_ClockInit(PLATCLOCK_SIMULATED);
        cpuspeed_Init();
        arena.assign(24u << 20, 0);
        ASSERT_TRUE(enginerig_Start(arena));
        if (sound)
        {
            chip = ds1bench_StartSound();
            ASSERT_TRUE(chip);
        }
        ASSERT_EQ(0, r2file_OpenForRead("c:\\pz3.r2"));
        ASSERT_EQ(1, gameinit_ModuleInit());
        audits_SetCriticalData(0, 0, 0, 0);
        coins_RestoreCreditInfo(0, 0, 0);
        Controls_InputState.nEdges = 0;
    }
    void TearDown() override
    {
        StopGame();
    }
    // Everything StartGame started, stopped again.
    void StopGame()
    {
        mproc_KillAll(0, 0);
        Controls_InputState.nEdges = 0;
        r2file_Close();
        if (chip)
        {
            dsound_UnInitDS();
            chip.reset();
        }
        network_Enable(1);
        glidesim_Reset();
        fesetround(FE_TONEAREST);
    }
    // One frame as the main loop draws it: the process lists, the texts under and over the fade, the swap.
    void Frame()
    {
        gutil_ClearFrameBuffer3(0, 0, 0);
        mesh3d_BeginXLucent();
        mproc_Dispatch(&Mproc_pSystemList);
        mproc_Dispatch(&Mproc_pGameList);
        mproc_Dispatch(&Mproc_pDrawList);
        mesh3d_EndXLucent();
        text_gametext_Draw(0);
        camera_DoFade();
        text_gametext_Draw(1);
        text_Flush();
        grBufferSwap(0);
        Gameloop_nFrameCounter++;
        if (chip) // the chip's frames of a thirtieth of a second: 6.25 frames of 256 pairs at 48 kHz
            chip->Frames((int)((Gameloop_nFrameCounter + 1) * 25 / 4 - Gameloop_nFrameCounter * 25 / 4));
        if (pfnAfterFrame)
            pfnAfterFrame();
        else
            Sleep(33);
    }
    void Frames(int n)
    {
        for (int i = 0; i < n; i++)
            Frame();
    }
    // Runs frames until the screen is at mode and counter (at most n frames); true when it got there.
    bool UntilCounter(int mode, int counter, int n)
    {
        for (int i = 0; i < n; i++)
        {
            if (Attract_nCurrentMode == mode && Attract_nCounter >= counter)
                return true;
            Frame();
        }
        return Attract_nCurrentMode == mode && Attract_nCounter >= counter;
    }
    // Runs frames until the board's lines have slid into place (at most n frames); true when they did.
    bool UntilBoardStill(int n)
    {
        for (int i = 0; i < n && (!Attract_bHSScoresIn || Attract_bHSMoving); i++)
            Frame();
        return Attract_bHSScoresIn && !Attract_bHSMoving;
    }
    // Writes the screen shown as a PNG beside the other test pictures; its path.
    std::string Picture(const std::string& name)
    {
        const std::string path = dir + "/attract_" + name + ".png";
        EXPECT_EQ(0, glidesim_WritePng(path.c_str()));
        return path;
    }
    TempRoot root;
    std::string dir;
    LowVector<unsigned char> arena;
    std::function<void()> pfnAfterFrame;
    std::unique_ptr<Ds1Bench> chip;
};

// The title, the best race times, the best scores, an advertisement and the continue screen's half board.
TEST_F(AttractPictures, TheScreensOfTheCycleAndTheContinue)
{
    network_Enable(0);
    StartGame();

    attract_Launch(ATTRACT_MODE_TITLE, -1);
    ASSERT_TRUE(UntilCounter(ATTRACT_MODE_TITLE, 62, 80));
    std::string path = Picture("title");
    // The white words under the name, over the sky, and the credits line across the bottom.
    auto white = [](PicRgb c) { return c.r > 220 && c.g > 220 && c.b > 220; };
    EXPECT_GT(_PicCount(30, 480, 180, 220, white), 2500) << path;
    EXPECT_GT(_PicCount(10, 200, 370, 398, _PicLit), 150) << path;

    attract_Launch(ATTRACT_MODE_BEST_RACE, 0);
    ASSERT_TRUE(UntilCounter(ATTRACT_MODE_BEST_RACE, 60, 80));
    ASSERT_TRUE(UntilBoardStill(120));
    path = Picture("best_race_times");
    // Ten board lines slid in between the board's side pieces.
    EXPECT_GT(_PicCount(130, 380, 130, 330, _PicLit), 2000) << path;

    attract_Launch(ATTRACT_MODE_BEST_SCORE, 16);
    ASSERT_TRUE(UntilCounter(ATTRACT_MODE_BEST_SCORE, 60, 80));
    ASSERT_TRUE(UntilBoardStill(120));
    path = Picture("best_scores");
    EXPECT_GT(_PicCount(130, 380, 130, 330, _PicLit), 2000) << path;

    attract_Launch(ATTRACT_MODE_MULTIPLAYER, 1);
    ASSERT_TRUE(UntilCounter(ATTRACT_MODE_MULTIPLAYER, 62, 80));
    path = Picture("advertisement");
    // The card of the second advertisement slid in to the middle: blue inside its frame.
    auto blue = [](PicRgb c) { return c.b > 100 && c.r < 80 && c.g < 100; };
    EXPECT_GT(_PicCount(176, 336, 110, 230, blue), 10000) << path;

    // The continue after a race on the first track's times, the player's place third.
    ASSERT_EQ(0, attract_SetHSDisplayInfo(0, 2, 0));
    attract_Launch(ATTRACT_MODE_CONTINUE, 0);
    ASSERT_TRUE(UntilCounter(ATTRACT_MODE_CONTINUE, 31, 80));
    ASSERT_TRUE(UntilBoardStill(120));
    ASSERT_EQ(ATTRACT_MODE_CONTINUE, Attract_nCurrentMode);
    path = Picture("continue");
    // The countdown in orange below the half-height board.
    EXPECT_GT(_PicCount(150, 362, 250, 330,
                        [](PicRgb c) { return c.r > 200 && c.g > 60 && c.g < 170 && c.b < 60; }),
              200)
        << path;
}

// The top row of the roll's yellow letters above row 360 (the credit texts): their bright yellow, far
// brighter than the dimmed backdrop's ring; -1 when there are none. With the number of letter pixels.
int _CreditsTopYellowRow(int* pLetters)
{
    int top = -1;
    *pLetters = 0;
    for (int row = 0; row < 360; row++)
    {
        int n = 0, white = 0;
        for (int x = 0; x < 512; x++)
        {
            const PicRgb c = _PicPixel(x, row);
            n += c.r > 225 && c.g > 170 && c.b < 110;
            white += c.r > 225 && c.g > 225 && c.b > 225;
        }
        *pLetters += n + white;
        if (top < 0 && n >= 6)
            top = row;
    }
    return top;
}

// The script's "Speed": the frames a line takes to cross the screen, as the roll's script in the archive
// gives it (its last "Speed" line before the first "Text"); 0 without one.
int _CreditsScriptSpeed(void)
{
    const char* script = (const char*)obsys_Load("X_CREDITS__");
    const unsigned size = obsys_GetObjectSize("X_CREDITS__");
    if (!script || !size)
        return 0;
    int speed = 0;
    const std::string text(script, size);
    for (size_t at = 0; at < text.size();)
    {
        size_t end = text.find_first_of("\r\n", at);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(at, end - at);
        if (line.rfind("Text", 0) == 0)
            break;
        if (line.rfind("Speed ", 0) == 0)
            speed = atoi(line.c_str() + 6);
        at = end + 1;
    }
    return speed;
}

// The columns of the roll's yellow letters between two rows: the leftmost and rightmost (-1 when none).
std::pair<int, int> _CreditsYellowColumns(int row0, int row1)
{
    int left = -1, right = -1;
    for (int row = row0; row < row1; row++)
        for (int x = 0; x < 512; x++)
        {
            const PicRgb c = _PicPixel(x, row);
            if (c.r > 225 && c.g > 170 && c.b < 110)
            {
                left = left < 0 || x < left ? x : left;
                right = x > right ? x : right;
            }
        }
    return {left, right};
}

// The credits roll over its backdrop, as attract mode starts it: after the screen's quiet second the first
// line rises from the bottom and leaves at the top the script's Speed frames later, the roll runs out to its
// last line, which holds whole and centred, and the screen ends the hold's frames after it stopped.
TEST_F(AttractPictures, TheCreditsRollRisesAtItsScriptsSpeedAndHoldsItsLastLineCentred)
{
    network_Enable(0);
    StartGame();
    const int speed = _CreditsScriptSpeed();
    ASSERT_GE(speed, 150) << "a roll the eye can read: a line at least five seconds on the screen";
    pfnAfterFrame = [] {}; // no waiting on the host's clock between frames
    attract_Launch(ATTRACT_MODE_CREDITS, -1);
    ASSERT_EQ(ATTRACT_MODE_CREDITS, Attract_nCurrentMode) << "the roll started from the archive's script";
    ASSERT_TRUE(UntilCounter(ATTRACT_MODE_CREDITS, 110, 120));
    EXPECT_GT(credits_numUsedText, 2) << "several lines on their way";
    const std::string path = Picture("credits");
    int letters = 0;
    const int before = _CreditsTopYellowRow(&letters);
    EXPECT_GT(letters, 200) << path;
    ASSERT_GT(before, 40) << path;
    Frames(30);
    const int after = _CreditsTopYellowRow(&letters);
    // The first line rises (its height + 400) / speed rows a frame: at 30 frames, 30 x 400 / speed rows and
    // a little more.
    const int rise = before - after, expected = 30 * 400 / speed;
    EXPECT_GE(rise, expected - 2) << "rows risen in 30 frames; " << path;
    EXPECT_LE(rise, expected + 6) << "rows risen in 30 frames; " << path;

    // The first line crosses the screen in the script's speed frames from the quiet start, its last rows
    // leaving the top a little later (its letters hang below its place; the next yellow letters stand far
    // below).
    int left = -1, top = after;
    while (Attract_nCounter < 30 + speed + speed / 5 && left < 0)
    {
        Frame();
        const int now = _CreditsTopYellowRow(&letters);
        if (top >= 0 && top <= 2 && (now < 0 || now > 20))
            left = Attract_nCounter;
        top = now;
    }
    EXPECT_GE(left, 30 + speed) << "the frame the first line was gone from the top of the screen";
    EXPECT_LE(left, 30 + speed + speed / 10)
        << "the frame the first line was gone from the top of the screen";
    glidesim_SetFill(0);

    // The last line stops and holds.
    int hold = -1;
    for (int i = 0; i < 60 * speed && hold < 0; i++)
    {
        Frame();
        if (credits_holdTimer >= 0)
            hold = Attract_nCounter;
    }
    ASSERT_GE(hold, 0) << "the last line holds";
    EXPECT_EQ(1, credits_numUsedText);
    glidesim_SetFill(1);
    Frame();
    const std::string held = Picture("credits_hold");
    const std::pair<int, int> cols = _CreditsYellowColumns(100, 300);
    EXPECT_GT(cols.first, 16) << "the held line whole, clear of the left edge; " << held;
    EXPECT_LT(cols.second, 495) << "and of the right edge; " << held;
    EXPECT_NEAR(511, cols.first + cols.second, 12) << "the held line centred; " << held;
    glidesim_SetFill(0);
    int ended = -1;
    for (int i = 0; i < CREDITS_HOLD_FRAMES + 20 && ended < 0; i++)
    {
        Frame();
        if (Attract_nCurrentMode != ATTRACT_MODE_CREDITS)
            ended = i + 1;
    }
    EXPECT_NEAR(CREDITS_HOLD_FRAMES, ended, 3) << "frames from the hold to the roll's end";
    glidesim_SetFill(1);
}

// The legal lines' colour over a movie: a pale blue-white no built movie's picture holds.
bool _PicLegal(PicRgb c)
{
    return c.r > 170 && c.r < 225 && c.g > 170 && c.g < 225 && c.b > 235;
}

// The sequence with the three movies the build writes beside the archive: its movie entries play movies 3,
// 4, 2 and 3 to their ends with the legal lines over their first seconds, and its credits roll comes after
// them. The demo entries show the title in their place here (a demo race costs minutes under a sanitizer;
// the demo races' own tests run them), and only the movies' and the roll's frames are filled.
TEST_F(AttractPictures, TheSequencePlaysTheBuiltMoviesAndTheCreditsRoll)
{
    for (int n = 2; n <= 4; n++)
    {
        const std::string file = "movie" + std::to_string(n) + ".omf";
        std::filesystem::copy_file(buildpaths_Binary(("cabinet/" + file).c_str()),
                                   root.host("c", file.c_str()));
    }
    network_Enable(0);
    StartGame(true, true);
    ASSERT_EQ(0, stream_StartThread());
    ASSERT_EQ(3, Amovie_nAvailable) << "the three built movies found on drive C:";
    struct Entry
    {
        int mode, arg, frames;
        bool legal; // the legal lines were up while it showed
    };
    std::vector<Entry> shown;
    std::string moviePath, creditsPath;
    int legal = 0, above = 0, lit = 0, white = 0, creditLetters = 0, creditTop = -1;
    std::set<unsigned> colours; // the picture's colours above the legal lines
    game_StartButtonPushed(0);
    for (int frame = 0; frame < 20000; frame++)
    {
        if (Attract_nNextMode == ATTRACT_MODE_DEMO)
            attract_SetNextMode(ATTRACT_MODE_TITLE, -1);
        const int mode = Attract_nCurrentMode;
        glidesim_SetFill(mode == ATTRACT_MODE_MOVIE || mode == ATTRACT_MODE_CREDITS);
        Frame();
        if (shown.empty() || shown.back().mode != Attract_nCurrentMode ||
            shown.back().arg != Attract_nCurrentModeArg)
        {
            if (!shown.empty() && shown.back().mode == ATTRACT_MODE_CREDITS)
                break;
            shown.push_back({Attract_nCurrentMode, Attract_nCurrentModeArg, 0, false});
        }
        Entry& e = shown.back();
        e.frames++;
        e.legal |= attract_OpenMovieNumber() >= 0 && Sound_bSuspendCheckCurrentPlaylist;
        // The first movie well into its legal lines' full brightness, and the roll well under way.
        if (e.mode == ATTRACT_MODE_MOVIE && e.frames == 45 && moviePath.empty())
        {
            moviePath = Picture("movie_legal");
            legal = _PicCount(0, 512, 290, 370, _PicLegal);
            above = _PicCount(0, 512, 20, 280, _PicLegal);
            lit = _PicCount(0, 512, 20, 280, [](PicRgb c) { return c.r + c.g + c.b > 30; });
            white = _PicCount(0, 512, 20, 280, [](PicRgb c) { return c.r > 240 && c.g > 240 && c.b > 240; });
            for (int row = 20; row < 280; row++)
                for (int x = 0; x < 512; x++)
                    colours.insert(glidesim_ReadPixel(GR_BUFFER_FRONTBUFFER, x, 399 - row));
        }
        if (e.mode == ATTRACT_MODE_CREDITS && e.frames == 90)
        {
            creditsPath = Picture("sequence_credits");
            creditTop = _CreditsTopYellowRow(&creditLetters);
        }
        // The roll's own test follows it to its end; here it has come after the movies and runs on.
        if (e.mode == ATTRACT_MODE_CREDITS && e.frames == 120)
            break;
    }
    glidesim_SetFill(1);
    ASSERT_EQ(0, stream_ShutdownThread());
    std::vector<int> movies;
    int rolls = 0;
    for (const Entry& e : shown)
    {
        if (e.mode == ATTRACT_MODE_MOVIE)
        {
            movies.push_back(e.arg);
            EXPECT_GE(e.frames, 80) << "movie " << e.arg << " played its three seconds or more";
            EXPECT_TRUE(e.legal) << "movie " << e.arg << " open, the play-list check suspended";
        }
        if (e.mode == ATTRACT_MODE_CREDITS)
        {
            rolls++;
            EXPECT_GT(e.frames, 90) << "the roll ran on";
        }
        EXPECT_NE(ATTRACT_MODE_DEMO, e.mode);
    }
    EXPECT_EQ((std::vector<int>{3, 4, 2, 3}), movies);
    ASSERT_EQ(1, rolls);
    ASSERT_FALSE(moviePath.empty());
    // The four legal lines across the bottom, over a movie picture that fills the screen above them with
    // its many colours (it was once drawn white: the picture's vertices added their full alpha to it).
    EXPECT_GT(legal, 1500) << moviePath;
    EXPECT_LT(above, 50) << moviePath;
    EXPECT_GT(lit, 512 * 260 * 95 / 100) << moviePath;
    EXPECT_LT(white, 512 * 260 / 100) << moviePath;
    EXPECT_GT(colours.size(), 100u) << moviePath;
    // The roll's yellow lines on the screen, risen off the bottom.
    EXPECT_GT(creditLetters, 800) << creditsPath;
    EXPECT_GT(creditTop, 0) << creditsPath;
    EXPECT_LT(creditTop, 330) << creditsPath;
}

// Our cabinet as unit 0, linked with unit 1 played on the link: the power-on screen with both units online,
// then the join-now screen when unit 1 goes into its selection screens.
TEST_F(AttractPictures, TheLinkedScreensWithASecondCabinet)
{
    LinkRig rig({network_ContextRegions, gamenet_ContextRegions}, 1);
    ASSERT_EQ(1, rig.StartUnit(0, 0));
    StartGame(false);
    uint32_t code = 0, archive = 0;
    network_GetVersion(&code, &archive, nullptr);
    uint32_t peerState = GAMENET_ATTRACT;
    int frame = 0;
    // Unit 1 says where it is and what it runs, and shows its link state, a few times a second.
    pfnAfterFrame = [&]
    {
        rig.Advance(1.0 / 30.0);
        if (frame++ % 5 == 0)
        {
            rig.Inject(1, 0, wire_HereIAm(1, 0xF, rig.Address(1), code, archive, 0));
            rig.Inject(1, 0, wire_Signal(1, 0xF, peerState, GAMENET_SIG_STATE, 0, peerState));
        }
    };
    Frame();
    attract_Launch(ATTRACT_MODE_POWER_ON, 0);
    ASSERT_TRUE(UntilCounter(ATTRACT_MODE_POWER_ON, 75, 80));
    std::string path = Picture("power_on_linked");
    // Each unit's status on its row: units 1 and 2 online in green, units 3 and 4 offline in grey.
    auto green = [](PicRgb c) { return c.g > 150 && c.r < 100 && c.b < 100; };
    auto grey = [](PicRgb c) { return c.r > 90 && std::abs(c.r - c.g) < 20 && std::abs(c.g - c.b) < 20; };
    for (int unit = 0; unit < 4; unit++)
    {
        const int row = 400 - (240 - 35 * unit); // the text's top, rows from the top
        const int greens = _PicCount(300, 500, row - 2, row + 22, green);
        const int greys = _PicCount(300, 500, row - 2, row + 22, grey);
        SCOPED_TRACE("unit " + std::to_string(unit + 1) + ", picture in " + path);
        if (unit < 2)
            EXPECT_GT(greens, 60);
        else
        {
            EXPECT_EQ(0, greens);
            EXPECT_GT(greys, 60);
        }
    }

    // Unit 1 goes into its selection screens: this cabinet shows the join-now screen with two players.
    attract_Launch(ATTRACT_MODE_TITLE, -1);
    Frames(5);
    peerState = GAMENET_JOIN;
    bool joinNow = false;
    for (int i = 0; i < 60 && !joinNow; i++)
    {
        Frame();
        joinNow = Attract_nCurrentMode == ATTRACT_MODE_JOIN_NOW;
    }
    ASSERT_TRUE(joinNow);
    // The two-player picture flashes: a frame it shows in.
    for (int i = 0; i < 40 && !(Gameloop_nFrameCounter & 16); i++)
        Frame();
    Frame();
    ASSERT_EQ(ATTRACT_MODE_JOIN_NOW, Attract_nCurrentMode);
    path = Picture("join_now");
    // The picture's red disc in the middle of the screen, there in this frame and gone when it flashes off.
    auto red = [](PicRgb c) { return c.r > 150 && c.g < 90 && c.b < 90; };
    const int shown = _PicCount(226, 286, 160, 230, red);
    for (int i = 0; i < 40 && (Gameloop_nFrameCounter & 16); i++)
        Frame();
    Frame();
    ASSERT_EQ(ATTRACT_MODE_JOIN_NOW, Attract_nCurrentMode);
    EXPECT_GT(shown - _PicCount(226, 286, 160, 230, red), 800) << path;
    pfnAfterFrame = nullptr;
}

// The 12 bytes of an attract state as the link carries them: a switch to mode and argument.
std::vector<uint8_t> _PicSwitchTo(int changer, int mode, int arg)
{
    std::vector<uint8_t> b = {1, (uint8_t)changer};
    for (int v : {0, mode, arg, 1, -1})
    {
        b.push_back((uint8_t)(v & 0xFF));
        b.push_back((uint8_t)((v >> 8) & 0xFF));
    }
    return b;
}

// Our cabinet as unit 1 under master unit 0, played on the link: it waits on its screen for the master,
// switches when the master's state comes, and keeps its continue screen whatever the master shows.
TEST_F(AttractPictures, AFollowerSwitchesWithItsMasterOnTheLink)
{
    LinkRig rig({network_ContextRegions, gamenet_ContextRegions}, 1);
    ASSERT_EQ(1, rig.StartUnit(0, 1));
    StartGame(false);
    uint32_t code = 0, archive = 0;
    network_GetVersion(&code, &archive, nullptr);
    int frame = 0;
    pfnAfterFrame = [&]
    {
        rig.Advance(1.0 / 30.0);
        if (frame++ % 5 == 0)
        {
            rig.Inject(0, 1, wire_HereIAm(0, 0xF, rig.Address(0), code, archive, 0));
            rig.Inject(0, 1, wire_Signal(0, 0xF, GAMENET_ATTRACT, GAMENET_SIG_STATE, 0, GAMENET_ATTRACT));
        }
    };
    Frame();
    attract_Launch(ATTRACT_MODE_TITLE, -1);
    Frames(75); // past the title's own length (launched at frame 30 of its 90)
    EXPECT_EQ(0, Attract_bIAmMaster);
    EXPECT_EQ(0, Attract_nMaster);
    EXPECT_EQ(ATTRACT_MODE_TITLE, Attract_nCurrentMode) << "a follower waits for its master";

    uint32_t id = 1;
    rig.Inject(0, 1,
               wire_Reliable(0, 0x2, GAMENET_ATTRACT, id++, _PicSwitchTo(0, ATTRACT_MODE_MULTIPLAYER, 2)));
    Frames(2);
    EXPECT_EQ(ATTRACT_MODE_MULTIPLAYER, Attract_nCurrentMode);
    EXPECT_EQ(2, Attract_nCurrentModeArg);

    attract_Launch(ATTRACT_MODE_CONTINUE, 0);
    Frames(2);
    rig.Inject(0, 1,
               wire_Reliable(0, 0x2, GAMENET_ATTRACT, id++, _PicSwitchTo(0, ATTRACT_MODE_PRESENTS, -1)));
    Frames(2);
    EXPECT_EQ(ATTRACT_MODE_CONTINUE, Attract_nCurrentMode) << "the continue screen is the player's";
    pfnAfterFrame = nullptr;
}

// The other unit of a linked demo, played by a platform thread of the simulated run at a slower pace of its
// own: each period it takes a demo frame when the frame lock lets it (as a follower once this cabinet's
// counter is past its own, as the master once this cabinet has caught up with it) and hands this cabinet its
// state as the link does.
struct PicDemoPeer
{
    int nUnit = 0;
    bool bMaster = false;
    int nPeriodMs = 45;
    int nCounter = 0;
    bool bSilent = false; // it says nothing more, as a cabinet that went away
    bool bQuit = false, bEnded = false;
};

// The frame counter this test gives the game before the demo; the demo's launch sets it to 0.
constexpr uint32_t kPicBeforeDemo = 100000;

void _PicPeerRun(void* arg)
{
    PicDemoPeer* p = (PicDemoPeer*)arg;
    while (!p->bQuit)
    {
        Sleep((unsigned)p->nPeriodMs);
        if (p->bSilent)
            continue;
        // It shows the screen this cabinet shows, and runs the demo with it once launched.
        const bool demo =
            Attract_nCurrentMode == ATTRACT_MODE_DEMO && Gameloop_nFrameCounter < kPicBeforeDemo;
        if (demo && (p->bMaster ? Attract_nCounter >= p->nCounter : Attract_nCounter > p->nCounter))
            p->nCounter++;
        // Its last switch came from the master: itself, or this cabinet.
        const int changer = p->bMaster ? p->nUnit : Attract_nMasterILastChangedModesWith;
        std::vector<uint8_t> b = {0, (uint8_t)changer};
        for (int v : {p->nCounter, demo ? ATTRACT_MODE_DEMO : Attract_nCurrentMode, Attract_nCurrentModeArg,
                      ATTRACT_MODE_TITLE, 0})
        {
            b.push_back((uint8_t)(v & 0xFF));
            b.push_back((uint8_t)((v >> 8) & 0xFF));
        }
        attract_StateCallback(p->nUnit, (int)b.size(), b.data());
    }
    p->bEnded = true;
}

// One linked demo as seen from this cabinet, frame by frame after the launch.
struct PicDemoRun
{
    std::vector<int> ownCounter, peerCounter;
    std::vector<uint64_t> frameNs;     // platform time each frame took
    std::map<uint32_t, float> sloganX; // the scrolling slogan's x on this screen by the game's frame counter
    size_t nSilentFrom = 0;            // the first frame after the peer fell silent
    float fPanorama = 0.0f;            // the camera's sideways displacement of the wide picture
};

constexpr int kPicSlogan = 4;        // a slogan the track's script does not scroll early
constexpr int kPicSloganFrame = 10;  // the demo frame at which it starts scrolling
constexpr int kPicLockedFrames = 45; // frames run with the peer keeping up
constexpr int kPicSilentFrames = 12; // and after it fell silent

class LinkedDemo : public AttractPictures
{
  protected:
    // Runs a demo of the first demoable track as unit `unit` of two linked cabinets, unit 0 the master; the
    // other unit is played at its own pace, and falls silent for the last frames.
    PicDemoRun Run(int unit)
    {
        PicDemoRun run;

        LinkRig rig({network_ContextRegions, gamenet_ContextRegions}, 1);
        plat_ClockInit(
            PLATCLOCK_SIMULATED); // the peer is a thread of the run, the link's waits read its time
        EXPECT_EQ(1, rig.StartUnit(0, unit));
        StartGame(false);
        const int track = attract_DemoableTrack(0);
        EXPECT_GE(track, 0) << "the archive has demo scripts";
        uint32_t code = 0, archive = 0;
        network_GetVersion(&code, &archive, nullptr);
        PicDemoPeer peer;
        peer.nUnit = 1 - unit;
        peer.bMaster = peer.nUnit == 0;
        int frame = 0;
        pfnAfterFrame = [&]
        {
            if (frame++ % 5 == 0)
            {
                rig.Inject(peer.nUnit, unit,
                           wire_HereIAm(peer.nUnit, 0xF, rig.Address(peer.nUnit), code, archive, 0));
                rig.Inject(
                    peer.nUnit, unit,
                    wire_Signal(peer.nUnit, 0xF, GAMENET_ATTRACT, GAMENET_SIG_STATE, 0, GAMENET_ATTRACT));
            }
            Sleep(33);
        };
        _beginthread(_PicPeerRun, 0, &peer);
        Frame();
        attract_Launch(ATTRACT_MODE_TITLE, -1);
        Frames(5);
        Gameloop_nFrameCounter = kPicBeforeDemo;
        if (peer.bMaster) // the master switches this cabinet to its demo on the link
            rig.Inject(0, unit,
                       wire_Reliable(0, 0x2, GAMENET_ATTRACT, 1, _PicSwitchTo(0, ATTRACT_MODE_DEMO, track)));
        else
            attract_Launch(ATTRACT_MODE_DEMO, track);

        for (int i = 0; i < 20 && Gameloop_nFrameCounter >= kPicBeforeDemo; i++)
        {
            Frame();
        }
        EXPECT_LT(Gameloop_nFrameCounter, kPicBeforeDemo) << "the demo was launched";
        EXPECT_EQ(ATTRACT_MODE_DEMO, Attract_nCurrentMode);
        attract_DemoScriptCallback(DEMORACE_SIG_SCROLL_SLOGAN, kPicSloganFrame | kPicSlogan << 16,
                                   512 | 0x8000 << 16);
        attract_DemoScriptCallback(DEMORACE_SIG_PANORAMA, kPicSloganFrame, 0);
        for (int i = 0; i < kPicLockedFrames + kPicSilentFrames && Attract_nCurrentMode == ATTRACT_MODE_DEMO;
             i++)
        {
            if (i == kPicLockedFrames)
            {
                peer.bSilent = true;
                run.nSilentFrom = run.frameNs.size();
            }
            const uint64_t start = plat_ClockNowNs();
            Frame();
            run.frameNs.push_back(plat_ClockNowNs() - start);
            run.ownCounter.push_back(Attract_nCounter);
            run.peerCounter.push_back(peer.nCounter);
            float x = 0.0f;
            if (attract_ShoutX(kPicSlogan, &x))
                run.sloganX[Gameloop_nFrameCounter] = x;
        }
        pfnAfterFrame = nullptr;
        run.fPanorama = Camera_fXDisplacement;
        // The demo ends into the title as a script's end ends it, and the race with it.
        Race_nAbortAndLaunchAttract = ATTRACT_MODE_TITLE;
        Race_nLaunchAttractArg = -1;
        for (int i = 0; i < 10 && Attract_nCurrentMode == ATTRACT_MODE_DEMO; i++)
            Frame();
        EXPECT_EQ(ATTRACT_MODE_TITLE, Attract_nCurrentMode) << "the demo ended";
        peer.bQuit = true;
        while (!peer.bEnded)
            Sleep(10);

        StopGame();
        return run;
    }
};

// Two linked cabinets run one demo: this cabinet as unit 1 (the master) and as unit 2, the other unit a
// slower cabinet on the link. Either one holds each frame until the frame lock lets it go on, so the counters
// stay at most one apart; a unit that falls silent is given up after half a second and the demo runs on
// unlocked. The scrolling slogan crosses both screens: unit 2 draws it 512 pixels left of where unit 1 does;
// the wide picture's camera moves apart on the two.
TEST_F(LinkedDemo, TwoUnitsRunOneDemoFrameLockedAndSplitTheScrollingSlogan)
{
    PicDemoRun runs[2];
    for (int unit = 0; unit < 2; unit++)
    {
        SCOPED_TRACE("this cabinet unit " + std::to_string(unit + 1));

        runs[unit] = Run(unit);

        const PicDemoRun& r = runs[unit];
        ASSERT_EQ((size_t)(kPicLockedFrames + kPicSilentFrames), r.frameNs.size()) << "the demo ran on";
        uint64_t lockedNs = 0;
        for (size_t i = 0; i < r.nSilentFrom; i++)
        {
            EXPECT_LE(std::abs(r.ownCounter[i] - r.peerCounter[i]), 1)
                << "frame " << i << ": " << r.ownCounter[i] << " against " << r.peerCounter[i];
            lockedNs += r.frameNs[i];
        }
        // Held to the slower unit's pace: about 45 ms a frame rather than its own 33.
        EXPECT_GT(lockedNs / r.nSilentFrom, 40000000u);
        // The silent unit is waited for half a second once (in the first silent frame, or the next when it
        // was a frame ahead), then the demo goes on at its own pace.
        size_t gaveUp = r.nSilentFrom;
        if (r.frameNs[gaveUp] < 500000000u)
            gaveUp++;
        EXPECT_GE(r.frameNs[gaveUp], 500000000u);
        for (size_t i = gaveUp + 1; i < r.frameNs.size(); i++)
            EXPECT_LT(r.frameNs[i], 100000000u) << "frame " << i;
        EXPECT_GE(r.ownCounter.back() - r.peerCounter.back(), kPicSilentFrames - 2);
    }
    // The slogan by the game's frame: on unit 2's screen 512 pixels left of unit 1's.
    ASSERT_GT(runs[0].sloganX.size(), 20u) << "the slogan scrolled on unit 1";
    size_t compared = 0;
    for (const auto& [counter, x] : runs[0].sloganX)
    {
        auto it = runs[1].sloganX.find(counter);
        if (it == runs[1].sloganX.end())
            continue;
        EXPECT_FLOAT_EQ(x - 512.0f, it->second) << "frame " << counter;
        compared++;
    }
    EXPECT_GT(compared, 20u);
    // The wide picture: unit 1 shows its left half, unit 2 the right, the camera moved as far either way.
    EXPECT_LT(runs[0].fPanorama, 0.0f);
    EXPECT_FLOAT_EQ(-runs[0].fPanorama, runs[1].fPanorama);
    // It scrolls from right to left.
    EXPECT_LT(runs[0].sloganX.rbegin()->second, runs[0].sloganX.begin()->second);
}

} // namespace
