// The race cameras that follow a racer through a race.
//
// The race cameras: the tethered chase camera that follows a racer through a race, its track and truck
// camera records, the pre-race moves, the spring that keeps it out of walls and the diagnostic points.
#pragma once

#include "gamecore/framework/racer.h"
#include "vornt/base/gametag.h"
#include "vornt/base/xmath.h"
#include "vornt/engine3d/world.h"
#include "vornt/engine3d/worldob.h"

#include <cstdint>

#define RACECAM_NUM_TRACK_CAMERAS 32
#define RACECAM_NUM_TRUCK_CAMERAS 4
#define RACECAM_NUM_SPRINGS 4
#define RACECAM_NUM_CONFINEMENTS 4
#define RACECAM_ID_SIZE 32      // a camera's name, its NUL included
#define RACECAM_NO_CAMERA (-1)  // no such camera (0xFFFF in the low 16 bits)
#define RACECAM_MAX_POINTS 2047 // diagnostic points queued a frame
#define RACECAM_CONFINE_RADIUS 20.0f
#define RACECAM_HOME_LENGTH 1.1754944e-38f // racecam_SetPreraceCam: the home camera's tether length
#define RACECAM_HOME_ANGLE (-1)            // racecam_SetPreraceCam: the home camera's angle or height

// Camera states.
#define RACECAM_STATE_PRERACE 0
#define RACECAM_STATE_RACE 1
#define RACECAM_STATE_POST 2
#define RACECAM_STATE_POST2 3

// A camera record: the keyed fields of its tagged record, the racer it follows and its run-time state.
typedef struct RacecamSettings_s
{
    char szCameraId[RACECAM_ID_SIZE];
    float fTetherElasticity;
    float fTetherLength; // ft from the tether point
    float fRollDampening;
    float fPositionInterpolation;
    float fTargetInterpolation;
    float fPositionYInterpolation;
    float fTargetYInterpolation;
    float fAngleInterpolation;
    float fRollInterpolation;
    float fHeight; // pitch from straight up, 16-bit angle units
    float fAngle;  // yaw from behind the truck, 16-bit angle units
    Vec3_t LocalTether;
    Racer_t* pRacer;
    Vec3_t LocalOffset;
    float fLocalOffsetWeight;
    float fLookaheadPointWeight;
    float fLookaheadDist;
    float fLookaheadBaseDist;
    int32_t nLookaheadTLPF; // 0..3: the path point averaged over 1, 2, 4 or 8 frames
    float fVelocityLookaheadDist;
    float fVelocityLookaheadWeight;
    float fCurTetherLength;
    float fCurYaw;
    float fCurPitch;
} RacecamSettings_t;

// A spring record: how the camera's eye is pulled toward its place.
typedef struct RacecamSpring_s
{
    uint32_t nFlags;
    float fXZTension;
    float fXZDamper;
    float fXZTension2; // the quadratic term of every axis
    float fYTension;
    float fYDamper;
    float fYTension2;
    float fYFallTension;
    float fYFallDamper;
    float fYFallTension2;
    float fLookaheadFactor;
} RacecamSpring_t;

// A confinement record (read and kept; the camera frame does not use it).
typedef struct RacecamConfinement_s
{
    uint32_t nFlags;
    float fYRestoration;
    float fYAdditional;
    float fMaxY;
    float fBaseConfinementRadius;
    float fConfRadSpeedScalar;
    float fConfRadAngVelScalar;
    float fPathLookaheadDelta;
    float fSpringiness;
} RacecamConfinement_t;

// The eye's spring state.
typedef struct RacecamPhys_s
{
    Vec3_t Pos;
    Vec3_t Vel;
    Vec3_t Force;
    int bStarted;
} RacecamPhys_t;

// What the race cameras hand the camera above them each frame; the camera fills it at its module start, and
// a null member does nothing.
typedef struct RacecamHooks_s
{
    // The eye, the look-at point and the up vector with the follow factors: look-at across, eye across,
    // look-at vertical, eye vertical, up.
    void (*pfnSetView)(const Vec3_t* eye, const Vec3_t* lookat, const Vec3_t* up, const float factors[5]);
    // Eye and look-at point taken at once, without lag.
    void (*pfnForce)(const Vec3_t* eye, const Vec3_t* lookat);
} RacecamHooks_t;

extern RacecamHooks_t Racecam_Hooks;

// The templates the camera, spring and confinement records are read through.
extern const GameTagTemplateField_t Racecam_aReadWriteTemplate[];
extern const GameTagTemplateField_t Racecam_aSpringTemplate[];
extern const GameTagTemplateField_t Racecam_aConfinementTemplate[];

extern RacecamSettings_t Racecam_TrackCamera[RACECAM_NUM_TRACK_CAMERAS];
extern int Racecam_nNumTrackCameras;
extern RacecamSettings_t Racecam_TruckCamera[RACECAM_NUM_TRUCK_CAMERAS];
extern int Racecam_nNumTruckCameras;
extern RacecamSpring_t Racecam_aSpringCamData[RACECAM_NUM_SPRINGS];
extern RacecamConfinement_t Racecam_aConfinement[RACECAM_NUM_CONFINEMENTS];
extern int Racecam_nHomeCamera;                    // the truck view shown
extern int Racecam_bConfinementEnabled;            // the eye is kept out of walls
extern float Racecam_fSettingsInterpolationFactor; // share of the way to the target settings a race frame
extern int Racecam_bDrawTarget;                    // the diagnostic points are drawn
extern RacecamPhys_t Racecam_CamPhysState;

// The reset, the power-of-two table, both default camera sets and spring records, the module's hooks into
// the track, the tripwires and the weather; state race; 1.
int racecam_ModuleInit(void);
// Camera state cleared: interpolation 0.85, state race, teleport on, no steady cam, histories and the
// diagnostic queue empty.
void racecam_Reset(void);
// Kind 1: the track cameras, confinement and spring records of the track letter; kind 2: the truck cameras
// of the truck letter. A missing or unreadable object leaves the built-in cameras (previous records for
// confinement and springs).
void racecam_LoadCameras(int kind, char letter);
// Reads one camera object into out (at most max records, each checked); the number of records kept, or -1
// when the object did not read.
int racecam_ReadCameras(const char* name, RacecamSettings_t* out, int max);
// The index of the track camera named name, or RACECAM_NO_CAMERA.
int racecam_GetTrackCameraIdByName(const char* name);
// Track camera id becomes the target settings; an id with bit 0x8000 or past the count is refused.
void racecam_SetTrackCamera(int id);
// Truck view becomes the target settings and the home camera (sound profile 3 + view outside demo races), a
// new view without the last one's sideways shift from a wall; the previous view, or RACECAM_NO_CAMERA when
// there is no such view.
int racecam_SetHomeCamera(int view);
// The racer followed; the previous one.
Racer_t* racecam_SetTargetRacer(Racer_t* racer);
// State 0..3 (0 also restarts the frame counter); the previous state. Others are refused.
int racecam_SetState(int state);
// The state.
int racecam_GetState(void);
// The steady-camera blend (held to 0..1); the previous one.
float racecam_SetUnitSteadyCam(float blend);
// The next frame jumps to its place instead of smoothing.
void racecam_Teleport(void);
// Pre-race move to tether length, angle, height and look-at offset (RACECAM_HOME_* and null: the home
// camera's) over frames frames; 0 frames puts the camera there at once.
void racecam_SetPreraceCam(float length, int angle, int height, const Vec3_t* offset, int frames);
// Frames left of the pre-race move.
int racecam_PreraceFramesLeft(void);
// Every surface type is collided with.
void racecam_CreateSurfaceIgnoreTable(void);
// Game-list process: the pre-race or race frame by state.
void racecam_Work(void);
// Main loop, after drawing: the queued diagnostic points drawn when asked, the queue emptied.
void racecam_PostWork(void);
// A diagnostic point queued while there is room.
void racecam_DrawPoint(const Vec3_t* point, float radius);
// Diagnostic points queued.
int racecam_CountPoints(void);
// Tripwire function 3: does nothing; 0.
int racecam_TW_CameraTag(WorldOb_t* ob, WorldTripWire_t* tripwire, int direction);
// The camera settings in use.
const RacecamSettings_t* racecam_GetCurrentSettings(void);
// The camera settings the camera moves toward.
const RacecamSettings_t* racecam_GetTargetSettings(void);
// Where the last frame put the eye before the spring (its computed place).
const Vec3_t* racecam_GetComputedPos(void);
// The point the camera looked at in the last frame.
const Vec3_t* racecam_GetLookAt(void);
// The share of the spring in use after wall contact (0 without: the eye sits at its computed place).
float racecam_GetSpringUsage(void);
// Frames the camera worked in the current state.
uint32_t racecam_GetFrameCount(void);
