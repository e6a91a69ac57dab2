// Runs the game headless from a tool: the main loop with a watcher, and a stopped race let go of.
//
// The game run by a tool, headless: the game's main loop run with a watcher until it is stopped, and a
// stopped race let go of. For the archive builder (the demo races it aims the scripts' shots by) and for
// tests (race launches).
#pragma once

// Runs the main loop with watch on the game list until a kill, then takes every process away again (the
// watcher, and a race that was stopped before its end).
void gamerig_Run(void (*watch)(void));
// After a race stopped rather than ended: its modules and the world let go of the engine's arena, and no
// race, player or start banner record is left to reach it (the next race would draw the old banner).
void gamerig_ReleaseRace(void);
