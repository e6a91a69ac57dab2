// Stand-in for the truck mesh damage's hit until the mesh damage exists.
#include "gamecore/track/damage_placeholder.h"

#include "vornt/base/trace_placeholder.h"

void damage_Damage(Mesh3d_t* mesh, void* record, const Vec3_t* point, const Vec3_t* impact, float radius)
{
    // PLACEHOLDER: nothing is dented; the call is traced.
    (void)mesh, (void)record, (void)point, (void)impact, (void)radius;
    placeholder_Trace("damage_Damage");
}
