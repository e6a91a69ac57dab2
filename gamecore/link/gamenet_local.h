// What the game link's own files share: the unit table, the senders and the hooks of its parts.
#pragma once

#include "gamecore/link/gamenet.h"

extern GatheredNetunitInfo_t Gamenet_aGatheredNetunitInfo[NET_MAX_UNITS];
extern uint8_t Gamenet_anContestantMap[16]; // contestant -> unit, 0xFF none

// This unit's own entry of the unit table.
GatheredNetunitInfo_t* gamenet_Me(void);
// Fills a game message's headers (this unit's state, substate and state data) and sends it to destMask.
int gamenet_SendGameMessage(GamenetMessageHeader_t* msg, int kind, int length, uint32_t destMask);
// Sends a signal; every signal but a data request goes to all units.
int gamenet_SendSignal(uint32_t destMask, uint32_t code, uint32_t flag, uint32_t arg1, uint32_t arg2);
// Sends this unit's start data to all units.
int gamenet_SendStartData(uint32_t flag);
// Sends a state announcement to all units.
void gamenet_AnnounceState(void);

// Linked race set-up: a unit's start data arrived (join state).
void gamenet_StartDataReceive(int unit, const GamenetStartDataMsg_t* msg);
// Linked race set-up: the agreement and the launch check of a join-state work pass.
void gamenet_JoinWork(void);
// Linked race set-up: after a launch, this unit's last start data again until every unit is seen launched
// (every work pass, whatever the state).
void gamenet_LaunchRepeatWork(void);
// Linked race set-up: unit announced the launch of a race of units (join state: this unit may follow).
void gamenet_RaceLaunchedReceive(int unit, uint32_t units);
// Linked race set-up: a message came from unit in a state that shows it has launched (synch or race).
void gamenet_NoteLaunched(int unit);

// Lockstep: a controls or relayed controls message arrived (race state).
void gamenet_ControlsReceive(int unit, const GamenetControlsMsg_t* msg);
// Lockstep: unit asked for the controls of its frame counter.
void gamenet_ControlsAnswerRequest(int unit, uint32_t counter);
// Lockstep: asks the other players for controls still missing (race-state work pass).
void gamenet_ControlsRequestMissing(void);
// Lockstep: a unit of the race went quiet (roll call) or was dropped by another unit: 1 when the drop is
// now being agreed with the other players, 0 when it is not a race matter (drop it at once).
int gamenet_LockstepLoseUnit(int unit);
// Lockstep: unit's vote on dropping a player (its last controls counter of it, -1 none).
void gamenet_DropVoteReceive(int unit, int dropped, uint32_t lastCounter, uint32_t flag);
// Lockstep: unit asks for a dropping player's controls of counter.
void gamenet_RelayRequestReceive(int unit, int dropped, uint32_t counter);

// Reliable messages: one arrived (attract, join, race, synch, initials).
void gamenet_ReliableReceive(int unit, const GamenetReliableMsg_t* msg);
// Reliable messages: unit acknowledged message id.
void gamenet_ReliableAck(int unit, uint32_t id);
// Reliable messages: resends and frees of a work pass.
void gamenet_ReliableWork(void);
// High scores: a table arrived (attract state).
void gamenet_HighScoresReceive(int unit, const GamenetHighScoreMsg_t* msg);

// Clears what the set-up part keeps of the last race.
void gamenet_ClearSetup(void);
// Clears what the lockstep part keeps of the last race: no controls held.
void gamenet_ClearLockstep(void);
// Clears what the reliable part keeps of the last race: its message pool refilled, ids restarted.
void gamenet_ClearReliable(void);

// Counts the link of a race player lost, and, from then on, watches for it to be heard again (a relink).
void gamenet_CountLostLink(int unit);

// The set-up part's state as regions of memory (see gamenet_ContextRegions); their count in *pnRegions.
const NetContextRegion_t* gamenet_SetupRegions(int* pnRegions);
// The lockstep part's state as regions of memory; their count in *pnRegions.
const NetContextRegion_t* gamenet_LockstepRegions(int* pnRegions);
// The reliable part's state as regions of memory; their count in *pnRegions.
const NetContextRegion_t* gamenet_ReliableRegions(int* pnRegions);
