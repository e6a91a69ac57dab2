// Audits: the counters' record types and two files on D:, race and time counting, and the critical data.
#include "gamecore/framework/audits.h"

#include "console/cl_io_comm.h"
#include "console/nvram2.h"
#include "gamecore/framework/coins.h"
#include "vornt/base/dbgprint.h"
#include "vornt/base/xclib.h"

#include <atomic>
#include <cstring>

// The stored record sizes.
static_assert(sizeof(AuditsSystemStats_t) == 88 && sizeof(AuditsPlayerStats_t) == 96);
// The total also fixes the number of tracks: 88 + 96 + 19 tracks of 124 + 12 trucks of 44 = 3068
// bytes.
static_assert(sizeof(AuditsTrackStats_t) == 124 && sizeof(AuditsTruckStats_t) == 44 &&
              sizeof(Audits_t) == 3068);

Audits_t Audits;
AuditsHooks_t Audits_Hooks;
AuditsCritical_t CriticalAudits;

static const char Audits_szFile1[] = "audt1.nvr";
static const char Audits_szFile2[] = "audt2.nvr";

// The race in progress. Between races, and for a track or truck without statistics of its own, the
// counters point at the unused records below, which are never stored.
typedef struct
{
    // Never null: it points into Audits or at the unused record, so the counting code needs no
    // null check. The same holds for pTruck.
    AuditsTrackStats_t* pTrack;
    AuditsTruckStats_t* pTruck;
    int nTruck; // index into a track's per-truck counters, -1 for none
    int bLinked;
    // Gates view time, linked time and nitro; audits_FinishARace does not look at it.
    int bRacing;
    // Used nitro of less than a second that is not yet in nNitroSecsUsed; the end of the race
    // rounds it.
    float fNitroRemainder;
} AuditsRace_t;

static AuditsTrackStats_t Audits_UnusedTrack;
static AuditsTruckStats_t Audits_UnusedTruck;
static unsigned Audits_nUnusedCount;

// Starts in the state _EndRace leaves, so the pointers can be followed even before
// audits_ModuleInit runs.
static AuditsRace_t Audits_Race = {&Audits_UnusedTrack, &Audits_UnusedTruck, -1, 0, 0, 0.0f};
// Set by audits_Read, so that a write made before the files were read cannot replace them with an
// empty record.
static int Audits_bWriteEnabled;
static std::atomic<int> Audits_bCriticalValid; // written by the I/O thread, polled by the game
static int Audits_bGameInProgress;             // the copy kept by audits_SetCriticalData
// The host holds critical data it read, set or restored since it started (it keeps them across a board
// reset); its values stand over the EEPROM's.
static std::atomic<int> Audits_bHostHeld;
// Coins, service and free credits counted (the I/O thread counts coins), and that count at the last write.
static std::atomic<unsigned> Audits_nMoneyLogged;
// Compared with Audits_nMoneyLogged for inequality only, so the counts may wrap around.
static unsigned Audits_nMoneyWritten;
static unsigned Audits_nStartHi, Audits_nStartLo;
static float Audits_fLastSecs;  // seconds since module start at the last update
static float Audits_fAccumSecs; // seconds not yet counted

// The last argument is the field's version; the highest one in a list equals the version its type
// gets in Audits_aTypes.
#define SYST(field, version) NVRAM2_FIELD(AuditsSystemStats_t, NVRAM2_TYPE_INT, field, version)
#define PLAY(field, version) NVRAM2_FIELD(AuditsPlayerStats_t, NVRAM2_TYPE_INT, field, version)
#define TRAK(field) NVRAM2_FIELD(AuditsTrackStats_t, NVRAM2_TYPE_INT, field, 1)
#define TRUK(field) NVRAM2_FIELD(AuditsTruckStats_t, NVRAM2_TYPE_INT, field, 1)

// Stored order; nNumDemosSinceLastGame came last although it lies earlier in memory.
static const Nvram2FieldDef_t Audits_aSystFields[] = {
    SYST(nPowerOnSecs, 1),
    SYST(nRaceSecs, 1),
    SYST(nLinkedRaceSecs, 1),
    SYST(nPowerOnSecsSinceLastReset, 1),
    SYST(nRaceSecsSinceLastReset, 1),
    SYST(nNumResets, 1),
    SYST(nNumWatchDogResets, 1),
    SYST(nNumWatchDogResetsEver, 2),
    SYST(nGamesPlayedSinceLastWatchdog, 2),
    SYST(nGamesPlayedSinceLastWatchdogPrevious, 2),
    SYST(nNumLostPlayersDuringARace, 1),
    SYST(nNumLostLinksDuringARace, 1),
    SYST(nNumRelinks, 1),
    SYST(nOutOfSyncGames, 1),
    NVRAM2_ARRAY(AuditsSystemStats_t, nCoinCount, 1, "_int", AUDITS_NUM_COIN_SLOTS),
    SYST(nServiceCredits, 1),
    SYST(nFreeCredits, 1),
    SYST(nNumDemosSinceLastGame, 3),
};

static const Nvram2FieldDef_t Audits_aPlayFields[] = {
    PLAY(nGamesPlayed, 1),         PLAY(nStarts, 1),         PLAY(nContinues, 1),
    PLAY(nFreeGamesWon, 1),        PLAY(nTimeExpires, 1),    PLAY(nExpiresThatContinued, 1),
    PLAY(n1PlayerRaces, 1),        PLAY(n2PlayerRaces, 1),   PLAY(n3PlayerRaces, 1),
    PLAY(n4PlayerRaces, 1),        PLAY(nView1Secs, 1),      PLAY(nView2Secs, 1),
    PLAY(nView3Secs, 1),           PLAY(nManualSelected, 1), PLAY(nOverallFirsts, 2),
    PLAY(nSnagTheFlagSelected, 3), PLAY(nDerbySelected, 3),  PLAY(nUnlinkedFinishes, 1),
    PLAY(nUnlinkedWinners, 1),     PLAY(nTimeTrials, 1),     PLAY(nLinkedFinishes, 1),
    PLAY(nLinkedDidNotFinish, 1),  PLAY(nLinkedWinners, 1),  PLAY(nHumanOnlyRaces, 1),
};

static const Nvram2FieldDef_t Audits_aTrakFields[] = {
    TRAK(nSelected),
    TRAK(nLinkedSelected),
    TRAK(nFinishes),
    TRAK(nWinners),
    TRAK(nTopTen),
    TRAK(nLapTopTen),
    TRAK(nManual),
    NVRAM2_ARRAY(AuditsTrackStats_t, anTruckSelected, 1, "_int", AUDITS_NUM_TRUCKS),
    NVRAM2_ARRAY(AuditsTrackStats_t, anTruckWinner, 1, "_int", AUDITS_NUM_TRUCKS),
};

// nLinkedSelected and nLapRecords are counted in memory only.
static const Nvram2FieldDef_t Audits_aTrukFields[] = {
    TRUK(nSelected),    TRUK(nManual),    TRUK(nFinishes),  TRUK(nWinners),       TRUK(nTrackRecords),
    TRUK(nTrackTopTen), TRUK(nLapTopTen), TRUK(nNitroSecs), TRUK(nNitroSecsUsed),
};

// The strings are the names under which Audits_aTypes declares the four smaller records, so the
// whole record is described through them and the two tables must agree.
static const Nvram2FieldDef_t Audits_aAudtFields[] = {
    NVRAM2_ARRAY(Audits_t, SystemStats, 1, "Syst", 1),
    NVRAM2_ARRAY(Audits_t, PlayerStats, 1, "Play", 1),
    NVRAM2_ARRAY(Audits_t, TrackStats, 1, "Trak", RACE_NUM_TRACKS),
    NVRAM2_ARRAY(Audits_t, TruckStats, 1, "Truk", AUDITS_NUM_TRUCKS),
};

static const Nvram2TypeDef_t Audits_aTypes[] = {
    {"Syst", 3, sizeof(AuditsSystemStats_t), Audits_aSystFields, NVRAM2_COUNT(Audits_aSystFields)},
    {"Play", 3, sizeof(AuditsPlayerStats_t), Audits_aPlayFields, NVRAM2_COUNT(Audits_aPlayFields)},
    {"Trak", 1, sizeof(AuditsTrackStats_t), Audits_aTrakFields, NVRAM2_COUNT(Audits_aTrakFields)},
    {"Truk", 1, sizeof(AuditsTruckStats_t), Audits_aTrukFields, NVRAM2_COUNT(Audits_aTrukFields)},
    {"Audt", 1, sizeof(Audits_t), Audits_aAudtFields, NVRAM2_COUNT(Audits_aAudtFields)},
};

// Drops the race without counting anything. Later track and truck counts land on the unused
// records until audits_StartARace points the race at real ones.
static void _EndRace(void)
{
    Audits_Race.pTrack = &Audits_UnusedTrack;
    Audits_Race.pTruck = &Audits_UnusedTruck;
    Audits_Race.nTruck = -1;
    Audits_Race.bLinked = 0;
    Audits_Race.bRacing = 0;
    Audits_Race.fNitroRemainder = 0.0f;
}

// The race track's counter of the race truck.
static unsigned* _TrackTruckCount(unsigned* anCounts)
{
    // A truck without statistics has no element in the per-truck arrays, so its count goes to a
    // spare counter instead of index -1.
    return Audits_Race.nTruck >= 0 ? &anCounts[Audits_Race.nTruck] : &Audits_nUnusedCount;
}

// Seconds passed since the time stamp hi:lo.
static float _SecondsSince(unsigned hi, unsigned lo)
{
    unsigned nowHi, nowLo, diffHi, diffLo;
    xclib_cpuTimeStamp(&nowHi, &nowLo);
    xclib_diffTime64(hi, lo, nowHi, nowLo, &diffHi, &diffLo);
    // The high word counts units of 2^32 cycles and so has its own factor; the halves are
    // converted separately and added as seconds.
    return diffHi * Xclib_fSecsPerCyclesX32Bits + diffLo * Xclib_fSecsPerCycle;
}

// The order matters: the types are declared before the files are read, and the hooks are filled
// before the critical data is requested, because the answer arrives through them. Audits_bHostHeld
// is left alone, so a repeated call keeps the credits the host already holds and _TakeCritical
// compares the board's with them.
int audits_ModuleInit(void)
{
    Audits_bWriteEnabled = 0;
    Audits_bCriticalValid = 0;
    Audits_bGameInProgress = 0;
    _EndRace();
    xclib_cpuTimeStamp(&Audits_nStartHi, &Audits_nStartLo);
    Audits_fLastSecs = 0.0f;
    Audits_fAccumSecs = 0.0f;
    nvram2_ModuleInit();
    nvram2_AddTypes(Audits_aTypes, NVRAM2_COUNT(Audits_aTypes)); // refused again on later calls
    audits_Read();
    Audits_nMoneyWritten = Audits_nMoneyLogged; // what the read replaced is gone
    audits_HookIoThread();
    audits_ReadCritical();
    return 1;
}

static_assert(sizeof(AuditsCritical_t) == CL_IO_COMM_CRITICAL_IMAGE - 4,
              "the EEPROM holds the critical audits after their CRC");

// The I/O thread's copy of the critical audits for a write.
static void _CopyCritical(unsigned char* data)
{
    // The lock keeps the four bytes from one moment together while another holder of the lock
    // changes them.
    EnterCriticalSection(&Coins_CriticalSection);
    memcpy(data, &CriticalAudits, sizeof CriticalAudits);
    LeaveCriticalSection(&Coins_CriticalSection);
}

// The I/O thread's read ended: the bytes become the critical audits, or (null) the defaults are restored.
// A host that already holds the critical data keeps them: the board may have lost power in the middle of
// a write (the block fails its check) or before one (the block is older), and the host never did. It
// writes them again when the board's differ.
static void _TakeCritical(const unsigned char* data)
{
    // Held across the write requests below as well. A Win32 critical section can be entered again
    // by the thread that owns it, so these calls may reach _CopyCritical on this thread without a
    // deadlock.
    EnterCriticalSection(&Coins_CriticalSection);
    if (Audits_bHostHeld)
    {
        // Valid whatever the board sent, since the host's values are the ones that count here.
        Audits_bCriticalValid = 1;
        // A failed read counts as a difference. The record is four single bytes without padding,
        // so memcmp compares just the values.
        if (!data || memcmp(data, &CriticalAudits, sizeof CriticalAudits) != 0)
        {
            dbgprint_Printf(
                "> audits: the board's critical audits differ from the host's; writing the host's\n");
            critauditsio_Write();
        }
    }
    else if (data)
    {
        // The bytes are copied before the flag is set: the game polls the flag without the lock
        // and may read the record as soon as it is set.
        memcpy(&CriticalAudits, data, sizeof CriticalAudits);
        audits_CriticalDataNowValid();
    }
    else
        audits_RestoreCriticalDefaults();
    LeaveCriticalSection(&Coins_CriticalSection);
}

void audits_HookIoThread(void)
{
    // The lock the hooks take exists before the I/O thread can run them; the start-up cycle's later
    // initialisation of it keeps it.
    InitializeCriticalSection(&Coins_CriticalSection);
    ClIoComm_Hooks.pfnCopyCritical = _CopyCritical;
    ClIoComm_Hooks.pfnTakeCritical = _TakeCritical;
}

void audits_RestoreDefaults(void)
{
    // The race in progress keeps valid pointers, because they point into this same record; it goes
    // on counting from zero.
    memset(&Audits, 0, sizeof Audits);
}

int audits_Read(void)
{
    // Enabled even if both copies turn out bad, so that the next audits_Write can create good
    // files from the zeroed record.
    Audits_bWriteEnabled = 1;
    if (nvram2_ReadCopies(Audits_szFile1, Audits_szFile2, "Audt", &Audits))
        return 1;
    audits_RestoreDefaults();
    return 0;
}

int audits_Write(void)
{
    if (!Audits_bWriteEnabled)
        return 0;
    Audits_nMoneyWritten = Audits_nMoneyLogged; // before the copy, so that a coin meanwhile is written again
    nvram2_WriteCopies(Audits_szFile1, Audits_szFile2, "Audt", &Audits);
    return 1;
}

int audits_CountWatchdogResets(unsigned boardResets)
{
    AuditsSystemStats_t* stats = &Audits.SystemStats;
    // A board count equal to or below the audited one changes nothing, so a board with a lower
    // count adds no reset until it passes the audited figure.
    if (stats->nNumWatchDogResetsEver >= boardResets)
        return 0;
    // Several resets since the last start count as one here: with 3 audited and 5 on the board,
    // this counter rises by 1 while nNumWatchDogResetsEver becomes 5.
    stats->nNumWatchDogResets++;
    stats->nNumWatchDogResetsEver = boardResets;
    // Saved before the count is zeroed on the next line, or the games played up to this reset
    // would be lost.
    stats->nGamesPlayedSinceLastWatchdogPrevious = stats->nGamesPlayedSinceLastWatchdog;
    stats->nGamesPlayedSinceLastWatchdog = 0;
    // Written at once, so that the next start finds the board's count already audited and does not
    // count the same reset again.
    audits_Write();
    dbgprint_Printf("A Watchdog Reset Occurred.\n");
    return 1;
}

void audits_ReadCritical(void)
{
    // Cleared before the request: the read may complete on the I/O thread at any moment after it,
    // and clearing later could wipe out its result.
    Audits_bCriticalValid = 0;
    critauditsio_Read();
}

void audits_CriticalDataNowValid(void)
{
    Audits_bCriticalValid = 1;
    Audits_bHostHeld = 1;
}

void audits_ForgetCriticalData(void)
{
    // The bytes in CriticalAudits stay as they are, but audits_GetCriticalData returns NULL until
    // they are valid again.
    Audits_bHostHeld = 0;
    Audits_bCriticalValid = 0;
}

int audits_RestoreCriticalDefaults(void)
{
    // Also runs on the I/O thread, from _TakeCritical with the coins lock held, when the read
    // fails and the host holds nothing.
    memset(&CriticalAudits, 0, sizeof CriticalAudits);
    Audits_bCriticalValid = 1;
    Audits_bHostHeld = 1;
    return critauditsio_Write();
}

int audits_SetCriticalData(int credits, int partialCredits, int bonusCredits, int gameInProgress)
{
    // Each value is kept in one byte, so the range is 0 to 255; 256 would be stored as 0. No lock
    // is taken here: a caller that holds Coins_CriticalSection keeps the I/O thread from copying a
    // half-changed record.
    CriticalAudits.nNumCredits = (unsigned char)credits;
    CriticalAudits.nNumPartialCredits = (unsigned char)partialCredits;
    CriticalAudits.nNumBonusCredits = (unsigned char)bonusCredits;
    CriticalAudits.bGameInProgress = (unsigned char)gameInProgress;
    Audits_bCriticalValid = 1;
    Audits_bHostHeld = 1;
    Audits_bGameInProgress = gameInProgress;
    return critauditsio_Write();
}

AuditsCritical_t* audits_GetCriticalData(int wait, float seconds)
{
    if (!Audits_bCriticalValid && wait)
    {
        unsigned hi, lo;
        xclib_cpuTimeStamp(&hi, &lo);
        // Spins until the I/O thread sets the flag or the time is up. The flag is atomic, so each
        // pass reads it afresh.
        while (!Audits_bCriticalValid && _SecondsSince(hi, lo) < seconds)
        {
        }
    }
    // The live record, not a copy: later changes show through the pointer.
    return Audits_bCriticalValid ? &CriticalAudits : NULL;
}

void audits_UpdateGameTime(void)
{
    // Measured from the fixed start stamp, with the difference to the last call taken below, so
    // the stamp itself never moves.
    float secs = _SecondsSince(Audits_nStartHi, Audits_nStartLo);
    // A reading that is not later than the last one adds nothing, so the unsigned counters never
    // receive a negative time.
    if (secs > Audits_fLastSecs)
        Audits_fAccumSecs += secs - Audits_fLastSecs;
    Audits_fLastSecs = secs;
    if (Audits_fAccumSecs <= 1.0f)
        return;
    // Only whole seconds are counted and the rest is carried over: 0.98 + 0.05 gives 1.03, which
    // counts 1 and keeps 0.03. After a stall of 3.5 seconds, 3 are counted at once.
    unsigned d = (unsigned)Audits_fAccumSecs;
    Audits_fAccumSecs -= (float)d;
    Audits.SystemStats.nPowerOnSecs += d;
    // Race seconds follow the flag last given to audits_SetCriticalData, whereas view and linked
    // seconds below follow the race opened by audits_StartARace.
    if (Audits_bGameInProgress)
        Audits.SystemStats.nRaceSecs += d;
    if (!Audits_Race.bRacing)
        return;
    unsigned* anViewSecs[3] = {&Audits.PlayerStats.nView1Secs, &Audits.PlayerStats.nView2Secs,
                               &Audits.PlayerStats.nView3Secs};
    // Without the hook the view is -1, which fits none of the three counters.
    int view = Audits_Hooks.pfnCurrentView ? Audits_Hooks.pfnCurrentView() : -1;
    if (view >= 0 && view < 3)
        *anViewSecs[view] += d;
    if (Audits_Race.bLinked)
        Audits.SystemStats.nLinkedRaceSecs += d;
}

void audits_WriteNewCoins(void)
{
    if (Audits_nMoneyWritten != Audits_nMoneyLogged)
        audits_Write();
}

unsigned audits_LogAServiceCredit(void)
{
    unsigned n = ++Audits.SystemStats.nServiceCredits;
    Audits_nMoneyLogged++;
    return n;
}

unsigned audits_LogAFreeCredit(void)
{
    unsigned n = ++Audits.SystemStats.nFreeCredits;
    Audits_nMoneyLogged++;
    return n;
}

unsigned audits_LogACoinDroppedInSlot(int slot)
{
    if (slot < 0 || slot >= AUDITS_NUM_COIN_SLOTS)
        slot = 0;
    unsigned n = ++Audits.SystemStats.nCoinCount[slot];
    // Raised after the coin count. If audits_Write copies the record between the two steps, this
    // increase still leaves the counts unequal and audits_WriteNewCoins writes again; in the
    // opposite order the coin could be missing from the file unnoticed.
    Audits_nMoneyLogged++;
    return n;
}

void audits_StartARace(const RaceDescription_t* pDesc, int continued, int freeRace, int afterTimeout)
{
    AuditsPlayerStats_t* pPlayer = &Audits.PlayerStats;
    // A race that was never finished is dropped here, including its nitro remainder. With a null
    // description the state stays between races.
    _EndRace();
    if (!pDesc)
        return;
    Audits.SystemStats.nGamesPlayedSinceLastWatchdog++;
    pPlayer->nGamesPlayed++;
    if (freeRace)
        pPlayer->nFreeGamesWon++;
    // The game type is looked at only when the flag is set.
    if (pDesc->nFlags & RACE_FLAG_GAME_TYPE)
    {
        if (pDesc->nGameType == RACE_GAME_SNAG_THE_FLAG)
            pPlayer->nSnagTheFlagSelected++;
        else if (pDesc->nGameType == RACE_GAME_DERBY)
            pPlayer->nDerbySelected++;
    }
    if (continued)
    {
        pPlayer->nContinues++;
        if (afterTimeout)
            pPlayer->nExpiresThatContinued++;
    }
    else
        pPlayer->nStarts++;
    unsigned* anPlayerRaces[4] = {&pPlayer->n1PlayerRaces, &pPlayer->n2PlayerRaces, &pPlayer->n3PlayerRaces,
                                  &pPlayer->n4PlayerRaces};
    // The index is the number of linked units, so 0 counts as a one-player race and 3 as a
    // four-player race; 4 or more count in none.
    if (pDesc->nNumLinkedUnits < 4)
        (*anPlayerRaces[pDesc->nNumLinkedUnits])++;

    Audits_Race.bLinked = pDesc->nNumLinkedUnits != 0;
    // A track number out of range leaves the unused record in place, and the counting below needs
    // no further test.
    if (pDesc->nTrack < RACE_NUM_TRACKS)
        Audits_Race.pTrack = &Audits.TrackStats[pDesc->nTrack];
    Audits_Race.pTrack->nSelected++;

    // With only humans racing, a linked race counts as human-only and an unlinked one as a time
    // trial.
    int bAllHuman = pDesc->nNumContestants == pDesc->nNumHumans;
    if (Audits_Race.bLinked && bAllHuman)
        pPlayer->nHumanOnlyRaces++;
    if (!Audits_Race.bLinked && bAllHuman)
        pPlayer->nTimeTrials++;

    const RaceContestant_t* pMe = NULL;
    // Stops at the first contestant flagged as the player; the array size bounds the search even
    // if the count is larger.
    for (int i = 0; i < pDesc->nNumContestants && i < RACE_MAX_CONTESTANTS && !pMe; i++)
    {
        if (pDesc->aContestants[i].nFlags & RACE_CONTESTANT_PLAYER)
            pMe = &pDesc->aContestants[i];
    }
    if (pMe && pMe->nTruck < AUDITS_NUM_TRUCKS)
    {
        Audits_Race.pTruck = &Audits.TruckStats[pMe->nTruck];
        // Set together with pTruck, so the truck's own record and the track's per-truck counters
        // always refer to the same truck.
        Audits_Race.nTruck = pMe->nTruck;
    }
    Audits_Race.pTruck->nSelected++;
    if (Audits_Race.bLinked)
    {
        Audits_Race.pTruck->nLinkedSelected++;
        Audits_Race.pTrack->nLinkedSelected++;
    }
    if (pMe && (pMe->nFlags & RACE_CONTESTANT_MANUAL))
    {
        pPlayer->nManualSelected++;
        Audits_Race.pTruck->nManual++;
        Audits_Race.pTrack->nManual++;
    }
    (*_TrackTruckCount(Audits_Race.pTrack->anTruckSelected))++;
    Audits_Race.bRacing = 1;
}

// Call it once for each started race: the player totals rise on every call, and between races only
// the track and truck counts fall on the unused records.
void audits_FinishARace(int rank, int linkedFlag, int raceSlot, int lapSlot)
{
    AuditsPlayerStats_t* pPlayer = &Audits.PlayerStats;
    AuditsTrackStats_t* pTrack = Audits_Race.pTrack;
    AuditsTruckStats_t* pTruck = Audits_Race.pTruck;
    if (rank < 0)
    {
        pPlayer->nTimeExpires++;
        if (Audits_Race.bLinked && linkedFlag)
            pPlayer->nLinkedDidNotFinish++;
    }
    else
    {
        pTruck->nFinishes++;
        pTrack->nFinishes++;
        if (rank == 0)
        {
            pTruck->nWinners++;
            pTrack->nWinners++;
            (*_TrackTruckCount(pTrack->anTruckWinner))++;
        }
        // Slot 0 is the top of the table, so it counts both as a top-ten entry and as a record;
        // the lap slot works the same way.
        if (raceSlot >= 0)
        {
            pTruck->nTrackTopTen++;
            pTrack->nTopTen++;
            if (raceSlot == 0)
                pTruck->nTrackRecords++;
        }
        if (lapSlot >= 0)
        {
            pTruck->nLapTopTen++;
            pTrack->nLapTopTen++;
            if (lapSlot == 0)
                pTruck->nLapRecords++;
        }
        if (linkedFlag)
        {
            pPlayer->nLinkedFinishes++;
            pPlayer->nLinkedWinners += rank == 0;
        }
        else
        {
            pPlayer->nUnlinkedFinishes++;
            pPlayer->nUnlinkedWinners += rank == 0;
        }
    }
    // Rounds the rest to the nearest second: 0.6 adds one, 0.5 is dropped. This must precede
    // _EndRace, which clears it, and applies to expired races too.
    if (Audits_Race.fNitroRemainder > 0.5f)
        pTruck->nNitroSecsUsed++;
    _EndRace();
}

void audits_AddNitroTime(unsigned seconds)
{
    if (Audits_Race.bRacing)
        Audits_Race.pTruck->nNitroSecs += seconds;
}

void audits_UseNitroTime(float seconds)
{
    if (!Audits_Race.bRacing)
        return;
    // Calls may pass fractions that would each truncate to 0, so they are summed first: 0.7 then
    // 0.6 gives 1.3, which counts 1 and keeps 0.3.
    Audits_Race.fNitroRemainder += seconds;
    if (Audits_Race.fNitroRemainder >= 1.0f)
    {
        unsigned whole = (unsigned)Audits_Race.fNitroRemainder;
        Audits_Race.pTruck->nNitroSecsUsed += whole;
        Audits_Race.fNitroRemainder -= (float)whole;
    }
}
