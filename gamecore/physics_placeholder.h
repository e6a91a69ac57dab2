// Modules the truck physics needs that are not built yet: the world object, the surface table and the truck
// animation's wheel measurements. Each stands here, in one place, until its own module replaces it.
#pragma once

#include "vornt/xmath.h"

#include <cstdint>

typedef struct _Mesh3d_s Mesh3d_t;
typedef struct Motion_s Motion_t;
typedef struct TruckWheelInfo_s TruckWheelInfo_t;

// PLACEHOLDER: a surface record of the track's surface table; the physics only keeps pointers to one yet.
typedef struct _Surface_s Surface_t;

// PLACEHOLDER: the members of a world object that the physics reads and writes, in the world object's
// member order; the world-object module's own record replaces this one.
typedef struct _WorldOb_s
{
    uint32_t nFlags;   // 0x2000: the rigid body is not simulated by the world-object pass
    uint16_t nUserId;  // for a truck: the truck's number
    Mesh3d_t* pMesh;   // the model; its bound box gives the body's inertia
    Motion_t* pMotion; // the rigid body, or null
    Orient_t Orient;   // pose
    float fModelBoundRadius;
    struct
    {
        float fCurrentRadius;
    } Tws; // tracking world sphere
} WorldOb_t;

#define WORLDOB_FLAG_NO_BODY_WORK 0x2000

// PLACEHOLDER: the surface table; surface i (0..39) of the track. Null until the surface module exists.
Surface_t* surface_GetSurface(int index);

// PLACEHOLDER for the truck animation's loader and measurements: reads the truck animation object name and
// fills the wheel data from its four wheel entries (ids 0, 100, 200, 300) and their wheel tracks, the
// suspension travel being the tracks' translation in y at suspension +1 (frame 199) and -1 (frame 99);
// rotation keys are not evaluated. 1 when filled; 0 when the object is missing or malformed (nothing
// read past its data) or lacks a wheel.
int tranim_LoadWheelInfo(const char* name, TruckWheelInfo_t* out);
