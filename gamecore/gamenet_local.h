// What the game link's own files share: the unit table, the senders and the hooks of its later parts.
#pragma once

#include "gamecore/gamenet.h"

extern GatheredNetunitInfo_t Gamenet_aGatheredNetunitInfo[NET_MAX_UNITS];
extern uint8_t Gamenet_anContestantMap[16]; // contestant -> unit, 0xFF none

// Fills a game message's headers (this unit's state, substate and state data) and sends it to destMask.
int gamenet_SendGameMessage(GamenetMessageHeader_t* msg, int kind, int length, uint32_t destMask);
// Sends a signal; every signal but a data request goes to all units.
int gamenet_SendSignal(uint32_t destMask, uint32_t code, uint32_t flag, uint32_t arg1, uint32_t arg2);
// Sends this unit's start data to all units.
int gamenet_SendStartData(uint32_t flag);

// Linked race set-up: a unit's start data arrived (join state).
void gamenet_StartDataReceive(int unit, const GamenetStartDataMsg_t* msg);
// Linked race set-up: the agreement and the launch check of a join-state work pass.
void gamenet_JoinWork(void);
// Lockstep: a controls message arrived (race state).
void gamenet_ControlsReceive(int unit, const GamenetMessageHeader_t* msg);
// Lockstep: unit asked for the controls of its frame counter.
void gamenet_ControlsAnswerRequest(int unit, uint32_t counter);
// Lockstep: asks the other players for controls still missing (race-state work pass).
void gamenet_ControlsRequestMissing(void);
// Reliable messages: one arrived (attract, join, race, synch, initials).
void gamenet_ReliableReceive(int unit, const GamenetMessageHeader_t* msg);
// Reliable messages: unit acknowledged message id.
void gamenet_ReliableAck(int unit, uint32_t id);
// Reliable messages: resends and frees of a work pass.
void gamenet_ReliableWork(void);
// High scores: a table arrived (attract state).
void gamenet_HighScoresReceive(int unit, const GamenetMessageHeader_t* msg);
// Clears what the set-up, lockstep and reliable parts keep of the last race.
void gamenet_ClearRaceParts(void);
