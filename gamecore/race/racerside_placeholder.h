// Stand-in declarations of the racer calls race control makes, until the racer module has them.
#pragma once

#include "gamecore/framework/race.h"
#include "gamecore/framework/racer.h"

// PLACEHOLDER: the racer module declares these in gamecore/framework/racer.h; this header and its file go.
Racer_t* racer_Init(const RaceContestant_t* contestant);
void racer_FinalSetup(Racer_t* racer);
void racer_LightsOn(Racer_t* racer, int on);
void racer_LoadTrackInfo(uint8_t track);
int racer_LoadRacerTags(uint8_t gameType);
void racer_UpdateTripwires(Racer_t* racer);
void racer_UpdateDynamics(Racer_t* racer);
void racer_StartRacer(Racer_t* racer);
void racer_SetFinishState(Racer_t* racer);
uint8_t racer_UpdateLap(Racer_t* racer, int forward);
void racer_CleanUpAfterRace(Racer_t* racer);
void racer_SendLocalControls(void* process);
void racer_DrawAllRacerTags(void* process);
float racer_GetPerformance(Racer_t* racer, int* list, int size);
// The field of view: its base and the part that follows the speed, in degrees.
extern float Racer_fBaseFOV;
extern float Racer_fDeltaFOV;
