// The 16550 model as a driver sees it: divisor latch, interrupt identification, FIFOs, OUT2, pacing.
#include "platform/clock/clock.h"
#include "testsupport/lowtest.h"
#include "platform/ets/ets.h"
#include "platform/hw/uart16550.h"
#include "testsupport/devices.h"

#include <gtest/gtest.h>

#include <vector>

#define BASE 0x3F8
#define IRQ 4

class Uart : public LowTest
{
  protected:
    static inline std::vector<uint8_t> s_sent;
    static inline std::vector<uint8_t> s_seenIir;
    Uart16550_t* m_uart = nullptr;

    static void _Line(void*, uint8_t byte)
    {
        s_sent.push_back(byte);
    }
    // Reads the identification (which clears a transmit-empty interrupt) and ends the interrupt.
    static void _Handler(void)
    {
        s_seenIir.push_back(inp(BASE + 2));
        EtsPicEOI(IRQ);
    }

    void Make(int bNoFifo, int bPacing)
    {
        plat_ClockInit(PLATCLOCK_MANUAL);
        plat_IrqReset();
        plat_IrqSetManualDelivery(1);
        s_sent.clear();
        s_seenIir.clear();
        UartConfig_t config = {BASE, IRQ, bNoFifo, bPacing};
        UartLine_t line = {_Line, nullptr};
        m_uart = uart_Create(&config, &line);
        ASSERT_NE(m_uart, nullptr);
        EtsSetInterruptHandler(plat_IrqVector(IRQ), _Handler);
        EtsPicEnable(IRQ);
        outp(BASE + 3, 0x80); // 38,400 baud 8N1
        outp(BASE + 0, 3);
        outp(BASE + 1, 0);
        outp(BASE + 3, 0x03);
    }
    void SetUp() override
    {
        Make(0, 0);
    }
    void TearDown() override
    {
        uart_Destroy(m_uart);
        plat_IrqReset();
    }
    void Send(std::vector<uint8_t> bytes)
    {
        uart_LineSend(m_uart, bytes.data(), (int)bytes.size());
    }
};

TEST_F(Uart, DivisorLatchSetsTheCharacterTime)
{
    struct Case
    {
        uint8_t lcr, dll, dlm;
        uint64_t ns;
    } cases[] = {
        {0x03, 3, 0, 260416},        // 8N1 at 38,400: 10 bits
        {0x03, 1, 0, 86805},         // 115,200
        {0x1E, 12, 0, 1145833},      // 7 bits, even parity, 2 stop bits at 9,600: 11 bits
        {0x00, 0, 0, 3982222222ull}, // 5N1, divisor 0 counts as 65,536
    };
    outp(BASE + 1, 0x05);
    for (const Case& c : cases)
    {
        outp(BASE + 3, 0x80 | c.lcr);
        outp(BASE + 0, c.dll);
        outp(BASE + 1, c.dlm);
        EXPECT_EQ(inp(BASE + 0), c.dll);
        EXPECT_EQ(inp(BASE + 1), c.dlm);
        outp(BASE + 3, c.lcr);
        EXPECT_EQ(inp(BASE + 1), 0x05); // the interrupt enable register is untouched by the latch
        EXPECT_EQ(uart_CharTimeNs(m_uart), c.ns) << "lcr " << int(c.lcr);
    }
}

TEST_F(Uart, IdentifiesInterruptsWithTheFifoOn)
{
    outp(BASE + 2, 0xC7); // FIFOs on, receive trigger at 14
    outp(BASE + 1, 0x0F);
    EXPECT_EQ(inp(BASE + 2), 0xC2); // enabling the transmit interrupt with an empty holding register
    EXPECT_EQ(inp(BASE + 2), 0xC1); // reading the identification cleared it

    Send(std::vector<uint8_t>(13, 0x11));
    EXPECT_EQ(inp(BASE + 2), 0xCC); // below the trigger, nothing more coming: character time-out
    Send({0x22});
    EXPECT_EQ(inp(BASE + 2), 0xC4); // at the trigger: received data
    int n = 0;
    while (inp(BASE + 5) & 0x01)
        n += inp(BASE + 0) != 0;
    EXPECT_EQ(n, 14);
    EXPECT_EQ(inp(BASE + 2), 0xC1);

    outp(BASE + 2, 0x00); // FIFOs off: one byte is enough, and bits 6-7 read 0
    Send({0x33});
    EXPECT_EQ(inp(BASE + 2), 0x04);
    EXPECT_EQ(inp(BASE + 0), 0x33);
}

TEST_F(Uart, Out2GatesTheInterruptLine)
{
    outp(BASE + 1, 0x02);
    EXPECT_EQ(plat_IrqDeliverPending(), 0);
    outp(BASE + 4, 0x08);
    EXPECT_EQ(plat_IrqDeliverPending(), 1);
    ASSERT_EQ(s_seenIir.size(), 1u);
    EXPECT_EQ(s_seenIir[0], 0x02);
    EXPECT_EQ(plat_IrqDeliverPending(), 0);
    outp(BASE + 0, 0x5A); // a byte sent (at once) empties the holding register again
    EXPECT_EQ(plat_IrqDeliverPending(), 1);
    EXPECT_EQ(s_sent, std::vector<uint8_t>({0x5A}));
}

TEST_F(Uart, WithoutFifoOnlyOneByteWaits)
{
    TearDown();
    Make(1, 0);
    outp(BASE + 2, 0xC7);
    EXPECT_EQ(inp(BASE + 2) & 0xC0, 0); // no FIFO to find
    Send({1, 2, 3});
    for (int i = 1; i <= 3; i++)
    {
        ASSERT_TRUE(inp(BASE + 5) & 0x01);
        EXPECT_EQ(inp(BASE + 0), i);
    }
    EXPECT_FALSE(inp(BASE + 5) & 0x01);
}

TEST_F(Uart, PacedBytesTakeTheirTimeAndOverrunAFullFifo)
{
    TearDown();
    Make(0, 1);
    outp(BASE + 2, 0xC7);
    outp(BASE + 1, 0x05); // received data and line status
    uint64_t ch = uart_CharTimeNs(m_uart);

    outp(BASE + 0, 0xA1);
    outp(BASE + 0, 0xA2);
    outp(BASE + 0, 0xA3);
    EXPECT_EQ(inp(BASE + 5) & 0x60, 0x00); // two bytes wait in the FIFO, one in the shift register
    RunDevices(2 * ch);
    EXPECT_EQ(s_sent, std::vector<uint8_t>({0xA1, 0xA2}));
    EXPECT_EQ(inp(BASE + 5) & 0x60, 0x20); // FIFO empty, the last byte still going out
    RunDevices(ch);
    EXPECT_EQ(inp(BASE + 5) & 0x60, 0x60);

    Send(std::vector<uint8_t>(18, 0x77));
    RunDevices(16 * ch);
    EXPECT_EQ(inp(BASE + 5) & 0x03, 0x01); // 16 received, the 17th still on the line
    RunDevices(ch);
    EXPECT_EQ(inp(BASE + 2), 0xC6); // the 17th found the FIFO full: overrun
    EXPECT_EQ(inp(BASE + 5) & 0x03, 0x03);
    EXPECT_EQ(inp(BASE + 2), 0xC4); // reading the line status cleared it; data at the trigger remains
}
