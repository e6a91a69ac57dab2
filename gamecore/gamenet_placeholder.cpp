// Stand-ins for the game link's race set-up, lockstep and reliable-message parts until they are built.
#include "gamecore/gamenet_local.h"

// PLACEHOLDER: the linked race set-up (start data agreement and launch check) replaces these two.
void gamenet_StartDataReceive(int unit, const GamenetStartDataMsg_t* msg)
{
    (void)unit;
    (void)msg;
}

void gamenet_JoinWork(void) {}

// PLACEHOLDER: the lockstep race exchange replaces these three.
void gamenet_ControlsReceive(int unit, const GamenetMessageHeader_t* msg)
{
    (void)unit;
    (void)msg;
}

void gamenet_ControlsAnswerRequest(int unit, uint32_t counter)
{
    (void)unit;
    (void)counter;
}

void gamenet_ControlsRequestMissing(void) {}

// PLACEHOLDER: the reliable messages and the high-score exchange replace these four.
void gamenet_ReliableReceive(int unit, const GamenetMessageHeader_t* msg)
{
    (void)unit;
    (void)msg;
}

void gamenet_ReliableAck(int unit, uint32_t id)
{
    (void)unit;
    (void)id;
}

void gamenet_ReliableWork(void) {}

void gamenet_HighScoresReceive(int unit, const GamenetMessageHeader_t* msg)
{
    (void)unit;
    (void)msg;
}

// PLACEHOLDER: the set-up, lockstep and reliable parts clear their own race state here (ready time, stored
// checksums and race-state bits, previous controls, the reliable-message pool).
void gamenet_ClearRaceParts(void) {}
