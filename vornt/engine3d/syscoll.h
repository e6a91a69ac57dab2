// System collision: collision records, pair queries and the dispatch of contacts to the game.
//
// System collision: the game-side record of each collision record (collision class, callbacks, impulse
// figures), the pair query by collision level and callbacks, and the dispatch of contacts through the game's
// class-pair matrix with rigid-body impulses as the default response.
#pragma once

#include "platform/sys/ref32.h"
#include "vornt/engine3d/worldcoll.h"

#include <cstdint>

#define SYSCOLL_POOL_COUNT 100
#define SYSCOLL_CLASS_NONE 255  // no collision
#define SYSCOLL_MIN_LEVEL_SUM 6 // two objects collide when their levels add up to this or more

// Class flags (CollClass_t.nFlags).
#define SYSCOLL_CLASS_TERRAIN 0x1
#define SYSCOLL_CLASS_FLAT 0x10
#define SYSCOLL_CLASS_SURFACE 0x20
#define SYSCOLL_CLASS_POOLED 0x8000 // the system record came from the pool; kept through a class copy

typedef struct SysColl_s SysColl_t;

// Called on every contact of the object: (self, other or NULL for the terrain, point, normal, push, the class
// argument or the surface id); -1 cancels the contact.
typedef int (*SysCollCollideFcn_t)(WorldColl_t* self, WorldColl_t* other, Vec3_t* point, Vec3_t* normal,
                                   Vec3_t* push, int arg);
// 0 forbids the pair.
typedef int (*SysCollQueryFcn_t)(SysColl_t* self, SysColl_t* other);
// The game's name of a collision id, for diagnostics.
typedef const char* (*SysCollIdToNameFcn_t)(int16_t id);

// The game's collision record of an object type (20 bytes), copied into each system record.
typedef struct CollClass_s
{
    uint16_t nFlags; // SYSCOLL_CLASS_*; bits 2, 4 and 8 are the game's
    uint16_t nId;
    uint8_t nClass; // row and column of the game's handler matrix; SYSCOLL_CLASS_NONE
    uint8_t nGroup; // the game's
    uint8_t nLevel; // object collision level: 0 collides with no object
    uint8_t nArg;   // handed to the collide callback
    float fImpulseScale;
    float fRestitution; // against the terrain
    float fSpin;        // against the terrain
} CollClass_t;

// The system record (36 bytes).
struct SysColl_s
{
    ref32fn_t<SysCollCollideFcn_t> pCollide;
    ref32fn_t<SysCollQueryFcn_t> pQuery;
    CollClass_t Class;
    ref32_t<WorldColl_t> pWorldColl;
    ref32_t<void> pUser; // the game's object (the racer of a truck)
};

extern struct _BlockAlloc_s* syscoll_pBlockAllocHead;
// Diagnostics (printf-like); prints nothing unless replaced.
extern void (*Syscoll_pfnPrint)(const char* format, ...);

// No callbacks, no matrix, no pool; 1.
int syscoll_ModuleInit(void);
// A new pool of 100 records; 1.
int syscoll_ResetSystem(void);
// Installs the object query, the object handler and the terrain handler (the default when NULL) in the pass.
void syscoll_HookCollisionHandlers(WorldCollObjectToTerrainHandler_t terrain);
// The game's id naming, its id count, its class-pair matrix of handlers and the matrix's row stride.
void syscoll_SetMappingFunctions(SysCollIdToNameFcn_t idToName, uint16_t idCount,
                                 WorldCollObjectToObjectHandler_t* matrix, uint16_t stride);
// A system record with its collision record, from the pools when fromPool; NULL (nothing kept) on failure.
SysColl_t* syscoll_Alloc(int fromPool);
// Deletes the collision record and returns the system record to its pool when it came from there.
void syscoll_Delete(SysColl_t* rec);
// Fills a system record without a collision record; 1.
int syscoll_Init(SysColl_t* rec, const CollClass_t* cls, SysCollCollideFcn_t collide,
                 SysCollQueryFcn_t query);
// Binds the record's collision record to ob with the class's flags and lists it; 1, or 0 (the record deleted)
// when the object gets no collision.
int syscoll_BuildCollisionObject(SysColl_t* rec, const CollClass_t* cls, SysCollCollideFcn_t collide,
                                 SysCollQueryFcn_t query, WorldOb_t* ob, CollSphereList_t* spheres,
                                 WorldCollTransformFcn_t transform);
// 1 when the pair's levels add up to more than 5 and both query callbacks accept it.
int syscoll_WorldCollObjectToObjectQuery(WorldColl_t* a, WorldColl_t* b);
// The callbacks, then the matrix entry of the two classes or the default response; the result bits.
int syscoll_WorldCollObjectToObjectHandler(WorldColl_t* a, WorldColl_t* b, Vec3_t* point, Vec3_t* normal,
                                           Vec3_t* push);
// The default object response: an impulse between the bodies and the push shared out; 0.
int syscoll_CollideObToOb(WorldColl_t* a, WorldColl_t* b, Vec3_t* point, Vec3_t* normal, Vec3_t* push);
// The default terrain response: the collide callback, a wall impulse and the push; 0.
int syscoll_WorldCollObjectToTerrainHandler(WorldColl_t* wc, Vec3_t* point, Vec3_t* push, Vec3_t* normal,
                                            int id);

static_assert(sizeof(CollClass_t) == 20, "a collision class is 20 bytes");
static_assert(sizeof(SysColl_t) == 36, "a system collision record is 36 bytes");
