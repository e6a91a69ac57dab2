// The game link between linked cabinets: link states, what each unit announces, signals and dropped units.
#pragma once

#include "console/network.h"
#include "gamecore/framework/race.h"

#include <cstdint>

// Link states: exactly one bit is set at a time.
enum GamenetStateBits
{
    GAMENET_ATTRACT = 1,
    GAMENET_JOIN = 2, // selection screens, agreeing on a race
    GAMENET_RACE = 4,
    GAMENET_SYNCH = 8, // inside a synchronisation barrier
    GAMENET_POSTRACE = 16,
    GAMENET_INITIALS = 32,
};
#define GAMENET_STATE_COUNT 6

// Substates the link sets itself while a race frame's controls are exchanged.
#define GAMENET_SUBSTATE_CONTROLS_COMPLETE 11
#define GAMENET_SUBSTATE_WAITING_CONTROLS 12

// Game message kinds (byte 12 of a game datagram).
enum GamenetMessageKind
{
    GAMENET_MSG_STARTDATA = 0,
    GAMENET_MSG_SIGNAL = 1,
    GAMENET_MSG_CONTROLS = 2,
    GAMENET_MSG_HIGHSCORES = 3,
    GAMENET_MSG_ATTRACT = 4, // never sent; accepted in attract and ignored
    GAMENET_MSG_RELIABLE = 5,
    GAMENET_MSG_RELAYED_CONTROLS = 6, // a dropping unit's controls passed on by another unit (race state)
};
#define GAMENET_MSG_KINDS 7

// Signal codes (offset 16 of a signal).
enum GamenetSignalCode
{
    GAMENET_SIG_RACE_LAUNCHED = 2, // argument 1 the launch argument, argument 2 the units in the race
    GAMENET_SIG_DATA_REQUEST = 3,  // argument 1: GAMENET_REQUEST_ bits
    GAMENET_SIG_STATE = 4,         // argument 1 the sender's state bits
    GAMENET_SIG_SYNC_POINT = 8,    // flag 0 = please echo; argument 1 the sync bits
    GAMENET_SIG_RACE_EXIT = 9,
    GAMENET_SIG_ACK = 10, // argument 1 the reliable message's id, argument 2 the acknowledger's counter
    // A unit of the race has gone quiet: argument 1 the unit, argument 2 the last frame counter of its
    // controls the sender holds (-1 none); flag 0 = please answer with your own.
    GAMENET_SIG_DROP_VOTE = 11,
    GAMENET_SIG_RELAY_REQUEST = 12, // argument 1 a dropping unit, argument 2 the counter of its controls
};
#define GAMENET_REQUEST_STARTDATA 1
#define GAMENET_REQUEST_STATE 2
#define GAMENET_REQUEST_CONTROLS 4

// Every game datagram: the transport header, then who sends it in which state.
typedef struct GamenetMessageHeader_s
{
    NetMessageHeader_t Net;
    uint8_t nKind;      // GamenetMessageKind
    uint8_t nState;     // the sender's state bits (low byte)
    uint8_t nSubState;  // the sender's substate
    uint8_t nStateData; // always 0
} GamenetMessageHeader_t;
static_assert(sizeof(GamenetMessageHeader_t) == 16, "game message header is 16 bytes");

typedef struct GamenetSignal_s
{
    GamenetMessageHeader_t Header;
    uint32_t nCode; // GamenetSignalCode
    uint32_t nFlag;
    uint32_t nCounter; // the sender's synchronised counter
    uint32_t nArg1;
    uint32_t nArg2;
} GamenetSignal_t;
static_assert(sizeof(GamenetSignal_t) == 36, "signal is 36 bytes");

// A unit's choices while the linked cabinets agree on a race.
typedef struct GamenetStartData_s
{
    uint32_t nJoinList;  // units that join this race
    uint32_t nReadyList; // units that are ready
    uint32_t nHintBits;  // 1 no computer trucks, 2 no nitro, 4 no catch-up
    int8_t nTruck;       // -1 none
    int8_t nTrack;
    int8_t nTranny;
    int8_t nGame;
    uint8_t aAIData[16]; // the unit's computer drivers' difficulty data
} GamenetStartData_t;
static_assert(sizeof(GamenetStartData_t) == 32, "start data block is 32 bytes");

typedef struct GamenetStartDataMsg_s
{
    GamenetMessageHeader_t Header;
    GamenetStartData_t Data;
    uint32_t nFlag; // 1 sent on entering join or on request, 0 periodic
} GamenetStartDataMsg_t;
static_assert(sizeof(GamenetStartDataMsg_t) == 52, "start data message is 52 bytes");

// The lockstep's controls of one unit for one frame (kind 2; kind 6 relays a dropping unit's).
typedef struct GamenetControlsMsg_s
{
    GamenetMessageHeader_t Header;
    uint32_t nFlag;    // kind 2: always 1; kind 6: the unit whose controls these are
    uint32_t nCounter; // the synchronised counter the controls belong to
    uint32_t anControls[6];
    uint32_t nRaceStateBits;
    uint32_t nChecksum; // kind 2: the sender's physics checksum of its racer at the end of the last frame
    uint8_t anTrucks[12];
} GamenetControlsMsg_t;
static_assert(sizeof(GamenetControlsMsg_t) == 68, "controls message is 68 bytes");

#define GAMENET_USER_PAYLOAD 196 // bytes a reliable message carries at most

// A reliable message (kind 5), sent again until acknowledged.
typedef struct GamenetReliableMsg_s
{
    GamenetMessageHeader_t Header;
    uint32_t nChannel; // 0
    uint32_t nId;      // per sender
    uint32_t nLength;  // payload bytes, 0..196
    uint8_t aPayload[GAMENET_USER_PAYLOAD];
} GamenetReliableMsg_t;
static_assert(sizeof(GamenetReliableMsg_t) == 224, "reliable message is 224 bytes");

// One entry of a high-score table as it travels.
typedef struct GamenetHighScoreEntry_s
{
    uint32_t nValue; // hundredths of a second, or points
    uint8_t nTruck;
    char aInitials[3];
} GamenetHighScoreEntry_t;
static_assert(sizeof(GamenetHighScoreEntry_t) == 8, "high-score entry is 8 bytes");

// A high-score table (kind 3).
typedef struct GamenetHighScoreMsg_s
{
    GamenetMessageHeader_t Header;
    uint8_t nIndex; // 0..20 race and score tables, 0..17 lap tables
    uint8_t bLap;   // 0 race or score table, 1 lap table
    uint16_t bNoAnswer;
    GamenetHighScoreEntry_t aEntries[10];
} GamenetHighScoreMsg_t;
static_assert(sizeof(GamenetHighScoreMsg_t) == 100, "high-score message is 100 bytes");

// What the link gathers of each unit, its own included.
typedef struct GatheredNetunitInfo_s
{
    GamenetStartData_t StartData;
    uint32_t nSyncBits;
    uint32_t nContestant;
    void** ppRacerSlot; // the race description's slot that holds the unit's racer
    uint8_t nState;     // recorded state, substate and state data
    uint8_t nSubState;
    uint8_t nStateData;
    uint32_t anControls[6];
    uint32_t nControlsCounter; // frame the controls belong to, -1 none
    uint32_t nChecksum;        // physics checksum of the unit's racer
    uint32_t anWaitingControls[6];
    uint32_t nRaceStateBits; // race-state request bits
} GatheredNetunitInfo_t;

// Called while a barrier waits: (wait mask) -> new wait mask.
typedef uint32_t (*GamenetSyncCallback_t)(uint32_t waitMask);

extern uint32_t Gamenet_bEnabled;      // the transport's enable flag, taken at reset
extern uint32_t Gamenet_nState;        // GamenetStateBits
extern uint8_t Gamenet_nSubState;      // the caller's sub-mode number
extern uint8_t Gamenet_nStateData1;    // always 0
extern uint32_t Gamenet_nOtherUnits;   // other units heard within the active-unit window
extern uint32_t Gamenet_nOtherPlayers; // other units in the race being agreed or run
extern uint32_t Gamenet_nOtherPlayersAtRaceLaunch;
extern uint32_t Gamenet_nDroppedPlayers; // units dropped from the race
extern uint32_t Gamenet_nSynchronizedCounter;
extern uint32_t Gamenet_nControlsOutstanding;
extern uint32_t Gamenet_bGameOutOfSync;
extern int Gamenet_nMasterDemoToLaunch;
extern GamenetSyncCallback_t Gamenet_pSyncCallback;

// What the game link calls in race control, the racers, attract mode and the selection screens above it; each
// module fills its members at its module start, and the link does without a null member (no race, a zero
// checksum, a message or choice dropped).
typedef struct
{
    RaceDescription_t* (*pfnCurrentRace)(void);   // the race running, or null
    void (*pfnSetRaceState)(uint32_t bits);       // sets bits of the running race's state word
    uint32_t (*pfnRacerChecksum)(Racer_t* racer); // the physics checksum of a racer
    void (*pfnAttractHint)(int kind, int arg1, int arg2, int arg3);
    void (*pfnAttractState)(int unit, int length, const void* payload); // reliable channel 0
    void (*pfnAssertTrackSelection)(int track);
    void (*pfnAssertGameSelection)(int game);
    void (*pfnNetLaunch)(void); // the waiting selection screen starts the race
} GamenetHooks_t;

extern GamenetHooks_t Gamenet_Hooks;

// 1, or 0 when the transport is enabled but did not start.
int gamenet_ModuleInit(void);
// Full reset of the link, and network_Reset.
void gamenet_Reset(void);
// Clears everything of the last race.
void gamenet_ClearRace(void);
// Does nothing.
void gamenet_ModuleClose(void);
// One work pass: roll call, receive and dispatch, reliable messages, the state's periodic announcements.
void gamenet_Work(void);
// Sets the state (one GamenetStateBits value); returns the previous one, 0 when the transport is disabled.
uint32_t gamenet_SetState(uint32_t bit);
// Sets the substate; returns the previous one.
uint8_t gamenet_SetSubState(uint8_t n);
// Units among this one and the other units whose recorded state has a bit of stateMask (-1 any) and whose
// substate is substate (-1 any); 0 when the transport is disabled.
uint32_t gamenet_WhoIsInMode(int stateMask, int substate);
// The lowest such unit in a state of stateMask; -1 when none; this unit when the transport is disabled.
int gamenet_LowestUnitInMode(int stateMask);
// The unit of contestant 0..15, 0xFF when none.
uint32_t gamenet_ContestantToUnit(int contestant);
// Rank of bit's lowest set bit among the bits of mask; -1 when they share no bit.
int gamenet_WhichBitSet(uint32_t mask, uint32_t bit);
// Position of the n-th (0-based) set bit of mask; -1 when n is outside 0..31 or there is no such bit.
int gamenet_NthBitSet(uint32_t mask, int n);
// This unit's sideways place in the run of neighbouring units in mask (-1.5 .. 1.5; 0 alone).
float gamenet_CalcDemocamXOffsetScaler(uint32_t mask);
// Drops a unit from the race; returns the new other-players mask.
uint32_t gamenet_DropUnit(int unit);
// Drops each of units 0-3 in mask; returns 0.
int gamenet_DropUnits(uint32_t mask);
// The transport's drop-event callback: drops the unit from the race; always 0 (the transport drops it too).
int gamenet_UnitDropCallback(int unit, int reason);
// Asks every unit for HereIAms and for their states.
void gamenet_SayHereIAm(void);
// Tells every unit this one leaves the race.
void gamenet_AnnounceRaceExit(void);
// Forgets an asserted demo.
void gamenet_ResetAssertedDemo(void);
// Sets the window within which a unit counts as heard (10.0 s after clearing); returns the previous one.
float gamenet_SetActiveUnitTimeWindow(float fSeconds);
// network_SendMessage.
int gamenet_SendMessage(NetMessageHeader_t* msg);

// Linked race set-up -------------------------------------------------------------------------------

// Stores this unit's track choice (-1 none) in its start data and recomputes the agreement.
void gamenet_AssertTrackSelection(int track);
// Stores this unit's game type choice (-1 none) in its start data and recomputes the agreement.
void gamenet_AssertGameSelection(int game);
// Stores this unit's transmission choice (-1 none) in its start data and recomputes the agreement.
void gamenet_AssertTrannySelection(int tranny);
// Stores this unit's truck choice (-1 none) in its start data and recomputes the agreement.
void gamenet_AssertTruckSelection(int truck);
// A unit's truck choice (-1 none, also for a unit outside 0..3).
int gamenet_GetUnitVehicle(int unit);
// A unit's transmission choice (-1 none, also for a unit outside 0..3).
int gamenet_GetUnitTranny(int unit);
// Copies 16 bytes of computer-driver data into this unit's start data.
void gamenet_SetLocalAIData(const void* data);
// Copies a unit's 16 bytes of computer-driver data out (nothing for a unit outside 0..3).
void gamenet_GetAIData(int unit, void* out);
// n 0, 1, 2 sets hint bit 1, 2, 4; n 3, 4, 5 clears it; returns 1, or 0 for any other n.
int gamenet_Hint(int n);
// 1 when every unit of the race (the other players and this unit) has the hint bit set.
int gamenet_StartdataFlagMajority(uint32_t bit);
// Records a unit's contestant number 0..15 and the contestant map; -1 for a bad unit or contestant, else 0.
int gamenet_SetContestantNumber(int unit, int contestant);
// Records the race description's slot that will hold the unit's racer; -1 bad unit, -2 null slot, else 0.
int gamenet_SetPPRacer(int unit, Racer_t** slot);
// Tells every unit the race is launched: argument 1 arg, argument 2 the units of the race.
void gamenet_AnnounceRaceLaunch(uint32_t arg);
// Fills the linked game types' fields of the race description.
void gamenet_FillInAlternateGameInfo(RaceDescription_t* race);

// Lockstep race exchange ----------------------------------------------------------------------------

// This frame's six control words of the local player.
void gamenet_SetLocalRacerControls(const uint32_t controls[6]);
// Forgets the control words held for racers from before (the local copy, each unit's waiting controls): a
// race launch's first frame drives with none, whatever the last race or game left.
void gamenet_ForgetControls(void);
// The waiting controls of the unit driving contestant; 1 found, 0 when no unit of the race drives it.
int gamenet_GetRacerControls(int contestant, uint32_t out[6]);
// This unit's race-state request bits for the next exchange.
void gamenet_SetLocalCommRaceState(uint32_t bits);
// The longest the race's first frame waits for the other players, and the longest any frame waits for a
// player's controls or for the votes on dropping one: the I/O thread's watchdog (24 s without a frame's pet)
// must never expire while the game waits for the link.
#define GAMENET_WAIT_LIMIT_SECS 10.0
// The per-frame lockstep: waits for every other player's controls of this frame (main loop).
void gamenet_NetSync(void);
// Barrier: waits until every unit of mask has reached the sync bits (or works the link); 1, or 0 when the
// transport is disabled.
int gamenet_Sync(uint32_t bits, uint32_t mask);

// Reliable messages and high scores --------------------------------------------------------------------

// Called with (source unit, payload length, payload) for a reliable message of its channel.
typedef void (*QmessageCallback_t)(int unit, int length, const void* payload);
// Queues a reliable message: 0 queued; -1 channel not 0 or length above 196; -2 no free record.
int gamenet_SendUserMessage(uint32_t destMask, uint32_t channel, int length, const void* data);
// Sends this cabinet's race or score table (lap table with bLap 1) of index to destMask; nothing when the
// table does not exist.
void gamenet_AnnounceHighScores(uint32_t destMask, int bNoAnswer, int index, int bLap);

// The link's whole state as regions of memory, as network_ContextRegions.
const NetContextRegion_t* gamenet_ContextRegions(int* pnRegions);
