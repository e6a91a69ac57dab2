// Truck crash and spin motions, flown as scripted arcs and turns.
//
// Truck crash and spin motions: rolls, flips, tumbles and turn-overs flown as scripted ballistic arcs to a
// landing point along the track, turning whole turns so that the truck lands level; spin-outs toward the far
// side of the lane; and the wrong-way spin that turns round a truck facing backwards.
#include "gamecore/physics/physics_local.h"

#include "vornt/engine3d/collide.h"
#include "vornt/engine3d/glcount.h"
#include "vornt/base/vecmath.h"

#include <cmath>

#define PHYSICS_CRASH_GRAVITY 1.4f
#define PHYSICS_TURN_PER_STEP 0.20943953f // 2 pi / 30: turns per second to radians per substep
#define PHYSICS_TWO_PI 6.2831855f
#define PHYSICS_MIN_FLIGHT 0.33f         // s: the least flight of a crash motion
#define PHYSICS_MIN_TURNOVER_FLIGHT 0.5f // s: the least flight of a turn-over
#define PHYSICS_CRASH_STEPS 10           // frames before a crash motion may end
#define PHYSICS_CRASH_MOTIONS (PHYSICS_FLAG_CRASH | PHYSICS_FLAG_ROLL)
#define PHYSICS_SPINS (PHYSICS_FLAG_SPIN_OUT | PHYSICS_FLAG_WRONG_WAY_SPIN)
#define PHYSICS_MOVING_STATES (PHYSICS_CRASH_MOTIONS | PHYSICS_SPINS)
#define PHYSICS_FACING_CONE 0.8660254f    // cos 30 degrees
#define PHYSICS_BACKWARDS -0.7071068f     // cos 135 degrees: a spinning truck has turned away
#define PHYSICS_WRONG_WAY -0.4f           // facing further off than this counts as the wrong way
#define PHYSICS_WRONG_WAY_FRAMES 5        // frames the wrong way before the truck is turned round
#define PHYSICS_WRONG_WAY_RATE 6.0f       // rad/s of the wrong-way spin
#define PHYSICS_PATH_BACKWARDS_OK 0x80000 // path sector flag: driving backwards is never corrected
#define PHYSICS_SPINOUT_AHEAD 200.0f      // ft ahead of the spin-out's aim point

static const Vec3_t* _physics_Axis(const PhysicsCar_t* car, int i)
{
    return (const Vec3_t*)car->pWorldOb->Orient.Rot.m[i];
}

float physics_CalcFallTime(PhysicsCar_t* car, float v, float y0, float y1)
{
    float G = car->pTruckData->GRAVITY_FPS * PHYSICS_CRASH_GRAVITY;
    float D = v * v + 2.0f * G * (y0 - y1);
    return D > 0.0f ? (v + sqrtf(D)) / G : v / G;
}

// The path point distance ahead at lane (0 left .. 1 right); without a path sector, straight along the
// truck's travel.
static Vec2_t _physics_PointAhead(const PhysicsCar_t* car, float distance, float lane)
{
    PathSector_t* sector = (PathSector_t*)car->pPathSector;
    if (sector)
        return paths_GetTargetPointFromDistance(&sector, car->fPathProgress, distance, lane);
    const Vec3_t* pos = &car->pWorldOb->Orient.Pos;
    Vec2_t p = {{pos->p[0] + car->VelDir.p[0] * distance, pos->p[2] + car->VelDir.p[1] * distance}};
    return p;
}

// What a crash motion's launch is given and gives back.
typedef struct _PhysicsLaunch_s
{
    float fUp;        // launch speed upward
    float fSpeed;     // horizontal speed
    float fMinAhead;  // least fall time the distance ahead is reckoned with
    float fLane;      // lane of the landing point
    float fMinFlight; // least flight time
    int bAimed;       // the horizontal velocity lands on the point (a turn-over)
    float fFlight;    // result: the flight time
    float fLevel;     // result: turns that bring the pitch back to level
} PhysicsLaunch_t;

// The common launch of a crash motion: the landing point along the track, the flight time to it under the
// crash gravity, the body's launch velocity, the crash state; 0 when another motion blocks it.
static int _physics_Launch(PhysicsCar_t* car, PhysicsLaunch_t* l)
{
    if (car->nFlags & PHYSICS_BLOCKS_CRASH)
        return 0;
    Motion_t* body = &car->Body;
    WorldOb_t* ob = car->pWorldOb;
    const Vec3_t* pos = &ob->Orient.Pos;
    float y = pos->p[1];
    float t0 = physics_CalcFallTime(car, l->fUp, y, y);
    // A fast turn-over lands three quarters of the way: along the path, so that in a bend it still comes
    // down on the lane rather than on the chord's inside.
    float ahead = l->fSpeed * fmaxf(t0, l->fMinAhead);
    if (l->bAimed && 0.75f * car->fSpeed > 146.66667f)
        ahead *= 0.75f;
    Vec2_t p = _physics_PointAhead(car, ahead, l->fLane);

    // The landing height: the ground there plus the body's height over it with the wheels hanging.
    Vec3_t ground = {{p.p[0], y, p.p[1]}};
    float yp = y;
    if (collide_FindDestinationY(&ground, 0.55f * car->aTire[0].fWidth))
    {
        const PhysicsTire_t* t = car->aTire;
        float h0 = t[0].fRadius - (t[0].fRestY + t[0].fTravelMax);
        float h2 = t[2].fRadius - (t[2].fRestY + t[2].fTravelMax);
        yp = ground.p[1] + fmaxf(h0, h2);
    }
    vec3_Set(&car->CrashTarget, p.p[0], yp, p.p[1]);
    float T = fmaxf(physics_CalcFallTime(car, l->fUp, y, yp), l->fMinFlight);

    Vec2_t dir = {{p.p[0] - pos->p[0], p.p[1] - pos->p[2]}}, unit;
    Vec3_t* v = &body->LinearVelocity_WS;
    if (l->bAimed)
        vec3_Set(v, dir.p[0] / T, l->fUp, dir.p[1] / T);
    else
    {
        vec2_CalcUnit(&unit, &dir);
        vec3_Set(v, unit.p[0] * l->fSpeed, l->fUp, unit.p[1] * l->fSpeed);
    }

    Vec2_t travel = {{car->VelDir.p[0], car->VelDir.p[1]}};
    if (car->pPathSector)
        travel = paths_GetPathSectorTravelVector((PathSector_t*)car->pPathSector, 0.5f);
    vec2_CalcUnit(&unit, &travel);
    vec3_Set(&car->CrashDir, unit.p[0], 0.0f, unit.p[1]);
    car->CrashStart = body->Quat;
    quat_ZeroRotator(&car->CrashRotA);
    quat_ZeroRotator(&car->CrashRotB);
    *(Vec3_t*)car->CrashRotA.p = *_physics_Axis(car, 0);
    l->fLevel = -(float)mtx3_GetPitch(&ob->Orient.Rot) / 65536.0f;
    l->fFlight = T;

    car->nFlags |= PHYSICS_FLAG_CRASH;
    body->nFlags |= MOTION_NO_ROTATION;
    car->nCrashSteps = PHYSICS_CRASH_STEPS;
    // The launch throws the truck off the ground: no spring or damper of the last ground pass holds it back.
    car->nContact = car->nContact2 = 0;
    return 1;
}

// A launch speed from the body's vertical speed: three quarters of the horizontal speed while rising, else
// the horizontal speed plus share of the vertical one, within lo..hi.
static float _physics_LaunchSpeed(const PhysicsCar_t* car, float share, float lo, float hi)
{
    float vy = car->Body.LinearVelocity_WS.p[1];
    float v = vy > 0.0f ? 0.75f * car->fSpeed : car->fSpeed + share * vy;
    return fminf(hi, fmaxf(lo, v));
}

// A roll or a flip: launched from the speeds within lo..hi, to the middle of the lane ahead, with whole flips
// (plus the levelling) over the flight and rolls per second, or whole rolls over the flight when wholeRolls.
static void _physics_RollOrFlip(PhysicsCar_t* car, float share, float lo, float flipsPerSecond,
                                float rollsPerSecond, int wholeRolls)
{
    PhysicsLaunch_t l = {};
    l.fUp = _physics_LaunchSpeed(car, share, lo, 293.33334f);
    l.fSpeed = car->fSpeed;
    l.fLane = 0.5f;
    l.fMinFlight = PHYSICS_MIN_FLIGHT;
    if (!_physics_Launch(car, &l))
        return;
    float T = l.fFlight;
    car->fCrashRateA = ((float)xmath_Trunc(T * flipsPerSecond) + l.fLevel) * PHYSICS_TURN_PER_STEP / T;
    car->fCrashRateB = wholeRolls ? (float)xmath_Trunc(T * rollsPerSecond) * PHYSICS_TURN_PER_STEP / T
                                  : PHYSICS_TURN_PER_STEP * rollsPerSecond;
}

void physics_RollCar(PhysicsCar_t* car, float flipsPerSecond, float rollsPerSecond)
{
    _physics_RollOrFlip(car, 0.65f, 88.0f, flipsPerSecond, rollsPerSecond, 0);
}

void physics_FlipCar(PhysicsCar_t* car, float flipsPerSecond, float rollsPerSecond)
{
    _physics_RollOrFlip(car, 0.75f, 117.333336f, flipsPerSecond, rollsPerSecond, 1);
}

int physics_HeavyHitTumbleCar(PhysicsCar_t* car, float rollRate, float launchSpeed)
{
    PhysicsLaunch_t l = {};
    l.fUp = fminf(293.33334f, fmaxf(183.33333f, launchSpeed));
    l.fSpeed = fmaxf(0.75f * car->fSpeed, 146.66667f);
    l.fMinAhead = PHYSICS_MIN_FLIGHT;
    l.fLane = car->fLane >= 0.5f ? 0.1f : 0.9f;
    l.fMinFlight = PHYSICS_MIN_FLIGHT;
    if (!_physics_Launch(car, &l))
        return 0;
    float T = l.fFlight;
    car->fCrashRateA = l.fLevel * PHYSICS_TURN_PER_STEP / T;
    car->fCrashRateB = (float)xmath_Trunc(T * rollRate * 0.20943952f + 0.9999f) * 0.20943952f / T;
    car->nFlags |= PHYSICS_FLAG_HEAVY_TUMBLE;
    return 1;
}

void physics_CarTurnover(PhysicsCar_t* car, float flips, float rolls)
{
    PhysicsLaunch_t l = {};
    l.fUp = fminf(220.0f, fmaxf(117.333336f, 0.75f * car->fSpeed));
    l.fSpeed = car->fSpeed;
    l.fMinAhead = PHYSICS_MIN_TURNOVER_FLIGHT;
    l.fLane = 0.5f;
    l.fMinFlight = PHYSICS_MIN_TURNOVER_FLIGHT;
    l.bAimed = 1;
    if (!_physics_Launch(car, &l))
        return;
    float T = l.fFlight;
    car->fCrashRateA = PHYSICS_TURN_PER_STEP / T * flips;
    car->fCrashRateB = PHYSICS_TURN_PER_STEP / T * rolls;
    car->nCrashSteps = (int16_t)xmath_Trunc(T * Gameloop_fTargetFPS);
}

void physics_TurnCrashBody(PhysicsCar_t* car)
{
    Motion_t* body = &car->Body;
    car->CrashRotA.p[3] += car->fCrashRateA;
    car->CrashRotB.p[3] += car->fCrashRateB;
    quat_BuildRotatedQuat(&body->Quat, &car->CrashStart, &car->CrashRotA);
    if (car->fCrashRateB != 0.0f)
    {
        quat_QuatToAxisZ((Vec3_t*)car->CrashRotB.p, &body->Quat);
        quat_RotateQuat(&body->Quat, &car->CrashRotB);
    }
    quat_Unit(&body->Quat);
    quat_QuatToMatrix3(&body->pOrient->Rot, &body->Quat);
}

// Spins ----------------------------------------------------------------------------------------------------

void physics_SpinCar(PhysicsCar_t* car, float turns, float seconds)
{
    if (car->nFlags & PHYSICS_BLOCKS_CRASH)
        return;
    if (car->fLane >= 0.5f)
        car->fWrongWay = 0.1f;
    else
    {
        car->fWrongWay = 0.9f;
        turns = -turns;
    }
    car->fSpinSpeed = car->fSpeed;
    car->fSpinRate = turns * PHYSICS_TWO_PI / seconds;
    car->nSpinTurns = (uint8_t)xmath_Trunc(fabsf(turns) + 0.5f);
    car->bSpinning = 0;
    car->nFlags |= PHYSICS_FLAG_SPIN_OUT;
    car->nCrashSteps = (int16_t)xmath_Trunc(seconds * Gameloop_fTargetFPS);
    car->Body.LinearVelocity_WS.p[1] = 0.0f;
    physics_CalcSpinout(car, 1.0f);
}

void physics_CalcSpinout(PhysicsCar_t* car, float blend)
{
    // The aim swaps sides once the truck has slid past the lane's middle band.
    if (car->fWrongWay >= 0.5f && car->fLane > 0.65f)
        car->fWrongWay = 0.1f;
    else if (car->fWrongWay < 0.5f && car->fLane < 0.35f)
        car->fWrongWay = 0.9f;
    float lane = car->fWrongWay >= 0.5f ? 0.9f : 0.1f;
    Vec2_t p = _physics_PointAhead(car, PHYSICS_SPINOUT_AHEAD, lane);
    const Vec3_t* pos = &car->pWorldOb->Orient.Pos;
    Vec2_t d = {{p.p[0] - pos->p[0], p.p[1] - pos->p[2]}}, u;
    vec2_CalcUnit(&u, &d);
    Vec3_t* v = &car->Body.LinearVelocity_WS;
    v->p[0] = blend * u.p[0] * car->fSpinSpeed + (1.0f - blend) * v->p[0];
    v->p[2] = blend * u.p[1] * car->fSpinSpeed + (1.0f - blend) * v->p[2];
}

// The yaw rate the spin works against: about the ground's normal while a tire touches, else about world y.
static float _physics_YawRate(const PhysicsCar_t* car, Vec3_t* axis)
{
    if (car->nContact | car->nContact2)
        *axis = car->GroundNormal;
    else
        vec3_Set(axis, 0.0f, 1.0f, 0.0f);
    return _physics_Dot(&car->Body.AngularVelocity_WS, axis);
}

// Drives the yaw rate toward the spin's rate, a quarter of it at most per frame.
static void _physics_Spin(PhysicsCar_t* car)
{
    Vec3_t axis, w, j;
    float a = _physics_YawRate(car, &axis);
    float delta = car->fSpinRate - a;
    if (fabsf(delta) <= 0.01f)
        delta = 0.0f;
    float limit = 0.25f * fabsf(car->fSpinRate);
    delta = fminf(limit, fmaxf(-limit, delta));
    motion_ComputeTorqueImpulseFromAngularVelocityInWorldspace(&j, &car->Body,
                                                               vec3_CalcScale1(&w, &axis, delta));
    motion_ApplyTorqueImpulseInWorldspace(&car->Body, &j);
    if ((car->nFlags & PHYSICS_FLAG_SPIN_OUT) && (car->nContact | car->nContact2))
        physics_CalcSpinout(car, 0.15f);
}

// A spin under way: 1 while it goes on, 0 when it has ended.
static int _physics_SpinGoesOn(PhysicsCar_t* car, float e)
{
    _physics_Spin(car);
    if (car->bSpinning)
    {
        float b = PHYSICS_FACING_CONE;
        if (car->nSpinTurns <= 1)
        {
            if ((car->nFlags & PHYSICS_FLAG_SPIN_OUT) && fabsf(car->fSpinRate) > 4.0f)
                car->fSpinRate *= 0.9f;
            float s = xmath_sin(xmath_Trunc(car->fSteerAngle));
            if (!((s > 0.0f && car->fSpinRate < 0.0f) || (s < 0.0f && car->fSpinRate > 0.0f)))
                b -= fabsf(s) * 1.5155444f;
        }
        if (!(e > b))
            return 1;
        if ((car->nFlags & PHYSICS_FLAG_WRONG_WAY_SPIN) || car->nAirSteps == 0 || car->nSpinTurns > 1)
        {
            if (car->nSpinTurns > 0)
                car->nSpinTurns--;
            car->bSpinning = 0;
        }
        if (car->nSpinTurns > 0 || car->bSpinning)
            return 1;
    }
    else
    {
        if (e < PHYSICS_BACKWARDS)
            car->bSpinning = 1;
        if (!(e > PHYSICS_FACING_CONE && car->nSpinTurns == 0))
            return 1;
    }
    if ((car->nFlags & PHYSICS_FLAG_SPIN_OUT) && car->nCrashSteps >= 1)
        return 1;
    car->nFlags &= ~PHYSICS_SPINS;
    car->fWrongWay = 0.0f;
    return 0;
}

int physics_TrackDrivingDirection(PhysicsCar_t* car)
{
    car->fSlideToLane = 0.33f * physics_CalcSlideToLaneRatio(car) + 0.67f * car->fSlideToLane;
    float e = car->PathHeading.p[0] * car->Facing.p[0] + car->PathHeading.p[1] * car->Facing.p[1];
    if ((car->nFlags & PHYSICS_SPINS) && _physics_SpinGoesOn(car, e))
        return 1;
    if (car->nFlags & PHYSICS_MOVING_STATES)
        return 1;
    if (e >= 0.0f)
    {
        car->fWrongWay = 0.0f;
        car->nWrongWaySteps = 0;
        return 1;
    }
    const PathSector_t* sector = (const PathSector_t*)car->pPathSector;
    if (e >= PHYSICS_WRONG_WAY || (sector && (sector->nFlags & PHYSICS_PATH_BACKWARDS_OK)))
        car->nWrongWaySteps = 0;
    else if (++car->nWrongWaySteps > PHYSICS_WRONG_WAY_FRAMES)
    {
        Vec3_t axis;
        car->nFlags |= PHYSICS_FLAG_WRONG_WAY_SPIN;
        car->nSpinTurns = 1;
        car->bSpinning = 1;
        car->fSpinRate =
            _physics_YawRate(car, &axis) >= 0.0f ? PHYSICS_WRONG_WAY_RATE : -PHYSICS_WRONG_WAY_RATE;
    }
    car->fWrongWay = 0.25f * (PHYSICS_FACING_CONE - e) * 0.5358984f + 0.75f * car->fWrongWay;
    return 0;
}
