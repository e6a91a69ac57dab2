// High-score tables: the defaults, ordering, slots, insertion, merging and the two table files.
#include "gamecore/framework/highscore.h"

#include "console/nvram2.h"

#include <cstring>

// Keeps the high-score tables in HighScore and mirrors them in two NVRAM files. A read lays each
// file over the default tables, accepts a copy only when its record loads and its tables are sane,
// and takes the first good one. New entries pass through a slot search, which follows the table's
// direction, and then highscore_Insert, which pushes the lower entries down and drops the last.
// Times run lowest first, points highest first. highscore_ModuleInit registers the record types
// before it reads, and highscore_Write refuses to work until a read has been made.
#define HIGHSCORE_NUM_TRUCKS 16

HighScore_t HighScore;

static int Highscore_bStarted; // the tables were read once; writing is allowed from then on

// Both files hold the same whole record, so the tables survive the loss of either one.
static const char Highscore_szFile1[] = "HiSc1.nvr";
static const char Highscore_szFile2[] = "HiSc2.nvr";

// The record types, in the order they are registered; each version 1, its default record zero-filled.
static const Nvram2FieldDef_t Highscore_aEntryFields[] = {
    NVRAM2_FIELD(HighScoreEntry_t, NVRAM2_TYPE_INT, nTimeHundredths, 1),
    NVRAM2_FIELD(HighScoreEntry_t, NVRAM2_TYPE_BYTE, nTruckId, 1),
    NVRAM2_ARRAY(HighScoreEntry_t, aInitials, 1, "_byt", 3),
};
static const Nvram2FieldDef_t Highscore_aTableFields[] = {
    NVRAM2_ARRAY(HighScoreTable_t, aHotTimes, 1, "HiEn", HIGHSCORE_NUM_ENTRIES),
};
static const Nvram2FieldDef_t Highscore_aRecordFields[] = {
    NVRAM2_FIELD(HighScore_t, NVRAM2_TYPE_BOOL, bValid, 1),
    NVRAM2_ARRAY(HighScore_t, aTrackTimes, 1, "HiET", HIGHSCORE_NUM_TRACK_TABLES),
    NVRAM2_ARRAY(HighScore_t, aLapTimes, 1, "HiET", HIGHSCORE_NUM_LAP_TABLES),
};
// The order runs from the innermost type outward: HiSc holds HiET tables, and these hold HiEn
// entries.
static const Nvram2TypeDef_t Highscore_aTypes[] = {
    {"HiEn", 1, sizeof(HighScoreEntry_t), Highscore_aEntryFields, NVRAM2_COUNT(Highscore_aEntryFields)},
    {"HiET", 1, sizeof(HighScoreTable_t), Highscore_aTableFields, NVRAM2_COUNT(Highscore_aTableFields)},
    {"HiSc", 1, sizeof(HighScore_t), Highscore_aRecordFields, NVRAM2_COUNT(Highscore_aRecordFields)},
};

// The default tables. Indexes n and n + 9 of the nine circuit tracks share one pair; the score tables have
// no lap table.
// clang-format off
// An entry: value, truck and the three letters of its initials.
#define _E(value, truck, initials) {value, truck, {#initials[0], #initials[1], #initials[2]}}
// Values are hundredths of a second, lowest first: 12859 is 2 minutes 8.59 seconds. The rows must
// stay in order with truck ids below 16, because files written from these defaults have to pass
// _RecordIsSane when they are read back.
static const HighScoreTable_t _HSTunnelVisionTrackTimes = {{
    _E(12859, 2, TRV), _E(12912, 3, MUD), _E(12987, 1, ACE), _E(13025, 4, JDK), _E(13046, 5, RIG),
    _E(13087, 4, SAM), _E(13119, 2, DOC), _E(13244, 3, PAL), _E(13391, 1, KIT), _E(13504, 1, ZED)}};
static const HighScoreTable_t _HSOverUnderTrackTimes = {{
    _E(13419, 3, TRV), _E(13571, 1, MUD), _E(13643, 4, ACE), _E(13794, 2, JDK), _E(13841, 5, RIG),
    _E(13987, 3, SAM), _E(14033, 4, DOC), _E(14174, 1, PAL), _E(14315, 5, KIT), _E(14550, 3, ZED)}};
static const HighScoreTable_t _HSAirTimeTrackTimes = {{
    _E(16139, 1, TRV), _E(16254, 3, MUD), _E(16397, 2, ACE), _E(16618, 4, JDK), _E(16747, 5, RIG),
    _E(16989, 2, SAM), _E(17107, 4, DOC), _E(17361, 5, PAL), _E(17412, 1, KIT), _E(17671, 3, ZED)}};
static const HighScoreTable_t _HSSplitSecondTrackTimes = {{
    _E(13609, 2, TRV), _E(13662, 3, MUD), _E(13718, 1, ACE), _E(13775, 4, JDK), _E(13846, 5, RIG),
    _E(13887, 4, SAM), _E(13919, 2, DOC), _E(13991, 3, PAL), _E(14044, 1, KIT), _E(14134, 1, ZED)}};
static const HighScoreTable_t _HSRingOfFireTrackTimes = {{
    _E(15089, 2, TRV), _E(15142, 3, MUD), _E(15218, 1, ACE), _E(15295, 4, JDK), _E(15356, 5, RIG),
    _E(15387, 4, SAM), _E(15469, 2, DOC), _E(15544, 3, PAL), _E(15591, 1, KIT), _E(15604, 1, ZED)}};
static const HighScoreTable_t _HSCutCornersTrackTimes = {{
    _E(14589, 1, TRV), _E(14714, 3, MUD), _E(14872, 4, ACE), _E(15045, 5, JDK), _E(15198, 2, RIG),
    _E(15328, 4, SAM), _E(15420, 3, DOC), _E(15583, 2, PAL), _E(15708, 1, KIT), _E(15832, 3, ZED)}};
static const HighScoreTable_t _HSDoubleBarrelTrackTimes = {{
    _E(12559, 2, TRV), _E(12618, 3, MUD), _E(12662, 1, ACE), _E(12725, 4, JDK), _E(12786, 5, RIG),
    _E(12857, 4, SAM), _E(12919, 2, DOC), _E(12984, 3, PAL), _E(13051, 1, KIT), _E(13104, 1, ZED)}};
static const HighScoreTable_t _HSCannonBallTrackTimes = {{
    _E(12843, 1, TRV), _E(12997, 2, MUD), _E(13081, 4, ACE), _E(13208, 3, JDK), _E(13340, 5, RIG),
    _E(13425, 2, SAM), _E(13561, 4, DOC), _E(13603, 3, PAL), _E(13757, 1, KIT), _E(13888, 5, ZED)}};
static const HighScoreTable_t _HSEightBallTrackTimes = {{
    _E(10202, 2, TRV), _E(10342, 3, MUD), _E(10518, 1, ACE), _E(10725, 4, JDK), _E(10946, 5, RIG),
    _E(11187, 4, SAM), _E(11319, 2, DOC), _E(11544, 3, PAL), _E(11791, 1, KIT), _E(12004, 1, ZED)}};

// Lap times follow the same rules as the track times: 4272 is 42.72 seconds.
static const HighScoreTable_t _HSTunnelVisionLapTimes = {{
    _E(4272, 5, TRV), _E(4295, 3, MUD), _E(4304, 2, ACE), _E(4337, 1, JDK), _E(4378, 1, RIG),
    _E(4411, 4, SAM), _E(4473, 5, DOC), _E(4549, 3, PAL), _E(4637, 4, KIT), _E(4710, 2, ZED)}};
static const HighScoreTable_t _HSOverUnderLapTimes = {{
    _E(4795, 1, TRV), _E(4829, 5, MUD), _E(4868, 3, ACE), _E(4911, 2, JDK), _E(4975, 2, RIG),
    _E(5047, 3, SAM), _E(5083, 4, DOC), _E(5124, 1, PAL), _E(5171, 2, KIT), _E(5229, 3, ZED)}};
static const HighScoreTable_t _HSAirTimeLapTimes = {{
    _E(5446, 4, TRV), _E(5598, 5, MUD), _E(5602, 1, ACE), _E(5717, 3, JDK), _E(5840, 2, RIG),
    _E(5911, 5, SAM), _E(5989, 1, DOC), _E(6022, 4, PAL), _E(6081, 2, KIT), _E(6119, 1, ZED)}};
static const HighScoreTable_t _HSSplitSecondLapTimes = {{
    _E(5122, 5, TRV), _E(5265, 3, MUD), _E(5304, 2, ACE), _E(5377, 1, JDK), _E(5428, 1, RIG),
    _E(5451, 4, SAM), _E(5483, 5, DOC), _E(5539, 3, PAL), _E(5597, 4, KIT), _E(5620, 2, ZED)}};
static const HighScoreTable_t _HSRingOfFireLapTimes = {{
    _E(5272, 5, TRV), _E(5345, 3, MUD), _E(5394, 2, ACE), _E(5417, 1, JDK), _E(5498, 1, RIG),
    _E(5551, 4, SAM), _E(5623, 5, DOC), _E(5699, 3, PAL), _E(5727, 4, KIT), _E(5760, 2, ZED)}};
static const HighScoreTable_t _HSCutCornersLapTimes = {{
    _E(4705, 1, TRV), _E(4742, 3, MUD), _E(4799, 4, ACE), _E(4824, 2, JDK), _E(4877, 5, RIG),
    _E(4938, 1, SAM), _E(4963, 3, DOC), _E(4995, 4, PAL), _E(5049, 1, KIT), _E(5112, 5, ZED)}};
static const HighScoreTable_t _HSDoubleBarrelLapTimes = {{
    _E(4122, 5, TRV), _E(4195, 3, MUD), _E(4214, 2, ACE), _E(4267, 1, JDK), _E(4298, 1, RIG),
    _E(4351, 4, SAM), _E(4428, 5, DOC), _E(4487, 3, PAL), _E(4544, 4, KIT), _E(4611, 2, ZED)}};
static const HighScoreTable_t _HSCannonBallLapTimes = {{
    _E(4355, 1, TRV), _E(4377, 4, MUD), _E(4434, 3, ACE), _E(4486, 2, JDK), _E(4512, 5, RIG),
    _E(4568, 2, SAM), _E(4611, 1, DOC), _E(4673, 3, PAL), _E(4747, 5, KIT), _E(4764, 2, ZED)}};
static const HighScoreTable_t _HSEightBallLapTimes = {{
    _E(2517, 5, TRV), _E(2595, 3, MUD), _E(2604, 2, ACE), _E(2617, 1, JDK), _E(2628, 1, RIG),
    _E(2651, 4, SAM), _E(2673, 5, DOC), _E(2699, 3, PAL), _E(2727, 4, KIT), _E(2760, 2, ZED)}};

// In the score tables nTimeHundredths holds points, and the rows run from highest to lowest.
static const HighScoreTable_t _HSFlagPoints = {{
    _E(10000, 2, TRV), _E(9500, 3, MUD), _E(9000, 1, ACE), _E(8500, 4, JDK), _E(8000, 5, RIG),
    _E(7500, 4, SAM), _E(7000, 2, DOC), _E(6500, 3, PAL), _E(6000, 1, KIT), _E(5500, 1, ZED)}};
static const HighScoreTable_t _HSBombPoints = {{
    _E(10000, 2, TRV), _E(9500, 3, MUD), _E(9000, 1, ACE), _E(8500, 4, JDK), _E(8000, 5, RIG),
    _E(7500, 4, SAM), _E(7000, 2, DOC), _E(6500, 3, PAL), _E(6000, 1, KIT), _E(5500, 1, ZED)}};
static const HighScoreTable_t _HSDerbyPoints = {{
    _E(12000, 2, TRV), _E(11500, 3, MUD), _E(11000, 1, ACE), _E(10500, 4, JDK), _E(10000, 5, RIG),
    _E(9000, 4, SAM), _E(8000, 2, DOC), _E(7000, 3, PAL), _E(6000, 1, KIT), _E(5000, 1, ZED)}};
#undef _E

// One row a table index: its race or score table and its lap table (none for the scores); ended by index -1.
typedef struct
{
    int nIndex;
    const HighScoreTable_t* pTrackTimes;
    // When this is set, nIndex must also be a valid index into aLapTimes.
    const HighScoreTable_t* pLapTimes;
} HighScoreDefault_t;

// The loop in highscore_RestoreDefaults stops at the negative index, so that row must stay last.
// Indexes 0 and 9 point to the same defaults, but each gets its own copy, so a record set in one
// does not show in the other.
static const HighScoreDefault_t _aDefaultHighScores[] = {
    {0,  &_HSTunnelVisionTrackTimes, &_HSTunnelVisionLapTimes},
    {1,  &_HSOverUnderTrackTimes,    &_HSOverUnderLapTimes},
    {2,  &_HSAirTimeTrackTimes,      &_HSAirTimeLapTimes},
    {3,  &_HSSplitSecondTrackTimes,  &_HSSplitSecondLapTimes},
    {4,  &_HSRingOfFireTrackTimes,   &_HSRingOfFireLapTimes},
    {5,  &_HSCutCornersTrackTimes,   &_HSCutCornersLapTimes},
    {6,  &_HSDoubleBarrelTrackTimes, &_HSDoubleBarrelLapTimes},
    {7,  &_HSCannonBallTrackTimes,   &_HSCannonBallLapTimes},
    {8,  &_HSEightBallTrackTimes,    &_HSEightBallLapTimes},
    {9,  &_HSTunnelVisionTrackTimes, &_HSTunnelVisionLapTimes},
    {10, &_HSOverUnderTrackTimes,    &_HSOverUnderLapTimes},
    {11, &_HSAirTimeTrackTimes,      &_HSAirTimeLapTimes},
    {12, &_HSSplitSecondTrackTimes,  &_HSSplitSecondLapTimes},
    {13, &_HSRingOfFireTrackTimes,   &_HSRingOfFireLapTimes},
    {14, &_HSCutCornersTrackTimes,   &_HSCutCornersLapTimes},
    {15, &_HSDoubleBarrelTrackTimes, &_HSDoubleBarrelLapTimes},
    {16, &_HSCannonBallTrackTimes,   &_HSCannonBallLapTimes},
    {17, &_HSEightBallTrackTimes,    &_HSEightBallLapTimes},
    {18, &_HSFlagPoints,             nullptr},
    {19, &_HSBombPoints,             nullptr},
    {20, &_HSDerbyPoints,            nullptr},
    {-1, nullptr,                    nullptr},
};
// clang-format on

int highscore_ModuleInit(void)
{
    nvram2_ModuleInit();
    nvram2_AddTypes(Highscore_aTypes, NVRAM2_COUNT(Highscore_aTypes)); // refused again on later calls
    highscore_Read();
    // Reports 1 even when neither file was good, as the default tables are then in use.
    return 1;
}

void highscore_RestoreDefaults(void)
{
    // A table without a default row stays all zero, which still counts as sane: equal values,
    // truck 0 and null initials.
    memset(&HighScore, 0, sizeof HighScore);
    for (const HighScoreDefault_t* d = _aDefaultHighScores; d->nIndex >= 0; d++)
    {
        HighScore.aTrackTimes[d->nIndex] = *d->pTrackTimes;
        if (d->pLapTimes)
            HighScore.aLapTimes[d->nIndex] = *d->pLapTimes;
    }
}

int highscore_InitialIsSane(char c)
{
    // strchr would also match the string's terminating zero, so c is tested first and an unset
    // initial is accepted by a clause of its own. Lower-case letters are refused.
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || (c && strchr("$!-+#?/*_ ", c)) || c == 0;
}

int highscore_EntryIsSane(const HighScoreEntry_t* entry)
{
    // Truck ids 0 to 15 pass; a null entry counts as not sane.
    if (!entry || entry->nTruckId >= HIGHSCORE_NUM_TRUCKS)
        return 0;
    for (char c : entry->aInitials)
        if (!highscore_InitialIsSane(c))
            return 0;
    return 1;
}

// Every entry sane and the values in the table's order (ties allowed).
static int _TableIsSane(const HighScoreTable_t* table, int bDescending)
{
    for (int i = 0; i < HIGHSCORE_NUM_ENTRIES; i++)
    {
        const HighScoreEntry_t* e = &table->aHotTimes[i];
        if (!highscore_EntryIsSane(e))
            return 0;
        if (i > 0)
        {
            uint32_t above = table->aHotTimes[i - 1].nTimeHundredths;
            // In an ascending table 12912 may follow 12859, and so may a second 12859, but 12800
            // may not.
            if (bDescending ? e->nTimeHundredths > above : e->nTimeHundredths < above)
                return 0;
        }
    }
    return 1;
}

// A single bad entry rejects the whole copy, so a damaged file is never taken in part. The score
// tables are checked in descending order, the rest in ascending order.
static int _RecordIsSane(const HighScore_t* record)
{
    for (int n = 0; n < HIGHSCORE_NUM_TRACK_TABLES; n++)
        if (!_TableIsSane(&record->aTrackTimes[n], n >= HIGHSCORE_FIRST_SCORE_TABLE))
            return 0;
    for (int n = 0; n < HIGHSCORE_NUM_LAP_TABLES; n++)
        if (!_TableIsSane(&record->aLapTimes[n], 0))
            return 0;
    return 1;
}

// Reads one copy over the defaults: 1 when the record database takes it and every table in it is sane.
static int _ReadCopy(const char* file, HighScore_t* out)
{
    // This overwrites the live HighScore, so changes not yet written are lost. Starting from the
    // defaults means that whatever the file read leaves untouched holds a default value.
    highscore_RestoreDefaults();
    *out = HighScore;
    // The sanity check runs only after a successful read.
    return nvram2_ReadFile(file, "HiSc", out) && _RecordIsSane(out);
}

int highscore_Read(void)
{
    // Set before the files are tried, so writing is allowed even when both prove bad.
    Highscore_bStarted = 1;
    static HighScore_t copy1, copy2; // 3 KB each, off the game thread's stack
    // Both files are read even when the first is good, so that a bad second one is found and
    // rewritten. Each call uses HighScore as scratch space, so the choice between the copies has
    // to wait until both are done.
    int bGood1 = _ReadCopy(Highscore_szFile1, &copy1);
    int bGood2 = _ReadCopy(Highscore_szFile2, &copy2);
    // The first file wins when both are good, even if they differ; neither is rewritten then.
    if (bGood1)
        HighScore = copy1;
    else if (bGood2)
        HighScore = copy2;
    else
        highscore_RestoreDefaults();
    // A copy that was not taken is written again from the tables in use, so a damaged file is mended at once
    // rather than at the next game's write.
    if (!bGood1)
        nvram2_WriteFile(Highscore_szFile1, "HiSc", &HighScore);
    if (!bGood2)
        nvram2_WriteFile(Highscore_szFile2, "HiSc", &HighScore);
    // 0 means that the defaults are in use.
    return bGood1 || bGood2;
}

int highscore_Write(void)
{
    // Before the first read HighScore may still be all zeros, and writing it would replace the
    // stored tables.
    if (!Highscore_bStarted)
        return 0;
    return nvram2_WriteCopies(Highscore_szFile1, Highscore_szFile2, "HiSc", &HighScore) > 0;
}

// The cast turns a negative n into a huge value, so one comparison rejects both ends. The pointer
// leads into HighScore itself: changes through it edit the live table, and a later read or restore
// replaces what it points to.
HighScoreTable_t* highscore_GetTrackTimes(int n)
{
    return (unsigned)n < HIGHSCORE_NUM_TRACK_TABLES ? &HighScore.aTrackTimes[n] : nullptr;
}

// An index without a lap table gives null, which the slot, insert and merge functions turn into
// -1.
HighScoreTable_t* highscore_GetLapTimes(int n)
{
    return (unsigned)n < HIGHSCORE_NUM_LAP_TABLES ? &HighScore.aLapTimes[n] : nullptr;
}

// Tells whether a goes strictly before b, so identical entries give 0 either way round.
// bDescending affects the value alone; ties fall to the initials, then to the lower truck id. At
// equal times, ACE in truck 3 goes before TRV in truck 2.
int highscore_Compare(const HighScoreEntry_t* a, const HighScoreEntry_t* b, int bDescending)
{
    if (a->nTimeHundredths != b->nTimeHundredths)
        return bDescending ? a->nTimeHundredths > b->nTimeHundredths
                           : a->nTimeHundredths < b->nTimeHundredths;
    // The three initials have no terminator after them, so the length limit is needed.
    int c = strncmp(a->aInitials, b->aInitials, 3);
    if (c != 0)
        return c < 0;
    return a->nTruckId < b->nTruckId;
}

// Compares field by field, so padding bytes in the struct play no part. Two null pointers are not
// identical.
int highscore_EntriesAreIdentical(const HighScoreEntry_t* a, const HighScoreEntry_t* b)
{
    return a && b && a->nTimeHundredths == b->nTimeHundredths && a->nTruckId == b->nTruckId &&
           !memcmp(a->aInitials, b->aInitials, 3);
}

int highscore_ScoreExistsInTable(const HighScoreEntry_t* entry, const HighScoreTable_t* table)
{
    if (!entry || !table)
        return 0;
    for (const HighScoreEntry_t& e : table->aHotTimes)
        if (highscore_EntriesAreIdentical(entry, &e))
            return 1;
    return 0;
}

// The slot of a bare value: ascending tables take the first entry whose value is greater, descending ones
// the first whose value is smaller, so ties go below.
static int _ValueSlot(uint32_t value, HighScoreTable_t* table, int bDescending, HighScoreEntry_t** pEntry)
{
    if (!table)
        return -1;
    for (int i = 0; i < HIGHSCORE_NUM_ENTRIES; i++)
    {
        uint32_t there = table->aHotTimes[i].nTimeHundredths;
        // In the default table 0, 12900 takes slot 1, ahead of 12912, while 12912 itself takes
        // slot 2. In the flag points 9500 goes below the existing 9500, to slot 2.
        if (bDescending ? there < value : there > value)
        {
            // *pEntry is set only when a slot is found, so a caller must check the result for -1
            // before using it.
            if (pEntry)
                *pEntry = &table->aHotTimes[i];
            return i;
        }
    }
    return -1;
}

int highscore_FindBestRaceSlot(uint32_t value, int n, HighScoreEntry_t** pEntry)
{
    // n picks both the table and its direction; an n out of range gives a null table and so -1.
    return _ValueSlot(value, highscore_GetTrackTimes(n), n >= HIGHSCORE_FIRST_SCORE_TABLE, pEntry);
}

int highscore_FindBestLapSlot(uint32_t value, int n, HighScoreEntry_t** pEntry)
{
    return _ValueSlot(value, highscore_GetLapTimes(n), 0, pEntry);
}

// Unlike _ValueSlot, this settles ties by the whole entry. In the default table 0, 12912 by ACE
// takes slot 1, as ACE sorts before MUD, where the bare value would get slot 2.
static int _EntrySlot(const HighScoreEntry_t* entry, HighScoreTable_t* table, int bDescending,
                      HighScoreEntry_t** pEntry)
{
    if (!table || !entry)
        return -1;
    for (int i = 0; i < HIGHSCORE_NUM_ENTRIES; i++)
        if (highscore_Compare(entry, &table->aHotTimes[i], bDescending))
        {
            if (pEntry)
                *pEntry = &table->aHotTimes[i];
            return i;
        }
    return -1;
}

int highscore_FindBestRaceSlot2(int n, const HighScoreEntry_t* entry, HighScoreEntry_t** pEntry)
{
    return _EntrySlot(entry, highscore_GetTrackTimes(n), n >= HIGHSCORE_FIRST_SCORE_TABLE, pEntry);
}

int highscore_FindBestLapSlot2(int n, const HighScoreEntry_t* entry, HighScoreEntry_t** pEntry)
{
    return _EntrySlot(entry, highscore_GetLapTimes(n), 0, pEntry);
}

void highscore_Insert(const HighScoreEntry_t* entry, HighScoreEntry_t* pSlotEntry, int slot)
{
    // slot must be the index of pSlotEntry in its table. The length of the move is worked out from
    // slot alone, so a smaller number than the true one would move entries past the table's end.
    if (!entry || !pSlotEntry || (unsigned)slot >= HIGHSCORE_NUM_ENTRIES)
        return;
    // The ranges overlap, hence memmove. The last entry drops out; at the last slot the length is
    // 0 and the entry is just overwritten. The new entry is copied after the move, so it must not
    // lie in the part being moved.
    memmove(pSlotEntry + 1, pSlotEntry, (size_t)(HIGHSCORE_NUM_ENTRIES - 1 - slot) * sizeof *pSlotEntry);
    *pSlotEntry = *entry;
}

// Inserts at the entry's slot unless it repeats the entry just above it.
static int _InsertBest(const HighScoreEntry_t* entry, HighScoreTable_t* table, int bDescending)
{
    HighScoreEntry_t* at = nullptr;
    int slot = _EntrySlot(entry, table, bDescending, &at);
    // An entry never goes before its own equal, so in a table kept in highscore_Compare order a
    // repeat lands right below the first one, and looking one slot up is enough. A repeat of the
    // last entry finds no slot at all.
    if (slot < 0 || (slot > 0 && highscore_EntriesAreIdentical(entry, &table->aHotTimes[slot - 1])))
        return -1;
    highscore_Insert(entry, at, slot);
    return slot;
}

// Returns the slot taken, or -1 when nothing was inserted. This changes memory only;
// highscore_Write has to be called to save it.
int highscore_InsertBestRace(const HighScoreEntry_t* entry, int n)
{
    return _InsertBest(entry, highscore_GetTrackTimes(n), n >= HIGHSCORE_FIRST_SCORE_TABLE);
}

int highscore_InsertBestLap(const HighScoreEntry_t* entry, int n)
{
    return _InsertBest(entry, highscore_GetLapTimes(n), 0);
}

// Merges the sane received entries that the table lacks; writes both files when one was inserted.
static int _Merge(const HighScoreEntry_t* entries, HighScoreTable_t* table, int bDescending)
{
    // -1 marks a missing list or table, as distinct from 0 for a merge that added nothing.
    if (!entries || !table)
        return -1;
    int inserted = 0;
    // The received list must hold a full table's worth of entries, as no count is passed.
    for (int i = 0; i < HIGHSCORE_NUM_ENTRIES; i++)
    {
        const HighScoreEntry_t* e = &entries[i];
        // The table is searched again for each entry and so includes those just inserted: an entry
        // that comes twice in the list goes in once.
        if (!highscore_EntryIsSane(e) || highscore_ScoreExistsInTable(e, table))
            continue;
        if (_InsertBest(e, table, bDescending) >= 0)
            inserted++;
    }
    // One write after the loop covers the whole merge, and none is made when the tables did not
    // change.
    if (inserted)
        highscore_Write();
    return inserted;
}

int highscore_MergeTrackTimesTables(int n, const HighScoreEntry_t* entries)
{
    // Points from a score table merge highest first, because the direction follows n here too.
    return _Merge(entries, highscore_GetTrackTimes(n), n >= HIGHSCORE_FIRST_SCORE_TABLE);
}

int highscore_MergeLapTimesTables(int n, const HighScoreEntry_t* entries)
{
    // Lap tables hold times only, so the direction is fixed at ascending.
    return _Merge(entries, highscore_GetLapTimes(n), 0);
}
