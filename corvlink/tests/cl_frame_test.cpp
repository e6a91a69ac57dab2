// Tests of the I/O-board link's frame layer and serial driver.
//
// The frame layer: coin counting, the two handshakes and their start-up resynchronisation, damaged and
// dropped frames, the 16550 driver with and without FIFOs.
#include "corvlink/tests/link_fixture.h"

#include <cstdlib>

// Link started and in step with a board that echoes nothing yet.
class Frame : public LinkTest
{
  protected:
    void SetUp() override
    {
        LinkTest::SetUp();
        ReceiveFrame(InputFrame(0x00));
    }
    // An input frame with one coin slot's 3-bit counter set (packed as the input frame table says).
    static Bytes CoinFrame(int slot, int value)
    {
        Bytes frame = InputFrame(0x00);
        switch (slot)
        {
            case 0:
                frame[2] = (uint8_t)value;
                break;
            case 1:
                frame[2] = (uint8_t)(value << 3);
                break;
            case 2:
                frame[2] = (uint8_t)((value & 3) << 6);
                frame[1] = (uint8_t)(value >> 2);
                break;
            case 3:
                frame[1] = (uint8_t)(value << 1);
                break;
            case 4:
                frame[1] = (uint8_t)(value << 4);
                break;
        }
        return frame;
    }
    // Wire bytes of body (frame and check bytes) without touching parity or checks.
    static Bytes Slip(const Bytes& body)
    {
        uint8_t wire[2 * 20 + 2];
        int n = iobwire_Slip(body.data(), (int)body.size(), wire);
        return Bytes(wire, wire + n);
    }
    // frame + parity + check bytes, length as given.
    static Bytes Body(Bytes frame)
    {
        iobwire_SetParity(frame.data(), (int)frame.size());
        uint8_t x, y;
        iobwire_CheckBytes(frame.data(), (int)frame.size(), &x, &y);
        frame.push_back(x);
        frame.push_back(y);
        return frame;
    }
};

TEST_F(Frame, CountsEveryStepOfEachSlotsCounter)
{
    struct Case
    {
        int slot;
        std::vector<int> values;
        std::vector<uint32_t> drops; // after each frame
    } cases[] = {
        {0, {6, 2}, {6, 9}},       // 6 -> 2 is 7, 1, 2
        {0, {3, 0, 1}, {3, 3, 4}}, // 0: the board restarted, nothing counted
        {1, {7, 7, 1}, {7, 7, 8}}, // the same value twice counts once
        {2, {5, 6}, {5, 6}},       // slot 2 straddles bytes 1 and 2
        {2, {3, 4}, {3, 4}},       // bit 2 of slot 2 alone
        {3, {1, 2, 3, 4, 5, 6, 7, 1}, {1, 2, 3, 4, 5, 6, 7, 8}},
        {4, {2, 1}, {2, 8}}, // a jump of six steps
    };
    for (const Case& c : cases)
    {
        cl_reset_shadow();
        for (size_t i = 0; i < c.values.size(); i++)
        {
            ReceiveFrame(CoinFrame(c.slot, c.values[i]));
            for (int slot = 0; slot < 5; slot++)
                EXPECT_EQ(cl_read_coin_drop(slot), slot == c.slot ? c.drops[i] : 0u)
                    << "slot " << c.slot << " frame " << i << " read slot " << slot;
        }
    }
}

TEST_F(Frame, PulsesOneCoinCounterAtATimeUntilEchoed)
{
    cl_advance_coin_counter(1, 2);
    Bytes first = FlushFrame();
    EXPECT_EQ(first[1], 2);
    EXPECT_EQ(first[0] & 0x10, 0x10);
    EXPECT_EQ(FlushFrame(), first); // repeated until the board echoes the toggle

    ReceiveFrame(InputFrame(0x10));
    Bytes second = FlushFrame();
    EXPECT_EQ(second[1], 2);
    EXPECT_EQ(second[0] & 0x10, 0x00);

    ReceiveFrame(InputFrame(0x00));
    Bytes idle = FlushFrame();
    EXPECT_EQ(idle[1], 0);
    EXPECT_EQ(idle[0] & 0x10, 0x00);

    cl_advance_coin_counter(0, 0x100); // only the low 8 bits count
    EXPECT_EQ(FlushFrame()[1], 0);
}

TEST_F(Frame, EepromRequestsCompleteWhenTheBoardEchoesTheToggle)
{
    srand(42);
    uint8_t filler = (uint8_t)rand();
    srand(42);
    ASSERT_EQ(cl_read_eeprom(5), 0);
    EXPECT_EQ(cl_write_eeprom(6, 1), -1); // one request at a time: the read stays as it was
    Bytes frame = FlushFrame();
    EXPECT_EQ(frame[0] & 0x40, 0x40);
    EXPECT_EQ(frame[6], 0x85);
    EXPECT_EQ(frame[7], filler);
    EXPECT_EQ(FlushFrame(), frame);

    ReceiveFrame(InputFrame(0x00));
    EXPECT_TRUE(s_completions.empty());
    Bytes echo = InputFrame(0x40);
    echo[3] = 0x99;
    ReceiveFrame(echo);
    ASSERT_EQ(s_completions.size(), 1u);
    EXPECT_EQ(s_completions[0], (EepromCompletion{5, 0x99, 1}));
    Bytes after = FlushFrame(); // later frames repeat the address as a read with the same toggle
    EXPECT_EQ(after[0] & 0x40, 0x40);
    EXPECT_EQ(after[6], 0x85);
    ReceiveFrame(echo);
    EXPECT_EQ(s_completions.size(), 1u);

    ASSERT_EQ(cl_write_eeprom(0x30, 0x12), 0);
    Bytes write = FlushFrame();
    EXPECT_EQ(write[0] & 0x40, 0x00);
    EXPECT_EQ(write[6], 0x30);
    EXPECT_EQ(write[7], 0x12);
    echo[0] = 0x00;
    ReceiveFrame(echo);
    ASSERT_EQ(s_completions.size(), 2u);
    EXPECT_EQ(s_completions[1], (EepromCompletion{0x30, 0x12, 0}));
    EXPECT_EQ(FlushFrame()[6], 0xB0);
}

// After a host restart the board may still hold the echoes of the last run. Until it answers with this
// side's toggles, frames must neither write the EEPROM nor pulse a counter.
TEST_F(LinkTest, HandshakesWaitUntilTheBoardIsInStep)
{
    ASSERT_EQ(cl_write_eeprom(0x00, 0x00), 0);
    cl_advance_coin_counter(0, 1);
    Bytes early = FlushFrame();
    EXPECT_EQ(early[0] & 0x50, 0x00);
    EXPECT_EQ(early[6], 0x80); // a read
    EXPECT_EQ(early[1], 0);    // no counter

    ReceiveFrame(InputFrame(0x50)); // the old echoes
    EXPECT_EQ(FlushFrame(), early);
    EXPECT_EQ(cl_write_eeprom(1, 1), -1);

    ReceiveFrame(InputFrame(0x00)); // the board has taken this side's toggles
    EXPECT_TRUE(s_completions.empty());
    Bytes started = FlushFrame();
    EXPECT_EQ(started[0] & 0x50, 0x50);
    EXPECT_EQ(started[6], 0x00);
    EXPECT_EQ(started[7], 0x00);
    EXPECT_EQ(started[1], 1);
    ReceiveFrame(InputFrame(0x50));
    ASSERT_EQ(s_completions.size(), 1u);
    EXPECT_EQ(s_completions[0], (EepromCompletion{0, 0, 0}));
}

TEST_F(Frame, DamagedFramesLeaveTheShadowImageAndCountAsTheLinkSays)
{
    Bytes baseline = InputFrame(0x00);
    Bytes changed = CoinFrame(0, 3);
    changed[4] = 0x00; // every switch of byte 0 closed
    changed[5] = 0x41; // analog 0
    Bytes good = Body(changed);
    Bytes wire = Slip(good);

    Bytes badCheck = good;
    badCheck[16] ^= 0x01;
    Bytes badParity = good;
    badParity[0] ^= 0x80;
    iobwire_CheckBytes(badParity.data(), 16, &badParity[16], &badParity[17]);
    Bytes harmlessEscape = wire; // "DB 41": counted, the byte passes unchanged, the checks hold
    harmlessEscape.insert(harmlessEscape.begin() + 6, 0xDB);
    Bytes harmfulEscape = wire; // "DB 42" in place of 0x41: counted, and the checks fail
    harmfulEscape[6] = 0x42;
    harmfulEscape.insert(harmfulEscape.begin() + 6, 0xDB);
    Bytes escapeAtEnd = wire; // an escape byte right before the END must not reach past the frame
    escapeAtEnd.insert(escapeAtEnd.end() - 1, 0xDB);
    Bytes overlong = {0xC0};
    overlong.insert(overlong.end(), 40, 0x55);
    overlong.push_back(0xC0);

    struct Case
    {
        const char* name;
        Bytes wire;
        uint32_t checksum, parity, framing;
        bool taken;
    } cases[] = {
        {"good", wire, 0, 0, 0, true},
        {"check byte", Slip(badCheck), 1, 0, 0, false},
        {"parity", Slip(badParity), 0, 1, 0, false},
        {"15 bytes", Slip(Body(Bytes(changed.begin(), changed.end() - 1))), 0, 0, 0, false},
        {"17 bytes",
         Slip(Body(
             [&]
             {
                 Bytes b = changed;
                 b.push_back(0);
                 return b;
             }())),
         0, 0, 0, false},
        {"two bytes", {0xC0, 0x01, 0x02, 0xC0}, 0, 0, 0, false},
        {"harmless escape", harmlessEscape, 0, 0, 1, true},
        {"harmful escape", harmfulEscape, 1, 0, 1, false},
        {"escape before END", escapeAtEnd, 0, 0, 1, true},
        {"no END within 38 bytes", overlong, 0, 0, 0, false},
    };
    for (const Case& c : cases)
    {
        cl_reset_shadow();
        ReceiveFrame(baseline);
        uint32_t checksum = cl_checksum_errors, parity = cl_parity_errors, framing = cl_framing_errors;
        uint32_t frames = cl_frames_in;
        Receive(c.wire);
        EXPECT_EQ(cl_checksum_errors - checksum, c.checksum) << c.name;
        EXPECT_EQ(cl_parity_errors - parity, c.parity) << c.name;
        EXPECT_EQ(cl_framing_errors - framing, c.framing) << c.name;
        EXPECT_EQ(cl_frames_in - frames, c.taken ? 1u : 0u) << c.name;
        EXPECT_EQ(cl_read_adc(0), c.taken ? 0x41 : 0x80) << c.name;
        EXPECT_EQ(cl_read_switch_byte(0), c.taken ? 0x00 : 0xFF) << c.name;
        EXPECT_EQ(cl_read_coin_drop(0), c.taken ? 3u : 0u) << c.name;
        // The receive buffer has recovered: the next good frame is taken.
        ReceiveFrame(changed);
        EXPECT_EQ(cl_read_adc(0), 0x41) << c.name;
    }
}

TEST_F(Frame, IndexesOutOfRangeTouchNothing)
{
    cl_write_dac(2, 0x55);
    cl_write_lamp(-1, 0x55);
    cl_write_lamp(3, 0x55);
    cl_write_led(7, 0x55);
    cl_advance_coin_counter(3, 1);
    Bytes frame = FlushFrame();
    for (int i = 1; i < 16; i++)
    {
        if (i == 6 || i == 7)
            continue; // the EEPROM request fields
        EXPECT_EQ(frame[i], 0) << "byte " << i;
    }
    EXPECT_EQ(cl_read_adc(4), 0);
    EXPECT_EQ(cl_read_switch_byte(7), 0);
    EXPECT_EQ(cl_read_coin_drop(5), 0u);
    EXPECT_EQ(cl_write_eeprom(128, 1), -1);
    EXPECT_EQ(cl_read_eeprom(-1), -1);
    EXPECT_EQ(cl_write_eeprom(127, 1), 0);
}

class PacedLink : public LinkTest
{
  protected:
    void SetUp() override
    {
        StartLink(0, 1);
    }
};

TEST_F(PacedLink, DropsAFrameWhileThePreviousOneIsGoingOut)
{
    uint64_t charNs = uart_CharTimeNs(m_uart);
    EXPECT_EQ(charNs, 260416u); // 10 bits at 38,400 baud
    uint32_t frames = cl_frames_out;
    s_sent.clear();
    cl_flush();
    RunDevices(5 * charNs);
    EXPECT_EQ(s_sent.size(), 5u);
    cl_flush(); // still sending: dropped
    EXPECT_EQ(cl_frames_out - frames, 1u);
    RunDevices(15 * charNs);
    EXPECT_EQ(s_sent.size(), 20u);
    EXPECT_EQ(s_sent.front(), 0xC0);
    EXPECT_EQ(s_sent.back(), 0xC0);
    cl_flush(); // the line is free again
    RunDevices(20 * charNs);
    EXPECT_EQ(s_sent.size(), 40u);
    EXPECT_EQ(cl_frames_out - frames, 2u);
}

TEST_F(PacedLink, ReceivesAFrameAtTheLinesPace)
{
    uint64_t charNs = uart_CharTimeNs(m_uart);
    Bytes input = InputFrame(0x00);
    input[5] = 0x33;
    uint8_t wire[IOBWIRE_MAX];
    int n = iobwire_Encode(input.data(), wire);
    uart_LineSend(m_uart, wire, n);
    // The last bytes stay below the FIFO's trigger level until four character times pass without one.
    RunDevices((n + 3) * charNs);
    EXPECT_EQ(cl_read_adc(0), 0);
    RunDevices(charNs);
    EXPECT_EQ(cl_read_adc(0), 0x33);
}

class UartWithoutFifo : public LinkTest
{
  protected:
    void SetUp() override
    {
        StartLink(1, 0);
    }
};

TEST_F(UartWithoutFifo, FramesStillGoBothWays)
{
    EXPECT_EQ(inp(0x3FA) & 0xC0, 0); // no FIFO found
    Bytes input = InputFrame(0x00);
    input[5] = 0x33;
    ReceiveFrame(input);
    EXPECT_EQ(cl_read_adc(0), 0x33);
    cl_write_dac(0, 0xC0);
    Bytes frame = FlushFrame();
    EXPECT_EQ(frame[2], 0xC0);
}
