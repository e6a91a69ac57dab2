// Power-ups' set-up, motion, rules and refill.
//
// Power-ups: placed objects set up from their placement, shown, dimmed, turned and moved each frame, the
// rules of who may take them and when, and the refill of a racer's reserve.
#include "gamecore/track/powerup.h"

#include "gamecore/framework/audits.h"
#include "gamecore/framework/racer.h"
#include "gamecore/track/gamecoll.h"
#include "gamecore/track/genanim.h"
#include "gamecore/track/terrain.h"
#include "vornt/base/sysmem.h"
#include "vornt/base/vecmath.h"
#include "vornt/engine3d/glcount.h"
#include "vornt/engine3d/mesh3d.h"
#include "vornt/engine3d/syscoll.h"
#include "vornt/sound/sound.h"

#include <cmath>
#include <cstring>

// Keeps a record for each placed power-up and runs it from set-up to pick-up. powerup_Init hangs
// the record on the world object and links it into a list; powerup_Work then sets the draw flags
// and position each frame, and powerup_Draw reads those flags. Contacts through
// powerup_CollisionHandler or powerup_Touch end in powerup_Collect, which applies the rules, marks
// the lap and adds the refill. The marks in anTakenBy link both halves: collecting writes them,
// and showing and dimming read them. powerup_MotionModeUpdate must run each frame before the
// objects are worked, or they move by the previous offsets.
#define POWERUP_COMPUTER_FACTOR 10.0f // computer drivers' refills last ten times as long
#define POWERUP_ANGLE_STEP 768        // motion paths: 16-bit angle units per frame
#define POWERUP_ANGLE_TURN 65536.0f
#define POWERUP_DIM_AMBIENT 0.1f
#define POWERUP_DIM_EFFECTS 0.3f
#define POWERUP_SOUND_CATEGORY 6
#define POWERUP_SOUND_CHANNELS 0xFFF7FFFCu

PowerupHooks_t Powerup_Hooks;
Powerup_t* powerup_pupHead;
int powerup_numPUP;

static int _bAiCollection;
static int _bDisabled;
// One angle shared by the power-ups without an animation, so they turn in step.
static float _fSpin;
static unsigned _nSpinFrame;
static int _bSpun;
// Indexed by motion mode minus one, since mode 0 means no motion.
static Vec3_t _aMotion[POWERUP_MOTION_MODES];

// Seconds of each type's row: nitro for types 1..9, the second reserve for 10..18, three message kinds.
// clang-format off
static const float _kSeconds[2][3] = {
    /* nitro  */ {3.0f, 3.0f, 6.0f},
    /* second */ {4.0f, 7.0f, 10.0f},
};
// clang-format on

int powerup_ModuleInit(void)
{
    _bAiCollection = 0;
    powerup_Reset();
    return 1;
}

// Forgets the list without freeing its records, and leaves the AI collection setting alone;
// powerup_ModuleInit clears that one itself.
void powerup_Reset(void)
{
    powerup_pupHead = nullptr;
    powerup_numPUP = 0;
    _fSpin = 0.0f;
    _bSpun = 0;
    _nSpinFrame = 0;
    _bDisabled = 0;
    memset(_aMotion, 0, sizeof _aMotion);
}

void powerup_SetAiCollection(int on)
{
    _bAiCollection = on != 0;
}

void powerup_SetDisabled(int flag)
{
    _bDisabled = flag != 0;
}

// Farthest point from the model's origin that a collision sphere reaches: centre distance plus
// radius, the largest winning. A sphere at (3, 4, 0) with radius 2 gives 5 + 2 = 7. No mesh or no
// list gives 0.
static float _SphereReach(const Mesh3d_t* mesh)
{
    float reach = 0.0f;
    const CollSphereList_t* list = mesh ? mesh->pCollSphereList : nullptr;
    for (uint32_t i = 0; list && i < list->nCollSphereArrayCount; i++)
    {
        const CollSphere_t* s = &list->pCollSphereArray[i];
        float r = sqrtf(s->Center.p[0] * s->Center.p[0] + s->Center.p[1] * s->Center.p[1] +
                        s->Center.p[2] * s->Center.p[2]) +
                  s->fRadius;
        reach = r > reach ? r : reach;
    }
    return reach;
}

void powerup_Init(WorldOb_t* ob, WorldInstance_t* instance)
{
    if (!ob || !instance)
        return;
    if (_bDisabled)
        ob->nFlags |= WORLDOB_FLAG_INACTIVE;
    float reach = _SphereReach(ob->pMesh);
    // The bound is only ever raised, so a model larger than its spheres keeps its own radius.
    if (ob->fModelBoundRadius < reach)
        ob->fModelBoundRadius = reach;
    Powerup_t* pup = (Powerup_t*)sysmem_fSafeAllocAndZero(sizeof(Powerup_t));
    if (!pup)
    {
        ob->nFlags |= WORLDOB_FLAG_INACTIVE;
        return;
    }
    // Zero would read as "taken in lap 0", so untaken slots hold -1, which is below any real lap.
    memset(pup->anTakenBy, -1, sizeof pup->anTakenBy);
    const uint32_t flags = instance->args;
    if (flags & POWERUP_PLACE_ANIMATED)
    {
        // The animation's record is picked up from pUserObject here, before the power-up's own
        // record replaces it there further down.
        genanim_Init(ob, instance);
        pup->pAnim = (GenAnimInfo_t*)ob->pUserObject;
    }
    // For example, args 0x540000 gives lap 2 (bits 17 to 19), the once flag (bit 20) and motion 2
    // (bits 21 to 24).
    pup->nLap = (uint8_t)((flags >> POWERUP_PLACE_LAP_SHIFT) & POWERUP_PLACE_LAP_MASK);
    pup->bOnce = (flags & POWERUP_PLACE_ONCE) ? 1 : 0;
    pup->nMotion = (uint8_t)((flags >> POWERUP_PLACE_MOTION_SHIFT) & POWERUP_PLACE_MOTION_MASK);
    // The placement's collision record names the power-up's type ("SMLNITRO" .. "LEXTSTIR").
    const WorldObjectCollision_t* rec = (const WorldObjectCollision_t*)instance->pObjectCollision;
    const int id = rec ? gamecoll_MapObjectNameToId(rec->szObjectId) : 0;
    pup->nType = id >= 1 && id <= POWERUP_NUM_TYPES ? (uint8_t)id : 0;
    pup->fRadius = reach;
    // The resting placement. Motion offsets are applied to this copy rather than to the last
    // position, so they cannot add up and drift.
    pup->Base = ob->Orient;
    pup->pWorldOb = ob;
    ob->pUserObject = pup;
    pup->pNext = powerup_pupHead;
    powerup_pupHead = pup;
    powerup_numPUP++;
}

// Decides whether the power-up is on offer, which is not yet whether it can be taken. One without
// the once flag stays available after a pick-up and is shown dimmed; one with it becomes
// unavailable for that lap and is hidden. With nLap 2, lap 1 is refused, lap 2 accepted, and lap 3
// accepted only without the once flag.
int powerup_Available(const Powerup_t* pup, int lap, int slot)
{
    if (slot < 0 || slot >= POWERUP_MAX_SLOTS)
        return 0;
    if (pup->bOnce && pup->anTakenBy[slot] >= lap)
        return 0;
    return !pup->nLap || lap == pup->nLap || (lap > pup->nLap && !pup->bOnce);
}

static Racer_t* _RacerOf(WorldOb_t* ob)
{
    return ob ? (Racer_t*)ob->pUserObject : nullptr;
}

// Adds the limit of one pick-up per racer and lap, whatever the once flag says. powerup_Available
// must come first, because it rejects slots outside anTakenBy before the array is read.
static int _CanTake(const Powerup_t* pup, const Racer_t* racer)
{
    int lap = (int8_t)racer->nLap, slot = racer->nSlot;
    return powerup_Available(pup, lap, slot) && pup->anTakenBy[slot] < lap;
}

static int _MayCollect(const Racer_t* racer)
{
    return (racer->nFlags & RACER_FLAGS_HUMANISH) || _bAiCollection;
}

Vec3_t powerup_MotionOffset(int mode)
{
    if (mode < 1 || mode > POWERUP_MOTION_MODES)
        return Vec3_t{{0.0f, 0.0f, 0.0f}};
    return _aMotion[mode - 1];
}

void powerup_Work(WorldOb_t* ob)
{
    Powerup_t* pup = (Powerup_t*)ob->pUserObject;
    if (!pup)
        return;
    // Shown and dimmed for this cabinet's player only: drawing, not the race.
    Racer_t* player = Powerup_Hooks.pfnPlayer ? Powerup_Hooks.pfnPlayer() : nullptr;
    // Both flags are cleared first and set again from the present lap, so a new lap brings a taken
    // power-up back by itself.
    ob->nFlags &= ~(uint32_t)(WORLDOB_FLAG_NO_DRAW | POWERUP_OB_FLAG_DIM);
    if (player)
    {
        int lap = (int8_t)player->nLap, slot = player->nSlot;
        if (!powerup_Available(pup, lap, slot))
            ob->nFlags |= WORLDOB_FLAG_NO_DRAW;
        // The test for 0 or more keeps the untaken mark -1 from counting as taken when the lap is
        // itself negative.
        if (slot < POWERUP_MAX_SLOTS && pup->anTakenBy[slot] >= 0 && pup->anTakenBy[slot] >= lap)
            ob->nFlags |= POWERUP_OB_FLAG_DIM;
    }
    if (pup->nMotion >= 1 && pup->nMotion <= POWERUP_MOTION_MODES)
    {
        Vec3_t offset = _aMotion[pup->nMotion - 1];
        // The offset is along the placement's own axes, so a rotated placement rotates its path
        // too.
        orient_TransformModelPointToWorldspace(&ob->Orient.Pos, &offset, &pup->Base);
        worldob_UpdateTrackingWorldSphere(ob, 0);
    }
    if (pup->pAnim)
    {
        genanim_Work(pup->pAnim);
        return;
    }
    // The first power-up worked in a frame advances the shared angle and the others reuse it.
    // _bSpun covers the first call after a reset, when the stored frame 0 could match the counter
    // by chance.
    if (!_bSpun || _nSpinFrame != Gameloop_nFrameCounter)
    {
        _fSpin = fmodf(_fSpin + Gameloop_fTargetFrameTime * POWERUP_SPIN_RATE, POWERUP_ANGLE_TURN);
        _nSpinFrame = Gameloop_nFrameCounter;
        _bSpun = 1;
    }
    orient_BuildRotY(&ob->Orient, (int)_fSpin);
}

static void _DrawMesh(WorldOb_t* ob, Powerup_t* pup)
{
    if (pup && pup->pAnim)
    {
        // genanim_Draw gets just the object, so the animation's record is put in pUserObject for
        // the call and the power-up's record restored afterwards.
        ob->pUserObject = pup->pAnim;
        genanim_Draw(ob);
        ob->pUserObject = pup;
    }
    else if (ob->pMesh)
        mesh3d_DrawWithLod(ob->pMesh, MESH3D_ALL_PLANES, 1, (int)(ob->nFlags & WORLDOB_FLAG_LOD_RECEIVER));
}

void powerup_Draw(WorldOb_t* ob)
{
    Mesh3dAmbient_t saved;
    // Ambient light is state shared with other drawing, so it is saved before dimming and put back
    // after the mesh.
    mesh3d_GetAmbientLightState(&saved);
    if (ob->nFlags & POWERUP_OB_FLAG_DIM)
    {
        mesh3d_SetAmbientLight(saved.Color.r, saved.Color.g, saved.Color.b, POWERUP_DIM_AMBIENT);
        mesh3d_SetAmbientEffects(POWERUP_DIM_EFFECTS);
    }
    _DrawMesh(ob, (Powerup_t*)ob->pUserObject);
    mesh3d_SetAmbientLightState(&saved);
}

void powerup_MotionModeUpdate(void)
{
    // At 768 units a frame, a full turn of 65536 takes about 85 frames.
    const int a = (int)(Gameloop_nFrameCounter * POWERUP_ANGLE_STEP);
    float c;
    float s = xmath_Trig(a, &c);
    _aMotion[0] = Vec3_t{{96.0f * s, 0.0f, 96.0f * c}};
    // x runs at half the angle of z, so z swings twice for each swing of x; that closes the figure
    // of eight after two turns.
    _aMotion[1] = Vec3_t{{128.0f * xmath_sin(a / 2), 0.0f, 64.0f * xmath_sin(a)}};
    _aMotion[2] = Vec3_t{{96.0f * xmath_sin(a), 0.0f, 0.0f}};
}

// Tests the racer and lap rules alone. Race state and demo mode are checked in powerup_Collect, so
// a 1 here does not promise a refill.
int powerup_CheckIfRacerCanCollect(WorldOb_t* pupObject, WorldOb_t* racerObject)
{
    Powerup_t* pup = pupObject ? (Powerup_t*)pupObject->pUserObject : nullptr;
    Racer_t* racer = _RacerOf(racerObject);
    if (!pup || !racer)
        return 0;
    return _MayCollect(racer) && _CanTake(pup, racer);
}

static const SysColl_t* _SysOf(WorldColl_t* wc)
{
    return wc ? (const SysColl_t*)wc->pGameData : nullptr;
}

int powerup_CollisionHandler(WorldColl_t* a, WorldColl_t* b, Vec3_t* point, Vec3_t* normal, Vec3_t* push)
{
    (void)point, (void)normal, (void)push;
    if (_bDisabled || !a || !b)
        return 0;
    const SysColl_t* sa = _SysOf(a);
    int aIsPup = sa && sa->Class.nClass == POWERUP_COLL_KIND;
    WorldColl_t* pupColl = aIsPup ? a : b;
    WorldColl_t* truckColl = aIsPup ? b : a;
    WorldOb_t* pupOb = pupColl->pWorldOb;
    Powerup_t* pup = pupOb ? (Powerup_t*)pupOb->pUserObject : nullptr;
    const SysColl_t* sp = _SysOf(pupColl);
    // The type in the collision class wins; the record's type is the fallback, and 0 leads to no
    // refill.
    int type = sp && sp->Class.nClass == POWERUP_COLL_KIND ? sp->Class.nId : pup ? pup->nType : 0;
    powerup_Collect(type, pupOb, truckColl->pWorldOb);
    return 0;
}

int powerup_Touch(Powerup_t* pup, WorldOb_t* racerObject)
{
    if (!_bDisabled && pup)
        powerup_Collect(pup->nType, pup->pWorldOb, racerObject);
    return 0;
}

static void _PickupSound(void)
{
    int category = sound_PlayEZ_SysvolCategory;
    uint32_t channels = sound_PlayEZ_DefaultChannelMask;
    // The category and channel mask are globals that sound_PlayEZ works from, so they are changed
    // for this one sound and then restored.
    sound_PlayEZ_SysvolCategory = POWERUP_SOUND_CATEGORY;
    sound_PlayEZ_DefaultChannelMask = POWERUP_SOUND_CHANNELS;
    sound_PlayEZ(POWERUP_PICKUP_SOUND, 255, 128, 255, 1, nullptr);
    sound_PlayEZ_SysvolCategory = category;
    sound_PlayEZ_DefaultChannelMask = channels;
}

int powerup_Collect(int type, WorldOb_t* pupObject, WorldOb_t* racerObject)
{
    Racer_t* racer = _RacerOf(racerObject);
    if (!racer || !_MayCollect(racer))
        return 0;
    Racer_t* player = Powerup_Hooks.pfnPlayer ? Powerup_Hooks.pfnPlayer() : nullptr;
    // A null object skips the race, demo and lap checks, and nothing is marked as taken.
    if (pupObject)
    {
        Powerup_t* pup = (Powerup_t*)pupObject->pUserObject;
        uint16_t state = Powerup_Hooks.pfnRaceState ? Powerup_Hooks.pfnRaceState() : 0;
        if (!pup || !(state & POWERUP_RACE_RUNNING) ||
            (Terrain_Hooks.pfnDemoMode && Terrain_Hooks.pfnDemoMode()) || !_CanTake(pup, racer))
            return 0;
        // Marked before the type is checked, so a power-up of unknown type is still used up for
        // the lap though it returns 0.
        pup->anTakenBy[racer->nSlot] = (int8_t)racer->nLap;
        if (racer == player)
            _PickupSound();
    }
    if (type < 1 || type > POWERUP_NUM_TYPES)
        return 0;
    // Types repeat in threes: type 5 gives nitro, kind 1, 3 seconds; type 12 gives the second
    // reserve, kind 2, 10 seconds, or 100 without the human flag.
    const int reserve = type <= 9 ? 0 : 1, kind = (type - 1) % 3;
    float seconds = _kSeconds[reserve][kind];
    if (!(racer->nFlags & RACER_FLAG_HUMAN))
        seconds *= POWERUP_COMPUTER_FACTOR;
    RacerPowerUp_t* slot = reserve ? &racer->Boost : &racer->Nitro;
    float added = Powerup_Hooks.pfnAddPower ? Powerup_Hooks.pfnAddPower(slot, seconds) : 0.0f;
    if (racer == player && !reserve)
    {
        // The fraction is dropped, so 2.7 counts as 2; a negative amount becomes 0 before the
        // unsigned conversion.
        audits_AddNitroTime(added > 0.0f ? (unsigned)added : 0u);
        if (Powerup_Hooks.pfnNitroMessage)
            Powerup_Hooks.pfnNitroMessage(kind);
    }
    return 1;
}
