// Stand-in for the racers' player, camera choice and state checksum until the racer module exists.
#include "gamecore/racer.h"

// PLACEHOLDER: the racer module sets it when it creates the player's racer; none meanwhile.
Racer_t* Racer_pPlayer;

// PLACEHOLDER: the racer module owns the chosen view and changes it with the view buttons.
unsigned short Racer_nCurrentCamera = 1;

// PLACEHOLDER: the racer module sums its physics car, racer and computer-driver records.
uint32_t racer_CalcCheckSum(Racer_t* pRacer)
{
    return pRacer ? pRacer->nPlaceholderState : 0;
}
