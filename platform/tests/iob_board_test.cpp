// The simulated I/O board through COM1: its answers, outputs, EEPROM file, watchdog, power cycle and faults.
#include "platform/clock/clock.h"
#include "testsupport/lowtest.h"
#include "platform/ets/ets.h"
#include "platform/hw/hwsched.h"
#include "platform/hw/iob.h"
#include "platform/hw/iob_wire.h"
#include "testsupport/devices.h"
#include "testsupport/iolink_vectors.h"
#include "testsupport/temproot.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>

typedef std::vector<uint8_t> Bytes;

#define MS 1000000ull

class Board : public LowTest
{
  protected:
    TempRoot m_root;
    IobConfig_t m_config;

    void SetUp() override
    {
        plat_ClockInit(PLATCLOCK_MANUAL);
        plat_IrqReset();
        plat_IrqSetManualDelivery(1);
        iob_DefaultConfig(&m_config);
        ASSERT_EQ(iob_Start(&m_config), 0);
    }
    void TearDown() override
    {
        iob_Stop();
        plat_IrqReset();
    }
    // The host's side of COM1, polled: bytes go out through the transmit register.
    void Send(const Bytes& wire)
    {
        for (uint8_t b : wire)
            outp(0x3F8, b);
    }
    // Moves the clock on by ns with the board's timed work, and returns what it sent meanwhile.
    Bytes Run(uint64_t ns)
    {
        RunDevices(ns);
        Bytes received;
        while (inp(0x3FD) & 0x01)
            received.push_back(inp(0x3F8));
        return received;
    }
    Bytes Exchange(const Bytes& wire)
    {
        Send(wire);
        return Run(5 * MS);
    }
    // The board's decoder's verdicts on a stretch of line.
    static std::vector<IobWireResult_e> Judge(const Bytes& wire, Bytes* lastFrame = nullptr)
    {
        IobWireDecoder_t decoder = {};
        std::vector<IobWireResult_e> results;
        for (uint8_t b : wire)
        {
            IobWireResult_e r = iobwire_Feed(&decoder, b);
            if (r != IOBWIRE_NOTHING)
                results.push_back(r);
            if (r == IOBWIRE_GOOD && lastFrame)
                lastFrame->assign(decoder.aFrame, decoder.aFrame + IOBWIRE_FRAME);
        }
        return results;
    }
    Bytes EepromFile() const
    {
        std::ifstream f(m_root.path() + "/" IOB_EEPROM_FILE, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(f), {});
    }
};

TEST_F(Board, AnswersWithItsInputsAndTakesTheOutputs)
{
    iob_SetDip(1, 0x04); // switch 3 of bank 1: EEPROM byte 0 reads 0xFB
    const int coins[5] = {6, 3, 5, 7, 1};
    for (int slot = 0; slot < 5; slot++)
        for (int i = 0; i < coins[slot]; i++)
            iob_InsertCoin(slot);
    const int adcs[4] = {0x80, 0x64, 0x65, 0x7F};
    for (int ch = 0; ch < 4; ch++)
        iob_SetAnalog(ch, adcs[ch]);
    iob_Press(0x10 | 0x800 | 0x01000000 | 0x20);
    iob_Release(0x20);

    Bytes first;
    EXPECT_EQ(Judge(Exchange(kIoLinkRead.wire), &first), std::vector<IobWireResult_e>{IOBWIRE_GOOD});
    EXPECT_EQ(first[0] & 0x50, 0x40);
    EXPECT_EQ(first[3], 0xFB);
    // Same EEPROM toggle, new pulse toggle: no EEPROM work, one pulse on counter 2.
    EXPECT_EQ(Exchange(kIoLinkOutput.wire), kIoLinkInput.wire);

    EXPECT_EQ(iob_GetDac(0), 0xDA);
    EXPECT_EQ(iob_GetDac(1), 0x11);
    EXPECT_FLOAT_EQ(iob_GetForce(), 38.0f / 128.0f);
    const int lamps[3] = {0x09, 0x09, 0x00};
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(iob_GetLamp(i), lamps[i]);
    const int leds[7] = {0xFE, 0x3F, 0xFF, 0xE0, 0xF9, 0xA4, 0xB0};
    for (int i = 0; i < 7; i++)
        EXPECT_EQ(iob_GetLed(i), leds[i]);
    EXPECT_EQ(iob_GetMechCounter(0), 0u);
    EXPECT_EQ(iob_GetMechCounter(1), 1u);
    EXPECT_EQ(iob_ReadEeprom(0x34), 0);
}

TEST_F(Board, ATapBetweenTwoAnswersIsInTheNextAnswerOnly)
{
    // Test (0x80) tapped and released before the host asks: the next answer has it closed (0), the one
    // after open again; a switch held stays closed in both.
    iob_Press(0x80);
    iob_Release(0x80);
    iob_Press(0x10);
    Bytes first, second;
    Judge(Exchange(kIoLinkRead.wire), &first);
    Judge(Exchange(kIoLinkRead.wire), &second);
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    EXPECT_EQ(0x00, first[4] & 0x90); // switch byte 0, a closed switch reads 0
    EXPECT_EQ(0x80, second[4] & 0x90);
}

TEST_F(Board, RepliesAfterItsDelay)
{
    Send(kIoLinkZero.wire);
    EXPECT_TRUE(Run(2 * MS - 1).empty());
    EXPECT_EQ(Judge(Run(1)), std::vector<IobWireResult_e>{IOBWIRE_GOOD});
}

TEST_F(Board, KeepsItsEepromInTheRootFolder)
{
    Bytes blank(IOB_EEPROM_SIZE, 0);
    blank[0] = blank[1] = 0xFF; // both DIP banks off
    EXPECT_EQ(EepromFile(), blank);

    Exchange(kIoLinkOutput.wire); // writes 2 to 0x34 and pulses counter 2
    Exchange(kIoLinkOutput.wire); // the same toggles again: ignored
    EXPECT_EQ(iob_ReadEeprom(0x34), 2);
    EXPECT_EQ(iob_GetMechCounter(1), 1u);
    Bytes file = EepromFile();
    ASSERT_EQ(file.size(), (size_t)IOB_EEPROM_SIZE);
    EXPECT_EQ(file[0x34], 2);

    iob_Stop();
    ASSERT_EQ(iob_Start(&m_config), 0);
    EXPECT_EQ(iob_ReadEeprom(0x34), 2);

    iob_Stop();
    std::ofstream(m_root.path() + "/" IOB_EEPROM_FILE, std::ios::binary) << "short";
    ASSERT_EQ(iob_Start(&m_config), 0);
    EXPECT_EQ(iob_ReadEeprom(0x34), 0); // a damaged file gives a blank EEPROM
    EXPECT_EQ(EepromFile(), blank);
}

// A file not of the chip's size, or holding only zeros (every DIP switch on), is told in one line and read
// as an erased chip.
TEST_F(Board, ADamagedEepromFileIsToldAndReadAsAnErasedChip)
{
    Bytes blank(IOB_EEPROM_SIZE, 0);
    blank[0] = blank[1] = 0xFF;
    const std::string path = m_root.path() + "/" IOB_EEPROM_FILE;
    // clang-format off
    const struct { std::string bytes; const char* told; } cases[] = {
        {"short",                                   "is shorter than 128 bytes"},
        {std::string(IOB_EEPROM_SIZE + 1, '\x5A'),  "is longer than 128 bytes"},
        {std::string(IOB_EEPROM_SIZE, '\0'),        "holds only zeros"},
    };
    // clang-format on
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.told);
        iob_Stop();
        std::ofstream(path, std::ios::binary) << c.bytes;
        ::testing::internal::CaptureStderr();
        ASSERT_EQ(iob_Start(&m_config), 0);
        const std::string told = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ("iob: the EEPROM file " + path + " " + c.told + "; read as an erased chip\n", told);
        EXPECT_EQ(0xFF, iob_ReadEeprom(0)) << "the DIP switches read off";
        EXPECT_EQ(EepromFile(), blank);
    }
    // A good file, and a missing one (a new board), are read without a word.
    iob_Stop();
    ::testing::internal::CaptureStderr();
    ASSERT_EQ(iob_Start(&m_config), 0);
    iob_Stop();
    std::remove(path.c_str());
    ASSERT_EQ(iob_Start(&m_config), 0);
    EXPECT_EQ("", ::testing::internal::GetCapturedStderr());
}

// The time the board has served stays at an answer that is due and not sent (its pump not run), and is the
// clock's time once it is sent: a host waiting for the answer counts this time, not its own.
TEST_F(Board, TheTimeItServedStaysAtAnAnswerItOwes)
{
    const uint64_t start = plat_ClockNowNs();
    EXPECT_EQ(start, hw_ServedNs()) << "nothing owed";
    Send(kIoLinkRead.wire);
    plat_ClockAdvanceNs(500 * MS); // the pump did not run
    EXPECT_EQ(start + m_config.nReplyDelayUs * 1000ull, hw_ServedNs());
    EXPECT_EQ(Judge(Run(0)), std::vector<IobWireResult_e>{IOBWIRE_GOOD});
    EXPECT_EQ(plat_ClockNowNs(), hw_ServedNs());
}

TEST_F(Board, DropsDamagedHostFrames)
{
    Bytes badCheck = kIoLinkOutput.wire;
    badCheck[17] ^= 0x01;
    Bytes badEscape = kIoLinkOutput.wire;
    badEscape.insert(badEscape.begin() + 2, 0xDB);
    Bytes shortFrame = kIoLinkOutput.wire;
    shortFrame.erase(shortFrame.begin() + 16);
    Bytes badParity = kIoLinkOutput.frame;
    badParity[0] ^= 0x80;
    badParity.resize(18);
    iobwire_CheckBytes(badParity.data(), 16, &badParity[16], &badParity[17]);
    uint8_t wire[IOBWIRE_MAX];
    Bytes badParityWire(wire, wire + iobwire_Slip(badParity.data(), 18, wire));

    for (const Bytes& damaged : {badCheck, badEscape, shortFrame, badParityWire})
        EXPECT_TRUE(Exchange(damaged).empty());
    IobStats_t stats;
    iob_GetStats(&stats);
    EXPECT_EQ(stats.nCheckErrors, 1u);
    EXPECT_EQ(stats.nEscapeErrors, 1u);
    EXPECT_EQ(stats.nLengthErrors, 1u);
    EXPECT_EQ(stats.nParityErrors, 1u);
    EXPECT_EQ(stats.nFramesIn, 0u);
    EXPECT_EQ(iob_GetDac(0), 0);
    EXPECT_EQ(iob_GetMechCounter(1), 0u);
    EXPECT_EQ(iob_ReadEeprom(0x34), 0);
}

TEST_F(Board, WatchdogResetsTheBoardOnceWhenFramesStop)
{
    iob_WriteEeprom(12, 0xFF);
    iob_InsertCoin(0);
    Exchange(kIoLinkOutput.wire);
    ASSERT_EQ(iob_GetDac(0), 0xDA);

    Run(1000 * MS - 5 * MS - 1);
    EXPECT_EQ(iob_ReadEeprom(12), 0xFF);
    Run(1);
    EXPECT_EQ(iob_ReadEeprom(12), 0x00); // the count is 16 bits: 0x00FF + 1
    EXPECT_EQ(iob_ReadEeprom(13), 0x01);
    EXPECT_EQ(EepromFile()[13], 0x01);
    EXPECT_EQ(iob_GetDac(0), 0);
    EXPECT_EQ(iob_GetLamp(0), 0);
    EXPECT_EQ(iob_GetLed(3), 0xFF);
    EXPECT_EQ(iob_GetCoinCounter(0), 0);
    EXPECT_EQ(iob_GetMechCounter(1), 1u);
    Run(5000 * MS); // armed again only by a good frame
    EXPECT_EQ(iob_ReadEeprom(13), 0x01);

    Bytes reply; // the board starts over with both echoes at 0, so the same frame acts again
    Judge(Exchange(kIoLinkOutput.wire), &reply);
    EXPECT_EQ(reply[0] & 0x50, 0x50);
    EXPECT_EQ(iob_GetMechCounter(1), 2u);
    IobStats_t stats;
    iob_GetStats(&stats);
    EXPECT_EQ(stats.nWatchdogResets, 1u);
}

TEST_F(Board, WatchdogCanBeSwitchedOff)
{
    iob_Stop();
    m_config.nWatchdogMs = 0;
    ASSERT_EQ(iob_Start(&m_config), 0);
    Exchange(kIoLinkOutput.wire);
    Run(10000 * MS);
    EXPECT_EQ(iob_GetDac(0), 0xDA);
    EXPECT_EQ(iob_ReadEeprom(12), 0);
}

TEST_F(Board, PowerCycleKeepsEepromCountersAndInputs)
{
    iob_InsertCoin(2);
    iob_SetAnalog(1, 200);
    Exchange(kIoLinkOutput.wire);
    iob_PowerCycle();
    EXPECT_EQ(iob_GetDac(0), 0);
    EXPECT_EQ(iob_GetLed(0), 0xFF);
    EXPECT_EQ(iob_GetCoinCounter(2), 0);
    EXPECT_EQ(iob_GetMechCounter(1), 1u);
    EXPECT_EQ(iob_ReadEeprom(0x34), 2);
    iob_WriteEeprom(0x34, 0);

    Bytes reply;
    Judge(Exchange(kIoLinkOutput.wire), &reply); // echoes are back at 0: both requests act again
    EXPECT_EQ(reply[6], 200);
    EXPECT_EQ(iob_GetMechCounter(1), 2u);
    EXPECT_EQ(iob_ReadEeprom(0x34), 2);
    EXPECT_EQ(iob_ReadEeprom(12), 0);
}

TEST_F(Board, FaultsShapeTheReplies)
{
    typedef std::vector<IobWireResult_e> Verdicts;
    struct Case
    {
        IobFault_e fault;
        Verdicts within5ms, later;
        bool taken;
    } cases[] = {
        {IOBFAULT_CHECK, {IOBWIRE_BAD_CHECK}, {}, true},
        {IOBFAULT_PARITY, {IOBWIRE_BAD_PARITY}, {}, true},
        {IOBFAULT_ESCAPE, {IOBWIRE_BAD_ESCAPE}, {}, true},
        {IOBFAULT_LENGTH, {IOBWIRE_BAD_LENGTH}, {}, true},
        {IOBFAULT_OVERLONG, {IOBWIRE_BAD_LENGTH}, {}, true},
        {IOBFAULT_DROP, {}, {}, true},
        {IOBFAULT_DUPLICATE, {IOBWIRE_GOOD, IOBWIRE_GOOD}, {}, true},
        {IOBFAULT_LATE, {}, {IOBWIRE_GOOD}, true},
        {IOBFAULT_SILENCE, {}, {}, false},
    };
    for (const Case& c : cases)
    {
        iob_PowerCycle();
        iob_WriteEeprom(0x34, 0);
        iob_InjectFault(c.fault, 1);
        EXPECT_EQ(Judge(Exchange(kIoLinkOutput.wire)), c.within5ms) << c.fault;
        EXPECT_EQ(Judge(Run(20 * MS)), c.later) << c.fault;
        EXPECT_EQ(iob_ReadEeprom(0x34), c.taken ? 2 : 0) << c.fault;
        EXPECT_EQ(Judge(Exchange(kIoLinkZero.wire)), Verdicts{IOBWIRE_GOOD}) << "after " << c.fault;
    }
    IobStats_t stats;
    iob_GetStats(&stats);
    EXPECT_EQ(stats.nFaultsApplied, (uint32_t)IOBFAULT_COUNT);
}

TEST_F(Board, FaultCountsRunOutOrLastUntilCleared)
{
    iob_InjectFault(IOBFAULT_DROP, 2);
    EXPECT_TRUE(Exchange(kIoLinkZero.wire).empty());
    EXPECT_TRUE(Exchange(kIoLinkZero.wire).empty());
    EXPECT_FALSE(Exchange(kIoLinkZero.wire).empty());
    iob_InjectFault(IOBFAULT_SILENCE, -1);
    for (int i = 0; i < 5; i++)
        EXPECT_TRUE(Exchange(kIoLinkZero.wire).empty());
    iob_InjectFault(IOBFAULT_SILENCE, 0);
    EXPECT_FALSE(Exchange(kIoLinkZero.wire).empty());
}
