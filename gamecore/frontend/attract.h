// Attract mode: the screens shown between plays, until a paid start leads to the selection screens.
//
// Attract mode: the screens between plays, sequenced in step on linked cabinets, left for the selection
// screens by a paid start.
#pragma once

#include "gamecore/framework/screens.h"

#include <cstdint>

#define ATTRACT_STATE_MSG_SIZE 12
#define ATTRACT_NUM_UNITS 4

// The attract state a cabinet sends its linked cabinets (12 bytes, little-endian on the link).
typedef struct
{
    uint8_t nFlags;       // bit 0 switched in this frame, bit 1 a movie is open but not playing
    uint8_t nLastChanger; // low byte of the unit that last switched this cabinet's mode
    uint16_t nCounter;    // the current mode's frame counter
    uint16_t nMode;
    uint16_t nModeArg;
    uint16_t nNextMode;
    uint16_t nNextModeArg;
} AttractStateMsg_t;
static_assert(sizeof(AttractStateMsg_t) == ATTRACT_STATE_MSG_SIZE, "the attract state is 12 bytes");

// The high-score display request: option row, entry to highlight (-1 none), 0 race times or 1 lap times.
extern int Attract_nHighScoreTrack;
extern int Attract_nScoreToHighlight;
extern int Attract_nRaceOrLaps;
// A table to send to the linked cabinets at the next attract frame, or -1.
extern int Attract_nHighScoreTrackToXmit;

// Module table row: the sequencer's start values, ATTRACT_MODE_POWER_ON set, the first sequence entry
// next; 1.
int attract_ModuleInit(void);
// Marks the credits roll not started.
void attract_Reset(void);
// Enters attract mode at a mode and argument; ATTRACT_MODE_SELECTION leaves for the selection screens.
void attract_Launch(int mode, int arg);
// Reliable channel 0: another unit's attract state (12 bytes from a unit 0-3 other than this one).
void attract_StateCallback(int unit, int length, const void* payload);
// The link's hint; does nothing.
void attract_Hint(int kind, int arg1, int arg2, int arg3);
// Sets the high-score display request: 0, -1 raceOrLaps not 0 or 1, -2 table negative, above 20 or
// without a board, -3 entry above 9.
int attract_SetHSDisplayInfo(int table, int entry, int raceOrLaps);
// table < 0: the number of option rows; else the option row of the table into the outputs (each may be
// null) and 0; -1 for a table without an option row.
int attract_ExportHSOptions(int table, int* key, int* titleTrack, int* flags);

// What attract mode calls in the game's module tables above it; the game's module start fills it.
typedef struct
{
    void (*pfnResetSystems)(void);         // the reset list
    void (*pfnSetOnPlayersDime)(int flag); // a paid game is starting (1) or not (0)
    uint16_t (*pfnSelectFlags)(void);      // the race flags the selection screens chose (for demo races)
} AttractHooks_t;
extern AttractHooks_t Attract_Hooks;
