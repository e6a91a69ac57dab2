// The world block: attaching and detaching it, the per-sector cache, and sector queries.
//
// World: attaching and detaching the world block, the per-sector cache, and the sector queries (point and
// circle in a sector, how far into it, searches by connections and by scan).
#include "vornt/engine3d/world.h"
#include "vornt/engine3d/particle.h"
#include "vornt/engine3d/worldob.h"
#include "vornt/engine3d/worldcoll.h"

#include "vornt/engine3d/waterfall.h"
#include "vornt/engine3d/gutil.h"
#include "vornt/base/obsys.h"
#include "vornt/sound/sound.h"
#include "vornt/base/sysmem.h"
#include "vornt/base/vecmath.h"

#include <cstring>

// Publishes an attached world block through global counts and pointers, builds a cache record per
// sector, and answers where a point or circle lies among the sectors. world_Attach fills the
// globals, allocates the cache and then starts the systems that depend on it; world_Deattach shuts
// them down and clears the globals. The geometric queries read the corners and normals that
// _BuildCache stored, so they need an attached world. The connection searches share one scan key:
// a sector counts as visited while its stored key equals the current one, so a new search starts
// by taking a new key.
static void _PrintNothing(const char*, ...) {}

// Starts on a function that does nothing, so the calls below need no null test; a replacement must
// not be NULL.
void (*World_pfnPrint)(const char* format, ...) = _PrintNothing;
WorldBlock_t* World_pWorld;
Mesh3d_t* World_pMesh;
uint32_t World_nSectors, World_nEdges, World_nConnections, World_nInstances, World_nWaterfalls;
WorldSector_t* World_pSectors;
WorldEdge_t* World_pEdges;
WorldConnection_t* World_pConnections;
WorldInstance_t* World_pInstances;
void* World_pWaterfalls;
uint32_t World_nParticleTypes, World_nParticleEmitters, World_nSoundEmitters, World_nGlowCards;
void** World_ppParticleTypes;
void* World_pParticleEmitters;
void* World_pSoundEmitters;
LightGlowCard_t* World_pGlowCards;
// Runs parallel to World_pSectors: entry i belongs to sector i, which also points to it through
// pSectorCache.
WorldSectorCache_t* World_pSectorCache;
int World_bFreeze;
static uint32_t World_nScanKey;

// Stride in bytes between particle type records in the block, which is walked as raw bytes: type 2
// starts at byte 176.
#define WORLD_PARTICLE_TYPE_SIZE 88
#define WORLD_SEARCH_DEPTH 6

// Every world count and pointer back to none, and no freeze (a demo's freeze goes with its world).
static void _Forget(void)
{
    // Only the globals are reset. Nothing is released here, so whatever they point to must be
    // freed or given up by the caller first.
    World_bFreeze = 0;
    World_pWorld = NULL;
    World_pMesh = NULL;
    World_nSectors = World_nEdges = World_nConnections = World_nInstances = World_nWaterfalls = 0;
    World_pSectors = NULL;
    World_pEdges = NULL;
    World_pConnections = NULL;
    World_pInstances = NULL;
    World_pWaterfalls = NULL;
    World_nParticleTypes = World_nParticleEmitters = World_nSoundEmitters = World_nGlowCards = 0;
    World_ppParticleTypes = NULL;
    World_pParticleEmitters = World_pSoundEmitters = NULL;
    World_pGlowCards = NULL;
    World_pSectorCache = NULL;
}

int world_ModuleInit(void)
{
    _Forget();
    world_ClearDisplayLists();
    world_SetWhiteSat(0.0f);
    World_nScanKey = 0;
    Obsys_Hooks.pfnCheckWorldBlock = world_ValidateBlock;
    return 1;
}

// Returns 1 once the world is ready and 0 on a NULL block or lack of memory. The globals point
// into the block rather than to a copy, so the block must stay in place while attached.
int world_Attach(WorldBlock_t* block)
{
    fog_Enable(0);
    World_bFreeze = 0; // a new world runs, whatever a demo closed before its end froze
    if (!block)
        return 0;
    // Taken before the first allocation, so that the failure path can give back the type table and
    // the cache with one release.
    void* mark = sysmem_StartFrame();
    World_pWorld = block;
    World_pMesh = &block->TerrainMesh;
    World_nSectors = block->nSectors, World_pSectors = block->pSectors;
    World_nEdges = block->nEdges, World_pEdges = block->pEdges;
    World_nConnections = block->nConnections, World_pConnections = block->pConnections;
    World_nInstances = block->nInstances, World_pInstances = block->pInstances;
    World_nWaterfalls = block->nWaterfalls, World_pWaterfalls = block->pWaterfalls;
    World_nParticleTypes = block->nParticleTypes;
    World_ppParticleTypes = (void**)sysmem_fSafeAlloc(World_nParticleTypes * sizeof(void*));
    // Without the table the count drops to 0, so the loop below and the particle system see no
    // types, and the attach still goes on.
    if (!World_ppParticleTypes)
        World_nParticleTypes = 0;
    for (uint32_t i = 0; i < World_nParticleTypes; i++)
        World_ppParticleTypes[i] = (char*)block->pParticleTypes + WORLD_PARTICLE_TYPE_SIZE * i;
    World_nParticleEmitters = block->nParticleEmitters, World_pParticleEmitters = block->pParticleEmitters;
    World_nSoundEmitters = block->nSoundEmitters, World_pSoundEmitters = block->pSoundEmitters;
    World_nGlowCards = block->nGlowCards, World_pGlowCards = block->pGlowCards;
    unsigned bytes = World_nSectors * (unsigned)sizeof(WorldSectorCache_t);
    World_pSectorCache = (WorldSectorCache_t*)sysmem_fSafeAlloc(bytes);
    World_pfnPrint("Allocated %i bytes for sector cache.\n", (int)bytes);
    // Every sector query, the drawing and the tracking spheres need the cache and the intersect pool: a
    // world without them is not attached.
    if ((!World_pSectorCache && World_nSectors) || !tws_InitSystem())
    {
        World_pfnPrint(">>> World: not enough memory to attach the world.\n");
        sysmem_fReleaseFrame(mark);
        _Forget();
        return 0;
    }
    // Sets the pSectorCache of the sectors, which the queries follow without a null test, so it
    // comes before the systems started below.
    world_ComputeSectorCacheInfo();
    waterfall_Forget(); // falls of a world never detached lie in the pool just replaced
    worldlt_InitSystem();
    worldob_InitSystem();
    world_BuildTerrainLights();
    world_ClearDisplayLists();
    // The particles take this world's type table; whatever lived in the last one is dropped.
    particle_AttachTypes((ParticleType_t**)World_ppParticleTypes, World_nParticleTypes);
    return 1;
}

// Does nothing when no world is attached, so a second call is harmless. The waterfalls go before
// tws_Free because deleting them also frees their sector intersections, and _Forget waits until
// the systems that may still read the world globals are shut down.
void world_Deattach(void)
{
    if (!World_pWorld)
        return;
    sound_WorldEmittersDying(World_pWorld);
    waterfall_DeleteAll();
    worldob_Free();
    worldcoll_RemoveAll();
    worldlt_Free();
    tws_Free();
    _Forget();
    particle_AttachTypes(NULL, 0);
    world_ClearDisplayLists();
    fog_Enable(0);
}

// ---- The sector cache ----

static void _Corner(Vec2_t* out, const WorldEdge_t* e, float along)
{
    // Works in the ground plane: p[0] is x and p[1] is z, and height is ignored. An edge starting
    // at x 10, z 20 with direction (1, 0) gives (15, 20) for along 5.
    out->p[0] = e->start.x + e->dir.x * along;
    out->p[1] = e->start.z + e->dir.z * along;
}

// Sides from corner k to corner k + 1 and their unit normals (side.z, -side.x).
static void _Sides(const Vec2_t corner[4], Vec2_t side[4], Vec2_t normal[4])
{
    // The corners run leading min, trailing min, trailing max, leading max, so side 1 lies on the
    // trailing edge and side 3 on the leading one. For corners (0,0), (0,10), (10,10), (10,0),
    // side 0 is (0,10) and its normal (1,0), pointing into the sector; the opposite winding would
    // point the normals outward. Callers that don't want the sides pass NULL.
    for (int k = 0; k < 4; k++)
    {
        const Vec2_t* a = &corner[k];
        const Vec2_t* b = &corner[(k + 1) & 3];
        Vec2_t s = {{b->p[0] - a->p[0], b->p[1] - a->p[1]}};
        if (side)
            side[k] = s;
        float len = xmath_sqrt(s.p[0] * s.p[0] + s.p[1] * s.p[1]);
        // A side of no length gets a zero normal instead of a division by zero; distances measured
        // along it are then 0.
        float inv = len > 0.0f ? 1.0f / len : 0.0f;
        normal[k].p[0] = s.p[1] * inv;
        normal[k].p[1] = -s.p[0] * inv;
    }
}

static void _BuildCache(WorldSector_t* s, WorldSectorCache_t* c)
{
    // Must come before the list roots are set up, since it would wipe them. It also leaves the
    // visit and skip keys at 0, which no search uses after its first key is taken.
    memset(c, 0, sizeof *c);
    _Corner(&c->BoundVtx[0], s->leading_edge, s->leading_extents.min);
    _Corner(&c->BoundVtx[1], s->trailing_edge, s->trailing_extents.min);
    _Corner(&c->BoundVtx[2], s->trailing_edge, s->trailing_extents.max);
    _Corner(&c->BoundVtx[3], s->leading_edge, s->leading_extents.max);
    _Sides(c->BoundVtx, c->BoundVec, c->BoundUnitNorm);
    _Corner(&c->WaterBoundVtx[0], s->leading_edge, s->leading_water.min);
    _Corner(&c->WaterBoundVtx[1], s->trailing_edge, s->trailing_water.min);
    _Corner(&c->WaterBoundVtx[2], s->trailing_edge, s->trailing_water.max);
    _Corner(&c->WaterBoundVtx[3], s->leading_edge, s->leading_water.max);
    _Sides(c->WaterBoundVtx, NULL, c->aWaterEdgeUnitNorm);
    vec2_CalcBoundingCircle(4, c->BoundVtx, &c->BoundRadius, &c->BoundCenter);
    for (LinkRoot_t& list : c->aIntersectList)
        linklist_InitRoot(&list, 0);
    LinkRoot_t* lists[] = {&c->SkidChainLinkRoot, &c->SparkClusterLinkRoot, &c->PuddleLinkRoot,
                           &c->RippleLinkRoot};
    for (LinkRoot_t* list : lists)
        linklist_InitRoot(list, 0);
    s->pSectorCache = c;
}

// Reads pSectorCache, so the cache records must be built first. With a leading height of 10 and a
// trailing height of 14 the delta is 4; when the leading edge has water type 1 the start is taken
// from the trailing edge, giving 14, 14 and delta 0.
void world_ComputeSectorHeightInfo(void)
{
    for (uint32_t i = 0; i < World_nSectors; i++)
    {
        const WorldSector_t* s = &World_pSectors[i];
        WorldSectorHeight_t* h = &s->pSectorCache->HeightInfo;
        h->fStartHeight =
            s->leading_edge->water_type == 1 ? s->trailing_edge->height : s->leading_edge->height;
        h->fEndHeight = s->trailing_edge->height;
        h->fDeltaHeight = h->fEndHeight - h->fStartHeight;
    }
}

unsigned world_ComputeSectorCacheInfo(void)
{
    for (uint32_t i = 0; i < World_nSectors; i++)
        _BuildCache(&World_pSectors[i], &World_pSectorCache[i]);
    world_ComputeSectorHeightInfo();
    world_ComputeObjectSectorLightInfo();
    // Matches the zeroed keys in the new records: the first search takes key 1, so no sector looks
    // visited yet.
    World_nScanKey = 0;
    unsigned left = sysmem_GetSize();
    World_pfnPrint("%d bytes remaining after Sector Data build\n", (int)left);
    return left;
}

// ---- Queries ----

uint32_t world_GetSectorScanKey(void)
{
    // Raising the key makes the marks of earlier searches stale at once, without a pass over the
    // sectors to clear them.
    return ++World_nScanKey;
}

int world_IsPointInSector(const WorldSector_t* sector, float x, float z)
{
    return gutil_PointInConvexQuad_2D(sector->pSectorCache->BoundVtx, x, z);
}

// (P - corner) . normal.
static float _Along(float x, float z, const Vec2_t* corner, const Vec2_t* normal)
{
    return (x - corner->p[0]) * normal->p[0] + (z - corner->p[1]) * normal->p[1];
}

int world_IsCircleInSector(const WorldSector_t* sector, float x, float z, float r)
{
    // The bounding circle rejects distant circles cheaply before the four side tests.
    const WorldSectorCache_t* c = sector->pSectorCache;
    float dx = x - c->BoundCenter.p[0], dz = z - c->BoundCenter.p[1];
    float reach = c->BoundRadius + r;
    if (reach * reach < dx * dx + dz * dz)
        return 0;
    // Two opposite corners serve for four sides, because corner 1 lies on sides 0 and 1 and corner
    // 3 on sides 2 and 3. With inward normals a centre may lie up to r outside a side: for r 2, a
    // distance of -1 passes and -3 fails.
    return _Along(x, z, &c->BoundVtx[1], &c->BoundUnitNorm[0]) >= -r &&
           _Along(x, z, &c->BoundVtx[1], &c->BoundUnitNorm[1]) >= -r &&
           _Along(x, z, &c->BoundVtx[3], &c->BoundUnitNorm[2]) >= -r &&
           _Along(x, z, &c->BoundVtx[3], &c->BoundUnitNorm[3]) >= -r;
}

float world_CalcUnitPercentageIntoSector(const WorldSector_t* sector, float x, float z)
{
    const WorldSectorCache_t* c = sector->pSectorCache;
    // a is the distance from the leading edge and d adds the distance from the trailing edge. In a
    // sector 10 long, a point 2.5 past the leading edge gives 2.5 / (2.5 + 7.5) = 0.25.
    float a = _Along(x, z, &c->BoundVtx[0], &c->BoundUnitNorm[3]);
    float d = a + _Along(x, z, &c->BoundVtx[1], &c->BoundUnitNorm[1]);
    // A point before the leading edge (-2 / 10) gives 0 and one past the trailing edge (12 / 10)
    // gives 1. A sum close to zero, as when both normals are zero, also gives 0 rather than a
    // division.
    if ((d > 1e-13f || d < -1e-13f) && a / d >= 0.0f)
        return a / d < 1.0f ? a / d : 1.0f;
    return 0.0f;
}

static int _Visited(const WorldSector_t* s)
{
    return s->pSectorCache->nVisitedKey == World_nScanKey;
}

// Depth-first search from s, leading connections before trailing ones, up to depth connections
// away. It uses the current scan key without taking a new one, so the caller must do that first.
// Returns NULL when the point isn't found within reach.
WorldSector_t* world_FindSurroundingSectorIntersectingPoint(float x, float z, int depth, WorldSector_t* s)
{
    WorldSectorCache_t* c = s->pSectorCache;
    c->nVisitedKey = World_nScanKey;
    // A sector already carrying the current skip key is not tested for the point again, but the
    // search still goes on through its connections.
    if (c->nSkipKey != World_nScanKey)
    {
        c->nSkipKey = World_nScanKey;
        if (world_IsPointInSector(s, x, z))
            return s;
    }
    if (depth == 0)
        return NULL;
    for (int trailing = 0; trailing < 2; trailing++)
    {
        uint32_t n = trailing ? s->trailing_connection_count : s->leading_connection_count;
        for (uint32_t i = 0; i < n; i++)
        {
            WorldSector_t* next = trailing ? s->trailing_connections[i]->trailing_sector
                                           : s->leading_connections[i]->leading_sector;
            if (_Visited(next))
                continue;
            WorldSector_t* found = world_FindSurroundingSectorIntersectingPoint(x, z, depth - 1, next);
            if (found)
                return found;
        }
    }
    return NULL;
}

WorldSector_t* world_FindSectorContainingPoint(WorldSector_t* hint, float x, float z)
{
    // Needed before the recursive search; with an old key, sectors marked by an earlier search
    // would be passed over.
    world_GetSectorScanKey();
    if (hint)
    {
        WorldSector_t* found = world_FindSurroundingSectorIntersectingPoint(x, z, WORLD_SEARCH_DEPTH, hint);
        if (found)
            return found;
    }
    // Reached without a hint or when the nearby search fails. It tests the sectors in table order,
    // so where sectors overlap the lowest index wins, while a hint favours sectors connected to
    // it.
    for (uint32_t i = 0; i < World_nSectors; i++)
        if (world_IsPointInSector(&World_pSectors[i], x, z))
            return &World_pSectors[i];
    return NULL;
}

// Tells whether target can be reached from s within depth connections, following trailing
// connections before leading ones. Depth 0 only compares s itself. The caller takes a new scan key
// beforehand, since marks under the current key block the walk.
int world_TestSectorInPath(WorldSector_t* target, WorldSector_t* s, int depth)
{
    s->pSectorCache->nVisitedKey = World_nScanKey;
    if (s == target)
        return 1;
    if (depth <= 0)
        return 0;
    for (int forward = 1; forward >= 0; forward--)
    {
        uint32_t n = forward ? s->trailing_connection_count : s->leading_connection_count;
        for (uint32_t i = 0; i < n; i++)
        {
            WorldSector_t* next = forward ? s->trailing_connections[i]->trailing_sector
                                          : s->leading_connections[i]->leading_sector;
            if (_Visited(next))
                continue;
            next->pSectorCache->nVisitedKey = World_nScanKey;
            if (world_TestSectorInPath(target, next, depth - 1))
                return 1;
        }
    }
    return 0;
}
