// The high-score tables of every track and game type, kept on disk and merged across the link.
//
// High-score tables: the best race and lap times of every track and the best scores of three game types, ten
// entries each, kept in one record stored in two files, ordered, merged with linked cabinets' tables.
#pragma once

#include <cstdint>

#define HIGHSCORE_NUM_ENTRIES 10
#define HIGHSCORE_NUM_TRACK_TABLES 21 // race tables 0-17, score tables 18-20
#define HIGHSCORE_NUM_LAP_TABLES 18
#define HIGHSCORE_FIRST_SCORE_TABLE 18 // tables from here on rank the larger value first

// One entry (record type "HiEn").
typedef struct
{
    uint32_t nTimeHundredths; // a time in hundredths of a second, or a score in points
    uint8_t nTruckId;         // the truck driven
    char aInitials[3];        // blank (0x20) where unused; a 0 byte shows as a blank
} HighScoreEntry_t;

static_assert(sizeof(HighScoreEntry_t) == 8, "a high-score entry is 8 bytes");

// One table (record type "HiET"), best first.
typedef struct
{
    HighScoreEntry_t aHotTimes[HIGHSCORE_NUM_ENTRIES];
} HighScoreTable_t;

// Every table (record type "HiSc").
typedef struct
{
    int bValid; // stored, never set
    HighScoreTable_t aTrackTimes[HIGHSCORE_NUM_TRACK_TABLES];
    HighScoreTable_t aLapTimes[HIGHSCORE_NUM_LAP_TABLES];
} HighScore_t;

static_assert(sizeof(HighScore_t) == 3124, "the high-score record is 3,124 bytes");

extern HighScore_t HighScore;

// Registers the record types and reads the tables; 1 (the game's module table and the operator menus'
// reload).
int highscore_ModuleInit(void);
// The record zeroed, then every default table copied into place.
void highscore_RestoreDefaults(void);
// Reads the tables from the first sane file, else the second, else takes the defaults; a file that was not
// sane is written again from the tables in use. 1 when a file was read, 0 when both failed.
int highscore_Read(void);
// Writes both files; 1 when at least one was written, 0 when none or before the module was started.
int highscore_Write(void);
// Race or score table n, or null when n is not below 21.
HighScoreTable_t* highscore_GetTrackTimes(int n);
// Lap table n, or null when n is not below 18.
HighScoreTable_t* highscore_GetLapTimes(int n);
// The slot 0-9 a bare value would take in race table n (ties below), or -1; pEntry receives its entry.
int highscore_FindBestRaceSlot(uint32_t value, int n, HighScoreEntry_t** pEntry);
// The same for lap table n.
int highscore_FindBestLapSlot(uint32_t value, int n, HighScoreEntry_t** pEntry);
// The slot a whole entry would take in race table n, ranked as highscore_Compare ranks, or -1.
int highscore_FindBestRaceSlot2(int n, const HighScoreEntry_t* entry, HighScoreEntry_t** pEntry);
// The same for lap table n.
int highscore_FindBestLapSlot2(int n, const HighScoreEntry_t* entry, HighScoreEntry_t** pEntry);
// Inserts the entry into race table n: its slot, or -1 when it does not qualify or repeats the entry above.
int highscore_InsertBestRace(const HighScoreEntry_t* entry, int n);
// The same for lap table n.
int highscore_InsertBestLap(const HighScoreEntry_t* entry, int n);
// Shifts the entries from pSlotEntry (slot 0-9 of its table) down by one, the tenth lost, and stores the
// entry.
void highscore_Insert(const HighScoreEntry_t* entry, HighScoreEntry_t* pSlotEntry, int slot);
// 1 when entry a ranks before entry b: by value (larger first when bDescending), initials, lower truck.
int highscore_Compare(const HighScoreEntry_t* a, const HighScoreEntry_t* b, int bDescending);
// 1 when both are non-null and equal in value, initials and truck.
int highscore_EntriesAreIdentical(const HighScoreEntry_t* a, const HighScoreEntry_t* b);
// 1 when one of the table's ten entries is identical to the entry.
int highscore_ScoreExistsInTable(const HighScoreEntry_t* entry, const HighScoreTable_t* table);
// Merges ten received entries into race table n (the sane ones): the number inserted, -1 for null entries
// or a bad n; both files are written when one was inserted.
int highscore_MergeTrackTimesTables(int n, const HighScoreEntry_t* entries);
// The same for lap table n.
int highscore_MergeLapTimesTables(int n, const HighScoreEntry_t* entries);
// 1 when the character may stand in initials: an upper-case letter, a digit, one of the wheel's symbols
// "$!-+#?/*_", the blank that pads unused places, or 0, which shows as a blank.
int highscore_InitialIsSane(char c);
// 1 when the entry could stand in a table: truck below 16, each initial printable upper-case or digit,
// one of the symbols, a blank or 0.
int highscore_EntryIsSane(const HighScoreEntry_t* entry);
