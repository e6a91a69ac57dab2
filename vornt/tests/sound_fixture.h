// A test fixture for the sound manager on a simulated chip.
//
// Test fixture for the sound manager: the voice layer on a simulated chip, three samples in the bank, and
// helpers reading what the chip plays and which channels hold sounds.
#pragma once

#include "testsupport/lowtest.h"
#include "testsupport/ds1bench.h"
#include "vornt/sound/sound.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

// Adds samples at rate to the bank under id, without an archive.
inline void AddSample(uint32_t id, LowVector<int16_t>& data, uint32_t rate)
{
    Sample_t r = {};
    r.nSampleId = id;
    r.nSampleRate = rate;
    r.nSampleSize = (uint32_t)(2 * data.size());
    ASSERT_GT(sample_Add(&r, 1, data.data()), 0);
}

constexpr uint32_t kTone = 0x101;    // 1000 samples, a tone
constexpr uint32_t kSilence = 0x102; // 4000 samples of silence
constexpr uint32_t kLongTone = 0x103;

// The voice layer on a simulated chip with the sample bank and the sound manager started and enabled, for
// fixtures of their own.
struct SoundRig
{
    void Start()
    {
        bench.reset(new Ds1Bench());
        ASSERT_EQ(0, dsound_InitDS(8192, 44100, 0));
        bench->Frames(11);
        ASSERT_EQ(1, sample_ModuleInit());
        ASSERT_EQ(1, sound_ModuleInit());
        sound_Enable(1);
    }
    void Stop()
    {
        dsound_UnInitDS();
        bench.reset();
    }
    // Runs chip frames and returns the loudest output sample of them.
    int Loudest(int frames)
    {
        size_t from = bench->out.size();
        bench->Frames(frames);
        int peak = 0;
        for (size_t i = from; i < bench->out.size(); i++)
            peak = std::max(peak, std::abs((int)bench->out[i]));
        return peak;
    }

    std::unique_ptr<Ds1Bench> bench;
};

class SoundTest : public LowTest, public SoundRig
{
  protected:
    void SetUp() override
    {
        Start();
        AddSample(kTone, tone, 22050);
        AddSample(kSilence, silence, 22050);
        AddSample(kLongTone, longTone, 22050);
    }
    void TearDown() override
    {
        Stop();
    }
    static uint32_t HeldChannels()
    {
        uint32_t m = 0;
        for (int c = 0; c < SOUND_NUM_CHANNELS; c++)
            if (Sound_apChannel[c])
                m |= 1u << c;
        return m;
    }

    LowVector<int16_t> tone = LowVector<int16_t>(1000, 0);
    LowVector<int16_t> silence = LowVector<int16_t>(4000, 0);
    LowVector<int16_t> longTone = LowVector<int16_t>(4000, 0);

  public:
    SoundTest()
    {
        for (size_t i = 0; i < tone.size(); i++)
            tone[i] = (i / 10) % 2 ? 12000 : -12000;
        for (size_t i = 0; i < longTone.size(); i++)
            longTone[i] = (i / 25) % 2 ? 9000 : -9000;
    }
};
