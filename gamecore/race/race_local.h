// Race control's calls between its own files.
#pragma once

#include "gamecore/race/race.h"

// 1 in a demo race (the demo camera says so).
int race_DemoMode(void);
// Everything the race loaded released, as at a race's end (demo: no history, no selection-screen assets).
void race_ReleaseRaceData(int demo);
// The race master process created in the system list; 0 when no process record was free.
int race_CreateMaster(void);
// The free-race marker cleared (every launch).
void race_ClearFreeRaceMarker(void);
// The finish counters and results back to their start (race_ClearRaceVars).
void race_ClearResults(void);
// The lap-time bookkeeping back to its start (race_ClearRaceVars).
void race_ClearLapTimes(void);
// The results of a finishing racer (only the player's count).
void race_FinishResults(Racer_t* racer);
// The player's finish order, -1 before the player finished.
int race_PlayerFinishOrder(void);
// Human places given at the finish so far.
int race_HumanPlacesGiven(void);
