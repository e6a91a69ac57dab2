// Stand-in for the high-score tables and their merge until the high-score module exists.
#include "gamecore/framework/highscore_placeholder.h"

#include "vornt/base/trace_placeholder.h"

#include <cstring>

// PLACEHOLDER: the high-score module replaces this file (its tables are read from and written to files).
static HighScoreTable_t _aTrackTimes[HIGHSCORE_NUM_TRACK_TABLES];
static HighScoreTable_t _aLapTimes[HIGHSCORE_NUM_LAP_TABLES];
static int _bFilled = 0;

HighScoreTable_t* highscore_GetTrackTimes(int n)
{
    if (!_bFilled)
        highscore_PlaceholderDefaults();
    return n >= 0 && n < HIGHSCORE_NUM_TRACK_TABLES ? &_aTrackTimes[n] : nullptr;
}

HighScoreTable_t* highscore_GetLapTimes(int n)
{
    if (!_bFilled)
        highscore_PlaceholderDefaults();
    return n >= 0 && n < HIGHSCORE_NUM_LAP_TABLES ? &_aLapTimes[n] : nullptr;
}

static int _Identical(const HighScoreEntry_t* a, const HighScoreEntry_t* b)
{
    return a->nTimeHundredths == b->nTimeHundredths && a->nTruckId == b->nTruckId &&
           !memcmp(a->aInitials, b->aInitials, 3);
}

// 1 when a ranks before b: by value, then initials, then the lower truck.
static int _Before(const HighScoreEntry_t* a, const HighScoreEntry_t* b, int bDescending)
{
    if (a->nTimeHundredths != b->nTimeHundredths)
        return bDescending ? a->nTimeHundredths > b->nTimeHundredths
                           : a->nTimeHundredths < b->nTimeHundredths;
    int c = strncmp(a->aInitials, b->aInitials, 3);
    if (c != 0)
        return c < 0;
    return a->nTruckId < b->nTruckId;
}

static int _Merge(HighScoreTable_t* table, const HighScoreEntry_t* entries, int bDescending)
{
    if (!table || !entries)
        return -1;
    int inserted = 0;
    for (int i = 0; i < 10; i++)
    {
        const HighScoreEntry_t* e = &entries[i];
        int slot = -1, known = 0;
        for (int j = 0; j < 10; j++)
            known |= _Identical(e, &table->aHotTimes[j]);
        for (int j = 0; j < 10 && slot < 0; j++)
            if (_Before(e, &table->aHotTimes[j], bDescending))
                slot = j;
        if (known || slot < 0)
            continue;
        memmove(&table->aHotTimes[slot + 1], &table->aHotTimes[slot], (9 - slot) * sizeof(HighScoreEntry_t));
        table->aHotTimes[slot] = *e;
        inserted++;
    }
    return inserted;
}

int highscore_MergeTrackTimesTables(int n, const HighScoreEntry_t* entries)
{
    return _Merge(highscore_GetTrackTimes(n), entries, n >= 18);
}

int highscore_MergeLapTimesTables(int n, const HighScoreEntry_t* entries)
{
    return _Merge(highscore_GetLapTimes(n), entries, 0);
}

void highscore_PlaceholderDefaults(void)
{
    _bFilled = 1;
    for (int n = 0; n < HIGHSCORE_NUM_TRACK_TABLES + HIGHSCORE_NUM_LAP_TABLES; n++)
    {
        HighScoreTable_t* t =
            n < HIGHSCORE_NUM_TRACK_TABLES ? &_aTrackTimes[n] : &_aLapTimes[n - HIGHSCORE_NUM_TRACK_TABLES];
        int bScore = n >= 18 && n < HIGHSCORE_NUM_TRACK_TABLES;
        for (int i = 0; i < 10; i++)
        {
            HighScoreEntry_t* e = &t->aHotTimes[i];
            e->nTimeHundredths = bScore ? 10000u - 1000u * i : 20000u + 1000u * i;
            e->nTruckId = 0;
            memcpy(e->aInitials, "AAA", 3);
        }
    }
}

// PLACEHOLDER: the high scores' init, write and reset replace these; each reports the call.

int highscore_ModuleInit(void)
{
    return placeholder_Trace("highscore_ModuleInit");
}

int highscore_Write(void)
{
    return placeholder_Trace("highscore_Write");
}

// PLACEHOLDER: there are no tables to reset yet.
void highscore_RestoreDefaults(void)
{
    placeholder_Trace("highscore_RestoreDefaults");
}

// The slot a score would take in a table (times ascend; the score tables 18-20 descend), or -1.
static int _FindSlot(const HighScoreTable_t* table, unsigned score, int bDescending)
{
    if (!table)
        return -1;
    for (int j = 0; j < 10; j++)
    {
        unsigned v = table->aHotTimes[j].nTimeHundredths;
        if (bDescending ? score > v : score < v)
            return j;
    }
    return -1;
}

// PLACEHOLDER: the high-score module finds (and with insert takes) the slot; meanwhile the slot only.
int highscore_FindBestRaceSlot(unsigned score, int table, int insert)
{
    (void)insert;
    return _FindSlot(highscore_GetTrackTimes(table), score, table >= 18);
}

// PLACEHOLDER: as highscore_FindBestRaceSlot, for the lap table of a track.
int highscore_FindBestLapSlot(unsigned score, int track, int insert)
{
    (void)insert;
    return _FindSlot(highscore_GetLapTimes(track), score, 0);
}
