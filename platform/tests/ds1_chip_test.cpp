// The DS-1 chip model's insides: codec handshake, start conditions, frame engine, output stage.
#include "testsupport/lowtest.h"
#include "platform/hw/ds1_chip.h"
#include "platform/sys/ref32.h"
#include "testsupport/fourier.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{
const uint32_t kUnity = 0x40000000;    // envelope; filter K and Q that pass 48 kHz samples unchanged
const uint32_t kFullGain = 0x7FFE0000; // the driver's gain for 65535 at master 65535

uint32_t Bus(const void* p)
{
    return ref32_Word(p); // the chip reads low memory
}

// What the engine adds for one sample s at a slot gain.
int32_t Contribution(int16_t s, uint32_t gain, uint32_t env = kUnity)
{
    int64_t e = ((int64_t)s * ((int32_t)env >> 14)) >> 16;
    return (int32_t)((e * ((int32_t)gain >> 15)) >> 16);
}

struct ChipFixture : LowTest
{
    Ds1Config_t config;
    Ds1Chip* chip;
    alignas(16) uint32_t table[33] = {};
    alignas(16) uint8_t slots[32][2][128] = {};
    LowVector<int16_t> out = LowVector<int16_t>(512);

    ChipFixture()
    {
        plat_Ds1DefaultConfig(&config);
        chip = new Ds1Chip(config);
        table[0] = 32;
    }
    ~ChipFixture() override
    {
        delete chip;
    }

    void LoadCode()
    {
        for (int i = 0; i < DS1_DSP_CODE_WORDS; i++)
            chip->Write(DS1_REG_DSP_CODE + 4 * i, 0, 4);
        for (int i = 0; i < DS1_CTRL_CODE_WORDS; i++)
            chip->Write(DS1_REG_CTRL_CODE + 4 * i, 0, 4);
    }
    void Start()
    {
        LoadCode();
        chip->Write(DS1_REG_CONFIG, 1, 4);
        chip->Write(DS1_REG_PLAY_CTRL_BASE, Bus(table), 4);
        chip->Write(DS1_REG_DAC_VOLUME, 0x3FFF3FFF, 4);
        chip->codec[0x02 >> 1] = 0;
        chip->codec[0x18 >> 1] = 0x0808;
        chip->Write(DS1_REG_MODE, 3, 4);
    }
    static void Set(uint8_t* slot, int field, uint32_t v)
    {
        memcpy(slot + field, &v, 4);
    }
    static uint32_t Get(const uint8_t* slot, int field)
    {
        uint32_t v;
        memcpy(&v, slot + field, 4);
        return v;
    }
    // Sets voice v up in both banks as the driver does and makes it sound.
    void Voice(int v, const int16_t* data, uint32_t n, uint32_t delta, uint32_t passCount = 1,
               uint32_t left = kFullGain, uint32_t right = kFullGain, uint32_t k = kUnity,
               uint32_t q = kUnity)
    {
        for (int b = 0; b < 2; b++)
        {
            uint8_t* s = slots[v][b];
            memset(s, 0, 128);
            Set(s, DS1_SLOT_PASS_COUNT, passCount);
            Set(s, DS1_SLOT_BASE, Bus(data));
            Set(s, DS1_SLOT_LOOP_END, n);
            Set(s, DS1_SLOT_DELTA_END, delta);
            Set(s, DS1_SLOT_DELTA, delta);
            Set(s, DS1_SLOT_ENV_END, kUnity);
            Set(s, DS1_SLOT_K, k);
            Set(s, DS1_SLOT_K_END, k);
            Set(s, DS1_SLOT_Q, q);
            Set(s, DS1_SLOT_LEFT_END, left);
            Set(s, DS1_SLOT_RIGHT_END, right);
        }
        table[1 + v] = Bus(slots[v][0]);
    }
    bool Frame()
    {
        return chip->Frame(out.data());
    }
};

uint16_t CodecRead(Ds1Chip* chip, int reg, int* polls)
{
    chip->Write(DS1_REG_AC97_CMD_ADDR, reg | 0x8000, 2);
    for (*polls = 1; *polls <= 1000; ++*polls)
        if (!(chip->Read(DS1_REG_AC97_STAT_ADDR, 2) & 0x8000))
            return (uint16_t)chip->Read(DS1_REG_AC97_STAT_DATA, 2);
    return 0xFFFF;
}
} // namespace

TEST_F(ChipFixture, CodecAnswersAfterAFewPollsAndAnAbsentCodecNever)
{
    int polls;
    EXPECT_EQ(0x8000, CodecRead(chip, 0x02, &polls));
    EXPECT_LE(polls, 5);
    EXPECT_EQ(0x8808, CodecRead(chip, 0x18, &polls));

    // A write: address first, then the data, then the driver polls.
    chip->Write(DS1_REG_AC97_CMD_ADDR, 0x18, 2);
    chip->Write(DS1_REG_AC97_CMD_DATA, 0x0808, 2);
    while (chip->Read(DS1_REG_AC97_STAT_ADDR, 2) & 0x8000)
        ;
    EXPECT_EQ(0x0808, chip->codec[0x18 >> 1]);

    config.bCodecAbsent = 1;
    Ds1Chip absent(config);
    EXPECT_EQ(0xFFFF, CodecRead(&absent, 0x02, &polls));
}

TEST_F(ChipFixture, EngineRunsOnlyWhenEnabledStartedLoadedAndGivenATable)
{
    int16_t ramp[4] = {100, 200, 300, 400};
    Voice(0, ramp, 4, 0x10000000);
    EXPECT_FALSE(Frame());
    Start();
    EXPECT_TRUE(chip->Running());

    struct Case
    {
        const char* what;
        uint32_t reg, value;
    } cases[] = {
        {"disabled", DS1_REG_CONFIG, 0},
        {"stopped", DS1_REG_MODE, 2},
        {"no table", DS1_REG_PLAY_CTRL_BASE, 0},
        {"reset: code gone", DS1_REG_MODE, 0x10003},
    };
    for (const Case& c : cases)
    {
        Start();
        chip->Write(c.reg, c.value, 4);
        EXPECT_FALSE(Frame()) << c.what;
        EXPECT_EQ(0, out[0]) << c.what;
        EXPECT_FALSE(chip->IrqLevel()) << c.what;
    }
}

TEST_F(ChipFixture, FrameSwapsBanksRaisesItsInterruptAndWritesProgressIntoTheOtherBank)
{
    LowVector<int16_t> data(1000, 1000);
    Voice(3, data.data(), 1000, 0x10000000, 0);
    Start();
    EXPECT_EQ(0u, chip->Read(DS1_REG_CONTROL_SELECT, 4));
    ASSERT_TRUE(Frame());
    EXPECT_EQ(1u, chip->Read(DS1_REG_CONTROL_SELECT, 4));
    EXPECT_EQ(0x80000000u, chip->Read(DS1_REG_STATUS, 4));
    EXPECT_TRUE(chip->IrqLevel());
    EXPECT_EQ(0u, Get(slots[3][0], DS1_SLOT_START)) << "the bank read keeps its state";
    EXPECT_EQ(256u, Get(slots[3][1], DS1_SLOT_START));
    EXPECT_EQ(1u, Get(slots[3][1], DS1_SLOT_FRAME_COUNT));

    chip->Write(DS1_REG_STATUS, 0x80000000u, 4);
    EXPECT_FALSE(chip->IrqLevel());
    ASSERT_TRUE(Frame()); // reads bank 1, writes bank 0
    EXPECT_EQ(512u, Get(slots[3][0], DS1_SLOT_START));
    EXPECT_EQ(0u, chip->Read(DS1_REG_CONTROL_SELECT, 4));

    chip->Write(DS1_REG_MODE, 1, 4); // frame interrupt off
    ASSERT_TRUE(Frame());
    EXPECT_FALSE(chip->IrqLevel());
}

// Sample-exact output for one voice with the filter open (K and Q 1.0): rate (pitch step), loops and the pass
// count, gains per side. Between two samples the voice plays the straight line between them, from the last
// sample to the first again while it loops; the last sample of the last pass is held to its end.
TEST_F(ChipFixture, MixesOneVoiceSampleExactly)
{
    LowVector<int16_t> ramp(100);
    for (int i = 0; i < 100; i++)
        ramp[i] = (int16_t)(100 * i - 4000);
    const uint32_t halfGain = 0x3FFF0000;
    struct Case
    {
        const char* what;
        uint32_t delta, passCount;
        uint64_t step; // samples per output sample in 1/4
        int played;    // output samples before the end (256: none)
        uint32_t passesAfter, statusAfter;
    } cases[] = {
        {"48 kHz once", 0x10000000, 1, 4, 100, 1, 1},     {"24 kHz once", 0x08000000, 1, 2, 200, 1, 1},
        {"96 kHz twice", 0x20000000, 2, 8, 100, 2, 1},    {"48 kHz three times", 0x10000000, 3, 4, 256, 2, 0},
        {"48 kHz for ever", 0x10000000, 0, 4, 256, 2, 0}, {"24 kHz for ever", 0x08000000, 0, 2, 256, 1, 0},
    };
    for (const Case& c : cases)
    {
        Voice(0, ramp.data(), 100, c.delta, c.passCount, kFullGain, halfGain);
        Start();
        ASSERT_TRUE(Frame());
        for (int i = 0; i < 256; i++)
        {
            int16_t s = 0;
            if (i < c.played)
            {
                const uint64_t at = i * c.step; // in quarter samples
                const uint64_t idx = at / 4 % 100, pass = at / 400;
                const int a = ramp[idx];
                const bool lastPass = c.passCount && pass + 1 >= c.passCount;
                const int b = idx + 1 < 100 ? ramp[idx + 1] : lastPass ? a : ramp[0];
                s = (int16_t)(a + (b - a) * (int)(at % 4) / 4); // the ramp's halves are whole numbers
            }
            ASSERT_EQ(Contribution(s, kFullGain), out[2 * i]) << c.what << " sample " << i;
            ASSERT_EQ(Contribution(s, halfGain), out[2 * i + 1]) << c.what << " sample " << i;
        }
        EXPECT_EQ(c.passesAfter, Get(slots[0][1], DS1_SLOT_PASSES)) << c.what;
        EXPECT_EQ(c.statusAfter, Get(slots[0][1], DS1_SLOT_STATUS)) << c.what;
        chip->Write(DS1_REG_MODE, 0x10000, 4);
    }
}

// The converted reference: what a voice repeating its samples plays at 48 kHz, in double precision, at a step
// of step samples. Each output sample is the straight line between the samples around the play position,
// low-passed by two one-pole stages of cutoff coefficient K, the first fed back by (1 - Q) times the stages'
// difference, and scaled by the slot gain.
std::vector<double> ConvertedReference(const LowVector<int16_t>& data, double step, double K, double Q,
                                       int count, uint32_t gain)
{
    std::vector<double> out;
    double d1 = 0.0, d2 = 0.0;
    const size_t n = data.size();
    for (int i = 0; i < count; i++)
    {
        const double at = (double)i * step;
        const size_t idx = (size_t)at % n;
        const double x = data[idx] + (data[(idx + 1) % n] - data[idx]) * (at - std::floor(at));
        d1 += K * (x - d1 + (1.0 - Q) * (d1 - d2));
        d2 += K * (d1 - d2);
        out.push_back(d2 * (double)((int32_t)gain >> 15) / 65536.0);
    }
    return out;
}

double Db(double ratio)
{
    return 10.0 * std::log10(ratio);
}

// A tone of a sample bank's rate and one of half that rate, each played by a lone voice with the filter K and
// Q the driver writes for its rate: the chip's output follows the converted reference within two steps of the
// output, the images of the samples above half their rate fall at least 30 dB below the tone, and a sample
// repeats the one before it only at the tone's turns, never in the runs a held sample makes. The same voice
// played again gives the same bits.
TEST_F(ChipFixture, ConvertsATonesRateAndFiltersItsImagesAway)
{
    struct Case
    {
        int rate;
        double hz;
        uint32_t delta, k, q; // the driver's pitch step and filter for the rate
    } cases[] = {
        {22050, 3000.0, 0x07599900, 0x35A10000, 0x31C90000},
        {11025, 1500.0, 0x03ACCC00, 0x20930000, 0x31770000},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.rate);
        // 64 whole periods of the tone, so that the repeating voice plays it without a seam.
        const int n = (int)std::lround(c.rate / c.hz * 64);
        LowVector<int16_t> tone(n);
        for (int i = 0; i < n; i++)
            tone[i] = (int16_t)std::lround(20000.0 * std::sin(2.0 * M_PI * 64.0 * i / n));
        const int frames = 40;
        std::vector<int16_t> left[2];
        for (int run = 0; run < 2; run++)
        {
            Voice(0, tone.data(), n, c.delta, 0, kFullGain, kFullGain, c.k, c.q);
            Start();
            for (int f = 0; f < frames; f++)
            {
                ASSERT_TRUE(Frame());
                for (int i = 0; i < 256; i++)
                    left[run].push_back(out[2 * i]);
            }
            chip->Write(DS1_REG_MODE, 0x10000, 4);
        }
        EXPECT_EQ(left[0], left[1]) << "the same bits every time";

        // The reference steps as the driver's pitch step does, a little short of rate / 48000.
        const std::vector<double> expected =
            ConvertedReference(tone, (double)c.delta / (1 << 28), (double)c.k / kUnity, (double)c.q / kUnity,
                               frames * 256, kFullGain);
        int worst = 0;
        for (size_t i = 0; i < expected.size(); i++)
            worst = std::max(worst, (int)std::ceil(std::fabs(expected[i] - left[0][i])));
        EXPECT_LE(worst, 2) << "the chip follows the converted reference";

        const std::vector<std::complex<double>> x = fourier_Windowed(left[0], left[0].size() - 8192, 8192);
        const double played = fourier_BandEnergy(x, 48000, c.hz - 200, c.hz + 200);
        const double images = fourier_BandEnergy(x, 48000, c.rate / 2.0, 24000);
        EXPECT_LT(Db(images / played), -30.0) << "images above " << c.rate / 2 << " Hz";
        // A sample repeats the one before it only where the tone turns, as the tone itself does there.
        const std::vector<int16_t>& y = left[0];
        int repeats = 0;
        for (size_t i = 2; i + 1 < y.size(); i++)
            repeats += y[i] == y[i - 1] && (long long)(y[i - 2] - y[i]) * (y[i + 1] - y[i]) <= 0;
        EXPECT_EQ(0, repeats) << "samples repeating the one before them between the tone's turns";
    }
}

TEST_F(ChipFixture, EndedSlotsStaySilentAndVoicesAddUpAndClamp)
{
    LowVector<int16_t> loud(512, 30000), quiet(512, -50);
    Voice(0, loud.data(), 512, 0x10000000, 0);
    Voice(1, loud.data(), 512, 0x10000000, 0);
    Voice(2, quiet.data(), 512, 0x10000000, 0);
    Start();
    ASSERT_TRUE(Frame());
    EXPECT_EQ(32767, out[0]);
    Set(slots[0][1], DS1_SLOT_STATUS, 1);
    ASSERT_TRUE(Frame());
    EXPECT_EQ(Contribution(30000, kFullGain) + Contribution(-50, kFullGain), out[0]);
    EXPECT_EQ(1u, Get(slots[0][0], DS1_SLOT_STATUS)) << "an ended slot carries its status over";
}

TEST_F(ChipFixture, OutputStageAppliesDacVolumeAndCodecGains)
{
    LowVector<int16_t> data(512, 8000);
    Voice(0, data.data(), 512, 0x10000000, 0, kFullGain, kFullGain);
    const int32_t full = Contribution(8000, kFullGain);
    struct Case
    {
        const char* what;
        uint32_t dac;
        uint16_t master, pcm;
        int32_t left, right;
    } cases[] = {
        {"full", 0x3FFF3FFF, 0x0000, 0x0808, full, full},
        {"dac halves", 0x00003FFF, 0x0000, 0x0808, full, 0},
        {"master muted", 0x3FFF3FFF, 0x8000, 0x0808, 0, 0},
        {"pcm muted", 0x3FFF3FFF, 0x0000, 0x8808, 0, 0},
        {"left -6 dB", 0x3FFF3FFF, 0x0400, 0x0808, (int32_t)lrint(full * 0.501187), full},
    };
    for (const Case& c : cases)
    {
        Start();
        chip->Write(DS1_REG_DAC_VOLUME, c.dac, 4);
        chip->codec[0x02 >> 1] = c.master;
        chip->codec[0x18 >> 1] = c.pcm;
        ASSERT_TRUE(Frame());
        EXPECT_NEAR(c.left, out[0], 1) << c.what;
        EXPECT_NEAR(c.right, out[1], 1) << c.what;
    }
}

// Five loud voices make a mix whose product with the DAC volume needs more than 32 bits; with the master
// 48 dB down it still reaches the output, scaled as the 64-bit formula says. Without a sounding voice the
// output is silence through any volume.
TEST_F(ChipFixture, LoudMixesScaleExactlyAndNoVoiceIsSilenceThroughAnyGain)
{
    LowVector<int16_t> loud(512, 30000);
    for (int v = 0; v < 5; v++)
        Voice(v, loud.data(), 512, 0x10000000, 0);
    const int64_t mix = 5 * (int64_t)Contribution(30000, kFullGain);
    const int64_t dac = 0x3FFE;
    ASSERT_GT(mix * dac, (int64_t)INT32_MAX) << "the case needs the wide product";
    const double gain = std::pow(10.0, 1.5 * (0 - 32) / 20.0);
    struct Case
    {
        const char* what;
        int voices;
        int16_t expected;
    } cases[] = {
        {"five loud voices", 5, (int16_t)std::lrint((double)(mix * dac / 0x3FFF) * gain)},
        {"no voice", 0, 0},
    };
    for (const Case& c : cases)
    {
        Start();
        table[0] = (uint32_t)c.voices;
        chip->Write(DS1_REG_DAC_VOLUME, 0x3FFE3FFE, 4);
        chip->codec[0x02 >> 1] = 0x2020;
        ASSERT_TRUE(Frame()) << c.what;
        for (int i = 0; i < 512; i++)
            ASSERT_EQ(c.expected, out[i]) << c.what << " sample " << i;
    }
}

TEST_F(ChipFixture, BadSlotsAreCountedAndPlaySilence)
{
    int16_t data[4] = {1, 2, 3, 4};
    Voice(0, data, 4, 0x10000000, 0);
    Voice(1, data, 4, 0x10000000, 0);
    Set(slots[0][0], DS1_SLOT_FORMAT, 0x10000); // stereo: not supported
    Set(slots[1][0], DS1_SLOT_BASE, 0);
    Start();
    ASSERT_TRUE(Frame());
    EXPECT_EQ(0, out[0]);
    EXPECT_EQ(1u, chip->stats.nFormatErrors);
    EXPECT_EQ(1u, chip->stats.nBusErrors);
}

TEST_F(ChipFixture, TraceFoldsInstructionMemoryRuns)
{
    std::string trace;
    chip->pTrace = &trace;
    chip->Write(DS1_REG_MODE, 0x10000, 4);
    LoadCode();
    chip->Write(DS1_REG_CONFIG, 1, 4);
    chip->TraceFlush();
    EXPECT_EQ("W32 0108 00010000\n"
              "W32 1000..107C 32 words\n"
              "W32 4000..6FFC 3072 words\n"
              "W32 0114 00000001\n",
              trace);
}

// Unheard frames make no samples, yet the driver reads back the same slots: positions, passes, status and
// frame counts, and the same counts of bad slots, frame after frame.
TEST_F(ChipFixture, UnheardFramesAdvanceTheSlotsAsHeardOnesDo)
{
    static int16_t ramp[300];
    for (int i = 0; i < 300; i++)
        ramp[i] = (int16_t)(i * 97 - 14000);
    struct VoiceCase
    {
        const char* what;
        uint32_t n, delta, passCount, k, q;
    };
    // clang-format off
    static const VoiceCase kCases[] = {
        // what                                 n    delta        passes k           q
        {"three passes, ending within a frame", 100, 0x1A000000u, 3,     kUnity,     kUnity},
        {"an endless loop at a fraction",       37,  0x0C800000u, 0,     kUnity,     kUnity},
        {"a one-shot through the filter",       300, 0x03333333u, 1,     0x20000000, 0x30000000},
        {"several wraps a sample",              3,   0x50000000u, 40,    kUnity,     kUnity},
        {"a frame up to the loop end",          256, 0x10000000u, 2,     kUnity,     kUnity},
        {"a frame just past the loop end",      255, 0x10000000u, 2,     kUnity,     kUnity},
    };
    // clang-format on
    const int kVoices = (int)(sizeof kCases / sizeof kCases[0]), kFrames = 8;
    struct Seen
    {
        bool ran;
        uint32_t bank, formatErrors, busErrors;
        std::vector<uint8_t> slots;
    };
    auto run = [&](bool heard, bool* anySound)
    {
        delete chip;
        chip = new Ds1Chip(config);
        memset(slots, 0, sizeof slots);
        for (int v = 0; v < kVoices; v++)
        {
            const VoiceCase& c = kCases[v];
            Voice(v, ramp, c.n, c.delta, c.passCount, kFullGain, kFullGain, c.k, c.q);
        }
        Voice(kVoices, ramp, 4, 0x10000000, 0);
        Set(slots[kVoices][0], DS1_SLOT_BASE, 0); // a bad slot is counted either way
        Set(slots[kVoices][1], DS1_SLOT_BASE, 0);
        Start();
        std::vector<Seen> seen;
        *anySound = false;
        for (int f = 0; f < kFrames; f++)
        {
            Seen s;
            s.ran = chip->Frame(out.data(), heard);
            s.bank = chip->Read(DS1_REG_CONTROL_SELECT, 4);
            s.formatErrors = chip->stats.nFormatErrors;
            s.busErrors = chip->stats.nBusErrors;
            s.slots.assign(&slots[0][0][0], &slots[0][0][0] + sizeof slots);
            seen.push_back(s);
            *anySound |= std::any_of(out.begin(), out.end(), [](int16_t x) { return x != 0; });
        }
        return seen;
    };
    bool heardSound, unheardSound;
    const std::vector<Seen> heard = run(true, &heardSound), unheard = run(false, &unheardSound);
    EXPECT_TRUE(heardSound);
    EXPECT_FALSE(unheardSound) << "unheard frames are silence";
    for (int f = 0; f < kFrames; f++)
    {
        EXPECT_TRUE(unheard[f].ran);
        EXPECT_EQ(heard[f].bank, unheard[f].bank) << "frame " << f;
        EXPECT_EQ(heard[f].formatErrors, unheard[f].formatErrors) << "frame " << f;
        EXPECT_EQ(heard[f].busErrors, unheard[f].busErrors) << "frame " << f;
        for (int v = 0; v < kVoices; v++)
            for (int b = 0; b < 2; b++)
            {
                const size_t at = ((size_t)v * 2 + (size_t)b) * 128;
                EXPECT_TRUE(std::equal(heard[f].slots.begin() + at, heard[f].slots.begin() + at + 128,
                                       unheard[f].slots.begin() + at))
                    << kCases[v].what << ", frame " << f << ", bank " << b;
            }
    }
    // The cases reach what they are for: a voice ended by its passes, one still looping.
    EXPECT_EQ(1u, Get(slots[0][kFrames % 2], DS1_SLOT_STATUS) & 1);
    EXPECT_EQ(0u, Get(slots[1][kFrames % 2], DS1_SLOT_STATUS) & 1);
    EXPECT_EQ(1u, Get(slots[3][kFrames % 2], DS1_SLOT_STATUS) & 1);
}
