// Stand-in for the truck collision responses that the physics calls, until their module is built.
#include "gamecore/physics/physcoll_placeholder.h"

#include "gamecore/physics/physics.h"
#include "vornt/base/trace_placeholder.h"

void physcoll_CalcTurnOut(PhysicsCar_t* car, const Vec3_t* normal)
{
    // PLACEHOLDER: the wall's direction is kept; no turn-out is requested.
    car->WallDir = *normal;
    placeholder_Trace("physcoll_CalcTurnOut");
}

// PLACEHOLDER: the module's own init and reset replace these; a stub reports the call.

int physcoll_ModuleInit(void)
{
    return placeholder_Trace("physcoll_ModuleInit");
}

void physcoll_Reset(void)
{
    placeholder_Trace("physcoll_Reset");
}

PhyscollRacerCB_t Physcoll_pfnRacerCollide;
PhyscollObCB_t Physcoll_pfnObCollide;

void physcoll_SetRacerCollideCallback(PhyscollRacerCB_t callback)
{
    // PLACEHOLDER: kept for the responses to call.
    Physcoll_pfnRacerCollide = callback;
}

void physcoll_SetObCollideCallback(PhyscollObCB_t callback)
{
    // PLACEHOLDER: kept for the responses to call.
    Physcoll_pfnObCollide = callback;
}

void physcoll_ExplodeAICarPhase1(PhysicsCar_t* car, PhysicsCar_t* other)
{
    // PLACEHOLDER: no launch; reported.
    (void)car, (void)other;
    placeholder_Trace("physcoll_ExplodeAICarPhase1");
}

void physcoll_ExplodeAICarPhase2(PhysicsCar_t* car, WorldOb_t* wreck)
{
    // PLACEHOLDER: no launch; reported.
    (void)car, (void)wreck;
    placeholder_Trace("physcoll_ExplodeAICarPhase2");
}
