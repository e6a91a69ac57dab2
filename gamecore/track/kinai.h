// Kinematic figures placed in the world and made live by the activation.
//
// Kinematic figures in the world: the figure records tying a jointed figure to its placed instance and the
// track's paths, the activation conversions that make and release them, and their work and drawing.
#pragma once

#include "gamecore/track/kin.h"
#include "vornt/engine3d/actsys.h"
#include "vornt/engine3d/paths.h"
#include "vornt/engine3d/world.h"
#include "vornt/engine3d/worldob.h"

#include <cstdint>

#define KINAI_MAX_FIGURES 32 // figures alive at once
#define KINAI_POSE_ARRAYS 5
#define KINAI_MODE_MEANDER 0
#define KINAI_MODE_NON_ANIMAL 4
#define KINAI_KIND_NON_ANIMAL 2 // a model's kind word
#define KINAI_MEANDER_SPEED 0.5f

typedef struct KinAIInstance_s
{
    uint8_t bUsed;
    uint8_t anPad[3];
    KinInstance_t Kin;
    ActsysDynamic_t* pDynamic; // the figure's world object and its activation head
    uint32_t nPath;
    PathSector_t* pPathSector; // under the figure on its path, NULL when the path has none
    uint16_t anMode[2];        // the instance's class value
    float fInvScale;
    // Meander state.
    int nSide;
    float fOffset;
    int nState, nPhase, nSubState;
    float fSpeed;
    uint32_t nStartTime;
    Vec2_t Guide;
    Mtx3_t aPoseRot[KINAI_POSE_ARRAYS];
    Vec3_t aPosePos[KINAI_POSE_ARRAYS];
} KinAIInstance_t;

// Every figure record free; no current figure (at each track attach).
void kinai_Reset(void);
// The object type's set-up of a placed object: kinematic instances are only made by the activation, so this
// does nothing.
void kinai_alloc_ai_instance(WorldOb_t* ob, WorldInstance_t* instance);
// A figure of the model the reference (an instance's mesh word) names, for the instance, turned as the
// immediate record says (else by the instance's yaw); NULL when the reference names no registered model or
// the pools are used up.
KinAIInstance_t* kinai_alloc_ai_instance_real(const void* modelRef, WorldInstance_t* instance,
                                              ActsysImmd_t* immediate);
// The live figure made from the immediate record (the record freed), or NULL with the record kept.
ActsysDynamic_t* kinai_AllocDynamicFromImmd(ActsysImmd_t* immediate);
// The immediate record holding the figure's pose (the figure released), or NULL with the figure kept.
ActsysImmd_t* kinai_AllocImmdFromDynamic(ActsysDynamic_t* dynamic);
// Takes the figure's world object out of the world and returns its records.
void kinai_ReleaseAIInstance(KinAIInstance_t* figure);
// The figure made last.
KinAIInstance_t* kinai_GetCurrent(void);
// The number of figures alive.
int kinai_CountFigures(void);
// One step of a figure drawn at level lod: random attaching, posing, then the frames advanced.
void KinWorkHack(KinInstance_t* kin, int lod);
// The figure's draw function: its step, then its mesh with each joint's group posed.
void KinDrawHack(WorldOb_t* ob);
