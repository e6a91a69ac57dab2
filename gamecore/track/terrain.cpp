// Terrain: the track attach, placed objects, starts and detach.
//
// Terrain: the game's object-type table, the track attach in its fixed order, the placed objects turned into
// world objects or activation records, the racers' starts and the detach.
#include "gamecore/track/terrain.h"

#include "gamecore/track/gamecoll.h"
#include "gamecore/track/cardanim.h"
#include "gamecore/track/genanim.h"
#include "gamecore/track/destruct.h"
#include "gamecore/track/obstruct.h"
#include "gamecore/track/plant.h"
#include "gamecore/track/strobe.h"
#include "gamecore/track/kinai.h"
#include "gamecore/track/powerup.h"
#include "gamecore/track/weather.h"
#include "gamecore/track/nusky.h"
#include "gamecore/physics/physics.h"
#include "gamecore/physics/surface.h"
#include "gamecore/track/tracks.h"
#include "gamecore/track/tripwire.h"
#include "vornt/base/dbgprint.h"
#include "vornt/engine3d/motion.h"
#include "vornt/base/obsys.h"
#include "vornt/engine3d/paths.h"
#include "vornt/engine3d/puddle.h"
#include "vornt/engine3d/scissor.h"
#include "vornt/engine3d/skid.h"
#include "vornt/engine3d/spark.h"
#include "vornt/base/sysmem.h"
#include "vornt/engine3d/viewport.h"
#include "vornt/engine3d/waterfall.h"
#include "vornt/engine3d/worldob.h"

#include <cstring>

#define TERRAIN_SKID_CHAINS 384
#define TERRAIN_SKID_SEGMENTS 1024
#define TERRAIN_SKID_SPACING 1.0f
#define TERRAIN_SPARK_CLUSTERS 256
#define TERRAIN_BODY_GRAVITY -200.0f
#define TERRAIN_ACTIVATION_WORD 0x2000 // activation class 1 for kinematic and destructible instances
#define TERRAIN_ACTIVATION_KEEP 0x3FF  // the activation word's bits an instance keeps

// clang-format off
const WobTableEntry_t terrain_WobTable[TERRAIN_NUM_TYPES] = {
    // flags work              draw              init                     inst -> immd             immd -> dynamic             dynamic -> immd             spare
    { 0, nullptr,           nullptr,          nullptr,                 nullptr,                 nullptr,                    nullptr,                    nullptr },
    { 1, nullptr,           nullptr,          kinai_alloc_ai_instance, actsys_instToImmdFunc,   kinai_AllocDynamicFromImmd, kinai_AllocImmdFromDynamic, nullptr },
    { 0, powerup_Work,      powerup_Draw,     powerup_Init,            nullptr,                 nullptr,                    nullptr,                    nullptr },
    { 0, nullptr,           cardanim_Draw,    cardanim_AllocInstance,  nullptr,                 nullptr,                    nullptr,                    nullptr },
    { 0, obstruct_Work,     nullptr,          obstruct_Init,           nullptr,                 nullptr,                    nullptr,                    nullptr },
    { 0, nullptr,           nullptr,          puddle_Add,              nullptr,                 nullptr,                    nullptr,                    nullptr },
    { 0, strobe_Work,       strobe_Draw,      strobe_Init,             nullptr,                 nullptr,                    nullptr,                    nullptr },
    { 0, destruct_Work,     destruct_Draw,    destruct_Init,           destruct_instToImmdFunc, destruct_ImmdToDynamic,     destruct_DynamicToImmd,     nullptr },
    { 0, nullptr,           genanim_Draw,     genanim_Init,            genanim_instToImmdFunc,  genanim_ImmdToDynamic,      genanim_DynamicToImmd,      nullptr },
    { 0, weather_WorkCloud, weather_DrawCloud, weather_InitCloud,      nullptr,                 nullptr,                    nullptr,                    nullptr },
};
// clang-format on

char Terrain_szTrackName[12];
int Terrain_bWorldAttached;
int Terrain_nCurrentTrack = -1;
TerrainHooks_t Terrain_Hooks;

int terrain_ModuleInit(void)
{
    terrain_Reset();
    return 1;
}

void terrain_Reset(void)
{
    Terrain_bWorldAttached = 0;
    Terrain_szTrackName[0] = '\0';
}

void terrain_Viewport(void)
{
    viewport_InitToFullScreen(TERRAIN_FAR_Z, TERRAIN_FOV);
    scissor_SetToViewport();
}

int terrain_Attach(int track)
{
    if (track < 0 || track >= RACE_NUM_TRACKS)
        return 0;
    const struct _TrackInfo_s* t = &Tracks_aInfo[track];
    const char letter = t->cTexChar;
    paths_Reset();
    tracks_LoadWaterTextures(track);
    destruct_TrackInit(letter);
    // Without its world block there is no track to race on.
    if (!terrain_Load(t->pszTrackObName))
        return 0;
    terrain_LoadWaterfalls();
    tripwire_Reset();
    surface_SetSurfaceGroup(1);
    surface_LoadTrack(letter);
    physics_InitWheelSurfaceTypeInfo();
    skid_Init(TERRAIN_SKID_CHAINS, TERRAIN_SKID_SEGMENTS, TERRAIN_SKID_SPACING);
    spark_Init(TERRAIN_SPARK_CLUSTERS);
    nusky_SetSky(nusky_LoadTrack(letter));
    if (Terrain_Hooks.pfnLoadCheckPoints)
        Terrain_Hooks.pfnLoadCheckPoints(letter);
    if (t->pInit && !t->pInit())
        dbgprint_Printf("Track init function failure!\n");
    if (Terrain_Hooks.pfnLoadCameras)
        Terrain_Hooks.pfnLoadCameras(1, letter);
    if (Terrain_Hooks.pfnInitConfinement)
        Terrain_Hooks.pfnInitConfinement();
    terrain_Viewport();
    Terrain_nCurrentTrack = track;
    return 1;
}

int terrain_Load(const char* worldObjectName)
{
    strncpy(Terrain_szTrackName, worldObjectName, sizeof Terrain_szTrackName - 1);
    Terrain_szTrackName[sizeof Terrain_szTrackName - 1] = '\0';
    WorldBlock_t* block = (WorldBlock_t*)obsys_Load(worldObjectName);
    if (!block || !actsys_ModuleInit((int)block->nSectors, terrain_WobTable, TERRAIN_NUM_TYPES))
    {
        dbgprint_Printf("Terrain: world %s is missing\n", worldObjectName);
        Terrain_szTrackName[0] = '\0';
        return 0;
    }
    cardanim_AllocBaseAnims();
    if (!world_Attach(block))
    {
        Terrain_szTrackName[0] = '\0';
        return 0;
    }
    Terrain_bWorldAttached = 1;
    if (block->nPathSectors)
    {
        paths_CalcEdgeAngles((PathEdge_t*)block->pPathEdges, (int)block->nPathEdges);
        paths_FixWrongNullPointers((PathSector_t*)block->pPathSectors, (int)block->nPathSectors);
        paths_TrackPathSet((PathSector_t*)block->pPathSectors, (int)block->nPathSectors, 0);
    }
    plant_Init(block->pPlantData);
    skid_Init(0, 0, 0);
    kinai_Reset();
    kin_RegisterModels();
    terrain_LoadObjects(0);
    return 1;
}

void terrain_LoadWaterfalls(void)
{
    for (uint32_t i = 0; i < World_nWaterfalls; i++)
    {
        const char* r = (const char*)World_pWaterfalls + TERRAIN_WATERFALL_SIZE * i;
        uint32_t kind, type;
        Vec3_t pos, dir;
        float width, height;
        memcpy(&kind, r, 4);
        memcpy(&pos, r + 8, sizeof pos);
        memcpy(&width, r + 20, 4);
        memcpy(&height, r + 24, 4);
        memcpy(&dir, r + 28, sizeof dir);
        memcpy(&type, r + 40, 4);
        if (kind == 0)
            waterfall_InitInstance(&pos, width, height, &dir, type);
    }
}

void terrain_LoadObjects(int arg)
{
    for (uint32_t i = 0; i < World_nInstances; i++)
    {
        WorldInstance_t* instance = &World_pInstances[i];
        if (instance->id == TERRAIN_TYPE_KINEMATIC || instance->id == TERRAIN_TYPE_DESTRUCTIBLE)
        {
            instance->flags |= TERRAIN_INST_ACTIVATION;
            instance->args2 =
                (uint16_t)((instance->args2 & TERRAIN_ACTIVATION_KEEP) | TERRAIN_ACTIVATION_WORD);
        }
        terrain_LoadInstance(instance, arg);
    }
}

// The instance becomes plain static scenery.
static void _MakeStatic(WorldInstance_t* instance)
{
    instance->flags &= (uint16_t)~TERRAIN_INST_ACTIVATION;
    instance->id = TERRAIN_TYPE_SCENERY;
}

// The activation record of an activation-managed instance filed in its sector: 1, or 0 (the instance made
// static) when it cannot be managed. A kinematic figure has no mesh of its own here (NULL): its model has.
static int _FileForActivation(WorldInstance_t* instance, const Mesh3d_t* mesh)
{
    if (mesh && !mesh->pCollSphereList && (instance->flags & TERRAIN_INST_COLLIDES))
    {
        dbgprint_Printf("terrain_LoadInstance: Mesh has no collision sphere list, making static...\r\n");
        _MakeStatic(instance);
        return 0;
    }
    WorldSector_t* sector = world_FindSectorContainingPoint(nullptr, instance->pos.p[0], instance->pos.p[2]);
    ActsysInstToImmdFcn_t toImmd = terrain_WobTable[instance->id].pInstToImmdFcn;
    ActsysImmd_t* record = sector && toImmd ? toImmd(instance) : nullptr;
    if (!record)
    {
        dbgprint_Printf("terrain_LoadInstance: Dynamic object is not in world, making static...\r\n");
        _MakeStatic(instance);
        return 0;
    }
    record->Head.nSector = (int16_t)(sector - World_pSectors);
    actsys_Add(record, record->Head.nSector);
    return 1;
}

// A rigid body for the object, from the box of its mesh's bound at the instance's scale and mass; none when
// the object has one or memory is short.
static void _AddBody(WorldOb_t* ob, const WorldInstance_t* instance)
{
    if (ob->pMotion || !ob->pMesh)
        return;
    Motion_t* body = (Motion_t*)sysmem_fSafeAllocAndZero(sizeof(Motion_t));
    if (!body)
        return;
    Mtx3_t tensor;
    const float s = instance->scale, half = 0.5f * instance->mass;
    motion_ComputeInertiaTensorForMeshBoundWithScale(&tensor, ob->pMesh, s, s, s, half, half);
    motion_InitializeBody(body, &ob->Orient, &tensor, instance->mass, 0, TERRAIN_BODY_GRAVITY);
    ob->pMotion = body;
    ob->nFlags &= ~WORLDOB_FLAG_NO_BODY;
}

int terrain_LoadInstance(WorldInstance_t* instance, int arg)
{
    (void)arg;
    // A kinematic instance's mesh word is the key of its model, never a mesh: it lives only under activation.
    if (instance->id == TERRAIN_TYPE_KINEMATIC && kin_FindModel(instance->mesh))
        return (instance->flags & TERRAIN_INST_ACTIVATION) && _FileForActivation(instance, nullptr);
    // The mesh word of an archive's instance is trusted only when it is a mesh the loader loaded.
    Mesh3d_t* mesh = instance->mesh && obsys_IsObjectData(instance->mesh, 'G') ? instance->mesh : nullptr;
    if (!mesh)
        return 0;
    if (instance->id >= TERRAIN_NUM_TYPES)
    {
        dbgprint_Printf("Out of range object id %d, skipping...\r\n", (int)instance->id);
        return 0;
    }
    if ((instance->flags & TERRAIN_INST_ACTIVATION) && _FileForActivation(instance, mesh))
        return 1;

    // Static: a permanent world object, or the type's own thing for a row with flags.
    if (instance->id == TERRAIN_TYPE_KINEMATIC)
        return 0;
    const WobTableEntry_t* row = &terrain_WobTable[instance->id];
    if (row->nFlags)
    {
        if (row->pInitFcn)
            row->pInitFcn((WorldOb_t*)(void*)mesh, instance);
        return 1;
    }
    WorldOb_t* ob = (WorldOb_t*)sysmem_fSafeAllocAndZero(sizeof(WorldOb_t));
    if (!ob)
        return 0;
    actsys_StdWOBInit(ob, instance, 1);
    if (row->pInitFcn)
        row->pInitFcn(ob, instance);
    ob->pInstance = instance;
    if (instance->flags & TERRAIN_INST_RIGID_BODY)
        _AddBody(ob, instance);
    // An object whose collision could not be built stays out of the world.
    if ((instance->flags & TERRAIN_INST_COLLIDES) &&
        !gamecoll_BuildCollisionObjectFromInstance(ob, instance, 0))
        return 1;
    worldob_Add(ob, nullptr);
    return 1;
}

void terrain_SetStartPositions(Racer_t* racer, int n)
{
    if (!Terrain_bWorldAttached || !World_pWorld)
    {
        dbgprint_Printf("!!!!!! NO TRACK LOADED !!!!!!\n");
        return;
    }
    if (!World_pWorld->nStarts)
    {
        dbgprint_Printf("!!!!!! NO STARTS SET UP IN TRACK !!!!!!\n");
        return;
    }
    const unsigned start = (uint8_t)n;
    // A start the track does not have places nothing: its record would be read from beyond the starts.
    if (start >= World_pWorld->nStarts || !racer)
    {
        dbgprint_Printf("Terrain: no start %u for the racer\n", start);
        return;
    }
    const WorldStart_t* s = &World_pWorld->aStart[start];
    racer->pPlaceSector = &World_pSectors[s->nSector];
    if (racer->pWorldOb)
    {
        racer->pWorldOb->Orient.Pos = s->Pos;
        orient_BuildRotYXZ(&racer->pWorldOb->Orient, s->nYaw, 0, 0);
    }
}

void terrain_Done(void)
{
    if (Terrain_bWorldAttached)
    {
        world_Deattach();
        Terrain_bWorldAttached = 0;
        Terrain_szTrackName[0] = '\0';
    }
    kinai_Reset();
    kin_ResetModels();
    paths_Reset();
    skid_Reset();
    spark_Reset();
    tripwire_TurnSystemOff();
    Terrain_nCurrentTrack = -1;
}
