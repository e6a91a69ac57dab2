// Stand-in for the truck mesh damage's hit until the mesh damage exists.
#pragma once

#include "vornt/base/xmath.h"

typedef struct _Mesh3d_s Mesh3d_t;

// PLACEHOLDER: a hit at point (the mesh's model space) along impact; dents nothing meanwhile, the call is
// traced as "damage_Damage".
void damage_Damage(Mesh3d_t* mesh, void* record, const Vec3_t* point, const Vec3_t* impact, float radius);
