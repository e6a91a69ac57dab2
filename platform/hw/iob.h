// The simulated I/O board behind COM1: what tests and the cabinet set on it, read from it and break on it.
#pragma once

#include <cstdint>

#define IOB_COIN_SLOTS 5
#define IOB_MECH_COUNTERS 3
#define IOB_ANALOGS 4
#define IOB_DACS 2
#define IOB_LAMPS 3
#define IOB_LEDS 7
#define IOB_SWITCH_BYTES 7
#define IOB_EEPROM_SIZE 128
// Name of the EEPROM's file in the cabinet's root folder.
#define IOB_EEPROM_FILE "ioboard-eeprom.bin"

typedef struct IobConfig_s
{
    uint32_t nReplyDelayUs;     // from the end of a host frame to the start of the board's answer
    uint32_t nWatchdogMs;       // no good frame for this long (after a first one) resets the board; 0 = never
    uint32_t nLateMs;           // extra delay of a late reply (fault injection)
    int bPacing;                // the UART moves bytes at 38,400 baud instead of at once
    void (*pfnResetHost)(void); // the host's reset line, pulled when the watchdog fires; null: not wired
} IobConfig_t;

// Faults the board puts on its replies (or, for silence, on itself), each for a number of host frames.
enum IobFault_e
{
    IOBFAULT_CHECK,     // a wrong check byte
    IOBFAULT_PARITY,    // the parity bit flipped (the check bytes cover the flipped frame)
    IOBFAULT_ESCAPE,    // an escape byte just before the closing END
    IOBFAULT_LENGTH,    // a 15-byte frame with good parity and check bytes
    IOBFAULT_OVERLONG,  // 40 bytes without an END, then an END
    IOBFAULT_DROP,      // the reply is lost
    IOBFAULT_DUPLICATE, // the reply comes twice
    IOBFAULT_LATE,      // the reply comes nLateMs late
    IOBFAULT_SILENCE,   // the board neither reads the host's frame nor answers, as with the cable out
    IOBFAULT_COUNT
};

typedef struct IobStats_s
{
    uint32_t nFramesIn;  // good host frames taken
    uint32_t nFramesOut; // replies sent (a duplicate counts twice)
    uint32_t nCheckErrors;
    uint32_t nParityErrors;
    uint32_t nLengthErrors;
    uint32_t nEscapeErrors;
    uint32_t nFaultsApplied;
    uint32_t nWatchdogResets;
} IobStats_t;

// Reply 2 ms after a host frame, a watchdog of 1 s, late replies 20 ms late, no pacing, no reset line.
void iob_DefaultConfig(IobConfig_t* config);
// Powers the board on behind a 16550 on COM1 (ports 0x3F8-0x3FF, IRQ 4), with its EEPROM from the root
// folder's file (blank when missing: DIP switches off, everything else 0). A running board is stopped
// first. Returns 0, or -1 when the UART cannot be made.
int iob_Start(const IobConfig_t* config);
// Takes the board and its UART off the bus.
void iob_Stop(void);
// Switches the board off and on again: toggles, coin counters and outputs back to power-on, the EEPROM,
// the mechanical counters and the inputs held by a person kept. (A restart of the host alone leaves the
// board as it is.)
void iob_PowerCycle(void);

// Inputs. Switches are given as bits of the 32-bit word of switch bytes 0-3 with 1 = closed (byte 0 in
// bits 0-7); the board sends them active low. DIP banks are 1 and 2, a set bit is a switch that is on.
// Drops a coin into slot: its counter steps 1..7 and round; an unknown slot is ignored.
void iob_InsertCoin(int slot);
// Closes the switches in bits; released before the board's next frame, they still show closed in it.
void iob_Press(uint32_t bits);
// Opens the switches in bits.
void iob_Release(uint32_t bits);
// Sets an analog input to value, clamped to 0..255; an unknown channel is ignored.
void iob_SetAnalog(int channel, int value);
// Sets DIP bank 1 or 2 to switches; other banks are ignored.
void iob_SetDip(int bank, int switches);

// Outputs as the host last set them, and the counters.
// A DAC's value (0 for an index out of range).
int iob_GetDac(int index);
// Steering force from DAC 0: -(signed byte) / 128, so 0 is no force.
float iob_GetForce(void);
// A lamp's value (0 for an index out of range).
int iob_GetLamp(int index);
// An LED's value (0 for an index out of range).
int iob_GetLed(int index);
// A mechanical counter's pulse count (0 for a counter out of range).
uint32_t iob_GetMechCounter(int counter);
// A coin slot's counter (0 for a slot out of range).
int iob_GetCoinCounter(int slot);

// The EEPROM as the board holds it; a write is kept in the file at once.
// A byte of the EEPROM (0 for an address out of range).
int iob_ReadEeprom(int address);
// Writes a byte of the EEPROM and keeps it in the file; an address out of range is ignored.
void iob_WriteEeprom(int address, int value);

// Puts a fault on the next count host frames (0 clears it, a negative count keeps it until cleared).
// When several are set, the first in the list above applies to a frame.
void iob_InjectFault(IobFault_e fault, int count);
// Copies the board's counters into stats.
void iob_GetStats(IobStats_t* stats);
