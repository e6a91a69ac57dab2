// Tests of the I/O-board link running against the simulated board in simulated time.
//
// The link and the simulated board together in simulated time: frames every 16 ms, interrupts delivered by
// the platform, the board's replies, faults and a host restart against a board that stays powered.
#include "corvlink/corvlink.h"
#include "testsupport/lowtest.h"
#include "platform/clock/clock.h"
#include "platform/ets/ets.h"
#include "platform/hw/iob.h"
#include "platform/win32/win32.h"
#include "testsupport/temproot.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <vector>

struct Completion
{
    int address, data, success;
};

class IoLink : public LowTestWithParam<int>
{
  protected:
    static inline std::vector<Completion> s_completions;
    TempRoot m_root;
    IobConfig_t m_config;

    static void _Completed(int address, int data, int success)
    {
        s_completions.push_back({address, data, success});
    }

    void SetUp() override
    {
        plat_ClockInit(PLATCLOCK_SIMULATED);
        plat_IrqReset();
        plat_IrqSetManualDelivery(0);
        iob_DefaultConfig(&m_config);
        m_config.bPacing = GetParam();
        ASSERT_EQ(iob_Start(&m_config), 0);
        StartHost();
    }
    void TearDown() override
    {
        iob_Stop();
        plat_IrqReset();
    }
    // The host (re)starts with a fresh shadow image, as a new program would.
    void StartHost()
    {
        s_completions.clear();
        cl_reset_shadow();
        ASSERT_EQ(cl_init(_Completed), 0);
    }
    // The I/O thread's rhythm: one frame, then 16 ms.
    void Tick(int n = 1)
    {
        for (int i = 0; i < n; i++)
        {
            cl_flush();
            Sleep(16);
        }
    }
    // An EEPROM read as start-up does it: frames until the completion arrives (at most 1 s).
    int ReadEeprom(int address)
    {
        size_t before = s_completions.size();
        EXPECT_EQ(cl_read_eeprom(address), 0);
        for (int i = 0; i < 100 && s_completions.size() == before; i++)
        {
            cl_flush();
            Sleep(10);
        }
        if (s_completions.size() == before)
            return -1;
        EXPECT_EQ(s_completions.back().success, 1);
        return s_completions.back().data;
    }
    void WriteEeprom(int address, int value)
    {
        size_t before = s_completions.size();
        ASSERT_EQ(cl_write_eeprom(address, value), 0);
        for (int i = 0; i < 100 && s_completions.size() == before; i++)
            Tick();
        ASSERT_EQ(s_completions.size(), before + 1);
    }
};

TEST_P(IoLink, FramesGoBothWays)
{
    uint64_t start = plat_ClockNowNs();
    uint32_t errors = cl_checksum_errors + cl_parity_errors + cl_framing_errors;
    uint32_t framesIn = cl_frames_in, framesOut = cl_frames_out;
    Tick(10);
    EXPECT_EQ(plat_ClockNowNs() - start, 160000000u); // the devices take no time of their own
    EXPECT_EQ(cl_frames_out - framesOut, 10u);
    EXPECT_EQ(cl_frames_in - framesIn, 10u);

    // Board to host: coins, switches, analog inputs.
    iob_InsertCoin(0);
    iob_InsertCoin(0);
    iob_InsertCoin(3);
    iob_Press(0x800 | 0x10);
    iob_SetAnalog(0, 25);
    iob_SetAnalog(2, 175);
    uint32_t drops0 = cl_read_coin_drop(0), drops3 = cl_read_coin_drop(3);
    Tick(2);
    EXPECT_EQ(cl_read_coin_drop(0) - drops0, 2u);
    EXPECT_EQ(cl_read_coin_drop(3) - drops3, 1u);
    EXPECT_EQ(cl_read_switch_byte(0), 0xEF);
    EXPECT_EQ(cl_read_switch_byte(1), 0xF7);
    EXPECT_EQ(cl_read_adc(0), 25);
    EXPECT_EQ(cl_read_adc(1), 100);
    EXPECT_EQ(cl_read_adc(2), 175);
    iob_Release(0x800);
    Tick(2);
    EXPECT_EQ(cl_read_switch_byte(1), 0xFF);

    // Host to board: force, lamps, LEDs, coin-counter pulses.
    cl_write_dac(0, 0xDA);
    cl_write_lamp(0, 0x01);
    cl_write_lamp(1, 0x01);
    cl_write_led(1, 0x3F);
    cl_advance_coin_counter(0, 3);
    cl_advance_coin_counter(2, 1);
    Tick(12);
    EXPECT_EQ(iob_GetDac(0), 0xDA);
    EXPECT_FLOAT_EQ(iob_GetForce(), 38.0f / 128.0f);
    EXPECT_EQ(iob_GetLamp(0), 0x01);
    EXPECT_EQ(iob_GetLamp(1), 0x01);
    EXPECT_EQ(iob_GetLed(1), 0x3F);
    EXPECT_EQ(iob_GetMechCounter(0), 3u);
    EXPECT_EQ(iob_GetMechCounter(2), 1u);

    // The EEPROM both ways, and into the board's file.
    iob_SetDip(1, 0x04);
    EXPECT_EQ(ReadEeprom(0), 0xFB);
    WriteEeprom(0x34, 0x02);
    EXPECT_EQ(iob_ReadEeprom(0x34), 0x02);
    std::ifstream file(m_root.path() + "/" IOB_EEPROM_FILE, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(file)), {});
    ASSERT_EQ(bytes.size(), 128u);
    EXPECT_EQ(bytes[0x34], 0x02);
    EXPECT_EQ(ReadEeprom(0x34), 0x02);

    EXPECT_EQ(cl_checksum_errors + cl_parity_errors + cl_framing_errors, errors);
    EXPECT_LT(plat_ClockNowNs() - start, 2000000000ull);
}

TEST_P(IoLink, FaultsLeaveTheLastGoodValuesAndMoveTheCounters)
{
    struct Case
    {
        IobFault_e fault;
        uint32_t checksum, parity, framing;
        bool taken; // the damaged or delayed reply still brings the new value within one tick
    } cases[] = {
        {IOBFAULT_CHECK, 1, 0, 0, false},    {IOBFAULT_PARITY, 0, 1, 0, false},
        {IOBFAULT_ESCAPE, 0, 0, 1, true},    {IOBFAULT_LENGTH, 0, 0, 0, false},
        {IOBFAULT_OVERLONG, 0, 0, 0, false}, {IOBFAULT_DROP, 0, 0, 0, false},
        {IOBFAULT_DUPLICATE, 0, 0, 0, true}, {IOBFAULT_LATE, 0, 0, 0, false},
        {IOBFAULT_SILENCE, 0, 0, 0, false},
    };
    int value = 10;
    for (const Case& c : cases)
    {
        iob_SetAnalog(3, value);
        Tick(3);
        ASSERT_EQ(cl_read_adc(3), value);
        uint32_t checksum = cl_checksum_errors, parity = cl_parity_errors, framing = cl_framing_errors;
        uint32_t drops = cl_read_coin_drop(1);

        iob_SetAnalog(3, value + 1);
        iob_InsertCoin(1);
        iob_InjectFault(c.fault, 1);
        Tick();
        EXPECT_EQ(cl_checksum_errors - checksum, c.checksum) << c.fault;
        EXPECT_EQ(cl_parity_errors - parity, c.parity) << c.fault;
        EXPECT_EQ(cl_framing_errors - framing, c.framing) << c.fault;
        EXPECT_EQ(cl_read_adc(3), c.taken ? value + 1 : value) << c.fault;
        EXPECT_EQ(cl_read_coin_drop(1) - drops, c.taken ? 1u : 0u) << c.fault;

        Tick(3); // the next good replies bring everything, and nothing more is counted
        EXPECT_EQ(cl_read_adc(3), value + 1) << c.fault;
        EXPECT_EQ(cl_read_coin_drop(1) - drops, 1u) << c.fault;
        EXPECT_EQ(cl_checksum_errors - checksum, c.checksum) << c.fault;
        EXPECT_EQ(cl_parity_errors - parity, c.parity) << c.fault;
        EXPECT_EQ(cl_framing_errors - framing, c.framing) << c.fault;
        value += 10;
    }
}

// The host restarts while the board stays powered and keeps the echoes of the last run (0x40 and 0x10
// here). The new run must not write the DIP byte, and its first coin-counter pulse must count.
TEST_P(IoLink, HostRestartAgainstAPoweredBoard)
{
    iob_SetDip(1, 0x00);
    Tick(3);
    EXPECT_EQ(ReadEeprom(0), 0xFF);
    cl_advance_coin_counter(0, 1);
    Tick(4);
    ASSERT_EQ(iob_GetMechCounter(0), 1u);

    StartHost();
    Tick(10); // start-up sends ten frames before its first read
    EXPECT_EQ(ReadEeprom(0), 0xFF);
    EXPECT_EQ(iob_ReadEeprom(0), 0xFF);
    cl_advance_coin_counter(0, 1);
    Tick(4);
    EXPECT_EQ(iob_GetMechCounter(0), 2u);
}

INSTANTIATE_TEST_SUITE_P(Pacing, IoLink, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& info)
                         { return info.param ? "At38400Baud" : "AtOnce"; });
