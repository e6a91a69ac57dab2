// The I/O board's own frame codec (parity, check bytes, SLIP), kept apart from the host's link library.
#pragma once

#include <cstdint>

#define IOBWIRE_FRAME 16
#define IOBWIRE_BODY (IOBWIRE_FRAME + 2)   // frame plus check bytes X and Y
#define IOBWIRE_MAX (2 + 2 * IOBWIRE_BODY) // every body byte escaped, END at both ends
#define IOBWIRE_END 0xC0
#define IOBWIRE_ESC 0xDB

// Sets bit 7 of byte 0 so that the XOR of the n bytes has an even number of 1 bits.
void iobwire_SetParity(uint8_t* frame, int n);
// Nonzero when the XOR of the n bytes has an even number of 1 bits.
int iobwire_ParityOk(const uint8_t* frame, int n);
// The two check bytes that follow n bytes on the wire.
void iobwire_CheckBytes(const uint8_t* bytes, int n, uint8_t* x, uint8_t* y);
// Nonzero when n bytes ending in their check bytes are intact.
int iobwire_CheckOk(const uint8_t* bytes, int n);
// SLIP-encodes n bytes between two END bytes into out (room for 2n + 2); returns the wire length.
int iobwire_Slip(const uint8_t* bytes, int n, uint8_t* out);
// Parity, check bytes and SLIP for a 16-byte frame (byte 0 bit 7 is overwritten); returns the wire length.
int iobwire_Encode(uint8_t* frame, uint8_t* out);

// What a byte fed to the decoder completed.
enum IobWireResult_e
{
    IOBWIRE_NOTHING,    // no frame ended (or an empty one)
    IOBWIRE_GOOD,       // a good 16-byte frame is in the decoder's frame
    IOBWIRE_BAD_ESCAPE, // an escape byte not followed by 0xDC or 0xDD
    IOBWIRE_BAD_LENGTH, // a frame other than 16 bytes, or longer than the largest frame
    IOBWIRE_BAD_CHECK,  // check bytes wrong
    IOBWIRE_BAD_PARITY, // parity wrong
};

// Receives a SLIP stream byte by byte.
typedef struct IobWireDecoder_s
{
    uint8_t aBody[IOBWIRE_BODY];
    int nLength; // body bytes gathered (may run past the buffer: the frame is then too long)
    int bEscape; // the last byte was an escape
    int bBadEscape;
    uint8_t aFrame[IOBWIRE_FRAME];
} IobWireDecoder_t;

// Forgets any partial frame.
void iobwire_DecoderReset(IobWireDecoder_t* decoder);
// Takes one byte from the line.
IobWireResult_e iobwire_Feed(IobWireDecoder_t* decoder, uint8_t byte);
