// Game collision objects: tables, handlers, builders and responses.
//
// Game collision objects: the id and class tables, the handler matrix, the builders of collision objects and
// the plain objects' responses to objects and to the terrain.
#include "gamecore/track/gamecoll.h"

#include "gamecore/framework/racer.h"
#include "gamecore/physics/physcoll.h"
#include "gamecore/physics/physics.h"
#include "gamecore/physics/surface.h"
#include "gamecore/track/damage.h"
#include "gamecore/track/powerup.h"
#include "gamecore/track/trucks.h"
#include "vornt/base/sysmem.h"
#include "vornt/base/vecmath.h"
#include "vornt/engine3d/mesh3d.h"
#include "vornt/engine3d/motion.h"
#include "vornt/sound/sound.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

// Default printer, so Gamecoll_pfnPrint can be called before anyone sets it.
static void _PrintNothing(const char*, ...) {}
void (*Gamecoll_pfnPrint)(const char* format, ...) = _PrintNothing;

// The ids and their names.
// clang-format off
static const GameCollId_t _aGameCollId[GAMECOLL_NUM_IDS] = {
    { 0, {'N','O','N','E','_','_','_','_'}}, { 1, {'S','M','L','N','I','T','R','O'}},
    { 2, {'M','E','D','N','I','T','R','O'}}, { 3, {'L','R','G','N','I','T','R','O'}},
    { 4, {'S','F','L','T','N','T','R','O'}}, { 5, {'M','F','L','T','N','T','R','O'}},
    { 6, {'L','F','L','T','N','T','R','O'}}, { 7, {'S','E','X','T','N','T','R','O'}},
    { 8, {'M','E','X','T','N','T','R','O'}}, { 9, {'L','E','X','T','N','T','R','O'}},
    {10, {'S','M','S','P','K','T','I','R'}}, {11, {'M','D','S','P','K','T','I','R'}},
    {12, {'L','G','S','P','K','T','I','R'}}, {13, {'S','F','L','T','S','T','I','R'}},
    {14, {'M','F','L','T','S','T','I','R'}}, {15, {'L','F','L','T','S','T','I','R'}},
    {16, {'S','E','X','T','S','T','I','R'}}, {17, {'M','E','X','T','S','T','I','R'}},
    {18, {'L','E','X','T','S','T','I','R'}}, {19, {'H','U','M','R','A','C','E','R'}},
    {20, {'A','I','_','R','A','C','E','R'}}, {21, {'S','M','H','A','Y','B','A','L'}},
    {22, {'L','G','H','A','Y','B','A','L'}}, {23, {'B','A','R','R','E','L','_','_'}},
    {24, {'P','Y','L','O','N','_','_','_'}}, {25, {'H','2','0','_','W','A','L','L'}},
    {26, {'S','P','A','R','T','I','R','E'}}, {27, {'B','R','K','F','E','N','C','E'}},
    {28, {'W','R','E','C','K','_','_','_'}}, {29, {'P','A','R','T','S','_','_','_'}},
};

// The class records by id.
//                                                  flags  id  kind group level spare impulse restit. spin
static const SysCollInfo_t _aGlobalSysCollInfo[GAMECOLL_NUM_IDS] = {
    {0x00,  0, 255, 255, 0, 0, 0.00f, 0.00f, 0.00f},
    {0x10,  1,   4, 255, 2, 0, 0.00f, 0.00f, 0.00f}, {0x10,  2,   4, 255, 2, 0, 0.00f, 0.00f, 0.00f},
    {0x10,  3,   4, 255, 2, 0, 0.00f, 0.00f, 0.00f}, {0x10,  4,   4,   1, 2, 0, 0.00f, 0.00f, 0.00f},
    {0x10,  5,   4,   1, 2, 0, 0.00f, 0.00f, 0.00f}, {0x10,  6,   4,   1, 2, 0, 0.00f, 0.00f, 0.00f},
    {0x00,  7,   4,   2, 2, 0, 0.00f, 0.00f, 0.00f}, {0x00,  8,   4,   2, 2, 0, 0.00f, 0.00f, 0.00f},
    {0x00,  9,   4,   2, 2, 0, 0.00f, 0.00f, 0.00f}, {0x10, 10,   4, 255, 2, 0, 0.00f, 0.00f, 0.00f},
    {0x10, 11,   4, 255, 2, 0, 0.00f, 0.00f, 0.00f}, {0x10, 12,   4, 255, 2, 0, 0.00f, 0.00f, 0.00f},
    {0x10, 13,   4,   1, 2, 0, 0.00f, 0.00f, 0.00f}, {0x10, 14,   4,   1, 2, 0, 0.00f, 0.00f, 0.00f},
    {0x10, 15,   4,   1, 2, 0, 0.00f, 0.00f, 0.00f}, {0x00, 16,   4,   2, 2, 0, 0.00f, 0.00f, 0.00f},
    {0x00, 17,   4,   2, 2, 0, 0.00f, 0.00f, 0.00f}, {0x00, 18,   4,   2, 2, 0, 0.00f, 0.00f, 0.00f},
    {0x01, 19,   2, 255, 5, 0, 0.85f, 0.10f, 0.20f}, {0x01, 20,   3, 255, 4, 0, 0.85f, 0.10f, 0.20f},
    {0x01, 21,   0, 255, 3, 0, 0.90f, 0.05f, 0.03f}, {0x01, 22,   0, 255, 3, 0, 0.75f, 0.03f, 0.02f},
    {0x01, 23,   0, 255, 3, 0, 0.90f, 0.10f, 0.03f}, {0x01, 24,   0, 255, 3, 0, 0.95f, 0.15f, 0.02f},
    {0x01, 25,   0, 255, 3, 0, 0.95f, 0.25f, 0.10f}, {0x01, 26,   0, 255, 3, 0, 0.90f, 0.08f, 0.07f},
    {0x01, 27,   0, 255, 2, 0, 0.60f, 0.03f, 0.02f}, {0x07, 28,   0, 255, 3, 0, 0.70f, 0.05f, 0.35f},
    {0x01, 29,   0, 255, 2, 0, 0.10f, 0.05f, 0.07f},
};
// Used for ids outside the table, and for terrain contacts of objects that have no SysColl_t. Its
// class is 0, not the none class of row 0.
const SysCollInfo_t GameColl_DefaultInfo = {0x00, 0, 0, 255, 0, 0, 0.75f, 0.05f, 0.05f};
// clang-format on

#define O gamecoll_CollideObToOb
// The two orders need separate functions because the arguments arrive in a different order: OH
// fills the object row under human and AI, HO the object column beside them.
#define OH physcoll_CollideObToHuman
#define HO physcoll_CollideHumanToOb
// One function fills both orders, so it has to cope with the power-up arriving as either argument.
#define P powerup_CollisionHandler
// clang-format off
WorldCollObjectToObjectHandler_t aGameCollHandler[GAMECOLL_NUM_KINDS * GAMECOLL_NUM_KINDS] = {
    //   object  none     human                  AI                  power-up
    /* object   */ O,  nullptr, OH,                    OH,                 nullptr,
    /* none     */ nullptr, nullptr, nullptr,          nullptr,            nullptr,
    /* human    */ HO, nullptr, physcoll_HumanToHuman, physcoll_HumanToAI, P,
    /* AI       */ HO, nullptr, physcoll_AIToHuman,    physcoll_AIToAI,    P,
    /* power-up */ nullptr, nullptr, P,                P,                  nullptr,
};
// clang-format on
#undef O
#undef OH
#undef HO
#undef P

// Closing speed over 586.67 ft/s: the share of the hardest hit.
#define GAMECOLL_HIT_SCALE 0.00170455f
// Terrain hits up to this share make no sound; at the scale above it is about 29.3 ft/s.
#define GAMECOLL_LIGHT_TOUCH 0.05f
#define GAMECOLL_SOUND_RADIUS 100.0f

// The truck responses' view of a truck type's impact table (the fourth sound category).
static const PhyscollImpactEntry_t* _ImpactTable(const Racer_t* racer, uint32_t* count)
{
    *count = 0;
    // The count is already zero at this point, so each early return gives a null table with no
    // entries. The racer's nWobId is the index into the truck table and is checked against its
    // size.
    if (!racer || racer->nWobId >= TRUCKS_NUM_TRUCKS)
        return nullptr;
    const TruckSoundCategory_t* cats = Trucks_aInfo[racer->nWobId].aTruckSoundCategory;
    if (!cats || !cats[3].aTableEntry)
        return nullptr;
    *count = cats[3].nNumEntries;
    return (const PhyscollImpactEntry_t*)cats[3].aTableEntry;
}
// _ImpactTable casts between the two entry types instead of copying, so size and field offsets
// must agree; a change to either struct alone stops the build here.
static_assert(sizeof(PhyscollImpactEntry_t) == sizeof(TSTableEntry_t) &&
                  offsetof(PhyscollImpactEntry_t, fArgument) == offsetof(TSTableEntry_t, fArgument) &&
                  offsetof(PhyscollImpactEntry_t, nVolume) == offsetof(TSTableEntry_t, nVolume),
              "an impact entry is read as the truck's sound entry");

static const PhyscollContactSound_t* _ContactSounds(const WorldOb_t* ob)
{
    // Going through gamecoll_GetObjectSound keeps its size check, so a short sound record gives no
    // contact sounds.
    const GameObjectSound_t* sound = gamecoll_GetObjectSound(ob);
    return sound ? sound->aContact : nullptr;
}

int gamecoll_ModuleInit(void)
{
    // The truck physics reaches sounds and damage through these hooks, so they have to be in place
    // before the first truck collision.
    Physcoll_Hooks.pfnObjectContactSounds = _ContactSounds;
    Physcoll_Hooks.pfnImpactTable = _ImpactTable;
    Physcoll_Hooks.pfnDamage = damage_Damage;
    return 1;
}

void gamecoll_Reset(void)
{
    // Both systems are reset together, since each SysColl_t refers to a WorldColl_t of the other.
    worldcoll_ResetSystem();
    syscoll_ResetSystem();
}

void gamecoll_HookCollisionHandlers(void)
{
    // Installs the terrain response, then the name lookup and the handler matrix. The last
    // argument is the number of kinds along one side, not the number of entries.
    syscoll_HookCollisionHandlers(gamecoll_WorldCollObjectToTerrainHandler);
    syscoll_SetMappingFunctions(gamecoll_MapObjectIdToName, GAMECOLL_NUM_IDS, aGameCollHandler,
                                GAMECOLL_NUM_KINDS);
}

int16_t gamecoll_MapObjectNameToId(const char* name)
{
    if (!name)
        return GAMECOLL_ID_NONE;
    // Exactly GAMECOLL_NAME_LEN bytes are compared, case and padding included: "PYLON___" gives
    // 24, while "PYLON" padded with zeros matches nothing. The name needs no terminator but must
    // have that many readable bytes.
    for (int i = 0; i < GAMECOLL_NUM_IDS; i++)
        if (memcmp(_aGameCollId[i].szName, name, GAMECOLL_NAME_LEN) == 0)
            return (int16_t)_aGameCollId[i].nId;
    return GAMECOLL_ID_NONE;
}

const char* gamecoll_MapObjectIdToName(int16_t id)
{
    // The id is used directly as the row number, so the name table must stay in id order.
    return id >= 0 && id < GAMECOLL_NUM_IDS ? _aGameCollId[id].szName : "UNKNOWN";
}

const SysCollInfo_t* gamecoll_MapObjectIdToInfo(int16_t id)
{
    // Rows must stay in id order here as well. An id outside the table gets the default record,
    // never a null pointer.
    return id >= 0 && id < GAMECOLL_NUM_IDS ? &_aGlobalSysCollInfo[id] : &GameColl_DefaultInfo;
}

// The extra query of a kind.
static SysCollQueryFcn_t _KindQuery(int kind)
{
    return kind == GAMECOLL_KIND_POWERUP ? gamecoll_PowerupSpecificObjectQuery : nullptr;
}

// The common build of an instance's (inst not null) or an id's object; what names the object in messages.
static SysColl_t* _Build(WorldOb_t* ob, int16_t id, int pooled, const WorldObjectCollision_t* inst,
                         const char* what)
{
    // Shared by the instance and id builders. It allocates the record, refuses classes that cannot
    // be built this way, applies the instance's overrides, then builds. The mark lets a refused or
    // failed build give back the memory taken since.
    void* mark = sysmem_StartFrame();
    // Cleared first, so each failing path leaves the object without collision.
    ob->pWorldColl = nullptr;
    SysColl_t* rec = syscoll_Alloc(pooled);
    if (!rec)
        return nullptr;
    // A copy, because the overrides below change it for this object alone; the table is shared by
    // all objects of the class.
    SysCollInfo_t cls = *gamecoll_MapObjectIdToInfo(id);
    // Kept because the rest flag may be set before the build is known to succeed.
    const uint32_t flagsBefore = ob->nFlags;
    const char* refusal = nullptr;
    // Trucks are refused because their collision needs a racer and is built by
    // gamecoll_BuildCollisionObjectFromRacer. Plain objects need a body, as impulses act on
    // nothing else.
    if (cls.nClass == SYSCOLL_CLASS_NONE)
        refusal = "Missing or unknown game collision type %s, removing collision\n";
    else if (cls.nClass == GAMECOLL_KIND_HUMAN || cls.nClass == GAMECOLL_KIND_AI)
        refusal = "Unknown game collision type %s, removing collision\n";
    else if (cls.nClass == GAMECOLL_KIND_OBJECT && !ob->pMotion)
        refusal = "General collision object type %s requires motion data, removing collision\n";
    if (refusal)
    {
        // Each refusal text must hold exactly one %s, since it is used as the format with this
        // single argument.
        Gamecoll_pfnPrint(refusal, what);
        syscoll_Delete(rec);
        sysmem_fReleaseFrame(mark);
        return nullptr;
    }
    // Objects built from an id have no instance record, so they get neither the rest flag nor any
    // override here.
    if (inst)
    {
        if (cls.nClass == GAMECOLL_KIND_OBJECT)
            ob->nFlags |= GAMECOLL_WOB_AT_REST;
        // Despite its name, this override replaces the collision level; the class that selects the
        // handler stays as it was.
        if (inst->nClassOverride != GAMECOLL_NO_OVERRIDE)
            cls.nLevel = inst->nClassOverride;
        // Nonzero turns terrain collision on and zero turns it off, whatever the class says. The
        // no-override value leaves the class's own bit.
        if (inst->nTerrainOverride != GAMECOLL_NO_OVERRIDE)
            cls.nFlags = (uint16_t)(inst->nTerrainOverride ? cls.nFlags | SYSCOLL_CLASS_TERRAIN
                                                           : cls.nFlags & ~SYSCOLL_CLASS_TERRAIN);
        if (inst->nFlags & GAMECOLL_INST_KICK_UP)
            cls.nFlags |= GAMECOLL_CLASS_KICK_UP;
    }
    CollSphereList_t* spheres = ob->pMesh ? ob->pMesh->pCollSphereList : nullptr;
    if (!syscoll_BuildCollisionObject(rec, &cls, nullptr, _KindQuery(cls.nClass), ob, spheres, nullptr))
    {
        // A failed build leaves the object as it was.
        ob->nFlags = flagsBefore;
        sysmem_fReleaseFrame(mark);
        return nullptr;
    }
    ob->pWorldColl = rec->pWorldColl;
    // The test reads the object's flag, so it also covers one that was already at rest before this
    // call. A resting object is left out of terrain collision.
    if (ob->nFlags & GAMECOLL_WOB_AT_REST)
        rec->pWorldColl->nFlags &= ~WORLDCOLL_FLAG_TERRAIN;
    return rec;
}

SysColl_t* gamecoll_BuildCollisionObjectFromInstance(WorldOb_t* ob, WorldInstance_t* instance, int pooled)
{
    const WorldObjectCollision_t* inst =
        instance ? (const WorldObjectCollision_t*)instance->pObjectCollision : nullptr;
    // An instance without a collision record gets no collision.
    if (!ob || !inst)
        return nullptr;
    // The eight id bytes carry no terminator of their own, so a terminated copy is made for the
    // messages. The lookup reads the original bytes.
    char name[GAMECOLL_NAME_LEN + 1];
    memcpy(name, inst->szObjectId, GAMECOLL_NAME_LEN);
    name[GAMECOLL_NAME_LEN] = 0;
    return _Build(ob, gamecoll_MapObjectNameToId(inst->szObjectId), pooled, inst, name);
}

SysColl_t* gamecoll_BuildCollisionObjectFromId(WorldOb_t* ob, int16_t id, int pooled)
{
    if (!ob)
        return nullptr;
    // Twelve bytes hold the longest 16-bit value, "-32768", with its terminator.
    char what[12];
    snprintf(what, sizeof what, "%d", (int)id);
    return _Build(ob, id, pooled, nullptr, what);
}

// Builds a truck's collision from its model's spheres plus one per tire. The racer's car and world
// object must already be set. The result is kept in the car, and the racer in the record's pUser.
SysColl_t* gamecoll_BuildCollisionObjectFromRacer(Racer_t* racer)
{
    void* mark = sysmem_StartFrame();
    PhysicsCar_t* car = racer->pCar;
    WorldOb_t* ob = racer->pWorldOb;
    car->pWorldColl = nullptr;
    SysColl_t* rec = syscoll_Alloc(0);
    if (!rec)
        return nullptr;
    car->pWorldColl = rec;
    // The two classes share their impulse, restitution and spin values; they differ in kind and in
    // level, 5 for the human and 4 for the AI.
    const int16_t id = (racer->nFlags & RACER_FLAGS_HUMANISH) ? GAMECOLL_ID_HUMRACER : GAMECOLL_ID_AI_RACER;
    const SysCollInfo_t* cls = gamecoll_MapObjectIdToInfo(id);
    // The model's spheres and one per tire, moved out toward the tire's outer face.
    CollSphereList_t* own = ob->pMesh ? ob->pMesh->pCollSphereList : nullptr;
    // A truck without a mesh or sphere list counts zero here and gets tire spheres only.
    const uint32_t n = own ? own->nCollSphereArrayCount : 0;
    CollSphereList_t* list = own;
    const unsigned need = sizeof(CollSphereList_t) + (n + PHYSICS_NUM_TIRES) * sizeof(CollSphere_t);
    // The size of both allocations is checked in advance. If memory is short, or an allocation
    // fails, the truck keeps the model's own list and goes without tire spheres.
    if (sysmem_GetSize() >= need)
    {
        CollSphereList_t* grown = (CollSphereList_t*)sysmem_fSafeAlloc(sizeof(CollSphereList_t));
        CollSphere_t* spheres =
            grown ? (CollSphere_t*)sysmem_fSafeAlloc((n + PHYSICS_NUM_TIRES) * sizeof(CollSphere_t))
                  : nullptr;
        if (spheres)
        {
            for (uint32_t i = 0; i < n; i++)
                spheres[i] = own->pCollSphereArray[i];
            for (int t = 0; t < PHYSICS_NUM_TIRES; t++)
            {
                const PhysicsTire_t* tire = &car->aTire[t];
                // Tire spheres follow the model's own: with 6 of those, tire t gets index 6 + t.
                CollSphere_t* s = &spheres[n + t];
                // For a radius of 2.5 and a width of 1.5 the shift is 1.875 - 0.75 = 1.125. On the
                // side away from the shift the sphere then reaches 1.375 from the tire's centre,
                // which is half the width plus a quarter of the radius.
                float d = tire->fRadius * 0.75f - tire->fWidth * 0.5f;
                // A wide tire would give a negative shift and move the sphere the other way:
                // radius 1 and width 2 give -0.25, held at 0.
                d = d > 0.0f ? d : 0.0f;
                s->nFlags = 0;
                s->nId = 0;
                s->fRadius = tire->fRadius;
                s->Center = tire->ModelPos_MS;
                // Tires flagged minus x shift toward positive x and the others toward negative x.
                s->Center.p[0] += (tire->nFlags & TIRE_FLAG_MINUS_X) ? d : -d;
            }
            grown->nCollSphereArrayCount = n + PHYSICS_NUM_TIRES;
            grown->pCollSphereArray = spheres;
            list = grown;
        }
    }
    if (!syscoll_BuildCollisionObject(rec, cls, nullptr, _KindQuery(cls->nClass), ob, list, nullptr))
    {
        car->pWorldColl = nullptr;
        // This also gives back the enlarged sphere list, which was allocated after the mark.
        sysmem_fReleaseFrame(mark);
        return nullptr;
    }
    car->pWorldColl = rec;
    // The terrain handler passes a truck to the truck physics only when this pointer is set.
    rec->pUser = racer;
    return rec;
}

// Answers 1 when the pair should go on to collide and 0 when it should be ignored: no world object
// on one side, a racer who may not collect, or a floating power-up out of reach.
int gamecoll_PowerupSpecificObjectQuery(SysColl_t* powerup, SysColl_t* other)
{
    WorldOb_t* pup = powerup && powerup->pWorldColl ? powerup->pWorldColl->pWorldOb : nullptr;
    WorldOb_t* truck = other && other->pWorldColl ? other->pWorldColl->pWorldOb : nullptr;
    if (!pup || !truck || !powerup_CheckIfRacerCanCollect(pup, truck))
        return 0;
    if (powerup->Class.nGroup == GAMECOLL_GROUP_FLOATING)
    {
        const Mesh3d_t* mesh = truck->pMesh;
        // Height comes from the third bound point, or from the bounding radius when the mesh has
        // too few points; the truck's tilt is not considered. A truck at 10 with a point at 6 tops
        // out at 16, so a power-up at 20 with radius 3, bottom 17, is missed.
        const float top = truck->Orient.Pos.p[1] + (mesh && mesh->Bound.nNumBoundPoints > 2
                                                        ? mesh->Bound.aBoundPoints[2].p[1]
                                                        : truck->fModelBoundRadius);
        const float bottom = pup->Orient.Pos.p[1] - pup->fModelBoundRadius;
        if (top < bottom)
            return 0;
    }
    return 1;
}

const GameObjectSound_t* gamecoll_GetObjectSound(const WorldOb_t* ob)
{
    const GameObjectSound_t* s =
        ob && ob->pInstance ? (const GameObjectSound_t*)ob->pInstance->pObjectSound : nullptr;
    // nReserved is read as the record's size in bytes. A shorter record lacks some of the fields
    // read by the callers and is treated as no sound.
    return s && s->Head.nReserved >= sizeof(GameObjectSound_t) ? s : nullptr;
}

// soft at s = 0, hard at s = 1, truncated.
static int _Blend(uint8_t soft, uint8_t hard, float s)
{
    // From soft 40 to hard 200 at s = 0.25 the result is 50 + 30 = 80. With s kept in 0 to 1 the
    // result stays between the two bytes.
    return xmath_Trunc((float)hard * s + (float)soft * (1.0f - s));
}

static void _PlayImpact(const GameCollImpact_t* impact, float s, const Vec3_t* at)
{
    // Sample id 0 means the impact is silent.
    if (!impact->nSampleId)
        return;
    gamecoll_SoundImpact(impact->nSampleId, _Blend(impact->nSoftVolume, impact->nHardVolume, s),
                         _Blend(impact->nSoftPitch, impact->nHardPitch, s),
                         _Blend(impact->nSoftPriority, impact->nHardPriority, s), at);
}

static float _Dot(const Vec3_t* a, const Vec3_t* b)
{
    return a->p[0] * b->p[0] + a->p[1] * b->p[1] + a->p[2] * b->p[2];
}

static float _Clamp01(float x)
{
    return x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x);
}

// Response of two plain objects: impact sounds of both, waking, an impulse between their bodies,
// then separation. Both world objects must exist, while bodies and collision records may be null.
int gamecoll_CollideObToOb(WorldColl_t* a, WorldColl_t* b, Vec3_t* point, Vec3_t* normal, Vec3_t* push)
{
    WorldOb_t* oa = a->pWorldOb;
    WorldOb_t* ob = b->pWorldOb;
    const SysColl_t* sa = (const SysColl_t*)a->pGameData;
    const SysColl_t* sb = (const SysColl_t*)b->pGameData;
    Vec3_t va = {}, vb = {}, dv;
    // Only linear velocity counts toward the loudness; an object without a body is taken as
    // standing still.
    if (oa->pMotion)
        va = oa->pMotion->LinearVelocity_WS;
    if (ob->pMotion)
        vb = ob->pMotion->LinearVelocity_WS;
    vec3_CalcSub(&dv, &vb, &va);
    // A speed of 146.67 ft/s along the normal gives 0.25 and 586.67 or more gives 1. A negative
    // value is held at 0. The result only sets the sounds; the impulse does not use it.
    const float s = _Clamp01(_Dot(&dv, normal) * GAMECOLL_HIT_SCALE);
    const WorldOb_t* both[2] = {oa, ob};
    for (const WorldOb_t* o : both)
        if (const GameObjectSound_t* sound = gamecoll_GetObjectSound(o))
            _PlayImpact(&sound->ObjectImpact, s, point);
    // Both objects are woken before the impulse and the moves, so a resting one takes part in the
    // response.
    physcoll_WakeObject(a);
    physcoll_WakeObject(b);
    // The impulse needs two bodies. An object without a collision record takes it at full scale.
    if (oa->pMotion && ob->pMotion)
        motion_ApplyCollisionImpulse(oa->pMotion, ob->pMotion, point, normal, 1.0f,
                                     sa ? sa->Class.fImpulseScale : 1.0f, sb ? sb->Class.fImpulseScale : 1.0f,
                                     1);
    // Each object moves by the full push in opposite directions, so a push of 0.5 parts them by 1.
    vec3_Add(&oa->Orient.Pos, push);
    vec3_Sub(&ob->Orient.Pos, push);
    // The tracked spheres are brought up to date after the move; otherwise later tests would use
    // the old positions.
    worldob_UpdateTrackingWorldSphere(oa, 0);
    worldob_UpdateTrackingWorldSphere(ob, 0);
    return 0;
}

int gamecoll_WorldCollObjectToTerrainHandler(WorldColl_t* wc, Vec3_t* point, Vec3_t* push, Vec3_t* normal,
                                             int surfaceType)
{
    SysColl_t* s = (SysColl_t*)wc->pGameData;
    // The object's own handler goes first, with a null partner marking terrain. Returning -1 ends
    // the response, without the impulse or push below; destruct_Collide returns 0 and so gets
    // both.
    if (s && s->pCollide && s->pCollide(wc, nullptr, point, normal, push, surfaceType) == -1)
        return 0;
    // Trucks leave here for the truck physics. The cast is valid because
    // gamecoll_BuildCollisionObjectFromRacer stores the racer in pUser.
    if (s && (s->Class.nId == GAMECOLL_ID_HUMRACER || s->Class.nId == GAMECOLL_ID_AI_RACER) && s->pUser)
        return physcoll_ObjectToTerrainHandler((Racer_t*)s->pUser, point, push, normal, surfaceType);
    WorldOb_t* ob = wc->pWorldOb;
    const SysCollInfo_t* cls = s ? &s->Class : &GameColl_DefaultInfo;
    // A bodiless object is only pushed out.
    if (Motion_t* body = ob->pMotion)
    {
        if (const GameObjectSound_t* sound = gamecoll_GetObjectSound(ob))
        {
            Vec3_t dir;
            vec3_CalcUnit(&dir, push);
            // The push points out of the ground, so the sign is turned to make motion into it
            // positive. Falling at 146.67 ft/s onto flat ground gives 0.25, and moving away gives
            // 0.
            const float hit = _Clamp01(-_Dot(&body->LinearVelocity_WS, &dir) * GAMECOLL_HIT_SCALE);
            if (hit > GAMECOLL_LIGHT_TOUCH)
                _PlayImpact(&sound->TerrainImpact, (hit - GAMECOLL_LIGHT_TOUCH) * 1.05263f, point);
        }
        const Surface_t* surface = surface_GetSurface(surfaceType);
        // Restitution and spin come from the object's class, and the surface adds only its terrain
        // flag, or 0 when the type has no surface.
        motion_ApplySolidWallImpulse(body, point, normal, cls->fRestitution, cls->fSpin, 1,
                                     surface ? (int)(surface->nFlags & SURFACE_FLAG_OBJECT_TERRAIN) : 0);
    }
    vec3_Add(&ob->Orient.Pos, push);
    worldob_UpdateTrackingWorldSphere(ob, 0);
    return 0;
}

void gamecoll_SoundImpact(uint32_t sampleId, int volume, int pitch, int priority, const Vec3_t* position)
{
    Sound_t* sound = sound_PlayEZ(sampleId, volume, pitch, priority, 1, position);
    // No sound may have been started, in which case there is nothing to adjust.
    if (!sound)
        return;
    sound->nFlags |= SOUND_FLAG_BOTH_RADII;
    // Both automatic priority flags are cleared so that the blended priority passed in is the one
    // that holds.
    sound->nFlags &= ~(SOUND_FLAG_PRI_BY_NEARNESS | SOUND_FLAG_PRI_BY_VOLUME);
    sound->fRadius = GAMECOLL_SOUND_RADIUS;
}
