// Fuzz target for the host's serial link to the I/O board on what the board sends.
//
// Fuzz target: the host's serial link to the I/O board (UART driver, SLIP, check bytes, parity and the frame
// layer) on what the board sends. Control bits of a chunk (see fuzz_serial.h): bit 1 sends an output frame
// first, bit 2 starts an EEPROM read and bit 3 an EEPROM write of the chunk's first byte's address, bit 4
// owes a coin-counter pulse.
#include "corvlink/corvlink.h"
#include "fuzz/fuzz_serial.h"
#include "platform/hw/iob_wire.h"
#include "platform/hw/uart16550.h"
#include "testsupport/devices.h"
#include "testsupport/iolink_vectors.h"

namespace
{
FuzzBytes_t Fuzz_sent; // what the host sent, to the board's decoder

void _LineReceive(void*, uint8_t byte)
{
    if (Fuzz_sent.size() < 4096)
        Fuzz_sent.push_back(byte);
}

void _Completed(int address, int data, int success)
{
    FUZZ_CHECK(address >= 0 && address < CL_EEPROM_SIZE);
    FUZZ_CHECK(data >= 0 && data <= 255 && (success == 0 || success == 1));
}

Uart16550_t* _StartLink(void)
{
    fuzz_SerialStartClock();
    UartConfig_t config = {0x3F8, 4, 0, 0};
    UartLine_t line = {_LineReceive, nullptr};
    Uart16550_t* uart = uart_Create(&config, &line);
    FUZZ_CHECK(uart != nullptr);
    cl_reset_shadow();
    FUZZ_CHECK(cl_init(_Completed) == 0);
    RunDevices(0);
    return uart;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Uart16550_t* uart = _StartLink();
    Fuzz_sent.clear();
    FuzzReader in(data, size);
    FuzzSerialChunk_t chunk;
    uint32_t drops[CL_NUM_COIN_SLOTS] = {};
    while (fuzz_SerialNext(&in, &chunk))
    {
        int address = chunk.body.empty() ? 0 : chunk.body[0] & 0x7F;
        if (chunk.ctl & 4)
            cl_read_eeprom(address);
        if (chunk.ctl & 8)
            cl_write_eeprom(address, (int)chunk.body.size());
        if (chunk.ctl & 16)
            cl_advance_coin_counter(address % CL_NUM_COIN_COUNTERS, 1);
        if (chunk.ctl & 2)
            cl_flush();
        uart_LineSend(uart, chunk.wire.data(), (int)chunk.wire.size());
        RunDevices(1000000);
        for (int slot = 0; slot < CL_NUM_COIN_SLOTS; slot++)
        {
            FUZZ_CHECK(cl_read_coin_drop(slot) >= drops[slot]); // coins are only ever counted up
            drops[slot] = cl_read_coin_drop(slot);
        }
        for (int channel = 0; channel < CL_NUM_ADCS; channel++)
            FUZZ_CHECK(cl_read_adc(channel) >= 0 && cl_read_adc(channel) <= 255);
    }
    // Every frame the host sent is one the board takes.
    IobWireDecoder_t decoder = {};
    for (uint8_t b : Fuzz_sent)
    {
        IobWireResult_e r = iobwire_Feed(&decoder, b);
        FUZZ_CHECK(r == IOBWIRE_NOTHING || r == IOBWIRE_GOOD);
    }
    uart_Destroy(uart);
    return 0;
}

// What the board sends: its input frames made by its own codec, and hand-written wire bytes.
void fuzz_Seeds(std::vector<FuzzSeed_t>* seeds)
{
    FuzzBytes_t frame(16, 0xFF);
    frame[0] = 0;
    frame[1] = frame[2] = frame[3] = frame[15] = 0;
    frame[5] = frame[6] = frame[7] = frame[8] = 0x80;
    FuzzBytes_t quiet, handshake, coins;
    for (int i = 0; i < 3; i++)
        fuzz_SerialPut(&quiet, FUZZSERIAL_FRAME | 2, frame);
    FuzzBytes_t read = frame;
    read[0] = 0x40;
    read[3] = 0x5A;
    fuzz_SerialPut(&handshake, FUZZSERIAL_FRAME | 2, frame);
    fuzz_SerialPut(&handshake, FUZZSERIAL_FRAME | 4 | 2, {0x30});
    fuzz_SerialPut(&handshake, FUZZSERIAL_FRAME, read);
    fuzz_SerialPut(&handshake, FUZZSERIAL_FRAME | 8 | 16 | 2, {0x31, 7});
    fuzz_SerialPut(&handshake, FUZZSERIAL_FRAME, frame);
    for (uint8_t step = 1; step < 9; step++)
    {
        FuzzBytes_t c = frame;
        c[2] = (uint8_t)((step & 7) | (step & 7) << 3);
        c[1] = (uint8_t)((step & 7) << 1 | (step & 7) << 4);
        fuzz_SerialPut(&coins, FUZZSERIAL_FRAME | 2, c);
    }
    seeds->push_back({"quiet", quiet});
    seeds->push_back({"handshake", handshake});
    seeds->push_back({"coins", coins});
    FuzzBytes_t wires;
    for (const IoLinkVector* v :
         {&kIoLinkZero, &kIoLinkEscapes, &kIoLinkRead, &kIoLinkOutput, &kIoLinkLongest})
        fuzz_SerialPut(&wires, 2, v->wire);
    seeds->push_back({"wire-vectors", wires});
}
