// Stand-ins for the truck animation, its flames and the power-ups until their modules exist: the truck
// animation's wheel measurements, and the module rows and placed power-ups.
#include "gamecore/track/tranim_placeholder.h"

#include "gamecore/physics/physics.h"
#include "vornt/base/trace_placeholder.h"
#include "vornt/engine3d/mesh3d.h"
#include "vornt/base/obsys.h"
#include "vornt/base/r2file.h"
#include "vornt/base/sysmem.h"
#include "gamecore/track/trucks.h"

#include <cmath>
#include <cstring>

#define TRANIM_WHEEL_ID_STEP 100     // wheel n is group id n x 100
#define TRANIM_GROUP_ID_LIMIT 0x4000 // entries below this id belong to a mesh group
#define TRANIM_WHEEL_PAYLOAD 28      // group index, pivot, radius, half width, parts that follow
#define TRANIM_TRACK_HEADER 20       // key counts, group id, two key-list slots
#define TRANIM_KEY_SIZE 28           // first and last frame, three base values, three slopes
#define TRANIM_FRAME_UP 199.0f       // suspension +1
#define TRANIM_FRAME_DOWN 99.0f      // suspension -1

// The unread part of the animation object; every read is checked against its end.
typedef struct _TranimStream_s
{
    const uint8_t* p;
    const uint8_t* end;
} TranimStream_t;

static const uint8_t* _tranim_Take(TranimStream_t* s, size_t n)
{
    if ((size_t)(s->end - s->p) < n)
        return NULL;
    const uint8_t* at = s->p;
    s->p += n;
    return at;
}

static int _tranim_Word(TranimStream_t* s, uint32_t* out)
{
    const uint8_t* at = _tranim_Take(s, 4);
    if (at)
        memcpy(out, at, 4);
    return at != NULL;
}

// What the wheel measurement needs of one wheel: its entry's payload and its track's translation keys.
typedef struct _TranimWheel_s
{
    const uint8_t* pEntry;
    const uint8_t* pKeys;
    uint32_t nKeys;
} TranimWheel_t;

// The wheel track's y offset at frame: the first key whose frames hold it; 0 when none does.
static float _tranim_OffsetY(const TranimWheel_t* w, float frame)
{
    for (uint32_t k = 0; k < w->nKeys; k++)
    {
        const uint8_t* key = w->pKeys + k * TRANIM_KEY_SIZE;
        int16_t first, last;
        float base, slope;
        memcpy(&first, key, 2);
        memcpy(&last, key + 2, 2);
        memcpy(&base, key + 8, 4);
        memcpy(&slope, key + 20, 4);
        if (first <= frame && frame <= last)
            return base + (frame - (float)first) * slope;
    }
    return 0.0f;
}

static float _tranim_Payload(const TranimWheel_t* w, int word)
{
    float f;
    memcpy(&f, w->pEntry + 4 * word, 4);
    return f;
}

// Finds the four wheels' entries and tracks in the object's data; 0 when it is malformed or lacks one.
static int _tranim_FindWheels(TranimStream_t* s, TranimWheel_t wheels[PHYSICS_NUM_TIRES])
{
    uint32_t count;
    if (!_tranim_Word(s, &count))
        return 0;
    for (uint32_t i = 0; i < count; i++)
    {
        const uint8_t* head = _tranim_Take(s, 4);
        if (!head)
            return 0;
        uint16_t id, size;
        memcpy(&id, head, 2);
        memcpy(&size, head + 2, 2);
        const uint8_t* payload = size >= 4 ? _tranim_Take(s, size - 4u) : NULL;
        if (!payload)
            return 0;
        if (id < TRANIM_GROUP_ID_LIMIT && id % TRANIM_WHEEL_ID_STEP == 0 && id / TRANIM_WHEEL_ID_STEP < 4 &&
            size - 4u >= TRANIM_WHEEL_PAYLOAD)
            wheels[id / TRANIM_WHEEL_ID_STEP].pEntry = payload;
    }
    if (!_tranim_Word(s, &count))
        return 0;
    for (uint32_t i = 0; i < count; i++)
    {
        const uint8_t* head = _tranim_Take(s, TRANIM_TRACK_HEADER);
        uint32_t moves, turns, id;
        if (!head)
            return 0;
        memcpy(&moves, head, 4);
        memcpy(&turns, head + 4, 4);
        memcpy(&id, head + 8, 4);
        size_t left = (size_t)(s->end - s->p) / TRANIM_KEY_SIZE;
        if (moves > left || turns > left - moves)
            return 0;
        const uint8_t* keys = _tranim_Take(s, (size_t)(moves + turns) * TRANIM_KEY_SIZE);
        if (id % TRANIM_WHEEL_ID_STEP == 0 && id / TRANIM_WHEEL_ID_STEP < 4 &&
            !wheels[id / TRANIM_WHEEL_ID_STEP].pKeys)
        {
            wheels[id / TRANIM_WHEEL_ID_STEP].pKeys = keys;
            wheels[id / TRANIM_WHEEL_ID_STEP].nKeys = moves;
        }
    }
    for (int w = 0; w < PHYSICS_NUM_TIRES; w++)
        if (!wheels[w].pEntry || !wheels[w].pKeys)
            return 0;
    return 1;
}

int tranim_LoadWheelInfo(const char* name, TruckWheelInfo_t* out)
{
    if (!name || strlen(name) != R2FILE_NAME_LEN || !obsys_ObjectExists(name))
        return 0;
    unsigned mark = obsys_StartFrame();
    const uint8_t* data = (const uint8_t*)obsys_Load(name);
    TranimStream_t s = {data, data ? data + obsys_GetObjectSize(name) : NULL};
    TranimWheel_t wheels[PHYSICS_NUM_TIRES] = {};
    int ok = data && _tranim_FindWheels(&s, wheels);
    if (ok)
    {
        for (int w = 0; w < PHYSICS_NUM_TIRES; w++)
            memcpy(&out->aWheelPos[w], wheels[w].pEntry + 4, sizeof(Vec3_t));
        // Per axle the measured wheel: 0 at the front, 3 at the rear.
        const TranimWheel_t* axle[2] = {&wheels[0], &wheels[3]};
        for (int a = 0; a < 2; a++)
        {
            out->afRadius[a] = _tranim_Payload(axle[a], 4);
            out->afWidth[a] = 2.0f * fabsf(_tranim_Payload(axle[a], 5));
            out->afTravelLower[a] = _tranim_OffsetY(axle[a], TRANIM_FRAME_UP);
            out->afTravelUpper[a] = _tranim_OffsetY(axle[a], TRANIM_FRAME_DOWN);
        }
    }
    obsys_ReleaseFrame(mark);
    return ok;
}

// PLACEHOLDER: each module's own init and reset replace these rows; a stub reports the call.

// The mud the physics throws lands on the truck animation of the world object's racer.
static void _tranim_DirtApplyToTruck(WorldOb_t* worldOb, float strength, const Vec3_t* point,
                                     const Vec3_t* direction, float spread, float floor)
{
    const Racer_t* racer = worldOb ? (const Racer_t*)worldOb->pUserObject : NULL;
    tranim_DirtApply(worldOb, racer ? racer->pAnim : NULL, strength, point, direction, spread, floor);
}

int tranim_ModuleInit(void)
{
    // PLACEHOLDER: fills the physics' mud hook with the stand-in's tranim_DirtApply; the call is traced.
    Physics_Hooks.pfnDirtApply = _tranim_DirtApplyToTruck;
    return placeholder_Trace("tranim_ModuleInit");
}

int flame_ModuleInit(void)
{
    return placeholder_Trace("flame_ModuleInit");
}

int powerup_ModuleInit(void)
{
    return placeholder_Trace("powerup_ModuleInit");
}

void tranim_Reset(void)
{
    placeholder_Trace("tranim_Reset");
}

void flame_Reset(void)
{
    placeholder_Trace("flame_Reset");
}

void powerup_Reset(void)
{
    placeholder_Trace("powerup_Reset");
}

// PLACEHOLDER: a placed power-up is plain scenery until the power-ups exist.
void powerup_Init(WorldOb_t* ob, WorldInstance_t* instance)
{
    (void)ob, (void)instance;
    placeholder_Trace("powerup_Init");
}

void powerup_Work(WorldOb_t* ob)
{
    (void)ob;
}

void powerup_Draw(WorldOb_t* ob)
{
    if (ob->pMesh)
        mesh3d_DrawWithLod(ob->pMesh, MESH3D_ALL_PLANES, 1, (int)(ob->nFlags & WORLDOB_FLAG_LOD_RECEIVER));
}

// The truck animation: wheel data only ---------------------------------------------------------------------

void tranim_LoadTruckAnimData(int truck, void** out, Mesh3d_t* mesh)
{
    (void)mesh;
    *out = nullptr;
    if (truck < 0 || truck >= TRUCKS_NUM_TRUCKS)
        return;
    TruckWheelInfo_t wheels;
    if (!tranim_LoadWheelInfo(Trucks_aInfo[truck].pszAnimName, &wheels))
        return;
    TruckWheelInfo_t* anim = (TruckWheelInfo_t*)sysmem_fSafeAlloc(sizeof wheels);
    if (anim)
        *anim = wheels;
    *out = anim;
}

void tranim_SetPhysicsInfo(void* anim, TruckWheelInfo_t* wheelInfo, Mesh3d_t* mesh)
{
    (void)mesh;
    if (anim)
        *wheelInfo = *(const TruckWheelInfo_t*)anim;
}

void tranim_InitFrameAnim(void* anim, Mesh3d_t* mesh)
{
    (void)anim, (void)mesh;
}

int tranim_SetWheelInfo(void* anim, int wheel, float suspension, uint16_t steerAngle, uint16_t spinAngle,
                        Mesh3d_t* mesh)
{
    (void)anim, (void)wheel, (void)suspension, (void)steerAngle, (void)spinAngle, (void)mesh;
    return 0;
}

void tranim_HandleAxles(void* anim, Mesh3d_t* mesh)
{
    (void)anim, (void)mesh;
}

void tranim_RenderTruck(void* anim, WorldOb_t* ob, void* damage, void* chrome)
{
    (void)anim, (void)damage, (void)chrome;
    if (ob->pMesh)
        mesh3d_DrawWithLod(ob->pMesh, MESH3D_ALL_PLANES, 1, (int)(ob->nFlags & WORLDOB_FLAG_LOD_RECEIVER));
}

// The power-up visuals: timers of one fixed length
// -----------------------------------------------------------

#define TRUCKPUP_SLOTS 2
#define TRUCKPUP_TIMERS 7
#define TRUCKPUP_FRAMES 4 // every animation lasts this many frames

typedef struct TruckpupTimer_s
{
    uint32_t* pWord;
    uint32_t nWatched;
    uint32_t nDone;
    int nClock; // frames since it started; 0 while stopped
} TruckpupTimer_t;

typedef struct TruckpupVisuals_s
{
    TruckpupTimer_t aTimer[TRUCKPUP_SLOTS][TRUCKPUP_TIMERS];
} TruckpupVisuals_t;

int truckpup_InitUBERTypes(Racer_t* racer, void** out)
{
    (void)racer;
    *out = sysmem_fSafeAllocAndZero(sizeof(TruckpupVisuals_t));
    return 0;
}

int truckpup_UBERWork(void* visuals)
{
    TruckpupVisuals_t* v = (TruckpupVisuals_t*)visuals;
    for (auto& slot : v->aTimer)
        for (TruckpupTimer_t& t : slot)
        {
            if (!t.pWord || !t.nWatched || (*t.pWord & t.nWatched) != t.nWatched)
            {
                t.nClock = 0;
                continue;
            }
            if (++t.nClock == TRUCKPUP_FRAMES)
                *t.pWord |= t.nDone;
        }
    return 0;
}

void* truckpup_GetUBERPup(void* visuals, int index, int slot)
{
    if (!visuals || index < 0 || index >= TRUCKPUP_TIMERS || slot < 0 || slot >= TRUCKPUP_SLOTS)
        return nullptr;
    return &((TruckpupVisuals_t*)visuals)->aTimer[slot][index];
}

void truckpup_BindTimer(void* timer, uint32_t* word, uint32_t watched, uint32_t done)
{
    TruckpupTimer_t* t = (TruckpupTimer_t*)timer;
    t->pWord = word;
    t->nWatched = watched;
    t->nDone = done;
    t->nClock = 0;
}

// The power-ups a flying truck may pass: none until the power-ups exist.
Powerup_t* powerup_pupHead = nullptr;
int powerup_numPUP = 0;

int powerup_CheckIfRacerCanCollect(WorldOb_t* pup, WorldOb_t* truck)
{
    (void)pup, (void)truck;
    return 1;
}

void powerup_CollisionHandler(Powerup_t* pup, WorldOb_t* truck)
{
    (void)truck;
    placeholder_Trace("powerup_CollisionHandler(%d)", pup ? pup->nType : -1);
}

void powerup_Collect(int type, Powerup_t* pup, WorldOb_t* truck)
{
    (void)pup, (void)truck;
    placeholder_Trace("powerup_Collect(%d)", type);
}

void tranim_DirtApply(WorldOb_t*, void*, float strength, const Vec3_t*, const Vec3_t*, float spread,
                      float floor)
{
    // PLACEHOLDER: no mud lands on the truck; the call is traced.
    placeholder_Trace("tranim_DirtApply %.4f %.2f %.0f", (double)strength, (double)spread, (double)floor);
}
