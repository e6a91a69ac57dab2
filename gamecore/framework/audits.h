// Audits: the operator's bookkeeping counters in "audt1.nvr"/"audt2.nvr", and the critical credit data.
#pragma once

#include "gamecore/framework/race.h"

#define AUDITS_NUM_TRUCKS 12 // the main trucks; the extra trucks have no statistics of their own
#define AUDITS_NUM_COIN_SLOTS 5

typedef struct
{
    unsigned nPowerOnSecs;
    unsigned nRaceSecs;
    unsigned nLinkedRaceSecs;
    unsigned nPowerOnSecsSinceLastReset;
    unsigned nRaceSecsSinceLastReset;
    unsigned nNumResets;
    unsigned nNumDemosSinceLastGame;
    unsigned nNumWatchDogResets;
    unsigned nNumWatchDogResetsEver;
    unsigned nGamesPlayedSinceLastWatchdog;
    unsigned nGamesPlayedSinceLastWatchdogPrevious;
    unsigned nNumLostPlayersDuringARace;
    unsigned nNumLostLinksDuringARace;
    unsigned nNumRelinks;
    unsigned nOutOfSyncGames;
    unsigned nCoinCount[AUDITS_NUM_COIN_SLOTS];
    unsigned nServiceCredits;
    unsigned nFreeCredits;
} AuditsSystemStats_t;

typedef struct
{
    unsigned nGamesPlayed;
    unsigned nStarts;
    unsigned nContinues;
    unsigned nFreeGamesWon;
    unsigned nTimeExpires;
    unsigned nExpiresThatContinued;
    unsigned n1PlayerRaces;
    unsigned n2PlayerRaces;
    unsigned n3PlayerRaces;
    unsigned n4PlayerRaces;
    unsigned nView1Secs;
    unsigned nView2Secs;
    unsigned nView3Secs;
    unsigned nManualSelected;
    unsigned nOverallFirsts;
    unsigned nSnagTheFlagSelected;
    unsigned nDerbySelected;
    unsigned nUnlinkedFinishes;
    unsigned nUnlinkedWinners;
    unsigned nTimeTrials;
    unsigned nLinkedFinishes;
    unsigned nLinkedDidNotFinish;
    unsigned nLinkedWinners;
    unsigned nHumanOnlyRaces;
} AuditsPlayerStats_t;

typedef struct
{
    unsigned nSelected;
    unsigned nLinkedSelected;
    unsigned nFinishes;
    unsigned nWinners;
    unsigned nTopTen;
    unsigned nLapTopTen;
    unsigned nManual;
    unsigned anTruckSelected[AUDITS_NUM_TRUCKS];
    unsigned anTruckWinner[AUDITS_NUM_TRUCKS];
} AuditsTrackStats_t;

typedef struct
{
    unsigned nSelected;
    unsigned nManual;
    unsigned nFinishes;
    unsigned nWinners;
    unsigned nTrackRecords;
    unsigned nTrackTopTen;
    unsigned nLapTopTen;
    unsigned nNitroSecs;
    unsigned nNitroSecsUsed;
    unsigned nLinkedSelected; // counted in memory only
    unsigned nLapRecords;     // counted in memory only
} AuditsTruckStats_t;

typedef struct
{
    AuditsSystemStats_t SystemStats;
    AuditsPlayerStats_t PlayerStats;
    AuditsTrackStats_t TrackStats[RACE_NUM_TRACKS];
    AuditsTruckStats_t TruckStats[AUDITS_NUM_TRUCKS];
} Audits_t;

// The credits that survive a power cut, kept in the I/O board's EEPROM.
typedef struct
{
    unsigned char nNumCredits;
    unsigned char nNumPartialCredits;
    unsigned char nNumBonusCredits;
    unsigned char bGameInProgress;
} AuditsCritical_t;

extern Audits_t Audits;
extern AuditsCritical_t CriticalAudits;

// What the audits ask of the racers above them; the racers fill it at their module start. Without it no
// view time is counted.
typedef struct
{
    int (*pfnCurrentView)(void); // the player's chosen camera view, 0-2
} AuditsHooks_t;

extern AuditsHooks_t Audits_Hooks;

// Clears the module state, stamps the time, declares the record types once, reads the audits, fills the I/O
// thread's hooks and asks it for the critical data. Returns 1.
int audits_ModuleInit(void);
// Makes the coins lock and fills the I/O thread's hooks: it copies and takes the critical audits under it.
void audits_HookIoThread(void);
// Zeroes the whole audit record (nothing is written).
void audits_RestoreDefaults(void);
// Enables writing and reads the first good copy, else the second; 0 (and a zeroed record) when neither.
int audits_Read(void);
// Writes both copies; 0 before a read, else 1.
int audits_Write(void);

// The watchdog-reset audit at start-up: when the board's reset count is higher than the audited one, counts
// a reset, takes the board's count, starts the games-since-watchdog count again and writes the audits.
// Returns 1 when it counted a reset, else 0 (nothing changed or written).
int audits_CountWatchdogResets(unsigned boardResets);

// Marks the critical data not valid and asks the I/O thread to read it from the EEPROM.
void audits_ReadCritical(void);
// Marks the critical data valid and held by the host (the I/O thread, once its read completed).
void audits_CriticalDataNowValid(void);
// The host holds no critical data, as at its start: the next read takes the EEPROM's or the defaults.
void audits_ForgetCriticalData(void);
// Zeroes the critical data, marks it valid (held by the host) and asks for an EEPROM write; returns the
// request's result.
int audits_RestoreCriticalDefaults(void);
// Stores the critical data, marks it valid and asks for an EEPROM write; returns the request's result.
int audits_SetCriticalData(int credits, int partialCredits, int bonusCredits, int gameInProgress);
// The critical data when valid; with wait, polls up to seconds for it. NULL when it is not valid.
AuditsCritical_t* audits_GetCriticalData(int wait, float seconds);

// Adds the whole seconds passed since the last call to the time counters; once per frame.
void audits_UpdateGameTime(void);
// Once per frame, in its spare time: writes the audits when coins, service or free credits were counted since
// the last write, so that they survive a power cut as the credits in the EEPROM do.
void audits_WriteNewCoins(void);
// Counts a service credit; returns the new count.
unsigned audits_LogAServiceCredit(void);
// Counts a free credit; returns the new count.
unsigned audits_LogAFreeCredit(void);
// Counts a coin in slot 0..4 (any other slot counts as slot 0); returns the slot's new count.
unsigned audits_LogACoinDroppedInSlot(int slot);
// Counts the start of a race (not for demo races).
void audits_StartARace(const RaceDescription_t* pDesc, int continued, int freeRace, int afterTimeout);
// Counts the end of the race in progress: rank -1 = time expired; race and lap table slots, -1 = none.
void audits_FinishARace(int rank, int linkedFlag, int raceSlot, int lapSlot);
// Adds nitro seconds picked up to the race's truck; nothing between races.
void audits_AddNitroTime(unsigned seconds);
// Adds nitro seconds used by the race's truck, counted in whole seconds; nothing between races.
void audits_UseNitroTime(float seconds);
