// Races in tests as the cabinet runs them: launched by the start button with the selection's choices, then
// the game's main loop run with a watcher process until the watcher (or the race's end) stops it.
#pragma once

#include "gamecore/framework/mproc.h"
#include "gamecore/game/game.h"
#include "gamecore/game/gameloop.h"
#include "gamecore/race/race.h"

// The start button pushed with track, truck and computer trucks chosen; what game_StartButtonPushed gives.
inline int racelaunch_Start(int track, int truck, int drones)
{
    Race_nNumDrones = drones;
    Game_nSelectTrack = track;
    Game_nSelectTruck = truck;
    return game_StartButtonPushed(1);
}

// Runs the main loop with watch on the game list until a kill, then takes every process away again (the
// watcher, and a race that was stopped before its end).
inline void racelaunch_Run(void (*watch)(void))
{
    mproc_Create(&Mproc_pGameList, watch, 0);
    gameloop_Start();
    Gameloop_bKill = 0;
    mproc_KillAll(0, 0xFFFFFFFFu);
}
