// Tests the selection screens played on the demo archive's pictures, models and sounds.
//
// The selection screens played on the demo archive's pictures, models and sounds: every picture a screen
// draws is found, each screen is written as a PNG, the title stays clear of the track menu and the chosen
// truck shows on the truck and transmission screens.
#include "console/cpuspeed.h"
#include "testsupport/lowtest.h"
#include "platform/sys/lowmem.h"
#include "console/network.h"
#include "gamecore/framework/controls.h"
#include "gamecore/framework/mproc.h"
#include "gamecore/framework/operator.h"
#include "gamecore/frontend/wrapper_internal.h"
#include "gamecore/game/gameinit.h"
#include "gamecore/game/gameloop.h"
#include "platform/clock/clock.h"
#include "platform/glide/glidesim.h"
#include "platform/win32/win32.h"
#include "platform/host/sound.h"
#include "testsupport/buildpaths.h"
#include "testsupport/ds1bench.h"
#include "testsupport/enginerig.h"
#include "testsupport/temproot.h"
#include "testsupport/wavfile.h"
#include "vornt/base/r2file.h"
#include "vornt/sound/dsound.h"
#include "vornt/sound/sample.h"
#include "vornt/sound/sound.h"
#include "vornt/engine3d/glcount.h"
#include "vornt/engine3d/gutil.h"
#include "vornt/engine3d/tmem.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{
class DemoSelection : public LowTest
{
  protected:
    void SetUp() override
    {
        std::filesystem::copy_file(buildpaths_Binary("cabinet/pz3.r2"), root.host("c", "pz3.r2"));
        plat_ClockInit(PLATCLOCK_SIMULATED);
        cpuspeed_Init();
        ASSERT_TRUE(enginerig_Start(arena));
        network_Enable(0);
        ASSERT_EQ(0, r2file_OpenForRead("c:\\pz3.r2"));
        BeforeTheGame();
        ASSERT_EQ(1, gameinit_ModuleInit());
        Controls_InputState.nEdges = 0;
        Controls_InputState.fWheel = 0.0f;
        dir = buildpaths_Binary("pictures");
        std::filesystem::create_directories(dir);
    }
    void TearDown() override
    {
        mproc_KillAll(WRAPPER_CLASS, WRAPPER_CLASS);
        Frames(1);
        OperatorSettings.nLanguage = 0;
        r2file_Close();
        network_Enable(1);
        glidesim_Reset();
        fesetround(FE_TONEAREST);
    }
    // What a fixture starts before the game's modules.
    virtual void BeforeTheGame() {}
    // Frames of the process lists, a thirtieth of a second apart; with a sound chip, its frames of the same
    // time (6.25 chip frames of 256 pairs at 48 kHz a frame).
    static void Frames(int n)
    {
        for (int i = 0; i < n; i++)
        {
            mproc_Dispatch(&Mproc_pSystemList);
            mproc_Dispatch(&Mproc_pGameList);
            mproc_Dispatch(&Mproc_pDrawList);
            grBufferSwap(1);
            Gameloop_nFrameCounter++;
            Sleep(33);
            if (s_pChip)
                s_pChip->Frames((int)((s_nFrame + 1) * 25 / 4 - s_nFrame * 25 / 4));
            s_nFrame++;
        }
    }
    static void Confirm()
    {
        Frames(16); // past the lock-out
        Controls_InputState.nEdges |= CONTROLS_THROTTLE_PRESSED;
        Frames(1);
    }
    static bool Until(int state, int n)
    {
        for (int i = 0; i < n && Wrapper_nState != state; i++)
            Frames(1);
        return Wrapper_nState == state;
    }
    // The screen shown last, as build/pictures/selection_<name>.png.
    void Shot(const char* name)
    {
        const std::string path = dir + "/selection_" + name + ".png";
        EXPECT_EQ(0, glidesim_WritePng(path.c_str())) << path;
    }
    // Pixels of the box (rows counted from the bottom) that differ between the frame shown now and the
    // next one drawn with the display models hidden: what the models draw there.
    static int ModelPixels(int x0, int x1, int y0, int y1)
    {
        std::vector<uint32_t> with;
        for (int y = y0; y < y1; y++)
            for (int x = x0; x < x1; x++)
                with.push_back(glidesim_ReadPixel(GR_BUFFER_FRONTBUFFER, x, y));
        std::vector<WrapperAsset_t*> hidden;
        for (WrapperAsset_t& a : Wrapper_aAsset)
            if (a.szName[0] == 'G' && (a.nFlags & WRAPPER_ASSET_LOADED))
            {
                a.szName[0] = 'g'; // not a model: the screen draws nothing for it
                hidden.push_back(&a);
            }
        Frames(1);
        for (WrapperAsset_t* a : hidden)
            a->szName[0] = 'G';
        int n = 0, i = 0;
        for (int y = y0; y < y1; y++)
            for (int x = x0; x < x1; x++)
                n += glidesim_ReadPixel(GR_BUFFER_FRONTBUFFER, x, y) != with[i++];
        return n;
    }
    LowVector<unsigned char> arena = LowVector<unsigned char>(32u << 20, 0);
    TempRoot root;
    std::string dir;
    static Ds1Bench* s_pChip;
    static unsigned s_nFrame;
};
Ds1Bench* DemoSelection::s_pChip;
unsigned DemoSelection::s_nFrame;

TEST_F(DemoSelection, EveryScreenFindsItsPictures)
{
    OperatorSettings.bAdultMode = 0;
    wrapper_Launch(WRAPPER_STATE_GAME);
    Frames(20);
    Shot("game");
    Confirm();
    ASSERT_TRUE(Until(WRAPPER_STATE_TRACK, 10));
    wrapper_LockTrack(WRAPPER_LOCKED_TRACK_MASK, 1);
    Controls_InputState.nEdges |= 0x200; // the mirror switch
    Frames(40);
    Shot("track");
    // The title alone on a black screen, settled: clear of the buttons on the track menu's top slots, each
    // of its button picture's size.
    const int title = Wrapper_nTitleCounter;
    Wrapper_nTitleCounter = 30;
    gutil_ClearFrameBuffer3(0, 0, 0);
    wrapper_DrawSelectionTitle(30);
    grBufferSwap(1);
    Wrapper_nTitleCounter = title;
    ASSERT_TRUE(Wrapper_aAsset[77].nFlags & WRAPPER_ASSET_LOADED);
    const TexDef_t* button = (const TexDef_t*)Wrapper_aAsset[77].pObject;
    auto lit = [](int x0, int x1, int y0, int y1)
    {
        int n = 0;
        for (int y = y0 < 0 ? 0 : y0; y < y1 && y < 400; y++)
            for (int x = x0 < 0 ? 0 : x0; x < x1 && x < 512; x++)
                n += glidesim_ReadPixel(GR_BUFFER_FRONTBUFFER, x, y) != 0;
        return n;
    };
    EXPECT_GT(lit(128, 384, 280, 400), 2000) << "the title is drawn at the top";
    for (int slot : {2, 3, 4, 5})
    {
        const int x = (int)Wrapper_afMenuChoicePosition[slot][0],
                  y = (int)Wrapper_afMenuChoicePosition[slot][1];
        const int w = (int)button->nWidth, h = (int)button->nHeight;
        EXPECT_EQ(0, lit(x - w / 2, x + w / 2, y - h / 2, y + h / 2)) << "the title covers slot " << slot;
    }
    Controls_InputState.nEdges |= 0x400; // the code panel
    Frames(12);
    Controls_InputState.nEdges |= 0x100; // a digit
    Frames(6);
    Shot("codes");
    Frames(120); // the panel is abandoned
    Confirm();
    ASSERT_TRUE(Until(WRAPPER_STATE_TRUCK, 10));
    Frames(40);
    Shot("truck");
    EXPECT_GT(ModelPixels(176, 336, 120, 240), 1500) << "the chosen truck turns in the middle";
    Confirm();
    ASSERT_TRUE(Until(WRAPPER_STATE_TRANNY, 25));
    Frames(40);
    Shot("transmission");
    EXPECT_GT(ModelPixels(0, 512, 100, 300), 10) << "the chosen truck rolls over the closed doors";
    Controls_InputState.fWheel = 0.6f; // manual
    Confirm();
    ASSERT_TRUE(Until(WRAPPER_STATE_WAIT, 25));
    Frames(2);
    Shot("wait");
    EXPECT_EQ(0, wrapper_ReportedCount()) << "a picture or model a screen drew was not loaded";
    mproc_KillAll(WRAPPER_CLASS, WRAPPER_CLASS);
    Frames(1);
    OperatorSettings.nLanguage = 1;
    wrapper_Launch(WRAPPER_STATE_GAME);
    Frames(20);
    Shot("game_german");
    EXPECT_EQ(0, wrapper_ReportedCount());
}

// The same screens heard through the sound chip, written as a WAV file.
class DemoSelectionSound : public DemoSelection
{
  protected:
    // The chip on the bus once the board is there, and the sound modules before the game's, which load the
    // general banks (the ping, confirm and click), as the cabinet starts them.
    void BeforeTheGame() override
    {
        chip = ds1bench_StartSound();
        ASSERT_TRUE(chip);
        ASSERT_EQ(0, sound_LoadAllSysinfo()) << "the volume profiles";
        s_pChip = chip.get();
        s_nFrame = 0;
    }
    void TearDown() override
    {
        DemoSelection::TearDown();
        s_pChip = nullptr;
        dsound_UnInitDS();
        chip.reset();
    }
    std::unique_ptr<Ds1Bench> chip;
};

// Power of one side of a WAV at frequency hz over the pairs [from, from + count): Goertzel's sum, divided by
// the count so that windows compare.
double _DsTone(const WavFile& wav, size_t from, size_t count, double hz)
{
    const double k = 2.0 * std::cos(2.0 * M_PI * hz / wav.rate);
    double s1 = 0.0, s2 = 0.0;
    for (size_t i = from; i < from + count && 2 * i < wav.samples.size(); i++)
    {
        const double s0 = wav.samples[2 * i] + k * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    return (s1 * s1 + s2 * s2 - k * s1 * s2) / (double)count;
}

// Root-mean-square of one side over the pairs [from, to).
double _DsLevel(const WavFile& wav, size_t from, size_t to)
{
    double sum = 0.0;
    size_t n = 0;
    for (size_t i = from; i < to && 2 * i < wav.samples.size(); i++, n++)
        sum += (double)wav.samples[2 * i] * wav.samples[2 * i];
    return n ? std::sqrt(sum / (double)n) : 0.0;
}

// The confirm sound glides from 620 to 1240 Hz in 140 ms: a sweep starting at some pair in [from, to) whose
// low tone leads early, its middle one halfway and its high one late, each well above the others.
bool _DsSweepStarts(const WavFile& wav, size_t from, size_t to)
{
    const size_t ms = (size_t)wav.rate / 1000, window = 20 * ms;
    for (size_t t = from; t < to; t += 5 * ms)
    {
        const double earlyLow = _DsTone(wav, t + 10 * ms, window, 709.0);
        const double earlyHigh = _DsTone(wav, t + 10 * ms, window, 1151.0);
        const double lateLow = _DsTone(wav, t + 110 * ms, window, 709.0);
        const double lateHigh = _DsTone(wav, t + 110 * ms, window, 1151.0);
        const double midLow = _DsTone(wav, t + 60 * ms, window, 709.0);
        const double mid = _DsTone(wav, t + 60 * ms, window, 930.0);
        const double midHigh = _DsTone(wav, t + 60 * ms, window, 1151.0);
        if (earlyLow > 4.0 * earlyHigh && mid > 4.0 * midLow && mid > 4.0 * midHigh &&
            lateHigh > 4.0 * lateLow && lateHigh > 1e5)
            return true;
    }
    return false;
}

TEST_F(DemoSelectionSound, TheMusicPlaysFromTheGameScreenOnAndEachConfirmIsHeard)
{
    OperatorSettings.bAdultMode = 0;
    Frames(6); // quiet before the screens
    const size_t launched = chip->out.size() / 2;
    wrapper_Launch(WRAPPER_STATE_GAME);
    std::vector<size_t> confirms;
    auto confirm = [&]
    {
        Frames(20); // past the lock-out, the cursor settled
        Controls_InputState.nEdges |= CONTROLS_THROTTLE_PRESSED;
        confirms.push_back(chip->out.size() / 2);
        Frames(1);
    };
    confirm();
    ASSERT_TRUE(Until(WRAPPER_STATE_TRACK, 10));
    confirm();
    ASSERT_TRUE(Until(WRAPPER_STATE_TRUCK, 10));
    confirm();
    ASSERT_TRUE(Until(WRAPPER_STATE_TRANNY, 25));
    Controls_InputState.fWheel = 0.6f; // manual
    confirm();
    ASSERT_TRUE(Until(WRAPPER_STATE_WAIT, 25));
    Frames(10);
    mproc_KillAll(WRAPPER_CLASS, WRAPPER_CLASS);
    const std::string path = dir + "/selection_sounds.wav";
    ASSERT_EQ(0, plat_SoundOutOpen(("wav:" + path).c_str()));
    plat_SoundOutWrite(chip->out.data(), (int)(chip->out.size() / 2));
    plat_SoundOutClose();
    WavFile wav;
    ASSERT_TRUE(ReadWavFile(path, &wav));
    ASSERT_EQ(2, wav.channels);
    const size_t end = wav.samples.size() / 2, quarter = (size_t)wav.rate / 4;
    EXPECT_LT(_DsLevel(wav, 0, launched), 50.0) << "quiet before the screens, in " << path;
    // The music from the game screen on: every quarter second after its first is heard.
    for (size_t at = launched + quarter; at + quarter <= end; at += quarter)
        EXPECT_GT(_DsLevel(wav, at, at + quarter), 300.0)
            << "at " << (double)at / wav.rate << " s, in " << path;
    // Each of the four confirms: its sweep within a quarter second of the press.
    ASSERT_EQ(4u, confirms.size());
    for (size_t i = 0; i < confirms.size(); i++)
        EXPECT_TRUE(_DsSweepStarts(wav, confirms[i], confirms[i] + quarter))
            << "confirm " << i << " at " << (double)confirms[i] / wav.rate << " s, in " << path;
    // A stretch with no confirm has no sweep: the music and voices alone.
    EXPECT_FALSE(_DsSweepStarts(wav, launched + quarter, launched + 2 * quarter)) << path;
}

// The test switch seen in the frame the start button launches the screens ends the game before its music
// had a voice. The start-up cycle then closes the game (its modules, the sound driver) and starts the next
// (the driver, the sound modules, the volume profiles, the game's modules): the next game's screens play
// their music from the game screen on.
TEST_F(DemoSelectionSound, TheNextGamesScreensPlayTheMusicAfterAGameClosedAsTheyLaunched)
{
    OperatorSettings.bAdultMode = 0;
    wrapper_Launch(WRAPPER_STATE_GAME);
    mproc_KillAll(WRAPPER_CLASS, WRAPPER_CLASS);
    gameinit_ModuleClose();
    ASSERT_EQ(0, dsound_UnInitDS());
    ASSERT_EQ(0, dsound_InitDS(8192, 44100, 0));
    chip->Frames(11);
    ASSERT_EQ(1, sample_ModuleInit());
    ASSERT_EQ(1, sound_ModuleInit());
    sound_Enable(1);
    ASSERT_EQ(0, sound_LoadAllSysinfo());
    ASSERT_EQ(1, gameinit_ModuleInit());
    const size_t launched = chip->out.size() / 2, quarter = 48000 / 4;
    wrapper_Launch(WRAPPER_STATE_GAME);
    Frames(60);
    for (size_t at = launched + quarter; at + quarter <= chip->out.size() / 2; at += quarter)
    {
        double sum = 0.0;
        for (size_t i = at; i < at + quarter; i++)
            sum += (double)chip->out[2 * i] * chip->out[2 * i];
        EXPECT_GT(std::sqrt(sum / (double)quarter), 300.0) << "the music at " << (double)at / 48000 << " s";
    }
}
} // namespace
