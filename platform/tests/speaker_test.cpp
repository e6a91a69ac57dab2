// Tests of the PC speaker model.
//
// The PC speaker model: the timer's counter 2 and the speaker gate on their ports, the record of tones with
// their times, and the tone in the sound output.
#include "platform/clock/clock.h"
#include "testsupport/lowtest.h"
#include "platform/ets/ets.h"
#include "platform/host/sound.h"
#include "platform/hw/speaker.h"
#include "testsupport/temproot.h"
#include "testsupport/wavfile.h"

#include <gtest/gtest.h>

#include <vector>

class SpeakerTest : public LowTest
{
  protected:
    void SetUp() override
    {
        plat_ClockInit(PLATCLOCK_MANUAL);
        plat_SpeakerStart();
    }
    void TearDown() override
    {
        plat_SpeakerStop();
    }
    // As a program sounds a tone: counter 2 in square-wave mode, the period, gate and speaker on.
    static void ToneOn(unsigned period)
    {
        outp(0x43, 0xB6);
        outp(0x42, (uint8_t)(period & 0xFF));
        outp(0x42, (uint8_t)(period >> 8));
        outp(0x61, inp(0x61) | 3);
    }
    static void ToneOff()
    {
        outp(0x61, inp(0x61) & ~3);
    }
};

TEST_F(SpeakerTest, SoundsWhileGateAndSpeakerAreOn)
{
    EXPECT_EQ(0, plat_SpeakerHertz());
    ToneOn(PLAT_PIT_HZ / 880);
    EXPECT_EQ(PLAT_PIT_HZ / (PLAT_PIT_HZ / 880), plat_SpeakerHertz());
    ToneOff();
    EXPECT_EQ(0, plat_SpeakerHertz());
    // Only both bits sound it; the other bits of port 0x61 are kept.
    outp(0x61, 0xF0 | 1);
    EXPECT_EQ(0, plat_SpeakerHertz());
    EXPECT_EQ(0xF1, inp(0x61));
    outp(0x61, 0xF0 | 3);
    EXPECT_NE(0, plat_SpeakerHertz());
}

TEST_F(SpeakerTest, RecordsEachChangeWithItsTime)
{
    plat_ClockAdvanceNs(1000000);
    ToneOn(1356); // 879 Hz
    plat_ClockAdvanceNs(250000000);
    ToneOn(1807); // a new period while sounding: 660 Hz
    plat_ClockAdvanceNs(25000000);
    ToneOff();
    ToneOff(); // no change: not recorded
    const std::vector<PlatSpeakerChange_t> changes = plat_SpeakerChanges();
    ASSERT_EQ(3u, changes.size());
    EXPECT_EQ(1000000u, changes[0].nAtNs);
    EXPECT_EQ(879, changes[0].nHertz);
    EXPECT_EQ(251000000u, changes[1].nAtNs);
    EXPECT_EQ(660, changes[1].nHertz);
    EXPECT_EQ(276000000u, changes[2].nAtNs);
    EXPECT_EQ(0, changes[2].nHertz);
    plat_SpeakerClearChanges();
    EXPECT_TRUE(plat_SpeakerChanges().empty());
}

TEST_F(SpeakerTest, ToneIsMixedIntoTheSoundOutput)
{
    TempRoot root;
    const std::string path = root.path() + "/speaker.wav";
    ASSERT_EQ(0, plat_SoundOutOpen(("wav:" + path).c_str()));
    std::vector<int16_t> quiet(2 * 480, 0);
    plat_SoundOutWrite(quiet.data(), 480); // silent speaker: unchanged
    ToneOn(PLAT_PIT_HZ / 1000);
    plat_SoundOutWrite(quiet.data(), 480); // 10 ms of a 1 kHz square wave
    plat_SoundOutClose();
    WavFile wav;
    ASSERT_TRUE(ReadWavFile(path, &wav));
    ASSERT_EQ(2u * 960, wav.samples.size());
    for (int i = 0; i < 2 * 480; i++)
        ASSERT_EQ(0, wav.samples[i]);
    int changes = 0;
    for (int i = 2 * 480; i < 2 * 960; i += 2)
    {
        ASSERT_NE(0, wav.samples[i]);
        ASSERT_EQ(wav.samples[i], wav.samples[i + 1]); // both sides
        if (i > 2 * 480 && wav.samples[i] != wav.samples[i - 2])
            changes++;
    }
    EXPECT_NEAR(19, changes, 1); // two edges per period, ten periods
}
