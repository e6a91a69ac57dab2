// Collision queries: spheres against the world's triangles and other objects' surfaces, and ground height.
//
// Collision geometry queries: which world triangles a sphere (or an object's spheres) touches or passes
// through this frame and how deep, through the world's collision grid; the same tests against another
// object's mesh collision surface; ground height under a point; the load check of a world block's collision
// data.
#pragma once

#include "platform/sys/ref32.h"
#include "vornt/engine3d/collgeom.h"
#include "vornt/base/objcheck.h"
#include "vornt/engine3d/world.h"

#include <cstdint>

#define COLLIDE_MAX_IMPACTS 64     // impact records per list
#define COLLIDE_MAX_CANDIDATES 110 // candidate triangles per query
#define COLLIDE_MAX_CELLS 40       // grid cells per query
#define COLLIDE_CUT_CELLS 30       // a sweep over more cells is cut to about this many, nearest its start
#define COLLIDE_MAX_GRID_CELLS (1 << 20) // cells a world block's grid may hold
#define COLLIDE_NO_SPHERE 255            // impact sphere index of a query without a sphere list
#define COLLIDE_NO_GROUND 1e6f           // lowest-vertex start of the ground search

// Impact kinds.
#define COLLIDE_IMPACT_CONTACT 0
#define COLLIDE_IMPACT_CROSSING 1 // the centre crossed the plane along its path: the push vector is valid

typedef struct _WorldOb_s WorldOb_t;

// One impact (36 bytes).
typedef struct CollImpact_s
{
    Vec3_t Point; // sphere centre - radius x triangle normal
    float fDist;  // of the sphere surface from the plane (negative: penetration); -|push| for a crossing
    ref32_t<CollTri_t> pTri; // NULL once collide_ObVsOb has turned the impact into world space
    uint8_t nSphere;         // index in the sphere list, COLLIDE_NO_SPHERE without a list
    uint8_t nType;           // surface type
    uint8_t nKind;           // COLLIDE_IMPACT_*
    uint8_t nPad;
    Vec3_t Push; // kind 1, and every impact of collide_ObVsOb
} CollImpact_t;

// Gives in out the displacement over the frame of the sphere at centre (index in its list, -1 for a bound
// sphere or a single sphere).
typedef void (*CollideVelocityFcn_t)(Vec3_t* out, const Vec3_t* centre, int index);
// A point test of the triangle's axis plane: 1 when F lies inside the triangle from T0.
typedef int (*CollidePolyTestFcn_t)(const Vec3_t* F, const Vec3_t* T0, const CollTri_t* tri);

extern CollImpact_t Collide_aImpact[COLLIDE_MAX_IMPACTS];
extern int Collide_nImpacts;
extern float Collide_fDist;                // smallest distance so far
extern CollImpact_t* Collide_pWorstImpact; // its record, or NULL
extern CollTri_t* Collide_pTri;            // triangle being tested
extern const CollidePolyTestFcn_t collide_PolyTestTable[3];
// Counts of what a full list, candidate list or cell list had to leave out since the module started.
extern unsigned Collide_nDroppedImpacts, Collide_nDroppedCandidates, Collide_nDroppedCells;

// Query number 0, no arrays, no modes; 1.
int collide_ModuleInit(void);
// The same at every mode reset.
void collide_Reset(void);
// Does nothing.
void collide_ResetStats(void);
// Triangles whose surface type is above t are ignored by every query from now on; the previous value.
uint8_t collide_SetSpecialCollisionTypeStart(uint8_t t);
// Worst-only mode: one impact per triangle, its deepest.
void collide_SetWorstOnlyMode(int on);
// Path-interrupt mode: a centre that crossed a plane along its path gets a push vector back.
void collide_SetInteruptPathMode(int on);
// A triangle of type t takes part when there is no table, t >= length or table[t] != 0; the next object
// query switches the table off again.
void collide_SetSurfaceEnable(const uint32_t* table, uint32_t length);
// No impacts, no worst impact, the smallest distance FLT_MAX.
void collide_ClearImpactList(void);

// The world's walls and ground against the object's spheres (world space when worldSpace, else model space
// of ob), moving by move; 1 when any sphere hit.
int collide_ObVsWalls(WorldOb_t* ob, const Vec3_t* move, CollSphereList_t* spheres, int worldSpace,
                      CollideVelocityFcn_t velocity);
// The object's spheres against other's mesh collision surface; impacts in world space; 1 when any hit.
int collide_ObVsOb(WorldOb_t* ob, const Vec3_t* move, CollSphereList_t* spheres, int worldSpace,
                   CollideVelocityFcn_t velocity, WorldOb_t* other);
// The spheres again against the last query's candidates; 1 when any hit.
int collide_Recolide(WorldOb_t* ob, CollSphereList_t* spheres, int worldSpace, CollideVelocityFcn_t velocity);
// One sphere at point swept from the tracking sphere's old position (by move when not NULL); 1 on an impact.
int collide_SphereVsWalls(const Tws_t* tws, const Vec3_t* point, float radius, const Vec3_t* move,
                          CollideVelocityFcn_t velocity);
// One sphere at point swept back along move; 1 on an impact.
int collide_SphereVsWallsNoTws(const Vec3_t* point, const Vec3_t* move, float radius,
                               CollideVelocityFcn_t velocity);
// The default velocity callback: the static motion vector.
void collide_SphereVsWallsVelCallback(Vec3_t* out, const Vec3_t* centre, int index);
// Ground under the point for a sphere of radius r: 1 with point.y the ground height; 0 when none was found,
// the point left as it was.
int collide_FindDestinationY(Vec3_t* point, float radius);
// The same searched from the highest vertex around the point down to it, the nearest ground above the
// contact taken.
int collide_FindDestinationMinY(Vec3_t* point, float radius);

// ---- Building blocks ----

// The grid cell range a sphere of radius r swept from p0 to p1 covers, cut to about 30 cells nearest p0;
// ranges ordered low to high. 0 (an empty range) without a world grid.
int collide_CalcWorldGridExtents(const Vec3_t* p0, const Vec3_t* p1, float r, int* col0, int* col1, int* row0,
                                 int* row1);
// The cell list: every non-empty cell of the range, rows outer; the number of cells.
int collide_BuildGridList(const Vec3_t* p0, const Vec3_t* p1, float r);
// The cell list's cells and count.
CollTList_t* const* collide_GetGridList(int* count);
// Adds the cell's triangles the sphere touches to the candidates (each triangle once per query).
void collide_SphereVsTriList(const Vec3_t* move, const Vec3_t* centre, float r, const CollTList_t* cell);
// The same over count triangles of an array.
void collide_SphereVsTriArray(const Vec3_t* move, const Vec3_t* centre, float r, CollTri_t* tris,
                              uint32_t count);
// Empties the candidate list.
void collide_ClearCandidateList(void);
// The candidates: the array and the count.
CollTri_t* const* collide_GetCandidates(int* count);
// Records the cell's triangles the sphere hits as impacts; 1 when anything hit.
int collide_ImpactSphereVsTriListLocal(const Vec3_t* move, const Vec3_t* centre, float r,
                                       const CollTList_t* cell);
// Records the candidates the sphere hits, last to first (using up the candidate count); 1 when any hit.
int collide_ImpactSphereVsTriList(const Vec3_t* centre, float r, int index, CollSphere_t* sphere);
// -1 the face, 1-3 an edge or corner, 0 nothing; impactTest refuses a sphere moving away from the face.
int collide_SphereVsTri(int index, const Vec3_t* centre, float r, CollTri_t* tri, int impactTest);
// Records the impact of the sphere on the triangle; 1 when recorded.
int collide_ImpactSphereVsTri(int index, const Vec3_t* centre, float r, CollTri_t* tri);
// 2 edge 0 (or T0 inside), 1 edge 1, 3 edge 2, 0 none: whether the sphere at Q (r2 = r^2) meets an edge.
int collide_SphereVsEdges(const Vec3_t* Q, float r2, const Vec3_t* T0, const Vec3_t* T1, const Vec3_t* T2,
                          const CollTri_t* tri);
// 1 when F lies inside the triangle seen in the YZ plane (the point test on its two coordinates).
int collide_PolyTestYZ(const Vec3_t* F, const Vec3_t* T0, const CollTri_t* tri);
// 1 when F lies inside the triangle seen in the XZ plane (the point test on its two coordinates).
int collide_PolyTestXZ(const Vec3_t* F, const Vec3_t* T0, const CollTri_t* tri);
// 1 when F lies inside the triangle seen in the XY plane (the point test on its two coordinates).
int collide_PolyTestXY(const Vec3_t* F, const Vec3_t* T0, const CollTri_t* tri);
// The triangle and vertex arrays the tests read (the world's, or a mesh's surface).
void collide_SetArrays(CollTri_t* tris, uint32_t triCount, Vec3_t* vertices, uint32_t vertexCount);
// Installs the velocity callback and re-arms it for the next sphere.
void collide_SetVelocityCallback(CollideVelocityFcn_t velocity);
// Takes a new query number.
uint32_t collide_NewQuery(void);

// 1 when the block's collision surface, grid and sector sphere lists fit the object; else 0 with a refusal.
int collide_ValidateWorldBlock(const ObjCheck_t* o, const WorldBlock_t* block);

static_assert(sizeof(CollImpact_t) == 36, "an impact is 36 bytes");
