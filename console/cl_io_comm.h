// I/O-board thread: the link at run time, the EEPROM transfers of the critical audits, the watchdog.
#pragma once

#include <atomic>
#include <cstdint>

// The board's EEPROM map.
#define CL_IO_COMM_EEPROM_DIP 0         // DIP switches, stored inverted
#define CL_IO_COMM_EEPROM_WD_RESETS 12  // the board's watchdog-reset count, 16 bits little-endian
#define CL_IO_COMM_EEPROM_CRITICAL 0x30 // CRC-32 of the critical audits (little-endian), then their 4 bytes
#define CL_IO_COMM_CRITICAL_IMAGE 8

#define CL_IO_COMM_TICK_MS 16
#define CL_IO_COMM_FIRST_PET 1800 // cl_io_comm_nLastWDPet at start: the first pet is allowed 1800 more ticks
#define CL_IO_COMM_WATCHDOG_TICKS 1500 // ticks without a pet before the thread stops for good
#define CL_IO_COMM_CALLBACK_WINDOW 4   // the tick callback runs only this many ticks after a pet

// The per-tick callback the control driver installs.
typedef void (*Cl_io_comm_CallbackFcn_t)(void);

// Where the critical audits live: the audits above the console fill these at their module start. Both run
// on the I/O thread and take the audits' own lock. A null member does nothing: nothing is written, and a
// read ends without effect.
typedef struct _ClIoCommHooks_s
{
    // Copies the critical audits as they stand (CL_IO_COMM_CRITICAL_IMAGE - 4 bytes) for a write.
    void (*pfnCopyCritical)(unsigned char* data);
    // Hands over the bytes read from the EEPROM, or null when the image read is not usable: the audits take
    // the bytes, or restore their defaults.
    void (*pfnTakeCritical)(const unsigned char* data);
} ClIoCommHooks_t;

extern ClIoCommHooks_t ClIoComm_Hooks;

// Ticks the thread has run, and the tick of the game's last pet; shared with the game without a lock.
extern std::atomic<uint32_t> cl_io_comm_nRunTicks;
extern std::atomic<uint32_t> cl_io_comm_nLastWDPet;
// EEPROM transfers the audits module asked for and the thread has not started yet.
extern std::atomic<int> nvtrans_pending_writes;
extern std::atomic<int> nvtrans_pending_reads;

// Starts the serial link to the I/O board, reads the DIP switches and the watchdog-reset count, and starts
// the I/O thread: 1 when it runs (also when it was running already), 0 when the board does not answer.
int cl_io_comm_InitClIoAndCreateBackgroundThread(void);
// 1 while the I/O thread services the board.
int cl_io_comm_IsRunning(void);
// Sets the comm-enabled flag; returns the previous one.
int cl_io_comm_EnableComm(int flag);
// The DIP switches read at link start.
unsigned char cl_io_comm_GetCachedDIPSwitches(void);
// The board's watchdog-reset count read from its EEPROM at link start; 0 when the count reads erased.
unsigned short cl_io_comm_GetCachedWatchdogResets(void);

// Stops the thread (waiting up to 1 s for it), releases its timer and lock and takes the link's callbacks
// away; prints the last pet and the ticks run on the console.
void cl_io_comm_ClosedownClIoAndDestroyBackgroundThread(void);
// The first half of start-up, without the thread: clears the module, starts the link, sends ten frames and
// reads the DIP switches and the watchdog-reset count (1 s each at most). 1 on success; 0 when the board
// did not answer, with the link closed down again.
int cl_io_comm_StartLink(void);
// One tick of the thread after its timer fired: with comm enabled the callback (while the game petted
// within the last 4 ticks), the heartbeat LED, one EEPROM transfer step and one frame; then the watchdog.
// Returns 1 while the thread goes on, 0 once it must stop (watchdog expired or a stop was asked for).
int cl_io_comm_Tick(void);

// The game is alive: lets the thread run its per-tick callback and keeps its watchdog quiet.
void cl_io_comm_WatchDogPet(void);
// Installs the per-tick callback (null removes it).
void cl_io_comm_SetCallbackFunction(Cl_io_comm_CallbackFcn_t function);
// The tick period in ms used when the timer is next armed.
void cl_io_comm_SetCallbackPeriodInMilliseconds(int ms);

// One step of the EEPROM transfer of the critical audits (the thread calls it once per tick).
void cl_io_comm_NVTransfer(void);
// Blocking EEPROM read while the thread runs (the thread sends the frames): 1 with the byte stored, 0
// when the link stays busy for 10 ms or the answer takes longer than timeoutMs.
int cl_io_comm_eeprom_Read(int address, unsigned char* byte, int timeoutMs);

// Asks the I/O thread to write the critical audits to the EEPROM; returns the number of pending writes.
int critauditsio_Write(void);
// Asks the I/O thread to read the critical audits from the EEPROM; returns 1.
int critauditsio_Read(void);

// Prints every registered thread on the console, then stops the calling thread for good.
[[noreturn]] void cl_io_comm_ThreadDump(void);
