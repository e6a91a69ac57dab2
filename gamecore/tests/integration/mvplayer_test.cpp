// Tests of the movie player on the software board and the simulated sound chip.
//
// Movie player: movies from the movie writer played through the real streaming thread onto the software 3D
// board and the simulated sound chip. Every picture and second of sound arrives as written, unknown streams
// are skipped block by block, every damaged file is refused with its code and system memory back at its mark,
// the sound ring resumes at the intended third after a catch-up, and volume and pan asked early are kept.
#include "gamecore/frontend/mvplayer.h"

#include "testsupport/lowtest.h"
#include "platform/sys/lowmem.h"
#include "platform/clock/clock.h"
#include "platform/ets/ets.h"
#include "platform/glide/glidesim.h"
#include "platform/sys/sys.h"
#include "testsupport/ds1bench.h"
#include "testsupport/temproot.h"
#include "tools/omfwrite.h"
#include "vornt/base/gameheap.h"
#include "vornt/base/obsys.h"
#include "vornt/base/sysmem.h"
#include "vornt/engine3d/init3dfx.h"
#include "vornt/engine3d/material.h"
#include "vornt/engine3d/tmem.h"
#include "vornt/sound/dsound.h"
#include "vornt/sound/stream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Size in bytes of the memory SetUp hands to the game heap: 6 << 20 is 6,291,456.
constexpr unsigned kMovieArena = 6u << 20;
// The sound ring is checked in three equal parts of 44100 16-bit samples, one second each at the
// 44100 Hz SetUp asks for. Third 0 starts at sample 0, third 1 at 44100 and third 2 at 88200.
constexpr int kThirdSamples = 44100;

struct Picture_s
{
    int width, height;
    std::vector<uint8_t> pixels;
};
// Global because the player's callback is a plain function. It outlives each fixture, so SetUp
// empties it, and ExpectPicture empties it after each successful check.
std::vector<Picture_s> g_MoviePictures; // what the video callback received

// Copies the pixels out during the call, so later checks don't depend on what the player does with
// its buffer. A 64 by 48 picture of 2 bytes a pixel gives 6144 bytes.
void _OnMoviePicture(int width, int height, int bytesPerPixel, const void* pixels)
{
    const uint8_t* p = (const uint8_t*)pixels;
    g_MoviePictures.push_back({width, height, std::vector<uint8_t>(p, p + width * height * bytesPerPixel)});
}

// Entry point for plat_SimRun; arg is the address of the std::function in Play. A failed ASSERT
// inside the body returns from the body alone, so the movie is still closed here, and closed
// before the streaming thread is shut down.
void _RunMovieScenario(void* arg)
{
    EXPECT_EQ(0, stream_StartThread());
    (*(std::function<void()>*)arg)();
    mvplayer_CloseMovie();
    EXPECT_EQ(0, stream_ShutdownThread());
}

// Leaves the other fields at their defaults; tests that need another picture size or set-up length
// change the result before adding it to a spec.
OmfStreamSpec_t MovieStream(OmfKind_e kind)
{
    OmfStreamSpec_t s;
    s.kind = kind;
    return s;
}

OmfMovieSpec_t MovieSpec(std::vector<OmfStreamSpec_t> streams, int frames, int pictureEvery = 1)
{
    OmfMovieSpec_t spec;
    spec.streams = std::move(streams);
    spec.frames = frames;
    spec.pictureEvery = pictureEvery;
    return spec;
}

// Samples first..first+count-1 of the sound ring.
std::vector<int16_t> Ring(int first, int count)
{
    // Slot 0 is the ring the player fills. Its pData is null once the movie is closed, so call
    // this while a movie with sound is open. The samples are copied, so a result keeps the ring as
    // it was at the call.
    const int16_t* ring = (const int16_t*)dsound_bufferMap[0].pData;
    return std::vector<int16_t>(ring + first, ring + first + count);
}

// The samples the movie writer put in the sound stream, counted from the start of the movie. They
// can be compared with Ring at the same index as long as the ring hasn't wrapped, which holds for
// the first three thirds.
std::vector<int16_t> Written(uint32_t first, int count)
{
    std::vector<int16_t> s;
    for (int i = 0; i < count; i++)
        s.push_back(omfwrite_Sample(first + (uint32_t)i, false));
    return s;
}

// Brings up the board, heap, textures and sound for each test. Tests build a spec, pass it to Play
// with a body, and the body drives the player through Open, mvplayer_Start and one
// mvplayer_PerFrameWork per frame, checking pictures, triangles and the ring in between.
class MoviePlayer : public LowTest
{
  protected:
    void SetUp() override
    {
        plat_SetHaltThrows(1);
        plat_ClockInit(PLATCLOCK_MANUAL);
        glidesim_Reset();
        init3dfx_ModuleInit();
        ASSERT_EQ(0, init3dfx_Init(1, nullptr, 0));
        // Static, so the arena is allocated once and stays valid between tests; the call below
        // sets the game heap up on it afresh each time.
        static LowVector<uint8_t> s_arena(kMovieArena);
        gameheap_ModuleInit(s_arena.data(), kMovieArena, 0);
        obsys_ModuleInit();
        tmem_ModuleInit();
        tmem_Init();
        material_ModuleInit();
        // The bench must exist before dsound_InitDS, and TearDown drops it after dsound_UnInitDS
        // for the same reason.
        bench.reset(new Ds1Bench());
        ASSERT_EQ(0, dsound_InitDS(8192, 44100, 0));
        bench->Frames(11);
        mvplayer_ModuleInit();
        mvplayer_Reset();
        // Triangles counts from this trace, so it has to be on before the first draw.
        glidesim_SetTrace(1);
        g_MoviePictures.clear();
    }
    void TearDown() override
    {
        // The scenario has normally closed the movie already, so closing must accept a repeated
        // call. It comes before the sound system and the board go down. TearDown also runs when an
        // ASSERT in SetUp failed.
        mvplayer_CloseMovie();
        dsound_UnInitDS();
        bench.reset();
        init3dfx_Shutdown();
        glidesim_Reset();
    }

    // Writes the movie as C:\MOVIE.OMF and runs body on the game's thread with the streaming thread up.
    void Play(const OmfMovieSpec_t& spec, std::function<void()> body)
    {
        const std::vector<uint8_t> bytes = omfwrite_Movie(spec);
        root.write("c", "MOVIE.OMF", std::string(bytes.begin(), bytes.end()));
        // body is passed by address and lives in this call's frame, so the address is good until
        // Play returns. Each Play rewrites the same file, which lets a test play several movies in
        // turn.
        ASSERT_EQ(0, plat_SimRun(_RunMovieScenario, &body));
    }

    // Returns the player's own code: 0 for an opened movie, negative for a refused one. The tests
    // expect block 0's picture to be decoded by the time this returns.
    static int Open()
    {
        return mvplayer_OpenMovie("c:\\movie.omf", 0, _OnMoviePicture);
    }

    // Triangles drawn since the last look.
    static int Triangles()
    {
        // Clearing wipes the whole trace, not just the triangles, so each call counts from the
        // previous one. Call it once and drop the result to start a count at zero.
        int n = glidesim_TraceCount("grDrawTriangle");
        glidesim_ClearTrace();
        return n;
    }

    // Checks the picture that arrived since the last check against the writer's picture for that
    // frame. 16-bit pictures are checked through the callback, 8-bit ones through the player's own
    // palette and decode buffer.
    static void ExpectPicture(int bits, int frame)
    {
        SCOPED_TRACE("picture " + std::to_string(frame));
        if (bits == 16)
        {
            // A picture comes as two pieces of 256 by 256 and two of 256 by 128, in that order.
            // Exactly four also catches a picture delivered twice or left over from an earlier
            // step.
            ASSERT_EQ(4u, g_MoviePictures.size());
            for (int p = 0; p < 4; p++)
            {
                EXPECT_EQ(256, g_MoviePictures[p].width);
                EXPECT_EQ(p < 2 ? 256 : 128, g_MoviePictures[p].height);
                EXPECT_TRUE(g_MoviePictures[p].pixels == omfwrite_Piece(16, frame, p)) << "piece " << p;
            }
        }
        else
        {
            for (int i = 0; i < 256; i++)
                ASSERT_EQ(omfwrite_Palette(i, frame), mvplayer_palette[i]) << i;
            // The temporary image is compared with piece 3, the last of the four, so the earlier
            // pieces aren't compared here.
            const std::vector<uint8_t> last = omfwrite_Piece(8, frame, 3);
            EXPECT_EQ(0, memcmp(last.data(), mvplayer_tempImage, last.size()));
        }
        g_MoviePictures.clear();
    }

    TempRoot root;
    std::unique_ptr<Ds1Bench> bench;
};
} // namespace

TEST_F(MoviePlayer, Plays16BitPicturesAndSoundAsWritten)
{
    OmfMovieSpec_t spec = MovieSpec({MovieStream(OMF_PICTURE16), MovieStream(OMF_SOUND)}, 50, 4);
    Play(spec,
         [&]
         {
             // Opening sets both timer values to 1; the old ones are kept to check that closing
             // puts them back.
             const int slice = EtsGetTimeSlice(), period = EtsGetTimerPeriod();
             ASSERT_EQ(0, Open());
             EXPECT_EQ(1, EtsGetTimeSlice());
             EXPECT_EQ(1, EtsGetTimerPeriod());
             ExpectPicture(16, 0);
             const char* names[4] = {"t_mv8Bit_90", "t_mv8Bit_91", "t_mv8Bit_92", "t_mv8Bit_93"};
             for (int i = 0; i < 4; i++)
             {
                 ASSERT_NE(nullptr, mvplayer_images[i]);
                 EXPECT_STREQ(names[i], mvplayer_images[i]->szObName);
                 EXPECT_EQ(256u, mvplayer_images[i]->nWidth);
                 EXPECT_EQ(i < 2 ? 256u : 128u, mvplayer_images[i]->nHeight);
                 EXPECT_EQ(GR_TEXFMT_ARGB_1555, (int)mvplayer_images[i]->TexInfo.format);
             }
             EXPECT_EQ(MVPLAYER_NOT_STARTED, mvplayer_PerFrameWork());
             // Drops whatever was drawn so far, so the count below covers the two Start calls
             // alone.
             Triangles();
             ASSERT_EQ(0, mvplayer_Start());
             EXPECT_EQ(-1, mvplayer_Start());
             // Eight is two triangles for each of the four images. The refused second Start adds
             // none.
             EXPECT_EQ(8, Triangles());
             ASSERT_EQ(&dsound_dsCookies[MVPLAYER_SOUND_SLOT], mvplayer_PCMCookie);
             int volume = 0, pan = 0;
             dsound_GetCookieAttrs(mvplayer_PCMCookie, &volume, &pan, nullptr, nullptr, 0);
             EXPECT_EQ(255, volume);
             EXPECT_NEAR(127, pan, 1);
             // The first sound block fills two thirds, samples 0 to 88199; the next block goes
             // into third 2.
             EXPECT_TRUE(Ring(0, 2 * kThirdSamples) == Written(0, 2 * kThirdSamples));
             EXPECT_TRUE(Ring(2 * kThirdSamples, kThirdSamples) == std::vector<int16_t>(kThirdSamples, 0))
                 << "the third no block reached yet is silent";
             // Frame 0 is shown by Start, so 50 frames take 49 steps. The movie must not count as
             // finished before any of them, and must after the last.
             for (int f = 1; f < spec.frames; f++)
             {
                 EXPECT_EQ(0, mvplayer_IsFinished());
                 ASSERT_EQ(0, mvplayer_PerFrameWork()) << f;
                 // The images are drawn at every step, also at those that bring no new picture.
                 EXPECT_EQ(8, Triangles()) << f;
                 if (omfwrite_HasPicture(spec, f))
                     ExpectPicture(16, f);
                 else
                     EXPECT_TRUE(g_MoviePictures.empty()) << f;
                 if (f == omfwrite_SoundFrame(1))
                 {
                     EXPECT_TRUE(Ring(2 * kThirdSamples, kThirdSamples) ==
                                 Written(2 * kThirdSamples, kThirdSamples));
                 }
             }
             EXPECT_EQ(1, mvplayer_IsFinished());
             // A step past the end is no error but draws nothing. The sound goes on playing until
             // the movie is closed.
             EXPECT_EQ(0, mvplayer_PerFrameWork());
             EXPECT_EQ(0, Triangles());
             EXPECT_EQ(1, dsound_IsCookiePLaying(mvplayer_PCMCookie)) << "never stopped";
             mvplayer_CloseMovie();
             EXPECT_EQ(slice, EtsGetTimeSlice());
             EXPECT_EQ(period, EtsGetTimerPeriod());
             EXPECT_EQ(nullptr, mvplayer_PCMCookie);
             // Closing must free both the voice slot and its ring, or they would stay taken for
             // the next movie.
             EXPECT_EQ(-1, dsound_dsCookies[MVPLAYER_SOUND_SLOT].nBufferIndex);
             EXPECT_EQ(nullptr, dsound_bufferMap[0].pData);
         });
}

TEST_F(MoviePlayer, Plays8BitPicturesWithTheirPalettes)
{
    OmfMovieSpec_t spec = MovieSpec({MovieStream(OMF_PICTURE8), MovieStream(OMF_SOUND)}, 20, 2);
    Play(spec,
         [&]
         {
             ASSERT_EQ(0, Open());
             ExpectPicture(8, 0);
             for (TexDef_t* image : mvplayer_images)
             {
                 ASSERT_NE(nullptr, image);
                 EXPECT_EQ(GR_TEXFMT_P_8, (int)image->TexInfo.format);
                 // All four images share one palette, so a new palette recolours the whole picture
                 // at once.
                 EXPECT_EQ(mvplayer_palette, image->pPalette);
             }
             ASSERT_EQ(0, mvplayer_Start());
             EXPECT_EQ(8, Triangles());
             for (int f = 1; f < spec.frames; f++)
             {
                 ASSERT_EQ(0, mvplayer_PerFrameWork()) << f;
                 EXPECT_EQ(8, Triangles());
                 // With a picture every second frame, a step without one must leave the palette
                 // and pixels of the latest picture in place, so the check runs at each step.
                 ExpectPicture(8, omfwrite_PictureAt(spec, f));
             }
             EXPECT_EQ(1, mvplayer_IsFinished());
         });
}

TEST_F(MoviePlayer, SkipsThePaddingOfPictureBlocksPastTheirPieces)
{
    // Every picture block, block 0 among them, carries 64 bytes of filler after its pieces: the decoders
    // leave them unread and the player skips them, at the open and at each frame step.
    for (OmfKind_e kind : {OMF_PICTURE16, OMF_PICTURE8})
    {
        const int bits = kind == OMF_PICTURE16 ? 16 : 8;
        SCOPED_TRACE(bits);
        OmfMovieSpec_t spec = MovieSpec({MovieStream(kind), MovieStream(OMF_SOUND)}, 12);
        spec.padPictures = 64;
        Play(spec,
             [&]
             {
                 ASSERT_EQ(0, Open());
                 ExpectPicture(bits, 0);
                 ASSERT_EQ(0, mvplayer_Start());
                 for (int f = 1; f < spec.frames; f++)
                 {
                     ASSERT_EQ(0, mvplayer_PerFrameWork()) << f;
                     // Each step brings a picture, so a skip that ended at the wrong byte would
                     // show up in the following frames.
                     ExpectPicture(bits, f);
                 }
                 EXPECT_EQ(1, mvplayer_IsFinished());
             });
    }
}

TEST_F(MoviePlayer, SkipsAStreamItCannotDecodeBlockByBlock)
{
    // The unknown stream comes first, so the player has to get past its blocks to reach the
    // pictures.
    OmfMovieSpec_t spec = MovieSpec({MovieStream(OMF_OTHER), MovieStream(OMF_PICTURE16)}, 12);
    Play(spec,
         [&]
         {
             ASSERT_EQ(0, Open());
             // -1 marks a stream without a decoder; the open succeeds all the same.
             EXPECT_EQ(-1, mvplayer_blockInfo[0].nDecoder);
             ExpectPicture(16, 0);
             ASSERT_EQ(0, mvplayer_Start());
             for (int f = 1; f < spec.frames; f++)
             {
                 ASSERT_EQ(0, mvplayer_PerFrameWork()) << f;
                 ExpectPicture(16, f);
             }
             EXPECT_EQ(1, mvplayer_IsFinished());
         });
}

TEST_F(MoviePlayer, HandsPicturesOfOtherSizesToTheCallbackOnly)
{
    OmfMovieSpec_t spec;
    OmfStreamSpec_t small = MovieStream(OMF_PICTURE16);
    small.width = 64;
    small.height = 48;
    spec.streams = {small};
    spec.frames = 3;
    Play(spec,
         [&]
         {
             ASSERT_EQ(0, Open());
             ASSERT_EQ(0, mvplayer_Start());
             ASSERT_EQ(0, mvplayer_PerFrameWork());
             ASSERT_EQ(0, mvplayer_PerFrameWork());
             // A picture of this size isn't put on the images, so neither Start nor the steps
             // draw.
             EXPECT_EQ(0, Triangles());
             // One call per picture: one from the open and one from each of the two steps.
             ASSERT_EQ(3u, g_MoviePictures.size());
             for (int f = 0; f < 3; f++)
             {
                 EXPECT_EQ(64, g_MoviePictures[f].width);
                 EXPECT_EQ(48, g_MoviePictures[f].height);
                 // The last pixel, at column 63 and row 47, lies in bytes 6142 and 6143 of 6144,
                 // low byte first.
                 EXPECT_EQ(omfwrite_Pixel16(63, 47, f), g_MoviePictures[f].pixels[2 * 64 * 48 - 2] |
                                                            g_MoviePictures[f].pixels.back() << 8);
             }
         });
}

// Header, set-up and block layout faults are refused by the open with their own codes. Faults
// inside a picture's data pass the open and make the first frame step return -2. The undamaged
// first row shows that the spec itself plays.
TEST_F(MoviePlayer, RefusesEachDamagedFileWithItsCodeAndMemoryBackAtItsMark)
{
    struct Row_s
    {
        OmfFault_e fault;
        int open;  // the open's code
        int frame; // then the first frame step's code
    } rows[] = {
        {OMF_FAULT_NONE, 0, 0},
        {OMF_FAULT_MAGIC, -4, 0},
        {OMF_FAULT_VERSION, -4, 0},
        {OMF_FAULT_STREAMS9, -5, 0},
        {OMF_FAULT_BLOCKS4097, -8, 0},
        {OMF_FAULT_SETUP6, -12, 0},
        {OMF_FAULT_BLOCK_OVER_RING, -16, 0},
        {OMF_FAULT_TRAILING_BYTE, -17, 0},
        {OMF_FAULT_SOUND_BLOCK0, -18, 0},
        {OMF_FAULT_SHORT_SETUP, -18, 0},
        {OMF_FAULT_UNALIGNED_BLOCK, MVPLAYER_E_UNALIGNED, 0},
        {OMF_FAULT_PIECE_OVER_HALF, 0, -2},
        {OMF_FAULT_TRUNCATED_LZO, 0, -2},
        {OMF_FAULT_PIECE_PAST_BLOCK, 0, -2},
    };
    for (const Row_s& row : rows)
    {
        SCOPED_TRACE("fault " + std::to_string(row.fault));
        OmfMovieSpec_t spec = MovieSpec({MovieStream(OMF_PICTURE16), MovieStream(OMF_SOUND)}, 4);
        spec.fault = row.fault;
        Play(spec,
             [&]
             {
                 void* mark = sysmem_StartFrame();
                 // Taken after the mark and before the open, so any memory a refused open kept
                 // would show as a smaller size.
                 const unsigned free = sysmem_GetSize();
                 const int slice = EtsGetTimeSlice();
                 EXPECT_EQ(row.open, Open());
                 if (row.open == 0)
                 {
                     ASSERT_EQ(0, mvplayer_Start());
                     EXPECT_EQ(row.frame, mvplayer_PerFrameWork());
                     // The failing step closes the movie by itself, before CloseMovie is called
                     // below.
                     if (row.frame)
                     {
                         EXPECT_EQ(nullptr, mvplayer_PCMCookie) << "closed";
                     }
                 }
                 else
                 {
                     // A refused open has to undo everything on its own: memory, the movie flag,
                     // the time slice and the sound ring.
                     EXPECT_EQ(free, sysmem_GetSize());
                     EXPECT_EQ(0, mvplayer_inMovie);
                     EXPECT_EQ(slice, EtsGetTimeSlice());
                     EXPECT_EQ(nullptr, dsound_bufferMap[0].pData);
                 }
                 // Closing comes before the frame is released, because an opened movie took its
                 // memory above the mark. For a refused file it's a call with nothing open.
                 mvplayer_CloseMovie();
                 sysmem_fReleaseFrame(mark);
             });
    }
}

TEST_F(MoviePlayer, OpensAnEmptyMovieAndTheSoundStreamsFourByteSetUp)
{
    OmfMovieSpec_t empty;
    empty.streams = {};
    // With no streams the file comes to 20 bytes. Such a movie opens, is finished at once, and
    // Start and a step still return 0.
    ASSERT_EQ(20u, omfwrite_Movie(empty).size());
    Play(empty,
         [&]
         {
             EXPECT_EQ(0, Open());
             EXPECT_EQ(1, mvplayer_IsFinished());
             EXPECT_EQ(0, mvplayer_Start());
             EXPECT_EQ(0, mvplayer_PerFrameWork());
         });
    OmfMovieSpec_t spec;
    OmfStreamSpec_t sound = MovieStream(OMF_SOUND);
    sound.setupBytes = 4;
    spec.streams = {sound};
    spec.frames = 3;
    Play(spec, [&] { EXPECT_EQ(0, Open()); });
}

TEST_F(MoviePlayer, ResumesAtTheThirdBeforeTheTargetAfterACatchUp)
{
    OmfMovieSpec_t spec = MovieSpec({MovieStream(OMF_PICTURE16), MovieStream(OMF_SOUND)}, 50, 10);
    Play(spec,
         [&]
         {
             ASSERT_EQ(0, Open());
             ASSERT_EQ(0, mvplayer_Start());
             // Stops one step short of the frame that brings sound block 1, so the next step is
             // the one that writes third 2.
             for (int f = 1; f < omfwrite_SoundFrame(1); f++)
                 ASSERT_EQ(0, mvplayer_PerFrameWork());
             // The voice has reached third 2, where block 1 goes.
             dsound_SetCookiePos(mvplayer_PCMCookie, 2 * kThirdSamples + 300);
             ASSERT_EQ(0, mvplayer_PerFrameWork());
             EXPECT_EQ(1, dsound_IsCookiePLaying(mvplayer_PCMCookie));
             // The voice stood at sample 88500, inside the third about to be overwritten. It's
             // moved back to 44100, the start of third 1, and the block still lands in third 2.
             EXPECT_EQ(kThirdSamples, dsound_GetCookiePos(mvplayer_PCMCookie));
             EXPECT_TRUE(Ring(2 * kThirdSamples, kThirdSamples) == Written(2 * kThirdSamples, kThirdSamples));
         });
}

TEST_F(MoviePlayer, KeepsVolumeAndPanAskedBeforeTheSoundStarts)
{
    // Asked before any movie is open, so the player must hold both values until Start gives them
    // to the voice.
    EXPECT_EQ(0, mvplayer_SetMoviePan(25));
    EXPECT_EQ(0, mvplayer_SetMovieVol(120));
    // Out-of-range values are refused, each setter with its own code, and the checks after Start
    // show that they didn't replace the earlier 120 and 25.
    EXPECT_EQ(-2, mvplayer_SetMovieVol(300));
    EXPECT_EQ(-1, mvplayer_SetMoviePan(-1));
    OmfMovieSpec_t spec = MovieSpec({MovieStream(OMF_SOUND)}, 3);
    Play(spec,
         [&]
         {
             ASSERT_EQ(0, Open());
             ASSERT_EQ(0, mvplayer_Start());
             int volume = 0, pan = 0;
             dsound_GetCookieAttrs(mvplayer_PCMCookie, &volume, &pan, nullptr, nullptr, 0);
             EXPECT_EQ(120, volume);
             EXPECT_EQ(25, pan);
             // Once the sound runs, a new volume reaches the voice directly and leaves the pan as
             // it was.
             EXPECT_EQ(0, mvplayer_SetMovieVol(200));
             dsound_GetCookieAttrs(mvplayer_PCMCookie, &volume, &pan, nullptr, nullptr, 0);
             EXPECT_EQ(200, volume);
             EXPECT_EQ(25, pan);
         });
}
