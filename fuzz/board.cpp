// Fuzz target: the simulated I/O board's decoder and frame handling on what the host sends through COM1.
//
// Control bits of a chunk (see fuzz_serial.h): bit 1 lets 20 ms of board time pass afterwards (replies,
// the watchdog), bit 2 switches the board off and on first.
#include "fuzz/fuzz_serial.h"
#include "platform/ets/ets.h"
#include "platform/hw/iob.h"
#include "platform/hw/uart16550.h"
#include "testsupport/devices.h"
#include "corvlink/corvlink.h"

namespace
{
FuzzBytes_t Fuzz_sent;

void _Record(void*, uint8_t byte)
{
    Fuzz_sent.push_back(byte);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The clock and interrupts start once per run, as in the cabinet.
    static bool s_bClock = (fuzz_SerialStartClock(), true);
    (void)s_bClock;
    IobConfig_t config;
    iob_DefaultConfig(&config);
    FUZZ_CHECK(iob_Start(&config) == 0);
    FuzzReader in(data, size);
    FuzzSerialChunk_t chunk;
    while (fuzz_SerialNext(&in, &chunk))
    {
        if (chunk.ctl & 4)
            iob_PowerCycle();
        for (uint8_t b : chunk.wire)
            outp(0x3F8, b);
        RunDevices(chunk.ctl & 2 ? 20000000 : 0);
        while (inp(0x3FD) & 0x01)
            inp(0x3F8);
        for (int address = 0; address < IOB_EEPROM_SIZE; address += 37)
            FUZZ_CHECK(iob_ReadEeprom(address) >= 0 && iob_ReadEeprom(address) <= 255);
    }
    iob_Stop();
    return 0;
}

// What the host sends: frames from the host's own link after outputs, EEPROM requests and counter pulses.
void fuzz_Seeds(std::vector<FuzzSeed_t>* seeds)
{
    fuzz_SerialStartClock();
    UartConfig_t config = {0x3F8, 4, 0, 0};
    UartLine_t line = {_Record, nullptr};
    Uart16550_t* uart = uart_Create(&config, &line);
    cl_reset_shadow();
    cl_init(nullptr);
    RunDevices(0);
    auto frame = [&](FuzzBytes_t* seed, uint8_t ctl)
    {
        Fuzz_sent.clear();
        cl_flush();
        RunDevices(0);
        fuzz_SerialPut(seed, ctl, Fuzz_sent);
    };
    FuzzBytes_t outputs, eeprom;
    frame(&outputs, 2);
    cl_write_dac(0, 0xC0);
    cl_write_dac(1, 0xDB);
    cl_write_lamp(0, 9);
    cl_write_led(3, 0xE0);
    frame(&outputs, 2);
    cl_advance_coin_counter(1, 2);
    frame(&outputs, 2);
    frame(&outputs, 6);
    cl_write_eeprom(0x30, 0x5A);
    frame(&eeprom, 2);
    frame(&eeprom, 2);
    cl_read_eeprom(0x30);
    frame(&eeprom, 2);
    seeds->push_back({"outputs", outputs});
    seeds->push_back({"eeprom", eeprom});
    uart_Destroy(uart);
}
