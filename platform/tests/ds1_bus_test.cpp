// Tests of the simulated DS-1 chip's place on the PCI bus.
//
// The DS-1 chip on the bus: its PCI entry, the register window behind the memory-enable bit, its
// interrupt line, and register windows in general.
#include "platform/ets/ets.h"
#include "testsupport/lowtest.h"
#include "platform/hw/ds1.h"
#include "platform/hw/mmio.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Each test starts from an empty bus with one freshly installed chip, whose memory-enable bit is
// still off, so a test that uses the registers must set that bit first.
struct Ds1Bus : LowTest
{
    Ds1Config_t config;
    EtsPciDevice_t device = 0;

    void SetUp() override
    {
        plat_PciReset();
        plat_IrqReset();
        // Under manual delivery a raised line waits for plat_IrqDeliverPending, so a test decides
        // when the handler runs and can count deliveries.
        plat_IrqSetManualDelivery(1);
        plat_Ds1DefaultConfig(&config);
        ASSERT_EQ(0, plat_Ds1Install(&config));
        ASSERT_EQ(0, EtsPCIInit());
        ASSERT_TRUE(EtsPCIFindDevice(0x000A, PLAT_DS1_VENDOR, 0, &device));
    }
    void TearDown() override
    {
        plat_Ds1Remove();
        plat_IrqReset();
        plat_PciReset();
    }
    uint32_t Reg(uint32_t offset)
    {
        return plat_MmioRead32(config.windowBase + offset);
    }
    void SetReg(uint32_t offset, uint32_t value)
    {
        plat_MmioWrite32(config.windowBase + offset, value);
    }
};

int Ds1Bus_nInterrupts;
// The handler takes no argument and cannot reach the fixture, so the test copies the window's base
// here before installing it.
uint32_t Ds1Bus_nWindow;

void _CountingHandler(void)
{
    Ds1Bus_nInterrupts++;
    // Writing the status bit back as 1 acknowledges the frame and lowers the line; left up, it
    // would still be pending at the next delivery.
    plat_MmioWrite32(Ds1Bus_nWindow + DS1_REG_STATUS, 0x80000000u);
    EtsPicEOI(11);
}
} // namespace

TEST_F(Ds1Bus, PciEntryDescribesTheChip)
{
    // SetUp has already installed a chip, so a second install must fail.
    EXPECT_EQ(-1, plat_Ds1Install(&config)) << "one chip";
    EtsPciDevice_t byClass;
    ASSERT_TRUE(EtsPCIFindDeviceByClass(PLAT_DS1_CLASS, 0, &byClass));
    EXPECT_EQ(device, byClass);
    EXPECT_EQ(PLAT_DS1_VENDOR, EtsPCIReadCfgWord(device, 0x00));
    EXPECT_EQ(0x000A, EtsPCIReadCfgWord(device, 0x02));
    EXPECT_EQ(2, EtsPCIReadCfgByte(device, 0x08));
    EXPECT_EQ(0xFEB00000u, EtsPCIReadCfgDWord(device, 0x10));
    EXPECT_EQ(11, EtsPCIReadCfgByte(device, 0x3C));
    EXPECT_EQ(1, EtsPCIReadCfgByte(device, 0x3D));
}

TEST_F(Ds1Bus, WindowAnswersOnlyWithMemoryEnabled)
{
    EXPECT_EQ(0xFFFFFFFFu, Reg(DS1_REG_PLAY_CTRL_SIZE));
    SetReg(DS1_REG_CONFIG, 1); // dropped
    // Bit 1 of the PCI command register turns on memory decoding. The config register still
    // reading 0 below proves that the earlier write was lost, not delayed.
    EtsPCIWriteCfgWord(device, 0x04, 0x0002);
    EXPECT_EQ(32u, Reg(DS1_REG_PLAY_CTRL_SIZE));
    EXPECT_EQ(0u, Reg(DS1_REG_CONFIG));
    EXPECT_EQ(0xFFFFu, plat_MmioRead16(config.windowBase + PLAT_DS1_WINDOW_SIZE));
    EXPECT_EQ(0xFFu, plat_MmioRead8(0x1000));
}

// A frame raises the line while the frame interrupt is enabled; the handler's acknowledge lowers it.
TEST_F(Ds1Bus, FrameInterruptReachesTheHandlerUntilAcknowledged)
{
    EtsPCIWriteCfgWord(device, 0x04, 0x0002);
    // Word 0 is the number of voices; the zero words after it give no voice a slot. The cast below
    // keeps 32 bits, so the table must lie below 4 GB.
    static uint32_t table[33] = {32};
    // The engine runs only once both code memories have been written; zeros are enough.
    for (uint32_t i = 0; i < DS1_DSP_CODE_WORDS; i++)
        SetReg(DS1_REG_DSP_CODE + 4 * i, 0);
    for (uint32_t i = 0; i < DS1_CTRL_CODE_WORDS; i++)
        SetReg(DS1_REG_CTRL_CODE + 4 * i, 0);
    SetReg(DS1_REG_CONFIG, 1);
    SetReg(DS1_REG_PLAY_CTRL_BASE, (uint32_t)(uintptr_t)table);
    // Bit 0 runs the engine and bit 1 enables the frame interrupt, so the later value 1 still
    // makes frames but raises nothing: three frames, two interrupts.
    SetReg(DS1_REG_MODE, 3);
    Ds1Bus_nInterrupts = 0;
    Ds1Bus_nWindow = config.windowBase;
    EtsSetInterruptHandler(plat_IrqVector(11), _CountingHandler);
    EtsPicEnable(11);

    int16_t out[512];
    EXPECT_EQ(1, plat_Ds1Step(out));
    EXPECT_EQ(1, plat_IrqDeliverPending());
    EXPECT_EQ(0, plat_IrqDeliverPending()) << "acknowledged";
    EXPECT_EQ(1, plat_Ds1Step(out));
    EXPECT_EQ(1, plat_IrqDeliverPending());
    SetReg(DS1_REG_MODE, 1); // frame interrupt off
    EXPECT_EQ(1, plat_Ds1Step(out));
    EXPECT_EQ(0, plat_IrqDeliverPending());
    EXPECT_EQ(2, Ds1Bus_nInterrupts);
    Ds1Stats_t stats;
    plat_Ds1GetStats(&stats);
    EXPECT_EQ(3u, stats.nFrames);
    SetReg(DS1_REG_MODE, 0);
    EXPECT_EQ(0, plat_Ds1Step(out)) << "stopped";
}

TEST(Mmio, WindowsDispatchByAddressAndUnmappedReadsAreAllOnes)
{
    struct Log
    {
        std::vector<uint32_t> writes;
    } log;
    // Reads encode their own offset and size: offset 0x10 read as 4 bytes gives 0x10 * 16 + 4 =
    // 0x104.
    PlatMmioDevice_t dev = {[](void*, uint32_t offset, int size) { return offset * 16 + (uint32_t)size; },
                            [](void* ctx, uint32_t offset, uint32_t value, int size)
                            { ((Log*)ctx)->writes.push_back(offset << 16 | value << 4 | (uint32_t)size); },
                            &log};
    plat_MmioMap(0xE0000000u, 0x100, &dev);
    EXPECT_EQ(0x104u, plat_MmioRead32(0xE0000010u));
    EXPECT_EQ(0x102u, plat_MmioRead16(0xE0000010u));
    EXPECT_EQ(0xFFFFFFFFu, plat_MmioRead32(0xE0000100u));
    // This read starts one byte below the window and runs into it; the start address decides, so
    // it is unmapped.
    EXPECT_EQ(0xFFFFFFFFu, plat_MmioRead32(0xDFFFFFFFu));
    plat_MmioWrite8(0xE00000FFu, 7);
    plat_MmioWrite8(0xE0000100u, 7); // dropped
    // Only the write to the window's last byte is logged: offset 0xFF, value 7, size 1.
    EXPECT_EQ(std::vector<uint32_t>{0x00FF0071u}, log.writes);
    plat_MmioUnmap(0xE0000000u);
    EXPECT_EQ(0xFFFFu, plat_MmioRead16(0xE0000010u));
}
