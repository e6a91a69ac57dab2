// The high-score tables the game link merges, until the high-score module exists.
#pragma once

#include <cstdint>

// PLACEHOLDER: the high-score module replaces this header and its file; the link uses only these calls.
typedef struct
{
    uint32_t nTimeHundredths; // a time in hundredths of a second, or a score in points
    uint8_t nTruckId;
    char aInitials[3];
} HighScoreEntry_t;

typedef struct
{
    HighScoreEntry_t aHotTimes[10]; // best first
} HighScoreTable_t;

#define HIGHSCORE_NUM_TRACK_TABLES 21 // race tables 0-17, score tables 18-20
#define HIGHSCORE_NUM_LAP_TABLES 18

// The race or score table n, or null when n is not below 21.
HighScoreTable_t* highscore_GetTrackTimes(int n);
// The lap table n, or null when n is not below 18.
HighScoreTable_t* highscore_GetLapTimes(int n);
// Merges ten received entries into table n: the number inserted, -1 for null entries or a bad n.
int highscore_MergeTrackTimesTables(int n, const HighScoreEntry_t* entries);
int highscore_MergeLapTimesTables(int n, const HighScoreEntry_t* entries);
// Fills every table with plain entries: times 200.00 s to 290.00 s, scores 10000 down to 1000, "AAA".
void highscore_PlaceholderDefaults(void);
// The slot 0-9 a race score (a time in hundredths; points in tables 18-20) or a track's best lap would take,
// or -1 when it does not make the table.
int highscore_FindBestRaceSlot(unsigned score, int table, int insert);
int highscore_FindBestLapSlot(unsigned score, int track, int insert);
// Module table row; nonzero when ready.
int highscore_ModuleInit(void);
// The high scores written at game close (1 when written).
int highscore_Write(void);
// The high-score tables back to their defaults (the operator menus' reset).
void highscore_RestoreDefaults(void);
