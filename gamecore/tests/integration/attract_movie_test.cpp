// Tests of attract mode playing movies in its sequence.
//
// Attract mode with movies on drive C:, frame by frame through the process lists: the movie entries of the
// sequence play the movies found in their turn to their end, with the legal lines over their first frames,
// and the sequence goes on; a movie that cannot be played shows the title.
#include "gamecore/frontend/attract_internal.h"

#include "testsupport/lowtest.h"
#include "platform/sys/lowmem.h"
#include "console/cpuspeed.h"
#include "console/network.h"
#include "gamecore/framework/audits.h"
#include "gamecore/framework/mproc.h"
#include "gamecore/frontend/amovie.h"
#include "gamecore/frontend/attract_movie.h"
#include "gamecore/frontend/mvplayer.h"
#include "gamecore/game/game.h"
#include "gamecore/game/gameinit.h"
#include "platform/clock/clock.h"
#include "platform/glide/glidesim.h"
#include "testsupport/enginerig.h"
#include "testsupport/temproot.h"
#include "tools/omfwrite.h"
#include "tools/r2gen.h"
#include "vornt/base/r2file.h"
#include "vornt/base/gameheap.h"
#include "vornt/engine3d/glcount.h"
#include "vornt/sound/sound.h"
#include "vornt/sound/stream.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <string>
#include <utility>
#include <vector>

namespace
{
LowVector<unsigned char> MovieCycleArena(8u << 20);

class AttractMovies : public LowTest
{
  protected:
    // Movies 2, 3 and 4 of a few frames: 8-bit, 16-bit, 16-bit; movie 4 damaged on request.
    void WriteMovies(bool damaged4)
    {
        const OmfKind_e kinds[3] = {OMF_PICTURE8, OMF_PICTURE16, OMF_PICTURE16};
        for (int n = 2; n <= 4; n++)
        {
            OmfMovieSpec_t spec;
            OmfStreamSpec_t s;
            s.kind = kinds[n - 2];
            spec.streams = {s};
            spec.frames = kFrames;
            if (n == 4 && damaged4)
                spec.fault = OMF_FAULT_MAGIC;
            ASSERT_TRUE(omfwrite_File(root.host("c", ("MOVIE" + std::to_string(n) + ".OMF").c_str()), spec));
        }
    }
    void Start()
    {
        plat_ClockInit(PLATCLOCK_SIMULATED);
        cpuspeed_Init();
        ASSERT_TRUE(enginerig_Start(MovieCycleArena)); // the board, texture memory and the loaders
        network_Enable(0);
        // The credits roll's script and music.
        r2gen::Archive a;
        std::string script = "Speed 20\nText TRELVANE\nText MOVIES BY THE MOVIE WRITER\nText THE END\n";
        a.object("X_CREDITS__", std::vector<uint8_t>(script.begin(), script.end())).asText();
        std::vector<int16_t> tone = r2gen::Tone(440.0, 44100, 2000, 8000);
        a.object("S_CREDITS2_", r2gen::SampleData(tone, r2gen::SampleBytes(tone)));
        a.write(root.host("c", "CREDITS.R2"));
        ASSERT_EQ(0, r2file_OpenForRead("c:\\credits.r2"));
        ASSERT_EQ(0, stream_StartThread());
        ASSERT_EQ(1, gameinit_ModuleInit());
        audits_SetCriticalData(0, 0, 0, 0);
    }
    void TearDown() override
    {
        mproc_KillAll(0, 0);
        mvplayer_CloseMovie();
        stream_ShutdownThread();
        r2file_Close();
        network_Enable(1);
        glidesim_Reset();
        fesetround(FE_TONEAREST);
    }
    static void Frame()
    {
        mproc_Dispatch(&Mproc_pSystemList);
        mproc_Dispatch(&Mproc_pGameList);
        mproc_Dispatch(&Mproc_pDrawList);
        Gameloop_nFrameCounter++;
    }
    struct Shown
    {
        int mode, arg, frames; // frames the screen lasted
        int legal;             // the legal lines were up while it showed
    };
    // The screens shown until the count of movie entries has been seen (at most 12000 frames).
    static std::vector<Shown> Walk(int movies, int until = -1)
    {
        std::vector<Shown> shown;
        int seen = 0, ended = 0;
        game_StartButtonPushed(0);
        for (int frame = 0; frame < 12000; frame++)
        {
            Frame();
            if (shown.empty() || shown.back().mode != Attract_nCurrentMode ||
                shown.back().arg != Attract_nCurrentModeArg)
            {
                if (seen == movies && (until < 0 || ended))
                    break;
                ended |= !shown.empty() && shown.back().mode == until;
                shown.push_back({Attract_nCurrentMode, Attract_nCurrentModeArg, 0, 0});
                seen += Attract_nCurrentMode == ATTRACT_MODE_MOVIE;
            }
            shown.back().frames++;
            shown.back().legal |= attract_OpenMovieNumber() >= 0 && Sound_bSuspendCheckCurrentPlaylist;
        }
        return shown;
    }
    static constexpr int kFrames = 12;
    TempRoot root;
};

TEST_F(AttractMovies, TheMovieEntriesPlayTheMoviesInTurnToTheirEnd)
{
    WriteMovies(false);
    Start();
    EXPECT_EQ(3, Amovie_nAvailable);
    std::vector<Shown> shown = Walk(4);
    std::vector<int> movies;
    for (size_t i = 0; i < shown.size(); i++)
    {
        if (shown[i].mode != ATTRACT_MODE_MOVIE)
            continue;
        movies.push_back(shown[i].arg);
        EXPECT_GE(shown[i].frames, kFrames - 1) << "movie " << shown[i].arg << " played to its end";
        EXPECT_LE(shown[i].frames, kFrames + 40) << "and no longer";
        EXPECT_TRUE(shown[i].legal) << "open, and the play-list check suspended";
        if (i + 1 < shown.size())
        {
            EXPECT_NE(ATTRACT_MODE_MOVIE, shown[i + 1].mode) << "the sequence goes on";
        }
    }
    EXPECT_EQ((std::vector<int>{3, 4, 2, 3}), movies);
    EXPECT_EQ(-1, attract_OpenMovieNumber());
}

// The credits roll's entry late in the sequence runs the roll from the archive to its end.
TEST_F(AttractMovies, TheCreditsRollRunsInItsEntry)
{
    WriteMovies(false);
    Start();
    std::vector<Shown> shown = Walk(4, ATTRACT_MODE_CREDITS);
    int rolls = 0;
    for (size_t i = 0; i < shown.size(); i++)
    {
        if (shown[i].mode != ATTRACT_MODE_CREDITS)
            continue;
        rolls++;
        EXPECT_GT(shown[i].frames, 30) << "faded in and rolled to the script's end";
        ASSERT_LT(i + 1, shown.size());
        EXPECT_EQ(ATTRACT_MODE_TITLE, shown[i + 1].mode) << "the sequence's next entry";
    }
    EXPECT_EQ(1, rolls);
}

TEST_F(AttractMovies, AMovieThePlayerRefusesShowsTheTitleAndKeepsNoMemory)
{
    WriteMovies(true);
    Start();
    std::vector<Shown> shown = Walk(3);
    std::vector<std::pair<int, int>> entries;
    for (const Shown& s : shown)
        if (s.mode == ATTRACT_MODE_MOVIE)
            entries.push_back({s.mode, s.arg});
    // The second movie entry names movie 4, which does not open: the title shows in its place.
    EXPECT_EQ((std::vector<std::pair<int, int>>{{7, 3}, {7, 2}, {7, 3}}), entries);
    EXPECT_EQ(-1, attract_OpenMovieNumber());
    EXPECT_EQ(0, Sound_bSuspendCheckCurrentPlaylist) << "resumed once the last movie closed";
}
} // namespace
