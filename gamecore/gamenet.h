// The game link between linked cabinets: link states, what each unit announces, signals and dropped units.
#pragma once

#include "console/network.h"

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
};
#define GAMENET_MSG_KINDS 6

// Signal codes (offset 16 of a signal).
enum GamenetSignalCode
{
    GAMENET_SIG_RACE_LAUNCHED = 2, // argument 1 the launch argument, argument 2 the units in the race
    GAMENET_SIG_DATA_REQUEST = 3,  // argument 1: GAMENET_REQUEST_ bits
    GAMENET_SIG_STATE = 4,         // argument 1 the sender's state bits
    GAMENET_SIG_SYNC_POINT = 8,    // flag 0 = please echo; argument 1 the sync bits
    GAMENET_SIG_RACE_EXIT = 9,
    GAMENET_SIG_ACK = 10, // argument 1 the reliable message's id, argument 2 the acknowledger's counter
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

// The link's whole state as regions of memory, as network_ContextRegions.
const NetContextRegion_t* gamenet_ContextRegions(int* pnRegions);
