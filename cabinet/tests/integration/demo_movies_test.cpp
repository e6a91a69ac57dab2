// Tests the attract movies and demo scripts the build writes, played by the game as attract mode plays them.
//
// The attract movies and demo scripts the build writes: each movie beside the archive plays in the movie
// player to its last frame with the generator's pictures and sound, and every demoable track's script in the
// archive is found by attract mode and taken in by the demo scripts, about fifty seconds long.
#include "gamecore/framework/race.h"
#include "testsupport/lowtest.h"
#include "platform/sys/lowmem.h"
#include "gamecore/frontend/democam.h"
#include "gamecore/frontend/demorace.h"
#include "gamecore/frontend/demscript.h"
#include "gamecore/frontend/mvplayer.h"
#include "gamecore/race/race.h"
#include "gamecore/track/tracks.h"
#include "platform/clock/clock.h"
#include "platform/glide/glidesim.h"
#include "platform/sys/sys.h"
#include "testsupport/buildpaths.h"
#include "testsupport/ds1bench.h"
#include "testsupport/temproot.h"
#include "tools/moviegen.h"
#include "tools/omfwrite.h"
#include "vornt/base/gameheap.h"
#include "vornt/base/obsys.h"
#include "vornt/base/r2file.h"
#include "vornt/engine3d/init3dfx.h"
#include "vornt/engine3d/material.h"
#include "vornt/engine3d/tmem.h"
#include "vornt/sound/dsound.h"
#include "vornt/sound/stream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
std::vector<std::vector<uint8_t>> g_BuiltMoviePieces; // the 16-bit pieces the video callback received

// The pixels are copied out, so the later comparison doesn't depend on what the player does with
// its buffer after the callback returns. The cast to size_t comes first so that the whole product
// is worked out in that type.
void _OnBuiltMoviePicture(int width, int height, int bytesPerPixel, const void* pixels)
{
    const uint8_t* p = (const uint8_t*)pixels;
    g_BuiltMoviePieces.emplace_back(p, p + (size_t)width * height * bytesPerPixel);
}

// Runs inside plat_SimRun, which passes on only a plain pointer, so the test's body comes as a
// std::function behind arg. A failed ASSERT in the body returns from the body alone; the movie is
// still closed and the stream thread still shut down after it.
void _RunBuiltMovie(void* arg)
{
    EXPECT_EQ(0, stream_StartThread());
    (*(std::function<void()>*)arg)();
    mvplayer_CloseMovie();
    EXPECT_EQ(0, stream_ShutdownThread());
}

class BuiltMovies : public LowTest
{
  protected:
    void SetUp() override
    {
        plat_SetHaltThrows(1);
        plat_ClockInit(PLATCLOCK_MANUAL);
        glidesim_Reset();
        init3dfx_ModuleInit();
        ASSERT_EQ(0, init3dfx_Init(1, nullptr, 0));
        // Static, so one 6 MB block is allocated once and handed to the heap afresh at each SetUp.
        static LowVector<uint8_t> s_arena(6u << 20);
        gameheap_ModuleInit(s_arena.data(), (unsigned)s_arena.size(), 0);
        obsys_ModuleInit();
        tmem_ModuleInit();
        tmem_Init();
        material_ModuleInit();
        bench.reset(new Ds1Bench());
        ASSERT_EQ(0, dsound_InitDS(8192, 44100, 0));
        bench->Frames(11);
        mvplayer_ModuleInit();
        mvplayer_Reset();
        // The list is a global and outlives the fixture, so pieces left by an earlier test would
        // upset the first count.
        g_BuiltMoviePieces.clear();
    }
    void TearDown() override
    {
        // _RunBuiltMovie has already closed the movie by now on the usual path, so this call has
        // to cope with none being open.
        mvplayer_CloseMovie();
        dsound_UnInitDS();
        bench.reset();
        init3dfx_Shutdown();
        glidesim_Reset();
    }
    TempRoot root;
    std::unique_ptr<Ds1Bench> bench;
};

TEST_F(BuiltMovies, EachPlaysToItsLastFrameWithTheGeneratorsPicturesAndSound)
{
    struct Case
    {
        int n;
        const char* scene;
        const char* sound;
        int bits, seconds;
    } cases[] = {{2, "road", "drive", 16, 4}, {3, "flag", "fanfare", 8, 3}, {4, "hills", "none", 16, 3}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE("movie " + std::to_string(c.n));
        const std::string file = "movie" + std::to_string(c.n) + ".omf";
        const std::string built = buildpaths_Binary(("cabinet/" + file).c_str());
        ASSERT_TRUE(std::filesystem::exists(built)) << built;
        std::filesystem::copy_file(built, root.host("c", file.c_str()),
                                   std::filesystem::copy_options::overwrite_existing);
        const OmfContent_t* content = moviegen::Content(c.scene, c.sound);
        ASSERT_NE(nullptr, content);
        const OmfMovieSpec_t spec = moviegen::Spec(content, c.bits, c.seconds, content->pfnSample != nullptr);
        const std::string dosName = "c:\\" + file;
        // The type must be exactly std::function<void()>, since _RunBuiltMovie casts the pointer
        // back to that. The captures are references to this iteration's locals, so the body has to
        // finish before the iteration does.
        std::function<void()> body = [&]
        {
            // Checks the picture just shown. A 16-bit movie is judged by the four pieces the
            // callback collected, an 8-bit one by the palette and image the player keeps in its
            // own globals.
            auto expectPicture = [&](int frame)
            {
                if (c.bits == 16)
                {
                    ASSERT_EQ(4u, g_BuiltMoviePieces.size()) << frame;
                    for (int p = 0; p < 4; p++)
                        EXPECT_TRUE(g_BuiltMoviePieces[(size_t)p] == omfwrite_Piece(16, frame, p, content))
                            << "frame " << frame << " piece " << p;
                }
                else
                {
                    EXPECT_EQ(content->pfnPalette(200, frame), mvplayer_palette[200]) << frame;
                    // Piece 3 is the last of the picture, and the temporary image is expected to
                    // still hold it once the frame is done.
                    const std::vector<uint8_t> last = omfwrite_Piece(8, frame, 3, content);
                    EXPECT_EQ(0, memcmp(last.data(), mvplayer_tempImage, last.size())) << frame;
                }
                // Emptied after each picture so that the next count of four covers that picture
                // alone.
                g_BuiltMoviePieces.clear();
            };
            ASSERT_EQ(0, mvplayer_OpenMovie(dosName.c_str(), 0, _OnBuiltMoviePicture));
            // Opening alone must already show frame 0, before the movie is started.
            expectPicture(0);
            ASSERT_EQ(0, mvplayer_Start());
            if (content->pfnSample)
            {
                // The first two seconds in the ring as synthesized.
                const int16_t* ring = (const int16_t*)dsound_bufferMap[0].pData;
                int same = 0;
                // Every 97th sample is compared, from 0 to 909 * 97 = 88173, which makes (88200 +
                // 96) / 97 = 910 checks. Counting matches gives one failure instead of hundreds.
                for (uint32_t i = 0; i < 88200; i += 97)
                    same += ring[i] == content->pfnSample(i);
                EXPECT_EQ((88200 + 96) / 97, same);
            }
            // Starts at 1 because frame 0 was shown on opening. The margin of 5 ends the loop if
            // the movie never finishes, and the count then fails the check below.
            int frames = 1;
            while (!mvplayer_IsFinished() && frames < spec.frames + 5)
            {
                ASSERT_EQ(0, mvplayer_PerFrameWork()) << frames;
                // Frames without a picture aren't compared or cleared, so a stray 16-bit piece
                // would push the next picture's count past four.
                if (omfwrite_HasPicture(spec, frames))
                    expectPicture(frames);
                frames++;
            }
            EXPECT_EQ(spec.frames, frames) << "the movie lasts its frames";
        };
        ASSERT_EQ(0, plat_SimRun(_RunBuiltMovie, &body));
    }
}

alignas(16) unsigned char ScriptArena[4u << 20];

TEST(BuiltDemoScripts, EveryDemoableTrackHasAScriptOfAboutFiftySeconds)
{
    TempRoot root;
    std::filesystem::copy_file(buildpaths_Binary("cabinet/pz3.r2"), root.host("c", "pz3.r2"));
    ASSERT_EQ(1, gameheap_ModuleInit(ScriptArena, sizeof ScriptArena, 0));
    ASSERT_EQ(1, obsys_ModuleInit());
    ASSERT_EQ(1, r2file_ModuleInit());
    ASSERT_EQ(0, r2file_OpenForRead("c:\\pz3.r2"));
    ASSERT_EQ(16, demorace_FindDemoScripts());
    // The demo index skips track 8: index 7 gives track 7, index 8 gives track 9 and index 15
    // gives track 16.
    for (int i = 0; i < 16; i++)
        EXPECT_EQ(i < 8 ? i : i + 1, demorace_TrackToDemo(i)) << "tracks 0-7 and 9-16";
    RaceDescription_t race = {};
    // The global is pointed at a local description for the loop, so the old pointer is kept to be
    // put back afterwards.
    RaceDescription_t* kept = Race_pCurrentRace;
    Race_pCurrentRace = &race;
    for (int i = 0; i < 16; i++)
    {
        race.nTrack = (uint8_t)demorace_TrackToDemo(i);
        // Set again for every track, so that the check after the call shows whether this track's
        // script left demo mode on.
        democam_demoMode = 1;
        demscript_PreRaceInit();
        EXPECT_EQ(1, democam_demoMode) << "track " << (int)race.nTrack << " has a usable script";
        ASSERT_GE(demscript_numFrames, 10) << (int)race.nTrack;
        const int last = demorace_LastFrame();
        // At 30 frames a second the bounds are 1350 and 1800 frames, or 45 to 60 seconds.
        EXPECT_GE(last, 45 * 30) << (int)race.nTrack;
        EXPECT_LE(last, 60 * 30) << (int)race.nTrack;
    }
    Race_pCurrentRace = kept;
    r2file_Close();
}
} // namespace
