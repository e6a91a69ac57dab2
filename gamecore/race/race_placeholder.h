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

// What the racers read and call in race control.
// The track's length along its path, ft.
extern float Race_fTrackLength;
// The starter: its state (0..3 counting down, then go) and its ticks left in the state.
extern int Race_nStarterState;
extern int Race_nStarterTicks;
// The catch-up figures of the race: the worst unit catch-up and 1 / the worst unit over-performance.
extern float Race_fUnitWorstCatchup;
extern float Race_fOOUnitWorstOverPerformance;
// Tells the linked cabinets the player took a shortcut.
void race_SendShortcutMessage(void);
// Tells the linked cabinets who carries the flag, or the bomb, now.
void race_SendFlagMessage(void);
void race_SendBombMessage(void);
// Scores points for the local player in the alternate game types.
void race_AddCTFPoints(int points);
