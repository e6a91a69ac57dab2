// Calls the game link makes into the selection screens and race control, until those modules exist.
#pragma once

#include <cstdint>

// PLACEHOLDER: the selection screens and race control replace these declarations and their stand-ins.

// A linked unit's track or game choice becomes the local selection.
void wrapper_AssertTrackSelection(int track);
void wrapper_AssertGameSelection(int game);
// The waiting selection screen starts the race.
void wrapper_NetLaunch(void);
// Sets bits of the running race's 16-bit state word.
void race_SetState(uint32_t bits);
