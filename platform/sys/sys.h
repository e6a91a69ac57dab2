// Whole-program services: power-off, stopping for good, and the cabinet's root folder.
#pragma once

// Asks the cabinet to power off: infinite sleeps return and the program ends with exit status 0.
void plat_RequestPowerOff(void);
// Nonzero once a power-off was requested.
int plat_PowerOffRequested(void);
// Stops the calling thread for good ("the cabinet stays down"): prints the reason to standard error and
// sleeps until power-off. In tests that set plat_SetHaltThrows(1) it throws PlatHalt_s instead.
[[noreturn]] void plat_Halt(const char* reason);
struct PlatHalt_s
{
    const char* pszReason;
};
void plat_SetHaltThrows(int bThrow);
