// The game's module tables and the game start.
#pragma once

#include <cstdint>

// Development selection, filled from the host settings at every game start.
extern uint16_t Game_nSelectFlags;
extern int Game_nSelectTrack;
extern int Game_nSelectTruck;
extern int Game_bSelectManual;

// Starts the game modules from the module table; 0 at the first module that fails.
int gameinit_ModuleInit(void);
// Writes the operator settings, audits and high scores, then runs the close list.
void gameinit_ModuleClose(void);
// The game start: 0 launches attract mode at its power-on screen, else a development race. Returns 1.
int game_StartButtonPushed(int start);
