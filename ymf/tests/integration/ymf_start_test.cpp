// Tests the DS-1 driver's start on the simulated chip in simulated time.
//
// The DS-1 driver starting on the simulated chip under simulated time: the AC'97 link held in reset is
// released with a half-second wait, then frames and interrupts run on their own.
#include "ymf/ymf.h"

#include "platform/sys/lowmem.h"
#include "platform/clock/clock.h"
#include "platform/ets/ets.h"
#include "platform/hw/ds1.h"
#include "platform/hw/msr.h"
#include "platform/win32/win32.h"

#include <gtest/gtest.h>

#include <vector>

TEST(YmfStart, StartsUnderSimulatedTimeAndPlaysOnItsOwn)
{
    plat_ClockInit(PLATCLOCK_SIMULATED);
    plat_PciReset();
    plat_IrqReset();
    plat_IrqSetManualDelivery(0);
    plat_MsrReset(1);
    Ds1Config_t config;
    plat_Ds1DefaultConfig(&config);
    config.legacyControl = 0x03; // link held in reset
    ASSERT_EQ(0, plat_Ds1Install(&config));
    plat_Ds1StartClock();

    audiolib_ymf_ModuleOpen();
    uint64_t before = plat_ClockNowNs();
    ASSERT_EQ(0, audiolib_Init());
    EXPECT_GE(plat_ClockNowNs() - before, 500000000ull);
    EtsPciDevice_t device;
    ASSERT_TRUE(EtsPCIFindDevice(0x000A, 0x1073, 0, &device));
    EXPECT_EQ(0, EtsPCIReadCfgByte(device, 0x48));

    audiolib_MasterVolumeSet(65535, 65535);
    Sleep(60);
    LowVector<int16_t> s(48000, 1000);
    audiolib_Attr_t a = {};
    a.rate = 48000;
    a.volLeft = a.volRight = 65535;
    a.soundStart = s.data();
    a.numSamples = (long)s.size();
    a.loopCount = 1;
    int v = audiolib_AllocateSound(&a);
    ASSERT_EQ(0, v);
    a.isPlaying = 1;
    audiolib_SetSampleAttr(v, &a, AUDIOLIB_ATTR_PLAYING);
    Sleep(100);
    audiolib_Attr_t now = {};
    audiolib_GetSampleAttr(v, &now);
    EXPECT_EQ(1, now.isPlaying);
    EXPECT_NEAR(4800, now.curSample, 2 * PLAT_DS1_FRAME_SAMPLES);

    EXPECT_EQ(0, audiolib_UnInit());
    plat_Ds1StopClock();
    plat_Ds1Remove();
    plat_IrqReset();
    plat_PciReset();
}
