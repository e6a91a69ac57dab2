// The world collision pass: records bound to world objects, and each frame's contacts handed to a hook.
//
// World collision pass: collision records bound to world objects, and once per frame the contacts of every
// record with the other objects (through the sectors' object lists) and with the terrain (sector spheres,
// then walls and ground), each handed to a handler hook.
#pragma once

#include "platform/sys/ref32.h"
#include "vornt/engine3d/collgeom.h"
#include "vornt/base/linklist.h"
#include "vornt/engine3d/world.h"

#include <cstdint>

// Record flags (nFlags).
#define WORLDCOLL_FLAG_INACTIVE 0x1
#define WORLDCOLL_FLAG_TERRAIN 0x2
#define WORLDCOLL_FLAG_OBJECTS 0x4
#define WORLDCOLL_FLAG_FLAT 0x8     // object contacts ignore height
#define WORLDCOLL_FLAG_SURFACE 0x10 // collides with its mesh's collision surface
#define WORLDCOLL_FLAG_LISTED 0x4000
#define WORLDCOLL_FLAG_POOLED 0x8000

// Status bits (nStatusBits), cleared at the start of each pass.
#define WORLDCOLL_STATUS_TERRAIN 0x1
#define WORLDCOLL_STATUS_OBJECT 0x2

// Handler results.
#define WORLDCOLL_DELETE_SOURCE 0x1
#define WORLDCOLL_DELETE_OTHER 0x2

#define WORLDCOLL_POOL_COUNT 100
#define WORLDCOLL_LINK_OFFSET 72

typedef struct _WorldOb_s WorldOb_t;
typedef struct _WorldColl_s WorldColl_t;

// Fills out with the world-space copies of the spheres; the count.
typedef int (*WorldCollTransformFcn_t)(WorldOb_t* ob, CollSphereList_t* spheres, CollSphere_t* out);
// 1 when the pair is to be tested.
typedef int (*WorldCollObjectToObjectQuery_t)(WorldColl_t* a, WorldColl_t* b);
// A contact of a with b (normal from b toward a, push to move a by); the result bits.
typedef int (*WorldCollObjectToObjectHandler_t)(WorldColl_t* a, WorldColl_t* b, Vec3_t* point, Vec3_t* normal,
                                                Vec3_t* push);
// A contact with the terrain (surface type or sphere id); the result bits.
typedef int (*WorldCollObjectToTerrainHandler_t)(WorldColl_t* wc, Vec3_t* point, Vec3_t* push, Vec3_t* normal,
                                                 int id);

// A world object's collision record (80 bytes).
struct _WorldColl_s
{
    int32_t nFlags;      // WORLDCOLL_FLAG_*
    int32_t nStatusBits; // WORLDCOLL_STATUS_*
    ref32_t<WorldOb_t> pWorldOb;
    ref32_t<void> pGameData; // the system collision record, or NULL
    uint32_t nObjectOnlySphereCount;
    ref32_t<CollSphereList_t> pCollSphereList;         // model space
    ref32_t<CollSphere_t> pTransformedCollSphereList;  // world-space copies for this frame, or NULL
    ref32fn_t<WorldCollTransformFcn_t> WorldTransform; // fills the copies
    uint32_t nTransCollSphereListGameFrame;            // frame of the last transform
    Vec3_t WorldObLinearVelocity_WS;                   // from the last two positions, ft/s
    Vec3_t LastWorldObPos_WS;
    int32_t bLastWorldObPosValid;
    uint32_t nGameFrameWhenLastSource;
    uint32_t nCheckKey;
    Link_t Link; // in worldcoll_LinkRoot
};

extern LinkRoot_t worldcoll_LinkRoot;
extern uint32_t worldcoll_nCheckKey;
extern struct _BlockAlloc_s* worldcoll_pBlockAllocHead;
extern WorldColl_t* worldcoll_pCurrentWorldColl;
extern WorldCollObjectToObjectQuery_t worldcoll_pFcnObjectToObjectCollisionQuery;
extern WorldCollObjectToObjectHandler_t worldcoll_pFcnObjectToObjectCollisionHandler;
extern WorldCollObjectToTerrainHandler_t worldcoll_pFcnObjectToTerrainCollisionHandler;

// No hooks; 1.
int worldcoll_ModuleInit(void);
// An empty list, check key 1, a new pool of 100 records; 1.
int worldcoll_ResetSystem(void);
// Installs the object pair query and the object and terrain contact handlers.
void worldcoll_SetCollisionHandlers(WorldCollObjectToObjectQuery_t query,
                                    WorldCollObjectToObjectHandler_t object,
                                    WorldCollObjectToTerrainHandler_t terrain);
// A zeroed record from the pool (NULL when it is empty) when fromPool and a pool exists, else from system
// memory (NULL when short).
WorldColl_t* worldcoll_Alloc(int fromPool);
// Binds the record to ob with its model-space spheres, transform (default when NULL), flags and game data.
void worldcoll_Init(WorldColl_t* wc, WorldOb_t* ob, CollSphereList_t* spheres,
                    WorldCollTransformFcn_t transform, int flags, void* gameData);
// Lists the record.
void worldcoll_Add(WorldColl_t* wc);
// Unlists the record and returns it to the pool when it came from there.
void worldcoll_Delete(WorldColl_t* wc);
// Deletes every listed record (through the system collision record when it has one).
void worldcoll_RemoveAll(void);
// The pass: object contacts, then terrain contacts.
void worldcoll_Work(void);
// The record's world-space spheres for this frame from frame memory; 1, or 0 (nothing marked) when short.
int worldcoll_TransformWorldCollSphereList(WorldColl_t* wc);
// The default transform: each sphere's centre into world space with the object's pose and scale.
int worldcoll_TransformWorldCollSphereListCallBack(WorldOb_t* ob, CollSphereList_t* spheres,
                                                   CollSphere_t* out);
// The velocity of a world point of the record's object, ft/s.
void worldcoll_ComputeWorldPointVelocityInWorldspace_FeetPerSecond(Vec3_t* out, WorldColl_t* wc,
                                                                   const Vec3_t* point);
// The collision tests' velocity callback for the record being tested against the terrain: a displacement per
// frame.
void worldcoll_Callback_ComputeCollisionVelocityPoint(Vec3_t* out, const Vec3_t* point, int index);
// The deepest contact of the two records' world-space spheres; 1 on contact.
int worldcoll_CalcObjToObjCollisionPoint(WorldColl_t* a, WorldColl_t* b, Vec3_t* point, Vec3_t* normal,
                                         Vec3_t* push);
// The deepest contact of the record's spheres with the listed terrain spheres; 1 on contact.
int worldcoll_CollideWithSectorSpheres(WorldColl_t* wc, const CollTList_t* spheres, Vec3_t* point,
                                       Vec3_t* normal, Vec3_t* push, int* id);

static_assert(sizeof(WorldColl_t) == 80, "a collision record is 80 bytes");
static_assert(__builtin_offsetof(WorldColl_t, Link) == WORLDCOLL_LINK_OFFSET, "its link sits at 72");
