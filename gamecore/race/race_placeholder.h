// Stand-in for race control until its module exists: the race launch, the race globals others read, the
// checkpoints' tripwire handler and loader, the race state the game link sets.
#pragma once

#include "gamecore/framework/race.h"
#include "vornt/engine3d/world.h"
#include "vornt/engine3d/worldob.h"

#include <cstdint>

// PLACEHOLDER: race control replaces this header and its file.

// The race running, or null.
extern RaceDescription_t* Race_pCurrentRace;
// Computer trucks take part, and how many a full race has (from the host settings).
extern int Race_bDrones;
extern int Race_nNumDrones;

// Module table row: hands the game link, the track attach and the tripwires race control's calls; 1.
int race_ModuleInit(void);
// 1 when the race is running.
int race_Launch(RaceDescription_t* pDesc);
// Checkpoints and laps: a lap-line crossing of a racer's truck, 1 forward or 0 backward (tripwire function
// 1).
int race_TW_EntryPoint(WorldOb_t* ob, WorldTripWire_t* tripwire, int direction);
// The checkpoints of the track letter.
void race_LoadTrackCheckPoints(char letter);
// Sets bits of the running race's 16-bit state word.
void race_SetState(uint32_t bits);

// What attract mode hands the race: the player's information at a start, the attract mode a demo race ends
// into, the HUD switch.
#define RACE_PLAYER_CONTINUING 0x2 // the player paid the continue price
typedef struct
{
    uint32_t nFlags;     // RACE_PLAYER_*
    uint32_t nContinues; // continues made in a row
} RacePlayerInfo_t;
extern RacePlayerInfo_t Race_PlayerInfo;
// The attract mode (and its argument) a running demo race ends into, -1 none.
extern int Race_nAbortAndLaunchAttract;
extern int Race_nLaunchAttractArg;
extern int Race_bHUDEnabled;
// The player's information cleared: a new game, not a continue.
void race_ClearPlayerInfo(void);
