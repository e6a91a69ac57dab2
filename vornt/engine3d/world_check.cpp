// Checks a loaded world block and refuses one that fails.
//
// The check of a loaded world block: every count within its capacity and the object, every pointer on a
// record of its array inside the object, every sector's edges, groups, display lists and connections of the
// block. A block that fails is refused as missing.
#include "vornt/engine3d/world.h"

#include "vornt/engine3d/collide.h"
#include "vornt/engine3d/wavegen.h"
#include "vornt/engine3d/worldob.h"
#include "vornt/base/objcheck.h"
#include "vornt/engine3d/particle.h"
#include "vornt/engine3d/paths.h"
#include "vornt/sound/sound.h"

#include <cmath>
#include <cstring>

// The block under check.
typedef struct
{
    ObjCheck_t o;
    const WorldBlock_t* pBlock;
} WorldObject_t;

static int _InObject(const WorldObject_t* w, const void* p, uint32_t count, unsigned size)
{
    return objcheck_InObject(&w->o, p, count, size);
}

#define _Refuse(w, ...) objcheck_Refuse(&(w)->o, __VA_ARGS__)

// 1 when p is one of the n records of size bytes at array.
static int _IsRecord(const void* p, const void* array, uint32_t n, unsigned size)
{
    uintptr_t at = (uintptr_t)p, first = (uintptr_t)array;
    return p && array && at >= first && (at - first) % size == 0 && (at - first) / size < n;
}

// 1 when the n records at run are a run of the n total records of array (or n is 0).
static int _IsRun(const void* run, uint32_t n, const void* array, uint32_t total, unsigned size)
{
    if (n == 0)
        return 1;
    uintptr_t at = (uintptr_t)run, first = (uintptr_t)array;
    if (!_IsRecord(run, array, total, size))
        return 0;
    return n <= total - (at - first) / size;
}

static int _CheckArrays(const WorldObject_t* o, const WorldBlock_t* b)
{
    // clang-format off
    const struct { const void* p; uint32_t n; unsigned size; const char* what; } arrays[] = {
        {b->pSectors,          b->nSectors,          sizeof(WorldSector_t),     "sectors"},
        {b->pEdges,            b->nEdges,            sizeof(WorldEdge_t),       "edges"},
        {b->pConnections,      b->nConnections,      sizeof(WorldConnection_t), "connections"},
        {b->pInstances,        b->nInstances,        sizeof(WorldInstance_t),   "instances"},
        {b->pWaterfalls,       b->nWaterfalls,       WORLD_WATERFALL_SIZE,      "waterfalls"},
        {b->pParticleTypes,    b->nParticleTypes,    88,                        "particle types"},
        {b->pSoundEmitters,    b->nSoundEmitters,    212,                       "sound emitters"},
        {b->pGlowCards,        b->nGlowCards,        sizeof(LightGlowCard_t),   "glow cards"},
    };
    // clang-format on
    if (b->nStarts > WORLD_MAX_STARTS)
        return _Refuse(o, "%u start records", (unsigned)b->nStarts);
    for (uint32_t i = 0; i < b->nStarts; i++)
        if (b->aStart[i].nSector >= b->nSectors)
            return _Refuse(o, "start %u is in sector %u of %u", (unsigned)i, (unsigned)b->aStart[i].nSector,
                           (unsigned)b->nSectors);
    for (const auto& a : arrays)
        if (!_InObject(o, a.p, a.n, a.size))
            return _Refuse(o, "%s: %u do not lie inside the object", a.what, (unsigned)a.n);
    return 1;
}

// A list of n record pointer words at list, each to a record of array.
static int _CheckPointerList(const WorldObject_t* o, const void* list, uint32_t n, const void* array,
                             uint32_t total, unsigned size)
{
    const ref32_t<const void>* words = (const ref32_t<const void>*)list;
    if (!_InObject(o, list, n, sizeof *words))
        return 0;
    for (uint32_t i = 0; i < n; i++)
        if (!_IsRecord(words[i], array, total, size))
            return 0;
    return 1;
}

static int _CheckSector(const WorldObject_t* o, const WorldSector_t* s, uint32_t index)
{
    const WorldBlock_t* b = o->pBlock;
    const Mesh3d_t* mesh = &b->TerrainMesh;
    if (!_IsRecord(s->leading_edge, b->pEdges, b->nEdges, sizeof(WorldEdge_t)) ||
        !_IsRecord(s->trailing_edge, b->pEdges, b->nEdges, sizeof(WorldEdge_t)))
        return _Refuse(o, "sector %u's edges are not edges of the block", (unsigned)index);
    if (!_IsRun(s->groups, s->group_count, mesh->pGrp, mesh->nGrpCount, sizeof(Mesh3dGrpDef_t)) ||
        !_IsRun(s->instances, s->instance_count, b->pInstances, b->nInstances, sizeof(WorldInstance_t)))
        return _Refuse(o, "sector %u's groups or instances are not the block's", (unsigned)index);
    for (int d = 0; d < 4; d++)
    {
        const WorldSectorList_t* list = &s->display[d];
        if (list->nCount > WORLD_MAX_DISPLAY ||
            !_CheckPointerList(o, list->ppSectors, list->nCount, b->pSectors, b->nSectors,
                               sizeof(WorldSector_t)))
            return _Refuse(o, "sector %u's display list %d (%u) is damaged", (unsigned)index, d,
                           (unsigned)list->nCount);
    }
    if (!_CheckPointerList(o, s->leading_connections, s->leading_connection_count, b->pConnections,
                           b->nConnections, sizeof(WorldConnection_t)) ||
        !_CheckPointerList(o, s->trailing_connections, s->trailing_connection_count, b->pConnections,
                           b->nConnections, sizeof(WorldConnection_t)))
        return _Refuse(o, "sector %u's connections are not the block's", (unsigned)index);
    // Records of other modules the sector lists: inside the object.
    if (!_InObject(o, s->pLightRenderArray, s->nLightRenderArrayCount, sizeof(LightRender_t)) ||
        !_InObject(o, s->pGlowCardArray, s->nGlowCards, sizeof(LightGlowCard_t)) ||
        !_InObject(o, s->SectorCollide.spheres.pIndex, s->SectorCollide.spheres.nCount, sizeof(uint16_t)) ||
        !_InObject(o, s->SectorCollide.walls.pIndex, s->SectorCollide.walls.nCount, sizeof(uint16_t)) ||
        !_InObject(o, s->SectorCollide.ground.pIndex, s->SectorCollide.ground.nCount, sizeof(uint16_t)) ||
        !_InObject(o, s->pPLInstanceArray, s->nPLInstanceArrayCount, 20) ||
        !_InObject(o, s->pSoundEmitterArray, s->nSoundEmitters, 212) ||
        !_InObject(o, s->TerrainCelestialLight.pLightDefs, s->TerrainCelestialLight.nCount,
                   sizeof(WorldLightDef_t)) ||
        !_InObject(o, s->ObjectCelestialLight.pLightDefs, s->ObjectCelestialLight.nCount,
                   sizeof(WorldLightDef_t)))
        return _Refuse(o, "sector %u's records do not lie inside the object", (unsigned)index);
    // A render's light is followed when it is drawn: none yet, or a light record inside the object.
    for (uint32_t r = 0; r < s->nLightRenderArrayCount; r++)
    {
        const Light_t* light = s->pLightRenderArray[r].pLight;
        if (light && !_InObject(o, light, 1, sizeof(Light_t)))
            return _Refuse(o, "sector %u's light render %u names a light outside the object", (unsigned)index,
                           (unsigned)r);
    }
    return 1;
}

static int _CheckConnections(const WorldObject_t* o)
{
    const WorldBlock_t* b = o->pBlock;
    for (uint32_t i = 0; i < b->nConnections; i++)
    {
        const WorldConnection_t* c = &b->pConnections[i];
        if (!_IsRecord(c->leading_sector, b->pSectors, b->nSectors, sizeof(WorldSector_t)) ||
            !_IsRecord(c->trailing_sector, b->pSectors, b->nSectors, sizeof(WorldSector_t)))
            return _Refuse(o, "connection %u joins sectors that are not the block's", (unsigned)i);
        if (!_InObject(o, c->tripwire_id_array, c->tripwire_count, sizeof(WorldTripWire_t)))
            return _Refuse(o, "connection %u's %u tripwires do not lie inside the object", (unsigned)i,
                           (unsigned)c->tripwire_count);
    }
    for (uint32_t i = 0; i < b->nEdges; i++)
        if (!_InObject(o, b->pEdges[i].pFogTable, b->pEdges[i].pFogTable ? 1 : 0, sizeof(FogTable_t)))
            return _Refuse(o, "edge %u's fog table does not lie inside the object", (unsigned)i);
    return 1;
}

// 1 when none of the n floats at p is infinite or not a number.
static int _Finite(const void* p, int n)
{
    for (int i = 0; i < n; i++)
    {
        float f;
        memcpy(&f, (const char*)p + 4 * i, 4);
        if (!std::isfinite(f))
            return 0;
    }
    return 1;
}

// The water's records: every instance's wave generator inside the object, and the generators' and the
// waterfall records' values finite (a wave of infinite height or a fall from nowhere draws nothing sane).
static int _CheckWater(const WorldObject_t* o)
{
    const WorldBlock_t* b = o->pBlock;
    for (uint32_t i = 0; i < b->nInstances; i++)
    {
        const WaveGen_t* g = (const WaveGen_t*)b->pInstances[i].pWaveGen;
        if (!g)
            continue;
        if (!_InObject(o, g, 1, sizeof(WaveGen_t)))
            return _Refuse(o, "instance %u's wave generator does not lie inside the object", (unsigned)i);
        if (!_Finite(&g->fUnitIntensity, 5) || !_Finite(&g->fOOModeSwitchLength, 1))
            return _Refuse(o, "instance %u's wave generator holds a value that is not finite", (unsigned)i);
    }
    for (uint32_t i = 0; i < b->nWaterfalls; i++)
        if (!_Finite((const char*)b->pWaterfalls + WORLD_WATERFALL_SIZE * i + 8, 8))
            return _Refuse(o, "waterfall %u holds a value that is not finite", (unsigned)i);
    return 1;
}

// The game's records of each instance: its collision record and, when its object sound data says it is longer
// than the emitter head, the whole of it inside the object.
static int _CheckInstanceRecords(const WorldObject_t* o)
{
    const WorldBlock_t* b = o->pBlock;
    for (uint32_t i = 0; i < b->nInstances; i++)
    {
        const WorldInstance_t* in = &b->pInstances[i];
        if (in->pObjectCollision && !_InObject(o, in->pObjectCollision, 1, WORLD_INSTANCE_COLLISION_SIZE))
            return _Refuse(o, "instance %u's collision record does not lie inside the object", (unsigned)i);
        const ObjectSoundEmitters_t* os = (const ObjectSoundEmitters_t*)in->pObjectSound;
        if (os && _InObject(o, os, 1, sizeof *os) && os->nReserved > sizeof *os &&
            !_InObject(o, os, 1, os->nReserved))
            return _Refuse(o, "instance %u's object sound data does not lie inside the object", (unsigned)i);
    }
    return 1;
}

int world_ValidateBlock(const void* object, unsigned size, const char* name)
{
    WorldObject_t o = {{(const char*)object, size, name ? name : "?", "World", World_pfnPrint},
                       (const WorldBlock_t*)object};
    if (!object || ((uintptr_t)object & 3) || size < sizeof(WorldBlock_t))
        return _Refuse(&o, "the object cannot hold a world block");
    const WorldBlock_t* b = o.pBlock;
    if (!_CheckArrays(&o, b) || !_CheckConnections(&o) || !_CheckWater(&o) || !_CheckInstanceRecords(&o))
        return 0;
    for (uint32_t i = 0; i < b->nSectors; i++)
        if (!_CheckSector(&o, &b->pSectors[i], i))
            return 0;
    if (!collide_ValidateWorldBlock(&o.o, b) || !sound_CheckWorldEmitters(&o.o, b) ||
        !particle_CheckWorldBlock(&o.o, b))
        return 0;
    // A damaged path network is dropped: the track still loads, without paths.
    if (!paths_ValidateNetwork(object, size, o.o.pszName, b->pPathSectors, b->nPathSectors, b->pPathEdges,
                               b->nPathEdges))
    {
        WorldBlock_t* loaded = (WorldBlock_t*)object; // the loader's own copy, still being prepared
        loaded->nPathSectors = loaded->nPathEdges = 0;
        loaded->pPathSectors = loaded->pPathEdges = NULL;
        _Refuse(&o, "its path network is dropped");
    }
    return 1;
}
