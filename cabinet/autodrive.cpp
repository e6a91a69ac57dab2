// The stand-in driver: the guide driver's wheel and pedals written where the cabinet latches its controls.
#include "cabinet/autodrive.h"

#include "gamecore/framework/controls.h"
#include "gamecore/framework/racer.h"
#include "gamecore/race/carai.h"
#include "gamecore/race/race.h"

static void _AutodriveWork(void)
{
    Racer_t* racer = Racer_pPlayer;
    if (!racer || !racer->pCar || (racer->nFlags & RACER_FLAG_FINISHED))
        return;
    RacerControls_t c = racer->Controls;
    carai_GuideControls(racer, &c);
    Controls_InputState.fWheel = c.fWheel;
    Controls_InputState.fThrottle = c.fThrottle;
    Controls_InputState.fBrake = c.fBrake;
}

void cabinet_AutodriveInstall(int on)
{
    Race_Hooks.pfnLocalDriver = on ? _AutodriveWork : nullptr;
}
