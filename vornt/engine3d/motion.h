// Rigid-body motion: bodies moved by forces, torques and impulses, integrated in ticks or free steps.
//
// Rigid-body motion: bodies with mass and inertia moved by forces, torques and impulses, integrated in whole
// 1/30 s ticks or free time steps; point velocities, collision impulses and box inertia tensors.
#pragma once

#include "platform/sys/ref32.h"
#include "vornt/base/xmath.h"

#include <cstdint>

typedef struct _Mesh3d_s Mesh3d_t;
typedef struct _BlockAlloc_s BlockAlloc_t;

// Body flags; other bits belong to the caller.
#define MOTION_LOCK_X 0x01 // the position does not move along world x
#define MOTION_LOCK_Y 0x02
#define MOTION_LOCK_Z 0x04
#define MOTION_NO_ROTATION 0x20 // rotation frozen
#define MOTION_NO_GRAVITY 0x40
#define MOTION_FROZEN (MOTION_LOCK_X | MOTION_LOCK_Y | MOTION_LOCK_Z | MOTION_NO_ROTATION | MOTION_NO_GRAVITY)

#define MOTION_TICK 0.033333335f // seconds of one game frame
#define MOTION_POOL_SIZE 100

// A rigid body (304 bytes). Units: feet, seconds; gravity is an acceleration along world y. Masses enter the
// arithmetic through fOOMass, which is 0 for a body that cannot move.
typedef struct Motion_s
{
    uint32_t nFlags; // MOTION_*
    float fMass;
    float fOOMass;
    float fGravity; // along world y; negative pulls down
    Mtx3_t OOInertiaTensor_BS;
    Mtx3_t InertiaTensor_BS;
    Vec3_t LinearFriction_BS; // per-axis fractions lost per tick (per 1/60 s in free steps)
    Vec3_t AngularFriction_BS;
    Vec3_t ForceSum_WS; // accumulated for the next step, cleared by each step
    Vec3_t TorqueSum_WS;
    Vec3_t LinearVelocity_WS;
    Vec3_t AngularVelocity_WS;
    Vec3_t AngularMomentum_WS;
    Mtx3_t OOInertia_WS;
    Quat_t Quat;
    float fDeltaTime;          // length of the last step
    ref32_t<Orient_t> pOrient; // the pose this body moves
    Orient_t PrevOrient;
    Vec3_t PrevPos_WS;
    Vec3_t PrevAngularVelocity_WS;
} Motion_t;

static_assert(sizeof(Motion_t) == 304, "a body is 304 bytes");

// The pool of bodies made at module start (no operation takes from it).
extern BlockAlloc_t* motion_dynamicMotion;
// Diagnostics (printf-like); prints nothing unless replaced.
extern void (*Motion_pfnPrint)(const char* format, ...);

// Makes the pool and sets the minimum speed to 0.001; returns 1.
int motion_ModuleInit(void);
// Minimum speed v (kept squared): slower bodies do not move in whole-tick steps.
void motion_SetMinVelocity(float v);
// The minimum speed, squared.
float motion_GetMinVelocity2(void);
// Zeroes v when it is no faster than the minimum speed; returns |v|^2.
float motion_ClampVelocity(Vec3_t* v);

// Sets up a body at rest on the pose. A mass that is not a positive finite number, or an inverse inertia
// tensor that is not finite or not invertible, sets the body up frozen (it never moves and takes no
// impulse), with a diagnostic; with MOTION_NO_ROTATION the tensor is not needed (zero when unusable).
void motion_InitializeBody(Motion_t* body, Orient_t* pose, const Mtx3_t* ooInertia, float mass,
                           uint32_t flags, float gravity);
// Linear velocity v and angular velocity w (either may be NULL); clears the force and torque sums.
void motion_SetInitialConditions(Motion_t* body, const Vec3_t* v, const Vec3_t* w);
// Linear velocity, angular velocity and angular momentum zero.
void motion_StopMotion(Motion_t* body);

// Adds a world-space force at a world-space point (and its torque) for the next step.
void motion_ApplyForceInWorldspace(Motion_t* body, const Vec3_t* point, const Vec3_t* force);
// Adds a world-space force at the centre of mass for the next step.
void motion_ApplyForceToCmInWorldspace(Motion_t* body, const Vec3_t* force);
// Adds a world-space torque for the next step.
void motion_ApplyPureTorqueInWorldspace(Motion_t* body, const Vec3_t* torque);
// Adds a body-space torque for the next step.
void motion_ApplyPureTorqueInBodyspace(Motion_t* body, const Vec3_t* torque);
// Angular momentum += j; angular velocity recomputed.
void motion_ApplyTorqueImpulseInWorldspace(Motion_t* body, const Vec3_t* j);

// Impulse between bodies a and b at point with normal (from b toward a), restitution e, scaled on a by sA
// and on b by sB. With onlyApproaching, separating bodies are left alone. 1 when nothing was applied.
int motion_ApplyCollisionImpulse(Motion_t* a, Motion_t* b, const Vec3_t* point, const Vec3_t* normal, float e,
                                 float sA, float sB, int onlyApproaching);
// As motion_ApplyCollisionImpulse with angular scales angA, angB and per-axis linear scales linA, linB.
int motion_ApplyDirectedCollisionImpulse(Motion_t* a, Motion_t* b, const Vec3_t* point, const Vec3_t* normal,
                                         float e, float angA, float angB, const Vec3_t* linA,
                                         const Vec3_t* linB, int onlyApproaching);
// The impulse (<= 0) an immovable surface would give the body at point; 0 when onlyApproaching stops it.
float motion_CalcSolidWallImpulse(Motion_t* body, const Vec3_t* point, const Vec3_t* normal, float unused1,
                                  float unused2, int onlyApproaching);
// Bounces the body off an immovable surface (restitution e, spin scale); with noUp it is never kicked up
// and an upward motion stops. 1 when nothing was applied.
int motion_ApplySolidWallImpulse(Motion_t* body, const Vec3_t* point, const Vec3_t* normal, float e,
                                 float spin, int onlyApproaching, int noUp);
// Applies a given wall impulse j (<= 0) as motion_ApplySolidWallImpulse does; 1 when j is 0.
int motion_ApplyStaticImpulse(Motion_t* body, float j, const Vec3_t* point, const Vec3_t* normal, float e,
                              float spin, int noUp);

// Point velocities.
// out = w x (P - position) + v.
Vec3_t* motion_ComputeWorldPointVelocityInWorldspace(Vec3_t* out, const Motion_t* body, const Vec3_t* point);
// out = w x (R p) + v for a body point p.
Vec3_t* motion_ComputeBodyPointVelocityInWorldspace(Vec3_t* out, const Motion_t* body, const Vec3_t* point);
// The same, turned into body space.
Vec3_t* motion_ComputeBodyPointVelocityInBodyspace(Vec3_t* out, const Motion_t* body, const Vec3_t* point);
// The displacement of a world point over the last step (a speed once multiplied by the frame rate).
Vec3_t* motion_ComputeWorldPointPreviousVelocityInWorldspace(Vec3_t* out, const Motion_t* body,
                                                             const Vec3_t* point);
// out = F t/m + (I_WS^-1 ((P - position) x F)) x (P - position).
Vec3_t* motion_ComputeWorldPointVelocityFromForceInWorldSpace(Vec3_t* out, const Motion_t* body,
                                                              const Vec3_t* point, const Vec3_t* force,
                                                              float t);
// out = I_WS w: the angular momentum of angular velocity w.
Vec3_t* motion_ComputeTorqueImpulseFromAngularVelocityInWorldspace(Vec3_t* out, const Motion_t* body,
                                                                   const Vec3_t* w);
// out = I_WS w / t.
Vec3_t* motion_ComputeTorqueFromAngularVelocityInWorldspace(Vec3_t* out, const Motion_t* body,
                                                            const Vec3_t* w, float t);

// Integrates ticks whole 1/30 s ticks.
void motion_Simulate(Motion_t* body, int ticks);
// Integrates a free step of dt seconds (friction per 1/60 s field).
void motion_CalcMotion(Motion_t* body, float dt);
// Moves the body by move (unlocked axes) and turns it by the small rotation vector rot, both in world space.
void motion_ReorientBody(Motion_t* body, const Vec3_t* move, const Vec3_t* rot);
// The same with both vectors given in body space.
void motion_ReorientBodyInBodySpace(Motion_t* body, const Vec3_t* move, const Vec3_t* rot);

// The inverse inertia tensor of a box from min to max whose density runs linearly along z from a to b.
Mtx3_t* motion_ComputeInertiaTensorForBox(Mtx3_t* out, const Vec3_t* min, const Vec3_t* max, float a,
                                          float b);
// The same for the box of the mesh's bound scaled per axis.
Mtx3_t* motion_ComputeInertiaTensorForMeshBoundWithScale(Mtx3_t* out, const Mesh3d_t* mesh, float sx,
                                                         float sy, float sz, float a, float b);
