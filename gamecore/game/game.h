// The game module: game-wide globals, the development choices and the start button of a game run.
#pragma once

#include "gamecore/framework/race.h"

#include <cstdint>

extern int Game_nMode;
extern uint8_t Game_nLockFrameRate;
extern int Game_bOnPlayersDime;
extern float Game_fDifficulty;

// Development choices from the host settings, for a race started at once.
extern uint16_t Game_nSelectFlags;
extern int Game_nSelectTrack;
extern int Game_nSelectTruck;
extern int Game_bSelectManual;
// The development race's description; it lives as long as the race it started.
extern RaceDescription_t Game_RaceDescription;

// Sets the game globals, the rigid bodies' minimum velocity and a black mesh ambient light; returns 1.
int game_ModuleInit(void);
// start 0: attract mode at its power-on screen; otherwise a race with the development choices, the player
// last behind Race_nNumDrones computer trucks. Returns 1.
int game_StartButtonPushed(int start);
