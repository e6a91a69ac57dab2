// The I/O board's own codec against the hand-written link frames, and how its decoder judges bad frames.
#include "platform/hw/iob_wire.h"
#include "testsupport/iolink_vectors.h"

#include <gtest/gtest.h>

// Runs hand-written frames through the board's encoder and decoder, then damages copies of a good
// frame and checks the verdict for each. Bytes are fed singly, and a verdict other than
// IOBWIRE_NOTHING marks a judged frame.
typedef std::vector<uint8_t> Bytes;

// Returns the last verdict, or IOBWIRE_NOTHING if no frame was judged. The caller owns the
// decoder, so its state carries over between calls.
static IobWireResult_e _Decode(const Bytes& wire, IobWireDecoder_t* decoder)
{
    IobWireResult_e last = IOBWIRE_NOTHING;
    for (uint8_t b : wire)
    {
        IobWireResult_e r = iobwire_Feed(decoder, b);
        if (r != IOBWIRE_NOTHING)
            last = r;
    }
    return last;
}

TEST(IobWire, EncodesAndDecodesTheGoldenFrames)
{
    for (const IoLinkVector* v : kIoLinkVectors)
    {
        Bytes frame = v->frame;
        frame[0] ^= 0x80; // the encoder sets the parity bit itself
        uint8_t wire[IOBWIRE_MAX];
        int n = iobwire_Encode(frame.data(), wire);
        EXPECT_EQ(Bytes(wire, wire + n), v->wire) << v->name;

        IobWireDecoder_t decoder = {};
        ASSERT_EQ(_Decode(v->wire, &decoder), IOBWIRE_GOOD) << v->name;
        EXPECT_EQ(Bytes(decoder.aFrame, decoder.aFrame + IOBWIRE_FRAME), v->frame) << v->name;
    }
}

TEST(IobWire, JudgesDamagedFrames)
{
    const Bytes& good = kIoLinkOutput.wire;
    Bytes badCheck = good;
    badCheck[17] ^= 0x01;
    Bytes badParity = kIoLinkOutput.frame;
    badParity[0] ^= 0x80;
    badParity.resize(18);
    // The check bytes are made again over the changed frame, so that parity is the only thing
    // wrong with it.
    iobwire_CheckBytes(badParity.data(), 16, &badParity[16], &badParity[17]);
    // 18 bytes escape to at most 36, and two END bytes make 38, which fits in 42.
    uint8_t wire[2 * 20 + 2];
    Bytes badParityWire(wire, wire + iobwire_Slip(badParity.data(), 18, wire));
    Bytes badEscape = good;
    // In SLIP 0xDB must be followed by 0xDC or 0xDD, and here an ordinary byte follows.
    badEscape.insert(badEscape.begin() + 3, 0xDB);
    Bytes escapeAtEnd = good;
    escapeAtEnd.insert(escapeAtEnd.end() - 1, 0xDB);
    Bytes shortFrame = good;
    shortFrame.erase(shortFrame.begin() + 1);
    Bytes overlong = {0xC0};
    overlong.insert(overlong.end(), 100, 0x55);
    overlong.push_back(0xC0);

    struct Case
    {
        const char* name;
        Bytes wire;
        IobWireResult_e result;
    } cases[] = {
        {"good", good, IOBWIRE_GOOD},
        {"check byte", badCheck, IOBWIRE_BAD_CHECK},
        {"parity", badParityWire, IOBWIRE_BAD_PARITY},
        {"escape", badEscape, IOBWIRE_BAD_ESCAPE},
        {"escape before END", escapeAtEnd, IOBWIRE_BAD_ESCAPE},
        {"17 bytes", shortFrame, IOBWIRE_BAD_LENGTH},
        {"100 bytes", overlong, IOBWIRE_BAD_LENGTH},
        {"empty", {0xC0, 0xC0}, IOBWIRE_NOTHING},
    };
    // One decoder serves all the cases, so the good frame after each shows that it recovers.
    IobWireDecoder_t decoder = {};
    for (const Case& c : cases)
    {
        EXPECT_EQ(_Decode(c.wire, &decoder), c.result) << c.name;
        EXPECT_EQ(_Decode(good, &decoder), IOBWIRE_GOOD) << "after " << c.name;
    }
}
