// The truck's engine model: engine speed, torque, drive force and top speeds.
//
// Truck engine model: engine speed from road speed per gear, the torque curve and engine braking, the drive
// force, the top speeds with the catch-up boost, the rev limiter and flutters, and the wheel spin.
#include "gamecore/physics/physics_local.h"

#include "vornt/engine3d/glcount.h"

#include <cmath>

// clang-format off
// Per gear (0 reverse, 1..4): engine speed at idle, torque at rest, the knee of the curve and its torque.
static const float _physics_afIdle[PHYSICS_NUM_GEARS] =       {0.1f, 0.1f, 0.1f, 0.1f, 0.3f};
static const float _physics_afTorqueAt0[PHYSICS_NUM_GEARS] =  {0.0f, 1.0f, 0.85f, 0.7f, 0.5f};
static const float _physics_afKnee[PHYSICS_NUM_GEARS] =       {0.8f, 0.8f, 0.8f, 0.8f, 0.7f};
static const float _physics_afKneeTorque[PHYSICS_NUM_GEARS] = {0.0f, 0.65f, 0.65f, 0.7f, 0.7f};

// Engine braking by (engine speed - throttle) in steps of 0.05; 1.75 beyond the table.
#define PHYSICS_DRAG_POINTS 21
static const float _physics_afEngineDrag[PHYSICS_DRAG_POINTS] = {
    0.0f, 0.25f, 0.5f, 0.75f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.05f, 1.1f,
    1.15f, 1.2f, 1.25f, 1.3f, 1.35f, 1.4f, 1.45f, 1.5f, 1.6f, 1.75f};
// clang-format on
#define PHYSICS_DRAG_BEYOND 1.75f

// A gear outside 0..4 (controls from a linked cabinet) counts as gear 0: no drive and no engine braking.
static int _physics_Gear(int g)
{
    return g >= 0 && g < PHYSICS_NUM_GEARS ? g : 0;
}

// A forward gear's top speed as a share of the truck's.
static float _physics_TopSpeedShare(const TruckPhysData_t* d, int g)
{
    switch (g)
    {
        case 1:
            return d->TOP_SPEED_1ST;
        case 2:
            return d->TOP_SPEED_2ND;
        case 3:
            return d->TOP_SPEED_3RD;
        default:
            return d->TOP_SPEED_4TH;
    }
}

float physics_CalcGearTopShare(const TruckPhysData_t* d, int g)
{
    g = _physics_Gear(g);
    return g ? _physics_TopSpeedShare(d, g) : 0.0f;
}

// A gear's force factor (gear 0 has none).
static float _physics_GearRatio(const TruckPhysData_t* d, int g)
{
    switch (g)
    {
        case 1:
            return d->GEAR_RATIO_1ST;
        case 2:
            return d->GEAR_RATIO_2ND;
        case 3:
            return d->GEAR_RATIO_3RD;
        case 4:
            return d->GEAR_RATIO_4TH;
        default:
            return 0.0f;
    }
}

float physics_CalcRpmsFromSpeed(float s, int g, float T, const TruckPhysData_t* d)
{
    g = _physics_Gear(g);
    float gearTop = g >= 1 ? _physics_TopSpeedShare(d, g) * T : d->REVERSE_RATIO * d->TOP_SPEED_1ST * T;
    float low = g >= 2 ? 0.8f * _physics_TopSpeedShare(d, g - 1) * T : 0.1f * gearTop;
    float idle = _physics_afIdle[g];
    float r = s > low ? idle + (s - low) / (gearTop - low) * (1.0f - idle) : s * idle / low;
    return fabsf(r);
}

// The torque curve's shape at engine speed r in gear g.
static float _physics_TorqueShape(float r, int g)
{
    float knee = _physics_afKnee[g], kneeTorque = _physics_afKneeTorque[g];
    if (r <= 0.1f)
        return 10.0f * r + _physics_afTorqueAt0[g] * (1.0f - 10.0f * r);
    if (r <= 0.4f)
    {
        float u = (0.4f - r) * 3.3333333f;
        return u * u + 0.85f * (1.0f - u * u);
    }
    if (r < knee)
    {
        float v = (knee - r) / (knee - 0.4f);
        return kneeTorque * (1.0f - v * v) + 0.85f * (v * v);
    }
    if (r < 0.9f)
    {
        float w = (0.9f - r) / (0.9f - knee);
        return kneeTorque * w + 0.06f * (1.0f - w);
    }
    return 0.06f;
}

float physics_CalcEngineDrag(PhysicsCar_t* car, float t, float r)
{
    const TruckPhysData_t* d = car->pTruckData;
    int g = _physics_Gear(car->pControls->nGear);
    if (g == 0)
        return 0.0f;
    float x = (r - t) * 20.0f;
    int i = xmath_Trunc(x);
    float drag;
    if (i < 0 || i > PHYSICS_DRAG_POINTS - 2)
        drag = PHYSICS_DRAG_BEYOND;
    else
    {
        // Just below a throttle's own engine speed the truncation still gives entry 0: take entry 0 there
        // rather than extend the line below it, which would make the braking push.
        float f = fmaxf(0.0f, x - (float)i);
        drag = _physics_afEngineDrag[i] + (_physics_afEngineDrag[i + 1] - _physics_afEngineDrag[i]) * f;
    }
    drag *= d->ENGINE_DRAG;
    if (car->nFlags & PHYSICS_FLAG_DOWNSHIFT_BRAKE)
        drag *= 5.0f;
    return drag * _physics_GearRatio(d, g);
}

float physics_CalcEngine(PhysicsCar_t* car, int g, float t, float* force, int flags)
{
    const TruckPhysData_t* d = car->pTruckData;
    g = _physics_Gear(g);
    float T = car->fTopSpeed;
    if ((flags & 1) || car->nAirSteps <= 0)
        T += car->fBoosterTopBonus;
    float gearTop = g >= 1 ? _physics_TopSpeedShare(d, g) * T : 1e-20f;
    if (t < 0.05f)
        t = 0.0f;
    if (g == 0)
    {
        *force = 0.0f; // reverse drive comes from the racer
        return t;
    }

    float s = (flags & 2) ? fmaxf(0.0f, car->fFwdSpeed)
                          : (car->aTire[2].fSpin + car->aTire[3].fSpin) * car->aTire[2].fRadius * 0.5f;
    float r = physics_CalcRpmsFromSpeed(s, g, T, d);
    int lifting = t * gearTop < car->fSpeed; // the pedal asks for less than the truck is doing
    float drag = 0.0f;
    if (lifting)
        drag = physics_CalcEngineDrag(car, t, physics_CalcRpmsFromSpeed(car->fSpeed, g, T, d)) *
               (1.0f - car->fSlip);
    float b = car->fSpeed / gearTop;
    if ((flags & 4) && (car->nFlags & PHYSICS_FLAG_DOWNSHIFT_BRAKE) && drag == 0.0f)
        car->nFlags &= ~PHYSICS_FLAG_DOWNSHIFT_BRAKE;

    float h = _physics_TorqueShape(r, g);
    if (car->nStunt & 1)
        h *= 1.25f;
    if (lifting)
    {
        float f = fmaxf(0.0f, 1.0f - (b - t));
        float f9 = f * f * f * f * f * f * f * f * f;
        h *= fminf(1.0f, f9);
    }

    // An acceleration in the units of the largest drive force, the brake and the engine braking: the tuning's
    // engine force scale times the gear's factor.
    float F = t * h * d->DRIVE_ACCEL * _physics_GearRatio(d, g);
    if (car->nFlags & PHYSICS_FLAG_MANUAL)
        F *= d->MANUAL_TORQUE_BONUS;
    if (car->bNitro)
        F *= d->NITRO_TORQUE_BONUS;
    float q = 0.0f, p = car->fOverPerformance;
    if (p != 0.0f)
    {
        F *= p * d->OP_TORQUE + 1.0f - p;
        q = d->OP_PS_TORQUE_SCALE * p;
    }
    if (car->fSlip != 0.0f)
    {
        float ts = t * car->fSlip;
        *force = F * (ts * (q + d->POWERSLIDE_TORQUE_SCALE) + 1.0f - ts) - drag;
    }
    else
        *force = F - drag;
    return r;
}

float physics_CalcMaxDriveForce(PhysicsCar_t* car)
{
    const TruckPhysData_t* d = car->pTruckData;
    float f = d->GEAR_RATIO_2ND * d->DRIVE_ACCEL;
    if (car->nFlags & PHYSICS_FLAG_MANUAL)
        f *= d->MANUAL_TORQUE_BONUS;
    return f;
}

// The truck's own top speed in mph, with the manual gearbox's bonus.
static float _physics_GearboxTopSpeedMPH(const PhysicsCar_t* car)
{
    const TruckPhysData_t* d = car->pTruckData;
    float v = d->TOP_SPEED_MPH;
    if (car->nFlags & PHYSICS_FLAG_MANUAL)
        v += d->MANUAL_MPH_BONUS;
    return v;
}

// The catch-up boost's weight: largest at the lane centre and facing along the track, times the boost.
static float _physics_BoostWeight(const PhysicsCar_t* car)
{
    float a = car->fLaneCentre;
    float a2 = 2.0f * a - a * a;
    float c =
        fmaxf(0.0f, car->PathHeading.p[0] * car->Facing.p[0] + car->PathHeading.p[1] * car->Facing.p[1]);
    return (a2 + 0.25f * (1.0f - a2)) * car->fOverPerformance * c;
}

float physics_CalcBaseTopSpeedMPH(PhysicsCar_t* car)
{
    float v = _physics_GearboxTopSpeedMPH(car);
    if (car->fOverPerformance != 0.0f)
        v += car->pTruckData->OP_SPEED_MPH * _physics_BoostWeight(car);
    return v;
}

float physics_CalcTopSpeedMPH(PhysicsCar_t* car, int withBoost)
{
    const TruckPhysData_t* d = car->pTruckData;
    float v = _physics_GearboxTopSpeedMPH(car);
    if (car->fSpeedLoss != 0.0f)
        v *= 1.0f - car->fSpeedLoss;
    if (car->bNitro)
        v += d->NITRO_BONUS_MPH;
    if (!withBoost)
        return v;
    float c = _physics_BoostWeight(car);
    if (c == 0.0f)
    {
        car->fTopSpeedRatio = 1.0f;
        return v;
    }
    float result = v + d->OP_SPEED_MPH * c;
    car->fTopSpeedRatio = fminf(1.0f, v / result);
    return result;
}

float physics_RevLimitEngineRpms(float r, int g, float a, int flag)
{
    if (r <= 0.85f)
        return physics_CalcEngineRpmFlutter();
    if (g == 3 || g == 4)
    {
        a *= 0.4f;
        if (flag)
            a *= 0.6f;
    }
    // Six swings a second at the rev limit.
    return a * xmath_sin(xmath_Trunc(Gameloop_fFrameCounter * Gameloop_fTargetFrameTime * 393216.0f));
}

float physics_CalcEngineRpmFlutter(void)
{
    float u = Gameloop_fFrameCounter * 3.0f;
    float v = 0.45f * xmath_sin(xmath_Trunc(437.0f * u)) + 0.15f * xmath_sin(xmath_Trunc(179.0f * u)) +
              0.4f * xmath_sin(xmath_Trunc(1389.0f * u));
    return fminf(1.0f, fmaxf(-1.0f, v)) * 0.075f;
}

float physics_CalcEngineVolFlutter(void)
{
    uint32_t n = Gameloop_nFrameCounter; // the angles wrap with the counter
    float v = 0.2f * xmath_sin((int)(951u * n)) + 0.35f * xmath_sin((int)(2289u * n)) +
              0.45f * xmath_sin((int)(3837u * n));
    return fminf(1.0f, fmaxf(-1.0f, v));
}

void physics_CalcTireSpin(PhysicsTire_t* tire, PhysicsCar_t* car, float v, float force)
{
    float c = 1.0f / tire->fRadius * car->Body.fOOMass * MOTION_TICK;
    if (force != 0.0f)
    {
        float h = v / tire->fRadius - tire->fSpin; // the change to rolling without slip
        float f = c * force;
        if (fabsf(f) <= fabsf(h))
            h = copysignf(fabsf(f), h);
        tire->fSpin += h;
    }
    float w = c * tire->fWheelForce;
    int braking = (tire->nFlags & TIRE_FLAG_BRAKING) != 0;
    if (braking)
    {
        if (fabsf(w) > fabsf(tire->fSpin))
            tire->fSpin = 0.0f; // the brake stops the wheel
        else
            tire->fSpin += copysignf(fabsf(w), -tire->fSpin);
        if (fabsf(tire->fSpin) < 0.001f)
            tire->fSpin = 0.0f;
    }
    else
        tire->fSpin += w;
    if (tire->fSpin != 0.0f)
        tire->nFlags &= ~(TIRE_FLAG_LOCKED | TIRE_FLAG_NOT_TURNING);
    else
        tire->nFlags |= braking ? TIRE_FLAG_LOCKED | TIRE_FLAG_NOT_TURNING : TIRE_FLAG_NOT_TURNING;
}
