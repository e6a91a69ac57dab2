// World objects: the things that stand or move in the world apart from the terrain.
//
// World objects: things that stand or move in the world apart from the terrain, their list, the per-frame
// work walk, the tracking spheres that keep them in their sectors, and the world lights attached to them.
#pragma once

#include "platform/sys/ref32.h"
#include "vornt/engine3d/motion.h"
#include "vornt/base/vecmath.h"
#include "vornt/engine3d/world.h"

#include <cstdint>

// World-object flag bits (nFlags).
#define WORLDOB_FLAG_INACTIVE 0x1
#define WORLDOB_FLAG_NO_DRAW 0x2
#define WORLDOB_FLAG_TRIPWIRES 0x4
#define WORLDOB_FLAG_AT_REST 0x10
#define WORLDOB_FLAG_FACE_VIEWER 0x20
#define WORLDOB_FLAG_INSTANCE_MARK 0x40 // from instance flag 0x20
#define WORLDOB_FLAG_LIGHT_SENSOR 0x100
#define WORLDOB_FLAG_ACTIVATION 0x400
#define WORLDOB_FLAG_LOD_RECEIVER 0x1000
#define WORLDOB_FLAG_NO_BODY 0x2000
#define WORLDOB_FLAG_NO_WORK 0x4000
#define WORLDOB_FLAG_LIGHT_RENDERS 0x40000
#define WORLDOB_FLAG_SECOND_PASS 0x80000
#define WORLDOB_FLAG_NO_GLOW_CARDS 0x80000000u

// Definition flag bits of a world light (copied from its mesh light definition).
#define WORLDLT_DEF_AT_OBJECT 0x1
#define WORLDLT_DEF_LIGHTS_OWNER 0x2
#define WORLDLT_DEF_LIGHT_FLAG_2 0x4
#define WORLDLT_DEF_LIGHT_FLAG_4 0x8
#define WORLDLT_DEF_HAS_RENDER 0x10
#define WORLDLT_DEF_LIGHT_FLAG_0x10 0x20
#define WORLDLT_DEF_NOT_TERRAIN 0x40

#define WORLDOB_DYNAMIC_COUNT 100 // activation-made objects at once
#define WORLDOB_DYNAMIC_SIZE 304  // the size of an activation record
#define WORLDLT_POOL_COUNT 200    // world lights at once

typedef struct _WorldOb_s WorldOb_t;
typedef void (*WorldObFcn_t)(WorldOb_t* ob);

// A point or spot light attached to a world object or the terrain, tracked through the sectors (276 bytes).
typedef struct WorldLight_s
{
    Light_t Light;
    ref32_t<void> pOwner; // the world object, or the terrain mesh
    Tws_t Tws;            // intersect type light, owner = this light
    uint8_t nDefFlags;
    uint8_t anPad[3];
    Vec3_t MeshspacePos;
    Vec3_t MeshspaceDir;
    Link_t Link; // in the owner's light list or the free list
} WorldLight_t;

struct _WorldOb_s
{
    uint32_t nFlags;
    uint16_t nUserId;
    uint16_t nUserArg2;
    uint32_t nUserArg;
    ref32_t<Mesh3d_t> pMesh;
    ref32_t<void> pUserObject;
    ref32_t<Motion_t> pMotion;
    ref32_t<void> pCollisionData;
    ref32_t<struct _WorldColl_s> pWorldColl;
    LinkRoot_t LightList; // WorldLight_t through their link
    ARGBf_t SensedLight;
    Vec3_t SensorPos, SensorDir;
    Orient_t Orient;
    float fScale;
    Vec3_t ModelBoundCenter;
    float fModelBoundRadius;
    Tws_t Tws;
    uint32_t nGameFrameDrawn;
    Link_t Link; // in Worldob_List
    LinkRoot_t SparkClusterList;
    ref32fn_t<WorldObFcn_t> pWorkFcn;
    ref32fn_t<WorldObFcn_t> pDrawFcn;
    ref32_t<WorldInstance_t> pInstance;
    ref32_t<void> pWindCookie;
};

// The emitters of an instance's object sound data (the data's head; the rest belongs to the track content).
typedef struct ObjectSoundEmitters_s
{
    uint16_t nEmitters;
    uint16_t nReserved;
    ref32_t<struct SoundEmitter_s> pEmitters; // nEmitters records of 212 bytes
} ObjectSoundEmitters_t;

// The game's tripwire handler: the object crossing, the connection, 1 forward or 0 backward.
typedef int (*WorldObTripwireFcn_t)(WorldOb_t* ob, WorldConnection_t* connection, int direction);
// Called for each world light made from a mesh's light definition.
typedef void (*WorldLtCreationFcn_t)(WorldLight_t* light, Mesh3d_t* mesh, Mesh3dLightDef_t* def);

extern LinkRoot_t Worldob_List;
extern WorldObTripwireFcn_t Worldob_pTripwireCallbackFcn;
extern WorldLtCreationFcn_t WorldLt_pCreationCallbackFcn;
extern LinkRoot_t Worldlt_FreeList;
extern int WorldOb_bDrawCollision;
extern void* WorldOb_pWorldCollToDraw;
// Diagnostics (printf-like); prints nothing unless replaced.
extern void (*Worldob_pfnPrint)(const char* format, ...);

// Private transforms set, no tripwire handler, an empty list; 1.
int worldob_ModuleInit(void);
// At world attach: an empty list and the pool of dynamic objects.
void worldob_InitSystem(void);
// A record of the dynamic pool, or NULL when it is used up (or not made).
void* worldob_DynamicAlloc(void);
// Returns a record to the dynamic pool.
void worldob_DynamicFree(void* record);
// Clears ob to an inactive-free, mesh-less object at the origin; ob.
WorldOb_t* worldob_Init(WorldOb_t* ob);
// worldob_Init with the mesh and its bounds; ob.
WorldOb_t* worldob_InitMesh(WorldOb_t* ob, Mesh3d_t* mesh);
// The model bound from the mesh's bounding sphere.
void worldob_InitBoundsFromMesh(WorldOb_t* ob, const Mesh3d_t* mesh);
// Lists ob (in sector when given) and attaches its mesh's lights; 1, or 0 when the light pool ran out.
int worldob_Add(WorldOb_t* ob, WorldSector_t* sector);
// Unlists ob, takes it out of the sectors and frees its lights; its memory stays the caller's.
void worldob_Delete(WorldOb_t* ob);
// worldob_Delete for every listed object.
void worldob_Free(void);
// Every active listed object's work function, then ticks steps of its rigid body.
void worldob_CallAllWorkFcns(int ticks);
// Draws ob once this frame (unless inactive, or hidden without a light sensor) with the lights and the
// sector's ambient and celestial light where it stands, then works its object sound emitters.
void worldob_Draw(WorldOb_t* ob);
// Draws ob in its pose on the current lights: facing the viewer, its light sensor, its draw function or
// mesh, its glow cards and light renders.
void worldob_DrawObject(WorldOb_t* ob);
// Moves the object sound emitters of ob's instance to its pose and works them; their number, 0 when none.
int obsound_WorkObjectSoundEmitters(WorldOb_t* ob);
// Moves ob's sphere to its pose (always when force); the number of sectors it touches.
int worldob_UpdateTrackingWorldSphere(WorldOb_t* ob, int force);
// Fires the tripwires between two sectors for ob.
void worldob_CallTripwires(WorldOb_t* ob, WorldSector_t* from, WorldSector_t* to);
// The game handler's answer for the current tripwire object, 0 when none is installed.
int worldob_TripwireCallback(WorldConnection_t* connection, int direction);
// The attached light with this id, or NULL.
WorldLight_t* worldob_FindLightId(WorldOb_t* ob, uint32_t id);
// Attaches a light for each of the mesh's definitions; 1, or 0 when the pool ran out.
int worldob_AttachLightsFromMesh(WorldOb_t* ob, Mesh3d_t* mesh);
// Returns every attached light to the pool.
void worldob_DeleteLights(WorldOb_t* ob);
// Offers the lights touching ob's sectors to the mesh lighting.
void worldob_BuildLightList(WorldOb_t* ob);
// The light an object is drawn with in the current light frame: its lights, and its sector's ambient and
// celestial light where it stands (full white outside every sector).
void worldob_BuildObjectLighting(WorldOb_t* ob);
// Moves the attached lights of every active object to its pose.
void worldob_TransformAllObjectLights(void);

// No creation callback; 1.
int worldlt_ModuleInit(void);
// At world attach: the light pool and its free list.
void worldlt_InitSystem(void);
// At world detach: the free list rebuilt over the same memory.
void worldlt_Free(void);
// The head of the free list, or NULL.
WorldLight_t* worldlt_GetLightFromFreePool(void);
// Takes the light out of the world and back to the free list.
void worldlt_ReturnLightToFreePool(WorldLight_t* light);
// Owner stored, a fresh light sphere.
void worldlt_Init(WorldLight_t* light, void* owner);
// Takes the light's sphere out of its sectors.
void worldlt_DeleteLightFromWorld(WorldLight_t* light);
// The light flags a light definition's flags set: 4, 8 and 0x20 set 2, 4 and 0x10.
uint8_t worldlt_LightFlagsOfDef(unsigned defFlags);
// The sphere moved to the light; 1 when its sectors were recomputed.
int worldlt_UpdateTWS(WorldLight_t* light);

static_assert(sizeof(Tws_t) == 68, "a tracking sphere is 68 bytes");
static_assert(sizeof(WorldLight_t) == 276, "a world light is 276 bytes");
static_assert(__builtin_offsetof(WorldLight_t, Link) == 268, "a world light's link sits at 268");
static_assert(sizeof(WorldOb_t) == 268, "a world object is 268 bytes");
static_assert(__builtin_offsetof(WorldOb_t, Link) == 228, "a world object's link sits at 228");
