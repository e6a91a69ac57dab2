// The world collision pass, which finds each frame's contacts between objects and with the terrain.
//
// World collision pass: the record pool and list, world-space spheres per frame, the object pass through
// the sectors' object lists, the terrain pass (sector spheres, then walls and ground), and the contact point
// of two sphere sets.
#include "vornt/engine3d/worldcoll.h"

#include "vornt/base/blkalloc.h"
#include "vornt/engine3d/collide.h"
#include "vornt/engine3d/glcount.h"
#include "vornt/sound/sound.h"
#include "vornt/engine3d/syscoll.h"
#include "vornt/base/sysmem.h"
#include "vornt/base/vecmath.h"
#include "vornt/engine3d/worldob.h"

#include <cmath>
#include <cstring>

LinkRoot_t worldcoll_LinkRoot;
uint32_t worldcoll_nCheckKey;
BlockAlloc_t* worldcoll_pBlockAllocHead;
WorldColl_t* worldcoll_pCurrentWorldColl;
WorldCollObjectToObjectQuery_t worldcoll_pFcnObjectToObjectCollisionQuery;
WorldCollObjectToObjectHandler_t worldcoll_pFcnObjectToObjectCollisionHandler;
WorldCollObjectToTerrainHandler_t worldcoll_pFcnObjectToTerrainCollisionHandler;

// The record a walk of the list goes on with; a deletion moves it past the deleted record.
static WorldColl_t* Worldcoll_pWalkNext;

int worldcoll_ModuleInit(void)
{
    worldcoll_SetCollisionHandlers(NULL, NULL, NULL);
    linklist_InitRoot(&worldcoll_LinkRoot, WORLDCOLL_LINK_OFFSET);
    worldcoll_pBlockAllocHead = NULL;
    Worldcoll_pWalkNext = NULL;
    return 1;
}

int worldcoll_ResetSystem(void)
{
    linklist_InitRoot(&worldcoll_LinkRoot, WORLDCOLL_LINK_OFFSET);
    worldcoll_nCheckKey = 1;
    worldcoll_pCurrentWorldColl = NULL;
    Worldcoll_pWalkNext = NULL;
    worldcoll_pBlockAllocHead = InitBlockAlloc(sizeof(WorldColl_t), WORLDCOLL_POOL_COUNT, 1);
    return 1;
}

void worldcoll_SetCollisionHandlers(WorldCollObjectToObjectQuery_t query,
                                    WorldCollObjectToObjectHandler_t object,
                                    WorldCollObjectToTerrainHandler_t terrain)
{
    worldcoll_pFcnObjectToObjectCollisionQuery = query;
    worldcoll_pFcnObjectToObjectCollisionHandler = object;
    worldcoll_pFcnObjectToTerrainCollisionHandler = terrain;
}

WorldColl_t* worldcoll_Alloc(int fromPool)
{
    if (fromPool && worldcoll_pBlockAllocHead)
    {
        WorldColl_t* wc = (WorldColl_t*)AllocBlock(worldcoll_pBlockAllocHead);
        if (!wc)
            return NULL;
        memset(wc, 0, sizeof *wc);
        wc->nFlags = WORLDCOLL_FLAG_POOLED;
        return wc;
    }
    return (WorldColl_t*)sysmem_fSafeAllocAndZero(sizeof(WorldColl_t));
}

static uint32_t _SphereCount(const WorldColl_t* wc)
{
    return wc->pCollSphereList ? wc->pCollSphereList->nCollSphereArrayCount : 0;
}

// A record re-initialised while listed stays listed, so that its deletion still unlinks it.
void worldcoll_Init(WorldColl_t* wc, WorldOb_t* ob, CollSphereList_t* spheres,
                    WorldCollTransformFcn_t transform, int flags, void* gameData)
{
    ob->pWorldColl = wc;
    wc->WorldTransform = transform ? transform : worldcoll_TransformWorldCollSphereListCallBack;
    wc->pGameData = gameData;
    wc->pWorldOb = ob;
    wc->pCollSphereList = spheres;
    wc->nFlags = flags | (wc->nFlags & (WORLDCOLL_FLAG_POOLED | WORLDCOLL_FLAG_LISTED));
    wc->nStatusBits = 0;
    wc->nCheckKey = 0;
    wc->nGameFrameWhenLastSource = Gameloop_nFrameCounter - 1;
    wc->WorldObLinearVelocity_WS = Vec3_t{{0.0f, 0.0f, 0.0f}};
    wc->LastWorldObPos_WS = Vec3_t{{0.0f, 0.0f, 0.0f}};
    wc->bLastWorldObPosValid = 0;
    wc->nObjectOnlySphereCount = 0;
    for (uint32_t i = 0; i < _SphereCount(wc); i++)
        if (spheres->pCollSphereArray[i].nFlags & COLLSPHERE_FLAG_OBJECT_ONLY)
            wc->nObjectOnlySphereCount++;
    wc->pTransformedCollSphereList = NULL;
    wc->nTransCollSphereListGameFrame = Gameloop_nFrameCounter - 1;
    if (!ob->pMesh || !ob->pMesh->pCollSurface)
        wc->nFlags &= ~WORLDCOLL_FLAG_SURFACE;
}

void worldcoll_Add(WorldColl_t* wc)
{
    if (wc->nFlags & WORLDCOLL_FLAG_LISTED)
        return;
    linklist_AddTail(&worldcoll_LinkRoot, wc);
    wc->nFlags |= WORLDCOLL_FLAG_LISTED;
}

// The object no longer points at a deleted record.
void worldcoll_Delete(WorldColl_t* wc)
{
    if (!wc)
        return;
    if (wc == Worldcoll_pWalkNext)
        Worldcoll_pWalkNext = (WorldColl_t*)linklist_GetNext(&worldcoll_LinkRoot, wc);
    if (wc->nFlags & WORLDCOLL_FLAG_LISTED)
    {
        linklist_Remove(&worldcoll_LinkRoot, wc);
        wc->nFlags &= ~WORLDCOLL_FLAG_LISTED;
    }
    if (wc->pWorldOb && wc->pWorldOb->pWorldColl == wc)
        wc->pWorldOb->pWorldColl = NULL;
    if (wc == worldcoll_pCurrentWorldColl)
        worldcoll_pCurrentWorldColl = NULL;
    if ((wc->nFlags & WORLDCOLL_FLAG_POOLED) && worldcoll_pBlockAllocHead)
        FreeBlock(worldcoll_pBlockAllocHead, wc);
}

void worldcoll_RemoveAll(void)
{
    while (WorldColl_t* wc = (WorldColl_t*)linklist_GetHead(&worldcoll_LinkRoot))
    {
        if (wc->pGameData)
            syscoll_Delete((SysColl_t*)wc->pGameData);
        if (wc->nFlags & WORLDCOLL_FLAG_LISTED) // a system record that did not own it
            worldcoll_Delete(wc);
    }
}

// ---- World-space spheres ----

int worldcoll_TransformWorldCollSphereListCallBack(WorldOb_t* ob, CollSphereList_t* spheres,
                                                   CollSphere_t* out)
{
    uint32_t n = spheres ? spheres->nCollSphereArrayCount : 0;
    for (uint32_t i = 0; i < n; i++)
    {
        CollSphere_t* src = &spheres->pCollSphereArray[i];
        if (ob->fScale != 1.0f)
        {
            orient_TransformScaledModelPointToWorldspace(&out[i].Center, &src->Center, ob->fScale,
                                                         &ob->Orient);
            out[i].fRadius = src->fRadius * ob->fScale;
        }
        else
        {
            orient_TransformModelPointToWorldspace(&out[i].Center, &src->Center, &ob->Orient);
            out[i].fRadius = src->fRadius;
        }
        src->nFlags &= ~COLLSPHERE_FLAG_TOUCHED;
        out[i].nFlags = src->nFlags;
        out[i].nId = src->nId;
    }
    return (int)n;
}

// A transform that found no memory is not marked done, so no later test takes the missing spheres for made.
int worldcoll_TransformWorldCollSphereList(WorldColl_t* wc)
{
    uint32_t n = _SphereCount(wc);
    CollSphere_t* out = NULL;
    if (n)
    {
        out = (CollSphere_t*)sysmem_fSafeAlloc(n * sizeof(CollSphere_t));
        if (!out)
            return 0;
    }
    wc->pTransformedCollSphereList = out;
    wc->nTransCollSphereListGameFrame = Gameloop_nFrameCounter;
    int filled = wc->WorldTransform(wc->pWorldOb, wc->pCollSphereList, out);
    // Every test reads as many copies as the model has spheres: those the transform left unfilled stand for
    // no sphere, so that no test meets whatever the frame memory held before (it differs between cabinets).
    for (uint32_t i = filled > 0 ? (uint32_t)filled : 0; i < n; i++)
        out[i] = CollSphere_t{0, 0, COLLSPHERE_NO_REACH, wc->pWorldOb->Orient.Pos};
    return 1;
}

// 1 when the record has its world-space spheres for this frame (made now when not yet).
static int _HaveSpheres(WorldColl_t* wc)
{
    if (wc->nTransCollSphereListGameFrame == Gameloop_nFrameCounter &&
        (wc->pTransformedCollSphereList || !_SphereCount(wc)))
        return 1;
    return worldcoll_TransformWorldCollSphereList(wc);
}

// ---- Velocities ----

void worldcoll_ComputeWorldPointVelocityInWorldspace_FeetPerSecond(Vec3_t* out, WorldColl_t* wc,
                                                                   const Vec3_t* point)
{
    Motion_t* body = wc->pWorldOb->pMotion;
    if (!body)
    {
        *out = wc->WorldObLinearVelocity_WS;
        return;
    }
    motion_ComputeWorldPointPreviousVelocityInWorldspace(out, body, point);
    vec3_Scale1(out, Gameloop_fTargetFPS);
}

void worldcoll_Callback_ComputeCollisionVelocityPoint(Vec3_t* out, const Vec3_t* point, int index)
{
    (void)index;
    if (!worldcoll_pCurrentWorldColl)
    {
        vec3_Zero(out);
        return;
    }
    worldcoll_ComputeWorldPointVelocityInWorldspace_FeetPerSecond(out, worldcoll_pCurrentWorldColl, point);
    vec3_Scale1(out, Gameloop_fTargetFrameTime);
}

// ---- Contact points ----

// The best pair of spheres so far: the score, the figures that give the depth, and the spheres.
typedef struct
{
    float fScore, fC, fU, fE;
    int a, b; // indexes in the two lists
} WorldCollBest_t;

// Scores sphere a (centre ac, radius ra) against b along N; keeps the pair when it scores higher.
static void _Score(const Vec3_t* ac, float ra, const Vec3_t* bc, float rb, const Vec3_t* N, int flat, int ia,
                   int ib, WorldCollBest_t* best)
{
    Vec3_t d;
    vec3_CalcSub(&d, ac, bc);
    float C = ra + rb;
    float A =
        flat ? d.p[0] * N->p[0] + d.p[2] * N->p[2] : d.p[0] * N->p[0] + d.p[1] * N->p[1] + d.p[2] * N->p[2];
    if (A >= C)
        return;
    float u = 0.0f;
    if (A < 0.0f)
    {
        for (int k = 0; k < 3; k++)
            d.p[k] -= A * N->p[k];
        u = A;
    }
    float e = d.p[0] * d.p[0] + d.p[2] * d.p[2] + (flat ? 0.0f : d.p[1] * d.p[1]);
    if (!(e < C * C))
        return;
    float score = (C - u) * (C - u) - e;
    if (score > best->fScore)
        *best = WorldCollBest_t{score, C, u, e, ia, ib};
}

// The position the record's object had before this frame.
static const Vec3_t* _PrevPos(const WorldColl_t* wc)
{
    const Motion_t* body = wc->pWorldOb->pMotion;
    return body ? &body->PrevPos_WS : &wc->LastWorldObPos_WS;
}

static void _Touch(WorldColl_t* wc, int i)
{
    wc->pTransformedCollSphereList[i].nFlags |= COLLSPHERE_FLAG_TOUCHED;
    wc->pCollSphereList->pCollSphereArray[i].nFlags |= COLLSPHERE_FLAG_TOUCHED;
}

// Contact point and push of the kept pair: the depth shared by scale between the two.
static void _Contact(const WorldCollBest_t* best, const Vec3_t* bc, float rb, const Vec3_t* N, float scale,
                     Vec3_t* point, Vec3_t* push)
{
    float pen = ((best->fC - best->fU) - std::sqrt(best->fE)) * scale;
    for (int k = 0; k < 3; k++)
    {
        point->p[k] = bc->p[k] + N->p[k] * (rb - pen);
        push->p[k] = N->p[k] * pen;
    }
}

int worldcoll_CalcObjToObjCollisionPoint(WorldColl_t* a, WorldColl_t* b, Vec3_t* point, Vec3_t* normal,
                                         Vec3_t* push)
{
    int flat = ((a->nFlags | b->nFlags) & WORLDCOLL_FLAG_FLAT) != 0;
    Vec3_t N;
    vec3_CalcSub(&N, _PrevPos(a), _PrevPos(b));
    if (flat)
        N.p[1] = 0.0f;
    vec3_SafeUnit(&N, 0.0f, 0.0f, -1.0f);
    WorldCollBest_t best = {0.0f, 0.0f, 0.0f, 0.0f, -1, -1};
    const CollSphere_t* as = a->pTransformedCollSphereList;
    const CollSphere_t* bs = b->pTransformedCollSphereList;
    for (uint32_t j = 0; j < _SphereCount(b); j++)
        for (uint32_t i = 0; i < _SphereCount(a); i++)
            _Score(&as[i].Center, as[i].fRadius, &bs[j].Center, bs[j].fRadius, &N, flat, (int)i, (int)j,
                   &best);
    if (best.a < 0)
        return 0;
    _Contact(&best, &bs[best.b].Center, bs[best.b].fRadius, &N, 0.5f, point, push);
    *normal = N;
    _Touch(a, best.a);
    _Touch(b, best.b);
    return 1;
}

// The record's spheres that meet the terrain: all but the object-only ones at the end.
static uint32_t _TerrainSphereCount(const WorldColl_t* wc)
{
    uint32_t n = _SphereCount(wc);
    return wc->nObjectOnlySphereCount < n ? n - wc->nObjectOnlySphereCount : 0;
}

int worldcoll_CollideWithSectorSpheres(WorldColl_t* wc, const CollTList_t* spheres, Vec3_t* point,
                                       Vec3_t* normal, Vec3_t* push, int* id)
{
    CollSphereList_t* terrain = World_pMesh ? World_pMesh->pCollSphereList : NULL;
    if (!terrain || !spheres)
        return 0;
    const Tws_t* tws = &wc->pWorldOb->Tws;
    const CollSphere_t* as = wc->pTransformedCollSphereList;
    WorldCollBest_t best = {0.0f, 0.0f, 0.0f, 0.0f, -1, -1};
    Vec3_t bestN = {{0.0f, 0.0f, 0.0f}};
    for (uint32_t k = 0; k < spheres->nCount; k++)
    {
        uint16_t index = spheres->pIndex[k];
        if (index >= terrain->nCollSphereArrayCount)
            continue;
        const CollSphere_t* h = &terrain->pCollSphereArray[index];
        Vec3_t d, N;
        vec3_CalcSub(&d, &tws->CurrentWorldPos, &h->Center);
        float reach = h->fRadius + tws->fCurrentRadius;
        if (!(d.p[0] * d.p[0] + d.p[1] * d.p[1] + d.p[2] * d.p[2] < reach * reach))
            continue;
        vec3_CalcSub(&N, _PrevPos(wc), &h->Center);
        vec3_Unit(&N);
        float before = best.fScore;
        for (uint32_t i = 0; i < _TerrainSphereCount(wc); i++)
            _Score(&as[i].Center, as[i].fRadius, &h->Center, h->fRadius, &N, 0, (int)i, (int)index, &best);
        if (best.fScore > before)
            bestN = N;
    }
    if (best.a < 0)
        return 0;
    CollSphere_t* h = &terrain->pCollSphereArray[best.b];
    _Contact(&best, &h->Center, h->fRadius, &bestN, 1.0f, point, push);
    *normal = bestN;
    *id = h->nId;
    _Touch(wc, best.a);
    h->nFlags |= COLLSPHERE_FLAG_TOUCHED;
    return 1;
}

// ---- The pass ----

static int _ObInactive(const WorldColl_t* wc)
{
    return (wc->pWorldOb->nFlags & WORLDOB_FLAG_INACTIVE) != 0;
}

// Whether a record may act as the source of the object pass.
static int _CanBeSource(const WorldColl_t* a)
{
    return !_ObInactive(a) && !(a->nFlags & WORLDCOLL_FLAG_INACTIVE) && (a->nFlags & WORLDCOLL_FLAG_OBJECTS);
}

// Tests the pair; 1 with the handler's result when a contact was handed to it.
static int _TestPair(WorldColl_t* a, WorldColl_t* b, int* result)
{
    if (!(b->nFlags & WORLDCOLL_FLAG_OBJECTS) || !worldcoll_pFcnObjectToObjectCollisionQuery(a, b))
        return 0;
    const Tws_t* ta = &a->pWorldOb->Tws;
    const Tws_t* tb = &b->pWorldOb->Tws;
    float dx = ta->CurrentWorldPos.p[0] - tb->CurrentWorldPos.p[0];
    float dz = ta->CurrentWorldPos.p[2] - tb->CurrentWorldPos.p[2];
    float reach = ta->fCurrentRadius + tb->fCurrentRadius;
    if (!(reach * reach > dx * dx + dz * dz) || !_HaveSpheres(a) || !_HaveSpheres(b))
        return 0;
    Vec3_t point, normal, push;
    if (!worldcoll_CalcObjToObjCollisionPoint(a, b, &point, &normal, &push))
        return 0;
    a->nStatusBits |= WORLDCOLL_STATUS_OBJECT;
    b->nStatusBits |= WORLDCOLL_STATUS_OBJECT;
    *result = worldcoll_pFcnObjectToObjectCollisionHandler(a, b, &point, &normal, &push);
    return 1;
}

// A's object against every object of the sectors it touches. After each handled contact the walk starts
// again from A's first sector: the handler may have moved or deleted objects, which rebuilds the sector
// lists; the check keys keep every pair to one test.
static void _SourcePass(WorldColl_t* a)
{
    worldcoll_nCheckKey++;
    a->nGameFrameWhenLastSource = Gameloop_nFrameCounter;
    LinkRoot_t* sectors = &a->pWorldOb->Tws.IntersectList;
restart:
    for (TwsIntersect_t* s = (TwsIntersect_t*)linklist_GetHead(sectors); s;
         s = (TwsIntersect_t*)linklist_GetNext(sectors, s))
    {
        LinkRoot_t* obs = &s->pSector->pSectorCache->aIntersectList[TWS_TYPE_OBJECT];
        for (TwsIntersect_t* o = (TwsIntersect_t*)linklist_GetHead(obs); o;
             o = (TwsIntersect_t*)linklist_GetNext(obs, o))
        {
            if (!_CanBeSource(a))
                return;
            WorldOb_t* other = (WorldOb_t*)o->pTws->pOwner;
            WorldColl_t* b = other->pWorldColl;
            if ((other->nFlags & WORLDOB_FLAG_INACTIVE) || !b || (b->nFlags & WORLDCOLL_FLAG_INACTIVE) ||
                b == a || b->nGameFrameWhenLastSource == Gameloop_nFrameCounter ||
                b->nCheckKey == worldcoll_nCheckKey)
                continue;
            b->nCheckKey = worldcoll_nCheckKey;
            int result = 0;
            if (!_TestPair(a, b, &result))
                continue;
            if (result & WORLDCOLL_DELETE_OTHER)
                worldob_Delete(other);
            if (result & WORLDCOLL_DELETE_SOURCE)
            {
                worldob_Delete(a->pWorldOb);
                return;
            }
            goto restart;
        }
    }
}

// Calls fn for each listed record; fn may delete any record, the walk goes on past it.
static void _Walk(void (*fn)(WorldColl_t* wc))
{
    WorldColl_t* wc = (WorldColl_t*)linklist_GetHead(&worldcoll_LinkRoot);
    while (wc)
    {
        Worldcoll_pWalkNext = (WorldColl_t*)linklist_GetNext(&worldcoll_LinkRoot, wc);
        fn(wc);
        wc = Worldcoll_pWalkNext;
    }
    Worldcoll_pWalkNext = NULL;
}

static void _Prepare(WorldColl_t* wc)
{
    if (!wc->pGameData)
        wc->nFlags |= WORLDCOLL_FLAG_INACTIVE;
    if (wc->nFlags & WORLDCOLL_FLAG_INACTIVE)
        return;
    wc->nStatusBits &= ~(WORLDCOLL_STATUS_TERRAIN | WORLDCOLL_STATUS_OBJECT);
    wc->pTransformedCollSphereList = NULL;
    vec3_Zero(&wc->WorldObLinearVelocity_WS);
    if (wc->bLastWorldObPosValid)
    {
        vec3_CalcSub(&wc->WorldObLinearVelocity_WS, &wc->pWorldOb->Orient.Pos, &wc->LastWorldObPos_WS);
        vec3_Scale1(&wc->WorldObLinearVelocity_WS, Gameloop_fTargetFPS);
    }
}

static void _ObjectSource(WorldColl_t* a)
{
    if (_CanBeSource(a))
        _SourcePass(a);
}

// Hands a terrain contact to the handler; 1 when the result deleted the object.
static int _TerrainContact(WorldColl_t* wc, Vec3_t* point, Vec3_t* push, Vec3_t* normal, int id)
{
    if (push->p[0] == 0.0f && push->p[1] == 0.0f && push->p[2] == 0.0f)
        return 0;
    if (!(worldcoll_pFcnObjectToTerrainCollisionHandler(wc, point, push, normal, id) &
          (WORLDCOLL_DELETE_SOURCE | WORLDCOLL_DELETE_OTHER)))
        return 0;
    worldob_Delete(wc->pWorldOb);
    return 1;
}

// The first sector whose spheres the record meets with a push; 1 when a contact was handed on.
static int _SectorSpheres(WorldColl_t* wc, int* deleted)
{
    LinkRoot_t* sectors = &wc->pWorldOb->Tws.IntersectList;
    for (TwsIntersect_t* s = (TwsIntersect_t*)linklist_GetHead(sectors); s;
         s = (TwsIntersect_t*)linklist_GetNext(sectors, s))
    {
        const CollTList_t* spheres = &s->pSector->SectorCollide.spheres;
        Vec3_t point, normal, push;
        int id = 0;
        if (!spheres->nCount ||
            !worldcoll_CollideWithSectorSpheres(wc, spheres, &point, &normal, &push, &id) ||
            (push.p[0] == 0.0f && push.p[1] == 0.0f && push.p[2] == 0.0f))
            continue;
        *deleted = _TerrainContact(wc, &point, &push, &normal, id);
        return 1;
    }
    return 0;
}

static void _Walls(WorldColl_t* wc)
{
    WorldOb_t* ob = wc->pWorldOb;
    Vec3_t move = {{0.0f, 0.0f, 0.0f}};
    if (ob->pMotion)
        move = ob->pMotion->LinearVelocity_WS;
    CollSphereList_t spheres = {_TerrainSphereCount(wc), wc->pTransformedCollSphereList};
    collide_ClearImpactList();
    if (!collide_ObVsWalls(ob, &move, &spheres, 1, worldcoll_Callback_ComputeCollisionVelocityPoint))
        return;
    wc->nStatusBits |= WORLDCOLL_STATUS_TERRAIN;
    const CollImpact_t* w = Collide_pWorstImpact;
    if (!w)
        return;
    Vec3_t normal, push = w->Push, point = w->Point;
    int id = w->nType;
    if (w->pTri)
    {
        normal = w->pTri->UnitNorm;
        if (w->nKind != COLLIDE_IMPACT_CROSSING)
            vec3_CalcScale1(&push, &normal, -w->fDist);
    }
    else
        vec3_CalcSafeUnit(&normal, &push, 0.0f, 1.0f, 0.0f);
    _TerrainContact(wc, &point, &push, &normal, id);
}

static void _TerrainSource(WorldColl_t* wc)
{
    if (_ObInactive(wc) || !(wc->nFlags & WORLDCOLL_FLAG_TERRAIN) || (wc->nFlags & WORLDCOLL_FLAG_INACTIVE))
        return;
    worldcoll_pCurrentWorldColl = wc;
    if (!_HaveSpheres(wc))
        return;
    int deleted = 0;
    if (_SectorSpheres(wc, &deleted) && deleted)
        return;
    _Walls(wc);
}

static void _Finish(WorldColl_t* wc)
{
    wc->LastWorldObPos_WS = wc->pWorldOb->Orient.Pos;
    wc->bLastWorldObPosValid = 1;
    wc->pTransformedCollSphereList = NULL; // frame memory, released below
}

void worldcoll_Work(void)
{
    void* mark = sysmem_StartFrame();
    sound_PlayEZ_SysvolCategory = 2;
    collide_SetWorstOnlyMode(1);
    collide_SetInteruptPathMode(1);
    collide_SetSurfaceEnable(NULL, 0);
    _Walk(_Prepare);
    if (worldcoll_pFcnObjectToObjectCollisionQuery && worldcoll_pFcnObjectToObjectCollisionHandler)
        _Walk(_ObjectSource);
    if (worldcoll_pFcnObjectToTerrainCollisionHandler)
        _Walk(_TerrainSource);
    worldcoll_pCurrentWorldColl = NULL;
    _Walk(_Finish);
    sysmem_fReleaseFrame(mark);
    collide_SetInteruptPathMode(0);
    collide_SetWorstOnlyMode(0);
    sound_SetEZToDefaults();
}
