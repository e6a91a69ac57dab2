// Tests of initials entry with the game modules started.
//
// Initials entry with the game modules started, frame by frame through the process lists over a generated
// archive of letters and a tyre: entries taken with the wheel and the buttons land in the tables and both
// files, the word check and blanks, the time limit, the ending and the next mode, the known-initials board,
// the music and the tick heard through the sound chip, and an entry reaching a linked cabinet's tables.
#include "gamecore/frontend/initials.h"
#include "testsupport/lowtest.h"
#include "platform/sys/lowmem.h"
#include "gamecore/frontend/wrapper.h"

#include "console/cpuspeed.h"
#include "console/cl_io_comm.h"
#include "console/controldriver.h"
#include "console/tests/cl_io_fixture.h"
#include "console/network.h"
#include "gamecore/link/gamenet.h"
#include "gamecore/framework/audits.h"
#include "gamecore/framework/controls.h"
#include "gamecore/framework/highscore.h"
#include "gamecore/framework/mproc.h"
#include "gamecore/frontend/attract_internal.h"
#include "gamecore/frontend/camera.h"
#include "gamecore/game/gameinit.h"
#include "gamecore/race/race.h"
#include "gamecore/race/race_local.h"
#include "platform/clock/clock.h"
#include "platform/ets/ets.h"
#include "platform/fs/fs.h"
#include "platform/glide/glidesim.h"
#include "platform/win32/win32.h"
#include "testsupport/buildpaths.h"
#include "testsupport/call_order.h"
#include "testsupport/enginerig.h"
#include "testsupport/linkrig.h"
#include "testsupport/soundchip.h"
#include "testsupport/temproot.h"
#include "testsupport/wavfile.h"
#include "tools/meshgen.h"
#include "vornt/base/gameheap.h"
#include "vornt/base/r2file.h"
#include "testsupport/calltrace.h"
#include "vornt/engine3d/glcount.h"
#include "vornt/sound/dsound.h"
#include "vornt/sound/sample.h"
#include "vornt/sound/sound.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfenv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{
// The music: a quiet low hum of a fifth of a second, played looped. The tick: 15 ms of a loud high tone.
constexpr uint32_t kMusicId = 0xB272BBF0u, kTickId = 0x54F188E4u;
constexpr int kSoundRate = 22050, kMusicLevel = 3000, kTickLevel = 24000;

// A box standing for each wheel symbol and a tyre turning about y; with the tyre left out on request.
r2gen::Archive InitialsArchive(bool tyre)
{
    r2gen::Archive a;
    const std::vector<int16_t> music = r2gen::Tone(110, kSoundRate, kSoundRate / 5, kMusicLevel);
    const std::vector<int16_t> tick = r2gen::Tone(2000, kSoundRate, kSoundRate * 15 / 1000, kTickLevel);
    a.object("IMUSIC00001", r2gen::SampleData(music, r2gen::SampleBytes(music)));
    a.object("ITICK000001", r2gen::SampleData(tick, r2gen::SampleBytes(tick)));
    a.tagged("DW_SOUND200",
             r2gen::SampleList(
                 {{"d:\\snd\\IMUSIC00001.wav", "music", kMusicId, {}, kSoundRate, SAMPLE_FLAG_LOOP, 0}}));
    a.tagged("DW_SOUND701",
             r2gen::SampleList({{"d:\\snd\\ITICK000001.wav", "tick", kTickId, {}, kSoundRate, 0, {}}}));
    // The marquee font and the pictures behind the tyre and the board, plain light squares.
    a.texture("MSTSTAR1T20", 256, 256, GR_TEXFMT_ARGB_4444,
              std::vector<uint8_t>(r2gen::TexelBytes('M', 256, 256, GR_TEXFMT_ARGB_4444), 0xFF));
    for (const char* name : {"T_WINI1_A10", "T_WINI2_A10", "T_WINI3_A10", "T_WINI4_A10", "TW_SCBG_A10",
                             "TW_SCBG_A11", "TW_SCBG_A12", "TW_SCBG_A13"})
        a.texture(name, 64, 64, GR_TEXFMT_RGB_565, std::vector<uint8_t>(64 * 64 * 2, 0x84));
    meshgen::Mesh letter;
    meshgen::Material m;
    letter.materials.push_back(m);
    letter.groups.resize(1);
    meshgen::AddBox(letter.groups[0], 0, {-1, -0.2f, -1}, {1, 0.2f, 1});
    for (int i = 0; i < INITIALS_NUM_SYMBOLS; i++)
    {
        char name[16];
        snprintf(name, sizeof name, "GWWINIT%02dP0", i);
        meshgen::Write(a, name, letter);
    }
    if (tyre)
    {
        meshgen::Mesh t;
        meshgen::Material black;
        black.red = black.green = black.blue = 0.3f;
        t.materials.push_back(black);
        t.groups.resize(1);
        meshgen::AddCylinder(t.groups[0], 0, 0, {0, -1, 0}, 4.5f, 2.0f, 24);
        meshgen::Write(a, "GWWWHEEL_P0", t);
    }
    return a;
}

// The high-score tables as a linked cabinet's own state.
const NetContextRegion_t* HighscoreRegions(int* pnRegions)
{
    static const NetContextRegion_t regions[] = {{&HighScore, sizeof HighScore}};
    *pnRegions = 1;
    return regions;
}

class InitialsEntry : public LowTest
{
  protected:
    void SetUp() override
    {
        ASSERT_EQ(0, plat_FsSetRoot(root.path().c_str())); // a fixture's own roots come after this one
        if (linked)
            link = std::make_unique<LinkRig>(std::initializer_list<LinkRegions_t>{network_ContextRegions,
                                                                                  gamenet_ContextRegions,
                                                                                  HighscoreRegions},
                                             2, LINKWIRE_LOOPBACK);
        plat_ClockInit(PLATCLOCK_SIMULATED);
        if (sound)
        {
            wavPath = OutputDir() + "/initials.wav";
            ASSERT_EQ(0, soundchip_Start(wavPath));
        }
        if (board)
            StartBoard();
        cpuspeed_Init();
        arena.assign(16u << 20, 0);
        ASSERT_TRUE(enginerig_Start(arena));
        if (link)
            ASSERT_EQ(1, link->StartUnit(0, 0));
        else
            network_Enable(0);
        InitialsArchive(true).write(root.host("c", "INIT.R2"));
        InitialsArchive(false).write(root.host("c", "NOTYRE.R2"));
        if (demo)
        {
            std::filesystem::copy_file(buildpaths_Binary("cabinet/pz3.r2"), root.host("c", "PZ3.R2"),
                                       std::filesystem::copy_options::overwrite_existing);
            ASSERT_EQ(0, r2file_OpenForRead("c:\\pz3.r2"));
        }
        else
            ASSERT_EQ(0, r2file_OpenForRead("c:\\init.r2"));
        ASSERT_EQ(1, gameinit_ModuleInit());
        if (sound)
        {
            ASSERT_EQ(1, sample_ModuleInit());
            ASSERT_EQ(1, sound_ModuleInit());
            sound_Enable(1);
            sound_LoadAllSysinfo(); // the archive has no profiles: the default one for each
        }
        audits_SetCriticalData(0, 0, 0, 0);
        race_ClearPlayerInfo();
        race_ClearFreeRaceMarker();
        highscore_RestoreDefaults();
        Controls_InputState.fWheel = 0.0f;
        Controls_InputState.nEdges = 0;
        RecordedCalls.clear();
        Calltrace_pHook = RecordCall;
    }
    void TearDown() override
    {
        mproc_KillAll(0, 0);
        Calltrace_pHook = nullptr;
        Controls_InputState.fWheel = 0.0f;
        Controls_InputState.nEdges = 0;
        r2file_Close();
        if (sound && dsound_isInited)
            soundchip_Stop();
        s_pfnAfterFrame = nullptr;
        if (board)
            StopBoard();
        link.reset();
        network_Enable(1);
        glidesim_Reset();
        fesetround(FE_TONEAREST);
    }
    // The simulated I/O board behind the serial port with the host's link to it, which the game's controls
    // then read (the I/O ticks run by hand, after each frame).
    static void StartBoard()
    {
        IobConfig_t config;
        ASSERT_EQ(0, iothreadtest_StartBoard(&config));
        ASSERT_EQ(1, cl_io_comm_StartLink());
        cl_io_comm_EnableComm(1);
    }
    static void StopBoard()
    {
        controls_ModuleClose();
        iothreadtest_StopBoard();
    }
    // Where the pictures and the sound a person may look at and listen to are kept.
    static std::string OutputDir()
    {
        const std::string dir = ::testing::TempDir() + "trelvane_initials";
        std::filesystem::create_directories(dir);
        return dir;
    }
    // What else runs between two frames (a linked cabinet's turn, time passing).
    static inline void (*s_pfnAfterFrame)(void) = nullptr;
    // One frame through the process lists. Press edges the game did not take within the frame are cleared,
    // as the next mode would otherwise see a press that belonged to this one.
    static void Frame()
    {
        RunLists();
        EndFrame();
    }
    // Presses buttons for one frame: whether the game took the press within it.
    static bool Press(uint32_t buttons)
    {
        Controls_InputState.nEdges |= buttons;
        RunLists();
        const bool taken = (Controls_InputState.nEdges & buttons) == 0;
        EndFrame();
        return taken;
    }
    // Runs the process lists once and keeps the longest simulated time a frame's work took.
    static void RunLists()
    {
        const uint64_t start = plat_ClockNowNs();
        mproc_Dispatch(&Mproc_pSystemList);
        mproc_Dispatch(&Mproc_pGameList);
        mproc_Dispatch(&Mproc_pDrawList);
        s_nWorstFrameNs = std::max(s_nWorstFrameNs, plat_ClockNowNs() - start);
    }
    static inline uint64_t s_nWorstFrameNs = 0;
    static void EndFrame()
    {
        Gameloop_nFrameCounter++;
        Controls_InputState.nEdges = 0;
        if (s_pfnAfterFrame)
            s_pfnAfterFrame();
    }
    static void Frames(int n)
    {
        for (int i = 0; i < n; i++)
            Frame();
    }
    // Rolls the wheel until symbol is at the front, lets it settle, and presses a button.
    static void Take(int symbol)
    {
        for (int i = 0; i < 1000 && initials_FrontSymbol(Initials_fWheelPosition) != symbol; i++)
        {
            Controls_InputState.fWheel =
                initials_FrontSymbol(Initials_fWheelPosition) < symbol ? 0.6f : -0.6f;
            Frame();
        }
        Controls_InputState.fWheel = 0.0f;
        Frames(12);
        ASSERT_EQ(symbol, initials_FrontSymbol(Initials_fWheelPosition));
        ASSERT_TRUE(Press(0x800u));
    }
    static int Symbol(char c)
    {
        for (int i = 0; i < INITIALS_NUM_SYMBOLS; i++)
            if (initials_SelectionToAscii(i) == c)
                return i;
        return -1;
    }
    static int Processes()
    {
        int n = 0;
        for (MprocProcess_t** list : {&Mproc_pSystemList, &Mproc_pGameList, &Mproc_pDrawList})
            for (MprocProcess_t* p = *list; p; p = p->pNext)
                n += (p->nFlags & INITIALS_CLASS) && !(p->nFlags & MPROC_FLAG_KILLED);
        return n;
    }
    // What one run of the reset list keeps of the arena (the marquee font it loads again): not the mode's.
    static unsigned ResetCost()
    {
        gameinit_ResetSystems();
        const unsigned before = gameheap_GetSize();
        gameinit_ResetSystems();
        return before - gameheap_GetSize();
    }
    static std::string Initials(const HighScoreEntry_t& e)
    {
        return std::string(e.aInitials, 3);
    }
    // Each of the two files under a root alone holds the initials at a slot of a track's race and lap
    // tables: read with the other file removed (the tables in use end up as the files have them).
    static void EachFileHolds(const TempRoot& r, int table, int slot, const char* initials)
    {
        for (const char* drop : {"HiSc2.nvr", "HiSc1.nvr"})
        {
            ASSERT_FALSE(r.read("d", drop).empty()) << drop;
            const std::string kept = r.read("d", drop);
            std::remove(r.host("d", drop).c_str());
            highscore_RestoreDefaults();
            highscore_Read();
            EXPECT_EQ(initials, Initials(highscore_GetTrackTimes(table)->aHotTimes[slot]))
                << "without " << drop;
            EXPECT_EQ(initials, Initials(highscore_GetLapTimes(table)->aHotTimes[slot]))
                << "without " << drop;
            r.write("d", drop, kept);
        }
    }
    // A value between a table's entries slot - 1 and slot.
    static uint32_t Between(const HighScoreTable_t* t, int slot)
    {
        return (t->aHotTimes[slot - 1].nTimeHundredths + t->aHotTimes[slot].nTimeHundredths) / 2;
    }
    // Non-black pixels of the back buffer in a box of the 512 x 384 screen.
    static int Lit(int x0, int y0, int x1, int y1)
    {
        int n = 0;
        for (int y = y0; y < y1; y++)
            for (int x = x0; x < x1; x++)
                n += glidesim_ReadPixel(GR_BUFFER_BACKBUFFER, x, y) != 0;
        return n;
    }
    static std::string Picture(const std::string& name)
    {
        grBufferSwap(0); // the picture is the front buffer
        const std::string path = OutputDir() + "/" + name + ".png";
        EXPECT_EQ(0, glidesim_WritePng(path.c_str()));
        return path;
    }
    TempRoot root;
    LowVector<unsigned char> arena;
    bool linked = false, sound = false, demo = false, board = false; // set by the fixtures below
    std::unique_ptr<LinkRig> link;                                   // cabinet 0 is this one
    std::string wavPath;
};

TEST(InitialsWheel, SymbolsFrontAndDrawnRange)
{
    const struct
    {
        int symbol;
        char c;
    } symbols[] = {{0, 'A'},  {12, 'M'}, {25, 'Z'}, {26, '0'}, {35, '9'}, {36, '$'},
                   {44, '_'}, {45, 'f'}, {46, 'e'}, {47, 0},   {-1, 0}};
    for (const auto& s : symbols)
        EXPECT_EQ(s.c, initials_SelectionToAscii(s.symbol)) << s.symbol;
    const struct
    {
        float position;
        int front, first;
    } wheel[] = {
        {0.73f, 12, 8},  // the start: 'M' at the front
        {1.0f, 0, 0},    // all the way: 'A'; the nine from -4 clamped to 0
        {0.0f, 46, 38},  // the other end: end; the nine from 43 clamped to 38
        {0.75f, 11, 7},  // 11.5 rounds down
        {0.76f, 11, 7},  // 11.04
        {0.74f, 12, 8},  // 11.96
        {-0.5f, 46, 38}, // outside the wheel: clamped
    };
    for (const auto& w : wheel)
    {
        EXPECT_EQ(w.front, initials_FrontSymbol(w.position)) << w.position;
        EXPECT_EQ(w.first, initials_FirstDrawnSymbol(w.position)) << w.position;
    }
}

TEST(InitialsWheel, StepsByTheWheelAndSnapsToASymbol)
{
    const struct
    {
        const char* what;
        float position, wheel, after;
        int settled;
        float force;
    } cases[] = {
        {"a small turn right moves toward later symbols", 0.5f, 0.4f, 0.5f - 0.3f * 0.015f, 0, 0.2f},
        {"a middle turn left", 0.5f, -0.6f, 0.5f + 0.5f * 0.015f, 0, 1.0f},
        {"a full turn right", 0.5f, 1.0f, 0.5f - 0.7f * 0.015f, 0, -0.2f},
        {"inside the dead band a tenth of the way", 10.6f / 46.0f, 0.2f, 10.6f / 46.0f + 0.04f / 46.0f, 1,
         0.5f},
        {"close to a symbol it snaps", 10.15f / 46.0f, 0.0f, 10.0f / 46.0f, 1, 0.5f},
        {"stopped at the end of the wheel", 0.005f, 0.9f, 0.0f, 1, -0.2f},
        {"stopped at the other end", 0.995f, -0.9f, 1.0f, 1, 1.2f},
    };
    for (const auto& c : cases)
    {
        int settled = -1;
        float p = initials_WheelStep(c.position, c.wheel, &settled);
        EXPECT_NEAR(c.after, p, 1e-6f) << c.what;
        EXPECT_EQ(c.settled, settled) << c.what;
        EXPECT_NEAR(c.force, Initials_fForcePosition, 1e-6f) << c.what;
        EXPECT_FLOAT_EQ(0.2f, Initials_fForceStrength) << c.what;
    }
}

TEST(InitialsWheel, TheWordCheck)
{
    const struct
    {
        const char *in, *out;
    } cases[] = {{"ASS", "AAA"}, {"A$$", "AAA"}, {"FUK", "AAA"}, {"FUC", "AAA"},
                 {"ASA", "ASA"}, {"AS ", "AS "}, {"SSA", "SSA"}, {"FU_", "FU_"}};
    for (const auto& c : cases)
    {
        char s[3];
        memcpy(s, c.in, 3);
        initials_Validate(s);
        EXPECT_EQ(std::string(c.out), std::string(s, 3)) << c.in;
    }
}

TEST_F(InitialsEntry, ABCLandsInBothTablesAndFilesAndTheBoardHighlightsIt)
{
    for (int freeRace = 0; freeRace < 2; freeRace++)
    {
        SCOPED_TRACE(freeRace ? "after a won free race" : "after a race");
        highscore_RestoreDefaults();
        race_ClearPlayerInfo();
        race_ClearFreeRaceMarker();
        if (freeRace)
            race_AwardFreeRace();
        RecordedCalls.clear();
        // A value between the third and fourth entries of track 3's race and lap tables.
        const HighScoreTable_t* race = highscore_GetTrackTimes(3);
        const HighScoreTable_t* lap = highscore_GetLapTimes(3);
        const uint32_t raceValue = Between(race, 3);
        const uint32_t lapValue = Between(lap, 3);
        ASSERT_LT(race->aHotTimes[2].nTimeHundredths, raceValue);
        ASSERT_LT(lap->aHotTimes[2].nTimeHundredths, lapValue);
        std::remove(root.host("d", "HiSc1.nvr").c_str());
        std::remove(root.host("d", "HiSc2.nvr").c_str());

        ASSERT_EQ(1, initials_Launch((int)raceValue, (int)lapValue, 3, 5));
        Frames(2);
        EXPECT_GT(Processes(), 5);
        EXPECT_EQ(12, initials_FrontSymbol(Initials_fWheelPosition)) << "'M' at the front";
        Take(Symbol('A'));
        Take(Symbol('B'));
        EXPECT_EQ(2, Initials_nLettersTaken);
        EXPECT_EQ(INITIALS_ENTERING, Initials_nEndingCountdown);
        if (!freeRace)
        {
            Frame();
            const int lit = Lit(0, 0, 512, 384);
            const std::string shot = Picture("tyre");
            EXPECT_GT(lit, 2000) << shot;
        }
        Take(Symbol('C'));
        EXPECT_EQ(INITIALS_ENDING, Initials_nEndingCountdown) << "the third letter ends the entry";

        EXPECT_EQ("ABC", Initials(race->aHotTimes[3]));
        EXPECT_EQ(raceValue, race->aHotTimes[3].nTimeHundredths);
        EXPECT_EQ(5, race->aHotTimes[3].nTruckId);
        EXPECT_EQ("ABC", Initials(lap->aHotTimes[3]));
        EXPECT_EQ(lapValue, lap->aHotTimes[3].nTimeHundredths);
        EXPECT_EQ(3, Initials_nSlot);
        EXPECT_EQ(0, Initials_nDisplayMode) << "the race store comes last";
        EXPECT_EQ(3, Attract_nScoreToHighlight);
        EXPECT_EQ(3, Attract_nHighScoreTrackToXmit);
        EXPECT_NE(nullptr, strstr(Initials_aszBoard[4], " 4d ABC ")) << Initials_aszBoard[4];
        EXPECT_TRUE(Race_PlayerInfo.nFlags & RACE_PLAYER_INITIALS);
        EXPECT_EQ("ABC", std::string(Race_PlayerInfo.aInitials, 3));

        EachFileHolds(root, 3, 3, "ABC");

        // The ending: the board from 155, then the next mode.
        Frames(INITIALS_ENDING - INITIALS_BOARD);
        EXPECT_EQ(INITIALS_BOARD, Initials_nEndingCountdown);
        if (!freeRace)
        {
            Frames(8 - (int)(Gameloop_nFrameCounter & 7)); // a frame where the new row shows
            Frame();
            const int lit = Lit(0, 0, 512, 384);
            const std::string shot = Picture("leaderboard");
            EXPECT_GT(lit, 2000) << shot;
        }
        // The selection screens share the front end's process class: the game screen's master tells them.
        auto selection = []
        {
            for (MprocProcess_t* p = Mproc_pSystemList; p; p = p->pNext)
                if (p->nFlags == WRAPPER_MASTER_CLASS)
                    return Wrapper_nState == WRAPPER_STATE_GAME;
            return false;
        };
        // At the countdown's end the next mode starts.
        for (int i = 0; i < 200 && Initials_nEndingCountdown > 0; i++)
            Frame();
        Frame();
        if (freeRace)
            EXPECT_TRUE(selection()) << "the selection screens start on the game screen";
        else
        {
            EXPECT_FALSE(selection());
            EXPECT_EQ(ATTRACT_MODE_CONTINUE, Attract_nCurrentMode);
        }
        mproc_KillAll(0, 0);
    }
}

// What the player does, and the initials stored in the lap table.
TEST_F(InitialsEntry, BackEndBlanksTheWordCheckAndTheTimeLimit)
{
    const int B = INITIALS_SYMBOL_BACK, E = INITIALS_SYMBOL_END;
    const struct
    {
        const char* what;
        std::vector<int> symbols; // -1: wait for the time limit
        const char* stored;
    } cases[] = {
        {"a refused word", {Symbol('A'), Symbol('S'), Symbol('S')}, "AAA"},
        {"two letters and end: a blank, the check sees ASA", {Symbol('A'), Symbol('S'), E}, "AS "},
        {"back takes the last letter away", {Symbol('X'), B, Symbol('Y'), Symbol('4'), Symbol('#')}, "Y4#"},
        {"end at once keeps the start", {E}, "AAA"},
        {"the time limit accepts what was taken", {Symbol('Q'), -1}, "Q  "},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        highscore_RestoreDefaults();
        race_ClearPlayerInfo();
        ASSERT_EQ(1, initials_Launch(0, 1, 2, 1)); // a lap of a hundredth: first place
        Frames(2);
        for (int s : c.symbols)
        {
            if (s >= 0)
            {
                Take(s);
                continue;
            }
            for (int i = 0; i < 700 && Initials_nEndingCountdown == INITIALS_ENTERING; i++)
                Frame();
        }
        ASSERT_EQ(INITIALS_ENDING, Initials_nEndingCountdown);
        EXPECT_EQ(std::string(c.stored), Initials(highscore_GetLapTimes(2)->aHotTimes[0]));
        EXPECT_EQ(1, Initials_nDisplayMode);
        initials_Cleanup();
        mproc_KillAll(0, 0);
    }
}

TEST_F(InitialsEntry, TheTimeLeftNeverPassesTheLimitAndAPressWhileTurningIsIgnored)
{
    ASSERT_EQ(1, initials_Launch(0, 1, 2, 1));
    Frames(2);
    Take(INITIALS_SYMBOL_BACK); // nothing to take away: 240 frames more, held to 600
    EXPECT_EQ(0, Initials_nLettersTaken);
    EXPECT_EQ(599, Initials_nTimeLeft);
    Take(Symbol('K'));
    EXPECT_EQ(599, Initials_nTimeLeft);
    EXPECT_EQ(1, Initials_nLettersTaken);

    // A press while the wheel turns: nothing taken, then or once it rests.
    Controls_InputState.fWheel = 0.9f;
    Frame();
    EXPECT_TRUE(Press(0x800u)) << "the press is taken in its frame, not kept for later";
    Controls_InputState.fWheel = 0.0f;
    Frames(12);
    EXPECT_EQ(1, Initials_nLettersTaken);

    // 600 frames of nothing end the entry.
    int frames = 0;
    while (Initials_nEndingCountdown == INITIALS_ENTERING && frames < 700)
        Frame(), frames++;
    EXPECT_EQ(0, Initials_nTimeLeft);
    EXPECT_GT(frames, 500);
    EXPECT_EQ("K  ", Initials(highscore_GetLapTimes(2)->aHotTimes[0]));
}

TEST_F(InitialsEntry, ButtonsInTheEndingSkipToTheNextStep)
{
    ASSERT_EQ(1, initials_Launch(0, 1, 2, 1));
    Frames(2);
    Take(INITIALS_SYMBOL_END);
    ASSERT_EQ(INITIALS_ENDING, Initials_nEndingCountdown);
    const int steps[][2] = {{200, 170}, {165, 155}, {100, 30}, {20, 20}};
    for (const auto& s : steps)
    {
        while (Initials_nEndingCountdown > s[0] + 1)
            Frame();
        EXPECT_TRUE(Press(0x1000000u));
        EXPECT_EQ(s[1], Initials_nEndingCountdown) << "pressed at " << s[0];
    }
    EXPECT_EQ(0, Initials_nPraise) << "the skip from 200 jumped over the praise";
}

TEST_F(InitialsEntry, KnownInitialsShowTheBoardAtOnceAndTheCleanupGivesTheMemoryBack)
{
    Race_PlayerInfo.nFlags |= RACE_PLAYER_INITIALS;
    memcpy(Race_PlayerInfo.aInitials, "JOE", 3);
    const unsigned cost = ResetCost();
    const unsigned before = gameheap_GetSize() - cost;
    ASSERT_EQ(1, initials_Launch(1, 0, 20, 2)); // a derby score of 1: below every entry
    EXPECT_EQ(INITIALS_BOARD, Initials_nEndingCountdown);
    EXPECT_EQ(3, Initials_nDisplayMode);
    EXPECT_EQ(-1, Initials_nSlot);
    EXPECT_STREQ("DEMOLITION DERBY", Initials_aszBoard[0]);
    EXPECT_EQ(255, camera_GetFadeLevel()) << "the fade in is kept";
    Frames(3);
    initials_Cleanup();
    EXPECT_EQ(before, gameheap_GetSize());
    EXPECT_EQ(0, Processes());
    mproc_KillAll(0, 0);

    // A table without an option row: the board is titled by its track.
    highscore_RestoreDefaults();
    ASSERT_EQ(1, initials_Launch(99999, 0, 19, 2));
    EXPECT_STREQ("BOMBS AWAY", Initials_aszBoard[0]);
    EXPECT_NE(nullptr, strstr(Initials_aszBoard[1], " 1a JOE 099999")) << Initials_aszBoard[1];
    initials_Cleanup();
}

TEST_F(InitialsEntry, AMissingTyreRefusesTheLaunchBeforeAnythingChanges)
{
    r2file_Close();
    ASSERT_EQ(0, r2file_OpenForRead("c:\\notyre.r2"));
    const unsigned before = gameheap_GetSize();
    const int fade = camera_SetFadeLevel(77);
    EXPECT_EQ(0, initials_Launch(0, 1, 2, 1));
    EXPECT_EQ(before, gameheap_GetSize());
    EXPECT_EQ(77, camera_GetFadeLevel()) << "the systems were not reset";
    EXPECT_EQ(0, Processes());
    camera_SetFadeLevel(fade);
}

// This cabinet (unit 0) linked over loopback with a second (unit 1) that waits in attract mode with its own
// tables and its own root folder; the second works its link after each frame of this one.
class InitialsLinked : public InitialsEntry
{
  protected:
    InitialsLinked()
    {
        linked = true;
    }
    void SetUp() override
    {
        InitialsEntry::SetUp();
        if (HasFatalFailure())
            return;
        s_pLinked = this;
        ASSERT_EQ(1, link->StartUnit(1, 1));
        ASSERT_EQ(0, plat_FsSetRoot(peerRoot.path().c_str()));
        ASSERT_EQ(1, gamenet_ModuleInit());
        highscore_RestoreDefaults();
        highscore_Read(); // no files yet: both written from the defaults
        ThisCabinet();
        s_pfnAfterFrame = []
        {
            s_pLinked->PeerTurn();
            Sleep(33);
        };
    }
    void TearDown() override
    {
        if (link)
            ThisCabinet();
        s_pLinked = nullptr;
        InitialsEntry::TearDown();
    }
    void Peer()
    {
        link->Use(1);
        ASSERT_EQ(0, plat_FsSetRoot(peerRoot.path().c_str()));
    }
    void ThisCabinet()
    {
        link->Use(0);
        ASSERT_EQ(0, plat_FsSetRoot(root.path().c_str()));
    }
    void PeerTurn()
    {
        Peer();
        gamenet_Work();
        ThisCabinet();
    }
    static inline InitialsLinked* s_pLinked = nullptr;
    TempRoot peerRoot;
};

TEST_F(InitialsLinked, AnEntryMadeHereReachesTheOtherCabinetsTablesAndFiles)
{
    for (int i = 0; i < 100 && !(Gamenet_nOtherUnits & 2u); i++)
    {
        gamenet_Work();
        PeerTurn();
        Sleep(10);
    }
    ASSERT_EQ(2u, Gamenet_nOtherUnits) << "the cabinets found each other";
    const uint32_t raceValue = Between(highscore_GetTrackTimes(3), 3);
    const uint32_t lapValue = Between(highscore_GetLapTimes(3), 3);
    Peer();
    ASSERT_EQ(raceValue, Between(highscore_GetTrackTimes(3), 3)) << "both start from the same tables";
    ThisCabinet();

    ASSERT_EQ(1, initials_Launch((int)raceValue, (int)lapValue, 3, 5));
    Frames(2);
    s_nWorstFrameNs = 0;
    Take(Symbol('A'));
    Take(Symbol('B'));
    Take(Symbol('C'));
    ASSERT_EQ(INITIALS_ENDING, Initials_nEndingCountdown);
    EXPECT_EQ("ABC", Initials(highscore_GetTrackTimes(3)->aHotTimes[3]));
    Frames(10); // the other cabinet's link takes what was sent
    // The tables went out over the frames after the entry, each frame's work as short as any other's.
    EXPECT_LT(s_nWorstFrameNs, 10'000'000u) << "a frame waited in simulated time";

    Peer();
    const HighScoreEntry_t race = highscore_GetTrackTimes(3)->aHotTimes[3];
    const HighScoreEntry_t lap = highscore_GetLapTimes(3)->aHotTimes[3];
    EXPECT_EQ("ABC", Initials(race));
    EXPECT_EQ(raceValue, race.nTimeHundredths);
    EXPECT_EQ(5, race.nTruckId);
    EXPECT_EQ("ABC", Initials(lap));
    EXPECT_EQ(lapValue, lap.nTimeHundredths);
    EXPECT_NE("ABC", Initials(highscore_GetTrackTimes(4)->aHotTimes[3])) << "only the entry's track";
    EachFileHolds(peerRoot, 3, 3, "ABC");
    ThisCabinet();
}

// The sound chip plays into a WAV file what initials entry plays.
class InitialsSound : public InitialsEntry
{
  protected:
    InitialsSound()
    {
        sound = true;
    }
    // Loud runs of one side: runs of samples above level apart by less than gap samples count as one.
    static int Bursts(const std::vector<int16_t>& side, int level, size_t gap)
    {
        int n = 0;
        size_t last = 0;
        bool any = false;
        for (size_t i = 0; i < side.size(); i++)
            if (std::abs((int)side[i]) > level)
            {
                if (!any || i - last > gap)
                    n++;
                any = true;
                last = i;
            }
        return n;
    }
    static int Peak(const std::vector<int16_t>& side, size_t from, size_t to)
    {
        int peak = 0;
        for (size_t i = from; i < to && i < side.size(); i++)
            peak = std::max(peak, std::abs((int)side[i]));
        return peak;
    }
};

TEST_F(InitialsSound, TheMusicLoopsFromTheStartAndASymbolComingToTheFrontTicks)
{
    s_pfnAfterFrame = [] { Sleep(33); }; // a frame of the game's time
    ASSERT_EQ(1, initials_Launch(0, 1, 2, 1));
    const int quietFrames = 45; // a second and a half: the music's sample loops several times
    Frames(quietFrames);
    int changes = 0;
    for (int i = 0; i < 24; i++)
    {
        const int front = initials_FrontSymbol(Initials_fWheelPosition);
        Controls_InputState.fWheel = i < 20 ? 0.6f : 0.0f;
        Frame();
        changes += initials_FrontSymbol(Initials_fWheelPosition) != front;
    }
    Frames(15);
    initials_Cleanup();
    mproc_KillAll(0, 0);
    soundchip_Stop();

    WavFile wav;
    ASSERT_TRUE(ReadWavFile(wavPath, &wav)) << wavPath;
    ASSERT_EQ(2, wav.channels);
    const size_t rate = (size_t)wav.rate;
    std::vector<int16_t> left;
    for (size_t i = 0; i + 1 < wav.samples.size(); i += 2)
        left.push_back(wav.samples[i]);
    size_t start = 0;
    while (start < left.size() && !left[start])
        start++;
    ASSERT_LT(start, left.size()) << "something was heard";
    const size_t quietEnd = start + rate * quietFrames * 33 / 1000;
    ASSERT_GT(left.size(), quietEnd + rate / 2) << wavPath;

    // The music alone at first, heard in every tenth of a second: it loops.
    for (size_t t = start; t + rate / 10 <= quietEnd; t += rate / 10)
        EXPECT_GT(Peak(left, t, t + rate / 10), 100) << "at " << (t - start) * 1000 / rate << " ms";
    // Then one tick for each symbol that came to the front, each well above the music.
    const int music = Peak(left, start, quietEnd), ticks = Peak(left, quietEnd, left.size());
    EXPECT_GE(changes, 4);
    EXPECT_GT(ticks, 2 * music) << wavPath;
    EXPECT_EQ(changes, Bursts(std::vector<int16_t>(left.begin() + quietEnd, left.end()), (music + ticks) / 2,
                              rate / 50))
        << wavPath;
}

// Initials entry over the demo archive the build writes: its letters, tyre, pictures and marquee font.
class InitialsOnTheDemoArchive : public InitialsEntry
{
  protected:
    InitialsOnTheDemoArchive()
    {
        demo = true;
    }
    // Pixels that differ between two screens inside [x0, x1) x [y0, y1), and the box around them.
    struct Box
    {
        int count = 0, x0 = kWidth, y0 = kHeight, x1 = 0, y1 = 0;
    };
    static Box Changed(const std::vector<uint16_t>& a, const std::vector<uint16_t>& b, int x0, int x1, int y0,
                       int y1)
    {
        Box box;
        for (int y = y0; y < y1; y++)
            for (int x = x0; x < x1; x++)
                if (a[(size_t)(y * kWidth + x)] != b[(size_t)(y * kWidth + x)])
                {
                    box.count++;
                    box.x0 = std::min(box.x0, x), box.x1 = std::max(box.x1, x + 1);
                    box.y0 = std::min(box.y0, y), box.y1 = std::max(box.y1, y + 1);
                }
        return box;
    }
    static int Lit(const std::vector<uint16_t>& screen, int x0, int x1, int y0, int y1)
    {
        int n = 0;
        for (int y = y0; y < y1; y++)
            for (int x = x0; x < x1; x++)
                n += screen[(size_t)(y * kWidth + x)] != 0;
        return n;
    }
    // Runs of bright yellow pixels along a row from x0 to x1.
    static int BrightRuns(const std::vector<uint16_t>& screen, int y, int x0, int x1)
    {
        int runs = 0;
        bool inside = false;
        for (int x = x0; x < x1; x++)
        {
            const uint16_t p = screen[(size_t)(y * kWidth + x)];
            const bool bright = (p >> 11) >= 24 && ((p >> 5) & 63) >= 48;
            runs += bright && !inside;
            inside = bright;
        }
        return runs;
    }
    // The back buffer's pixels after a frame, rows top to bottom (the board counts rows from the bottom).
    static constexpr int kWidth = 512, kHeight = 400;
    static std::vector<uint16_t> Screen()
    {
        std::vector<uint16_t> pixels;
        for (int y = 0; y < kHeight; y++)
            for (int x = 0; x < kWidth; x++)
                pixels.push_back(glidesim_ReadPixel(GR_BUFFER_BACKBUFFER, x, kHeight - 1 - y));
        return pixels;
    }
};

TEST_F(InitialsOnTheDemoArchive, PicturesOfTheTyreWhileEnteringAndOfTheBoardWithTheNewEntry)
{
    const uint32_t raceValue = Between(highscore_GetTrackTimes(3), 3);
    const uint32_t lapValue = Between(highscore_GetLapTimes(3), 3);
    ASSERT_EQ(1, initials_Launch((int)raceValue, (int)lapValue, 3, 5));
    Frames(20); // faded in
    Take(Symbol('A'));
    Take(Symbol('B'));

    // The tyre and its letters over the background, lit by the pulsing light: frames four apart (the
    // cursor's blink phase the same) differ below the middle of the screen, and not in the title above.
    Frames(16 - (int)(Gameloop_nFrameCounter & 15));
    Frame();
    const std::vector<uint16_t> first = Screen();
    Frames(3);
    Frame();
    const std::vector<uint16_t> later = Screen();
    const std::string tyre = Picture("demo_tyre");
    EXPECT_GT(Changed(first, later, 0, kWidth, 300, kHeight).count, 500) << tyre;
    EXPECT_EQ(0, Changed(first, later, 0, kWidth, 0, 150).count) << tyre;
    EXPECT_GT(Lit(first, 0, kWidth, 0, kHeight), 100000) << "the background picture: " << tyre;

    Take(Symbol('C'));
    ASSERT_EQ(INITIALS_ENDING, Initials_nEndingCountdown);
    Frames(INITIALS_ENDING - INITIALS_BOARD + 20); // the board, faded in
    ASSERT_LT(Initials_nEndingCountdown, INITIALS_BOARD);
    ASSERT_EQ(3, Initials_nSlot);

    // The new entry's row blinks: the frames with and without it differ in one row's band inside the board.
    while (!(Gameloop_nFrameCounter & 8))
        Frame();
    Frame();
    const std::vector<uint16_t> shown = Screen();
    while (Gameloop_nFrameCounter & 8)
        Frame();
    Frame();
    const std::vector<uint16_t> hidden = Screen();
    Frame();
    const std::string board = Picture("demo_board_without_the_row");
    while (!(Gameloop_nFrameCounter & 8))
        Frame();
    Frame();
    const std::string boardShown = Picture("demo_board");
    const Box row = Changed(shown, hidden, 0, kWidth, 0, kHeight);
    EXPECT_GT(row.count, 150) << boardShown;
    EXPECT_LT(row.y1 - row.y0, 24) << "one row: " << boardShown;
    EXPECT_GT(row.x1 - row.x0, 150) << "the initials and the time: " << boardShown;
    EXPECT_GE(row.x0, 128) << "inside the board: " << boardShown;
    EXPECT_LE(row.x1, 384) << "inside the board: " << boardShown;
    EXPECT_GT(row.y0, 150) << "below the title and the first rows: " << boardShown;
    EXPECT_NE(nullptr, strstr(Initials_aszBoard[4], " 4d ABC ")) << Initials_aszBoard[4];
    // Left of the board the bulb border: rows of small bulbs, several across its width.
    int bulbs = 0;
    for (int y = 120; y < 200; y++)
        bulbs = std::max(bulbs, BrightRuns(shown, y, 0, 128));
    EXPECT_GE(bulbs, 8) << boardShown;
}

// The symbol at the front stands upright at the top of the tyre and reads as it does on paper: an L's stem on
// the left, its foot at the bottom (a symbol turned over or seen from behind has them elsewhere).
TEST_F(InitialsOnTheDemoArchive, TheSymbolAtTheFrontReadsUprightAtTheTopOfTheTyre)
{
    ASSERT_EQ(1, initials_Launch(1000, 0, 3, 5));
    Frames(20); // faded in
    const int symbol = Symbol('L');
    for (int i = 0; i < 1000 && initials_FrontSymbol(Initials_fWheelPosition) != symbol; i++)
    {
        Controls_InputState.fWheel = initials_FrontSymbol(Initials_fWheelPosition) < symbol ? 0.6f : -0.6f;
        Frame();
    }
    Controls_InputState.fWheel = 0.0f;
    Frames(12);
    ASSERT_EQ(symbol, initials_FrontSymbol(Initials_fWheelPosition));
    Frame();
    const std::vector<uint16_t> screen = Screen();
    const std::string picture = Picture("demo_tyre_front_L");
    // The letter's bright orange pixels above the middle of the tyre, between its neighbours.
    constexpr int kX0 = 224, kX1 = 288, kY0 = 270, kY1 = 345;
    auto letter = [&](int x, int y) { return (screen[(size_t)(y * kWidth + x)] >> 11) >= 20; };
    Box box;
    for (int y = kY0; y < kY1; y++)
        for (int x = kX0; x < kX1; x++)
            if (letter(x, y))
            {
                box.count++;
                box.x0 = std::min(box.x0, x), box.x1 = std::max(box.x1, x + 1);
                box.y0 = std::min(box.y0, y), box.y1 = std::max(box.y1, y + 1);
            }
    ASSERT_GT(box.count, 100) << "the letter is drawn: " << picture;
    int left = 0, right = 0, top = 0, bottom = 0;
    const int midX = (box.x0 + box.x1) / 2, quarter = (box.y1 - box.y0) / 4;
    for (int y = box.y0; y < box.y1; y++)
        for (int x = box.x0; x < box.x1; x++)
            if (letter(x, y))
            {
                (x < midX ? left : right)++;
                top += y < box.y0 + quarter;
                bottom += y >= box.y1 - quarter;
            }
    EXPECT_GT(left, right * 3 / 2) << "the stem on the left: " << picture;
    EXPECT_GT(bottom, top * 3 / 2) << "the foot at the bottom: " << picture;
    EXPECT_GT(box.y1 - box.y0, box.x1 - box.x0) << "standing, taller than wide: " << picture;
}

// The player at the simulated I/O board: the wheel's potentiometer and the buttons' switches, read by the
// game's controls on the board's ticks (two a frame).
class InitialsOnTheBoard : public InitialsEntry
{
  protected:
    InitialsOnTheBoard()
    {
        board = true;
    }
    void SetUp() override
    {
        InitialsEntry::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_EQ(1, controldriver_AnalogCalibrationSet(0, 0.0f, 127.0f, 255.0f)); // the wheel's full range
        Wheel(127);
        s_pfnAfterFrame = []
        {
            for (int i = 0; i < 2; i++)
            {
                cl_io_comm_WatchDogPet();
                cl_io_comm_Tick();
                Sleep(CL_IO_COMM_TICK_MS);
            }
        };
        Frames(4);
    }
    static void Wheel(int position)
    {
        iob_SetAnalog(0, position);
    }
    // Turns the wheel until the symbol is at the front, lets go, and presses the gas pedal's button.
    static void BoardTake(int symbol)
    {
        for (int i = 0; i < 1000 && initials_FrontSymbol(Initials_fWheelPosition) != symbol; i++)
        {
            Wheel(initials_FrontSymbol(Initials_fWheelPosition) < symbol ? 210 : 44);
            Frame();
        }
        Wheel(127);
        Frames(12);
        ASSERT_EQ(symbol, initials_FrontSymbol(Initials_fWheelPosition));
        PressOnTheBoard();
    }
    static void PressOnTheBoard()
    {
        iob_Press(0x800u);
        Frames(2);
        iob_Release(0x800u);
        Frames(2);
    }
};

TEST_F(InitialsOnTheBoard, TheWheelAndAButtonEnterABCAndAPressWhileTurningIsIgnored)
{
    const uint32_t raceValue = Between(highscore_GetTrackTimes(3), 3);
    const uint32_t lapValue = Between(highscore_GetLapTimes(3), 3);
    ASSERT_EQ(1, initials_Launch((int)raceValue, (int)lapValue, 3, 5));
    Frames(2);
    BoardTake(Symbol('A'));
    EXPECT_EQ(1, Initials_nLettersTaken);

    // Pressed while the wheel is held over: the tyre turns on and nothing is taken, then or once it rests.
    Wheel(250);
    Frames(3);
    PressOnTheBoard();
    Wheel(127);
    Frames(12);
    EXPECT_EQ(1, Initials_nLettersTaken);

    BoardTake(Symbol('B'));
    BoardTake(Symbol('C'));
    ASSERT_NE(INITIALS_ENTERING, Initials_nEndingCountdown) << "the third letter ends the entry";
    EXPECT_EQ("ABC", Initials(highscore_GetTrackTimes(3)->aHotTimes[3]));
    EXPECT_EQ("ABC", Initials(highscore_GetLapTimes(3)->aHotTimes[3]));
    EachFileHolds(root, 3, 3, "ABC");
}
} // namespace
