// The player's truck in a demo race: standing on its grid slot, out of the others' way.
#include "gamecore/framework/racer.h"
#include "vornt/engine3d/worldcoll.h"
#include "vornt/engine3d/worldob.h"

void racer_HoldOutOfDemo(Racer_t* racer)
{
    if (!racer || !racer->pWorldOb)
        return;
    if (racer->pWorldOb->pWorldColl)
        racer->pWorldOb->pWorldColl->nFlags |= WORLDCOLL_FLAG_INACTIVE;
    racer->pControlFcn = nullptr;
    racer->pRacingControlFcn = nullptr;
    racer->pDynamicsFcn = nullptr;
}
