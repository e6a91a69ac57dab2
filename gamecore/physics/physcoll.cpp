// Truck collision responses against trucks, objects, walls and the ground.
//
// Truck collision responses: truck against truck and against objects, walls and the ground, their sounds and
// sparks, the outcome limits, and the launches of an exploding computer truck.
#include "gamecore/physics/physcoll.h"

#include "gamecore/physics/physics.h"
#include "gamecore/physics/surface.h"
#include "vornt/base/vecmath.h"
#include "vornt/engine3d/glcount.h"
#include "vornt/engine3d/mesh3d.h"
#include "vornt/engine3d/paths.h"
#include "vornt/engine3d/spark.h"
#include "vornt/engine3d/syscoll.h"
#include "vornt/sound/sound.h"

#include <cmath>

// Turns a reported contact of a truck into new motion, position, damage, sound and sparks. The
// pair handlers find the racers behind the collision volumes, save their motion, apply an impulse
// and put the saved motion back where a heavy hit, a roll or an object run by each cabinet must
// override it. Terrain contacts are split by a surface flag into a wall path and a ground path.
// Outcomes then pass through one speed and spin limit, and the bodies are pushed apart. The
// explosion functions work in two phases, the second reading a speed that the first stored in the
// truck.
const uint32_t Physcoll_aScreamSamples[PHYSCOLL_NUM_SCREAMS] = {0xCE545F14u, 0x19C037F9u, 0xBB1CC00Eu,
                                                                0xA6458A58u, 0x52AA9C9Cu, 0xBED0AC52u};

// Links to the game code. Each entry is tested before its call, so an unset hook just drops its
// effect: no damage, no impact sound, or a game type of -1.
PhyscollHooks_t Physcoll_Hooks;
PhyscollRacerCollideFcn_t Physcoll_pfnRacerCollide;
PhyscollWallCollideFcn_t Physcoll_pfnWallCollide;
PhyscollObCollideFcn_t Physcoll_pfnObCollide;

// Compared with squared lengths, so a root is taken just for a body over the limit. 774400 is 880
// squared; it has to stay the square of PHYSCOLL_MAX_SPEED, or a limited body would jump to a
// speed other than the one it was tested against.
#define PHYSCOLL_MAX_SPEED2 774400.0f
#define PHYSCOLL_ROLL_SPEED2 10540.444f // 70 mph, squared
#define PHYSCOLL_TWO_PI 6.2831855f
#define PHYSCOLL_LOCAL_MASK 0xFFF7FFFCu
#define PHYSCOLL_DEFAULT_MASK 0xFFF7FFC0u
#define PHYSCOLL_BOTH_SPARKS 0x81000000u // the camera's focus with tire effects: sparks are worth drawing

int physcoll_ModuleInit(void)
{
    physcoll_Reset();
    return 1;
}

// Clears the three collision callbacks but leaves Physcoll_Hooks as installed. As
// physcoll_ModuleInit runs this too, callbacks have to be registered after either call.
void physcoll_Reset(void)
{
    Physcoll_pfnRacerCollide = nullptr;
    Physcoll_pfnWallCollide = nullptr;
    Physcoll_pfnObCollide = nullptr;
}

void physcoll_SetRacerCollideCallback(PhyscollRacerCollideFcn_t fn)
{
    Physcoll_pfnRacerCollide = fn;
}

void physcoll_SetWallCollideCallback(PhyscollWallCollideFcn_t fn)
{
    Physcoll_pfnWallCollide = fn;
}

void physcoll_SetObCollideCallback(PhyscollObCollideFcn_t fn)
{
    Physcoll_pfnObCollide = fn;
}

// Small helpers ---------------------------------------------------------------------------------------------

static float _Dot(const Vec3_t* a, const Vec3_t* b)
{
    return a->p[0] * b->p[0] + a->p[1] * b->p[1] + a->p[2] * b->p[2];
}

static float _Clamp(float x, float lo, float hi)
{
    return x < lo ? lo : (x > hi ? hi : x);
}

// Goes from a collision volume through its game data to the racer. The result is null unless the
// racer has both a car and a world object, so callers test one pointer and then use both without
// further checks.
static Racer_t* _Racer(const WorldColl_t* wc)
{
    const SysColl_t* s = wc ? (const SysColl_t*)wc->pGameData : nullptr;
    Racer_t* racer = s ? (Racer_t*)s->pUser : nullptr;
    return racer && racer->pCar && racer->pWorldOb ? racer : nullptr;
}

// A null volume or one without game data gets a neutral static class, so callers can read the
// scales without a null test.
static const CollClass_t* _Class(const WorldColl_t* wc)
{
    static const CollClass_t s_none = {0, 0, SYSCOLL_CLASS_NONE, 255, 0, 0, 1.0f, 0.0f, 0.0f};
    const SysColl_t* s = wc ? (const SysColl_t*)wc->pGameData : nullptr;
    return s ? &s->Class : &s_none;
}

// A car without a collision volume gets the built-in truck values, which keeps the wall and ground
// bounces defined for it.
static const CollClass_t* _CarClass(const PhysicsCar_t* car)
{
    const SysColl_t* s = (const SysColl_t*)car->pWorldColl;
    static const CollClass_t s_truck = {0x1, 0, 0, 255, 0, 0, 0.85f, 0.1f, 0.2f};
    return s ? &s->Class : &s_truck;
}

// The tuned top speed in ft/s (the physics car's when the tuning has none).
static float _Top(const PhysicsCar_t* car)
{
    float top = car->pTruckData ? car->pTruckData->TOP_SPEED_MPH * PHYSICS_MPH_TO_FPS : 0.0f;
    // The negated test also catches a NaN. The result is above zero in every case, 1 at worst,
    // which lets callers divide by it unchecked. A tuning of 60 mph gives 88 ft/s.
    if (!(top > 0.0f))
        top = car->fTopSpeed > 0.0f ? car->fTopSpeed : 1.0f;
    return top;
}

static int _IsLocal(const Racer_t* racer)
{
    return (racer->nFlags & RACER_FLAG_PLAYER) != 0;
}

static int _IsHuman(const Racer_t* racer)
{
    return (racer->nFlags & RACER_FLAGS_HUMANISH) != 0;
}

// Without a hook the answer is -1, which matches no game type tested here.
static int _GameType(void)
{
    return Physcoll_Hooks.pfnGameType ? Physcoll_Hooks.pfnGameType() : -1;
}

// A body's motion state, kept to undo an impulse.
typedef struct PhyscollMotionState_s
{
    Vec3_t Linear, Angular, Momentum;
} PhyscollMotionState_t;

// Take this before the impulse. Linear velocity, spin and angular momentum belong together:
// physcoll_LimitOutcome works the spin out from the momentum, so restoring the spin without the
// momentum would be undone at the end of the contact.
static PhyscollMotionState_t _Save(const Motion_t* body)
{
    return {body->LinearVelocity_WS, body->AngularVelocity_WS, body->AngularMomentum_WS};
}

static void _Restore(Motion_t* body, const PhyscollMotionState_t* s)
{
    body->LinearVelocity_WS = s->Linear;
    body->AngularVelocity_WS = s->Angular;
    body->AngularMomentum_WS = s->Momentum;
}

// Shifts an object by a signed share of the push and refreshes its tracking sphere at once, so the
// sphere matches the new position.
static void _Move(WorldOb_t* ob, const Vec3_t* push, float share)
{
    Vec3_t d;
    vec3_CalcScale1(&d, push, share);
    vec3_Add(&ob->Orient.Pos, &d);
    worldob_UpdateTrackingWorldSphere(ob, 0);
}

static Vec3_t _ToModelVec(const WorldOb_t* ob, const Vec3_t* v)
{
    Vec3_t out;
    orient_TransformWorldVecToModelspace(&out, v, &ob->Orient);
    return out;
}

// Sounds ----------------------------------------------------------------------------------------------------

// Plays an impact sample at P: a local racer's is heard as its own and outranks others; NULL for sample 0.
static Sound_t* _physcoll_PlayImpactSound(uint32_t sample, int volume, int pitch, int priority,
                                          const Vec3_t* P, int local, float radius, uint32_t mask)
{
    if (!sample)
        return nullptr;
    // Keeps the two groups apart: a local sound gets at least 254 and another at most 250. A table
    // priority of 252 becomes 254 for the local racer and 250 for a remote one, so a crowd of
    // other trucks cannot outrank the player's own hit.
    priority = local ? (priority < 254 ? 254 : priority) : (priority > 250 ? 250 : priority);
    // The mask is a global default that the play call picks up, so it is set just before and put
    // back right after. Left in place, it would route later unrelated sounds to this racer's
    // channels.
    sound_PlayEZ_DefaultChannelMask = mask;
    Sound_t* s = sound_PlayEZ(sample, volume, pitch, priority, 1, P);
    sound_PlayEZ_DefaultChannelMask = PHYSCOLL_DEFAULT_MASK;
    if (s && local)
    {
        // With these flags cleared the fixed priority is not reworked by distance or volume. A
        // radius of 0 leaves the sound's own radius untouched.
        s->nFlags &= ~(SOUND_FLAG_PRI_BY_NEARNESS | SOUND_FLAG_PRI_BY_VOLUME);
        s->nFlags |= SOUND_FLAG_OWN_PAN;
        s->nPan = 200;
        if (radius != 0.0f)
        {
            s->nFlags |= SOUND_FLAG_BOTH_RADII;
            s->fRadius = fabsf(radius);
        }
    }
    return s;
}

// The index of the first entry of the racer's impact table whose threshold passes the test, the last when
// none does; -1 without a table.
static int _PickImpact(const Racer_t* racer, float d, int squared, const PhyscollImpactEntry_t** table)
{
    // Thresholds are fractions of the car's fTopSpeed and the entries are expected in rising
    // order, since the first that reaches d wins. With squared set, d is a squared speed: a top of
    // 150 and a fraction of 0.2 give 30, squared 900, so a 25 ft/s contact (625) takes that entry.
    // The table pointer is written even when -1 is returned.
    uint32_t n = 0;
    *table = Physcoll_Hooks.pfnImpactTable ? Physcoll_Hooks.pfnImpactTable(racer, &n) : nullptr;
    if (!*table || !n)
        return -1;
    for (uint32_t i = 0; i < n; i++)
    {
        float t = (*table)[i].fArgument * racer->pCar->fTopSpeed;
        if ((squared ? t * t : t) >= d)
            return (int)i;
    }
    return (int)n - 1;
}

static void _PlayEntry(const PhyscollImpactEntry_t* e, const Vec3_t* P, int local, uint32_t mask)
{
    _physcoll_PlayImpactSound(e->nSampleId, e->nVolume, e->nPitch, e->nPriority, P, local,
                              PHYSCOLL_SOUND_RADIUS, mask);
}

// One sound serves the pair: the harder entry by table index, with a tie going to a. Indexes of 1
// and 2 play b's entry 2. The channel masks are joined so that it reaches the channels of both
// racers, and it counts as local if either truck is.
static void _CarToCarSound(Racer_t* a, Racer_t* b, const Vec3_t* P, float d)
{
    const PhyscollImpactEntry_t *ta, *tb;
    int ia = _PickImpact(a, d, 1, &ta), ib = _PickImpact(b, d, 1, &tb);
    const PhyscollImpactEntry_t* e = ib > ia ? &tb[ib] : (ia >= 0 ? &ta[ia] : nullptr);
    if (e)
        _PlayEntry(e, P, _IsLocal(a) || _IsLocal(b), a->Sound.nChannelMask | b->Sound.nChannelMask);
}

static void _physcoll_GroundImpactSound(Racer_t* racer, const Vec3_t* P, const Vec3_t* N)
{
    Vec3_t v;
    motion_ComputeWorldPointVelocityInWorldspace(&v, &racer->pCar->Body, P);
    // The closing speed: a truck leaving the ground makes no sound.
    const float b = -_Dot(&v, N);
    // With the normal (0, 1, 0) and a contact point falling at 12 ft/s, b is 12. It must be
    // measured before the bounce, which would turn the sign and silence the landing.
    if (!(b > 0.0f))
        return;
    const PhyscollImpactEntry_t* t;
    int i = _PickImpact(racer, b, 0, &t);
    if (i >= 0)
        _PlayEntry(&t[i], P, _IsLocal(racer), racer->Sound.nChannelMask);
}

// The scream comes from the victim, but local tells whether the attacker is the player, so a
// player hears the truck he hit as one of his own sounds. The callback and pUserData make the
// sound follow the racer, who must stay valid while it plays. Both sound defaults are put back at
// the end for later callers.
void physcoll_HeavyHitScream(Racer_t* racer, int local)
{
    WorldOb_t* ob = racer->pWorldOb;
    sound_PlayEZ_SysvolCategory = 5;
    sound_PlayEZ_DefaultChannelMask = local ? PHYSCOLL_LOCAL_MASK : racer->Sound.nChannelMask;
    // A sound: the local generator, so that the cabinets' race steps never depend on it.
    Sound_t* s = sound_PlayEZ(Physcoll_aScreamSamples[xmath_RandomChoice(PHYSCOLL_NUM_SCREAMS)], 255, 128,
                              250, 1, &ob->Orient.Pos);
    if (s)
    {
        if (local || _IsLocal(racer))
            s->nFlags |= 0x2038;
        else
            s->nFlags = 0x831;
        s->pCallback = physcoll_SoundRacerPosUpdate;
        s->pUserData = racer;
        s->fRadius = ob->fModelBoundRadius * 1.1f;
    }
    sound_PlayEZ_SysvolCategory = 2;
    sound_PlayEZ_DefaultChannelMask = PHYSCOLL_DEFAULT_MASK;
}

// Played at the spot where the attacker was at the hit. Unlike the scream it has no callback, so
// it does not travel with the truck.
void physcoll_HeavyHitCrash(Racer_t* racer)
{
    WorldOb_t* ob = racer->pWorldOb;
    sound_PlayEZ_DefaultChannelMask = racer->Sound.nChannelMask;
    Sound_t* s = sound_PlayEZ(PHYSCOLL_HEAVY_HIT_CRASH_SAMPLE, 230, 128, 250, 1, &ob->Orient.Pos);
    if (s)
    {
        s->nFlags = 0x821;
        s->fRadius = ob->fModelBoundRadius * 0.9f;
    }
    sound_PlayEZ_DefaultChannelMask = PHYSCOLL_DEFAULT_MASK;
}

// Fades the scrape out and drops the car's pointer at once, so a new scrape can start while the
// old one is still fading. The fading sound loses its callback because the car no longer owns it.
// Where no fade can be set up, the sound is cut off instead.
void physcoll_StopScrapeSound(PhysicsCar_t* car)
{
    Sound_t* s = (Sound_t*)car->pScrapeSound;
    if (!s)
        return;
    if (SoundModifier_t* m = sound_Fade(s, 0.0f, 30))
    {
        m->nFlags |= SOUND_MODIFIER_STOP_AT_END;
        s->pCallback = nullptr;
        s->nFlags &= ~SOUND_FLAG_FRAME_CALLBACK;
    }
    else
        sound_StopSound(s);
    car->pScrapeSound = nullptr;
}

// Clears the car's pointer when its scrape has ended, so the car does not hold a finished sound.
// The comparison with pScrapeSound matters: an older sound ending late must not wipe out the
// pointer to a newer one.
int physcoll_ScrapeSoundEventCallback(Sound_t* sound)
{
    PhysicsCar_t* car = (PhysicsCar_t*)sound->pUserData;
    if (car && car->pScrapeSound == sound && (sound->nInternalFlags & SOUND_INT_ENDED))
        car->pScrapeSound = nullptr;
    return 0;
}

// Copies the racer's current position into the sound; physcoll_HeavyHitScream installs it. With
// the racer or its object gone the sound stays where it was.
int physcoll_SoundRacerPosUpdate(Sound_t* sound)
{
    const Racer_t* racer = (const Racer_t*)sound->pUserData;
    if (racer && racer->pWorldOb)
        sound->Position = racer->pWorldOb->Orient.Pos;
    return 0;
}

// Geometry --------------------------------------------------------------------------------------------------

int physcoll_GetXZAngleBetween(const Vec2_t* h, const Vec3_t* v)
{
    // The signed angle from heading h to v seen in the ground plane, h holding x and z. The first
    // argument is their cross product and the second their dot product: h (0, 1) with v (0, 0, 5)
    // gives 0 and 5, straight ahead, while v (5, 0, 0) gives 5 and 0, a quarter turn. Neither
    // vector has to be a unit, and height is ignored.
    return xmath_atan(v->p[0] * h->p[1] - h->p[0] * v->p[2], h->p[1] * v->p[2] + v->p[0] * h->p[0]);
}

// Builds rows for side, up and forward from the direction of travel. Up (0, 1, 0) with velocity
// (0, 0, 10) gives side (1, 0, 0) and forward (0, 0, 1). A truck at rest, or moving straight along
// up, has no side direction, and the fallback stands in for it. Up is copied as it is, so it has
// to be a unit vector already.
void physcoll_CalcGroundMatrix(Mtx3_t* out, const Vec3_t* vel, const Vec3_t* up, const Vec3_t* fallback)
{
    Vec3_t* r0 = (Vec3_t*)out->m[0];
    Vec3_t* r1 = (Vec3_t*)out->m[1];
    Vec3_t* r2 = (Vec3_t*)out->m[2];
    *r1 = *up;
    vec3_CalcCross(r0, up, vel);
    vec3_SafeUnit(r0, fallback->p[0], fallback->p[1], fallback->p[2]);
    vec3_CalcCross(r2, r0, up);
}

// Outcome, damage -------------------------------------------------------------------------------------------

void physcoll_LimitOutcome(Motion_t* body)
{
    // Caps speed and spin without changing their directions. Call it last, after impulses and
    // restores, since it also refreshes the angular velocity from the momentum.
    Vec3_t* v = &body->LinearVelocity_WS;
    const float v2 = _Dot(v, v);
    if (v2 > PHYSCOLL_MAX_SPEED2)
        vec3_Scale1(v, PHYSCOLL_MAX_SPEED / sqrtf(v2));
    mtx3_Multi3x3TimesVec3(&body->AngularVelocity_WS, &body->OOInertia_WS, &body->AngularMomentum_WS);
    const float w2 = _Dot(&body->AngularVelocity_WS, &body->AngularVelocity_WS);
    if (w2 > PHYSCOLL_MAX_SPIN * PHYSCOLL_MAX_SPIN)
    {
        // The momentum is scaled, not the spin, because the spin is derived from it. At twice the
        // allowed spin the momentum is halved and the spin worked out again; scaling the spin
        // alone would be lost at the next update.
        vec3_Scale1(&body->AngularMomentum_WS, PHYSCOLL_MAX_SPIN / sqrtf(w2));
        mtx3_Multi3x3TimesVec3(&body->AngularVelocity_WS, &body->OOInertia_WS, &body->AngularMomentum_WS);
    }
}

// Point and direction are in model space. The next lower detail mesh gets the same dent, so the
// damage does not disappear when that mesh is drawn instead.
void physcoll_ApplyDamage(Mesh3d_t* mesh, void* damage, const Vec3_t* point, const Vec3_t* dir,
                          float strength)
{
    if (!damage || !mesh || !Physcoll_Hooks.pfnDamage)
        return;
    Physcoll_Hooks.pfnDamage(mesh, damage, point, dir, strength);
    if (mesh->pLowerLodMesh)
        Physcoll_Hooks.pfnDamage(mesh->pLowerLodMesh, damage, point, dir, strength);
}

// World-space front end of physcoll_ApplyDamage: the point is transformed with the object's
// position, the direction by rotation alone.
static void _DamageAt(Racer_t* racer, const Vec3_t* P, const Vec3_t* dirWS, float strength)
{
    if (!racer->pDamage)
        return;
    WorldOb_t* ob = racer->pWorldOb;
    Vec3_t at, dir;
    orient_TransformWorldPointToModelspace(&at, P, &ob->Orient);
    orient_TransformWorldVecToModelspace(&dir, dirWS, &ob->Orient);
    physcoll_ApplyDamage(ob->pMesh, racer->pDamage, &at, &dir, strength);
}

// Truck against truck ---------------------------------------------------------------------------------------

// Base share of a truck's impulse from the angle between its heading and the other truck.
static float _HeadingShare(int angle)
{
    // Aimed straight at the other truck (K = 1) the share is 0.5, side-on (K = 0) it is 0.9, and
    // facing away (K = -1) it is 0.7. A truck that rams is thus thrown less than one hit in the
    // side.
    const float K = xmath_cos(angle);
    return K >= 0.0f ? 0.9f - 0.4f * K : 0.9f + 0.2f * K;
}

// The hitter's speed across the victim's travel takes the victim's grip.
static float _SideHit(const Vec3_t* vHitter, float ooTop, PhysicsCar_t* victim, float s)
{
    // Takes the part of the hitter's velocity square to the victim's travel, as a fraction of the
    // hitter's top speed. VelDir holds x and z. A hitter crossing at 75 ft/s with a top of 150
    // gives 0.5, and the function returns 0.75. Slip is only raised and the friction ramp only
    // lowered, so a weak second hit cannot give grip back.
    float e = fabsf(vHitter->p[2] * victim->VelDir.p[0] - victim->VelDir.p[1] * vHitter->p[0]) * ooTop;
    e = e > 1.0f ? 1.0f : e;
    for (int t = 0; t < PHYSICS_NUM_TIRES; t++)
        if (victim->aTire[t].fSlipState < e)
            victim->aTire[t].fSlipState = e;
    const float ramp = 1.0f - 0.9f * s;
    if (victim->fSideFrictionRamp > ramp)
        victim->fSideFrictionRamp = ramp;
    return 2.0f * e - e * e;
}

// The sparks belong to the truck with the focus flag, a first, otherwise b. The normal is turned
// round for b so that it refers to the chosen truck.
static void _CarToCarSparks(Racer_t* a, Racer_t* b, const Vec3_t* P, const Vec3_t* N, float s)
{
    PhysicsCar_t* ca = a->pCar;
    const int cIsA = (ca->nFlags & PHYSICS_FLAG_FOCUS) != 0;
    Racer_t* c = cIsA ? a : b;
    WorldOb_t* oc = c->pWorldOb;
    Vec3_t nw = *N;
    if (!cIsA)
        vec3_Neg(&nw);
    const Vec3_t n = _ToModelVec(oc, &nw);
    Vec3_t mean;
    vec3_CalcSum(&mean, &a->pCar->Body.LinearVelocity_WS, &b->pCar->Body.LinearVelocity_WS);
    vec3_Scale1(&mean, 0.5f);
    // Launch speeds are relative to the truck that carries the cluster, so its own velocity is
    // taken off the pair's mean before the change to model space.
    vec3_Sub(&mean, &c->pCar->Body.LinearVelocity_WS);
    Vec3_t base = _ToModelVec(oc, &mean);
    base.p[1] = 15.0f + 40.0f * s;
    const float side = (12.0f + 32.0f * s) * 0.75f;
    Vec3_t across = {{-n.p[2] * side, 0.0f, n.p[0] * side}};
    Vec3_t accel, back = {{0.0f, 0.0f, -8.0f}};
    orient_TransformModelVecToWorldspace(&accel, &back, &oc->Orient);
    accel.p[1] -= 35.0f;
    Vec3_t start;
    vec3_CalcSub(&start, P, &oc->Orient.Pos);
    // The harder the hit, the more sparks: s = 0.5 gives 22 as the lower bound, s = 1 gives 30.
    // Two clusters leave in opposite directions along the contact face.
    const int c0 = xmath_Trunc((s + 1.0f) * 15.0f);
    for (int k = 0; k < 2; k++)
    {
        Vec3_t v = base;
        if (k == 0)
            vec3_Add(&v, &across);
        else
            vec3_Sub(&v, &across);
        spark_LaunchCluster(oc, &start, &v, &accel, nullptr, (int16_t)xmath_RandomRange(c0, c0 + 10), 0, 0.8f,
                            0.0f, 6.0f, 2.0f);
    }
}

// attacker's heavy hit tumbles victim; 1 when it started.
static int _HeavyHit(Racer_t* attacker, Racer_t* victim)
{
    // If the physics refuses the tumble, nothing else happens: no sounds, no credit and no record
    // of the attacker. In game type 1 any attacker is highlighted, but points are added just for a
    // local one.
    if (!physics_HeavyHitTumbleCar(victim->pCar, victim->pCar->fUnitSpeed + 1.0f,
                                   attacker->pCar->fSpeed * 0.9f))
        return 0;
    physcoll_HeavyHitScream(victim, _IsLocal(attacker));
    physcoll_HeavyHitCrash(attacker);
    victim->pHeavyHitBy = attacker;
    if (_GameType() == 1)
    {
        attacker->nTagHighlightFrames++;
        if (_IsLocal(attacker) && Physcoll_Hooks.pfnAddCTFPoints)
            Physcoll_Hooks.pfnAddCTFPoints(PHYSCOLL_DERBY_HEAVY_HIT_POINTS);
    }
    return 1;
}

// The flag and the bomb change hands on contact of two human trucks.
static void _HandOvers(Racer_t* a, Racer_t* b, int hitA, int hitB)
{
    // The flag needs the taker to have moved in (hitA or hitB); the bomb passes on plain contact.
    // A successful first transfer ends the function. Otherwise, with b holding the flag and both
    // trucks closing, a would take it and the mirrored half below could hand it straight back.
    int made = 0, result = 0;
    if (b->nFlags & RACER_FLAG_FLAG_HOLDER)
    {
        if (hitA && Physcoll_Hooks.pfnSnagTheFlag)
            made = 1, result = Physcoll_Hooks.pfnSnagTheFlag(b, a, 1);
    }
    else if ((a->nFlags & RACER_FLAG_BOMB_HOLDER) && Physcoll_Hooks.pfnBombHandoff)
        made = 1, result = Physcoll_Hooks.pfnBombHandoff(b, a);
    if (made && result)
        return;
    if (a->nFlags & RACER_FLAG_FLAG_HOLDER)
    {
        if (hitB && Physcoll_Hooks.pfnSnagTheFlag)
            Physcoll_Hooks.pfnSnagTheFlag(a, b, 1);
    }
    else if ((b->nFlags & RACER_FLAG_BOMB_HOLDER) && Physcoll_Hooks.pfnBombHandoff)
        Physcoll_Hooks.pfnBombHandoff(a, b);
}

// Resolves a contact that may involve a human truck. The steps depend on their order: speeds and
// severity are read before the impulse, heavy hits may undo the impulse, and limits and separation
// come after the final motion is settled.
int physcoll_CarToCar(WorldColl_t* wcA, WorldColl_t* wcB, Vec3_t* P, Vec3_t* N, Vec3_t* push)
{
    Racer_t* a = _Racer(wcA);
    Racer_t* b = _Racer(wcB);
    if (!a || !b)
        return 0;
    PhysicsCar_t* ca = a->pCar;
    PhysicsCar_t* cb = b->pCar;
    Motion_t* mA = &ca->Body;
    Motion_t* mB = &cb->Body;
    WorldOb_t* oA = a->pWorldOb;
    WorldOb_t* oB = b->pWorldOb;
    const Vec3_t pA = oA->Orient.Pos, pB = oB->Orient.Pos;
    // 1, 2: heavy-hit states and the two trucks' contact points.
    const int heavyA = _IsHuman(a) && (ca->nFlags & PHYSICS_FLAG_HEAVY_HIT);
    const int heavyB = _IsHuman(b) && (cb->nFlags & PHYSICS_FLAG_HEAVY_HIT);
    Vec3_t Pa, Pb;
    // P lies midway between the two contact points, which are two pushes apart, and push points
    // from b towards a. That is why a is later moved along +push and b along -push, and why the
    // ordinary shares add up to 2.
    vec3_CalcSub(&Pa, P, push);
    vec3_CalcSum(&Pb, P, push);
    // 3: one sound per pair within the window.
    Vec3_t vPa, vPb, dv;
    motion_ComputeWorldPointVelocityInWorldspace(&vPa, mA, &Pa);
    motion_ComputeWorldPointVelocityInWorldspace(&vPb, mB, &Pb);
    vec3_CalcSub(&dv, &vPa, &vPb);
    const float d2 = _Dot(&dv, &dv);
    const uint32_t now = Gameloop_nFrameCounter;
    // Either truck remembering the other within the window is enough to stay silent. The frame is
    // renewed on each contact below, so trucks rubbing together sound once and again only after a
    // gap longer than the window. The test has to come before that renewal.
    const int recent =
        (ca->nLastCarContactSlot == b->nSlot && ca->nLastCarContactFrame + PHYSCOLL_SOUND_WINDOW >= now) ||
        (cb->nLastCarContactSlot == a->nSlot && cb->nLastCarContactFrame + PHYSCOLL_SOUND_WINDOW >= now);
    if (!recent)
        _CarToCarSound(a, b, P, d2);
    ca->nLastCarContactFrame = cb->nLastCarContactFrame = now;
    ca->nLastCarContactSlot = b->nSlot;
    cb->nLastCarContactSlot = a->nSlot;
    // 4: what the impulse may have to be undone to.
    const PhyscollMotionState_t beforeA = _Save(mA), beforeB = _Save(mB);
    const float ooTopA = 1.0f / _Top(ca), ooTopB = 1.0f / _Top(cb);
    // 5: who moved toward whom, in x and z.
    const float wx = mA->PrevPos_WS.p[0] - mB->PrevPos_WS.p[0],
                wz = mA->PrevPos_WS.p[2] - mB->PrevPos_WS.p[2];
    // Example: a goes from x = 0 to x = 1 while b stands at x = 10. Then wx is -10 and dax is 1,
    // the product is negative, and a moved toward b; b did not move, so bToward is 0.
    const float dax = pA.p[0] - mA->PrevPos_WS.p[0], daz = pA.p[2] - mA->PrevPos_WS.p[2];
    const float dbx = pB.p[0] - mB->PrevPos_WS.p[0], dbz = pB.p[2] - mB->PrevPos_WS.p[2];
    const int aToward = dax * wx + daz * wz < 0.0f;
    const int bToward = dbx * wx + dbz * wz > 0.0f;
    const float w2x = pA.p[0] - pB.p[0], w2z = pA.p[2] - pB.p[2];
    // Wider than the toward tests: closing against the present positions counts as well. These
    // decide heavy hits and the hand-over of the flag, while aToward and bToward decide side hits.
    const int hitA = dax * w2x + daz * w2z < 0.0f || aToward;
    const int hitB = dbx * w2x + dbz * w2z > 0.0f || bToward;
    // 6: severity.
    float u = d2 * ooTopA * ooTopB;
    // The squared closing speed over the product of both top speeds, capped at 1 and then eased.
    // Closing at 75 ft/s with two tops of 150 gives u = 0.25 and s = 0.4375.
    u = u > 1.0f ? 1.0f : u;
    const float s = 2.0f * u - u * u;
    // 7: base shares from the headings; a nitro truck hits harder.
    Vec3_t ab;
    vec3_CalcSub(&ab, &pB, &pA);
    const int angle = physcoll_GetXZAngleBetween(&ca->PathHeading, &ab);
    float kA = _HeadingShare(angle);
    // The vector ab runs from a to b, so half a turn (0x8000) is added to get b's angle towards a.
    float kB = _HeadingShare(physcoll_GetXZAngleBetween(&cb->PathHeading, &ab) + 0x8000);
    // 1.1764705 is 1 / 0.85. If both trucks are on nitro the factors cancel and the shares stay as
    // the headings gave them.
    if (_IsHuman(a) && ca->bNitro)
        kA *= 0.85f, kB *= 1.1764705f;
    if (_IsHuman(b) && cb->bNitro)
        kB *= 0.85f, kA *= 1.1764705f;
    // 8: per-axis shares in each truck's ground frame.
    Mtx3_t Ga, Gb;
    physcoll_CalcGroundMatrix(&Ga, &mA->LinearVelocity_WS, (const Vec3_t*)ca->GroundFrame.m[1],
                              (const Vec3_t*)ca->GroundFrame.m[0]);
    physcoll_CalcGroundMatrix(&Gb, &mB->LinearVelocity_WS, (const Vec3_t*)cb->GroundFrame.m[1],
                              (const Vec3_t*)cb->GroundFrame.m[0]);
    // Side, up and forward shares in the ground frame. The upward one is cut to 0.65 so that
    // contacts lift the trucks less than they shove them.
    Vec3_t qA = {{kA, 0.65f * kA, kA}}, qB = {{kB, 0.65f * kB, kB}};
    // 9: a side hit takes the victim's grip and is felt more.
    float dA = 1.0f, dB = 1.0f;
    if (aToward)
    {
        // With d = 0.75, b feels its damage 1.375 times, gains 0.3375 on its sideways share, and
        // a's forward share drops to 0.85 of its value. The velocity from before the impulse is
        // used. Both blocks run when the trucks drove into each other.
        const float d = _SideHit(&beforeA.Linear, ooTopA, cb, s);
        dB = 1.0f + 0.5f * d;
        qB.p[0] += 0.45f * d;
        qA.p[2] *= 1.0f - 0.2f * d;
    }
    if (bToward)
    {
        const float d = _SideHit(&beforeB.Linear, ooTopB, ca, s);
        dA = 1.0f + 0.5f * d;
        qA.p[0] += 0.45f * d;
        qB.p[2] *= 1.0f - 0.2f * d;
    }
    // 10: the shares in world axes.
    Vec3_t QA, QB;
    mtx3_Multi3x3TimesVec3(&QA, &Ga, &qA);
    mtx3_Multi3x3TimesVec3(&QB, &Gb, &qB);
    // Turning the shares into world axes can make a component negative. The sign depends on the
    // axes and not on the strength, so the size alone is kept.
    for (int i = 0; i < 3; i++)
        QA.p[i] = fabsf(QA.p[i]), QB.p[i] = fabsf(QB.p[i]);
    // 11: damage.
    Vec3_t negN;
    vec3_CalcNeg(&negN, N);
    // A truck already in its heavy-hit state takes no damage here. The two trucks get opposite
    // normals, each for its own contact point.
    if (!heavyB && cb->pTruckData)
        _DamageAt(b, &Pb, &negN, cb->pTruckData->CAR_IMPACT_DAMAGE * s * dB);
    if (!heavyA && ca->pTruckData)
        _DamageAt(a, &Pa, N, ca->pTruckData->CAR_IMPACT_DAMAGE * s * dA);
    // 12: the impulse.
    motion_ApplyDirectedCollisionImpulse(mA, mB, P, N, 1.0f, kA, kB, &QA, &QB, 1);
    // 13: sparks for the trucks the camera follows closely.
    if ((((ca->nFlags & PHYSCOLL_BOTH_SPARKS) == PHYSCOLL_BOTH_SPARKS) ||
         ((cb->nFlags & PHYSCOLL_BOTH_SPARKS) == PHYSCOLL_BOTH_SPARKS)) &&
        s > 0.03f)
        _CarToCarSparks(a, b, P, N, s);
    // 14: separation by mass.
    const float mass = mA->fMass + mB->fMass;
    float fA = mass > 0.0f ? 2.0f * mA->fMass / mass : 1.0f;
    float fB = 2.0f - fA;
    // 15: heavy hits.
    if (!(heavyA && heavyB))
    {
        // When both trucks are in the state, neither tumbles the other. Otherwise the impulse is
        // undone for both, so the attacker ploughs on with its old motion and is not pushed aside,
        // while the victim's tumble starts from its motion before the contact. The impulse stays
        // undone even if the tumble is refused.
        if (heavyA && hitA)
        {
            _Restore(mA, &beforeA), _Restore(mB, &beforeB);
            _HeavyHit(a, b);
            fA = 0.0f, fB = 1.0f;
        }
        else if (heavyB && hitB)
        {
            _Restore(mA, &beforeA), _Restore(mB, &beforeB);
            _HeavyHit(b, a);
            fB = 0.0f, fA = 1.0f;
        }
    }
    // 16: an exploding truck keeps its flight; every outcome is capped.
    if (ca->nFlags & PHYSCOLL_EXPLODING)
        mA->LinearVelocity_WS = beforeA.Linear;
    if (cb->nFlags & PHYSCOLL_EXPLODING)
        mB->LinearVelocity_WS = beforeB.Linear;
    // Must follow the restores above: it brings each spin back in line with the momentum finally
    // kept.
    physcoll_LimitOutcome(mA);
    physcoll_LimitOutcome(mB);
    // 17: separation.
    _Move(oA, push, fA);
    _Move(oB, push, -fB);
    // 18, 19: the computer drivers, then the alternate games.
    if (Physcoll_pfnRacerCollide)
        Physcoll_pfnRacerCollide(a, b, &beforeA.Linear, &beforeB.Linear, aToward, bToward, dA, dB);
    if (_IsHuman(a) && _IsHuman(b))
        _HandOvers(a, b, hitA, hitB);
    return 0;
}

int physcoll_HumanToHuman(WorldColl_t* a, WorldColl_t* b, Vec3_t* point, Vec3_t* normal, Vec3_t* push)
{
    return physcoll_CarToCar(a, b, point, normal, push);
}

int physcoll_HumanToAI(WorldColl_t* a, WorldColl_t* b, Vec3_t* point, Vec3_t* normal, Vec3_t* push)
{
    return physcoll_CarToCar(a, b, point, normal, push);
}

// Swaps the trucks so that the human one comes first. Normal and push depend on the order of the
// pair, so negated copies are passed and the caller's vectors are left as they were.
int physcoll_AIToHuman(WorldColl_t* a, WorldColl_t* b, Vec3_t* point, Vec3_t* normal, Vec3_t* push)
{
    Vec3_t n, p;
    vec3_CalcNeg(&n, normal);
    vec3_CalcNeg(&p, push);
    return physcoll_CarToCar(b, a, point, &n, &p);
}

// The lighter path for two computer trucks: no sound, sparks, damage or callback. The impulse
// shares come from the collision classes, and both trucks are moved equally.
int physcoll_AIToAI(WorldColl_t* wcA, WorldColl_t* wcB, Vec3_t* P, Vec3_t* N, Vec3_t* push)
{
    Racer_t* a = _Racer(wcA);
    Racer_t* b = _Racer(wcB);
    if (!a || !b)
        return 0;
    const uint32_t now = Gameloop_nFrameCounter;
    a->pCar->nLastCarContactFrame = b->pCar->nLastCarContactFrame = now;
    a->pCar->nLastCarContactSlot = b->nSlot;
    b->pCar->nLastCarContactSlot = a->nSlot;
    // Only a pair still closing takes the impulse: its size is unsigned, so a pair already parting would be
    // driven further apart on every frame it still overlaps.
    motion_ApplyCollisionImpulse(&a->pCar->Body, &b->pCar->Body, P, N, 1.0f, _Class(wcA)->fImpulseScale,
                                 _Class(wcB)->fImpulseScale, 1);
    physcoll_LimitOutcome(&a->pCar->Body);
    physcoll_LimitOutcome(&b->pCar->Body);
    _Move(a->pWorldOb, push, 1.0f);
    _Move(b->pWorldOb, push, -1.0f);
    return 0;
}

// Truck against an object -----------------------------------------------------------------------------------

void physcoll_WakeObject(WorldColl_t* wc)
{
    // Acts just once per rest. The terrain flag is set again for classes that collide with
    // terrain, so a knocked object has it when it starts to move. An object already awake keeps
    // its flags.
    WorldOb_t* ob = wc->pWorldOb;
    const SysColl_t* s = (const SysColl_t*)wc->pGameData;
    if (!(ob->nFlags & WORLDOB_FLAG_AT_REST))
        return;
    ob->nFlags &= ~WORLDOB_FLAG_AT_REST;
    if (s && (s->Class.nFlags & SYSCOLL_CLASS_TERRAIN))
        wc->nFlags |= WORLDCOLL_FLAG_TERRAIN;
}

// Rounded blend of two bytes.
static int _Lerp(uint8_t x, uint8_t y, float f)
{
    // Works in floats so that a falling pair blends as well as a rising one: 200 to 100 at 0.25
    // gives 175.
    return (int)lroundf((float)x + ((float)y - (float)x) * f);
}

// The hook's table is read as two pairs of entries: 0 and 1 for contacts up to the threshold held
// in entry 1, 2 and 3 above it. The sample comes from the first of the pair; volume, pitch and
// priority are blended.
static void _ObjectContactSound(Racer_t* a, WorldOb_t* obB, const Vec3_t* P, const Vec3_t* N)
{
    const PhyscollContactSound_t* e =
        Physcoll_Hooks.pfnObjectContactSounds ? Physcoll_Hooks.pfnObjectContactSounds(obB) : nullptr;
    if (!e)
        return;
    // The velocity along the normal is negative when the truck drives in, so dividing by minus the
    // top speed gives a closing fraction from 0 to 1. With a threshold of 0.4, f = 0.2 blends the
    // first pair half way and f = 0.7 blends the second pair half way.
    const float f = _Clamp(_Dot(&a->pCar->Body.LinearVelocity_WS, N) / -_Top(a->pCar), 0.0f, 1.0f);
    const float t = e[1].fThreshold;
    // Thresholds of 0 or 1 divide nothing.
    float g;
    if (f > t)
    {
        e += 2;
        g = t < 1.0f ? (f - t) / (1.0f - t) : 1.0f;
    }
    else
        g = t > 0.0f ? f / t : 0.0f;
    _physcoll_PlayImpactSound(e[0].nSampleId, _Lerp(e[0].nVolume, e[1].nVolume, g),
                              _Lerp(e[0].nPitch, e[1].nPitch, g), _Lerp(e[0].nPriority, e[1].nPriority, g), P,
                              _IsLocal(a), PHYSCOLL_SOUND_RADIUS, a->Sound.nChannelMask);
}

// The impulse is applied to the truck even where it is to be left alone, then taken back, so that
// the object still reacts. An object without a motion body takes no impulse.
int physcoll_CollideHumanToOb(WorldColl_t* wcA, WorldColl_t* wcB, Vec3_t* P, Vec3_t* N, Vec3_t* push)
{
    Racer_t* a = _Racer(wcA);
    if (!a)
        return 0;
    PhysicsCar_t* c = a->pCar;
    Motion_t* mA = &c->Body;
    WorldOb_t* obB = wcB->pWorldOb;
    Motion_t* mB = obB->pMotion;
    const CollClass_t* clsA = _Class(wcA);
    const CollClass_t* clsB = _Class(wcB);
    // An object each cabinet activates by its own camera may be live on one and dormant on another: in a
    // linked race its contacts leave the truck alone.
    const int managed =
        (obB->nFlags & WORLDOB_FLAG_ACTIVATION) && Physcoll_Hooks.pfnLinked && Physcoll_Hooks.pfnLinked();
    // 1: the object's contact sound.
    _ObjectContactSound(a, obB, P, N);
    // 2: the contact, and what may be undone.
    if (!managed)
    {
        c->nLastObjectContactFrame = Gameloop_nFrameCounter;
        c->nLastInstanceId = obB->pInstance ? (int32_t)obB->pInstance->id : PHYSCOLL_NO_INSTANCE;
    }
    const PhyscollMotionState_t beforeA = _Save(mA);
    Vec3_t velB = {};
    if (mB)
        velB = mB->LinearVelocity_WS;
    physcoll_WakeObject(wcB);
    // 3: the impulse.
    if (mB)
        motion_ApplyCollisionImpulse(mA, mB, P, N, 1.0f, clsA->fImpulseScale, clsB->fImpulseScale, 1);
    // 4: a kicked object flies up and along.
    if (mB && (clsB->nFlags & 0x8))
    {
        // At 100 ft/s and an impulse scale of 0.5, g is 50: the object gains 65 ft/s along the
        // truck's travel and 15 upwards. The upward gain is held to 140 ft/s. VelDir.p[1] is the z
        // part.
        const float g = c->fSpeed * clsB->fImpulseScale;
        mB->LinearVelocity_WS.p[0] += g * c->VelDir.p[0] * 1.3f;
        mB->LinearVelocity_WS.p[1] += fminf(g * 0.3f, 140.0f);
        mB->LinearVelocity_WS.p[2] += g * c->VelDir.p[1] * 1.3f;
    }
    // 5: the truck's share of the separation.
    const float mass = mA->fMass + (mB ? mB->fMass : 0.0f);
    // The lighter body gives way more. A truck of mass 10 against an object of 30 takes 1.5 pushes
    // and the object 0.5. A share of 0 leaves the truck in place and gives the object both.
    float share = mB && mass > 0.0f ? 2.0f * mB->fMass / mass : 0.0f;
    if (managed)
    {
        _Restore(mA, &beforeA);
        share = 0.0f;
    }
    else if (c->nFlags & PHYSICS_FLAG_HEAVY_HIT)
    {
        _Restore(mA, &beforeA);
        share = 0.0f;
    }
    else if (((clsB->nFlags & 0x2) && _IsHuman(a)) || ((clsB->nFlags & 0x4) && !_IsHuman(a)))
    {
        Vec3_t d;
        // The speed test uses velocities from before the impulse, as the impulse has already
        // slowed the truck. Over 70 mph the bounce is undone and a roll started instead; below it
        // the bounce stands. Flag 0x2 applies to human trucks and 0x4 to the others.
        vec3_CalcSub(&d, &beforeA.Linear, &velB);
        if (_Dot(&d, &d) > PHYSCOLL_ROLL_SPEED2)
        {
            _Restore(mA, &beforeA);
            physics_RollCar(c, 0.0f, c->fUnitSpeed * 1.5f);
        }
    }
    // 6: every outcome capped. A truck left alone is not capped either: the cap works its spin out afresh
    // from its momentum, which the dormant object's cabinet does not.
    if (!managed)
        physcoll_LimitOutcome(mA);
    if (mB)
        physcoll_LimitOutcome(mB);
    // 7: separation and the computer drivers' callback.
    _Move(a->pWorldOb, push, share);
    _Move(obB, push, -(2.0f - share));
    if (!managed && Physcoll_pfnObCollide)
        Physcoll_pfnObCollide(a, obB, &beforeA.Linear, &velB);
    return 0;
}

// The same contact seen from the object: the pair is swapped, and normal and push are negated to
// match.
int physcoll_CollideObToHuman(WorldColl_t* a, WorldColl_t* b, Vec3_t* point, Vec3_t* normal, Vec3_t* push)
{
    Vec3_t n, p;
    vec3_CalcNeg(&n, normal);
    vec3_CalcNeg(&p, push);
    return physcoll_CollideHumanToOb(b, a, point, &n, &p);
}

// Walls and ground ------------------------------------------------------------------------------------------

// A crash on a surface: a flip on flag 0x4000, else a spin-out.
static void _CrashCar(PhysicsCar_t* c, const Surface_t* surface)
{
    // The spin-out grows with speed. At 0.65 of unit speed its two arguments are about 0.63 and
    // 0.55; the second stays between 0.1 and 0.9 however slow or fast the truck is.
    if (surface->nFlags & 0x4000)
        physics_FlipCar(c, c->fUnitSpeed * 1.5f, 0.0f);
    else
        physics_SpinCar(c, c->fUnitSpeed * c->fUnitSpeed * 1.5f,
                        _Clamp(0.15f + (c->fUnitSpeed - 0.15f) * 0.8f, 0.1f, 0.9f));
}

// 1 when the surface's crash speed was passed and a crash started.
static int _CrashTest(PhysicsCar_t* c, const Surface_t* surface)
{
    // Flag 0x2000 raises the crash speed to at least 88 ft/s, which is 60 mph. A surface asking
    // for 50 crashes trucks above 88 with that flag, but above 50 with 0x4000 alone. Without
    // either flag there is no crash, and a speed exactly at the limit does not count.
    float crashSpeed = surface->fMinCrashSpeed;
    if ((surface->nFlags & 0x2000) && crashSpeed < 88.0f)
        crashSpeed = 88.0f;
    if (!(surface->nFlags & 0x6000) || !(c->fSpeed > crashSpeed))
        return 0;
    _CrashCar(c, surface);
    return 1;
}

// What is heard or seen depends on how long the contact has lasted: the first call plays an
// impact, the second and third spray sparks, and later ones keep a scrape sound going.
static void _WallSounds(Racer_t* racer, const Surface_t* surface, const Vec3_t* P, const Vec3_t* vP, float f)
{
    PhysicsCar_t* c = racer->pCar;
    c->nScrapeCount++;
    c->nScrapeSteps = 4;
    if (c->nScrapeCount == 1)
    {
        int i = 0;
        // Finds the last entry whose argument lies below f, the entries being in rising order.
        // Arguments of 0.1, 0.3, 0.5 and 0.8 with f = 0.4 stop at i = 2 and play entry 1. A touch
        // weaker than the first entry is silent.
        while (i < 4 && surface->aImpact[i].fArgument < f)
            i++;
        if (i > 0)
        {
            const SurfaceImpact_t* e = &surface->aImpact[i - 1];
            _physcoll_PlayImpactSound(e->nId, e->nVol, e->nPitch, e->nPriority, P, _IsLocal(racer),
                                      PHYSCOLL_SOUND_RADIUS, racer->Sound.nChannelMask);
        }
        return;
    }
    if (c->nScrapeCount <= 3)
    {
        physcoll_WallSpraySparks(c, vP);
        return;
    }
    const SurfaceSound_t* scrape = &surface->ScrapeSound;
    // Moving onto a surface with another scrape sample fades the old sound and clears the pointer,
    // which lets the new one start below. With the same sample the running sound is kept.
    if (c->pScrapeSound && ((Sound_t*)c->pScrapeSound)->nSampleId != scrape->nId)
        physcoll_StopScrapeSound(c);
    if (!scrape->nId)
        return;
    c->nFFBTimer = 1;
    c->nScrapeSteps = 4;
    if (c->pScrapeSound)
        return;
    sound_PlayEZ_DefaultChannelMask = racer->Sound.nChannelMask;
    // The callback clears pScrapeSound when the sound ends, and it finds the car through the user
    // data, so both must be set before playing. These are shared defaults and are reset straight
    // after.
    sound_PlayEZ_pCallbackFunc = physcoll_ScrapeSoundEventCallback;
    sound_PlayEZ_pUserData = c;
    Sound_t* s = sound_PlayEZ(scrape->nId, scrape->nVol + xmath_Trunc(scrape->nDeltaVol * c->fUnitSpeed),
                              scrape->nPitch + xmath_Trunc(scrape->nDeltaPitch * c->fUnitSpeed),
                              scrape->nPriority, 0, P);
    sound_SetEZToDefaults();
    c->pScrapeSound = s;
}

// The contact data is stored in the car before the sounds, because the spark code reads WallDir
// and ScrapePos_MS from there.
static int _physcoll_CarToWall(Racer_t* racer, Vec3_t* P, Vec3_t* push, Vec3_t* N, const Surface_t* surface)
{
    PhysicsCar_t* c = racer->pCar;
    Motion_t* body = &c->Body;
    WorldOb_t* ob = racer->pWorldOb;
    const Vec3_t velBefore = body->LinearVelocity_WS;
    // 1: the contact.
    c->WallDir = *N;
    const Vec3_t n = _ToModelVec(ob, N);
    Vec3_t vP;
    motion_ComputeWorldPointVelocityInWorldspace(&vP, body, P);
    float f = fabsf(_Dot(&vP, N)) / _Top(c);
    f = f > 1.0f ? 1.0f : f;
    // The car keeps this pointer after the call, so the surface has to outlive the contact.
    c->pScrapeSurface = (Surface_t*)surface;
    orient_TransformWorldPointToModelspace(&c->ScrapePos_MS, P, &ob->Orient);
    if (racer->pDamage && c->pTruckData)
    {
        Vec3_t dir, dirMS;
        vec3_CalcUnit(&dir, push);
        dirMS = _ToModelVec(ob, &dir);
        physcoll_ApplyDamage(ob->pMesh, racer->pDamage, &c->ScrapePos_MS, &dirMS,
                             c->pTruckData->WALL_IMPACT_DAMAGE * f);
    }
    // Negative when the nose points into the wall: -1 is head-on, 0 is parallel. The limit of
    // -0.09 below lies about 5 degrees into the wall.
    const float h = _Dot(N, (const Vec3_t*)ob->Orient.Rot.m[2]);
    // 2: sounds and sparks.
    if (!(surface->nFlags & 0x20))
        _WallSounds(racer, surface, P, &vP, f);
    // 3: a crash surface.
    const int crashed = _CrashTest(c, surface);
    // A flip takes over the truck's motion, so the bounce, the callback and the push are all left
    // out. A spin-out goes on to the ordinary bounce.
    if (crashed && (surface->nFlags & 0x4000))
    {
        physcoll_LimitOutcome(body);
        return 0;
    }
    int bounced = 0;
    // 4: a truck already crashing.
    if (!crashed && (c->nFlags & PHYSCOLL_CRASH_FLAGS))
    {
        // These crash states get a plain bounce with half restitution and no spin. In the others
        // fWrongWay switches between 0.1 and 0.9 at each contact, and the ordinary bounce still
        // follows because bounced stays 0.
        if ((c->nFlags & 0x2400) || ((c->nFlags & 0x1000) && c->nAirSteps > 0))
        {
            motion_ApplySolidWallImpulse(body, P, N, 0.5f, 0.0f, 0, 0);
            bounced = 1;
        }
        else
            c->fWrongWay = c->fWrongWay >= 0.5f ? 0.1f : 0.9f;
    }
    if (!bounced)
    {
        // 5: steering into the wall bounces harder.
        const CollClass_t* cls = _CarClass(c);
        float e = cls->fRestitution, k = cls->fSpin;
        // Negative when the wheels are steered into the wall, compared in model space. With m =
        // -0.5 and WALL_INTO_LINEAR at 0.4, restitution rises by 0.2. The cap of 1 keeps the
        // bounce from returning more speed than came in.
        const float m = c->SteerRot.m[2][0] * n.p[0];
        if (m < 0.0f && c->pTruckData)
        {
            e = fminf(1.0f, e - m * c->pTruckData->WALL_INTO_LINEAR);
            k = fminf(1.0f, k - m * c->pTruckData->WALL_INTO_ANGULAR);
        }
        const int noUp = !(surface->nFlags & 0x400);
        // 6: a head-on hit turns the truck along the wall.
        if (h > -0.09f)
            motion_ApplySolidWallImpulse(body, P, N, e, k, 0, noUp);
        else
        {
            // The size of the impulse is worked out before the turn-out, because the turn-out
            // changes the body's spin and with it the speed at the contact point. The stored size
            // is applied afterwards.
            const float j = motion_CalcSolidWallImpulse(body, P, N, e, 0.0f, 0);
            physcoll_CalcTurnOut(c, N);
            motion_ApplyStaticImpulse(body, j, P, N, e, 0.0f, noUp);
        }
    }
    // 7: capped, reported, pushed out.
    physcoll_LimitOutcome(body);
    if (Physcoll_pfnWallCollide)
        Physcoll_pfnWallCollide(racer, P, N, &velBefore);
    _Move(ob, push, 1.0f);
    return 0;
}

// The landing sound comes first, as it needs the speed before the bounce. As on a wall, a flip
// ends the contact without a push.
static int _physcoll_CarToGround(Racer_t* racer, Vec3_t* P, Vec3_t* push, Vec3_t* N, const Surface_t* surface)
{
    PhysicsCar_t* c = racer->pCar;
    Motion_t* body = &c->Body;
    WorldOb_t* ob = racer->pWorldOb;
    _physcoll_GroundImpactSound(racer, P, N);
    if (_CrashTest(c, surface) && (surface->nFlags & 0x4000))
    {
        physcoll_LimitOutcome(body);
        return 0;
    }
    // Read after the crash test, so flags set by a spin-out begun just above are included.
    const uint32_t crash = c->nFlags & PHYSCOLL_CRASH_FLAGS;
    // A normal with a y above 0.5 is a slope of less than 60 degrees, flat enough to be turned
    // over on. Facing along its path the truck turns by its roll, otherwise by its pitch. Angles
    // count 65536 to the turn, so 0x4000 becomes -0.25.
    if ((c->nFlags & PHYSICS_FLAG_UPSIDE_DOWN) && N->p[1] > 0.5f)
    {
        const Mtx3_t* R = &ob->Orient.Rot;
        int pitch = 0, roll = 0;
        if (c->PathDir.p[0] * R->m[2][0] + c->PathDir.p[1] * R->m[2][2] > 0.0f)
            roll = mtx3_GetRoll(R);
        else
            pitch = mtx3_GetPitch(R);
        physics_CarTurnover(c, -(float)pitch / 65536.0f, -(float)roll / 65536.0f);
    }
    else if (!crash || (crash & 0x2400))
    {
        const float vy = body->LinearVelocity_WS.p[1];
        if (!crash && vy < 0.0f)
        {
            // A falling truck tips about its contact, but does not turn on its yaw.
            Vec3_t r, F = {{0.0f, -body->fMass * vy, 0.0f}}, T;
            // The force is the upward one that matches the falling momentum: mass 100 at -10 ft/s
            // gives 1000. Acting at the contact's offset it tips the truck; the yaw part is
            // removed in model space, and the rest is scaled by the time step.
            vec3_CalcSub(&r, P, &ob->Orient.Pos);
            vec3_CalcCross(&T, &r, &F);
            Vec3_t Tm = _ToModelVec(ob, &T);
            Tm.p[1] = 0.0f;
            orient_TransformModelVecToWorldspace(&T, &Tm, &ob->Orient);
            vec3_Scale1(&T, body->fDeltaTime);
            motion_ApplyTorqueImpulseInWorldspace(body, &T);
        }
        const CollClass_t* cls = _CarClass(c);
        motion_ApplySolidWallImpulse(body, P, N, cls->fRestitution, cls->fSpin, 0, 0);
    }
    physcoll_LimitOutcome(body);
    _Move(ob, push, 1.0f);
    return 0;
}

// Takes push before normal, the reverse of the truck handlers. An unknown surface is replaced by
// an all-zero one, which has no flags and so leads to the ground path without a crash. The
// replacement is static, so a pointer to it stays valid.
int physcoll_ObjectToTerrainHandler(Racer_t* racer, Vec3_t* point, Vec3_t* push, Vec3_t* normal, int surface)
{
    static const Surface_t s_plain = {};
    if (!racer || !racer->pCar || !racer->pWorldOb)
        return 0;
    const Surface_t* s = surface_GetSurface(surface);
    if (!s)
        s = &s_plain;
    if (s->nFlags & SURFACE_FLAG_OBJECT_TERRAIN)
        return _physcoll_CarToWall(racer, point, push, normal, s);
    return _physcoll_CarToGround(racer, point, push, normal, s);
}

// Gives the truck a yaw that turns it along the wall. The side of the lane, split at fLane 0.5,
// picks which of the two directions along the wall is used.
void physcoll_CalcTurnOut(PhysicsCar_t* c, const Vec3_t* N)
{
    WorldOb_t* ob = c->pWorldOb;
    Motion_t* body = &c->Body;
    c->WallDir = *N;
    const int right = c->fLane >= 0.5f;
    const Vec3_t w = right ? Vec3_t{{N->p[2], 0.0f, -N->p[0]}} : Vec3_t{{-N->p[2], 0.0f, N->p[0]}};
    const Vec3_t wl = _ToModelVec(ob, &w);
    const float x = wl.p[0];
    // If that direction lies behind the truck the turn has full strength, signed by its side.
    // Ahead, it eases off as the truck lines up: x = 0.5 gives 0.75, x = -0.5 gives -0.75 and x =
    // 0 gives nothing.
    float g = wl.p[2] < 0.0f ? (x >= 0.0f ? 1.0f : -1.0f) : 2.0f * x - x * fabsf(x);
    g *= c->pTruckData ? c->pTruckData->WALL_TURN_STRENGTH : 1.0f;
    const float l = _Clamp(right ? 1.0f - c->fCurveAhead : 1.0f + c->fCurveAhead, 0.8f, 2.0f);
    const float m = l * g;
    const Vec3_t wm = _ToModelVec(ob, &body->AngularVelocity_WS);
    // A truck already yawing that way faster than half a turn per second gets no more, so repeated
    // contacts do not wind it up.
    if (wm.p[1] * m > 0.0f && fabsf(wm.p[1]) > 3.1415927f)
        return;
    if (c->nContact || c->nContact2)
    {
        c->fTurnout = m;
        c->fTurnoutStep = m / 6.0f;
    }
    Vec3_t yaw, j;
    // m is a yaw rate about the truck's own up axis. It is converted to a torque impulse, so
    // angular momentum and spin change together.
    vec3_CalcScale1(&yaw, (const Vec3_t*)ob->Orient.Rot.m[1], m);
    motion_ComputeTorqueImpulseFromAngularVelocityInWorldspace(&j, body, &yaw);
    motion_ApplyTorqueImpulseInWorldspace(body, &j);
}

// Needs WallDir and ScrapePos_MS from the current contact. Without a point velocity it works one
// out from the stored scrape position.
void physcoll_WallSpraySparks(PhysicsCar_t* c, const Vec3_t* pointVelocity)
{
    if ((c->nFlags & PHYSCOLL_BOTH_SPARKS) != PHYSCOLL_BOTH_SPARKS || !(c->fUnitSpeed > 0.05f))
        return;
    WorldOb_t* ob = c->pWorldOb;
    Vec3_t pv;
    if (pointVelocity)
        pv = *pointVelocity;
    else
        motion_ComputeBodyPointVelocityInWorldspace(&pv, &c->Body, &c->ScrapePos_MS);
    Vec3_t origin;
    orient_TransformModelVecToWorldspace(&origin, &c->ScrapePos_MS, &ob->Orient);
    // Starts the sparks slightly nearer the truck's centre than the contact itself.
    vec3_Scale1(&origin, 0.95f);
    const Vec3_t n = _ToModelVec(ob, &c->WallDir);
    // Speed along the wall as a signed fraction of top speed. The sparks leave at 30 when it is 0
    // and at up to 130 when it is 1, with the sign choosing the direction along the wall.
    const float a = _Clamp((pv.p[2] * c->WallDir.p[0] - c->WallDir.p[2] * pv.p[0]) / _Top(c), -1.0f, 1.0f);
    const float e = (a < 0.0f ? -1.0f : 1.0f) * (30.0f + 100.0f * fabsf(a));
    Vec3_t v = {{e * n.p[2], 15.0f, -e * n.p[0]}};
    const float l2 = v.p[0] * v.p[0] + v.p[2] * v.p[2], want = 0.75f * e * e;
    if (l2 < want && l2 > 0.0f)
        v.p[0] *= want / l2, v.p[2] *= want / l2;
    Vec3_t accel, along = {{0.0f, 0.0f, 2.0f * n.p[2]}};
    orient_TransformModelVecToWorldspace(&accel, &along, &ob->Orient);
    accel.p[1] -= 40.0f;
    const int c0 = xmath_Trunc((fabsf(a) + 1.0f) * 10.0f);
    spark_LaunchCluster(ob, &origin, &v, &accel, nullptr, (int16_t)xmath_RandomRange(c0, c0 + 10), 0, 0.4f,
                        0.0f, 9.0f, 3.0f);
}

// Explosions ------------------------------------------------------------------------------------------------

void physcoll_CalcLaunchHeading(PhysicsCar_t* c, float vy, float vh, Vec2_t* out)
{
    const WorldOb_t* ob = c->pWorldOb;
    const Vec3_t* pos = &ob->Orient.Pos;
    out->p[0] = out->p[1] = 0.0f;
    // A local copy, as the path search is given its address and may change it; the car's own
    // sector stays as it was.
    PathSector_t* sector = (PathSector_t*)c->pPathSector;
    if (sector)
    {
        // The time to rise and fall back to the same height sets how far ahead to aim. A flight of
        // 2 s at 300 ft/s aims 390 ft along the path. Shorter flights count as 0.6 s, as does a
        // truck without tuning.
        const float t = c->pTruckData ? physics_CalcFallTime(c, vy, pos->p[1], pos->p[1]) : 0.0f;
        const Vec2_t target =
            paths_GetTargetPointFromDistance(&sector, c->fPathProgress, vh * fmaxf(t, 0.6f) * 0.65f, 0.5f);
        if (target.p[0] != 0.0f || target.p[1] != 0.0f)
            out->p[0] = target.p[0] - pos->p[0], out->p[1] = target.p[1] - pos->p[2];
    }
    // Without a point to aim at the truck flies the way it faces.
    if (out->p[0] == 0.0f && out->p[1] == 0.0f)
    {
        out->p[0] = ob->Orient.Rot.m[2][0];
        out->p[1] = ob->Orient.Rot.m[2][2];
        if (out->p[0] == 0.0f && out->p[1] == 0.0f)
            out->p[1] = 1.0f;
    }
}

// Replaces the body's velocity outright. The heading comes from the car's path, but the body may
// be another one, as with the wreck in the second phase.
static void _Launch(PhysicsCar_t* c, Motion_t* body, float vy, float vh)
{
    Vec2_t dir;
    physcoll_CalcLaunchHeading(c, vy, vh, &dir);
    vec2_CalcSafeUnit(&dir, &dir, 0.0f, 1.0f);
    vec3_Set(&body->LinearVelocity_WS, dir.p[0] * vh, vy, dir.p[1] * vh);
}

// The random values come from the synchronised generator, so their number and order are part of
// the result and must not change.
void physcoll_ExplodeAICarPhase1(PhysicsCar_t* c, PhysicsCar_t* other)
{
    const float r1 = xmath_sync_RandomSignedFloat();
    const float r2 = xmath_sync_RandomSignedFloat();
    float S = 366.66666f + 36.666668f * r1 + (other ? other->fSpeed : 0.0f);
    S = S > PHYSCOLL_MAX_SPEED ? PHYSCOLL_MAX_SPEED : S;
    const float b = 0.35f + 0.05f * r2;
    // With both random values at 0 and another truck at 100 ft/s, S is about 466.7, vy about 163
    // and vh about 447.
    const float vy = b * S, vh = (1.0f - b * b * b) * S;
    // Holds the horizontal launch speed, which physcoll_ExplodeAICarPhase2 reads to throw the
    // wreck.
    c->fSpinRate = vh;
    _Launch(c, &c->Body, vy, vh);
    const float r3 = xmath_sync_RandomSignedFloat();
    const float r4 = xmath_sync_RandomSignedFloat();
    // In turns per second before the scaling: 0.3 to 0.4 about x and 0.45 to 0.6 about z, in
    // either direction, so the truck tumbles visibly whatever is drawn.
    Vec3_t spin = {{((r3 < 0.0f ? -0.3f : 0.3f) + 0.1f * r3) * PHYSCOLL_TWO_PI, 0.0f,
                    ((r4 < 0.0f ? -0.45f : 0.45f) + 0.15f * r4) * PHYSCOLL_TWO_PI}};
    Vec3_t j;
    motion_ComputeTorqueImpulseFromAngularVelocityInWorldspace(&j, &c->Body, &spin);
    motion_ApplyTorqueImpulseInWorldspace(&c->Body, &j);
    c->nFlags |= PHYSCOLL_EXPLODING;
    physcoll_LimitOutcome(&c->Body);
}

// Passes the flight on to the wreck object. Without a moving wreck it still ends the exploding
// state, after which collisions change the truck's velocity again.
void physcoll_ExplodeAICarPhase2(PhysicsCar_t* c, WorldOb_t* ob)
{
    if (ob && ob->pMotion)
    {
        Motion_t* wreck = ob->pMotion;
        const Motion_t* body = &c->Body;
        const float r1 = xmath_sync_RandomSignedFloat();
        const float r2 = xmath_sync_RandomSignedFloat();
        // Carries over 0.4 of the first launch: a stored 447 with r1 at 0 gives about 237 ft/s.
        const float S = 58.666668f + 23.466667f * r1 + 0.4f * c->fSpinRate;
        const float b = 0.45f + 0.1f * r2;
        _Launch(c, wreck, b * S, (1.0f - b * b * b * b) * S);
        // The wreck takes over spin, orientation and previous state, so it continues the truck's
        // tumble without a jump. Rotation is then allowed, and the limit below works its spin out
        // again from the copied momentum and its own inertia.
        wreck->AngularMomentum_WS = body->AngularMomentum_WS;
        wreck->AngularVelocity_WS = body->AngularVelocity_WS;
        wreck->PrevOrient = body->PrevOrient;
        wreck->PrevPos_WS = body->PrevPos_WS;
        wreck->PrevAngularVelocity_WS = body->PrevAngularVelocity_WS;
        wreck->Quat = body->Quat;
        if (wreck->pOrient && body->pOrient)
            *wreck->pOrient = *body->pOrient;
        wreck->nFlags &= ~MOTION_NO_ROTATION;
        physcoll_LimitOutcome(&c->Body);
        physcoll_LimitOutcome(wreck);
    }
    c->nFlags &= ~PHYSCOLL_EXPLODING;
}
