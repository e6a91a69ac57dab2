// Stand-in for the truck collision responses that the physics calls, until their module is built.
#include "gamecore/physcoll_placeholder.h"

#include "gamecore/physics.h"
#include "vornt/trace_placeholder.h"

void physcoll_CalcTurnOut(PhysicsCar_t* car, const Vec3_t* normal)
{
    // PLACEHOLDER: the wall's direction is kept; no turn-out is requested.
    car->WallDir = *normal;
    placeholder_Trace("physcoll_CalcTurnOut");
}
