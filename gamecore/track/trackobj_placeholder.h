// Stand-ins for the track objects not built yet: animated, kinematic, obstructing, destructible objects,
// billboard cards, strobes and swaying plants; what the module tables, the track attach, the tripwires and
// the placed objects' table call in them.
#pragma once

#include "vornt/engine3d/actsys.h"
#include "vornt/engine3d/world.h"
#include "vornt/engine3d/worldob.h"

// PLACEHOLDER: the track objects' modules replace this header and its file.

// Module table rows: nonzero when the module is ready.
int cardanim_CardInit(void);
int destruct_ModuleInit(void);
int genanim_ModuleInit(void);
int strobe_ModuleInit(void);
// Reset list rows.
void destruct_Reset(void);
void strobe_Reset(void);
void genanim_Reset(void);

// Track animations: the command the tripwire's sub-function and arguments select (tripwire function 2).
int genanim_TW_EntryPoint(WorldOb_t* ob, WorldTripWire_t* tripwire);

// Frame-animated objects by id, as the weather's trees take them over: the record (NULL meanwhile), its user
// word, its pre-draw callback (0 from it skips the draw), draw flag, frame rate, frame range and frame (0,
// or negative for a value out of range).
typedef struct GenAnimInfo_s GenAnimInfo_t;
typedef int (*GenAnimDrawCB_t)(WorldOb_t* ob, Mesh3d_t* lod, GenAnimInfo_t* anim);
GenAnimInfo_t* genanim_FindGACookie(int id);
void* genanim_GetGAUserData(GenAnimInfo_t* anim);
int genanim_SetGAUserData(GenAnimInfo_t* anim, void* data);
int genanim_SetDrawCB(GenAnimInfo_t* anim, GenAnimDrawCB_t fn);
int genanim_SetDrawFlag(GenAnimInfo_t* anim, int flag);
int genanim_SetFrameRate(GenAnimInfo_t* anim, float rate);
int genanim_SetFrameRange(GenAnimInfo_t* anim, float first, float last);
int genanim_SetFrame(GenAnimInfo_t* anim, float frame);

// What the track attach calls.
// The destructible objects' part map of the track letter: 1, or 0 without one.
int destruct_TrackInit(char letter);
// The billboard cards' animation bases for the 2-D animations the world's load met.
void cardanim_AllocBaseAnims(void);
// The swaying plants of the world's plant list: 1, or 0 without one.
int plant_Init(void* plantList);

// The object types of the track's placed objects (rows of terrain_WobTable): set-up, work and draw, and the
// activation conversions of the activation-managed ones.
void kinai_alloc_ai_instance(WorldOb_t* ob, WorldInstance_t* instance);
ActsysDynamic_t* kinai_AllocDynamicFromImmd(ActsysImmd_t* immediate);
ActsysImmd_t* kinai_AllocImmdFromDynamic(ActsysDynamic_t* dynamic);
void cardanim_AllocInstance(WorldOb_t* ob, WorldInstance_t* instance);
void cardanim_Draw(WorldOb_t* ob);
void obstruct_Init(WorldOb_t* ob, WorldInstance_t* instance);
void obstruct_Work(WorldOb_t* ob);
void strobe_Init(WorldOb_t* ob, WorldInstance_t* instance);
void strobe_Work(WorldOb_t* ob);
void strobe_Draw(WorldOb_t* ob);
void destruct_Init(WorldOb_t* ob, WorldInstance_t* instance);
void destruct_Work(WorldOb_t* ob);
void destruct_Draw(WorldOb_t* ob);
ActsysImmd_t* destruct_instToImmdFunc(WorldInstance_t* instance);
ActsysDynamic_t* destruct_ImmdToDynamic(ActsysImmd_t* immediate);
ActsysImmd_t* destruct_DynamicToImmd(ActsysDynamic_t* dynamic);
void genanim_Init(WorldOb_t* ob, WorldInstance_t* instance);
void genanim_Draw(WorldOb_t* ob);
ActsysImmd_t* genanim_instToImmdFunc(WorldInstance_t* instance);
ActsysDynamic_t* genanim_ImmdToDynamic(ActsysImmd_t* immediate);
ActsysImmd_t* genanim_DynamicToImmd(ActsysDynamic_t* dynamic);
