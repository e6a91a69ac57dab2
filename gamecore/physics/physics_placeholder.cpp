// Stand-in for the tire effects (the landing dirt and the per-frame post-processing) until they exist.
#include "gamecore/physics/physics_local.h"
#include "vornt/base/trace_placeholder.h"

void _physics_HandleLandingDirt(PhysicsCar_t*, PhysicsTire_t*)
{
    // PLACEHOLDER: no landing dirt is thrown; the call is traced.
    placeholder_Trace("_physics_HandleLandingDirt");
}

void physics_PostProcessTires(PhysicsCar_t*)
{
    // PLACEHOLDER: the tire effects (dust, skid marks, sparks) are not made; nothing meanwhile.
}
