// Turns a fuzz input into chunks sent on the I/O board's serial line, framed or as they stand.
//
// Serial-line inputs for the targets of the I/O-board link, both ways: a list of chunks, each a control
// byte, a length byte and that many bytes. A chunk whose control byte has bit 0 set is a 16-byte frame
// (short ones padded with zeros) to be sent with its parity, check bytes and SLIP framing made by the
// board's codec; any other chunk is sent as it stands. Bits 1-7 are the target's own.
#pragma once

#include "fuzz/fuzz_support.h"

#define FUZZSERIAL_FRAME 1

typedef struct FuzzSerialChunk_s
{
    uint8_t ctl;
    FuzzBytes_t wire; // what goes on the line
    FuzzBytes_t body; // the chunk's bytes as given
} FuzzSerialChunk_t;

// The next chunk; false at the end of the input.
bool fuzz_SerialNext(FuzzReader* in, FuzzSerialChunk_t* chunk);
// Appends a chunk to a seed.
void fuzz_SerialPut(FuzzBytes_t* seed, uint8_t ctl, const FuzzBytes_t& bytes);
// The manual clock and interrupts delivered by the caller, as the device tests run them.
void fuzz_SerialStartClock(void);
