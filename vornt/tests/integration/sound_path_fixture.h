// A test fixture that runs the whole sound path in simulated time into a WAV file.
//
// Test fixture for the whole sound path under simulated time: the DS-1 driver on the simulated chip with its
// own clock and interrupts, played into a WAV file that is read back when the test finishes.
#pragma once

#include "platform/clock/clock.h"
#include "platform/ets/ets.h"
#include "platform/host/sound.h"
#include "platform/hw/msr.h"
#include "platform/win32/win32.h"
#include "testsupport/ds1bench.h"
#include "testsupport/soundchip.h"
#include "testsupport/temproot.h"
#include "testsupport/wavfile.h"
#include "vornt/sound/dsound.h"
#include "vornt/sound/sound.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

struct SoundPath : ::testing::Test
{
    TempRoot root;
    std::string wavPath;
    std::vector<int16_t> left, right; // from the first sounding sample pair on
    size_t nLead = 0;                 // silent sample pairs before it

    void SetUp() override
    {
        plat_ClockInit(PLATCLOCK_SIMULATED);
        wavPath = root.path() + "/sound.wav";
        ASSERT_EQ(0, soundchip_Start(wavPath));
    }
    void TearDown() override
    {
        if (dsound_isInited)
            Finish();
    }
    // The sample bank and the sound manager started, and sound enabled, on the driver.
    static void StartManager()
    {
        ASSERT_EQ(1, sample_ModuleInit());
        ASSERT_EQ(1, sound_ModuleInit());
        sound_Enable(1);
    }
    // Stops the driver and the chip and reads back what was played.
    void Finish()
    {
        soundchip_Stop();
        WavFile wav;
        ASSERT_TRUE(ReadWavFile(wavPath, &wav));
        ASSERT_EQ(48000, wav.rate);
        ASSERT_EQ(2, wav.channels);
        size_t pairs = wav.samples.size() / 2;
        for (nLead = 0; nLead < pairs && !wav.samples[2 * nLead] && !wav.samples[2 * nLead + 1]; nLead++)
            ;
        for (size_t i = nLead; i < pairs; i++)
        {
            left.push_back(wav.samples[2 * i]);
            right.push_back(wav.samples[2 * i + 1]);
        }
        EXPECT_EQ(0u, nLead % PLAT_DS1_FRAME_SAMPLES) << "sounds start at a chip frame";
    }
    // A buffer over samples at rate, bound to a new cookie.
    static dsound_Cookie_t* Cookie(int index, const Ds1Samples& s, int rate)
    {
        EXPECT_EQ(0, dsound_AllocateSoundBuffer((void*)s.data(), 2 * (int)s.size(), rate, 0, 0, index));
        dsound_Cookie_t* c = dsound_GetPlayableCookie(index, -1);
        EXPECT_NE(nullptr, c);
        return c;
    }
    // The first n samples of a side (padded with silence).
    static std::vector<int16_t> First(std::vector<int16_t> side, size_t n)
    {
        side.resize(n);
        return side;
    }
};
