// The DS-1 chip's own clock under simulated time: one frame of 256 samples every 256/48000 s.
#include "platform/clock/clock.h"
#include "platform/ets/ets.h"
#include "platform/host/sound.h"
#include "platform/hw/ds1.h"
#include "platform/win32/win32.h"
#include "testsupport/temproot.h"
#include "testsupport/wavfile.h"

#include <gtest/gtest.h>

TEST(Ds1Clock, ClocksFramesOnPlatformTimeIntoTheSoundOutput)
{
    TempRoot root;
    plat_ClockInit(PLATCLOCK_SIMULATED);
    plat_PciReset();
    plat_IrqReset();
    ASSERT_EQ(0, plat_Ds1Install(nullptr));
    std::string path = root.path() + "/clock.wav";
    ASSERT_EQ(0, plat_SoundOutOpen(("wav:" + path).c_str()));
    uint64_t start = plat_ClockNowNs();
    plat_Ds1StartClock();
    plat_Ds1StartClock(); // once is enough
    Sleep(1000);
    plat_Ds1StopClock();
    plat_SoundOutClose();
    plat_Ds1Remove();
    EXPECT_GE(plat_ClockNowNs() - start, 1000000000ull);

    // Frames end at 5.333 ms, 10.667 ms, ...: 187 of them within the second. The chip was not started,
    // so they are silence.
    WavFile wav;
    ASSERT_TRUE(ReadWavFile(path, &wav));
    EXPECT_EQ(187u * 256 * 2, wav.samples.size());
    for (int16_t s : wav.samples)
        ASSERT_EQ(0, s);
}
