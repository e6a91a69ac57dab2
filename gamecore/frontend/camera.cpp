// The camera that follows its settings record and gives every mode its view of the world.
//
// The camera: the settings records, following the destinations, the eye kept out of walls, the view
// transform, the sectors marked as viewed, and the world drawn behind the sky.
#include "gamecore/frontend/camera.h"

#include "gamecore/frontend/democam.h"
#include "gamecore/race/race.h"
#include "gamecore/race/racecam.h"
#include "gamecore/track/terrain.h"
#include "gamecore/track/nusky.h"
#include "gamecore/track/weather.h"
#include "gamecore/framework/racer.h"
#include "gamecore/physics/surface.h"
#include "vornt/engine3d/actsys.h"
#include "vornt/engine3d/collide.h"
#include "vornt/engine3d/fog.h"
#include "vornt/engine3d/gutil.h"
#include "vornt/base/vecmath.h"
#include "vornt/engine3d/viewport.h"
#include "vornt/engine3d/world.h"
#include "vornt/engine3d/worldob.h"
#include "vornt/base/xfm.h"

#include <cmath>
#include <cstring>

#define CAMERA_SPHERE_RADIUS 12.0f
#define CAMERA_SPRINGINESS 0.5f
#define CAMERA_SPRING_EPSILON 0.00001f
#define CAMERA_VIEWER_BITS 1   // activation bits of a sector holding a human racer (a demo camera's too)
#define CAMERA_HUMAN_BITS 2    // a sector holding a human racer, of this or another cabinet
#define CAMERA_COMPUTER_BITS 4 // a sector holding a computer racer

// The default record as every game starts it: a game's frames anchor the live copy on the player's truck,
// which the next game must not inherit.
// clang-format off
static const Camera_t _CameraCachedDefault = {
    CAMERA_FLAG_CONFINE,
    NULL, {{0.0f, 0.0f, 20.0f}}, // look-at
    NULL, {{0.0f, 15.0f, -5.0f}}, // eye
    {{0.0f, 1.0f, 0.0f}},         // up
    0.7f, 0.7f, 0.7f, 0.0f, 0.0f, // look-at across, eye across, look-at vertical, eye vertical, up
    0.0f, 0,
};
// clang-format on
static Camera_t _DefaultCamera;

static Camera_t* _pCurrentCamera;
static Vec3_t _CameraDestWorldPos, _CameraDestWorldTarget;
static Vec3_t _CurrentCameraPos, _CurrentCameraTarget, _CurrentUpVec;
static Vec3_t _LastCameraPos;
static float _fPositionXZInterpolationFactor, _fPositionYInterpolationFactor;
static float _fLastDistanceToTarget;
static XfmCamera_t _Cam;
static WorldOb_t _CameraWOB;
static uint32_t _aSurfaceEnable[CAMERA_NUM_SURFACES];

Vec3_t Camera_DeltaPos;
float Camera_fCameraSpeed;
WorldSector_t* Camera_pSector;
float Camera_fSphereRadius = CAMERA_SPHERE_RADIUS;
float Camera_fSpringiness = CAMERA_SPRINGINESS;
float Camera_fPercentPenetration;
CollTri_t* Camera_pLastCollTri;
int Camera_bDisplaceAlongCameraX;
float Camera_fXDisplacement;

// The camera's speed for the weather (rain reach, debris speed, tree flutter).
static float _CameraSpeed(void)
{
    return Camera_fCameraSpeed;
}

// The race cameras' view: the eye and look-at point as they computed them, no anchors, no confinement of
// the camera's own (theirs keeps the eye out of walls).
static Camera_t _RacecamCamera;

static void _RacecamSetView(const Vec3_t* eye, const Vec3_t* lookat, const Vec3_t* up, const float factors[5])
{
    Camera_t* c = &_RacecamCamera;
    c->nFlags = 0;
    c->pTargetAnchor = c->pPosAnchor = NULL;
    c->TargetOffset = *lookat;
    c->PosOffset = *eye;
    c->UpVec = *up;
    c->fTargetXZFactor = factors[0];
    c->fPosXZFactor = factors[1];
    c->fTargetYFactor = factors[2];
    c->fPosYFactor = factors[3];
    c->fUpFactor = factors[4];
    camera_SetCamera(c);
}

int camera_ModuleInit(void)
{
    Racecam_Hooks.pfnSetView = _RacecamSetView;
    Racecam_Hooks.pfnForce = camera_Force;
    Terrain_Hooks.pfnInitConfinement = camera_InitSurfaceTypeConfinementInfo;
    Weather_Hooks.pfnCameraSpeed = _CameraSpeed;
    camera_Reset();
    return 1;
}

void camera_Reset(void)
{
    _DefaultCamera = _CameraCachedDefault;
    camera_ResetFade();
    _fPositionXZInterpolationFactor = _fPositionYInterpolationFactor = 1.0f; // until the default record's
    vec3_Zero(&_CurrentCameraPos);
    vec3_Zero(&_CurrentCameraTarget);
    vec3_Zero(&_LastCameraPos);
    vec3_Zero(&_CameraDestWorldPos);
    vec3_Zero(&_CameraDestWorldTarget);
    vec3_Zero(&Camera_DeltaPos);
    vec3_Set(&_CurrentUpVec, 0.0f, 1.0f, 0.0f);
    _fLastDistanceToTarget = 0.0f;
    Camera_pSector = NULL;
    Camera_bDisplaceAlongCameraX = 0;
    Camera_fXDisplacement = 0.0f;
    Camera_fSphereRadius = CAMERA_SPHERE_RADIUS;
    Camera_fSpringiness = CAMERA_SPRINGINESS;
    Camera_pLastCollTri = NULL;
    Camera_fCameraSpeed = 0.0f;
    camera_SetCamera(&_DefaultCamera);
    worldob_Init(&_CameraWOB);
    _CameraWOB.Tws.fCurrentRadius = Camera_fSphereRadius;
}

Camera_t* camera_SetCamera(Camera_t* camera)
{
    Camera_t* previous = _pCurrentCamera;
    _pCurrentCamera = camera;
    _fPositionXZInterpolationFactor = camera->fPosXZFactor;
    _fPositionYInterpolationFactor = camera->fPosYFactor;
    return previous;
}

void camera_Force(const Vec3_t* eye, const Vec3_t* lookat)
{
    _CameraDestWorldPos = _CurrentCameraPos = *eye;
    _CameraDestWorldTarget = _CurrentCameraTarget = *lookat;
}

int camera_SetDisplacement(int on, float x)
{
    Camera_bDisplaceAlongCameraX = on;
    Camera_fXDisplacement = Viewport_slope[0] * Viewport_zscreen * 2.0f * x;
    return on;
}

void camera_InitSurfaceTypeConfinementInfo(void)
{
    for (int i = 0; i < CAMERA_NUM_SURFACES; i++)
        if (const Surface_t* s = surface_GetSurface(i))
            _aSurfaceEnable[i] = (s->nFlags & SURFACE_FLAG_CAMERA) ? 0 : 1;
}

// The anchor plus the offset, or the offset alone.
static void _Destination(Vec3_t* out, const Vec3_t* anchor, const Vec3_t* offset)
{
    *out = *offset;
    if (anchor)
        vec3_Add(out, anchor);
}

// Moves v toward dest: x and z by the across factor, y by the vertical one.
static void _Follow(Vec3_t* v, const Vec3_t* dest, float across, float vertical)
{
    v->p[0] += (dest->p[0] - v->p[0]) * across;
    v->p[1] += (dest->p[1] - v->p[1]) * vertical;
    v->p[2] += (dest->p[2] - v->p[2]) * across;
}

// Pushes the eye out of the wall its sphere swept into: softly while it dips in by less than the
// springiness share of its radius, fully beyond.
static void _ConfineCamera(void)
{
    Vec3_t move;
    vec3_CalcSub(&move, &_CurrentCameraPos, &_LastCameraPos);
    collide_ClearImpactList();
    if (!collide_SphereVsWalls(&_CameraWOB.Tws, &_CurrentCameraPos, Camera_fSphereRadius, &move, NULL) ||
        !Collide_pWorstImpact)
    {
        _pCurrentCamera->nConfineCount = 0;
        return;
    }
    const CollImpact_t* impact = Collide_pWorstImpact;
    if (!impact->pTri)
        return;
    Camera_pLastCollTri = impact->pTri;
    float depth = impact->fDist;
    float p = fabsf(depth / Camera_fSphereRadius);
    Camera_fPercentPenetration = p;
    float push = depth;
    if (p <= Camera_fSpringiness)
    {
        float k = p / (Camera_fSpringiness + CAMERA_SPRING_EPSILON);
        if (k > 1.0f)
            k = 1.0f;
        push = k * k * depth;
    }
    Vec3_t out;
    vec3_Sub(&_CurrentCameraPos, vec3_CalcScale1(&out, &impact->pTri->UnitNorm, push));
    _pCurrentCamera->nConfineCount++;
}

// During a race: the sectors holding racers are marked as viewed, a human's alike on every cabinet (its
// own player's or another cabinet's), so the objects the activation makes live, which trucks hit and
// push, are the same on every linked cabinet whatever each one's camera looks at. Only a demo race, which
// no other cabinet runs, marks the camera's sector as well: its camera films the trucks from afar.
static void _MarkViewedSectors(void)
{
    RaceDescription_t* race = Race_pCurrentRace;
    if (!race)
        return;
    if (democam_demoMode)
        actsys_ViewerInSector(Camera_pSector, CAMERA_VIEWER_BITS);
    for (int i = 0; i < race->nNumContestants && i < RACE_MAX_CONTESTANTS; i++)
    {
        const Racer_t* racer = race->aContestants[i].pRacer;
        WorldSector_t* sector = racer && racer->pWorldOb ? racer->pWorldOb->Tws.pCenterSector : NULL;
        if (!sector)
            continue;
        const uint16_t bits = (racer->nFlags & RACER_FLAG_HUMAN) ? CAMERA_VIEWER_BITS | CAMERA_HUMAN_BITS
                                                                 : CAMERA_COMPUTER_BITS;
        actsys_ViewerInSector(sector, bits);
    }
}

void camera_Work(void)
{
    Camera_t* cam = _pCurrentCamera;
    if (Racer_pPlayer && Racer_pPlayer->pWorldOb)
        _DefaultCamera.pTargetAnchor = _DefaultCamera.pPosAnchor = &Racer_pPlayer->pWorldOb->Orient.Pos;
    _Destination(&_CameraDestWorldTarget, cam->pTargetAnchor, &cam->TargetOffset);
    _Destination(&_CameraDestWorldPos, cam->pPosAnchor, &cam->PosOffset);

    _CameraWOB.Tws.OldWorldPos = _CurrentCameraPos;
    _Follow(&_CurrentCameraPos, &_CameraDestWorldPos, _fPositionXZInterpolationFactor,
            _fPositionYInterpolationFactor);
    if (!democam_demoMode && (cam->nFlags & CAMERA_FLAG_CONFINE))
        _ConfineCamera();

    _CameraWOB.Tws.CurrentWorldPos = _CurrentCameraPos;
    _CameraWOB.Tws.fCurrentRadius = Camera_fSphereRadius;
    Camera_fCameraSpeed = vec3_CalcDist(&_LastCameraPos, &_CurrentCameraPos);
    vec3_CalcSub(&Camera_DeltaPos, &_CurrentCameraPos, &_LastCameraPos);
    _LastCameraPos = _CurrentCameraPos;
    world_UpdateTwsIntersectList(&_CameraWOB.Tws, NULL);
    if (_CameraWOB.Tws.pCenterSector)
        _CameraWOB.Tws.pLastValidCenterSector = _CameraWOB.Tws.pCenterSector;

    _Follow(&_CurrentCameraTarget, &_CameraDestWorldTarget, cam->fTargetXZFactor, cam->fTargetYFactor);
    for (int k = 0; k < 3; k++)
        _CurrentUpVec.p[k] += (cam->UpVec.p[k] - _CurrentUpVec.p[k]) * cam->fUpFactor;
    vec3_CalcUnit(&_CurrentUpVec, &_CurrentUpVec);

    const Vec3_t& eye = _CurrentCameraPos;
    const Vec3_t& at = _CurrentCameraTarget;
    xfm_InitCameraLook(&_Cam, eye.p[0], eye.p[1], eye.p[2], at.p[0], at.p[1], at.p[2]);
    _fLastDistanceToTarget = cam->fDistance;
    cam->fDistance = vec3_CalcDist(&eye, &at);
    xfm_BuildLookat(&_Cam.Xfm, &eye, &at, &_CurrentUpVec);
    xfm_InitStack(&_Cam);
    if (Camera_bDisplaceAlongCameraX)
    {
        // The camera's sideways axis in the world is the first row of the view's inverse.
        Vec3_t shift;
        Xfm_t move;
        vec3_CalcScale1(&shift, (const Vec3_t*)_Cam.Xfm.inv[0], Camera_fXDisplacement);
        xfm_PushInverse(xfm_BuildXlatFromVec(&move, &shift));
    }

    Camera_pSector = _CameraWOB.Tws.pCenterSector;
    if (!Camera_pSector && democam_demoMode)
    {
        // The demo camera films from beside the road, outside every sector, where the last sector it was in
        // falls far behind the trucks it follows and sees none of them: the world is drawn from the sector of
        // the point it looks at.
        Camera_pSector =
            world_FindSectorContainingPoint(_CameraWOB.Tws.pLastValidCenterSector, at.p[0], at.p[2]);
    }
    if (!Camera_pSector)
        Camera_pSector = _CameraWOB.Tws.pLastValidCenterSector;
    _MarkViewedSectors();
}

void camera_DrawWorld(void)
{
    gutil_ScreenCoverage_ResetTotal();
    worldob_TransformAllObjectLights();
    const Vec3_t& eye = _CurrentCameraPos;
    int skyFogged = world_SetFog(Camera_pSector, eye.p[0], eye.p[2]);
    int worldFog = fog_GetEnableState();
    if (!skyFogged)
        fog_Enable(0);
    if (Race_pCurrentRace)
        nusky_Draw();
    fog_Enable(worldFog);
    world_DrawSectorViewDir(Camera_pSector, 0);
    fog_Enable(0);
}
