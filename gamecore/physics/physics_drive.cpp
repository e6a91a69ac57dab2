// The truck's drive step: one frame of a truck's physics in fixed substeps.
//
// Truck drive step: one frame of a truck in fixed 1/30 s substeps: the controls turned into forces and
// torques (weight shift, steering, engine and brake, nitro, loads, damping, suspension, tipping, yaw, the
// tire stage, air drag, load transfer, the aids), the rigid body integrated, the ground tracked, the landing
// answered, and the engine's speed, pitch and volume.
#include "gamecore/physics/physics_local.h"

#include "vornt/engine3d/glcount.h"
#include "vornt/base/vecmath.h"

#include <cmath>
#include <cstddef>

#define PHYSICS_MAX_SUBSTEPS 4
#define PHYSICS_FRAME_RATE 30.0f          // substeps per second
#define PHYSICS_CRASH_GRAVITY 1.4f        // gravity scale of crash and roll motions
#define PHYSICS_MAX_FALL 953.3333f        // vertical speed limit, ft/s
#define PHYSICS_NOSE_LEVEL 0.9659258f     // cos 15 degrees: the nose's largest slope for the heading
#define PHYSICS_CURVE_AHEAD 500.0f        // ft of path the curve estimate looks at
#define PHYSICS_CURVE_SCALE 6.1035156e-5f // 2^-14: angle units of the estimate to a unit curve
#define PHYSICS_SLOW 0.001f               // controls below this count as 0
#define PHYSICS_RAMP_STEP 0.2f            // front steering ramp per substep
#define PHYSICS_LANDING_STEPS 15          // a jump longer than this gets the landing response
#define PHYSICS_DIRT_STEPS 5              // a tire longer than this in the air throws landing dirt
#define PHYSICS_SPLASH_STEPS 15           // steps off water before a splash
#define PHYSICS_STUNT_STEP 0.06666667f    // the wheelie stunt's timer per substep (1/15)
#define PHYSICS_STUNT_TILT 0.8660254f     // cos 30 degrees: the wheelie's held tilt
#define PHYSICS_STUNT_GAIN 7.464101f      // 1 / (1 - cos 30 degrees)
#define PHYSICS_FPS_TO_MPH 0.6818182f
#define PHYSICS_MOVING_STATES                                                                                \
    (PHYSICS_FLAG_CRASH | PHYSICS_FLAG_ROLL | PHYSICS_FLAG_SPIN_OUT | PHYSICS_FLAG_WRONG_WAY_SPIN)
#define PHYSICS_PATH_LOUD 0x100000 // path sector flag: the engine sounds louder here

// Bits set in a 4-bit mask.
static const uint8_t _physics_anBits[16] = {0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4};
// Per gear 1..4: the rear wheels' speed share that long slip puts on the engine below the gear's top.
static const float _physics_afSlipRev[PHYSICS_NUM_GEARS] = {0.0f, 1.75f, 1.15f, 0.9f, 0.9f};
// Per gear 1..4: the engine volume's base and its share of the engine speed (gear 0 takes gear 1's).
static const float _physics_afVolBase[PHYSICS_NUM_GEARS] = {0.3f, 0.3f, 0.195f, 0.099f, 0.051f};
static const float _physics_afVolRpm[PHYSICS_NUM_GEARS] = {0.2f, 0.2f, 0.16f, 0.13f, 0.11f};

// The engine pitch table is 21 points up to full engine speed, then 10 over-rev points, one after another.
#define PHYSICS_PITCH_POINTS 21
#define PHYSICS_OVERREV_POINTS 10
static_assert(offsetof(TruckPhysData_t, RPM_UNIT_OVERREV_10K) -
                      offsetof(TruckPhysData_t, RPM_UNIT_PITCH_0K) ==
                  (PHYSICS_PITCH_POINTS + PHYSICS_OVERREV_POINTS - 1) * sizeof(float),
              "the pitch points follow one another");

// One substep's values that its stages share.
typedef struct _PhysicsSubstep_s
{
    PhysicsTireStep_t st; // what the tire stage is handed
    Vec3_t Vg;            // the body's velocity in the car's ground frame
    int nGear;
    float fSteerTerm; // s / R with its scalings
    int nTouching;    // primary spheres touching
    int bWheelsDown;  // three or more tires down, or a diagonal pair
    float fRearGrip;  // mean grip of the surfaces under the rear tires
    float fFrontGrip; // and under the front ones
} PhysicsSubstep_t;

static const Vec3_t* _physics_BodyAxis(const PhysicsCar_t* car, int i)
{
    return (const Vec3_t*)car->pWorldOb->Orient.Rot.m[i];
}

static float _physics_Clamp(float x, float lo, float hi)
{
    return fminf(hi, fmaxf(lo, x));
}

// Same sign, neither being 0.
static int _physics_SameSign(float a, float b)
{
    return (a > 0.0f && b > 0.0f) || (a < 0.0f && b < 0.0f);
}

static int _physics_OppositeSigns(float a, float b)
{
    return (a > 0.0f && b < 0.0f) || (a < 0.0f && b > 0.0f);
}

// Applies force at point (at the centre of mass when point is NULL), first shrunk so that the speed change it
// makes at that point within one substep is no larger than speed.
static void _physics_LimitedPush(Motion_t* body, const Vec3_t* point, Vec3_t* force, float speed)
{
    Vec3_t dv;
    if (point)
        motion_ComputeWorldPointVelocityFromForceInWorldSpace(&dv, body, point, force, MOTION_TICK);
    else
        vec3_CalcScale1(&dv, force, MOTION_TICK * body->fOOMass);
    float change = vec3_CalcMag(&dv);
    speed = fabsf(speed);
    if (change > speed && change > 0.0f)
        vec3_Scale1(force, speed / change);
    if (point)
        motion_ApplyForceInWorldspace(body, point, force);
    else
        motion_ApplyForceToCmInWorldspace(body, force);
}

// The top of a tire's travel (its wheel's x and z) in world space.
static void _physics_TravelTop(Vec3_t* out, const PhysicsCar_t* car, const PhysicsTire_t* tire)
{
    Vec3_t m = {{tire->ModelPos_MS.p[0], tire->fRestY - tire->fTravelMin, tire->ModelPos_MS.p[2]}};
    orient_TransformModelPointToWorldspace(out, &m, &car->pWorldOb->Orient);
}

// The substep's inputs: controls, frames, speeds, path -----------------------------------------------------

// Shaping the controls: the controls shaped into steer s, throttle t and brake b.
static void _physics_ReadControls(PhysicsCar_t* car, PhysicsSubstep_t* sub, float* throttle, float* brake)
{
    const TruckPhysData_t* d = car->pTruckData;
    const RacerControls_t* c = car->pControls;
    float s = c->fWheel;
    float k = d->CUBIC_STEER;
    if (!(car->nFlags & PHYSICS_FLAG_NO_STEER_SHAPING) && k != 0.0f)
        s = k * fabsf(s) * s + (1.0f - k) * s;
    if (fabsf(s) < PHYSICS_SLOW)
        s = 0.0f;
    float t = (car->nStunt & 1) ? 1.0f : c->fThrottle;
    if (t < PHYSICS_SLOW)
        t = 0.0f;
    float b = c->fBrake;
    k = d->CUBIC_BRAKE_BIAS;
    if (k != 0.0f)
        b = k * b * b * b + (1.0f - k) * b;
    if (b < PHYSICS_SLOW)
        b = 0.0f;
    car->fPedal = fmaxf(0.0f, t - b);
    sub->st.fSteer = s;
    sub->nGear = c->nGear;
    *throttle = t;
    *brake = b;
}

// Frames and gravity: the frames, the contacts, gravity and the traction normal.
static void _physics_FramesAndGravity(PhysicsCar_t* car, PhysicsSubstep_t* sub)
{
    const TruckPhysData_t* d = car->pTruckData;
    Motion_t* body = &car->Body;
    PhysicsTireStep_t* st = &sub->st;
    physics_CalcGroundMatrix(&car->GroundFrame, &car->pWorldOb->Orient.Rot, &car->GroundNormal);
    Vec3_t moved;
    vec3_CalcScale1(&st->DisplacementVel, vec3_CalcSub(&moved, &car->pWorldOb->Orient.Pos, &body->PrevPos_WS),
                    Gameloop_fTargetFPS);
    mtx3_MultiTranspose3x3TimesVec3(&sub->Vg, &car->GroundFrame, &body->LinearVelocity_WS);
    float y = sub->Vg.p[1];
    sub->Vg.p[1] = 0.0f;
    motion_ClampVelocity(&sub->Vg);
    sub->Vg.p[1] = y;

    uint32_t c = car->nContact & 0xF;
    st->nContact = c;
    st->nContact2 = (car->nContact | car->nContact2) & 0xF;
    sub->nTouching = _physics_anBits[c];
    sub->bWheelsDown = sub->nTouching > 2 || (c & 0x5) == 0x5 || (c & 0xA) == 0xA;

    int motion = (car->nFlags & (PHYSICS_FLAG_CRASH | PHYSICS_FLAG_ROLL)) != 0;
    st->fGravityScale = motion ? PHYSICS_CRASH_GRAVITY : car->fSurfaceGravity;
    float g = d->GRAVITY_FPS * st->fGravityScale;
    if (car->nAirSteps > 0 && !motion)
        g += d->OP_GRAVITY * car->fOverPerformance;
    st->fGravity = g;
    st->fWeight = g * body->fMass;
    st->fTractionNormal = st->fWeight + car->fUnitSpeed * d->SPEED_TRACTION * body->fMass;
}

// Measuring the speeds: the speeds, the slip and the directions.
static void _physics_Speeds(PhysicsCar_t* car, PhysicsSubstep_t* sub)
{
    const Vec3_t* v = &car->Body.LinearVelocity_WS;
    car->fTopSpeed = physics_CalcTopSpeedMPH(car, 1) * PHYSICS_MPH_TO_FPS;
    car->fOOTopSpeed = 1.0f / car->fTopSpeed;
    car->fSpeed = sqrtf(v->p[0] * v->p[0] + v->p[2] * v->p[2]);
    car->fUnitSpeed = fminf(1.0f, car->fSpeed / car->fTopSpeed);
    car->fSlip = 0.0f;
    if (car->fSpeed > 1.0f && (sub->st.nContact2 & 0xC))
    {
        float r = fminf(1.0f, fabsf(sub->Vg.p[0]) / car->fSpeed);
        car->fSlip = r < 0.01f ? 0.0f : r;
    }

    const Vec3_t* z = _physics_BodyAxis(car, 2);
    Vec2_t nose = {{z->p[0], z->p[2]}}, ahead, vxz = {{v->p[0], v->p[2]}};
    vec2_CalcUnit(&ahead, &nose);
    car->fFwdSpeed = ahead.p[0] * v->p[0] + ahead.p[1] * v->p[2];
    car->fAbsFwdSpeed = fabsf(car->fFwdSpeed);
    vec2_CalcSafeUnit(&car->VelDir, &vxz, car->VelDir.p[0], car->VelDir.p[1]);
    if (fabsf(z->p[1]) < PHYSICS_NOSE_LEVEL && _physics_BodyAxis(car, 1)->p[1] > 0.0f)
        vec2_CalcSafeUnit(&car->Facing, &nose, car->Facing.p[0], car->Facing.p[1]);
}

// Reading the path: the path heading, the nitro's heavy-hit count, the lane and the curve ahead.
static void _physics_PathAndLane(PhysicsCar_t* car)
{
    car->bDownshiftBrake = car->nFlags & PHYSICS_FLAG_DOWNSHIFT_BRAKE;
    physics_CalcPathHeading(car);
    if (!car->bNitro)
    {
        car->nNitroHeavyHit = (int16_t)xmath_Trunc(car->pTruckData->NITRO_HEAVYHIT_TICKS);
        car->nFlags &= ~PHYSICS_FLAG_HEAVY_HIT;
    }
    PathSector_t* sector = (PathSector_t*)car->pPathSector;
    float a = 0.5f, curve = 0.0f;
    if (sector)
    {
        const Vec3_t* pos = &car->pWorldOb->Orient.Pos;
        a = _physics_Clamp(paths_CalcUnitPercentageAcrossFlowPoints(sector, pos->p[0], pos->p[2]), 0.0f,
                           1.0f);
        PathsChoiceCB_t next = paths_SetSectorChoicesNextCB(physics_DeterminPathsNextChoice);
        PathsChoiceCB_t prev = paths_SetSectorChoicesPrevCB(physics_DeterminPathsPrevChoice);
        float narrowest;
        PathSector_t* at = sector;
        int estimate = paths_GetCurveEstimate(&narrowest, &at, car->fPathProgress, 0.0f, PHYSICS_CURVE_AHEAD);
        paths_SetSectorChoicesNextCB(next);
        paths_SetSectorChoicesPrevCB(prev);
        float x = _physics_Clamp((float)estimate * PHYSICS_CURVE_SCALE, -1.0f, 1.0f);
        curve = 2.0f * x - x * fabsf(x);
    }
    car->fLaneCentre = a >= 0.5f ? 2.0f - 2.0f * a : 2.0f * a;
    car->fLane = a;
    car->fCurveAhead = 0.7f * curve + 0.3f * car->fCurveAhead;
}

// The forces asked of the tires ----------------------------------------------------------------------------

// Shifting the weight: the weight moves toward the rear at rest and with the tires' forward force; the front
// share.
static void _physics_WeightShift(PhysicsCar_t* car, PhysicsSubstep_t* sub)
{
    const TruckPhysData_t* d = car->pTruckData;
    float dw = car->fWeightShiftIn + d->STEER_MASS_SHIFT_REAR - car->fWeightShift;
    if (car->bDownshiftBrake && car->fWeightShiftIn < 0.0f)
        dw -= d->DNSHIFT_WTSHIFT_SCALE;
    if (dw >= 0.0f)
        dw = fminf(dw * d->STEER_REAR_SHIFT, d->STEER_ACCEL_MAX);
    else
        dw = fmaxf(dw * d->STEER_FRONT_SHIFT, -d->STEER_DECEL_MAX);
    car->fWeightShift = _physics_Clamp(car->fWeightShift + dw, 0.0f, 1.0f);
    car->fWeightShiftIn = 0.0f;
    sub->st.fFrontWeight = fmaxf(0.0f, 0.5f - car->fWeightShift) * 2.0f;
}

// Turning the front wheels: the turning radius at this speed, the front wheels' angle and the steering term.
static void _physics_Steering(PhysicsCar_t* car, PhysicsSubstep_t* sub)
{
    const TruckPhysData_t* d = car->pTruckData;
    float w = sub->st.fFrontWeight;
    float u = (d->POWERSLIDE_SPEED_SCALE * w + (1.0f - w)) * car->fUnitSpeed;
    float R = d->LOW_TURN_RAD * (1.0f - u) + d->HIGH_TURN_RAD * u;
    sub->fSteerTerm = sub->st.fSteer / R;
    float angle = sub->fSteerTerm * car->fWheelbase;
    int units = xmath_Trunc(0.5f + angle * XMATH_RADIANS_TO_ANGLE);
    car->fSteerAngle = (float)units;
    mtx3_SO_BuildRotY(&car->SteerRot, units);
    car->fOverSteer = physics_CalcUnitOverSteer(car, angle);
}

// Drive and brake: the drive and brake forces (per unit of mass), the front steering ramp and the cornering
// term.
static void _physics_EngineAndBrake(PhysicsCar_t* car, PhysicsSubstep_t* sub, float t, float b)
{
    PhysicsTireStep_t* st = &sub->st;
    int g = sub->nGear;
    float share = physics_CalcGearTopShare(car->pTruckData, g);
    car->fGearTopSpeed = share != 0.0f ? share * car->fTopSpeed : 1e-20f;
    float D, D0;
    car->fRpmTarget = physics_CalcEngine(car, g, t, &D, 15);
    physics_CalcEngine(car, g, t, &D0, 0);
    float B = b * car->pTruckData->BRAKE_FORCE;
    st->fCornering = 0.0f;
    if (st->nContact2 & 0x3)
    {
        car->fBrakeRamp = fminf(1.0f, car->fBrakeRamp + PHYSICS_RAMP_STEP);
        sub->fSteerTerm *= car->fBrakeRamp;
        st->fCornering = car->fFwdSpeed * car->fFwdSpeed * sub->fSteerTerm;
    }
    else
        car->fBrakeRamp = fmaxf(0.0f, car->fBrakeRamp - PHYSICS_RAMP_STEP);
    car->fDriveUnit =
        g == 0 ? 0.0f
               : _physics_Clamp((D - fminf(PHYSICS_FRAME_RATE * car->fAbsFwdSpeed, B)) * car->fOOMaxDrive,
                                -1.0f, 1.0f);
    st->fDrive = D;
    st->fPlainDrive = D0;
    st->fBrake = B;
}

// Nitro and catch-up: the nitro's pushes and grip, and the catch-up grip.
static void _physics_Nitro(PhysicsCar_t* car, PhysicsSubstep_t* sub)
{
    const TruckPhysData_t* d = car->pTruckData;
    Motion_t* body = &car->Body;
    float k = 1.0f;
    if (car->bNitro)
    {
        k = d->NITRO_TRACTION_BONUS;
        if (car->fAbsFwdSpeed < car->fGearTopSpeed)
        {
            const Vec3_t* z = _physics_BodyAxis(car, 2);
            Vec3_t push;
            float share = physics_CalcGearTopShare(d, sub->nGear);
            if (share != 0.0f)
            {
                float peak = car->fTopSpeed -
                             (1.0f - d->NITRO_PEAK_PCT) * share * d->NITRO_BONUS_MPH * PHYSICS_MPH_TO_FPS;
                if (car->fSpeed < peak)
                {
                    vec3_CalcScale1(&push, z, body->fMass * d->NITRO_PEAK_ACCEL_PCT * (peak - car->fSpeed));
                    motion_ApplyForceToCmInWorldspace(body, &push);
                    vec3_Add(&car->LoadTransferForce, &push);
                }
            }
            vec3_CalcScale1(&push, z, d->NITRO_THRUSTER_FORCE * body->fMass);
            if (sub->st.nContact2 == 0)
                push.p[1] +=
                    0.5f * (_physics_BodyAxis(car, 1)->p[1] + z->p[1]) * d->NITRO_LIFT_FORCE * body->fMass;
            motion_ApplyForceToCmInWorldspace(body, &push);
            vec3_Add(&car->LoadTransferForce, &push);
        }
    }
    float p = car->fOverPerformance;
    if (p != 0.0f)
        k *= car->fSlideToLane * p * d->OP_TRACTION + (1.0f - car->fSlideToLane * p);
    sub->st.fTraction = k;
}

// Loading the tires: the tire loads, moved between the axles by the weight shift and onto a touching axle's
// one touching tire.
static void _physics_Loads(PhysicsCar_t* car, const PhysicsSubstep_t* sub)
{
    uint32_t c2 = sub->st.nContact2;
    for (int i = 0; i < PHYSICS_NUM_TIRES; i++)
        car->afLoad[i] = car->afStaticLoad[i];
    if (c2 == 0)
        return;
    const float* L = car->afLoad;
    float T = L[0] + L[1] + L[2] + L[3];
    float M = car->pTruckData->MAX_WEIGHT_SHIFT;
    float f = fmaxf(1.0f - M, fminf(M, car->fWeightShift));
    // Per axle: its tires, its share of the total.
    const struct
    {
        int a, b;
        float fShare;
    } axles[2] = {{0, 1, 1.0f - f}, {2, 3, f}};
    float axleShare[PHYSICS_NUM_TIRES];
    for (const auto& x : axles)
    {
        float sum = L[x.a] + L[x.b];
        axleShare[x.a] = sum != 0.0f ? L[x.a] / sum : 0.5f;
        axleShare[x.b] = sum != 0.0f ? L[x.b] / sum : 0.5f;
        uint32_t touch = c2 & ((1u << x.a) | (1u << x.b));
        if (touch == (1u << x.a))
            axleShare[x.a] = 1.0f, axleShare[x.b] = 0.0f;
        else if (touch == (1u << x.b))
            axleShare[x.a] = 0.0f, axleShare[x.b] = 1.0f;
        car->afLoad[x.a] = x.fShare * T * axleShare[x.a];
        car->afLoad[x.b] = x.fShare * T * axleShare[x.b];
    }
    car->afLoadShare[0] = f;
    for (int i = 0; i < PHYSICS_NUM_TIRES; i++)
    {
        float share = T != 0.0f ? car->afLoad[i] / T : 0.0f;
        car->afLoadShare[1 + i] = share;
        car->aTire[i].fLoadShare = share;
        car->aTire[i].fAxleShare = axleShare[i];
    }
}

// The body on its wheels -----------------------------------------------------------------------------------

// Damping: the dampers at the wheels' travel tops and, wheels down, on the whole body.
static void _physics_Damping(PhysicsCar_t* car, const PhysicsSubstep_t* sub)
{
    const TruckPhysData_t* d = car->pTruckData;
    Motion_t* body = &car->Body;
    float mass = body->fMass;
    for (int i = 0; i < PHYSICS_NUM_TIRES; i++)
    {
        const PhysicsTire_t* tire = &car->aTire[i];
        if (!(sub->st.nContact & (1u << i)))
            continue;
        Vec3_t top, pv;
        _physics_TravelTop(&top, car, tire);
        motion_ComputeWorldPointVelocityInWorldspace(&pv, body, &top);
        vec3_Sub(&pv, &body->LinearVelocity_WS);
        float v = _physics_Dot(&pv, &tire->ContactNormal_WS);
        float damper = v >= 0.0f ? tire->fBodyUpDamper
                                 : tire->fBodyDnDamper + (tire->nAirSteps ? tire->fGrndDamper : 0.0f);
        Vec3_t f = {{0.0f, -damper * v * mass * tire->ContactNormal_WS.p[1], 0.0f}};
        _physics_LimitedPush(body, &top, &f, v);
    }
    if (!sub->bWheelsDown)
        return;
    float v = _physics_Dot(&body->LinearVelocity_WS, &car->GroundNormal);
    float damper = v >= 0.0f
                       ? 0.5f * (d->REAR_BODY_UP_DAMPER + d->FRONT_BODY_UP_DAMPER)
                       : 0.5f * (d->REAR_BODY_DN_DAMPER + d->FRONT_BODY_DN_DAMPER +
                                 (car->nAirSteps > 0 ? d->REAR_GRND_DAMPER + d->FRONT_GRND_DAMPER : 0.0f));
    Vec3_t f = {{0.0f, -damper * v * mass * (float)sub->nTouching * car->GroundNormal.p[1], 0.0f}};
    _physics_LimitedPush(body, NULL, &f, v);
}

// The suspension speed limit: the travel times the tire's largest travel rate.
static float _physics_ClampShockYVel(const PhysicsTire_t* tire, float v)
{
    float limit = (tire->fShockMax - tire->fShockMin) * tire->fMaxTravel;
    return _physics_Clamp(v, -limit, limit);
}

// Keeps the shock within its travel: at the bottom (touching) the tire is flagged bottomed out; above the top
// the shock stops.
static void _physics_ClampShock(PhysicsTire_t* tire, int touching)
{
    if (tire->fShock <= tire->fShockMin)
    {
        tire->fShock = tire->fShockMin;
        if (touching)
            tire->nFlags |= TIRE_FLAG_BOTTOMED;
    }
    else if (tire->fShock > tire->fShockMax)
    {
        tire->fShock = tire->fShockMax;
        tire->fShockVel = 0.0f;
    }
}

// Suspension: a touching tire's spring (and slam) pushes the body at its travel top and the wheel is let down
// to full travel for the next ground pass; a loose wheel's weight hangs on the body.
static void _physics_Suspension(PhysicsCar_t* car, const PhysicsSubstep_t* sub)
{
    const TruckPhysData_t* d = car->pTruckData;
    Motion_t* body = &car->Body;
    const WorldOb_t* ob = car->pWorldOb;
    float g = sub->st.fGravity;
    float u = car->fDriveUnit;
    float up = _physics_BodyAxis(car, 1)->p[1];
    for (int i = 0; i < PHYSICS_NUM_TIRES; i++)
    {
        PhysicsTire_t* tire = &car->aTire[i];
        int touching = (sub->st.nContact >> i) & 1;
        float old = tire->fShock;
        tire->nFlags &= ~TIRE_FLAG_BOTTOMED;
        if (touching)
        {
            Vec3_t vb, nb;
            motion_ComputeBodyPointVelocityInBodyspace(&vb, body, &tire->ModelPos_MS);
            orient_TransformWorldVecToModelspace(&nb, &tire->ContactNormal_WS, &ob->Orient);
            float cv = _physics_Dot(&vb, &nb) * tire->fSpringScale;
            if (cv < 0.0f)
                cv = _physics_ClampShockYVel(tire, cv);
            tire->fShockContactVel = cv;
            tire->fShock += cv * MOTION_TICK;
        }
        else
            tire->fShock -= tire->fShockVel * MOTION_TICK;
        _physics_ClampShock(tire, touching);
        tire->fShockDelta = tire->fShock - old;

        float f = tire->fShock * tire->fSpringK;
        if (touching)
        {
            const Vec3_t* n = &tire->ContactNormal_WS;
            Vec3_t top;
            _physics_TravelTop(&top, car, tire);
            float spring = tire->fPreload - f;
            if (spring > 0.0f)
            {
                float scale = 1.0f;
                if (i >= 2 && u > 0.0f)
                    scale = d->REAR_ACCEL_SCALE * u * u + 1.0f - u * u;
                else if (i < 2 && u < 0.0f)
                    scale = d->FRONT_DECEL_SCALE * u * u + 1.0f - u * u;
                Vec3_t push = {{0.0f, spring * n->p[1] * scale, 0.0f}};
                motion_ApplyForceInWorldspace(body, &top, &push);
            }
            float v = tire->fShockContactVel * tire->fOOSpringScale; // the contact's speed along its normal
            if ((tire->nFlags & TIRE_FLAG_BOTTOMED) && v < 0.0f)
            {
                Vec3_t slam = {{0.0f, -v * tire->fSlamDamper * body->fMass * n->p[1], 0.0f}};
                motion_ApplyForceInWorldspace(body, &top, &slam);
            }
            tire->fShock = tire->fShockMax;
        }
        else
        {
            Vec3_t hang = {{0.0f, -tire->fMass * g, 0.0f}};
            motion_ApplyForceInWorldspace(body, &tire->Pos_WS, &hang);
        }
        float sv = tire->fShockVel + 0.15f * (0.1f * f * tire->fOOMass - g * up);
        tire->fShockVel = _physics_ClampShockYVel(tire, sv) * tire->fTireDamper;
        tire->ModelPos_MS.p[1] = tire->fRestY - tire->fOOSpringScale * tire->fShock;
    }
}

// Tipping over: a truck on one axle or one side tips over it; lifted off the ground on an edge it is pushed
// along the ground frame.
static void _physics_Tipping(PhysicsCar_t* car, const PhysicsSubstep_t* sub)
{
    Motion_t* body = &car->Body;
    uint32_t c = sub->st.nContact, c2 = sub->st.nContact2;
    float W = sub->st.fWeight;
    const Vec3_t* up = _physics_BodyAxis(car, 1);
    if (c != 0 && c != 0xF && sub->nTouching < 3)
    {
        float R = -W;
        if (body->LinearVelocity_WS.p[1] < 0.0f)
            R += body->LinearVelocity_WS.p[1] * body->fMass;
        float e = fmaxf(0.0f, _physics_Dot(&car->GroundNormal, up));
        if (R < 0.0f && e < 1.0f)
        {
            float e2 = e * e, e4 = e2 * e2;
            R *= 1.0f - e4 * e4;
            R = fmaxf(R, -0.25f * W);
            float track = 0.5f * (car->fFrontTrack + car->fRearTrack);
            Vec3_t torque = {{0.0f, 0.0f, 0.0f}};
            if ((c & 0x3) == 0)
                torque.p[0] = -car->fWheelbase * R;
            else if ((c & 0xC) == 0)
                torque.p[0] = car->fWheelbase * R;
            else if ((c & 0x6) == 0)
                torque.p[2] = track * R;
            else if ((c & 0x9) == 0)
                torque.p[2] = -track * R;
            motion_ApplyPureTorqueInBodyspace(body, &torque);
        }
    }
    if (c2 == 0 || c2 == 0xF || _physics_anBits[c2] >= 3)
        return;
    Vec3_t u, f = {{0.0f, 0.0f, 0.0f}}, w;
    mtx3_MultiTranspose3x3TimesVec3(&u, &car->GroundFrame, up);
    float x = u.p[0], z = u.p[2];
    if ((c2 & 0x3) == 0 && z > 0.0f)
        f.p[2] = (2.0f * z - z * z) * 2.0f * W;
    else if ((c2 & 0xC) == 0 && z < 0.0f)
        f.p[2] = z * (z + 2.0f) * 2.0f * W;
    else if ((c2 & 0x6) == 0 && x > 0.0f)
        f.p[0] = (2.0f * x - x * x) * 2.0f * W;
    else if ((c2 & 0x9) == 0 && x < 0.0f)
        f.p[0] = x * (x + 2.0f) * 2.0f * W;
    else
        return;
    motion_ApplyForceToCmInWorldspace(body, mtx3_Multi3x3TimesVec3(&w, &car->GroundFrame, &f));
}

// Friction and yaw -----------------------------------------------------------------------------------------

// The grip of a pair of tires: the mean of their surfaces' sliding friction, a tire off any surface giving 0.
float physics_MeanGrip(const PhysicsTire_t* a, const PhysicsTire_t* b)
{
    float ga = a->pSurface ? a->pSurface->fSlipFriction : 0.0f;
    float gb = b->pSurface ? b->pSurface->fSlipFriction : 0.0f;
    return 0.5f * (ga + gb);
}

// Side friction: the side friction factor for the tire stage; the ramp after a reset rises.
static void _physics_SideFriction(PhysicsCar_t* car, PhysicsSubstep_t* sub)
{
    const TruckPhysData_t* d = car->pTruckData;
    float m = 0.0f;
    int n = 0;
    for (int i = 0; i < PHYSICS_NUM_TIRES; i++)
        if (sub->st.nContact2 & (1u << i))
        {
            m += car->aTire[i].fSideFriction;
            n++;
        }
    if (n)
        m /= (float)n;
    float u = car->fUnitSpeed;
    sub->st.fSideFactor = (m + (d->SLIDE_DECAY * u + 1.0f - u) * (1.0f - m)) * car->fSideFrictionRamp;
    car->fSideFrictionRamp += 1.0f / 60.0f;
    if (car->fSideFrictionRamp >= 1.0f)
        car->fSideFrictionRamp = 1.0f;
}

// Yaw friction: the yaw friction that holds the truck's yaw to its steering (less in a power slide), and the
// slide ratio that keeps part of the steering while the truck slides.
static void _physics_YawFriction(PhysicsCar_t* car, PhysicsSubstep_t* sub)
{
    const TruckPhysData_t* d = car->pTruckData;
    PhysicsTireStep_t* st = &sub->st;
    const PhysicsTire_t* t = car->aTire;
    float s = st->fSteer, vx = sub->Vg.p[0];
    int rear = (st->nContact2 & 0xC) != 0;
    int k = _physics_SameSign(sub->fSteerTerm, vx) && fabsf(vx) > 0.5f && car->fTurnout == 0.0f;
    sub->fRearGrip = physics_MeanGrip(&t[2], &t[3]);
    sub->fFrontGrip = physics_MeanGrip(&t[0], &t[1]);
    float mr = sub->fRearGrip;

    if (!(car->nFlags & PHYSICS_MOVING_STATES))
    {
        float old = car->fYawFriction;
        if (k || !rear)
        {
            float r = 0.4f * fabsf(s) + 0.05f * (1.0f - fabsf(s));
            car->fYawFriction = r + (1.0f - r) * old;
        }
        else
        {
            float m = (1.0f - mr * mr) * 0.5f * (t[2].fSlipState + t[3].fSlipState);
            float P = s * s * d->POWERSLIDE_YAW_FRICTION;
            car->fYawFriction = (1.0f - P) * old + P * (m * d->STEER_YAW_FRICTION + 1.0f - m);
        }
        float a = _physics_Dot(&car->Body.AngularVelocity_WS, &car->GroundNormal);
        float f = car->fYawFriction;
        if (_physics_OppositeSigns(a, vx) && k && rear)
        {
            st->fCornering = 0.0f;
            f = mr * mr * d->STEER_YAW_FRICTION;
        }
        if (car->fTurnout != 0.0f)
            f = _physics_OppositeSigns(a, car->fTurnout) ? 1.0f : fminf(f, 0.2f);
        Vec3_t w;
        physics_TurnBody(&car->Body, vec3_CalcScale1(&w, &car->GroundNormal, -f * a));
    }

    if (car->fSlip != 0.0f)
    {
        if (k)
        {
            st->fCornering = 0.0f;
            float slip = 1.0f - car->fSlip;
            car->fSlideRatio =
                slip * slip * (1.0f - (1.0f - sub->fFrontGrip) * 0.5f * (t[0].fSlipState + t[1].fSlipState));
        }
        else
            car->fSlideRatio = car->fSlideRatio >= 0.98f ? 1.0f : 0.25f + 0.75f * car->fSlideRatio;
        if (car->fSlideRatio < 1.0f)
            sub->fSteerTerm *= car->fSlideRatio + d->COUNTER_STEER * (1.0f - car->fSlideRatio);
    }
}

// Steering the yaw: the steering's yaw, once released and outside the crash and spin motions.
static void _physics_SteeringYaw(PhysicsCar_t* car, const PhysicsSubstep_t* sub)
{
    if (!(car->nFlags & PHYSICS_FLAG_RELEASED) || (car->nFlags & PHYSICS_MOVING_STATES))
        return;
    float yaw = sub->fSteerTerm * car->fFwdSpeed;
    if (!(sub->st.nContact2 & 0x3))
    {
        float scale = car->pTruckData->STEER_IN_AIR_SCALE;
        if (car->nStunt & 1)
            scale = fminf(1.0f, scale * 3.0f);
        yaw *= scale;
    }
    Vec3_t w;
    physics_TurnBody(&car->Body, vec3_CalcScale1(&w, &car->GroundNormal, yaw));
}

// The body's own forces ------------------------------------------------------------------------------------

// Air drag: air drag during the first ramp-on plus ramp-off steps of a jump.
static void _physics_AirDrag(PhysicsCar_t* car, const PhysicsSubstep_t* sub)
{
    const TruckPhysData_t* d = car->pTruckData;
    if (sub->st.nContact2 != 0 || !(car->fSpeed > 1.0f))
        return;
    float a = (float)car->nAirSteps, on = d->AIR_DRAG_RAMP_ON, off = d->AIR_DRAG_RAMP_OFF;
    int onSteps = xmath_Trunc(on);
    float ramp;
    if (car->nAirSteps < onSteps)
        ramp = (a / on) * (a / on);
    else if (a < (float)onSteps + off)
    {
        float r = 1.0f - (a - on) / off;
        ramp = r * r;
    }
    else
        return;
    const Vec3_t* v = &car->Body.LinearVelocity_WS;
    float k = -0.0001f * (d->AIR_DRAG + d->OP_AIR_DRAG * car->fOverPerformance) * ramp * car->fSpeed *
              car->Body.fMass;
    Vec3_t f = {{k * v->p[0], 0.0f, k * v->p[2]}};
    motion_ApplyForceToCmInWorldspace(&car->Body, &f);
}

// Load transfer: the substep's ground force tilts the body about a point below its centre of mass; the weight
// shift request in units of the truck's weight.
static void _physics_LoadTransfer(PhysicsCar_t* car, const PhysicsSubstep_t* sub)
{
    const TruckPhysData_t* d = car->pTruckData;
    float mass = car->Body.fMass;
    Vec3_t f, w, lever, torque;
    mtx3_MultiTranspose3x3TimesVec3(&f, &car->GroundFrame, &car->LoadTransferForce);
    for (int a = 0; a < 3; a++)
        f.p[a] = _physics_Clamp(f.p[a], -d->WTSHIFT_MAX_FORCE.p[a] * mass, d->WTSHIFT_MAX_FORCE.p[a] * mass);
    mtx3_Multi3x3TimesVec3(&w, &car->GroundFrame, &f);
    vec3_CalcScale1(&lever, &car->GroundNormal, -d->MASS_Y_OFFSET);
    motion_ApplyPureTorqueInWorldspace(&car->Body, vec3_CalcCross(&torque, &lever, &w));
    vec3_Zero(&car->LoadTransferForce);
    float W = sub->st.fWeight;
    car->fWeightShiftIn = W != 0.0f ? car->fWeightShiftIn / W : 0.0f;
    if (fabsf(car->fWeightShiftIn) < 0.01f)
        car->fWeightShiftIn = 0.0f;
}

// The wheelie stunt: the rear wheels hold the ground and the truck's tilt is held at 30 degrees or raised
// toward it.
static void _physics_Wheelie(PhysicsCar_t* car, const PhysicsSubstep_t* sub)
{
    if (!(car->nStunt & 1))
        return;
    Motion_t* body = &car->Body;
    car->fStuntTime += PHYSICS_STUNT_STEP;
    if (sub->st.nContact2 & 0xC)
    {
        const Vec3_t* x = (const Vec3_t*)car->GroundFrame.m[0];
        const Vec3_t* n = (const Vec3_t*)car->GroundFrame.m[1];
        Vec3_t cut;
        float vn = _physics_Dot(&body->LinearVelocity_WS, n);
        if ((sub->st.nContact & 0xC) && vn < 0.0f)
            vec3_Sub(&body->LinearVelocity_WS, vec3_CalcScale1(&cut, n, vn));
        vec3_Sub(&body->TorqueSum_WS, vec3_CalcScale1(&cut, x, _physics_Dot(&body->TorqueSum_WS, x)));
        float dn = _physics_Dot(_physics_BodyAxis(car, 1), &car->GroundNormal);
        float lx = _physics_Dot(&body->AngularMomentum_WS, x);
        if (dn <= PHYSICS_STUNT_TILT)
            vec3_Sub(&body->AngularMomentum_WS, vec3_CalcScale1(&cut, x, lx));
        else
        {
            if (lx > 0.0f)
                vec3_Sub(&body->AngularMomentum_WS, vec3_CalcScale1(&cut, x, lx));
            float r = (dn - PHYSICS_STUNT_TILT) * PHYSICS_STUNT_GAIN;
            Vec3_t w;
            physics_TurnBody(body, vec3_CalcScale1(&w, x, -0.75f * r * r * r));
        }
    }
    if (car->fStuntTime >= 1.0f)
        physics_ClearStunt(car);
}

// Moving and landing ---------------------------------------------------------------------------------------

// Moving the body: one substep of the rigid body; the fall speed limited.
static void _physics_Integrate(PhysicsCar_t* car)
{
    Motion_t* body = &car->Body;
    physics_SetTireSpheresOldPos(car);
    motion_CalcMotion(body, MOTION_TICK);
    float* vy = &body->LinearVelocity_WS.p[1];
    *vy = _physics_Clamp(*vy, -PHYSICS_MAX_FALL, PHYSICS_MAX_FALL);
    worldob_UpdateTrackingWorldSphere(car->pWorldOb, 0);
}

// Redirecting the slide: the tires follow the body, and part of a touching tire's sideways slide turns into
// forward speed without ever adding speed.
static void _physics_SlideRedirect(PhysicsCar_t* car, const PhysicsSubstep_t* sub)
{
    const TruckPhysData_t* d = car->pTruckData;
    Motion_t* body = &car->Body;
    const WorldOb_t* ob = car->pWorldOb;
    float p = car->fPedal, q = 2.0f * p - p * p;
    float R = ((1.0f - q) * d->SLIDE_REDIRECT + q * d->THROTTLE_SLIDE_REDIR +
               d->OP_SLIDE_REDIRECT * car->fOverPerformance) *
              car->fSideFrictionRamp;
    Vec3_t vb, vs;
    orient_TransformWorldVecToModelspace(&vb, &body->LinearVelocity_WS, &ob->Orient);
    mtx3_MultiTranspose3x3TimesVec3(&vs, &car->SteerRot, &vb);
    float ratio = 1.0f;
    if (vb.p[0] != 0.0f)
        ratio = _physics_OppositeSigns(vs.p[0], vb.p[0]) && !(car->nStunt & 1) ? 0.0f : vs.p[0] / vb.p[0];
    float R2 = R * fminf(1.0f, ratio);
    int moving = (car->nFlags & PHYSICS_MOVING_STATES) != 0;
    for (int i = 0; i < PHYSICS_NUM_TIRES; i++)
    {
        PhysicsTire_t* tire = &car->aTire[i];
        tire->OldPos_WS = tire->Pos_WS;
        orient_TransformModelPointToWorldspace(&tire->Pos_WS, &tire->ModelPos_MS, &ob->Orient);
        if (moving || !(sub->st.nContact2 & (1u << i)))
            continue;
        Vec3_t v;
        mtx3_MultiTranspose3x3TimesVec3(&v, &tire->GroundFrame, &body->LinearVelocity_WS);
        if (v.p[0] == 0.0f)
            continue;
        float r = i >= 2 ? R2 : R;
        float before = _physics_Dot(&v, &v);
        float turned = v.p[0] * r;
        v.p[2] += fabsf(turned);
        v.p[0] -= turned;
        float after = _physics_Dot(&v, &v);
        if (after > before)
            vec3_Scale1(&v, sqrtf(before / after));
        mtx3_Multi3x3TimesVec3(&body->LinearVelocity_WS, &tire->GroundFrame, &v);
    }
}

// Back to the ground: the gravity of a special surface returns to 1 once the truck has left it; then the
// ground pass.
static void _physics_Ground(PhysicsCar_t* car)
{
    if (!car->bSpecialSurface && car->fSurfaceGravityStep != 0.0f)
    {
        float before = car->fSurfaceGravity;
        car->fSurfaceGravity += car->fSurfaceGravityStep;
        if ((before - 1.0f) * (car->fSurfaceGravity - 1.0f) <= 0.0f)
        {
            car->fSurfaceGravity = 1.0f;
            car->fSurfaceGravityStep = 0.0f;
        }
    }
    car->nFlags &= ~PHYSICS_FLAG_FOUND_GROUND;
    physics_DoGroundCollision(car);
}

// Landing a jump: after a long jump the landing takes speed out of the ground and adds (a square landing) or
// costs (a tilted one) forward speed; a crash motion whose time is up ends at the touch-down.
static void _physics_Landing(PhysicsCar_t* car)
{
    const TruckPhysData_t* d = car->pTruckData;
    Motion_t* body = &car->Body;
    if ((car->nContact & 0xF) == 0)
    {
        if (car->nAirSteps < INT16_MAX)
            car->nAirSteps++;
        car->AirUp = *_physics_BodyAxis(car, 1);
        return;
    }
    if (car->nAirSteps > PHYSICS_LANDING_STEPS)
    {
        physics_CalcGroundMatrix(&car->GroundFrame, &car->pWorldOb->Orient.Rot, &car->GroundNormal);
        Vec3_t v;
        mtx3_MultiTranspose3x3TimesVec3(&v, &car->GroundFrame, &body->LinearVelocity_WS);
        float c = d->SMOOTH_LANDING_COS;
        float dn = _physics_Dot(&car->AirUp, &car->GroundNormal);
        if (dn > c)
        {
            float G = c < 1.0f ? (dn - c) / (1.0f - c) * d->SMOOTH_LANDING_GAIN * PHYSICS_MPH_TO_FPS : 0.0f;
            v.p[1] = v.p[1] <= 0.0f ? fminf(0.0f, v.p[1] + 5.0f * G) : fmaxf(0.0f, v.p[1] - 5.0f * G);
            v.p[2] += G;
        }
        else
        {
            float G = c != 0.0f ? _physics_Clamp((dn - c) / c, -1.0f, 0.0f) : -1.0f;
            G *= d->SMOOTH_LANDING_LOSS * PHYSICS_MPH_TO_FPS;
            v.p[1] += 5.0f * G;
            v.p[2] += G;
        }
        mtx3_Multi3x3TimesVec3(&body->LinearVelocity_WS, &car->GroundFrame, &v);
    }
    // A crash motion whose time is up ends at its touch-down, however short its flight was.
    if ((car->nFlags & PHYSICS_FLAG_CRASH) && car->nCrashSteps <= 0)
    {
        car->nFlags &= ~PHYSICS_FLAG_CRASH;
        body->nFlags &= ~MOTION_NO_ROTATION;
    }
    car->nAirSteps = 0;
}

// Tire landings and splashes: the tires' landing impacts, their time off water, and the splash.
static void _physics_TireLanding(PhysicsCar_t* car)
{
    Motion_t* body = &car->Body;
    const WorldOb_t* ob = car->pWorldOb;
    int wet = 0;
    float top = car->pTruckData->TOP_SPEED_MPH;
    for (int i = 0; i < PHYSICS_NUM_TIRES; i++)
    {
        PhysicsTire_t* tire = &car->aTire[i];
        if (car->nFlags & PHYSICS_FLAG_FOUND_GROUND)
            orient_TransformModelPointToWorldspace(&tire->Pos_WS, &tire->ModelPos_MS, &ob->Orient);
        int touching = ((car->nContact | car->nContact2) >> i) & 1;
        tire->fLandingImpact = 0.0f;
        if (touching && tire->nAirSteps != 0)
        {
            Vec3_t bottom = tire->ModelPos_MS, pv;
            bottom.p[1] -= tire->fRadius;
            float v = _physics_Dot(motion_ComputeBodyPointVelocityInWorldspace(&pv, body, &bottom),
                                   &tire->ContactNormal_WS);
            if (v < 0.0f && top != 0.0f)
                tire->fLandingImpact = fminf(1.0f, -PHYSICS_FPS_TO_MPH / top * v);
            if (tire->nAirSteps > PHYSICS_DIRT_STEPS)
                physics_HandleLandingDirt(car, tire);
        }
        if (touching && tire->pSurface && (tire->pSurface->nFlags & PHYSICS_SURFACE_WATER))
        {
            tire->nDrySteps = 0;
            wet = 1;
        }
        else if (tire->nDrySteps < UINT16_MAX)
            tire->nDrySteps++;
    }
    physics_SetWorldCollInfo(car);
    if (!wet)
    {
        if (car->nDrySteps < INT16_MAX)
            car->nDrySteps++;
        return;
    }
    if (car->nDrySteps > PHYSICS_SPLASH_STEPS)
        car->nFlags |= PHYSICS_FLAG_SPLASH;
    car->nDrySteps = 0;
}

// The engine -----------------------------------------------------------------------------------------------

// Engine speed in a forward gear: the engine speed from the rear wheels (with their long slip below the
// gear's top), less on a slope and in a splash.
static float _physics_GearRpm(PhysicsCar_t* car, int g)
{
    const TruckPhysData_t* d = car->pTruckData;
    const PhysicsTire_t* t = car->aTire;
    float ws = (t[2].fSpin + t[3].fSpin) * 0.5f * t[2].fRadius;
    float baseTop = physics_CalcBaseTopSpeedMPH(car) * PHYSICS_MPH_TO_FPS;
    float gearTop = physics_CalcGearTopShare(d, g) * baseTop;
    float r;
    if (ws >= gearTop)
    {
        r = physics_CalcRpmsFromSpeed(ws, g, baseTop, d);
        if (car->nAirSteps < 1 && !car->bDownshiftBrake)
            r = fminf(r, 0.95f);
    }
    else
    {
        float w;
        if (car->nFlags & PHYSICS_FLAG_FREE_REV)
            w = 1.5f * gearTop;
        else
        {
            float m = 0.5f * (fmaxf(0.0f, t[2].fLongSlip) + fmaxf(0.0f, t[3].fLongSlip));
            w = (1.0f - m) * ws + m * _physics_afSlipRev[g] * gearTop;
        }
        r = physics_CalcRpmsFromSpeed(w, g, baseTop, d);
    }
    float S = 0.0f;
    int n = 0;
    for (int i = 2; i < PHYSICS_NUM_TIRES; i++)
        if (car->nContact & (1u << i))
        {
            S += t[i].GroundFrame.m[2][1];
            n++;
        }
    if (S < 0.0f)
        S *= 0.25f;
    S = n ? S / (float)n : 0.0f;
    r -= S * d->RPM_DELTA_ON_SLOPE;
    if (car->nFlags & PHYSICS_FLAG_SPLASH)
        r -= 2.0f * r * d->RPM_DELTA_ON_SLOPE;
    return r;
}

// Engine pitch: the pitch of engine speed x from the tuning's pitch and over-rev points.
static float _physics_Pitch(const TruckPhysData_t* d, float x)
{
    const float* pitch = &d->RPM_UNIT_PITCH_0K; // 21 points 0.05 apart, then the 10 over-rev points
    float y;
    if (x <= 1.0f)
    {
        float at = fmaxf(0.0f, 20.0f * x);
        int i = xmath_Trunc(at);
        y = i < PHYSICS_PITCH_POINTS - 1 ? pitch[i] + (pitch[i + 1] - pitch[i]) * (at - (float)i)
                                         : pitch[PHYSICS_PITCH_POINTS - 1];
    }
    else
    {
        const float* over = pitch + PHYSICS_PITCH_POINTS - 1; // the full-speed point, then the over-rev ones
        float at = fminf(1.0f, x - 1.0f) * 10.0f;
        int i = xmath_Trunc(at);
        y = i < PHYSICS_OVERREV_POINTS ? over[i] + (over[i + 1] - over[i]) * (at - (float)i)
                                       : over[PHYSICS_OVERREV_POINTS];
    }
    return _physics_Clamp(y, 0.0f, 1.0f);
}

// The engine: the rear wheels coupled, the held booster bonus, and the engine's speed, pitch and volume.
static void _physics_Engine(PhysicsCar_t* car, int g, float t)
{
    const TruckPhysData_t* d = car->pTruckData;
    PhysicsTire_t* tire = car->aTire;
    float dc = (tire[2].fSpin - tire[3].fSpin) * d->VISCUOUS_COUPLING;
    tire[2].fSpin -= (dc < 0.0f ? 0.25f : 0.75f) * dc;
    tire[3].fSpin += (dc < 0.0f ? 0.75f : 0.25f) * dc;

    float bonus = car->fBoosterTopBonus + (car->bNitro ? d->NITRO_BONUS_MPH : 0.0f);
    if (bonus > car->fHeldBonus || car->fSpeed < car->fTopSpeed)
        car->fHeldBonus = bonus;

    if (g < 0 || g >= PHYSICS_NUM_GEARS)
        g = 0;
    float r = g == 0 ? _physics_Clamp(t, 0.1f, 0.95f) : _physics_GearRpm(car, g);
    if (r < 0.1f && (g == 1 || t < 0.1f))
        r = t >= 0.1f ? t : 0.1f;
    int rear = (car->nContact & 0xC) != 0;
    r += physics_RevLimitEngineRpms(r, g, d->RPM_UNIT_FLUTTER, !(rear && car->fHeldBonus == 0.0f));
    car->fRpm += _physics_Clamp(r - car->fRpm, -d->RPM_UNIT_DECEL_SCALE, d->RPM_UNIT_ACCEL_SCALE);
    car->nFlags &= ~PHYSICS_FLAG_FREE_REV;
    car->fRpmClamped = _physics_Clamp(car->fRpm, 0.0f, 1.0f);

    float x = car->fRpm;
    if (g != 0)
    {
        float p = fminf(1.0f, x * x);
        x *= (rear ? d->RPM_UNIT_SCALE_LOAD : d->RPM_UNIT_SCALE_TIRE) * p + 1.0f - p;
    }
    car->fEnginePitch = 0.8f * _physics_Pitch(d, x) + 0.2f * car->fEnginePitch;

    float v = _physics_Clamp((car->fRpm + 0.1f) * (car->fRpm + 0.1f), 0.0f, 1.0f);
    float vol = _physics_afVolBase[g] + 0.4f + 0.05f * t + _physics_afVolRpm[g] * v;
    const PathSector_t* sector = (const PathSector_t*)car->pPathSector;
    if (sector && (sector->nFlags & PHYSICS_PATH_LOUD))
        vol += 0.15f;
    car->fEngineVolume = fminf(vol, 0.9f) + 0.1f * physics_CalcEngineVolFlutter();
}

// The drive step
// ---------------------------------------------------------------------------------------------

// One 1/30 s substep.
static void _physics_Substep(PhysicsCar_t* car)
{
    PhysicsSubstep_t sub = {};
    float t, b;
    _physics_ReadControls(car, &sub, &t, &b);
    _physics_FramesAndGravity(car, &sub);
    _physics_Speeds(car, &sub);
    _physics_PathAndLane(car);
    _physics_WeightShift(car, &sub);
    _physics_Steering(car, &sub);
    _physics_EngineAndBrake(car, &sub, t, b);
    _physics_Nitro(car, &sub);
    _physics_Loads(car, &sub);
    _physics_Damping(car, &sub);
    _physics_Suspension(car, &sub);
    _physics_Tipping(car, &sub);
    _physics_SideFriction(car, &sub);
    _physics_YawFriction(car, &sub);
    _physics_SteeringYaw(car, &sub);

    // The tire stage takes its forces times the body's mass.
    float mass = car->Body.fMass;
    sub.st.fDrive *= mass;
    sub.st.fPlainDrive *= mass;
    sub.st.fBrake *= mass;
    physics_CalcTireForces(car, &sub.st);
    physics_CalcTireSlip(car, &sub.st);

    _physics_AirDrag(car, &sub);
    _physics_LoadTransfer(car, &sub);
    physics_ApplyTurnout(car);
    physics_ApplyStabilizer(car);
    physics_ApplyBoosters(car);
    if (car->nFlags & PHYSICS_FLAG_CRASH)
        physics_TurnCrashBody(car);
    _physics_Wheelie(car, &sub);
    _physics_Integrate(car);
    _physics_SlideRedirect(car, &sub);
    _physics_Ground(car);
    _physics_Landing(car);
    _physics_TireLanding(car);
    _physics_Engine(car, sub.nGear, t);
    if (!(car->nFlags & PHYSICS_FLAG_RELEASED))
        car->Body.LinearVelocity_WS.p[0] = car->Body.LinearVelocity_WS.p[2] = 0.0f;
}

void physics_Drive(PhysicsCar_t* car)
{
    // A frame worth less than a substep leaves the truck as it is; a late one runs at most four.
    int n = xmath_Trunc(Gameloop_fDeltaFrames * Gameloop_fTargetFrameTime * PHYSICS_FRAME_RATE);
    if (n < 1)
        return;
    if (n > PHYSICS_MAX_SUBSTEPS)
        n = PHYSICS_MAX_SUBSTEPS;
    car->nFlags &= ~PHYSICS_FLAG_SPLASH;
    if (car->nCrashSteps > 0)
        car->nCrashSteps--;
    if (car->nFlags & PHYSICS_BLOCKS_CRASH)
        physics_ClearStunt(car);
    for (int i = 0; i < n; i++)
        _physics_Substep(car);
}
