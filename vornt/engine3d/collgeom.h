// The collision geometry records that meshes and world blocks carry.
//
// Collision geometry records that meshes and world blocks carry: collision spheres, collision triangles and a
// mesh's collision surface. The collision queries that read them live in the collision module.
#pragma once

#include "platform/sys/ref32.h"
#include "vornt/base/xmath.h"

#include <cstdint>

#define COLLSPHERE_FLAG_TOUCHED 0x1     // touched something in the last test
#define COLLSPHERE_FLAG_OBJECT_ONLY 0x2 // tested against objects only, never against the world
// The radius of a world-space copy that stands for no sphere (a part no longer carried): every test needs a
// sphere's reach, the radius, to exceed a distance, so such a copy meets no sphere, wall or ground.
#define COLLSPHERE_NO_REACH (-1.0e30f)

// One collision sphere in model space (20 bytes).
typedef struct CollSphere_s
{
    uint16_t nFlags; // COLLSPHERE_FLAG_*
    uint16_t nId;
    float fRadius;
    Vec3_t Center;
} CollSphere_t;

// The collision spheres of a mesh (8 bytes).
typedef struct CollSphereList_s
{
    uint32_t nCollSphereArrayCount;
    ref32_t<CollSphere_t> pCollSphereArray;
} CollSphereList_t;

// A collision triangle with its plane and the figures of the point test (80 bytes).
typedef struct CollTri_s
{
    uint32_t nKey;   // the query number that last visited it (run time)
    Vec3_t UnitNorm; // points to the side things arrive from
    float fPlaneD;   // plane: P . N + D = 0
    float fDet;      // inverse determinant of the triangle projected on its axis plane
    uint8_t nAxis;   // 0: tested in y/z, 1: in x/z, 2: in x/y
    uint8_t nType;   // surface type
    uint16_t anVtx[3];
    Vec3_t aEdgeVec[3]; // T1 - T0, T2 - T0, T2 - T1
    float aEdgeLength2[3];
} CollTri_t;

// A mesh's collision surface (16 bytes): its vertices and triangles, in model space.
typedef struct Mesh3dCollSurface_s
{
    uint32_t nVtxCount;
    uint32_t nTriCount;
    ref32_t<Vec3_t> pVtx;
    ref32_t<CollTri_t> pTri;
} Mesh3dCollSurface_t;

static_assert(sizeof(CollSphere_t) == 20, "a collision sphere is 20 bytes");
static_assert(sizeof(CollTri_t) == 80, "a collision triangle is 80 bytes");
