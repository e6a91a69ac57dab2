// Rigid-body motion: set-up, forces and impulses, integration and inertia tensors.
//
// Rigid-body motion: set-up, forces and impulses, point velocities, the whole-tick and free-step integrators,
// and box inertia tensors.
#include "vornt/engine3d/motion.h"

#include "vornt/base/blkalloc.h"
#include "vornt/engine3d/mesh3d.h"
#include "vornt/base/vecmath.h"

#include <cmath>
#include <cstring>

// Gives Motion_pfnPrint a valid target from the start, so callers need no null test before
// printing.
static void _PrintNothing(const char*, ...) {}

void (*Motion_pfnPrint)(const char* format, ...) = _PrintNothing;
BlockAlloc_t* motion_dynamicMotion;
// Kept squared so that a speed test is one dot product and no square root. The initial value
// equals what motion_ModuleInit sets, so the limit also holds before that call.
static float Motion_fMinVelocity2 = 0.001f * 0.001f;

int motion_ModuleInit(void)
{
    motion_dynamicMotion = InitBlockAlloc(sizeof(Motion_t), MOTION_POOL_SIZE, 0);
    motion_SetMinVelocity(0.001f);
    return 1;
}

void motion_SetMinVelocity(float v)
{
    Motion_fMinVelocity2 = v * v;
}

float motion_GetMinVelocity2(void)
{
    return Motion_fMinVelocity2;
}

static float _Dot(const Vec3_t* a, const Vec3_t* b)
{
    return a->p[0] * b->p[0] + a->p[1] * b->p[1] + a->p[2] * b->p[2];
}

float motion_ClampVelocity(Vec3_t* v)
{
    // The squared speed is taken before the vector is cleared, so the caller still learns how fast
    // it was. A speed exactly at the minimum counts as stopped, which matches the strict > tests
    // in the integrators.
    float v2 = _Dot(v, v);
    if (v2 <= Motion_fMinVelocity2)
        vec3_Zero(v);
    return v2;
}

// ---- Set-up ----

static int _IsFinite(const Mtx3_t* m)
{
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++)
            if (!std::isfinite(m->m[i][j]))
                return 0;
    return 1;
}

// The world-space inverse inertia: R^T I^-1 R, rows as axes.
static void _UpdateWorldInertia(Motion_t* body)
{
    // Depends on the pose's rotation, so it goes stale when the rotation changes. It must run
    // before _UpdateAngularVelocity, which uses the stored result as it stands.
    Mtx3_t t;
    const Mtx3_t* r = &body->pOrient->Rot;
    mtx3_Multi3x3TimesTranspose3x3(&body->OOInertia_WS,
                                   mtx3_Multi3x3Times3x3(&t, r, &body->OOInertiaTensor_BS), r);
}

// Angular velocity from the momentum.
static void _UpdateAngularVelocity(Motion_t* body)
{
    // Momentum is the state that torques and impulses change, and angular velocity is derived from
    // it. With a zeroed inverse tensor the result is zero whatever the momentum.
    mtx3_Multi3x3TimesVec3(&body->AngularVelocity_WS, &body->OOInertia_WS, &body->AngularMomentum_WS);
}

// 1 when the mass and tensors make a body that can move; fills the tensors and 1/mass.
static int _SetMass(Motion_t* body, const Mtx3_t* ooInertia, float mass, uint32_t flags)
{
    // NaN, infinity, zero and negative masses all fail here and leave both fMass and fOOMass at 0,
    // so later products with them stay finite.
    int massOk = std::isfinite(mass) && mass > 0.0f;
    body->fMass = massOk ? mass : 0.0f;
    body->fOOMass = massOk ? 1.0f / mass : 0.0f;
    body->OOInertiaTensor_BS = *ooInertia;
    mtx3_BuildInverse(&body->InertiaTensor_BS, ooInertia);
    // The inverse is tested as well as the input, because a finite tensor can still have an
    // inverse that overflows.
    if (_IsFinite(ooInertia) && _IsFinite(&body->InertiaTensor_BS))
        return massOk;
    memset(&body->OOInertiaTensor_BS, 0, sizeof(Mtx3_t));
    memset(&body->InertiaTensor_BS, 0, sizeof(Mtx3_t));
    // A body that may not rotate does without a tensor: with mass 10, a NaN tensor and
    // MOTION_NO_ROTATION this returns 1, and the zeroed tensors let the body slide but not spin.
    // Without that flag the same input returns 0 and the caller freezes the body.
    return massOk && (flags & MOTION_NO_ROTATION);
}

void motion_InitializeBody(Motion_t* body, Orient_t* pose, const Mtx3_t* ooInertia, float mass,
                           uint32_t flags, float gravity)
{
    body->nFlags = flags;
    body->fGravity = gravity;
    if (!_SetMass(body, ooInertia, mass, flags))
    {
        // A body of no mass or of an unusable inertia would spread infinities; it stays where it is.
        Motion_pfnPrint("WARNING: motion: body %p at (%g, %g, %g) has mass %g or an unusable inertia tensor; "
                        "it is frozen.\n",
                        (void*)body, (double)pose->Pos.p[0], (double)pose->Pos.p[1], (double)pose->Pos.p[2],
                        (double)mass);
        // The lock bits matter as well as the zero inverse mass: a velocity set later through
        // motion_SetInitialConditions would otherwise still move the position.
        body->nFlags |= MOTION_FROZEN;
        body->fOOMass = 0.0f;
        // When only the mass was bad, _SetMass has left a usable tensor behind. Clearing it keeps
        // impulses from spinning the frozen body.
        memset(&body->OOInertiaTensor_BS, 0, sizeof(Mtx3_t));
        memset(&body->InertiaTensor_BS, 0, sizeof(Mtx3_t));
    }
    body->fDeltaTime = 0.0f;
    // The body keeps this pointer and the steps write through it, so the pose must outlive the
    // body. It has to be set before _UpdateWorldInertia, which reads the rotation through it.
    body->pOrient = pose;
    vec3_Zero(&body->LinearVelocity_WS);
    vec3_Zero(&body->AngularMomentum_WS);
    vec3_Zero(&body->ForceSum_WS);
    vec3_Zero(&body->TorqueSum_WS);
    // Friction starts at zero, so a caller that wants any sets both vectors after this call.
    vec3_Zero(&body->LinearFriction_BS);
    vec3_Zero(&body->AngularFriction_BS);
    quat_Matrix3ToQuat(&body->Quat, &pose->Rot);
    // Quaternion, pose and remembered pose agree from here on, so the first step's _ResyncQuat
    // finds no outside change.
    body->PrevOrient = *pose;
    body->PrevPos_WS = pose->Pos;
    _UpdateWorldInertia(body);
    _UpdateAngularVelocity(body);
    body->PrevAngularVelocity_WS = body->AngularVelocity_WS;
}

void motion_SetInitialConditions(Motion_t* body, const Vec3_t* v, const Vec3_t* w)
{
    if (v)
        body->LinearVelocity_WS = *v;
    if (w)
    {
        // The momentum follows from w and the pose's present rotation, so the pose must be
        // oriented before this call. Setting w alone would not last, since the next
        // _UpdateAngularVelocity derives it from the momentum again.
        motion_ComputeTorqueImpulseFromAngularVelocityInWorldspace(&body->AngularMomentum_WS, body, w);
        body->AngularVelocity_WS = *w;
    }
    vec3_Zero(&body->ForceSum_WS);
    vec3_Zero(&body->TorqueSum_WS);
}

void motion_StopMotion(Motion_t* body)
{
    // The force and torque sums are left alone, so anything already gathered still acts in the
    // next step.
    vec3_Zero(&body->LinearVelocity_WS);
    vec3_Zero(&body->AngularVelocity_WS);
    vec3_Zero(&body->AngularMomentum_WS);
}

// ---- Forces, torques, point velocities ----

void motion_ApplyForceInWorldspace(Motion_t* body, const Vec3_t* point, const Vec3_t* force)
{
    Vec3_t r, torque;
    vec3_Add(&body->ForceSum_WS, force);
    // The lever runs from the pose's position, which therefore serves as the centre of mass. A
    // force (0, 10, 0) applied 2 feet along x from it adds the torque (0, 0, 20).
    vec3_CalcCross(&torque, vec3_CalcSub(&r, point, &body->pOrient->Pos), force);
    vec3_Add(&body->TorqueSum_WS, &torque);
}

void motion_ApplyForceToCmInWorldspace(Motion_t* body, const Vec3_t* force)
{
    vec3_Add(&body->ForceSum_WS, force);
}

void motion_ApplyPureTorqueInWorldspace(Motion_t* body, const Vec3_t* torque)
{
    vec3_Add(&body->TorqueSum_WS, torque);
}

void motion_ApplyPureTorqueInBodyspace(Motion_t* body, const Vec3_t* torque)
{
    Vec3_t world;
    // The sum is held in world space, so the torque is turned by the rotation at the time of the
    // call, not at the time of the step.
    vec3_Add(&body->TorqueSum_WS, mtx3_Multi3x3TimesVec3(&world, &body->pOrient->Rot, torque));
}

void motion_ApplyTorqueImpulseInWorldspace(Motion_t* body, const Vec3_t* j)
{
    // Acts at once instead of waiting for a step, using the world inertia as last computed.
    vec3_Add(&body->AngularMomentum_WS, j);
    _UpdateAngularVelocity(body);
}

// out = w x r + v.
static Vec3_t* _PointVelocity(Vec3_t* out, const Vec3_t* w, const Vec3_t* r, const Vec3_t* v)
{
    // out is overwritten before v is added, so the two must not be the same vector. With w = (0,
    // 0, 2), r = (3, 0, 0) and v = (1, 0, 0) the result is (1, 6, 0).
    vec3_CalcCross(out, w, r);
    return vec3_Add(out, v);
}

Vec3_t* motion_ComputeWorldPointVelocityInWorldspace(Vec3_t* out, const Motion_t* body, const Vec3_t* point)
{
    Vec3_t r;
    vec3_CalcSub(&r, point, &body->pOrient->Pos);
    return _PointVelocity(out, &body->AngularVelocity_WS, &r, &body->LinearVelocity_WS);
}

Vec3_t* motion_ComputeBodyPointVelocityInWorldspace(Vec3_t* out, const Motion_t* body, const Vec3_t* point)
{
    Vec3_t r;
    // Rotating the body point gives the lever directly, so the position drops out.
    mtx3_Multi3x3TimesVec3(&r, &body->pOrient->Rot, point);
    return _PointVelocity(out, &body->AngularVelocity_WS, &r, &body->LinearVelocity_WS);
}

Vec3_t* motion_ComputeBodyPointVelocityInBodyspace(Vec3_t* out, const Motion_t* body, const Vec3_t* point)
{
    Vec3_t world;
    motion_ComputeBodyPointVelocityInWorldspace(&world, body, point);
    // The transpose of a rotation is its inverse, so this undoes the body-to-world turn.
    return mtx3_MultiTranspose3x3TimesVec3(out, &body->pOrient->Rot, &world);
}

Vec3_t* motion_ComputeWorldPointPreviousVelocityInWorldspace(Vec3_t* out, const Motion_t* body,
                                                             const Vec3_t* point)
{
    Vec3_t r, moved;
    vec3_CalcSub(&r, point, &body->pOrient->Pos);
    vec3_CalcCross(out, &body->PrevAngularVelocity_WS, &r);
    // Scaling by the step length turns the rotational speed into a distance, to match the position
    // difference added next. Before the first step both parts are zero.
    vec3_Scale1(out, body->fDeltaTime);
    return vec3_Add(out, vec3_CalcSub(&moved, &body->pOrient->Pos, &body->PrevPos_WS));
}

Vec3_t* motion_ComputeWorldPointVelocityFromForceInWorldSpace(Vec3_t* out, const Motion_t* body,
                                                              const Vec3_t* point, const Vec3_t* force,
                                                              float t)
{
    Vec3_t r, torque, turn, spin;
    vec3_CalcSub(&r, point, &body->pOrient->Pos);
    vec3_CalcCross(&torque, &r, force);
    mtx3_Multi3x3TimesVec3(&turn, &body->OOInertia_WS, &torque);
    vec3_CalcCross(&spin, &turn, &r);
    vec3_CalcScale1(out, force, t * body->fOOMass);
    return vec3_Add(out, &spin);
}

Vec3_t* motion_ComputeTorqueImpulseFromAngularVelocityInWorldspace(Vec3_t* out, const Motion_t* body,
                                                                   const Vec3_t* w)
{
    Mtx3_t t, inertia;
    const Mtx3_t* r = &body->pOrient->Rot;
    // Only the inverse tensor is stored in world space, so the forward one is built here from the
    // body-space tensor and the current rotation.
    mtx3_Multi3x3TimesTranspose3x3(&inertia, mtx3_Multi3x3Times3x3(&t, r, &body->InertiaTensor_BS), r);
    return mtx3_Multi3x3TimesVec3(out, &inertia, w);
}

Vec3_t* motion_ComputeTorqueFromAngularVelocityInWorldspace(Vec3_t* out, const Motion_t* body,
                                                            const Vec3_t* w, float t)
{
    motion_ComputeTorqueImpulseFromAngularVelocityInWorldspace(out, body, w);
    // A torque held for t seconds adds torque times t to the momentum, hence the division. t must
    // not be 0.
    return vec3_Scale1(out, 1.0f / t);
}

// ---- Integration ----

static int _IsNonZero(const Vec3_t* v)
{
    return v->p[0] != 0.0f || v->p[1] != 0.0f || v->p[2] != 0.0f;
}

// Each body-space component of v loses its friction fraction n times over.
static void _ApplyFriction(Vec3_t* v, const Vec3_t* friction, const Mtx3_t* rot, int n)
{
    // Without friction this skips the round trip through body space and the rounding it would add
    // on each step.
    if (!_IsNonZero(friction))
        return;
    Vec3_t b;
    mtx3_MultiTranspose3x3TimesVec3(&b, rot, v);
    // The loss compounds instead of adding up: a fraction of 0.1 over 3 rounds leaves 0.9 * 0.9 *
    // 0.9 = 0.729 of the component, not 0.7. With n = 0 nothing is lost.
    for (int a = 0; a < 3; a++)
        for (int i = 0; i < n; i++)
            b.p[a] *= 1.0f - friction->p[a];
    mtx3_Multi3x3TimesVec3(v, rot, &b);
}

// position += v * dt on the axes the flags leave free.
static void _Move(Motion_t* body, const Vec3_t* v, float dt)
{
    for (int a = 0; a < 3; a++)
        if (!(body->nFlags & (MOTION_LOCK_X << a)))
            body->pOrient->Pos.p[a] += v->p[a] * dt;
}

// A rotation changed from outside since the last step is taken over into the quaternion.
static void _ResyncQuat(Motion_t* body)
{
    // The comparison is bytewise against the pose saved by _SettleRotation. A difference in form
    // only, such as -0 against 0, costs one needless conversion and nothing more.
    if (memcmp(&body->pOrient->Rot, &body->PrevOrient.Rot, sizeof(Mtx3_t)) != 0)
        quat_Matrix3ToQuat(&body->Quat, &body->pOrient->Rot);
}

// Quat += dt/2 (w, 0) Quat.
static void _TurnQuat(Quat_t* q, const Vec3_t* w, float dt)
{
    Quat_t spin = {{w->p[0], w->p[1], w->p[2], 0.0f}}, dq;
    // The whole product is formed before q changes, since each component of it depends on all four
    // of q. This first-order step also lengthens q: from identity, w = (0, 0, 1) and dt = 0.1 give
    // (0, 0, 0.05, 1), so callers must normalise afterwards.
    quat_CalcMultiply(&dq, &spin, q);
    for (int i = 0; i < 4; i++)
        q->p[i] += 0.5f * dt * dq.p[i];
}

// Normalises the quaternion, rebuilds the pose's rotation from it and remembers the pose.
static void _SettleRotation(Motion_t* body)
{
    // Normalising comes first because _TurnQuat leaves the length off 1, and that would skew the
    // matrix.
    quat_Unit(&body->Quat);
    quat_QuatToMatrix3(&body->pOrient->Rot, &body->Quat);
    // Taken after the move, so PrevOrient holds the pose at the end of the step, whereas
    // PrevPos_WS holds the position from before it.
    body->PrevOrient = *body->pOrient;
}

static void _AddGravity(Motion_t* body)
{
    if (!(body->nFlags & MOTION_NO_GRAVITY))
        body->ForceSum_WS.p[1] += body->fGravity * body->fMass;
}

// v += (dt/m) force sum.
static void _Accelerate(Motion_t* body, float dt)
{
    Vec3_t dv;
    // A frozen body has fOOMass 0, so no force changes its velocity.
    vec3_Add(&body->LinearVelocity_WS, vec3_CalcScale1(&dv, &body->ForceSum_WS, dt * body->fOOMass));
}

static void _ClearSums(Motion_t* body)
{
    vec3_Zero(&body->ForceSum_WS);
    vec3_Zero(&body->TorqueSum_WS);
}

void motion_Simulate(Motion_t* body, int ticks)
{
    // All ticks are taken as one long step, not as repeated small ones: 3 ticks give a single dt
    // of 0.1 s. Only friction is compounded tick by tick.
    float dt = (float)ticks * MOTION_TICK;
    body->fDeltaTime = dt;
    _AddGravity(body);
    body->PrevPos_WS = body->pOrient->Pos;
    // The move uses the velocity from before this step's forces. A body at rest under gravity -32
    // stays put in its first tick, gains about -1.067 ft/s, and falls about 0.036 ft in the
    // second. A body below the minimum speed keeps its velocity and still accelerates, so it can
    // start moving later.
    if (_Dot(&body->LinearVelocity_WS, &body->LinearVelocity_WS) > Motion_fMinVelocity2)
        _Move(body, &body->LinearVelocity_WS, dt);
    _Accelerate(body, dt);
    _ApplyFriction(&body->LinearVelocity_WS, &body->LinearFriction_BS, &body->pOrient->Rot, ticks);
    // Must precede _SettleRotation, which rebuilds the matrix from the quaternion and would
    // otherwise wipe out a rotation set from outside.
    _ResyncQuat(body);
    if (body->nFlags & MOTION_NO_ROTATION)
        _SettleRotation(body);
    else
    {
        // The body turns by the angular velocity from before this step's torque, just as the
        // position moved by the old linear velocity.
        _TurnQuat(&body->Quat, &body->AngularVelocity_WS, dt);
        _SettleRotation(body);
        Vec3_t dl;
        vec3_Add(&body->AngularMomentum_WS, vec3_CalcScale1(&dl, &body->TorqueSum_WS, dt));
        _ApplyFriction(&body->AngularMomentum_WS, &body->AngularFriction_BS, &body->pOrient->Rot, ticks);
        // Needs the rotation just settled. Momentum is fixed in world space while the inertia
        // turns with the body, so the angular velocity can change here even without torque.
        _UpdateWorldInertia(body);
        // Saved before it is overwritten: this is the rate that actually turned the body in this
        // step, as motion_ComputeWorldPointPreviousVelocityInWorldspace needs.
        body->PrevAngularVelocity_WS = body->AngularVelocity_WS;
        _UpdateAngularVelocity(body);
    }
    _ClearSums(body);
}

void motion_CalcMotion(Motion_t* body, float dt)
{
    // Only whole fields count for friction: dt = 0.04 gives 2.4 and so 2 rounds, and a step
    // shorter than 1/60 s gives none.
    int fields = xmath_Trunc(dt * 60.0f);
    _AddGravity(body);
    body->fDeltaTime = dt;
    body->PrevPos_WS = body->pOrient->Pos;
    // The old velocity is saved because the move below uses the mean of the velocities before and
    // after the step.
    Vec3_t v0 = body->LinearVelocity_WS, sum;
    _Accelerate(body, dt);
    _ApplyFriction(&body->LinearVelocity_WS, &body->LinearFriction_BS, &body->pOrient->Rot, fields);
    vec3_CalcSum(&sum, &v0, &body->LinearVelocity_WS);
    // sum is twice the mean velocity, so its square is quartered for the test and dt is halved for
    // the move. From rest under gravity -32 with dt = 0.5 and no friction, the velocity becomes
    // -16 and the body moves -16 * 0.25 = -4, the exact free fall.
    if (_Dot(&sum, &sum) * 0.25f > Motion_fMinVelocity2)
        _Move(body, &sum, dt * 0.5f);
    _ResyncQuat(body);
    if (!(body->nFlags & MOTION_NO_ROTATION))
    {
        Vec3_t l0 = body->AngularMomentum_WS, dl, mean;
        vec3_Add(&body->AngularMomentum_WS, vec3_CalcScale1(&dl, &body->TorqueSum_WS, dt));
        // The mean is taken before friction, which reduces only the stored momentum and so first
        // shows in the next step's rotation.
        vec3_Scale1(vec3_CalcSum(&mean, &l0, &body->AngularMomentum_WS), 0.5f);
        _ApplyFriction(&body->AngularMomentum_WS, &body->AngularFriction_BS, &body->pOrient->Rot, fields);
        // Runs before the turn, so it uses the rotation at the start of the step, including one
        // just set from outside.
        _UpdateWorldInertia(body);
        body->PrevAngularVelocity_WS = body->AngularVelocity_WS;
        // Derived from the mean momentum rather than through _UpdateAngularVelocity, so the turn
        // matches the average spin over the step.
        mtx3_Multi3x3TimesVec3(&body->AngularVelocity_WS, &body->OOInertia_WS, &mean);
        _TurnQuat(&body->Quat, &body->AngularVelocity_WS, dt);
    }
    _SettleRotation(body);
    _ClearSums(body);
}

void motion_ReorientBody(Motion_t* body, const Vec3_t* move, const Vec3_t* rot)
{
    // With a time of 1 the vector acts as a plain displacement, and the position locks still
    // apply. MOTION_NO_ROTATION does not stop the turn below.
    _Move(body, move, 1.0f);
    // First-order, hence good for small angles only: a rot of 1 radian from identity turns the
    // body by 2 * atan(0.5), about 0.927 radians.
    _TurnQuat(&body->Quat, rot, 1.0f);
    quat_Unit(&body->Quat);
    quat_QuatToMatrix3(&body->pOrient->Rot, &body->Quat);
}

void motion_ReorientBodyInBodySpace(Motion_t* body, const Vec3_t* move, const Vec3_t* rot)
{
    Vec3_t m, r;
    // Both vectors are turned before anything moves, so they refer to the same starting rotation.
    // The position locks still apply along world axes.
    mtx3_Multi3x3TimesVec3(&m, &body->pOrient->Rot, move);
    mtx3_Multi3x3TimesVec3(&r, &body->pOrient->Rot, rot);
    motion_ReorientBody(body, &m, &r);
}

// ---- Impulses ----

// The angular part of an impulse's reach at lever r: N . ((I_WS^-1 (r x N)) x r).
static float _AngularReach(const Motion_t* body, const Vec3_t* r, const Vec3_t* n)
{
    Vec3_t rn, turn, back;
    // The result is the speed along n that a unit impulse along n gives the point through rotation
    // alone. With an inverse inertia of 0.5 on each axis, r = (2, 0, 0) and n = (0, 1, 0) it is 2.
    // It is 0 when r is parallel to n or the inverse tensor is zero.
    vec3_CalcCross(&rn, r, n);
    mtx3_Multi3x3TimesVec3(&turn, &body->OOInertia_WS, &rn);
    return _Dot(n, vec3_CalcCross(&back, &turn, r));
}

// |num / den|, or 0 when nothing can take the impulse (two bodies that cannot move).
static float _Magnitude(float num, float den)
{
    float j = num / den;
    // Catches both x/0 and 0/0. Since the result is never negative, callers can use -1 to mean
    // that no impulse applies.
    if (!std::isfinite(j))
        return 0.0f;
    return j < 0.0f ? -j : j;
}

// The impulse j between two bodies, and their levers; -1 when the flag stops it.
static float _PairImpulse(Motion_t* a, Motion_t* b, const Vec3_t* point, const Vec3_t* n, float e,
                          int onlyApproaching, Vec3_t* ra, Vec3_t* rb)
{
    Vec3_t va, vb, vr;
    motion_ComputeWorldPointVelocityInWorldspace(&va, a, point);
    motion_ComputeWorldPointVelocityInWorldspace(&vb, b, point);
    vec3_CalcSub(&vr, &va, &vb);
    // vr is the velocity of a relative to b and n points from b toward a, so a negative product
    // means they are closing. The levers are not filled in on this early return.
    if (onlyApproaching && _Dot(&vr, n) >= 0.0f)
        return -1.0f;
    vec3_CalcSub(ra, point, &a->pOrient->Pos);
    vec3_CalcSub(rb, point, &b->pOrient->Pos);
    // The inverse masses enter unscaled, so n must have unit length. A frozen body adds 0 and so
    // acts as immovable. For a head-on hit of two bodies of mass 2 closing at 4 with e = 0.5, j =
    // 1.5 * 4 / 1 = 6, each speed changes by 3, and they part at 2.
    float den = _AngularReach(a, ra, n) + _AngularReach(b, rb, n) + a->fOOMass + b->fOOMass;
    return _Magnitude(-(1.0f + e) * _Dot(&vr, n), den);
}

// Angular momentum += r x (N s); angular velocity recomputed.
static void _Spin(Motion_t* body, const Vec3_t* r, const Vec3_t* n, float s)
{
    Vec3_t push, dl;
    vec3_CalcScale1(&push, n, s);
    vec3_Add(&body->AngularMomentum_WS, vec3_CalcCross(&dl, r, &push));
    _UpdateAngularVelocity(body);
}

int motion_ApplyCollisionImpulse(Motion_t* a, Motion_t* b, const Vec3_t* point, const Vec3_t* normal, float e,
                                 float sA, float sB, int onlyApproaching)
{
    Vec3_t ra, rb, dv;
    float j = _PairImpulse(a, b, point, normal, e, onlyApproaching, &ra, &rb);
    // Must return before the levers are used, since _PairImpulse has not set them in this case.
    if (j < 0.0f)
        return 1;
    // The scales act after j is solved, so a scale of 0 leaves that body untouched without raising
    // the share of the other. Body b receives the opposite impulse.
    vec3_Add(&a->LinearVelocity_WS, vec3_CalcScale1(&dv, normal, sA * j * a->fOOMass));
    _Spin(a, &ra, normal, sA * j);
    vec3_Sub(&b->LinearVelocity_WS, vec3_CalcScale1(&dv, normal, sB * j * b->fOOMass));
    _Spin(b, &rb, normal, -sB * j);
    return 0;
}

int motion_ApplyDirectedCollisionImpulse(Motion_t* a, Motion_t* b, const Vec3_t* point, const Vec3_t* normal,
                                         float e, float angA, float angB, const Vec3_t* linA,
                                         const Vec3_t* linB, int onlyApproaching)
{
    Vec3_t ra, rb;
    float j = _PairImpulse(a, b, point, normal, e, onlyApproaching, &ra, &rb);
    if (j < 0.0f)
        return 1;
    for (int k = 0; k < 3; k++)
    {
        // The linear scales work per world axis: linA = (1, 0, 1) keeps the vertical velocity of a
        // unchanged. The spin has its own scale, so the two parts need not match.
        a->LinearVelocity_WS.p[k] += normal->p[k] * j * a->fOOMass * linA->p[k];
        b->LinearVelocity_WS.p[k] += -normal->p[k] * j * b->fOOMass * linB->p[k];
    }
    _Spin(a, &ra, normal, angA * j);
    _Spin(b, &rb, normal, -angB * j);
    return 0;
}

// The wall impulse's size j at point, or -1 when the flag stops it.
static float _WallImpulse(const Motion_t* body, const Vec3_t* point, const Vec3_t* n, int onlyApproaching)
{
    Vec3_t v, r;
    motion_ComputeWorldPointVelocityInWorldspace(&v, body, point);
    float vn = _Dot(&v, n);
    if (onlyApproaching && vn >= 0.0f)
        return -1.0f;
    vec3_CalcSub(&r, point, &body->pOrient->Pos);
    // Restitution is left out here and applied in _ApplyWall. The n . n factor puts the inverse
    // mass on the same scale as the angular term, which also holds n twice.
    return _Magnitude(vn, _Dot(n, n) * body->fOOMass + _AngularReach(body, &r, n));
}

// Applies a wall impulse of size j (>= 0).
static void _ApplyWall(Motion_t* body, float j, const Vec3_t* point, const Vec3_t* n, float e, float spin,
                       int noUp)
{
    // For mass 2, a central hit at -4 along a unit normal and e = 0.5, j is 8 and k is 1.5 * 8 *
    // 0.5 = 6, so the body leaves at 2.
    float k = (1.0f + e) * j * body->fOOMass;
    Vec3_t* v = &body->LinearVelocity_WS;
    v->p[0] += k * n->p[0];
    v->p[2] += k * n->p[2];
    // An upward kick is dropped and any rise is stopped, while a fall goes on: with a kick of 5, a
    // vertical speed of 2 becomes 0 and -3 stays -3. A downward kick, as from a ceiling, still
    // applies in full.
    if (noUp && k * n->p[1] >= 0.0f)
    {
        if (v->p[1] > 0.0f)
            v->p[1] = 0.0f;
    }
    else
        v->p[1] += k * n->p[1];
    Vec3_t r, rn, dl;
    vec3_CalcSub(&r, point, &body->pOrient->Pos);
    vec3_CalcCross(&rn, &r, n);
    // The turning part is scaled by spin and not by e. It matches the linear part when spin = (1 +
    // e) / 2, for example 0.75 at e = 0.5; a spin of 0 leaves the rotation alone.
    vec3_Add(&body->AngularMomentum_WS, vec3_CalcScale1(&dl, &rn, 2.0f * spin * j));
    _UpdateAngularVelocity(body);
}

float motion_CalcSolidWallImpulse(Motion_t* body, const Vec3_t* point, const Vec3_t* normal, float, float,
                                  int onlyApproaching)
{
    float j = _WallImpulse(body, point, normal, onlyApproaching);
    // The body is not changed. The negative sign is what motion_ApplyStaticImpulse expects, so a
    // nonzero result passed on with the same point and normal acts like
    // motion_ApplySolidWallImpulse, provided the body has not changed in between.
    return j < 0.0f ? 0.0f : -j;
}

int motion_ApplySolidWallImpulse(Motion_t* body, const Vec3_t* point, const Vec3_t* normal, float e,
                                 float spin, int onlyApproaching, int noUp)
{
    float j = _WallImpulse(body, point, normal, onlyApproaching);
    // A j of 0 still goes on to _ApplyWall, where noUp can stop a rising body.
    if (j < 0.0f)
        return 1;
    _ApplyWall(body, j, point, normal, e, spin, noUp);
    return 0;
}

int motion_ApplyStaticImpulse(Motion_t* body, float j, const Vec3_t* point, const Vec3_t* normal, float e,
                              float spin, int noUp)
{
    if (j == 0.0f)
        return 1;
    _ApplyWall(body, -j, point, normal, e, spin, noUp);
    return 0;
}

// ---- Box inertia ----

Mtx3_t* motion_ComputeInertiaTensorForBox(Mtx3_t* out, const Vec3_t* min, const Vec3_t* max, float a, float b)
{
    float c = min->p[0], d = max->p[0], e = min->p[1], f = max->p[1], m = min->p[2], o = max->p[2];
    // Density is averaged over the box without multiplying by its volume, so a and b act as masses
    // and the total is (a + b) / 2. For a cube from -1 to 1 with a = b = 3, ay and t are both 1
    // and the x moment is 2, as for a uniform cube of mass 3 and side 2.
    float h = b - a, l = a + b;
    // The mean of density times z squared, with a at the min end and b at the max end. The unequal
    // weights on m * m and o * o come from the slope h.
    float t = m * o * (a / 3.0f + h / 6.0f) + m * m * (a / 3.0f + h / 12.0f) + o * o * (a / 3.0f + h / 4.0f);
    float ay = (e * e + f * f + e * f) * l / 6.0f;
    float dx = (c * d + c * c + d * d) * l / 6.0f;
    float g = -(h * (m + 2.0f * o) + 3.0f * a * (m + o)) / 12.0f;
    Mtx3_t inertia;
    inertia.m[0][0] = ay + t;
    inertia.m[1][1] = dx + t;
    inertia.m[2][2] = dx + ay;
    // Moments are taken about the coordinate origin, not the box's centre. The products of inertia
    // vanish when the box is centred in x and y, and otherwise couple the axes.
    inertia.m[0][1] = inertia.m[1][0] = -(e + f) * (c + d) * l / 8.0f;
    inertia.m[0][2] = inertia.m[2][0] = g * (c + d);
    inertia.m[1][2] = inertia.m[2][1] = g * (e + f);
    // The inverse is returned because that is the form motion_InitializeBody takes.
    return mtx3_BuildInverse(out, &inertia);
}

Mtx3_t* motion_ComputeInertiaTensorForMeshBoundWithScale(Mtx3_t* out, const Mesh3d_t* mesh, float sx,
                                                         float sy, float sz, float a, float b)
{
    Vec3_t max, min;
    // This call takes max before min, the reverse of motion_ComputeInertiaTensorForBox.
    mesh3d_FindMinMaxPtsOfBoundingBox(&mesh->Bound, &max, &min);
    // A negative scale may leave max below min. The box formulas still hold, since x and y enter
    // symmetrically and a stays with the end that was the bound's min z.
    vec3_Scale3(&max, sx, sy, sz);
    vec3_Scale3(&min, sx, sy, sz);
    return motion_ComputeInertiaTensorForBox(out, &min, &max, a, b);
}
