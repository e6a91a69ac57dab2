// The demo camera that films attract mode's demo races as their script directs.
//
// Demo camera: eighteen settings the demo script sets or moves toward new values, the look-at point and eye
// destination derived from them each frame, a spring-damped camera body, the camera record and the listener.
#pragma once

#include "platform/sys/ref32.h"
#include "gamecore/frontend/camera.h"
#include "vornt/base/xmath.h"

#include <cstdint>

typedef struct CollImpact_s CollImpact_t;

#define DEMOCAM_NUM_SETTINGS 18
#define DEMOCAM_SNAP 3.4028235e38f // a setting's step marking a snap

// Setting numbers.
#define DEMOCAM_FLAGS 0
#define DEMOCAM_CURVE 1
#define DEMOCAM_LOOKAT 2
#define DEMOCAM_EYE 3
#define DEMOCAM_HEADING 4
#define DEMOCAM_PITCH 5 // angle from the vertical
#define DEMOCAM_DISTANCE 6
#define DEMOCAM_FOLLOW 8

// Setting 0's flags.
#define DEMOCAM_HOLD_EYE_X 0x1
#define DEMOCAM_HOLD_EYE_Y 0x2
#define DEMOCAM_HOLD_EYE_Z 0x4
#define DEMOCAM_HOLD_LOOKAT_X 0x10
#define DEMOCAM_HOLD_LOOKAT_Y 0x20
#define DEMOCAM_HOLD_LOOKAT_Z 0x40
#define DEMOCAM_RESTART_BODY 0x80
#define DEMOCAM_CONFINE 0x200
#define DEMOCAM_CONFINE_RADIUS 20.0f
#define DEMOCAM_CONFINE_AFTER 10      // calls of democam_Work before the confinement acts
#define DEMOCAM_GROUND_REACH 60.0f    // how far above the eye a floor is looked for
#define DEMOCAM_GROUND_CLEARANCE 4.0f // the eye's least height over the floor under it
#define DEMOCAM_GROUND_PROBE 1.0f     // radius of the sphere that looks for it

// Setting types.
enum DemocamType_e
{
    DEMOCAM_FLOAT,
    DEMOCAM_INT1,
    DEMOCAM_INT2,
    DEMOCAM_ANCHOR, // a vector through a pointer
    DEMOCAM_ANGLE,  // a 16-bit angle
    DEMOCAM_AT_ONCE,
};

// One setting's value: a float, an integer (an angle in the low 16 bits) or an anchor.
typedef union DemocamValue_u
{
    float f;
    int32_t i;
    ref32_t<const Vec3_t> p;
} DemocamValue_t;
static_assert(sizeof(DemocamValue_t) == 4, "settings are 32-bit words");

typedef struct DemocamSetting_s
{
    uint8_t nNumber;
    uint8_t nState;  // bit 0 interpolating, bit 1 a vector interpolation has arrived
    uint8_t nType;   // DemocamType_e
    uint8_t nCurve;  // easing of the running interpolation: 0 linear, 1 sine, 2 one minus cosine, 3 both
    uint32_t nField; // offset of the field in DemocamState_t
    float fT;
    float fStep; // DEMOCAM_SNAP marks a snap
    float fF;
    int32_t nDuration;
    int32_t nElapsed;
    DemocamValue_t Start;
    Vec3_t StartVec;
    DemocamValue_t End;
    Vec3_t EndVec;
    DemocamValue_t Cur; // an angle's high 16 bits hold the running interpolation's signed step
    Vec3_t CurVec;
} DemocamSetting_t;

// The record democam_SetState reads: eighteen words at the settings' offsets.
typedef struct DemocamState_s
{
    uint32_t nFlags;               // 0
    uint32_t nCurve;               // 4
    ref32_t<const Vec3_t> pLookAt; // 8
    ref32_t<const Vec3_t> pEye;    // 12
    int32_t nHeading;              // 16
    int32_t nPitch;                // 20
    float fDistance;               // 24
    float fUnused;                 // 28
    float fFollow;                 // 32
    float fXZk, fXZc, fXZq;        // 36, 40, 44
    float fYk, fYc, fYq;           // 48, 52, 56
    float fFallK, fFallC, fFallQ;  // 60, 64, 68
} DemocamState_t;
static_assert(sizeof(DemocamState_t) == 72, "eighteen words");

typedef struct DemocamSpring_s
{
    float k, c, q;
} DemocamSpring_t;

typedef struct DemocamPhys_s
{
    Vec3_t Pos;
    Vec3_t Vel;
    Vec3_t Force;
    int32_t bStarted;
    int32_t nBlend; // vertical blend count: 0, the falling spring acts alone
} DemocamPhys_t;

extern int democam_demoMode; // 0 no demo race, 1 a demo race, 2 its script is missing or finished
extern DemocamSetting_t Democam_aSetting[DEMOCAM_NUM_SETTINGS];
extern DemocamSpring_t DemocamXZSpring, DemocamYSpring, DemocamYSpringFall;
extern Vec3_t Democam_CameraPos, Democam_CameraTarget;
extern Camera_t Democam_Camera;

// Demo mode 0, hands the track its demo-mode question, then democam_Reset; 1.
int democam_ModuleInit(void);
// Every setting to its reset value, nothing interpolating; eye and look-at at the origin; body not started.
void democam_Reset(void);
// Applies the settings whose bit is in mask from record, at once (frames 0) or over frames; the mask of
// those that were still interpolating.
uint32_t democam_SetState(uint32_t mask, const DemocamState_t* record, int frames);
// One frame of every running interpolation.
void democam_Interpolate(void);
// The demo camera's frame: settings, look-at, eye, holds, confinement, body, camera record, listener.
void democam_Work(void);
// Moves the body toward destination over one game frame (two force evaluations).
void democam_PhysSimulate(DemocamPhys_t* body, const Vec3_t* destination);
// The springs' force on the body for the displacement d into body->Force.
void democam_CalcForces(DemocamPhys_t* body, const Vec3_t* d);
// Velocity by the force, then position by the velocity, over dt; the force cleared.
void democam_CalcMotion(DemocamPhys_t* body, float dt);
// Pushes destination out of the wall of impact (its triangle's normal, or its push vector over its depth);
// 0 without a push (no impact, or a depth too near 0 to give a direction).
int democam_ConfineDestination(const CollImpact_t* impact, Vec3_t* destination);
// Lifts eye to DEMOCAM_GROUND_CLEARANCE over the ground: the highest floor (a triangle facing up) between
// DEMOCAM_GROUND_REACH feet above it and it, or where none is under it, the floor within that reach of lookAt
// (when given). A roof over it is no floor. 1 when it was lifted; 0 when it was clear, or without a world.
int democam_KeepAboveGround(Vec3_t* eye, const Vec3_t* lookAt);
