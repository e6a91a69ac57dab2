// The link's byte layers against wire frames written out by hand from the frame tables.
#include "corvlink/tests/link_fixture.h"
#include "testsupport/iolink_vectors.h"

class Codec : public LinkTest
{
  protected:
    // What the link puts on the wire for a 16-byte frame handed to its parity layer.
    Bytes Transmit(Bytes frame)
    {
        s_sent.clear();
        cl_encrypt_transmit(0, frame.data(), (int)frame.size());
        RunDevices(0);
        return s_sent;
    }
};

TEST_F(Codec, TransmitsTheGoldenFrames)
{
    for (const IoLinkVector* v : kIoLinkVectors)
    {
        Bytes frame = v->frame;
        frame[0] ^= 0x80; // the parity layer sets bit 7 itself
        EXPECT_EQ(Transmit(frame), v->wire) << v->name;
    }
}

// The golden output frame's LED bytes.
static const int kCodecGoldenLeds[CL_NUM_LEDS] = {0xFE, 0x3F, 0xFF, 0xE0, 0xF9, 0xA4, 0xB0};

// The golden output frame's requests, steering force and lamps (not its LEDs).
static void WriteGoldenOutputsButLeds()
{
    ASSERT_EQ(cl_write_eeprom(0x34, 0x02), 0);
    cl_advance_coin_counter(1, 1);
    cl_write_dac(0, 0xDA);
    cl_write_dac(1, 0x11);
    cl_write_lamp(0, 0x09);
    cl_write_lamp(1, 0x09);
    cl_write_lamp(2, 0x00);
}

TEST_F(Codec, FlushBuildsTheOutputFrameFromTheShadowImage)
{
    ReceiveFrame(InputFrame(0x00)); // the board follows: handshakes in step
    WriteGoldenOutputsButLeds();
    for (int i = 0; i < CL_NUM_LEDS; i++)
        cl_write_led(i, kCodecGoldenLeds[i]);
    uint32_t flushes = cl_flushes_out, frames = cl_frames_out, bytes = cl_bytes_out;
    EXPECT_EQ(Flush(), kIoLinkOutput.wire);
    EXPECT_EQ(cl_flushes_out - flushes, 1u);
    EXPECT_EQ(cl_frames_out - frames, 1u);
    EXPECT_EQ(cl_bytes_out - bytes, kIoLinkOutput.wire.size());
}

TEST_F(Codec, LedRunsReachTheFrameAsSingleBytesDoAndRunsBeyondTheLedsWriteNothing)
{
    ReceiveFrame(InputFrame(0x00));
    WriteGoldenOutputsButLeds();
    cl_write_leds(0, kCodecGoldenLeds, 3);
    cl_write_leds(3, kCodecGoldenLeds + 3, CL_NUM_LEDS - 3);
    const int wrong[CL_NUM_LEDS + 1] = {};
    cl_write_leds(5, wrong, 3);  // one past LED 6
    cl_write_leds(-1, wrong, 2); // one before LED 0
    cl_write_leds(0, wrong, CL_NUM_LEDS + 1);
    cl_write_leds(0, wrong, -1);
    cl_write_leds(0, nullptr, 1);
    cl_write_leds(2, wrong, 0);
    EXPECT_EQ(Flush(), kIoLinkOutput.wire);
}

TEST_F(Codec, ReceivesTheGoldenInputFrame)
{
    ReceiveFrame(InputFrame(0x00));
    ASSERT_EQ(cl_read_eeprom(0), 0);
    cl_advance_coin_counter(0, 1);
    Bytes frame = FlushFrame();
    ASSERT_EQ(frame[0] & 0x50, 0x50); // both requests out, as the golden input frame echoes
    uint32_t framesIn = cl_frames_in, bytesIn = cl_bytes_in;

    Receive(kIoLinkInput.wire);
    EXPECT_EQ(cl_frames_in - framesIn, 1u);
    EXPECT_EQ(cl_bytes_in - bytesIn, kIoLinkInput.wire.size());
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
