// Stand-in for the racers' player, camera choice and state checksum until the racer module exists.
#include "gamecore/framework/racer.h"

#include "gamecore/framework/audits.h"
#include "gamecore/link/gamenet.h"
#include "vornt/base/trace_placeholder.h"

// PLACEHOLDER: the racer module sets it when it creates the player's racer; none meanwhile.
Racer_t* Racer_pPlayer;

// PLACEHOLDER: the racer module owns the chosen view and changes it with the view buttons.
unsigned short Racer_nCurrentCamera = 1;

// PLACEHOLDER: the racer module sums its physics car, racer and computer-driver records.
uint32_t racer_CalcCheckSum(Racer_t* pRacer)
{
    return pRacer ? pRacer->nPlaceholderState : 0;
}

static int _CurrentView(void)
{
    return Racer_nCurrentCamera;
}

// PLACEHOLDER: the racer module's init replaces this; it hands the game link the checksum and the audits
// the chosen view, and reports the call.
int racer_ModuleInit(void)
{
    Gamenet_Hooks.pfnRacerChecksum = racer_CalcCheckSum;
    Audits_Hooks.pfnCurrentView = _CurrentView;
    return placeholder_Trace("racer_ModuleInit");
}

void racer_Reset(void)
{
    placeholder_Trace("racer_Reset");
}
