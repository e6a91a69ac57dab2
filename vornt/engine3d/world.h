// The world: the track's world block, its check, sector queries, tracking spheres and drawing.
//
// World: the track's world block (sectors, edges, connections with tripwires, display lists, the terrain
// mesh, start records, fog tables on edges), its check at load, attaching it with the per-sector cache,
// sector queries, tracking spheres that keep the sectors a moving thing touches, tripwire crossings, and
// drawing the world from a sector with its sector lighting, fog and terrain lights.
#pragma once

#include "platform/sys/ref32.h"
#include "vornt/engine3d/collgeom.h"
#include "vornt/engine3d/fog.h"
#include "vornt/engine3d/light.h"
#include "vornt/base/linklist.h"
#include "vornt/engine3d/mesh3d.h"
#include "vornt/base/xmath.h"

#include <cstdint>

#define WORLD_MAX_STARTS 16
#define WORLD_MAX_DISPLAY 256          // sectors a display list may hold
#define WORLD_TWS_POOL 2000            // intersect records shared by every tracking sphere
#define WORLD_MESH_OFFSET 556          // the terrain mesh inside the block
#define WORLD_SECTOR_DRAWN_NONE 0x8000 // sector flag: none of its terrain groups was drawn this frame
#define WORLD_TRIPWIRE_SEARCH_DEPTH 10 // connections a tripwire route search may pass
#define WORLD_TRIPWIRE_MAX_FIRED 9     // a longer route fires nothing
#define WORLD_WATERFALL_SIZE 44 // a waterfall record: kind, spare, position, width, height, flow, flags

// Intersect types of a tracking sphere.
#define TWS_TYPE_OBJECT 0
#define TWS_TYPE_LIGHT 1
#define TWS_TYPE_WATERFALL 2
#define TWS_NUM_TYPES 3

typedef struct _tag_WorldSector_t WorldSector_t;
typedef struct WorldConnection_s WorldConnection_t;

typedef struct _tag_Limits_s
{
    float min, max;
} Limits_t;

typedef struct WorldStart_s
{
    uint32_t nSector;
    Vec3_t Pos;
    uint16_t nYaw;
    uint16_t nPad;
} WorldStart_t;

typedef struct WorldEdge_s
{
    XZ_t start;
    XZ_t dir; // not necessarily unit: positions along the edge count in units of it
    float length;
    uint32_t water_type; // 1: the edge's own height does not start the sector
    float height;
    XZ_t WaterUnitDir;
    float fWaterSpeed;
    float fWavePeriod;
    int32_t nWaveOrientation;
    float fWaveSpeed;
    float fWaterfallLeft;
    float fWaterfallRight;
    uint32_t nEdgeFlags; // 8: this edge's fog applies to the sky as well
    ref32_t<FogTable_t> pFogTable;
} WorldEdge_t;

typedef struct WorldTripWire_s
{
    uint32_t id;
    uint8_t function, subFunction, condition, subCondition;
    uint32_t args1, args2;
} WorldTripWire_t;

// A passage between two sectors; from leading_sector to trailing_sector is forward.
struct WorldConnection_s
{
    ref32_t<WorldSector_t> leading_sector;
    ref32_t<WorldSector_t> trailing_sector;
    uint32_t flags;
    Limits_t limit;
    uint32_t tripwire_id;
    uint32_t tripwire_count;
    ref32_t<WorldTripWire_t> tripwire_id_array;
};

// The size of an instance's collision record (the game reads its fields).
#define WORLD_INSTANCE_COLLISION_SIZE 14

typedef struct WorldInstance_s
{
    Vec3_t pos;
    uint16_t angle_x, angle_y, angle_z;
    uint16_t flags;
    uint16_t id;
    uint16_t args2;
    uint32_t args;
    float scale;
    float mass;
    ref32_t<Mesh3d_t> mesh;
    ref32_t<void> pObjectSound;
    ref32_t<void> pObjectCollision;
    ref32_t<void> pWaveGen;
} WorldInstance_t;

typedef struct WorldSectorList_s
{
    ref32_t<ref32_t<WorldSector_t>> ppSectors;
    uint32_t nCount;
} WorldSectorList_t;

typedef struct WorldAmbientLight_s
{
    uint32_t nMotif;
    float fIntensity;
    RGBf_t Color;
} WorldAmbientLight_t;

// A light of a sector's sky (60 bytes, laid out as a mesh's light definition but in world space). The
// celestial lights use the direction (toward the light), colour, intensity, motif and definition flags
// (4, 8 and 0x20 set light flags 2, 4 and 0x10).
typedef struct WorldLightDef_s
{
    Vec3_t WorldspacePos;
    Vec3_t WorldspaceDir;
    float fWorldspaceRadius;
    float fRadialAttenuation;
    RGBf_t Color;
    float fIntensity;
    uint32_t nId;
    uint8_t nFlags;
    uint8_t nType;
    uint8_t nMotif;
    uint8_t nSpotFocusCode;
    uint32_t nReserved;
} WorldLightDef_t;

typedef struct WorldCelestialLight_s
{
    uint32_t nCount;
    ref32_t<WorldLightDef_t> pLightDefs;
} WorldCelestialLight_t;

typedef struct CollTList_s
{
    uint32_t nCount;
    ref32_t<uint16_t> pIndex;
} CollTList_t;

typedef struct SectorCollide_s
{
    CollTList_t walls;
    CollTList_t ground;
    CollTList_t spheres; // indexes into the terrain mesh's collision spheres
} SectorCollide_t;

typedef struct WorldSectorCache_s WorldSectorCache_t;

// A convex four-sided cell of the track between its leading and trailing edges (268 bytes).
struct _tag_WorldSector_t
{
    ref32_t<WorldEdge_t> leading_edge;
    ref32_t<WorldEdge_t> trailing_edge;
    XZ_t forward;
    Limits_t leading_boundry, trailing_boundry;
    Limits_t leading_water, trailing_water;
    Limits_t leading_extents, trailing_extents;
    uint32_t flags;
    float fractal_factor;
    float water_opacity;
    float water_reflect;
    uint32_t group_count;
    ref32_t<Mesh3dGrpDef_t> groups; // a run of the terrain mesh's groups
    uint32_t instance_count;
    ref32_t<WorldInstance_t> instances; // a run of the block's instances
    WorldSectorList_t display[4];
    uint32_t leading_connection_count;
    ref32_t<ref32_t<WorldConnection_t>> leading_connections;
    uint32_t trailing_connection_count;
    ref32_t<ref32_t<WorldConnection_t>> trailing_connections;
    WorldAmbientLight_t TerrainAmbientLight;
    WorldAmbientLight_t ObjectAmbientLight;
    WorldCelestialLight_t TerrainCelestialLight;
    WorldCelestialLight_t ObjectCelestialLight;
    SectorCollide_t SectorCollide;
    uint32_t nPLInstanceArrayCount;
    ref32_t<void> pPLInstanceArray;
    uint32_t nLightRenderArrayCount;
    ref32_t<LightRender_t> pLightRenderArray;
    uint32_t nParticleEmitters;
    ref32_t<void> pParticleEmitterArray;
    uint32_t nSoundEmitters;
    ref32_t<void> pSoundEmitterArray;
    uint32_t nGlowCards;
    ref32_t<LightGlowCard_t> pGlowCardArray;
    ref32_t<WorldSectorCache_t> pSectorCache;
};

typedef struct CollideGrid_s
{
    int32_t nx, nz;
    float sx, sz;
    float x0, z0;
    ref32_t<CollTList_t> pCells;
} CollideGrid_t;

// The world block as loaded (header of 556 bytes, then the terrain mesh).
typedef struct WorldBlock_s
{
    uint32_t nStarts;
    WorldStart_t aStart[WORLD_MAX_STARTS];
    uint32_t nSectors, nEdges, nConnections, nInstances, nWaterfalls, nPathSectors, nPathEdges;
    uint32_t anUnused1[6];
    ref32_t<WorldSector_t> pSectors;
    ref32_t<WorldEdge_t> pEdges;
    ref32_t<WorldConnection_t> pConnections;
    ref32_t<WorldInstance_t> pInstances;
    ref32_t<void> pWaterfalls; // 44-byte records
    Mesh3dCollSurface_t CollSurface;
    CollideGrid_t CollGrid;
    uint32_t anUnused2[4];
    ref32_t<void> pPathSectors;
    ref32_t<void> pPathEdges;
    uint32_t anUnused3[10];
    ref32_t<void> pPlantData;
    uint32_t anUnused4[2];
    uint32_t nParticleTypes;
    ref32_t<void> pParticleTypes; // 88 bytes each
    uint32_t nParticleEmitters;
    ref32_t<void> pParticleEmitters;
    uint32_t nSoundEmitters;
    ref32_t<void> pSoundEmitters; // 212 bytes each
    uint32_t anUnused5[2];
    uint32_t nGlowCards;
    ref32_t<LightGlowCard_t> pGlowCards;
    Mesh3d_t TerrainMesh;
} WorldBlock_t;

typedef struct WorldSectorHeight_s
{
    float fStartHeight, fEndHeight, fDeltaHeight;
} WorldSectorHeight_t;

// What attaching works out for a sector (548 bytes).
struct WorldSectorCache_s
{
    Vec2_t BoundVtx[4], BoundVec[4], BoundUnitNorm[4]; // outline corners, sides, inward side normals (x, z)
    Vec2_t OuterBoundVtx[4], OuterBoundVec[4], OuterBoundUnitNorm[4];
    Vec2_t WaterBoundVtx[4], aWaterEdgeUnitNorm[4];
    Vec3_t aWaterFrustumBound[8];
    Vec2_t BoundCenter;
    float BoundRadius;
    Vec2_t OuterBoundCenter;
    float OuterBoundRadius;
    uint32_t nVisitedKey, nSkipKey;
    WorldSectorHeight_t HeightInfo;
    ref32_t<WorldAmbientLight_t> pObjectAmbientLight_Leading;
    ref32_t<WorldAmbientLight_t> pObjectAmbientLight_Trailing;
    ref32_t<WorldCelestialLight_t> pObjectCelestialLight_Leading;
    ref32_t<WorldCelestialLight_t> pObjectCelestialLight_Trailing;
    uint32_t bObjectAmbientIsConstant, bObjectCelestialIsConstant;
    LinkRoot_t aIntersectList[TWS_NUM_TYPES]; // TwsIntersect_t by intersect type
    LinkRoot_t ParticleSubBlockList, SkidChainLinkRoot, SparkClusterLinkRoot, PuddleLinkRoot, RippleLinkRoot;
};

// A tracking world sphere: the sectors a moving thing's bounding circle touches.
typedef struct _Tws_s
{
    uint32_t nFlags;
    LinkRoot_t IntersectList; // TwsIntersect_t through their sphere link
    int32_t nIntersectType;   // TWS_TYPE_*
    ref32_t<WorldSector_t> pCenterSector;
    ref32_t<void> pOwner;
    Vec3_t CurrentWorldPos;
    float fCurrentRadius;
    ref32_t<WorldSector_t> pLastValidCenterSector;
    Vec3_t OldWorldPos;
    float fOldRadius;
} Tws_t;

// One sphere touching one sector (24 bytes).
typedef struct TwsIntersect_s
{
    Link_t SectorLink; // in the sector's list (and the free list)
    Link_t TwsLink;    // in the sphere's list
    ref32_t<WorldSector_t> pSector;
    ref32_t<Tws_t> pTws;
} TwsIntersect_t;

// Called for each crossed connection with tripwires: direction 1 forward, 0 backward.
typedef void (*WorldTripwireFcn_t)(WorldConnection_t* connection, int direction);

#define WORLD_LIGHT_RENDER_SAMPLED 0x2 // light-render flag: faded by the light sampled where it stands

extern WorldBlock_t* World_pWorld;
extern Mesh3d_t* World_pMesh;
extern uint32_t World_nSectors, World_nEdges, World_nConnections, World_nInstances, World_nWaterfalls;
extern WorldSector_t* World_pSectors;
extern WorldEdge_t* World_pEdges;
extern WorldConnection_t* World_pConnections;
extern WorldInstance_t* World_pInstances;
extern void* World_pWaterfalls;
extern uint32_t World_nParticleTypes, World_nParticleEmitters, World_nSoundEmitters, World_nGlowCards;
extern void** World_ppParticleTypes;
extern void* World_pParticleEmitters;
extern void* World_pSoundEmitters;
extern LightGlowCard_t* World_pGlowCards;
extern WorldSectorCache_t* World_pSectorCache;
extern int World_bFreeze;
// Intersect records in use.
extern int Tws_nIntersectsInUse;
// Diagnostics (printf-like); prints nothing unless replaced.
extern void (*World_pfnPrint)(const char* format, ...);

// What the last draw drew: the sector drawn from, its display list in use and the list's length.
extern WorldSector_t* World_pDisplaySector;
extern ref32_t<WorldSector_t>* World_ppDisplayList;
extern uint32_t World_nDisplayCount;
// Sectors that entered and left the drawn list at the last draw.
extern WorldSector_t* World_apSectorsAddedThisFrame[WORLD_MAX_DISPLAY];
extern uint32_t World_nSectorsAddedThisFrame;
extern WorldSector_t* World_apSectorsRemovedThisFrame[WORLD_MAX_DISPLAY];
extern uint32_t World_nSectorsRemovedThisFrame;
// The white saturation the world is drawn with.
extern float World_fWhiteSat;

// No world, the loader's world-block check installed; 1.
int world_ModuleInit(void);
// 1 when every count of the block at object (size bytes) fits and every pointer lands on a record of its
// array inside the object; else 0 with a diagnostic naming it. The terrain mesh is checked by the mesh's own
// check. A path network that fails its own check (paths_ValidateNetwork) is dropped from the block, which
// then loads without paths.
int world_ValidateBlock(const void* object, unsigned size, const char* name);
// Attaches a loaded block: the counts and pointers, the particle type table, the sector cache, the tracking
// spheres' pool, world objects and lights. 1 attached; 0 (nothing attached) when memory is short.
int world_Attach(WorldBlock_t* block);
// Releases the attached world; nothing when none is attached.
void world_Deattach(void);
// Builds every sector's cache; the free size of system memory.
unsigned world_ComputeSectorCacheInfo(void);
// Works out every sector's start and end height and their difference.
void world_ComputeSectorHeightInfo(void);
// The next sector scan key.
uint32_t world_GetSectorScanKey(void);
// 1 when (x, z) lies in the sector's outline.
int world_IsPointInSector(const WorldSector_t* sector, float x, float z);
// 1 when the circle touches the sector's outline.
int world_IsCircleInSector(const WorldSector_t* sector, float x, float z, float r);
// The sector holding (x, z): searched around hint first, then among all; NULL when none does.
WorldSector_t* world_FindSectorContainingPoint(WorldSector_t* hint, float x, float z);
// The sector holding (x, z) within depth connections of sector, or NULL.
WorldSector_t* world_FindSurroundingSectorIntersectingPoint(float x, float z, int depth,
                                                            WorldSector_t* sector);
// 1 when target is within depth connections of start (the caller takes a fresh scan key first).
int world_TestSectorInPath(WorldSector_t* target, WorldSector_t* start, int depth);
// 0 at the leading side .. 1 at and beyond the trailing side.
float world_CalcUnitPercentageIntoSector(const WorldSector_t* sector, float x, float z);
// Intersects the sphere with every sector its circle touches; the number.
int world_BuildTwsIntersectList(Tws_t* tws);
// Moves the sphere's centre sector and its intersections to its current position.
void world_UpdateTwsIntersectList(Tws_t* tws, WorldSector_t* hint);
// Calls fn for the connections with tripwires crossed going from one sector to another.
void world_CallTripwires(WorldSector_t* from, WorldSector_t* to, WorldTripwireFcn_t fn);

// ---- Drawing and sector lighting ----

// Stores the white saturation the world is drawn with.
void world_SetWhiteSat(float value);
// Forgets the drawn list and the last draw's sectors (at attach and detach): the next draw adds every sector.
void world_ClearDisplayLists(void);
// Draws the world seen from the sector by the view direction's display list; NULL draws nothing. The second
// argument is not read.
void world_DrawSectorViewDir(WorldSector_t* sector, int unused);
// Fog of the sector's edges blended at (x, z), or fog off; 1 when a fogged edge carries edge flag 8.
int world_SetFog(WorldSector_t* sector, float x, float z);
// Adds the world lights touching the sector to the light frame; those of mesh (when given) only when they
// light their owner, and on the terrain mesh not those kept off the terrain.
void world_BuildSectorLightList(WorldSector_t* sector, const Mesh3d_t* mesh);
// The object ambient (and celestial light unless ambientOnly) for a thing at (x, z) in the sector.
void world_BuildObjectAmbientAndCelestials(WorldSector_t* sector, float x, float z, int ambientOnly);
// The ambient blended at t (0 leading .. 1 trailing) across the sector; 1 when a light was set.
int world_BuildObjectAmbient(const WorldSectorCache_t* cache, float t);
// The celestial light blended at t across the sector, added to the light frame; 1 when added.
int world_BuildObjectCelestial(const WorldSectorCache_t* cache, float t);
// Links every sector cache to the object lights of its sector and of the sector after it.
void world_ComputeObjectSectorLightInfo(void);
// One world light per light definition of the terrain mesh, from system memory, in the sectors it reaches.
void world_BuildTerrainLights(void);
// worldob_Draw for each object touching the sector without flag 0x80000 (the first pass).
void world_DrawObjectsInSector(WorldSector_t* sector);
// worldob_Draw for each object touching the sector with flag 0x80000 (the second pass).
void world_DrawObjectsInSector2ndPass(WorldSector_t* sector);
// waterfall_Draw for each waterfall touching the sector.
void world_DrawWaterfallsInSector(WorldSector_t* sector);
// Frees every spark cluster of the sector.
void world_FreeSparksInSector(WorldSector_t* sector);
// Draws the sector's spark clusters, freeing finished ones (all of them when the sector was not drawn).
void world_DrawSparksInSector(WorldSector_t* sector);
// Draws the spark clusters of the objects touching the sector that were drawn this frame.
void world_DrawObjectSparksInSector(WorldSector_t* sector);
// The sectors of list (count of them) that the previous list lacked, and those it had that list lacks.
void world_BuildDeltaSectorList(ref32_t<WorldSector_t>* list, uint32_t count);
// Releases the sound emitters, skid chains and sparks of the removed sectors; flags the added sectors'
// sound emitters.
void world_WalkSectorLists(void);

// Takes the pool of intersect records from system memory at attach, or rebuilds it; 0 when short.
int tws_InitSystem(void);
// Drops the pool of intersect records (it goes with the world's system memory).
void tws_Free(void);
// Makes a tracking sphere for owner of intersect type, touching no sector yet.
void tws_Init(Tws_t* tws, void* owner, int type);
// Intersects the sphere with the sector; NULL when the pool is used up.
TwsIntersect_t* tws_CreateIntersect(Tws_t* tws, WorldSector_t* sector);
// Returns the record to the pool; the number in use.
int tws_DeleteIntersect(TwsIntersect_t* record);
// Returns every record of the sphere to the pool.
void tws_DeleteIntersectListFromTws(Tws_t* tws);
// Moves the sphere's sector records to its current place and radius.
void tws_Update(Tws_t* tws);
// 0 when the sphere has not moved or changed its radius, else updates it and returns 1.
int tws_UpdateIfModified(Tws_t* tws);

static_assert(sizeof(WorldStart_t) == 20, "a start record is 20 bytes");
static_assert(sizeof(WorldEdge_t) == 68, "an edge is 68 bytes");
static_assert(sizeof(WorldConnection_t) == 32, "a connection is 32 bytes");
static_assert(sizeof(WorldTripWire_t) == 16, "a tripwire is 16 bytes");
static_assert(sizeof(WorldInstance_t) == 52, "an instance is 52 bytes");
static_assert(sizeof(WorldSector_t) == 268, "a sector is 268 bytes");
static_assert(sizeof(WorldSectorCache_t) == 548, "a sector cache is 548 bytes");
static_assert(sizeof(TwsIntersect_t) == 24, "an intersect record is 24 bytes");
static_assert(sizeof(WorldLightDef_t) == 60, "a sector light is 60 bytes");
static_assert(__builtin_offsetof(WorldBlock_t, nSectors) == 324, "the counts start at 324");
static_assert(__builtin_offsetof(WorldBlock_t, pSectors) == 376, "the arrays start at 376");
static_assert(__builtin_offsetof(WorldBlock_t, CollGrid) == 412, "the grid sits at 412");
static_assert(__builtin_offsetof(WorldBlock_t, pPathSectors) == 456, "the path network sits at 456");
static_assert(__builtin_offsetof(WorldBlock_t, pPlantData) == 504, "the plant data sits at 504");
static_assert(__builtin_offsetof(WorldBlock_t, nParticleTypes) == 516, "the particles sit at 516");
static_assert(__builtin_offsetof(WorldBlock_t, nGlowCards) == 548, "the glow cards sit at 548");
static_assert(__builtin_offsetof(WorldBlock_t, TerrainMesh) == WORLD_MESH_OFFSET, "the terrain mesh at 556");
