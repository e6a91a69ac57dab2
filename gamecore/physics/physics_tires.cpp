// The truck's tire model, which turns a substep's loads and controls into forces.
//
// Truck tire model: the loads, surfaces, drive, brake and cornering of a substep turned into forces on the
// body through the four tires (grip, rolling resistance, axle overloads, the friction circle), then each
// tire's wheel force, slip values and wheel spin.
#include "gamecore/physics/physics_local.h"

#include "vornt/base/vecmath.h"

#include <cmath>

#define PHYSICS_CRASH_LOAD 1.4f     // a tire's weight during a crash motion
#define PHYSICS_WALL_LOAD 4.0f      // a tire's weight on a wall-like surface
#define PHYSICS_WALL_PUSH 350.0f    // push out of a wall-like surface, per unit of mass
#define PHYSICS_ROLLING 0.06f       // rolling resistance per unit of weight
#define PHYSICS_STOP_BRAKE 0.15f    // share of the stop term that loads a braking axle
#define PHYSICS_WATER_AFTER 15      // steps on dry ground before water drags
#define PHYSICS_AIR_SPIN_FORCE 0.1f // share of the weight that slows a wheel in the air
#define PHYSICS_SLIP_DECAY_AIR 0.2f // long slip kept per step without grip
#define PHYSICS_FRAME_RATE 30.0f    // steps per second
#define PHYSICS_MOVING_STATES                                                                                \
    (PHYSICS_FLAG_CRASH | PHYSICS_FLAG_ROLL | PHYSICS_FLAG_SPIN_OUT | PHYSICS_FLAG_WRONG_WAY_SPIN)

// A surface with nothing on it, for a tire whose surface is missing.
static const Surface_t Physics_NoSurface = {};

static const Surface_t* _physics_Surface(const PhysicsTire_t* tire)
{
    return tire->pSurface ? tire->pSurface : &Physics_NoSurface;
}

static float _physics_Sign(float x)
{
    return x > 0.0f ? 1.0f : x < 0.0f ? -1.0f : 0.0f;
}

static float _physics_Limit(float x, float size)
{
    return fminf(size, fmaxf(-size, x));
}

// Grip, slide and speed figures of the touching tires, summed for the means.
typedef struct _PhysicsTireSums_s
{
    Vec3_t A, C, Cf; // force, stop and slide velocity sums (world space, then the car's ground frame)
    float fMu, afMu[2];
    int nTouching, anTouching[2];
    float fBank, fSpeedLoss, fRolling;
} PhysicsTireSums_t;

// The tire's frame on its contact: its own ground frame, steered for a front tire.
static void _physics_TireFrame(const PhysicsCar_t* car, PhysicsTire_t* tire)
{
    const Mtx3_t* body = &car->pWorldOb->Orient.Rot;
    Mtx3_t steered;
    if (tire->pSteer)
        body = mtx3_Multi3x3Times3x3(&steered, body, tire->pSteer);
    physics_CalcGroundMatrix(&tire->GroundFrame, body, &tire->ContactNormal_WS);
}

// Summing a touching tire: for one touching tire, its friction, speed loss and bank term, its weight and
// slope pull, the velocity sums.
static void _physics_TouchingTire(PhysicsCar_t* car, int i, const PhysicsTireStep_t* st,
                                  PhysicsTireSums_t* sum)
{
    const TruckPhysData_t* d = car->pTruckData;
    PhysicsTire_t* tire = &car->aTire[i];
    const Surface_t* s = _physics_Surface(tire);
    float mass = car->Body.fMass;
    int axle = i >= 2;
    int wall = (s->nFlags & SURFACE_FLAG_OBJECT_TERRAIN) != 0;
    _physics_TireFrame(car, tire);
    const Mtx3_t* frame = &tire->GroundFrame;
    Vec3_t v;
    mtx3_MultiTranspose3x3TimesVec3(&v, frame, &st->DisplacementVel);

    float mu = s->fSlipFriction;
    if (tire->fSlipState < d->TIRE_SLIP_THRESHOLD)
    {
        float t = tire->fSlipState / d->TIRE_SLIP_THRESHOLD;
        mu = t * s->fSlipFriction + (1.0f - t) * s->fPeakFriction;
    }
    tire->fFriction = mu;
    sum->fMu += mu;
    sum->afMu[axle] += mu;
    sum->nTouching++;
    sum->anTouching[axle]++;
    tire->fSpeedLoss = s->fResistance * ((tire->nFlags & TIRE_FLAG_LOCKED) ? s->fSlipFriction : 1.0f);
    sum->fSpeedLoss += tire->fSpeedLoss;
    sum->fRolling += s->fSlideDrag;
    float bank = frame->m[0][1];
    if (st->fSteer > 0.0f)
        bank = -bank;
    tire->fSideFriction = fmaxf(0.0f, bank);
    sum->fBank += tire->fSideFriction;

    // The tire's weight in its frame: the part along its normal presses the body, the rest pulls.
    float load = car->afLoad[i] + tire->fMass * st->fGravity;
    if (wall)
        load *= PHYSICS_WALL_LOAD;
    if (car->nFlags & PHYSICS_FLAG_CRASH)
        load *= PHYSICS_CRASH_LOAD;
    Vec3_t weight = {{0.0f, -load, 0.0f}}, f;
    mtx3_MultiTranspose3x3TimesVec3(&f, frame, &weight);
    Vec3_t press = {{0.0f, f.p[1] * frame->m[1][1] * st->fGravityScale, 0.0f}};
    motion_ApplyForceToCmInWorldspace(&car->Body, &press);
    f.p[1] = 0.0f;
    if (!wall)
    {
        if (tire->nFlags & TIRE_FLAG_NOT_TURNING)
            f.p[0] = 0.0f;
        else
            f.p[0] = _physics_Limit(f.p[0], tire->fLoadShare * mass * fabsf(v.p[2]) * PHYSICS_FRAME_RATE);
        if (f.p[2] < 0.0f) // uphill: the pedal holds the truck against the slope
        {
            float p = car->fPedal;
            f.p[2] *= p >= 0.25f ? 1.0f - d->UP_SLOPE_SCALE
                                 : (1.0f - 4.0f * p) + 4.0f * p * (1.0f - d->UP_SLOPE_SCALE);
        }
        else if (f.p[2] > 0.0f && v.p[2] > 0.0f) // downhill while rolling forward
            f.p[2] *= car->fDriveUnit >= 0.25f ? 0.4f : 1.0f - 2.4f * fmaxf(0.0f, car->fDriveUnit);
        if ((s->nFlags & PHYSICS_SURFACE_WATER) && !car->bNitro && tire->nDrySteps > PHYSICS_WATER_AFTER)
            f.p[2] -= car->fTopSpeed * tire->fSpeedLoss * car->fUnitSpeed * 3.0f * tire->fLoadShare * mass;
    }
    else
    {
        float n = _physics_Dot(&tire->ContactNormal_WS, (const Vec3_t*)car->pWorldOb->Orient.Rot.m[1]);
        f.p[1] = PHYSICS_WALL_PUSH * mass * n * n;
    }
    Vec3_t w;
    vec3_Add(&sum->A, mtx3_Multi3x3TimesVec3(&w, frame, &f));

    Vec3_t stop = {{v.p[0], 0.0f, 0.0f}}, slide = {{v.p[0], 0.0f, v.p[2]}};
    if (axle == 1 && st->fDrive >= st->fBrake && v.p[2] < 0.0f)
        stop.p[2] = v.p[2];
    vec3_Add(&sum->C, mtx3_Multi3x3TimesVec3(&w, frame, &stop));
    vec3_Add(&sum->Cf, mtx3_Multi3x3TimesVec3(&w, frame, &slide));
    if (tire->nAirSteps)
        tire->nFlags |= TIRE_FLAG_LANDED;
    tire->nAirSteps = 0;
}

// A tire in the air: its load hangs on the body.
static void _physics_LooseTire(PhysicsCar_t* car, int i, const PhysicsTireStep_t* st)
{
    PhysicsTire_t* tire = &car->aTire[i];
    Vec3_t hang = {{0.0f, -st->fGravityScale * car->afLoad[i], 0.0f}};
    motion_ApplyForceToCmInWorldspace(&car->Body, &hang);
    if (tire->nAirSteps < 0xFFFF)
        tire->nAirSteps++;
}

// The overload of an axle carrying a force of squared size f2 with mean grip mu under the traction normal n:
// how far past its grip, 0..1.
static float _physics_Overload(float f2, float mu, float n)
{
    float f = sqrtf(f2);
    if (!(f > mu * n))
        return 0.0f;
    return fminf(1.0f, fmaxf(f / (mu * n) - 1.0f, 0.0f));
}

// Grip forces: grip, resistances and the friction circle of a released truck.
static void _physics_GripForces(PhysicsCar_t* car, PhysicsTireStep_t* st, PhysicsTireSums_t* sum)
{
    const TruckPhysData_t* d = car->pTruckData;
    const Mtx3_t* ground = &car->GroundFrame;
    float mass = car->Body.fMass;
    float oo = 1.0f / (float)sum->nTouching;
    float mu = sum->fMu * oo;
    float muAxle[2];
    for (int a = 0; a < 2; a++)
        muAxle[a] = sum->anTouching[a] ? sum->afMu[a] / (float)sum->anTouching[a] : 0.0f;
    float bank = sum->fBank * oo;
    car->fSpeedLoss = sum->fSpeedLoss * oo;
    float rolling = sum->fRolling * oo;
    Vec3_t A, C, Cf, v;
    mtx3_MultiTranspose3x3TimesVec3(&A, ground, &sum->A);
    mtx3_MultiTranspose3x3TimesVec3(&C, ground, &sum->C);
    mtx3_MultiTranspose3x3TimesVec3(&Cf, ground, &sum->Cf);
    vec3_Scale1(&C, mass * PHYSICS_FRAME_RATE * oo);
    vec3_Scale1(&Cf, mass * PHYSICS_FRAME_RATE * oo);

    // The slope pull helps the wheels' forces that already act along the motion.
    float fwd =
        _physics_Sign(mtx3_MultiTranspose3x3TimesVec3(&v, ground, &car->Body.LinearVelocity_WS)->p[2]);
    if (fwd != 0.0f && _physics_Sign(A.p[2]) == fwd)
    {
        if (_physics_Sign(st->fNetDrive) == fwd)
            st->fNetDrive += A.p[2];
        if (_physics_Sign(st->fBrakeOnly) == fwd)
            st->fBrakeOnly += A.p[2];
    }

    // Cornering: part of it turns the truck whatever the grip.
    float T = st->fCornering * mass * fminf(1.0f, d->POWERSLIDE_TURN_FACTOR * st->fFrontWeight + bank);
    A.p[0] += T;
    float L = st->fCornering * mass - T;
    int rear = (st->nContact2 & 0xC) != 0, front = (st->nContact2 & 0x3) != 0;
    float Dr = rear ? st->fDrive : 0.0f;

    // Resistances against the motion, never more than stops it within the step.
    float fx = Cf.p[0] + A.p[0], fz = Cf.p[2] + A.p[2];
    float sx = -_physics_Sign(fx), sz = -_physics_Sign(fz);
    float Sx = sx * fabsf(C.p[0]), Rx = sx * (rolling + PHYSICS_ROLLING) * st->fWeight;
    float Rz = sz * PHYSICS_ROLLING * st->fWeight, Bz = sz * st->fBrake;
    float DrBack = Dr < 0.0f ? fabsf(Dr) : 0.0f;
    if (Dr < 0.0f)
        Dr = sz * DrBack;
    float across = fabsf(Sx) + fabsf(Rx);
    if (fabsf(fx) < across)
    {
        Sx *= fabsf(fx) / across;
        Rx *= fabsf(fx) / across;
    }
    float along = fabsf(Rz) + st->fBrake + DrBack;
    if (fabsf(fz) < along)
    {
        float q = fabsf(fz) / along;
        Rz *= q;
        Bz *= q;
        if (DrBack > 0.0f)
            Dr *= q;
    }
    A.p[0] += Rx;
    A.p[2] += Rz;

    // Axle overloads, each tire's slide being its axle's.
    float stop = st->fBrake > 0.0f ? PHYSICS_STOP_BRAKE * C.p[2] : 0.0f;
    if (front)
    {
        float a = L + Sx, b = Bz - stop;
        st->afOverload[0] = _physics_Overload(a * a + b * b, muAxle[0], st->fTractionNormal);
    }
    if (rear)
    {
        float b = Dr + Bz - PHYSICS_STOP_BRAKE * C.p[2];
        st->afOverload[1] = _physics_Overload(Sx * Sx + b * b, muAxle[1], st->fTractionNormal);
    }

    // Sideways grip, and the grip weighted by where the force acts.
    float k = st->fTraction;
    float G = _physics_Limit(Sx, fabsf(k * st->fSideFactor * mu * st->fTractionNormal));
    float a = fabsf(Bz) + fabsf(G), r = fabsf(Dr), f = fabsf(L);
    float muX = a + r + f > 0.001f ? (a * mu + r * muAxle[1] + f * muAxle[0]) / (a + r + f) : mu;

    // The tire force: where it opposes the rest, the smaller of the two is spent on the larger.
    Vec3_t X = {{G + L, 0.0f, Bz + Dr}};
    for (int axis = 0; axis < 3; axis += 2)
        if (X.p[axis] * A.p[axis] < 0.0f)
        {
            if (fabsf(A.p[axis]) < fabsf(X.p[axis]))
            {
                X.p[axis] += A.p[axis];
                A.p[axis] = 0.0f;
            }
            else
            {
                A.p[axis] += X.p[axis];
                X.p[axis] = 0.0f;
            }
        }

    // The friction circle, widened by the catch-up slip reduction.
    float kn = k * st->fTractionNormal * muX;
    float x2 = _physics_Dot(&X, &X);
    float l2 = (1.0f - car->fSlipReduction) * kn * kn + car->fSlipReduction * x2;
    if (x2 > l2)
    {
        float q = sqrtf(l2 / x2);
        float side = fminf(1.0f, q * ((1.0f - car->fSlip) + d->POWERSLIDE_X_TRACTION * car->fSlip) *
                                     (d->BANK_TRACTION_BONUS * bank + 1.0f));
        float ahead = fminf(1.0f, q * ((1.0f - car->fSlip) + d->POWERSLIDE_TRACTION * car->fSlip));
        for (int i = 0; i < PHYSICS_NUM_TIRES; i++)
            car->aTire[i].nFlags |=
                (side < 1.0f ? TIRE_FLAG_SIDE_SLIDE : 0) | (ahead < 1.0f ? TIRE_FLAG_WHEEL_SLIP : 0);
        if (side < 1.0f)
            X.p[0] *= side;
        if (ahead < 1.0f)
        {
            X.p[2] *= ahead;
            st->fDrive *= ahead;
        }
    }
    vec3_Add(&A, &X);
    mtx3_Multi3x3TimesVec3(&car->LoadTransferForce, ground, &A);
    motion_ApplyForceToCmInWorldspace(&car->Body, &car->LoadTransferForce);
    car->fWeightShiftIn = X.p[2];
}

void physics_CalcTireForces(PhysicsCar_t* car, PhysicsTireStep_t* st)
{
    st->afOverload[0] = st->afOverload[1] = 0.0f;
    st->fNetDrive = st->fPlainDrive - st->fBrake;
    st->fBrakeOnly = -st->fBrake;
    for (PhysicsTire_t* tire = car->aTire; tire < car->aTire + PHYSICS_NUM_TIRES; tire++)
    {
        tire->nFlags &= ~0x2Fu;
        if (st->fBrake > st->fDrive)
            tire->nFlags |= TIRE_FLAG_BRAKING;
    }
    st->nContact2 &= 0xF;
    if (st->nContact2 == 0)
    {
        car->fSpeedLoss = 0.0f;
        for (int i = 0; i < PHYSICS_NUM_TIRES; i++)
            _physics_LooseTire(car, i, st);
        return;
    }
    PhysicsTireSums_t sum = {};
    for (int i = 0; i < PHYSICS_NUM_TIRES; i++)
        if (st->nContact2 & (1u << i))
            _physics_TouchingTire(car, i, st, &sum);
        else
            _physics_LooseTire(car, i, st);
    if ((car->nFlags & PHYSICS_FLAG_RELEASED) && !(car->nFlags & PHYSICS_MOVING_STATES))
        _physics_GripForces(car, st, &sum);
}

// Slip values of a tire without grip: they fade, and the wheel slows.
static void _physics_AirSlip(PhysicsCar_t* car, PhysicsTire_t* tire, const PhysicsTireStep_t* st)
{
    tire->fSideSlip = 0.0f;
    tire->fLongSlip *= PHYSICS_SLIP_DECAY_AIR;
    if (fabsf(tire->fLongSlip) < 0.01f)
        tire->fLongSlip = 0.0f;
    tire->fSlide = 0.0f;
    tire->fSlipState *= 1.0f - tire->fSlipReturn;
    if (tire->fSlipState < 0.001f)
        tire->fSlipState = 0.0f;
    physics_CalcTireSpin(tire, car, 0.0f, PHYSICS_AIR_SPIN_FORCE * st->fWeight);
}

// Slip values and spin of a tire with grip.
static void _physics_GripSlip(PhysicsCar_t* car, PhysicsTire_t* tire, int rear, const PhysicsTireStep_t* st)
{
    Vec3_t v, move;
    mtx3_MultiTranspose3x3TimesVec3(
        &tire->LocalVel, &tire->GroundFrame,
        motion_ComputeWorldPointVelocityInWorldspace(&v, &car->Body, &tire->Pos_WS));
    float lambda = car->fAbsFwdSpeed > 1.0f ? tire->fSpin * tire->fRadius / car->fAbsFwdSpeed - 1.0f : 0.0f;
    if (tire->nFlags & TIRE_FLAG_BRAKING)
        lambda = fminf(0.0f, fmaxf(-1.0f, lambda));
    else
        lambda = fminf(1.0f, fmaxf(0.0f, lambda));
    tire->fSlide = st->afOverload[rear];
    if (tire->fSlide > tire->fSlipState)
    {
        tire->fSlipState = tire->fSlide * tire->fSlipReturn + (1.0f - tire->fSlipReturn) * tire->fSlipState;
        if (tire->fSlipState < 0.05f)
            tire->fSlipState = 0.0f;
    }
    else
        tire->fSlipState = tire->fSlide * tire->fSlipDecay + (1.0f - tire->fSlipDecay) * tire->fSlipState;
    if (tire->fSlide == 0.0f)
    {
        tire->fLongSlip *= PHYSICS_SLIP_DECAY_AIR;
        if (fabsf(tire->fLongSlip) < 0.01f)
            tire->fLongSlip = 0.0f;
        tire->fSideSlip = 0.0f;
    }
    else
    {
        float side = car->fSpeed > 1.0f ? fminf(1.0f, fabsf(tire->LocalVel.p[0]) / car->fSpeed) : 0.0f;
        tire->fSideSlip = side < 0.01f ? 0.0f : side;
        tire->fLongSlip = fabsf(lambda) < 0.01f ? 0.0f : lambda;
        if (rear && tire->fLongSlip > 0.0f)
            tire->nFlags |= TIRE_FLAG_FASTER;
        if (tire->fLongSlip < 0.0f)
            tire->nFlags |= TIRE_FLAG_SLOWER;
    }
    mtx3_MultiTranspose3x3TimesVec3(&tire->LocalVel, &tire->GroundFrame,
                                    vec3_CalcSub(&move, &tire->Pos_WS, &tire->OldPos_WS));
    physics_CalcTireSpin(tire, car, tire->LocalVel.p[2] * PHYSICS_FRAME_RATE,
                         _physics_Surface(tire)->fPeakFriction * st->fWeight);
}

void physics_CalcTireSlip(PhysicsCar_t* car, PhysicsTireStep_t* st)
{
    int air = (st->nContact2 & 0xF) == 0;
    if (!air && (!(car->nFlags & PHYSICS_FLAG_RELEASED) || (car->nFlags & PHYSICS_MOVING_STATES)))
        return;
    for (int i = 0; i < PHYSICS_NUM_TIRES; i++)
    {
        PhysicsTire_t* tire = &car->aTire[i];
        int rear = i >= 2;
        int touching = (st->nContact2 >> i) & 1;
        if (rear)
            tire->fWheelForce = st->fNetDrive - (touching ? PHYSICS_ROLLING * st->fWeight : 0.0f);
        else
            tire->fWheelForce = st->fBrakeOnly + (touching ? st->fDrive * car->SteerRot.m[2][2] : 0.0f);
        if (touching)
            _physics_GripSlip(car, tire, rear, st);
        else
            _physics_AirSlip(car, tire, st);
    }
}
