// Stand-in for the tire effects' landing dirt until the tire effects exist.
#include "gamecore/physics/physics_local.h"
#include "vornt/base/trace_placeholder.h"

void _physics_HandleLandingDirt(PhysicsCar_t*, PhysicsTire_t*)
{
    // PLACEHOLDER: no landing dirt is thrown; the call is traced.
    placeholder_Trace("_physics_HandleLandingDirt");
}
