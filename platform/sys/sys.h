// Whole-program services: power-off, stopping for good, and the cabinet's root folder.
#pragma once

// Asks the cabinet to power off: infinite sleeps (and halted threads) wake; the program's own thread
// then ends the program with exit status 0. Any thread may call it. plat_ClockInit clears the request.
void plat_RequestPowerOff(void);
// Nonzero once a power-off was requested.
int plat_PowerOffRequested(void);
// Pulls the machine's reset line, as a watchdog does: powers off as plat_RequestPowerOff does, and the
// program then starts again from the beginning (the program's own thread decides how); nothing once a
// power-off was requested. Any thread may call it, with interrupts disabled too. plat_ClockInit clears the
// request.
void plat_RequestReset(void);
// Nonzero once a reset was requested.
int plat_ResetRequested(void);
// Stops the calling thread for good ("the cabinet stays down"): prints the reason to standard error and
// sleeps until power-off; then a thread started by the platform ends, and the program's own thread ends
// the program with exit status 0. In tests that set plat_SetHaltThrows(1) it throws PlatHalt_s instead
// (a platform thread that lets it escape simply ends).
[[noreturn]] void plat_Halt(const char* reason);
struct PlatHalt_s
{
    const char* pszReason; // the reason given to plat_Halt ("stuck" for a stuck simulated run)
};
// Nonzero: plat_Halt throws, and a stuck simulated run unwinds by PlatHalt_s instead of aborting.
void plat_SetHaltThrows(int bThrow);
