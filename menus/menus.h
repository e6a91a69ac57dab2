// The operator menu system: the service-mode application the start-up cycle runs between games.
#pragma once

// Entry codes of menus().
#define MENUS_ENTRY_OPERATOR 0 // also every code above 5 and below 0
#define MENUS_ENTRY_FORCED 1   // the operator menu, which cannot be left
#define MENUS_ENTRY_DIAG 2
#define MENUS_ENTRY_POST 3 // power-on self test
#define MENUS_ENTRY_SWITCHES 4
#define MENUS_ENTRY_AUDITS 5

// Runs the menus to their end and returns 0: nTarget 1 buttons from the I/O board (else the keyboard),
// nDisplay 1 the cabinet's 512 x 400 console (else a 512 x 384 window), nEntry the first screen.
int menus(int nTarget, int nDisplay, int nEntry);
// Keeps the pointer (not a copy) as the version text the menus show.
void menus_VersionSet(const char* pszVersion);

// The same run one frame at a time, for tests and hosts with their own loop: menus() is menus_Open, then
// menus_Frame until it returns 1, then menus_Close.
// Opens the drivers and the entry screen: 0, or 1 when a driver failed (after its beep code).
int menus_Open(int nTarget, int nDisplay, int nEntry);
// One frame: inputs and messages, drawing, the watchdog pet. 1 when the menus are done.
int menus_Frame(void);
// Writes the settings and closes the drivers.
void menus_Close(void);
