// System collision: builds objects' collision records and dispatches contacts to the game's responses.
//
// System collision: records from the pool or system memory, building an object's collision from its class,
// the pair query, the dispatch through the game's class-pair matrix and the default impulse responses.
#include "vornt/engine3d/syscoll.h"

#include "vornt/base/blkalloc.h"
#include "vornt/base/sysmem.h"
#include "vornt/base/vecmath.h"
#include "vornt/engine3d/worldob.h"

#include <cstring>

// Pairs each game collision record with a world collision record, the two pointing at each other
// through pWorldColl and pGameData. Building an object turns its class into world collision flags
// and adds it to the collision world, which reaches this code again through the hooked query and
// handlers. A contact between objects goes to each one's own callback, then to the matrix entry
// for their classes, and failing that to the default impulse response. Hooks and mapping must be
// set after syscoll_ModuleInit, which clears them.
BlockAlloc_t* syscoll_pBlockAllocHead;

static void _PrintNothing(const char*, ...) {}
// Starts at a function that drops its text, so callers need no null test.
void (*Syscoll_pfnPrint)(const char* format, ...) = _PrintNothing;

static WorldCollObjectToTerrainHandler_t Syscoll_pTerrainHandler;
static SysCollIdToNameFcn_t Syscoll_pIdToName;
static uint16_t Syscoll_nIdCount;
static WorldCollObjectToObjectHandler_t* Syscoll_pMatrix;
static uint16_t Syscoll_nStride;

int syscoll_ModuleInit(void)
{
    Syscoll_pTerrainHandler = NULL;
    Syscoll_pIdToName = NULL;
    Syscoll_nIdCount = 0;
    Syscoll_pMatrix = NULL;
    Syscoll_nStride = 0;
    syscoll_pBlockAllocHead = NULL;
    return 1;
}

// Pooled allocation returns NULL until this has made a pool. Records of an earlier pool must not
// be deleted afterwards, since syscoll_Delete hands them to whichever pool is current.
int syscoll_ResetSystem(void)
{
    syscoll_pBlockAllocHead = InitBlockAlloc(sizeof(SysColl_t), SYSCOLL_POOL_COUNT, 1);
    return 1;
}

void syscoll_HookCollisionHandlers(WorldCollObjectToTerrainHandler_t terrain)
{
    Syscoll_pTerrainHandler = terrain ? terrain : syscoll_WorldCollObjectToTerrainHandler;
    worldcoll_SetCollisionHandlers(syscoll_WorldCollObjectToObjectQuery,
                                   syscoll_WorldCollObjectToObjectHandler, Syscoll_pTerrainHandler);
}

void syscoll_SetMappingFunctions(SysCollIdToNameFcn_t idToName, uint16_t idCount,
                                 WorldCollObjectToObjectHandler_t* matrix, uint16_t stride)
{
    Syscoll_pIdToName = idToName;
    Syscoll_nIdCount = idCount;
    Syscoll_pMatrix = matrix;
    Syscoll_nStride = stride;
}

// Takes both records or neither: on failure the world record is deleted and the system memory
// frame released. On success the frame is kept, because a record from system memory lives in it.
SysColl_t* syscoll_Alloc(int fromPool)
{
    void* mark = sysmem_StartFrame();
    WorldColl_t* wc = worldcoll_Alloc(fromPool);
    SysColl_t* rec = NULL;
    if (wc && fromPool)
    {
        rec = syscoll_pBlockAllocHead ? (SysColl_t*)AllocBlock(syscoll_pBlockAllocHead) : NULL;
        if (rec)
        {
            memset(rec, 0, sizeof *rec);
            rec->Class.nFlags = SYSCOLL_CLASS_POOLED;
        }
    }
    else if (wc && sysmem_GetSize() >= sizeof(SysColl_t))
        rec = (SysColl_t*)sysmem_fSafeAllocAndZero(sizeof(SysColl_t));
    if (!rec)
    {
        worldcoll_Delete(wc);
        sysmem_fReleaseFrame(mark);
        return NULL;
    }
    rec->pWorldColl = wc;
    wc->pGameData = rec;
    return rec;
}

// Only pooled records are handed back one by one; one from system memory just loses its world
// collision record.
void syscoll_Delete(SysColl_t* rec)
{
    if (!rec)
        return;
    WorldColl_t* wc = rec->pWorldColl;
    rec->pWorldColl = NULL;
    worldcoll_Delete(wc);
    if ((rec->Class.nFlags & SYSCOLL_CLASS_POOLED) && syscoll_pBlockAllocHead)
        FreeBlock(syscoll_pBlockAllocHead, rec);
}

// The class copied in, the record's own pool bit kept.
static void _CopyClass(SysColl_t* rec, const CollClass_t* cls)
{
    // The pool bit tells syscoll_Delete where the record came from, so a class that carries or
    // lacks it must not change it.
    uint16_t pooled = rec->Class.nFlags & SYSCOLL_CLASS_POOLED;
    rec->Class = *cls;
    rec->Class.nFlags = (uint16_t)((cls->nFlags & ~SYSCOLL_CLASS_POOLED) | pooled);
}

int syscoll_Init(SysColl_t* rec, const CollClass_t* cls, SysCollCollideFcn_t collide, SysCollQueryFcn_t query)
{
    rec->pCollide = collide;
    rec->pQuery = query;
    _CopyClass(rec, cls);
    rec->pWorldColl = NULL;
    return 1;
}

// On 0 the record has already been deleted and the caller must not use it again. Either spheres or
// a transform function is enough to go on.
int syscoll_BuildCollisionObject(SysColl_t* rec, const CollClass_t* cls, SysCollCollideFcn_t collide,
                                 SysCollQueryFcn_t query, WorldOb_t* ob, CollSphereList_t* spheres,
                                 WorldCollTransformFcn_t transform)
{
    if (!spheres && !transform)
    {
        Syscoll_pfnPrint("syscoll_Init: Object Id %s (%d)\n",
                         Syscoll_pIdToName ? Syscoll_pIdToName((int16_t)cls->nId) : "UNKNOWN", (int)cls->nId);
        Syscoll_pfnPrint("Missing collision spheres\n");
        Syscoll_pfnPrint("Collisions disabled for this object\n");
        syscoll_Delete(rec);
        return 0;
    }
    if (cls->nClass == SYSCOLL_CLASS_NONE || !rec->pWorldColl)
    {
        syscoll_Delete(rec);
        return 0;
    }
    // A class with the terrain bit and level 0 meets terrain only; with neither, the record is
    // marked inactive but still added.
    int flags = 0;
    if (cls->nFlags & SYSCOLL_CLASS_FLAT)
        flags |= WORLDCOLL_FLAG_FLAT;
    if (cls->nFlags & SYSCOLL_CLASS_TERRAIN)
        flags |= WORLDCOLL_FLAG_TERRAIN;
    if (cls->nLevel)
        flags |= WORLDCOLL_FLAG_OBJECTS;
    if (!(flags & (WORLDCOLL_FLAG_TERRAIN | WORLDCOLL_FLAG_OBJECTS)))
        flags |= WORLDCOLL_FLAG_INACTIVE;
    if (cls->nFlags & SYSCOLL_CLASS_SURFACE)
        flags |= WORLDCOLL_FLAG_SURFACE;
    worldcoll_Init(rec->pWorldColl, ob, spheres, transform, flags, rec);
    worldcoll_Add(rec->pWorldColl);
    rec->pCollide = collide;
    rec->pQuery = query;
    _CopyClass(rec, cls);
    return 1;
}

// The pair is dropped when the two levels add up to too little or when either object's query
// declines; each query gets its own record first.
int syscoll_WorldCollObjectToObjectQuery(WorldColl_t* a, WorldColl_t* b)
{
    SysColl_t* sa = (SysColl_t*)a->pGameData;
    SysColl_t* sb = (SysColl_t*)b->pGameData;
    if (!sa || !sb || sa->Class.nLevel + sb->Class.nLevel < SYSCOLL_MIN_LEVEL_SUM)
        return 0;
    if (sa->pQuery && !sa->pQuery(sa, sb))
        return 0;
    return !sb->pQuery || sb->pQuery(sb, sa);
}

// A class outside the matrix (its row stride wide and as many rows) has no entry.
int syscoll_WorldCollObjectToObjectHandler(WorldColl_t* a, WorldColl_t* b, Vec3_t* point, Vec3_t* normal,
                                           Vec3_t* push)
{
    SysColl_t* sa = (SysColl_t*)a->pGameData;
    SysColl_t* sb = (SysColl_t*)b->pGameData;
    // A return of -1 means the callback has dealt with the contact: the other object's callback,
    // the matrix and the default response are all skipped.
    if (sa->pCollide && sa->pCollide(a, b, point, normal, push, sa->Class.nArg) == -1)
        return 0;
    // The second object sees the contact from its own side, so it gets reversed copies and the
    // originals stay as they are for the matrix entry. They are made after the first callback, so
    // changes it makes to normal or push carry over.
    Vec3_t backNormal, backPush;
    vec3_CalcNeg(&backNormal, normal);
    vec3_CalcNeg(&backPush, push);
    if (sb->pCollide && sb->pCollide(b, a, point, &backNormal, &backPush, sb->Class.nArg) == -1)
        return 0;
    // Rows belong to the first object's class: with a stride of 8, classes 2 and 3 use entry 2 * 8
    // + 3 = 19. An empty entry falls through to the default.
    if (Syscoll_pMatrix && sa->Class.nClass < Syscoll_nStride && sb->Class.nClass < Syscoll_nStride)
        if (WorldCollObjectToObjectHandler_t entry =
                Syscoll_pMatrix[sa->Class.nClass * Syscoll_nStride + sb->Class.nClass])
            return entry(a, b, point, normal, push);
    return syscoll_CollideObToOb(a, b, point, normal, push);
}

// Objects without a rigid body take no impulse; the push still separates them.
int syscoll_CollideObToOb(WorldColl_t* a, WorldColl_t* b, Vec3_t* point, Vec3_t* normal, Vec3_t* push)
{
    WorldOb_t* oa = a->pWorldOb;
    WorldOb_t* ob = b->pWorldOb;
    const SysColl_t* sa = (const SysColl_t*)a->pGameData;
    const SysColl_t* sb = (const SysColl_t*)b->pGameData;
    oa->nFlags &= ~WORLDOB_FLAG_AT_REST;
    ob->nFlags &= ~WORLDOB_FLAG_AT_REST;
    if (oa->pMotion && ob->pMotion)
        motion_ApplyCollisionImpulse(oa->pMotion, ob->pMotion, point, normal, 1.0f, sa->Class.fImpulseScale,
                                     sb->Class.fImpulseScale, 0);
    // Each object moves by the whole push in opposite directions, so a push of 0.5 shifts them 1.0
    // relative to each other.
    vec3_Add(&oa->Orient.Pos, push);
    vec3_Sub(&ob->Orient.Pos, push);
    worldob_UpdateTrackingWorldSphere(oa, 0);
    worldob_UpdateTrackingWorldSphere(ob, 0);
    return 0;
}

// Push comes before normal here, but the object's callback takes normal first, so the two are
// swapped in the call. That callback gets NULL for the other object and the terrain id in place of
// its class argument, and -1 again ends the contact. Without a rigid body only the push is
// applied.
int syscoll_WorldCollObjectToTerrainHandler(WorldColl_t* wc, Vec3_t* point, Vec3_t* push, Vec3_t* normal,
                                            int id)
{
    const SysColl_t* s = (const SysColl_t*)wc->pGameData;
    if (s && s->pCollide && s->pCollide(wc, NULL, point, normal, push, id) == -1)
        return 0;
    WorldOb_t* ob = wc->pWorldOb;
    if (ob->pMotion && s)
        motion_ApplySolidWallImpulse(ob->pMotion, point, normal, s->Class.fRestitution, s->Class.fSpin, 0, 0);
    vec3_Add(&ob->Orient.Pos, push);
    worldob_UpdateTrackingWorldSphere(ob, 0);
    return 0;
}
