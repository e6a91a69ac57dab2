// Serial-line inputs for the targets of the I/O-board link.
#include "fuzz/fuzz_serial.h"

#include "platform/clock/clock.h"
#include "platform/ets/ets.h"
#include "platform/hw/iob_wire.h"

// Cuts a fuzz input into serial chunks and appends chunks to seeds in the same layout. An input
// that ends early still yields a chunk, because FuzzReader gives zeros for missing bytes and take
// returns a shorter body.
bool fuzz_SerialNext(FuzzReader* in, FuzzSerialChunk_t* chunk)
{
    if (in->empty())
        return false;
    chunk->ctl = in->u8();
    chunk->body = in->take(in->u8());
    if (chunk->ctl & FUZZSERIAL_FRAME)
    {
        // Zeroed first, so a 2-byte body leaves the other bytes 0; body bytes past IOBWIRE_FRAME
        // stay in chunk->body but are not encoded.
        uint8_t frame[IOBWIRE_FRAME] = {};
        for (size_t i = 0; i < chunk->body.size() && i < IOBWIRE_FRAME; i++)
            frame[i] = chunk->body[i];
        uint8_t wire[IOBWIRE_MAX];
        int n = iobwire_Encode(frame, wire);
        chunk->wire.assign(wire, wire + n);
    }
    else
        chunk->wire = chunk->body;
    return true;
}

void fuzz_SerialPut(FuzzBytes_t* seed, uint8_t ctl, const FuzzBytes_t& bytes)
{
    fuzz_Put8(seed, ctl);
    fuzz_Put8(seed, (uint32_t)bytes.size());
    seed->insert(seed->end(), bytes.begin(), bytes.size() > 255 ? bytes.begin() + 255 : bytes.end());
}

void fuzz_SerialStartClock(void)
{
    plat_ClockInit(PLATCLOCK_MANUAL);
    plat_IrqReset();
    plat_IrqSetManualDelivery(1);
}
