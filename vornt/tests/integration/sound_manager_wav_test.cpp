// Tests the sound manager all the way to the WAV output.
//
// The sound manager through the whole path to the WAV sink: a higher-priority sound pushes the twentieth
// sound off its channel, that one comes back when the other ends, and a group kill fades sounds out; a bank
// sample is converted to the chip's rate.
#include "vornt/tests/integration/sound_path_fixture.h"

#include "platform/sys/lowmem.h"
#include "testsupport/fourier.h"
#include "vornt/tests/sound_fixture.h"
#include "ymf/ymf.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr uint32_t kLow = 0x201;
constexpr uint32_t kHigh = 0x202;
constexpr uint32_t kQuiet = 0x203;

struct SoundManagerWav : SoundPath
{
    LowVector<int16_t> low = LowVector<int16_t>(4000, 1000);
    LowVector<int16_t> high = LowVector<int16_t>(2400, 3000);
    LowVector<int16_t> quiet = LowVector<int16_t>(1000, 0);

    void SetUp() override
    {
        SoundPath::SetUp();
        StartManager();
        AddSample(kLow, low, 48000);
        AddSample(kHigh, high, 48000);
        AddSample(kQuiet, quiet, 48000);
    }
    // A frame of the game: time passes, then the manager works.
    static void Frame(int ms)
    {
        Sleep(ms);
        sound_Work();
    }
    // What the left side plays for a sample value at a sound volume through category 4 and the main volume.
    static int16_t Level(int sample, float volume)
    {
        float v = volume * (float)sound_GetCategoryVolume(4) * (float)sound_GetMainVolume() / 65536.0f;
        return Ds1Bench::Scaled(sample, ymf_Gain((int)(v * 256.0f), 65535));
    }
};

// The levels one after the other, each with the length of its run, silence left out.
std::vector<std::pair<int16_t, size_t>> Runs(const std::vector<int16_t>& side)
{
    std::vector<std::pair<int16_t, size_t>> runs;
    for (int16_t v : side)
    {
        if (!v)
            continue;
        if (runs.empty() || runs.back().first != v)
            runs.push_back({v, 0});
        runs.back().second++;
    }
    return runs;
}
} // namespace

TEST_F(SoundManagerWav, AHigherPrioritySoundTakesTheTwentiethChannelAndGivesItBack)
{
    // Nineteen silent loops fill the channels ahead of the background, which holds the last one.
    sound_PlayEZ_DefaultChannelMask = SOUND_CHANNEL_BITS;
    for (int i = 0; i < SOUND_NUM_CHANNELS - 1; i++)
        ASSERT_NE(nullptr, sound_PlayEZ(kQuiet, 200, 128, 10, 0, nullptr));
    Sound_t* background = sound_PlayEZ(kLow, 200, 128, 5, 0, nullptr);
    ASSERT_NE(nullptr, background);
    Frame(0);
    ASSERT_TRUE(background->nInternalFlags & SOUND_INT_HAS_VOICE);
    int channel = background->nChannelAssigned;
    Frame(60);
    Sound_t* alert = sound_PlayEZ(kHigh, 200, 128, 200, 1, nullptr);
    sound_SetEZToDefaults();
    ASSERT_NE(nullptr, alert);
    Frame(0);
    EXPECT_EQ(alert, Sound_apChannel[channel]) << "the higher priority took the twentieth sound's channel";
    EXPECT_TRUE(background->nInternalFlags & SOUND_INT_ASLEEP);
    for (int i = 0; i < 6; i++)
        Frame(20);
    EXPECT_EQ(background, Sound_apChannel[channel]) << "back once the alert ended";
    EXPECT_EQ(background, sound_GetListed(SOUND_NUM_CHANNELS - 1));
    EXPECT_EQ(nullptr, sound_GetListed(SOUND_NUM_CHANNELS));
    Frame(60);

    EXPECT_EQ(0, sound_KillSoundsByGroupMask(1, 3));
    for (int i = 0; i < 4; i++)
        Frame(20);
    EXPECT_EQ(nullptr, sound_GetListed(0)) << "faded out and stopped";
    Sleep(40);
    Finish();

    // Non-positional sounds without a pan of their own play on the front speakers (left) only.
    EXPECT_TRUE(std::all_of(right.begin(), right.end(), [](int16_t v) { return v == 0; }));
    std::vector<std::pair<int16_t, size_t>> runs = Runs(left);
    std::vector<int16_t> levels;
    for (const auto& run : runs)
        levels.push_back(run.first);
    EXPECT_EQ((std::vector<int16_t>{Level(1000, 200), Level(3000, 200), Level(1000, 200), Level(1000, 133),
                                    Level(1000, 66)}),
              levels);
    ASSERT_EQ(5u, runs.size());
    // The alert plays once, whole: 2400 samples at pitch 128 (a shade above the sample's own rate).
    EXPECT_NEAR(2400.0 * 48000 / 48130, (double)runs[1].second, PLAT_DS1_FRAME_SAMPLES);
    EXPECT_EQ(0, left.back()) << "silent at the end";
}

// A sample of a bank's 22,050 Hz played as the game plays one (easy play, its own pitch): the chip converts
// it to 48 kHz instead of holding each sample for two or three of its own. A sample repeats the one before
// it only where the tone turns, and the images of the tone above 11,025 Hz stand at least 30 dB below it.
TEST(SoundManagerRate, ABankSampleIsConvertedToTheChipsRateNotHeld)
{
    plat_ClockInit(PLATCLOCK_SIMULATED);
    TempRoot root;
    const std::string wav = root.path() + "/tone.wav";
    ASSERT_EQ(0, soundchip_Start(wav));
    ASSERT_EQ(1, sample_ModuleInit());
    ASSERT_EQ(1, sound_ModuleInit());
    sound_Enable(1);
    const uint32_t id = 0x204;
    const int n = 22050; // a second of a 2,500 Hz tone
    LowVector<int16_t> tone(n);
    for (int i = 0; i < n; i++)
        tone[i] = (int16_t)std::lround(16000.0 * std::sin(2.0 * M_PI * 2500.0 * i / 22050.0));
    AddSample(id, tone, 22050);
    ASSERT_NE(nullptr, sound_PlayEZ(id, 255, 128, 255, 1, nullptr));
    for (int i = 0; i < 10; i++)
    {
        Sleep(33);
        sound_Work();
    }
    soundchip_Stop();
    WavFile played;
    ASSERT_TRUE(ReadWavFile(wav, &played));
    std::vector<int16_t> left;
    for (size_t i = 0; i < played.samples.size(); i += 2)
        left.push_back(played.samples[i]);
    const auto start = std::find_if(left.begin(), left.end(), [](int16_t v) { return v != 0; });
    ASSERT_GT(left.end() - start, 12000) << "the tone plays";
    const std::vector<int16_t> y(start, start + 12000);

    int repeats = 0;
    for (size_t i = 2; i + 1 < y.size(); i++)
        repeats += y[i] == y[i - 1] && (long long)(y[i - 2] - y[i]) * (y[i + 1] - y[i]) <= 0;
    EXPECT_EQ(0, repeats) << "samples repeating the one before them between the tone's turns";
    const std::vector<std::complex<double>> x = fourier_Windowed(y, y.size() - 8192, 8192);
    const double atTone = fourier_BandEnergy(x, 48000, 2300, 2700);
    const double images = fourier_BandEnergy(x, 48000, 11025, 24000);
    EXPECT_LT(10.0 * std::log10(images / atTone), -30.0);
}
