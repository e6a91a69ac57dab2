// Racers' frame: the update, drive step, path tracking and pick-up.
//
// Racers' frame: the ordered update, the drive step, the tracking along the path (lap and race distance,
// shortcuts, the stuck test), the pick-up that lifts a lost truck back onto the road, the camera views, and
// the start and the finish of a racer.
#include "gamecore/framework/racer.h"

#include "gamecore/framework/controls.h"
#include "gamecore/race/race.h"
#include "gamecore/race/racecam.h"
#include "gamecore/track/terrain.h"
#include "gamecore/track/powerup.h"
#include "gamecore/physics/physics.h"
#include "gamecore/race/carai.h"
#include "gamecore/framework/race.h"
#include "gamecore/race/racer_local.h"
#include "gamecore/track/kinai.h"
#include "gamecore/track/trucks.h"
#include "gamecore/track/weather.h"
#include "gamecore/race/race.h"
#include "gamecore/race/racecam.h"
#include "vornt/base/dbgprint.h"
#include "vornt/base/vecmath.h"
#include "vornt/engine3d/collide.h"
#include "vornt/engine3d/glcount.h"
#include "vornt/engine3d/motion.h"
#include "vornt/engine3d/worldcoll.h"

#include <cmath>
#include <cstring>

#define RACER_OFF_GROUND_SECONDS 4.0f
#define RACER_REVIVE_PHASE 75 // frames after an explosion at which a human truck is lifted back
#define RACER_WRECK_PHASE 30
#define RACER_PICKUP_FAR 800.0f  // ahead of a stuck or lost truck
#define RACER_PICKUP_NEAR 600.0f // ahead of a truck in the air or exploded
#define RACER_PICKUP_TRIES 3
#define RACER_PICKUP_BACK 150.0f // the fly target before the destination
#define RACER_PICKUP_UP 25.0f
#define RACER_PICKUP_UNDER_BRIDGE 20.0f // a road plane this far under the highest ground is a road below
#define RACER_PICKUP_MIN_SPEED 800.0f
#define RACER_PICKUP_BLEND_STEPS 30
#define RACER_PATH_GAP 2100.0f  // a candidate path sector this far along the lap is refused
#define RACER_BELOW_PATH -50.0f // a truck this far below a 3-D sector is not on it
#define RACER_URGENT 0.6f
#define RACER_CALM 0.05f
#define RACER_URGENT_FRAMES 300
#define RACER_STUCK_THROTTLE 0.67f
#define RACER_SPIN_TO_ANGLE 10430.378f // 16-bit angle units per radian
#define RACER_MAX_ROLL_STEP 10000
#define RACER_DISPLAY_SPEED 0.20454547f
#define PATH_SECTOR_NO_VALIDATE 0x10000
#define PATH_SECTOR_SHORTCUT 0x200000
#define PATH_SECTOR_NOT_3D 0x1000000
#define PATH_SECTOR_NOT_PICKUP 0x4000000
#define PATH_SECTOR_SEARCH_LIMIT 0x2000000

// Each racer's pick-up flight (by slot): the racers of every cabinet fly the same way.
static RacerPickup_t _aPickup[RACE_MAX_CONTESTANTS];

RacerPickup_t* racer_GetPickup(const Racer_t* racer)
{
    return &_aPickup[racer->nSlot % RACE_MAX_CONTESTANTS];
}

static WorldColl_t* _WorldColl(Racer_t* racer)
{
    return racer->pWorldOb ? racer->pWorldOb->pWorldColl : nullptr;
}

// The camera view while the truck crashes or flies: the first-person view gives way to view 1 and the
// steady camera blends in; otherwise the chosen view comes back and the blend falls.
static void _UpdateView(Racer_t* racer)
{
    PhysicsCar_t* car = racer->pCar;
    if (racer != Racer_pPlayer || (racer->nFlags & RACER_FLAG_FINISHED) || racer_DemoMode())
        return;
    float blend = Racer_fSteadyBlend;
    if ((car->nFlags & (PHYSICS_FLAG_ROLL | PHYSICS_FLAG_SPIN_OUT | PHYSICS_FLAG_CRASH)) ||
        racer->nPickupActive)
    {
        if (Racer_nShownCamera == 0)
        {
            racer_SetCameraView(1, 1);
            racecam_Teleport();
        }
        blend = fminf(1.0f, blend + 0.2f);
    }
    else
    {
        if (Racer_nShownCamera != Racer_nCurrentCamera)
            racer_SetCameraView(Racer_nCurrentCamera, 1);
        blend = fmaxf(0.0f, blend - 0.1f);
    }
    if (blend != Racer_fSteadyBlend)
    {
        Racer_fSteadyBlend = blend;
        racecam_SetUnitSteadyCam(blend);
    }
}

// A manual driver who keeps the engine in the wrong gear too long gets the automatic gearbox.
static void _ManualFallback(Racer_t* racer)
{
    RacerControls_t* c = &racer->Controls;
    if ((racer->nFlags & RACER_FLAG_STARTED) && (racer->nFlags & RACER_FLAG_MANUAL) && c->nGear < 3)
    {
        racer->fShiftUrgency = racer_CalcUnitShiftUrgency(racer);
        if (racer->fShiftUrgency > RACER_URGENT)
            racer->nUrgencyFrames += Gameloop_nDeltaFrames;
        else if (racer->fShiftUrgency < RACER_CALM)
            racer->nUrgencyFrames = 0;
        if (racer->nUrgencyFrames > RACER_URGENT_FRAMES)
        {
            racer->nFlags &= ~RACER_FLAG_MANUAL;
            racer->pCar->nFlags &= ~PHYSICS_FLAG_MANUAL;
        }
        return;
    }
    racer->fShiftUrgency = 0.0f;
    racer->nUrgencyFrames = 0;
}

void racer_UpdateDynamics(Racer_t* racer)
{
    PhysicsCar_t* car = racer->pCar;
    racer_ManagePowerUps(racer);
    if (racer->pControlFcn)
        racer->pControlFcn(racer);
    if ((racer->nFlags & RACER_FLAG_HUMAN) && (car->nFlags & PHYSICS_FLAG_ROLL))
        carAI_HandleHumanPhase1(racer);
    if ((racer->nFlags & RACER_FLAGS_HUMANISH) && racer->Ai.nExplodePhase >= RACER_REVIVE_PHASE)
    {
        racer->Ai.nExplodePhase = 0;
        racer->Ai.fDamage = 0.0f;
        car->nFlags &= ~PHYSICS_FLAG_ROLL;
        racer_InitPickUp(racer, RACER_PICKUP_NEAR);
    }
    if (racer->nFlags & RACER_FLAG_HOLD)
    {
        racer->Controls.fThrottle = 0.0f;
        racer->Controls.nGear = 0;
    }
    if (racer->pDynamicsFcn)
        racer->pDynamicsFcn(racer);
    if (!racer->nPickupActive && (car->nFlags & PHYSICS_FLAG_UPSIDE_DOWN) &&
        !(car->nFlags & PHYSICS_FLAG_ROLL))
    {
        racer->nOffGroundFrames += Gameloop_nDeltaFrames;
        if (racer->nOffGroundFrames > (uint32_t)racer_FramesOf(RACER_OFF_GROUND_SECONDS))
        {
            racer->nOffGroundFrames = 0;
            racer_InitPickUp(racer, RACER_PICKUP_NEAR);
        }
    }
    else
        racer->nOffGroundFrames = 0;
    car->nFlags &= ~PHYSICS_FLAG_HEAVY_TUMBLE;
    _UpdateView(racer);
    _ManualFallback(racer);
    racer_UpdatePathInfo(racer);
}

void racer_DriveCar(Racer_t* racer)
{
    PhysicsCar_t* car = racer->pCar;
    if (racer->nFlashFrames)
    {
        unsigned d = Gameloop_nDeltaFrames;
        racer->nFlashFrames = d >= racer->nFlashFrames ? 0 : (uint8_t)(racer->nFlashFrames - d);
        WorldColl_t* wc = _WorldColl(racer);
        if (!racer->nFlashFrames && wc)
            wc->nFlags |= WORLDCOLL_FLAG_OBJECTS;
    }
    car->fIdle = physics_CalcEngineIdle(car);
    physics_Drive(car);
    racer->fDisplaySpeed = car->fFwdSpeed * RACER_DISPLAY_SPEED;
    racer->fEngineValue = car->fRpm * 10000.0f;
    for (int i = 0; i < PHYSICS_NUM_TIRES; i++)
    {
        PhysicsTire_t* t = &car->aTire[i];
        float step = 0.5f + t->fSpin * (1.0f / 60.0f) * RACER_SPIN_TO_ANGLE;
        int add = std::isfinite(step)
                      ? (int)fminf(fmaxf(step, -(float)RACER_MAX_ROLL_STEP), RACER_MAX_ROLL_STEP)
                      : 0;
        t->nRollAngle = (int32_t)(((uint32_t)t->nRollAngle + (uint32_t)add) & 0xFFFF);
        float span = t->fTravelMax - t->fTravelMin;
        float unit = span != 0.0f ? 2.0f * (t->fShock - t->fTravelMin) / span - 1.0f : 0.0f;
        t->fSuspensionUnit = std::isfinite(unit) ? fminf(1.0f, fmaxf(-1.0f, unit)) : 0.0f;
    }
}

// The distance along the lap between the ends of two sectors, the shorter way round.
static float _LapGap(float a, float b, float length)
{
    float gap = fabsf(a - b);
    return gap > 0.5f * length ? length - gap : gap;
}

int racer_ValidatePathSector(Racer_t* racer, PathSector_t* candidate, int strict)
{
    PathSector_t* current = racer->pPathSector;
    if (!current || candidate == current)
        return 1;
    if (strict && !(current->nFlags & PATH_SECTOR_NO_VALIDATE) &&
        !(candidate->nFlags & PATH_SECTOR_NO_VALIDATE))
        return 1;
    float length = Race_fTrackLength;
    float a = _LapGap(current->pBackEdge->fLengthToGo, candidate->pFrontEdge->fLengthToGo, length);
    float b = _LapGap(candidate->pBackEdge->fLengthToGo, current->pFrontEdge->fLengthToGo, length);
    return fminf(a, b) < RACER_PATH_GAP;
}

static int _Is3D(const PathSector_t* s)
{
    return s && (s->nFlags & PATH_SECTOR_3D) && !(s->nFlags & PATH_SECTOR_NOT_3D);
}

int racer_GetPath(RacerPathQuery_t* q)
{
    Racer_t* racer = q->pRacer;
    PathSector_t* found = nullptr;
    q->fDistAbove = 0.0f;
    q->pSector = q->pCurrent;
    int result = 0;
    if (paths_GetClosest3DPathSectorFromWorldPos(&found, &q->Pos, q->pCurrent, 0, 0, nullptr, nullptr,
                                                 nullptr) &&
        found)
        result = 1;
    else
    {
        float point[2] = {q->Pos.p[0], q->Pos.p[2]};
        found = nullptr;
        if (paths_GetPathSector(0) && paths_GetPathSectorFromWorldPos(&found, point, q->pCurrent, 0) && found)
            result = -1;
    }
    if (!result)
        return 0;
    q->fDistAbove = paths_GetDistAbovePath(0, found, &q->Pos);
    if (_Is3D(found) && q->fDistAbove < RACER_BELOW_PATH)
        return 0;
    if (!racer->nPickupActive && !(found->nFlags & PATH_SECTOR_NO_VALIDATE) &&
        !racer_ValidatePathSector(racer, found, 0))
    {
        if (_Is3D(q->pCurrent) && paths_GetDistAbovePath(0, q->pCurrent, &q->Pos) < RACER_BELOW_PATH)
            return 0;
        found = q->pCurrent;
    }
    q->pSector = found;
    return result;
}

// The race distance rule: a jump of more than three quarters of a lap in one frame is a lap-line crossing.
void racer_UpdateDistances(Racer_t* racer, float fraction)
{
    PathSector_t* s = racer->pPathSector;
    float length = Race_fTrackLength;
    float h = 0.0f, r = 0.0f;
    int g = racer->nLap;
    if (racer->nLap != 255)
    {
        float d = s->pFrontEdge->fLengthToGo, e = s->pBackEdge->fLengthToGo;
        h = length - ((1.0f - fraction) * d + fraction * e);
        r = (float)g * length + h;
    }
    racer->fPrevLapDistance = racer->fLapDistance;
    racer->fPrevRaceDistance = racer->fRaceDistance;
    float m = racer->fRaceDistance;
    float u = RACER_LAP_REACH * length;
    int store = 0;
    if (r <= m)
    {
        if (r - m < -u)
            r = (float)(g + 1) * length + h;
        store = 1;
    }
    else if (r - m < u)
        store = 1;
    else if (g > 0 && g != 255 && r - length > 0.0f)
    {
        r -= length;
        store = 1;
    }
    if (store)
    {
        racer->fRaceDistance = r;
        racer->fLapDistance = h;
    }
}

void racer_UpdatePathInfo(Racer_t* racer)
{
    WorldOb_t* ob = racer->pWorldOb;
    PhysicsCar_t* car = racer->pCar;
    RacerPathQuery_t q;
    memset(&q, 0, sizeof q);
    q.pRacer = racer;
    q.Pos = ob->Orient.Pos;
    q.pCurrent = racer->pPathSector;
    int found = racer_GetPath(&q);
    RacerPickup_t* track = racer_GetPickup(racer);
    if (!track->bLastPos)
        track->LastPos = ob->Orient.Pos;
    track->bLastPos = 1;
    float dx = ob->Orient.Pos.p[0] - track->LastPos.p[0];
    float dz = ob->Orient.Pos.p[2] - track->LastPos.p[2];
    track->LastPos = ob->Orient.Pos;
    racer->fStepDistance = sqrtf(dx * dx + dz * dz);
    racer->fOdometer += racer->fStepDistance;
    racer->nFlags &= ~RACER_FLAG_ON_PATH;
    if (q.pSector && (!racer->pPathSector || (found && racer_ValidatePathSector(racer, q.pSector, 1))))
    {
        racer->nFlags |= RACER_FLAG_ON_PATH;
        racer->nPathLostCountdown = RACER_PATH_LOST_FRAMES;
        racer->pPathSector = q.pSector;
        if (q.pSector->nFlags & PATH_SECTOR_SHORTCUT)
        {
            if (!(racer->nFlags & RACER_FLAG_SHORTCUT))
            {
                racer->nShortcuts++;
                racer->nFlags |= RACER_FLAG_SHORTCUT;
                racer->nShortcutFrames = 0;
                if (racer == Racer_pPlayer)
                    race_SendShortcutMessage();
            }
            racer->nShortcutFrames++;
        }
        else
            racer->nFlags &= ~RACER_FLAG_SHORTCUT;
        float c = paths_CalcUnitPercentageIntoPathSector(q.pSector, q.Pos.p[0], q.Pos.p[2]);
        racer->fPathFraction = c;
        car->fPathProgress = c;
        racer_UpdateDistances(racer, c);
        physics_SetPath(car, racer->pPathSector);
        if (!(racer->nFlags & RACER_FLAG_FINISHED))
            physics_TrackDrivingDirection(car);
        if (!racer_IsStuck(racer))
        {
            racer->nStuckCountdown = RACER_STUCK_FRAMES;
            racer->StuckRef = ob->Orient.Pos;
            racer->nStuckThrottleFrames = 0;
        }
        else if (racer->nStuckCountdown && --racer->nStuckCountdown == 0)
            racer_InitPickUp(racer, RACER_PICKUP_FAR);
        return;
    }
    if (racer->nPathLostCountdown && --racer->nPathLostCountdown == 0)
        racer_InitPickUp(racer, RACER_PICKUP_FAR);
}

int racer_IsStuck(Racer_t* racer)
{
    if ((racer->nFlags & (RACER_FLAG_STARTED | RACER_FLAG_FINISHED)) != RACER_FLAG_STARTED)
        return 0;
    const Vec3_t* pos = &racer->pWorldOb->Orient.Pos;
    float d2 = 0.0f;
    for (int i = 0; i < 3; i++)
        d2 += (pos->p[i] - racer->StuckRef.p[i]) * (pos->p[i] - racer->StuckRef.p[i]);
    if (d2 > racer->fStuckRadiusSq)
        return 0;
    if (racer->Controls.nGear > 0 && racer->Controls.fThrottle > RACER_STUCK_THROTTLE)
        racer->nStuckThrottleFrames++;
    uint8_t need = (uint8_t)(int)((float)(RACER_STUCK_FRAMES - racer->nStuckCountdown) * 0.7f);
    return racer->nStuckThrottleFrames >= need;
}

int racer_DeterminePickupPathsChoice(PathSectorChoices_t* choices)
{
    int best = 0;
    float longest = 0.0f;
    for (uint32_t i = 0; i < choices->nCount && i < PATHS_MAX_CHOICES; i++)
    {
        PathSector_t* s = choices->ppPathSectors[i];
        if (!s || (s->nFlags & PATH_SECTOR_NOT_PICKUP))
            continue;
        float length = paths_GetPathSectorLength(s);
        if (length > longest)
        {
            longest = length;
            best = (int)i;
        }
    }
    return best;
}

int racer_PickupNextPathCB(PathSectorChoices_t* choices, PathSector_t*)
{
    return racer_DeterminePickupPathsChoice(choices);
}

int racer_PickupPrevPathCB(PathSectorChoices_t* choices, PathSector_t*)
{
    return racer_DeterminePickupPathsChoice(choices);
}

PathSector_t* racer_CalcPickupDest(Racer_t* racer, Vec3_t* dest, float distance, float fraction)
{
    PathsChoiceCB_t next = paths_SetSectorChoicesNextCB(racer_PickupNextPathCB);
    PathsChoiceCB_t prev = paths_SetSectorChoicesPrevCB(racer_PickupPrevPathCB);
    PathSector_t* sector = racer->pPathSector;
    Vec2_t target = paths_GetTargetPointFromDistance(&sector, fraction, distance, 0.5f);
    paths_SetSectorChoicesNextCB(next);
    paths_SetSectorChoicesPrevCB(prev);
    if (!sector)
        return nullptr;
    float t = paths_CalcUnitPercentageIntoPathSector(sector, target.p[0], target.p[1]);
    Vec2_t front = paths_GetPathEdgePoint(sector->pFrontEdge, 0.5f);
    Vec2_t back = paths_GetPathEdgePoint(sector->pBackEdge, 0.5f);
    dest->p[0] = front.p[0] + t * (back.p[0] - front.p[0]);
    dest->p[2] = front.p[1] + t * (back.p[1] - front.p[1]);
    return sector;
}

// How high the truck stands over its wheels' contact: the larger axle clearance.
static float _AxleClearance(const PhysicsCar_t* car)
{
    float best = 0.0f;
    for (int i = 0; i < PHYSICS_NUM_TIRES; i += 2)
    {
        const PhysicsTire_t* t = &car->aTire[i];
        best = fmaxf(best, -(t->ModelPos_MS.p[1] - t->fRadius - t->fTravelMax));
    }
    return best;
}

// The road's height under dest: the highest ground there, or a 3-D sector's own plane where that lies well
// below it (a road under a bridge). The truck's own height says nothing of the ground a pick-up's length
// ahead: searched from it, ground below the truck was never found and ground near it was answered a
// truck's radius too low, which set the truck down inside the road to fall through it.
static int _FindRoadUnder(Vec3_t* dest, const PathSector_t* sector, float radius)
{
    Vec3_t probe = *dest;
    if (!collide_FindDestinationY(&probe, radius))
        return 0;
    if (_Is3D(sector))
    {
        Vec3_t at = probe;
        at.p[1] = 0.0f;
        float d0 = paths_GetDistAbovePath(0, sector, &at);
        at.p[1] = 1.0f;
        float slope = paths_GetDistAbovePath(0, sector, &at) - d0;
        float plane = fabsf(slope) > 0.1f ? -d0 / slope : probe.p[1];
        if (std::isfinite(plane) && plane < probe.p[1] - RACER_PICKUP_UNDER_BRIDGE)
            probe.p[1] = plane;
    }
    dest->p[1] = probe.p[1];
    return 1;
}

void racer_InitPickUp(Racer_t* racer, float distance)
{
    // Nothing to lift back for a truck out of play, nor for a computer truck blown up, which flies off the
    // road until its wreck takes its place.
    if (racer->nPickupActive || !racer->pPathSector || (racer->nFlags & RACER_FLAG_REMOVED) ||
        (!(racer->nFlags & RACER_FLAGS_HUMANISH) && racer->Ai.nExplodePhase > 0))
        return;
    PhysicsCar_t* car = racer->pCar;
    RacerPickup_t* p = racer_GetPickup(racer);
    racer->nPickupActive = 1;
    racer->pDynamicsFcn = racer_ReturnToRace;
    racer->nFlags |= RACER_FLAG_PICKUP;
    car->nFlags |= PHYSICS_FLAG_NO_CRASH;
    car->nFlags &=
        ~(PHYSICS_FLAG_ROLL | PHYSICS_FLAG_SPIN_OUT | PHYSICS_FLAG_CRASH | PHYSICS_FLAG_WRONG_WAY_SPIN);
    WorldColl_t* wc = _WorldColl(racer);
    if (wc)
        wc->nFlags &= ~(WORLDCOLL_FLAG_TERRAIN | WORLDCOLL_FLAG_OBJECTS);
    physics_ClearStunt(car);
    car->nBooster = 0;
    if ((racer->nFlags & RACER_FLAGS_HUMANISH) && racer->Ai.nExplodePhase >= RACER_WRECK_PHASE)
    {
        racer->Ai.nExplodePhase = 0;
        racer->Ai.fDamage = 0.0f;
    }
    WorldOb_t* ob = racer->pWorldOb;
    float radius = ob->Tws.fCurrentRadius;
    Vec3_t dest = ob->Orient.Pos;
    PathSector_t* sector = racer->pPathSector;
    for (int tries = 0; tries < RACER_PICKUP_TRIES; tries++)
    {
        PathSector_t* s = racer_CalcPickupDest(racer, &dest, distance, racer->fPathFraction);
        if (s)
            sector = s;
        collide_SetWorstOnlyMode(1);
        uint8_t special = collide_SetSpecialCollisionTypeStart(40);
        collide_SetSurfaceEnable(nullptr, 0);
        collide_SetInteruptPathMode(1);
        int ground = _FindRoadUnder(&dest, s ? s : sector, 0.55f * car->aTire[0].fWidth);
        collide_SetInteruptPathMode(0);
        collide_SetSpecialCollisionTypeStart(special);
        collide_SetWorstOnlyMode(0);
        if (ground)
        {
            dest.p[1] += _AxleClearance(car) + 10.0f;
            break;
        }
        dbgprint_Printf("Pickup failed to find ground at destination!\n");
        dest.p[1] += radius;
        distance += 100.0f;
    }
    racer->pPickupSector = sector;
    Vec2_t travel = paths_GetPathSectorTravelVector(sector, 0.5f);
    float len = sqrtf(travel.p[0] * travel.p[0] + travel.p[1] * travel.p[1]);
    Vec3_t heading = {{len > 0.0f ? travel.p[0] / len : 0.0f, 0.0f, len > 0.0f ? travel.p[1] / len : 1.0f}};
    p->Dest = dest;
    p->Heading = heading;
    for (int i = 0; i < 3; i++)
        p->FlyTarget.p[i] = dest.p[i] - RACER_PICKUP_BACK * heading.p[i];
    p->FlyTarget.p[1] += RACER_PICKUP_UP;
    Vec3_t to;
    vec3_CalcSub(&to, &p->FlyTarget, &ob->Orient.Pos);
    p->fFlySpeed = fmaxf(1.3333334f * vec3_CalcMag(&to), RACER_PICKUP_MIN_SPEED);
    Mtx3_t m;
    mtx3_BuildLocalToWorldFromZVec(&m, &heading);
    quat_Matrix3ToQuat(&p->Target, &m);
    p->Start = car->Body.Quat;
    p->nBlend = 0;
    car->Body.nFlags |= MOTION_NO_ROTATION;
}

// Moves the body toward target at speed (ft/s); 1 when it arrives within this frame's travel.
static int _FlyToward(Racer_t* racer, const Vec3_t* target, float speed)
{
    Motion_t* body = &racer->pCar->Body;
    Vec3_t to;
    vec3_CalcSub(&to, target, &racer->pWorldOb->Orient.Pos);
    float dist = vec3_CalcMag(&to);
    float step = speed * Gameloop_fTargetFrameTime;
    if (dist <= step || dist <= 0.0f)
        return 1;
    vec3_CalcScale1(&body->LinearVelocity_WS, &to, speed / dist);
    return 0;
}

void racer_ReturnToRace(Racer_t* racer)
{
    PhysicsCar_t* car = racer->pCar;
    Motion_t* body = &car->Body;
    RacerPickup_t* p = racer_GetPickup(racer);
    racer->nFlashFrames = (uint8_t)Gameloop_nApproxTargetFPS;
    racer->nPickupActive++;
    if (p->nBlend < RACER_PICKUP_BLEND_STEPS)
    {
        p->nBlend++;
        quat_LinearInterpolate(&body->Quat, &p->Start, &p->Target, (float)p->nBlend * 0.033333335f);
    }
    car->PathHeading.p[0] = p->Heading.p[0];
    car->PathHeading.p[1] = p->Heading.p[2];
    vec3_Set(&body->AngularVelocity_WS, 0.0f, 0.0f, 0.0f);
    if (racer->nFlags & RACER_FLAG_PICKUP)
    {
        if (_FlyToward(racer, &p->FlyTarget, p->fFlySpeed))
        {
            racer->nFlags &= ~RACER_FLAG_PICKUP;
            Vec3_t to;
            vec3_CalcSub(&to, &p->Dest, &racer->pWorldOb->Orient.Pos);
            p->fFlySpeed = vec3_CalcMag(&to) * Gameloop_fTargetFPS;
            _FlyToward(racer, &p->Dest, p->fFlySpeed);
        }
    }
    else if (_FlyToward(racer, &p->Dest, car->pTruckData->TOP_SPEED_MPH * 1.1f))
    {
        racer->pWorldOb->Orient.Pos = p->Dest;
        body->nFlags &= ~MOTION_NO_ROTATION;
        WorldColl_t* wc = _WorldColl(racer);
        if (wc)
            wc->nFlags |= WORLDCOLL_FLAG_TERRAIN;
        racer->pPathSector = racer->pPickupSector;
        // The tripwires count on from where it lands: the sector it left may lie further back than the
        // tripwire search reaches, which would leave them silent (the lap line too) until it came round.
        racer->pTripSector = nullptr;
        vec3_Set(&body->LinearVelocity_WS, 0.0f, 0.0f, 0.0f);
        vec3_Set(&body->AngularVelocity_WS, 0.0f, 0.0f, 0.0f);
        racer->pControlFcn = racer->pRacingControlFcn;
        racer->pDynamicsFcn = racer_DriveCar;
        racer->nPickupActive = 0;
        car->nFlags &= ~PHYSICS_FLAG_NO_CRASH;
        quat_QuatToMatrix3(&racer->pWorldOb->Orient.Rot, &body->Quat);
        worldob_UpdateTrackingWorldSphere(racer->pWorldOb, 0);
        return;
    }
    motion_Simulate(body, 1);
    worldob_UpdateTrackingWorldSphere(racer->pWorldOb, 0);
    racer_GetNitros(racer);
}

void racer_SetCameraView(unsigned short view, int keepLamps)
{
    static const unsigned kViewLamp[3] = {1, 2, 4};
    if (racecam_SetHomeCamera(view) < 0)
        return;
    if (!keepLamps)
    {
        controls_TurnLightsOff(kViewLamp[Racer_nCurrentCamera % 3]);
        controls_TurnLightsOn(kViewLamp[view % 3]);
        Racer_nCurrentCamera = view;
    }
    Racer_nShownCamera = view;
    Racer_t* racer = Racer_pPlayer;
    if (!racer || racer_DemoMode())
        return;
    WorldOb_t* ob = racer->pWorldOb;
    if (view == 0)
    {
        ob->nFlags |= WORLDOB_FLAG_NO_DRAW;
        racer->pCar->nFlags |= RACER_CAR_HIDDEN;
        trucks_RemoveShadow(racer->pShadow);
        racer->pShadow = nullptr;
    }
    else
    {
        ob->nFlags &= ~WORLDOB_FLAG_NO_DRAW;
        racer->pCar->nFlags &= ~RACER_CAR_HIDDEN;
        if (!racer->pShadow)
            racer->pShadow = trucks_AddShadow(ob, racer->nWobId);
    }
}

void racer_StartRacer(Racer_t* racer)
{
    PhysicsCar_t* car = racer->pCar;
    racer->nFlags |= RACER_FLAG_STARTED;
    racer->pControlFcn = racer->pRacingControlFcn;
    car->nFlags |= PHYSICS_FLAG_RELEASED;
    car->Body.nFlags &= ~(MOTION_LOCK_X | MOTION_LOCK_Z);
    if (racer->bWheelieStart)
    {
        racer->nForcedNitroFrames = (int16_t)racer_FramesOf(2.0f);
        racer_DoWheely(racer);
    }
    if (racer->bNitroStart)
        powerup_Collect(3, nullptr, racer->pWorldOb);
    racer->bWheelieStart = racer->bNitroStart = 0;
}

void racer_DoWheely(Racer_t* racer)
{
    PhysicsCar_t* car = racer->pCar;
    if (car->nFlags &
        (PHYSICS_FLAG_ROLL | PHYSICS_FLAG_SPIN_OUT | PHYSICS_FLAG_CRASH | PHYSICS_FLAG_WRONG_WAY_SPIN))
        return;
    if (!(car->nContact & 0xC) || car->nStunt)
        return;
    car->nFlags |= PHYSICS_FLAG_STUNT;
    car->nStunt = 1;
    car->fStuntTime = 0.0f;
}

#define RACER_FINISH_LOCK_SPEED 100.0f // ft/s: a finished truck keeps to the road's side below it
#define RACER_FINISH_SIDE_LANE 0.15f   // how far in from the road's edge a finished truck pulls over to

// The controls of a finished racer: brake to a stop, pulling to the side while moving.
static void _FinishedControls(Racer_t* racer)
{
    Controls_Local.fWheel = Controls_InputState.fWheel.load();
    Controls_Local.fThrottle = Controls_InputState.fThrottle.load();
    Controls_Local.fBrake = Controls_InputState.fBrake.load();
    Controls_Local.nButtons = Controls_InputState.nButtons.load();
    RacerControls_t* c = &racer->Controls;
    PhysicsCar_t* car = racer->pCar;
    c->fThrottle = 0.0f;
    c->fBrake = 1.0f;
    // At speed the truck keeps following the middle of the road and moves over to the side of the road it
    // finished on as it slows: a turn toward the side at racing speed asks the tires for many times the
    // grip that keeps a truck upright, and it rolls over past the line, while a wheel held straight, or at
    // full lock as it slows, takes it off the road at the next bend.
    float lock = car->fSpeed > RACER_FINISH_LOCK_SPEED ? RACER_FINISH_LOCK_SPEED / car->fSpeed : 1.0f;
    float pull = lock * lock;
    RacerControls_t road = *c, side = *c;
    carai_GuideControls(racer, &road);
    carai_GuideControlsInLane(
        racer, &side, racer->nFinishSteer < 0 ? 1.0f - RACER_FINISH_SIDE_LANE : RACER_FINISH_SIDE_LANE);
    c->fWheel = pull * side.fWheel + (1.0f - pull) * road.fWheel;
    c->nButtons = 0;
    float dot = car->Facing.p[0] * car->VelDir.p[0] + car->Facing.p[1] * car->VelDir.p[1];
    if (dot < 0.06f)
        c->fWheel = 0.0f;
    car->bNitro = 0;
    racer_AutoTrans(racer);
}

void racer_SetFinishState(Racer_t* racer)
{
    racer->nFlags |= RACER_FLAG_FINISHED;
    racer->pCar->nFlags |= RACER_CAR_FINISHED;
    racer->pControlFcn = racer->pRacingControlFcn = _FinishedControls;
    racer->nFinishSteer = racer->pCar->fLane >= 0.5f ? -1 : 1;
    racer->nForcedNitroFrames = 0;
    racer->pCar->bNitro = 0;
    if (racer->Nitro.nState & RACER_PUP_LOCKED)
        racer_PowerUpSetState(&racer->Nitro, racer->Nitro.nState | RACER_PUP_EXHAUSTED);
    else
        racer_PowerUpSetState(&racer->Nitro, RACER_PUP_FINISHED);
}

uint8_t racer_UpdateLap(Racer_t* racer, int forward)
{
    if (forward)
        racer->nLap++;
    else if (racer->nLap > 128)
        racer->nLap = 255;
    else
        racer->nLap--;
    return racer->nLap;
}
