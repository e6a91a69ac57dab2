// The I/O board's frame codec, which encodes and checks the frames on the serial line.
//
// The I/O board's frame codec. The check bytes are formed from plain integer sums folded into ones'
// complement, which gives the same bytes as the host's byte-by-byte carry-around addition.
#include "platform/hw/iob_wire.h"

#include <cstring>

// A plain sum of bytes as a ones'-complement byte: 0 only for a zero sum, else 1..255.
static unsigned _Fold(unsigned sum)
{
    return sum == 0 ? 0 : 1 + (sum - 1) % 255;
}

static int _OnesCount(const uint8_t* bytes, int n)
{
    int ones = 0;
    for (int i = 0; i < n; i++)
        for (uint8_t b = bytes[i]; b; b &= b - 1)
            ones++;
    return ones;
}

void iobwire_SetParity(uint8_t* frame, int n)
{
    frame[0] &= 0x7F;
    if (_OnesCount(frame, n) % 2)
        frame[0] |= 0x80;
}

int iobwire_ParityOk(const uint8_t* frame, int n)
{
    return _OnesCount(frame, n) % 2 == 0;
}

// c: the bytes' sum; b: the sum of c after each byte.
static void _Sums(const uint8_t* bytes, int n, unsigned* c, unsigned* b)
{
    unsigned running = 0, total = 0;
    for (int i = 0; i < n; i++)
    {
        running += bytes[i];
        total += _Fold(running);
    }
    *c = _Fold(running);
    *b = _Fold(total);
}

void iobwire_CheckBytes(const uint8_t* bytes, int n, uint8_t* x, uint8_t* y)
{
    unsigned c, b;
    _Sums(bytes, n, &c, &b);
    *x = (uint8_t)(0xFF - _Fold(c + b));
    *y = (uint8_t)(0xFF - _Fold(c + *x));
}

int iobwire_CheckOk(const uint8_t* bytes, int n)
{
    unsigned c, b;
    _Sums(bytes, n, &c, &b);
    return c == 0xFF && b == 0xFF;
}

int iobwire_Slip(const uint8_t* bytes, int n, uint8_t* out)
{
    uint8_t* p = out;
    *p++ = IOBWIRE_END;
    for (int i = 0; i < n; i++)
    {
        switch (bytes[i])
        {
            case IOBWIRE_END:
                *p++ = IOBWIRE_ESC;
                *p++ = 0xDC;
                break;
            case IOBWIRE_ESC:
                *p++ = IOBWIRE_ESC;
                *p++ = 0xDD;
                break;
            default:
                *p++ = bytes[i];
        }
    }
    *p++ = IOBWIRE_END;
    return (int)(p - out);
}

int iobwire_Encode(uint8_t* frame, uint8_t* out)
{
    uint8_t body[IOBWIRE_BODY];
    iobwire_SetParity(frame, IOBWIRE_FRAME);
    memcpy(body, frame, IOBWIRE_FRAME);
    iobwire_CheckBytes(body, IOBWIRE_FRAME, &body[IOBWIRE_FRAME], &body[IOBWIRE_FRAME + 1]);
    return iobwire_Slip(body, IOBWIRE_BODY, out);
}

void iobwire_DecoderReset(IobWireDecoder_t* d)
{
    d->nLength = 0;
    d->bEscape = 0;
    d->bBadEscape = 0;
}

static IobWireResult_e _EndOfFrame(IobWireDecoder_t* d)
{
    int n = d->nLength;
    int bBadEscape = d->bBadEscape || d->bEscape;
    iobwire_DecoderReset(d);
    if (n == 0 && !bBadEscape)
        return IOBWIRE_NOTHING;
    if (bBadEscape)
        return IOBWIRE_BAD_ESCAPE;
    if (n != IOBWIRE_BODY)
        return IOBWIRE_BAD_LENGTH;
    if (!iobwire_CheckOk(d->aBody, n))
        return IOBWIRE_BAD_CHECK;
    if (!iobwire_ParityOk(d->aBody, IOBWIRE_FRAME))
        return IOBWIRE_BAD_PARITY;
    memcpy(d->aFrame, d->aBody, IOBWIRE_FRAME);
    return IOBWIRE_GOOD;
}

IobWireResult_e iobwire_Feed(IobWireDecoder_t* d, uint8_t byte)
{
    if (byte == IOBWIRE_END)
        return _EndOfFrame(d);
    if (d->bEscape)
    {
        d->bEscape = 0;
        if (byte == 0xDC)
            byte = IOBWIRE_END;
        else if (byte == 0xDD)
            byte = IOBWIRE_ESC;
        else
            d->bBadEscape = 1;
    }
    else if (byte == IOBWIRE_ESC)
    {
        d->bEscape = 1;
        return IOBWIRE_NOTHING;
    }
    if (d->nLength < IOBWIRE_BODY)
        d->aBody[d->nLength] = byte;
    if (d->nLength <= IOBWIRE_BODY)
        d->nLength++; // one past the body marks a frame too long, without counting further
    return IOBWIRE_NOTHING;
}
