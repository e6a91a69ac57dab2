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

void physcoll_WallSpraySparks(PhysicsCar_t*, const Vec3_t*)
{
    // PLACEHOLDER: no sparks are thrown; the call is traced.
    placeholder_Trace("physcoll_WallSpraySparks");
}

void physcoll_StopScrapeSound(PhysicsCar_t* car)
{
    // PLACEHOLDER: the sound is not stopped, only forgotten; the call is traced.
    car->pScrapeSound = NULL;
    placeholder_Trace("physcoll_StopScrapeSound");
}
