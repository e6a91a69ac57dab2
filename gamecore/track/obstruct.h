// Obstructions: rigid bodies that tumble when hit and settle on a face.
//
// Obstructions (object type 4, and the loose parts thrown about by crashes): rigid bodies that tumble when
// hit and settle on one of the faces their type allows, their work switched off while they rest.
#pragma once

#include "vornt/engine3d/syscoll.h"
#include "vornt/engine3d/world.h"
#include "vornt/engine3d/worldcoll.h"
#include "vornt/engine3d/worldob.h"

#include <cstdint>

#define OBSTRUCT_NUM_TYPES 7
#define OBSTRUCT_INSTANCE_GRAVITY 300.0f // placed obstructions fall at 300 ft/s^2

// Record flags.
#define OBSTRUCT_FLAG_TOUCHING 0x1 // the ground within 75 degrees of up
#define OBSTRUCT_FLAG_RESTING 0x2  // the ground within 15 degrees of up

#define OBSTRUCT_TOUCH_Y 0.25881904f // cos 75 degrees
#define OBSTRUCT_REST_Y 0.9659258f   // cos 15 degrees
#define OBSTRUCT_FACE_ALIGNED 0.98f  // the resting face's axis against the ground normal
#define OBSTRUCT_SLOW_SPIN2 0.1f     // angular speed squared below which it may rest
#define OBSTRUCT_SLOW_SPEED2 5.0f    // speed squared below which it may rest

// A type's physics: face weights in the order +x, -x, +y, -y, +z, -z (0 never rests on it, negative: the
// face is the axis's negative direction).
typedef struct ObstructPhys_s
{
    float fRestitution;
    float fFriction;
    float afFaceWeight[6];
    float afBox[3];      // inertia box factors
    float afRighting[3]; // righting scale
    float afTurning[3];  // angular friction while turning
    float afBraking[3];  // angular friction while braking
} ObstructPhys_t;

typedef struct ObstructData_s
{
    uint32_t nFlags;
    uint8_t nFace; // the current resting face, 0..5
    uint8_t anPad[3];
    Vec3_t GroundNormal;
    Vec3_t ContactPoint_MS; // the last ground contact in the object's own coordinates
    Vec3_t PrevVelocity;    // the velocity before the last step
    Vec3_t DeltaVelocity;   // its change over the last step
    Vec3_t aGroundFrame[3]; // across, the normal, along
    const ObstructPhys_t* pPhys;
    WorldOb_t* pParent; // collisions with it are ignored
} ObstructData_t;

extern const ObstructPhys_t Obstruct_aPhysData[OBSTRUCT_NUM_TYPES];

// Object type 4's set-up: obstruct_Create with the instance's mass, OBSTRUCT_INSTANCE_GRAVITY and args as the
// type; the record becomes the object's user object (NULL when refused).
void obstruct_Init(WorldOb_t* ob, WorldInstance_t* instance);
// The record (system memory) and, when the object has none, a rigid body set up from the mesh's bound and
// the type's box factors; NULL for a type of OBSTRUCT_NUM_TYPES or more, a mass that is not positive, or
// memory short.
ObstructData_t* obstruct_Create(WorldOb_t* ob, float mass, float gravity, uint32_t type);
// The body set up again for an existing obstruction; 0 when refused (as obstruct_Create).
int obstruct_SetPhysicsInfo(WorldOb_t* ob, float mass, float gravity, uint32_t type);
// Collisions with parent are ignored from now on; the previous parent.
WorldOb_t* obstruct_SetParent(WorldOb_t* ob, WorldOb_t* parent);
// Work function obstruct_Work, work switched on.
void obstruct_SetWorkInfo(WorldOb_t* ob);
// Work on (awake) or off (at rest, body stopped); 1 when it put the object to rest. An object without a
// collision record is hidden.
int obstruct_EnableWork(WorldOb_t* ob, int on);
// The collision callback: the parent ignored (-1), other objects wake it, the terrain is remembered and may
// put it to rest.
int obstruct_Collide(WorldColl_t* self, WorldColl_t* other, Vec3_t* point, Vec3_t* normal, Vec3_t* push,
                     int arg);
// Each frame while awake: rest or the ground's friction and righting, then the body integrated. Nothing for
// an object without its record or body, and nothing but the callback installed while it is at rest.
void obstruct_Work(WorldOb_t* ob);
// The face the object may rest on that points most nearly up (-1 when the type allows none).
int obstruct_ChooseRestingFace(const WorldOb_t* ob);
