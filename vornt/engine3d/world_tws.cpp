// Tracking world spheres, which keep the sectors a moving sphere touches, and their tripwire crossings.
//
// Tracking world spheres: the pool of intersect records, the sectors a sphere's circle touches kept up to
// date as it moves (searching from its last sector and its neighbours first), and tripwire crossings.
#include "vornt/engine3d/world.h"

#include "vornt/engine3d/actsys.h"
#include "vornt/base/sysmem.h"

#include <cstddef>

int Tws_nIntersectsInUse;
static TwsIntersect_t* Tws_pPool;
static LinkRoot_t Tws_FreeList;

int tws_InitSystem(void)
{
    if (!Tws_pPool)
    {
        Tws_pPool = (TwsIntersect_t*)sysmem_fSafeAlloc(WORLD_TWS_POOL * sizeof(TwsIntersect_t));
        if (!Tws_pPool)
            return 0;
        World_pfnPrint("Allocated %i bytes for TWS Intersect pool.\n",
                       (int)(WORLD_TWS_POOL * sizeof(TwsIntersect_t)));
    }
    linklist_InitRoot(&Tws_FreeList, offsetof(TwsIntersect_t, SectorLink));
    for (int i = 0; i < WORLD_TWS_POOL; i++)
    {
        Tws_pPool[i] = TwsIntersect_t{};
        linklist_AddTail(&Tws_FreeList, &Tws_pPool[i]);
    }
    Tws_nIntersectsInUse = 0;
    return 1;
}

void tws_Free(void)
{
    // The pool lives in the world's system memory, released with the track.
    Tws_pPool = NULL;
    linklist_InitRoot(&Tws_FreeList, offsetof(TwsIntersect_t, SectorLink));
    Tws_nIntersectsInUse = 0;
}

void tws_Init(Tws_t* tws, void* owner, int type)
{
    tws->nFlags = 0;
    tws->nIntersectType = type;
    linklist_InitRoot(&tws->IntersectList, offsetof(TwsIntersect_t, TwsLink));
    tws->pCenterSector = NULL;
    tws->pLastValidCenterSector = NULL;
    tws->pOwner = owner;
    tws->OldWorldPos = Vec3_t{{0.0f, 0.0f, 0.0f}};
    tws->fOldRadius = -1.0f;
}

TwsIntersect_t* tws_CreateIntersect(Tws_t* tws, WorldSector_t* sector)
{
    int type = tws->nIntersectType;
    if (type < 0 || type >= TWS_NUM_TYPES)
        return NULL;
    TwsIntersect_t* r = (TwsIntersect_t*)linklist_RemoveHead(&Tws_FreeList);
    if (!r)
    {
        World_pfnPrint("WARNING: TWS intersect pool of %d used up.\n", WORLD_TWS_POOL);
        return NULL;
    }
    r->pSector = sector;
    r->pTws = tws;
    linklist_AddTail(&tws->IntersectList, r);
    linklist_AddTail(&sector->pSectorCache->aIntersectList[type], r);
    Tws_nIntersectsInUse++;
    return r;
}

int tws_DeleteIntersect(TwsIntersect_t* r)
{
    linklist_Remove(&r->pTws->IntersectList, r);
    linklist_Remove(&r->pSector->pSectorCache->aIntersectList[r->pTws->nIntersectType], r);
    r->pSector = NULL;
    r->pTws = NULL;
    linklist_AddTail(&Tws_FreeList, r);
    return --Tws_nIntersectsInUse;
}

void tws_DeleteIntersectListFromTws(Tws_t* tws)
{
    while (TwsIntersect_t* r = (TwsIntersect_t*)linklist_GetHead(&tws->IntersectList))
        tws_DeleteIntersect(r);
}

int world_BuildTwsIntersectList(Tws_t* tws)
{
    const float x = tws->CurrentWorldPos.p[0], z = tws->CurrentWorldPos.p[2], r = tws->fCurrentRadius;
    tws->pCenterSector = world_FindSectorContainingPoint(tws->pCenterSector, x, z);
    tws_DeleteIntersectListFromTws(tws);
    int count = 0;
    for (uint32_t i = 0; i < World_nSectors; i++)
        if (world_IsCircleInSector(&World_pSectors[i], x, z, r) &&
            tws_CreateIntersect(tws, &World_pSectors[i]))
            count++;
    return count;
}

// The first of the old centre's neighbours and the sectors touched before that holds the point.
static WorldSector_t* _NearbySector(Tws_t* tws, WorldSector_t* old, WorldSector_t* hint, float x, float z)
{
    if (hint && world_IsPointInSector(hint, x, z))
        return hint;
    for (uint32_t i = 0; i < old->trailing_connection_count; i++)
        if (world_IsPointInSector(old->trailing_connections[i]->trailing_sector, x, z))
            return old->trailing_connections[i]->trailing_sector;
    for (uint32_t i = 0; i < old->leading_connection_count; i++)
        if (world_IsPointInSector(old->leading_connections[i]->leading_sector, x, z))
            return old->leading_connections[i]->leading_sector;
    for (TwsIntersect_t* r = (TwsIntersect_t*)linklist_GetHead(&tws->IntersectList); r;
         r = (TwsIntersect_t*)linklist_GetNext(&tws->IntersectList, r))
        if (world_IsPointInSector(r->pSector, x, z))
            return r->pSector;
    return world_FindSectorContainingPoint(old, x, z);
}

// An activation-managed world object whose centre sector changed tells the activation system.
static void _ReportActivationSectorChange(Tws_t* tws, WorldSector_t* centre)
{
    if (tws->nIntersectType != TWS_TYPE_OBJECT || !tws->pOwner)
        return;
    WorldOb_t* ob = (WorldOb_t*)tws->pOwner;
    if (ob->nFlags & WORLDOB_FLAG_ACTIVATION)
        actsys_InstanceSectorChange((char*)ob - offsetof(ActsysDynamic_t, Wob),
                                    centre ? (int)(centre - World_pSectors) : -1);
}

void world_UpdateTwsIntersectList(Tws_t* tws, WorldSector_t* hint)
{
    const float x = tws->CurrentWorldPos.p[0], z = tws->CurrentWorldPos.p[2], r = tws->fCurrentRadius;
    WorldSector_t* old = tws->pCenterSector;
    if (!old)
        tws->pCenterSector = world_FindSectorContainingPoint(NULL, x, z);
    else if (!world_IsPointInSector(old, x, z))
        tws->pCenterSector = _NearbySector(tws, old, hint, x, z);
    world_GetSectorScanKey();
    WorldSector_t* centre = tws->pCenterSector;
    if (centre != old)
        _ReportActivationSectorChange(tws, centre);
    if (centre)
    {
        tws_DeleteIntersectListFromTws(tws);
        int made = 0;
        const WorldSectorList_t* list = &centre->display[0];
        for (uint32_t i = 0; i < list->nCount; i++)
            if (world_IsCircleInSector(list->ppSectors[i], x, z, r) &&
                tws_CreateIntersect(tws, list->ppSectors[i]))
                made++;
        if (made)
            return;
    }
    world_BuildTwsIntersectList(tws);
}

// Old = current, then the intersections follow; a found centre becomes the last valid one.
void tws_Update(Tws_t* tws)
{
    tws->OldWorldPos = tws->CurrentWorldPos;
    tws->fOldRadius = tws->fCurrentRadius;
    world_UpdateTwsIntersectList(tws, NULL);
    if (tws->pCenterSector)
        tws->pLastValidCenterSector = tws->pCenterSector;
}

int tws_UpdateIfModified(Tws_t* tws)
{
    const Vec3_t* p = &tws->CurrentWorldPos;
    const Vec3_t* o = &tws->OldWorldPos;
    if (p->p[0] == o->p[0] && p->p[1] == o->p[1] && p->p[2] == o->p[2] &&
        tws->fCurrentRadius == tws->fOldRadius)
        return 0;
    tws_Update(tws);
    return 1;
}

// ---- Tripwires ----

// Fires the connection when it carries tripwires.
static void _Fire(WorldConnection_t* c, int direction, WorldTripwireFcn_t fn)
{
    if (c->tripwire_count)
        fn(c, direction);
}

// Adjacent sectors: fires the connection between them in the direction given, 1 when they are adjacent that
// way. "out" are from's connections toward to, "in" are to's connections back toward from.
static int _Adjacent(WorldSector_t* from, WorldSector_t* to, int forward, WorldTripwireFcn_t fn)
{
    uint32_t nOut = forward ? from->trailing_connection_count : from->leading_connection_count;
    ref32_t<WorldConnection_t>* out = forward ? from->trailing_connections : from->leading_connections;
    uint32_t nIn = forward ? to->leading_connection_count : to->trailing_connection_count;
    ref32_t<WorldConnection_t>* in = forward ? to->leading_connections : to->trailing_connections;
    auto far = [forward](WorldConnection_t* c) { return forward ? c->trailing_sector : c->leading_sector; };
    auto near = [forward](WorldConnection_t* c) { return forward ? c->leading_sector : c->trailing_sector; };
    if (nOut == 1)
    {
        if (far(out[0]) != to)
            return 0;
        _Fire(out[0], forward, fn);
        return 1;
    }
    if (nIn == 1)
    {
        if (near(in[0]) != from)
            return 0;
        _Fire(in[0], forward, fn);
        return 1;
    }
    for (uint32_t i = 0; i < nOut; i++)
        if (far(out[i]) == to)
        {
            _Fire(out[i], forward, fn);
            return 1;
        }
    for (uint32_t i = 0; i < nIn; i++)
        if (near(in[i]) == from)
        {
            _Fire(in[i], forward, fn);
            return 1;
        }
    return 0;
}

typedef struct
{
    WorldConnection_t* ap[WORLD_TRIPWIRE_SEARCH_DEPTH + 1];
    int n;
} WorldRoute_t;

static void _Mark(WorldSector_t* s, uint32_t key)
{
    s->pSectorCache->nVisitedKey = key;
}

// Searches the route from s to target (depth connections at most), collecting the connections passed.
static int _BuildTripwireList(WorldSector_t* s, WorldSector_t* target, int forward, int depth,
                              WorldRoute_t* route, uint32_t key)
{
    _Mark(s, key);
    if (s == target)
        return 1;
    if (depth <= 0)
        return 0;
    for (int pass = 0; pass < 2; pass++)
    {
        const int trailing = pass == 0;
        uint32_t n = trailing ? s->trailing_connection_count : s->leading_connection_count;
        for (uint32_t i = 0; i < n; i++)
        {
            WorldConnection_t* c = trailing ? s->trailing_connections[i] : s->leading_connections[i];
            WorldSector_t* next = trailing ? c->trailing_sector : c->leading_sector;
            if (next->pSectorCache->nVisitedKey == key)
                continue;
            _Mark(next, key);
            int kept = route->n;
            if (trailing == forward && route->n < WORLD_TRIPWIRE_SEARCH_DEPTH + 1)
                route->ap[route->n++] = c;
            if (_BuildTripwireList(next, target, forward, depth - 1, route, key))
                return 1;
            route->n = kept;
        }
    }
    return 0;
}

void world_CallTripwires(WorldSector_t* from, WorldSector_t* to, WorldTripwireFcn_t fn)
{
    if (from == to || !from || !to)
        return;
    if (_Adjacent(from, to, 1, fn) || _Adjacent(from, to, 0, fn))
        return;
    for (int forward = 1; forward >= 0; forward--)
    {
        WorldRoute_t route;
        route.n = 0;
        if (!_BuildTripwireList(from, to, forward, WORLD_TRIPWIRE_SEARCH_DEPTH, &route,
                                world_GetSectorScanKey()))
            continue;
        if (route.n > WORLD_TRIPWIRE_MAX_FIRED)
            return;
        for (int i = 0; i < route.n; i++)
            _Fire(route.ap[i], forward, fn);
        return;
    }
    World_pfnPrint("World: Sector skip occurred, tripwires missed!\n");
}
