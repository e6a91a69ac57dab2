// Stand-ins for the track objects not built yet: animated, kinematic, obstructing, destructible objects,
// billboard cards, strobes and swaying plants; what the module tables, the track attach, the tripwires and
// the placed objects' table call in them.
#pragma once

#include "vornt/engine3d/actsys.h"
#include "vornt/engine3d/world.h"
#include "vornt/engine3d/worldob.h"

// PLACEHOLDER: the track objects' modules replace this header and its file.

// Module table rows: nonzero when the module is ready.
int destruct_ModuleInit(void);
// Reset list rows.
void destruct_Reset(void);

// What the track attach calls.
// The destructible objects' part map of the track letter: 1, or 0 without one.
int destruct_TrackInit(char letter);
// The swaying plants of the world's plant list: 1, or 0 without one.
int plant_Init(void* plantList);

// The object types of the track's placed objects (rows of terrain_WobTable): set-up, work and draw, and the
// activation conversions of the activation-managed ones.
void kinai_alloc_ai_instance(WorldOb_t* ob, WorldInstance_t* instance);
ActsysDynamic_t* kinai_AllocDynamicFromImmd(ActsysImmd_t* immediate);
ActsysImmd_t* kinai_AllocImmdFromDynamic(ActsysDynamic_t* dynamic);
void destruct_Init(WorldOb_t* ob, WorldInstance_t* instance);
void destruct_Work(WorldOb_t* ob);
void destruct_Draw(WorldOb_t* ob);
ActsysImmd_t* destruct_instToImmdFunc(WorldInstance_t* instance);
ActsysDynamic_t* destruct_ImmdToDynamic(ActsysImmd_t* immediate);
ActsysImmd_t* destruct_DynamicToImmd(ActsysDynamic_t* dynamic);
