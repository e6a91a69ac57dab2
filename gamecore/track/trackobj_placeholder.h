// Stand-ins for the track objects not built yet: animated, kinematic, obstructing, destructible objects,
// billboard cards, strobes and swaying plants; what the module tables, the track attach, the tripwires and
// the placed objects' table call in them.
#pragma once

#include "vornt/engine3d/actsys.h"
#include "vornt/engine3d/world.h"
#include "vornt/engine3d/worldob.h"

// PLACEHOLDER: the track objects' modules replace this header and its file.

// The object types of the track's placed objects (rows of terrain_WobTable): set-up, work and draw, and the
// activation conversions of the activation-managed ones.
void kinai_alloc_ai_instance(WorldOb_t* ob, WorldInstance_t* instance);
ActsysDynamic_t* kinai_AllocDynamicFromImmd(ActsysImmd_t* immediate);
ActsysImmd_t* kinai_AllocImmdFromDynamic(ActsysDynamic_t* dynamic);
