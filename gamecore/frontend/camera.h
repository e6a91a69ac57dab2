// The camera: the one view every mode draws the world through, and the full-screen fade.
//
// The camera: the one view through which every mode draws the world (following a settings record, kept out
// of walls, marking the sectors it sees), and the full-screen fade with the callbacks drawn above it.
#pragma once

#include "platform/sys/ref32.h"
#include "vornt/engine3d/collgeom.h"
#include "vornt/engine3d/world.h"
#include "vornt/base/xmath.h"

#include <cstdint>

#define CAMERA_FLAG_CONFINE 0x1 // keep the eye out of the world's walls
#define CAMERA_NUM_CALLBACKS 10 // post-fade callbacks at once
#define CAMERA_NUM_SURFACES 40

// A camera settings record (19 words): where the eye and the look-at point go and how fast they follow.
typedef struct Camera_s
{
    uint32_t nFlags;                     // CAMERA_FLAG_*
    ref32_t<const Vec3_t> pTargetAnchor; // the look-at offset is added to it; NULL: the offset is the point
    Vec3_t TargetOffset;
    ref32_t<const Vec3_t> pPosAnchor; // the same for the eye
    Vec3_t PosOffset;
    Vec3_t UpVec;           // where the current up vector goes
    float fTargetXZFactor;  // share of the way to its destination the look-at point moves a frame, x and z
    float fPosXZFactor;     // the eye's, x and z
    float fTargetYFactor;   // the look-at point's, y
    float fPosYFactor;      // the eye's, y
    float fUpFactor;        // the up vector's
    float fDistance;        // eye to look-at point (written each frame)
    uint32_t nConfineCount; // frames in a row the eye was pushed out of a wall (written)
} Camera_t;

typedef void (*CameraCallback_t)(void);

// A registered post-fade callback.
typedef struct CameraCallbackNode_s
{
    CameraCallback_t pCallback;
    Link_t Link;
} CameraCallbackNode_t;

static_assert(sizeof(Camera_t) == 19 * 4, "a camera record is 19 words");

extern Vec3_t Camera_DeltaPos;        // the eye's movement of the last frame
extern float Camera_fCameraSpeed;     // its length
extern WorldSector_t* Camera_pSector; // the eye's sector, or the last one it was in
extern float Camera_fSphereRadius;    // the eye sphere kept out of walls
extern float Camera_fSpringiness;     // share of the radius the sphere may dip into a wall before a full push
extern float Camera_fPercentPenetration; // the last push's depth in radii
extern CollTri_t* Camera_pLastCollTri;   // the wall triangle of the last push
extern int Camera_bDisplaceAlongCameraX;
extern float Camera_fXDisplacement;

// Keeps a copy of the default record, hands the track attach its surface confinement, then camera_Reset; 1.
int camera_ModuleInit(void);
// The default record and the camera state restored, no fade, the callback list emptied.
void camera_Reset(void);
// No fade (level 0, black) and the post-fade list emptied with all its nodes back in the pool.
void camera_ResetFade(void);
// Makes the record current and takes its eye follow factors; the previous record.
Camera_t* camera_SetCamera(Camera_t* camera);
// Eye and look-at point (and their destinations) set at once: no lag this frame.
void camera_Force(const Vec3_t* eye, const Vec3_t* lookat);
// A sideways view shift of x screens' worth on or off; on.
int camera_SetDisplacement(int on, float x);
// The surface types that the camera confinement takes part with: those without SURFACE_FLAG_CAMERA.
void camera_InitSurfaceTypeConfinementInfo(void);
// Game-list process: follow, confinement, the view transform, the sector and the sectors viewed.
void camera_Work(void);
// Draw-list process: fog, the sky during a race, the world from the camera's sector.
void camera_DrawWorld(void);

// A new fade colour; the previous one is written to out (when not NULL) as blue, green, red.
void camera_SetFadeColor(uint8_t out[3], int red, int green, int blue);
// The level (one byte) set at once, fading active when not 0; the previous level, truncated to one byte.
int camera_SetFadeLevel(int level);
// The level, truncated.
int camera_GetFadeLevel(void);
// To clear in frames fade steps (fewer than 1 counts as 1).
void camera_FadeIn(int frames);
// To opaque in frames fade steps (fewer than 1 counts as 1).
void camera_FadeOut(int frames);
// To level in frames fade steps (fewer than 1 counts as 1).
void camera_FadeTo(int level, int frames);
// A node with callback at the end of the post-fade list; NULL when all 10 are in use.
CameraCallbackNode_t* camera_RegisterForPostFadeCallback(CameraCallback_t callback);
// The node leaves the list; NULL or a node that is not in the list is ignored.
void camera_UnregisterPostFadeCallback(CameraCallbackNode_t* node);
// Calls every registered callback, first registered first.
void camera_CallPostFadeCallbacks(void);
// Main-loop step: the fade moves one step and covers the screen at its level, then the callbacks run.
void camera_DoFade(void);
