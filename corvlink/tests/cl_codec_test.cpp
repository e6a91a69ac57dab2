// The link's byte layers against wire frames written out by hand from the frame tables.
#include "corvlink/tests/link_fixture.h"

// Frames as they go on the wire (16 frame bytes with parity, X, Y, SLIP-encoded).
static const Bytes kZeroWire = {0xC0, 0,    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0x00, 0xC0};
static const Bytes kEscapeWire = {0xC0, 0x00, 0x00, 0xDB, 0xDC, 0xDB, 0xDD, 0, 0, 0, 0, 0,
                                  0,    0,    0,    0,    0,    0,    0,    0xAE, 0xB4, 0xC0};
// EEPROM read of address 0 with toggle 0x40 and filler 0x37: the parity bit makes byte 0 an END byte.
static const Bytes kReadWire = {0xC0, 0xDB, 0xDC, 0, 0, 0, 0, 0, 0x80, 0x37, 0, 0, 0, 0, 0, 0, 0, 0, 0x85, 0x02, 0xC0};
// Output frame: EEPROM write of 2 to 0x34 (toggle 0x40), pulse on counter 2 (toggle 0x10), DAC 0xDA 0x11,
// lamps 0x09 0x09 0x00, LEDs FE 3F FF E0 F9 A4 B0.
static const Bytes kOutputWire = {0xC0, 0x50, 0x02, 0xDA, 0x11, 0x09, 0xFE, 0x34, 0x02, 0x09, 0x00,
                                  0x3F, 0xFF, 0xE0, 0xF9, 0xA4, 0xB0, 0x65, 0xA5, 0xC0};
// Input frame: both echoes set, coin counters 6 3 5 7 1, EEPROM byte 0xFB, switch byte 0 0xEF, analog
// 0x80 0x64 0x65 0x7F, switch bytes 1-6 F7 FF FE FF FF FF. The parity bit is set.
static const Bytes kInputWire = {0xC0, 0xD0, 0x1F, 0x5E, 0xFB, 0xEF, 0x80, 0x64, 0x65, 0x7F,
                                 0xF7, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0x00, 0x30, 0xD4, 0xC0};
// The longest frame that can occur: every frame byte and X need escaping (37 bytes).
static const Bytes kLongestWire = {0xC0, 0xDB, 0xDD, 0xDB, 0xDD, 0xDB, 0xDC, 0xDB, 0xDD, 0xDB, 0xDC, 0xDB, 0xDC,
                                   0xDB, 0xDC, 0xDB, 0xDD, 0xDB, 0xDD, 0xDB, 0xDD, 0xDB, 0xDD, 0xDB, 0xDD,
                                   0xDB, 0xDD, 0xDB, 0xDD, 0xDB, 0xDD, 0xDB, 0xDD, 0xDB, 0xDD, 0xD2, 0xC0};

class Codec : public LinkTest
{
protected:
    // What the link puts on the wire for a 16-byte frame handed to its parity layer.
    Bytes Transmit(Bytes frame)
    {
        s_sent.clear();
        cl_encrypt_transmit(0, frame.data(), (int)frame.size());
        Settle();
        return s_sent;
    }
};

TEST_F(Codec, TransmitsGoldenFrames)
{
    Bytes escaped(16, 0);
    escaped[2] = 0xC0;
    escaped[3] = 0xDB;
    Bytes read(16, 0);
    read[0] = 0x40;
    read[6] = 0x80;
    read[7] = 0x37;
    Bytes longest = {0xDB, 0xDB, 0xC0, 0xDB, 0xC0, 0xC0, 0xC0, 0xDB, 0xDB, 0xDB, 0xDB, 0xDB, 0xDB, 0xDB, 0xDB, 0xDB};
    EXPECT_EQ(Transmit(Bytes(16, 0)), kZeroWire);
    EXPECT_EQ(Transmit(escaped), kEscapeWire);
    EXPECT_EQ(Transmit(read), kReadWire);
    EXPECT_EQ(Transmit(longest), kLongestWire);
}

TEST_F(Codec, FlushBuildsTheOutputFrameFromTheShadowImage)
{
    ReceiveFrame(InputFrame(0x00)); // the board follows: handshakes in step
    ASSERT_EQ(cl_write_eeprom(0x34, 0x02), 0);
    cl_advance_coin_counter(1, 1);
    cl_write_dac(0, 0xDA);
    cl_write_dac(1, 0x11);
    cl_write_lamp(0, 0x09);
    cl_write_lamp(1, 0x09);
    cl_write_lamp(2, 0x00);
    const uint8_t leds[7] = {0xFE, 0x3F, 0xFF, 0xE0, 0xF9, 0xA4, 0xB0};
    for (int i = 0; i < 7; i++)
        cl_write_led(i, leds[i]);
    uint32_t flushes = cl_flushes_out, frames = cl_frames_out, bytes = cl_bytes_out;
    EXPECT_EQ(Flush(), kOutputWire);
    EXPECT_EQ(cl_flushes_out - flushes, 1u);
    EXPECT_EQ(cl_frames_out - frames, 1u);
    EXPECT_EQ(cl_bytes_out - bytes, kOutputWire.size());
}

TEST_F(Codec, ReceivesGoldenInputFrame)
{
    ReceiveFrame(InputFrame(0x00));
    ASSERT_EQ(cl_read_eeprom(0), 0);
    cl_advance_coin_counter(0, 1);
    Bytes frame = FlushFrame();
    ASSERT_EQ(frame[0] & 0x50, 0x50); // both requests out, as the golden input frame echoes
    uint32_t framesIn = cl_frames_in, bytesIn = cl_bytes_in;

    Receive(kInputWire);
    EXPECT_EQ(cl_frames_in - framesIn, 1u);
    EXPECT_EQ(cl_bytes_in - bytesIn, kInputWire.size());
    const uint32_t drops[5] = {6, 3, 5, 7, 1};
    for (int slot = 0; slot < 5; slot++)
        EXPECT_EQ(cl_read_coin_drop(slot), drops[slot]) << "slot " << slot;
    const int adcs[4] = {0x80, 0x64, 0x65, 0x7F};
    for (int ch = 0; ch < 4; ch++)
        EXPECT_EQ(cl_read_adc(ch), adcs[ch]);
    const int switches[7] = {0xEF, 0xF7, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF};
    for (int i = 0; i < 7; i++)
        EXPECT_EQ(cl_read_switch_byte(i), switches[i]);
    ASSERT_EQ(s_completions.size(), 1u);
    EXPECT_EQ(s_completions[0], (EepromCompletion{0, 0xFB, 1}));
    EXPECT_EQ(FlushFrame()[1], 0); // the pulse was echoed
}

TEST_F(Codec, CheckBytesOfTheGoldenFrames)
{
    struct Case
    {
        const Bytes* wire;
    } cases[] = {{&kZeroWire}, {&kEscapeWire}, {&kReadWire}, {&kOutputWire}, {&kInputWire}, {&kLongestWire}};
    for (const Case& c : cases)
    {
        // Undo the SLIP escapes by hand, then the check bytes must be those of the frame bytes.
        Bytes body;
        for (size_t i = 1; i + 1 < c.wire->size(); i++)
        {
            uint8_t d = (*c.wire)[i];
            if (d == 0xDB)
                d = (*c.wire)[++i] == 0xDC ? 0xC0 : 0xDB;
            body.push_back(d);
        }
        ASSERT_EQ(body.size(), 18u);
        uint8_t x, y;
        cl_check_compute(body.data(), 16, &x, &y);
        EXPECT_EQ(x, body[16]);
        EXPECT_EQ(y, body[17]);
    }
}

TEST(Slip, EncodesEveryByteEscapedIntoTheLargestFrame)
{
    uint8_t body[18];
    for (int i = 0; i < 18; i++)
        body[i] = i % 2 ? 0xC0 : 0xDB;
    uint8_t wire[CL_WIRE_MAX];
    ASSERT_EQ(cl_slip_encode(body, 18, wire, sizeof(wire)), CL_WIRE_MAX);
    EXPECT_EQ(wire[0], 0xC0);
    EXPECT_EQ(wire[1], 0xDB);
    EXPECT_EQ(wire[2], 0xDD);
    EXPECT_EQ(wire[3], 0xDB);
    EXPECT_EQ(wire[4], 0xDC);
    EXPECT_EQ(wire[CL_WIRE_MAX - 1], 0xC0);
    EXPECT_EQ(cl_slip_encode(body, 18, wire, CL_WIRE_MAX - 1), -1);
}
