// The truck's arcade aids that keep it upright, off the walls and along the track.
//
// Truck arcade aids: the stabilizer that rights the truck (and pitches it in the air), the turn-out away from
// a scraped wall and the decay of an impact's yaw kick, the booster surfaces, the track's heading at the
// truck from the path network, and the over-steer and slide-to-lane figures.
#include "gamecore/physics/physcoll.h"
#include "gamecore/physics/physics_local.h"

#include "vornt/base/xmath.h"
#include "vornt/base/vecmath.h"
#include "vornt/engine3d/syscoll.h"
#include "vornt/engine3d/worldcoll.h"

#include <cmath>

#define PHYSICS_PI 3.14159265f
#define PHYSICS_RAD_TO_ANGLE 10430.378f // 16-bit angle units per radian
#define PHYSICS_PITCH_UNIT -364.0f      // angle units per degree for the pedal's air pitch, sign included
#define PHYSICS_NITRO_PEDAL 0.75f       // nitro adds this to the pedal of the air pitch
#define PHYSICS_FRICTION_DECAY 0.25f    // the stabilizer's extra angular friction lost per step
#define PHYSICS_IMPACT_YAW_MIN 1000.0f  // an impact yaw kick below this is over
#define PHYSICS_BOOST_MIN_PEDAL 0.2f    // a booster pushes at least this share without the pedal
#define PHYSICS_PATH_SECTOR_NO_RIGHT 0x20000 // sector flag: the truck may not slide off its right lane edge
#define PHYSICS_PATH_SECTOR_NO_LEFT 0x40000  // sector flag: nor off its left one

// Booster guide turn per step, angle units, by booster kind (1, 2).
static const float _physics_afBoostGuide[2] = {500.0f, 1000.0f};

// The truck's position on the ground, for the path-choice callbacks.
static Vec2_t Physics_ChoicePoint;

static const Vec3_t* _physics_Axis(const PhysicsCar_t* car, int i)
{
    return (const Vec3_t*)car->pWorldOb->Orient.Rot.m[i];
}

void physics_TurnBody(Motion_t* body, const Vec3_t* w)
{
    Vec3_t torque;
    motion_ApplyPureTorqueInWorldspace(
        body, motion_ComputeTorqueFromAngularVelocityInWorldspace(&torque, body, w, MOTION_TICK));
}

// Stabilizer -----------------------------------------------------------------------------------------------

// The up direction the stabilizer aims at: the ground's normal, or in the air that normal pitched by the
// pedal (nose down without it, up with it).
static void _physics_StabilizerTarget(const PhysicsCar_t* car, Vec3_t* n)
{
    const WorldOb_t* ob = car->pWorldOb;
    const SysColl_t* sc = (const SysColl_t*)car->pWorldColl;
    int bodyOnGround = sc && sc->pWorldColl && (sc->pWorldColl->nStatusBits & WORLDCOLL_STATUS_TERRAIN);
    if ((car->nContact | car->nContact2) || bodyOnGround)
    {
        *n = car->GroundNormal;
        return;
    }
    const TruckPhysData_t* d = car->pTruckData;
    float pedal = car->fPedal;
    if (car->bNitro)
        pedal = fminf(1.0f, pedal + PHYSICS_NITRO_PEDAL);
    float e = (pedal - 0.5f) * PHYSICS_PITCH_UNIT;
    int angle = xmath_Trunc(e * (e > 0.0f ? d->NOSE_DIVE_ANGLE : d->FLY_PITCH_ANGLE));
    float s, c;
    xmath_sincos(angle, &s, &c);
    Vec3_t b, r;
    orient_TransformWorldVecToModelspace(&b, &car->GroundNormal, &ob->Orient);
    vec3_Set(&r, b.p[0], b.p[1] * c - b.p[2] * s, b.p[1] * s + b.p[2] * c);
    orient_TransformModelVecToWorldspace(n, &r, &ob->Orient);
}

void physics_ApplyStabilizer(PhysicsCar_t* car)
{
    const TruckPhysData_t* d = car->pTruckData;
    const WorldOb_t* ob = car->pWorldOb;
    Motion_t* body = &car->Body;
    const Vec3_t* up = _physics_Axis(car, 1);
    if (_physics_Dot(&car->GroundNormal, up) < 0.05f)
        car->nFlags |= PHYSICS_FLAG_UPSIDE_DOWN;
    else
        car->nFlags &= ~PHYSICS_FLAG_UPSIDE_DOWN;
    for (int a = 0; a < 3; a += 2)
    {
        float* f = &body->AngularFriction_BS.p[a];
        *f *= PHYSICS_FRICTION_DECAY;
        if (*f < 0.001f)
            *f = 0.0f;
    }
    if (car->nFlags & (PHYSICS_FLAG_CRASH | PHYSICS_FLAG_ROLL))
        return;

    Vec3_t n, cw, cb;
    _physics_StabilizerTarget(car, &n);
    orient_TransformWorldVecToModelspace(&cb, vec3_CalcCross(&cw, up, &n), &ob->Orient);
    if (up->p[1] < 0.0f)
        vec3_Scale1(vec3_SafeUnit(&cb, 0.0f, 0.0f, -1.0f), d->TURN_OVER_SCALE);
    vec3_Scale3(&cb, d->STABALIZER.p[0], d->STABALIZER.p[1], d->STABALIZER.p[2]);
    orient_TransformModelVecToWorldspace(&cw, &cb, &ob->Orient);
    physics_TurnBody(body, &cw);

    // Damping of roll and pitch toward the target, the more the fewer tires touch.
    int touching = 0;
    for (int i = 0; i < PHYSICS_NUM_TIRES; i++)
        touching += (car->nContact >> i) & 1;
    float g = 1.0f - 0.25f * (float)touching;
    float dn = _physics_Dot(&n, up);
    if (dn <= 0.0f)
        return;
    float k = 1.0f - dn * dn * dn * dn;
    Vec3_t w;
    orient_TransformWorldVecToModelspace(&w, &body->AngularVelocity_WS, &ob->Orient);
    if (w.p[2] == 0.0f || w.p[2] * _physics_Axis(car, 0)->p[1] > 0.0f)
        body->AngularFriction_BS.p[2] =
            ((1.0f - g) * d->STABALIZER_ROLL_MIN + g * d->STABALIZER_ROLL_MAX) * k;
    if (!(_physics_Axis(car, 2)->p[1] * w.p[0] > 0.0f))
        body->AngularFriction_BS.p[0] =
            ((1.0f - g) * d->STABALIZER_PITCH_MIN + g * d->STABALIZER_PITCH_MAX) * k;
}

// Turn-out -------------------------------------------------------------------------------------------------

// The lane of the place where the truck last touched a wall, 0 to 1 across the flow points; fLane off the
// path. The lanes reach the walls, and a truck's centre stays half a truck from a wall it touches (a quarter
// of a road's width when it meets the wall nose first): where its body touched tells whether it is still
// at the wall.
static float _physics_WallLane(const PhysicsCar_t* car)
{
    const PathSector_t* sector = (const PathSector_t*)car->pPathSector;
    if (!sector)
        return car->fLane;
    Vec3_t at;
    orient_TransformModelPointToWorldspace(&at, &car->ScrapePos_MS, &car->pWorldOb->Orient);
    const float a = paths_CalcUnitPercentageAcrossFlowPoints(sector, at.p[0], at.p[2]);
    return a > 0.0f ? fminf(a, 1.0f) : 0.0f;
}

// The requested yaw away from the wall, while it lasts: until the truck is away from the lane's edges.
static void _physics_TurnAway(PhysicsCar_t* car)
{
    Motion_t* body = &car->Body;
    const WorldOb_t* ob = car->pWorldOb;
    Vec3_t w, wall;
    orient_TransformWorldVecToModelspace(&w, &body->AngularVelocity_WS, &ob->Orient);
    float a = w.p[1];
    const float lane = _physics_WallLane(car);
    if ((a * car->fTurnout > 0.0f && fabsf(a) > PHYSICS_PI) || (lane > 0.1f && lane < 0.9f))
    {
        car->fTurnout = 0.0f;
        return;
    }
    orient_TransformWorldVecToModelspace(&wall, &car->WallDir, &ob->Orient);
    if (wall.p[2] > 0.0f)
    {
        car->fTurnout = 0.0f;
        return;
    }
    vec3_CalcScale1(&w, _physics_Axis(car, 1), car->fTurnout);
    physics_TurnBody(body, &w);
    if (fabsf(car->fTurnout) < fabsf(car->fTurnoutStep))
        car->fTurnout = 0.0f;
    else
        car->fTurnout -= car->fTurnoutStep;
    if ((car->nContact | car->nContact2) == 0)
        car->fTurnout = 0.0f;
}

void physics_ApplyTurnout(PhysicsCar_t* car)
{
    const PhysicsTire_t* front = &car->aTire[0];
    if (((car->nContact | car->nContact2) & 1) && front->pSurface &&
        (front->pSurface->nFlags & SURFACE_FLAG_OBJECT_TERRAIN))
        physcoll_CalcTurnOut(car, &front->ContactNormal_WS);
    if (car->fTurnout != 0.0f)
        _physics_TurnAway(car);
    if (car->fImpactYaw != 0.0f)
    {
        car->Body.AngularMomentum_WS.p[1] += car->fImpactYaw;
        car->fImpactYaw *= car->pTruckData->IMPACT_YAW_DECAY;
        if (fabsf(car->fImpactYaw) < PHYSICS_IMPACT_YAW_MIN)
            car->fImpactYaw = 0.0f;
    }
}

// Boosters -------------------------------------------------------------------------------------------------

// The booster's push on the horizontal velocity v, never past the limit unless the truck was already past it.
static void _physics_BoosterPush(const PhysicsCar_t* car, float v[2])
{
    const TruckPhysData_t* d = car->pTruckData;
    float b =
        (car->nFlags & PHYSICS_FLAG_BOOSTER_NO_PEDAL) ? 1.0f : fmaxf(car->fPedal, PHYSICS_BOOST_MIN_PEDAL);
    int gear = car->pControls ? car->pControls->nGear : 0;
    float gearTop = car->fTopSpeed * physics_CalcGearTopShare(d, gear);
    if (car->fOverPerformance != 0.0f)
    {
        float e = d->OP_BOOST_SCALE_DOWN * car->fOverPerformance;
        gearTop *= e * car->fTopSpeedRatio + 1.0f - e;
    }
    float limit = gearTop + b * car->fBoosterSpeed;
    float grow = 1.0f + b * car->fBoosterPush;
    float pushed = xmath_hypotf(v[0] * grow, v[1] * grow);
    float speed = xmath_hypotf(v[0], v[1]);
    if (pushed > limit)
        grow = speed < limit ? limit / speed : 1.0f;
    v[0] *= grow;
    v[1] *= grow;
}

// Turns the horizontal velocity v toward the path's direction by the booster's guide angle, unless that
// would carry it past the direction.
static void _physics_BoosterGuide(const PhysicsCar_t* car, float v[2])
{
    float effect = car->pTruckData->BOOST_GUIDE_EFFECT;
    float sx = car->PathDir.p[1], sz = -car->PathDir.p[0];
    float side = sx * v[0] + sz * v[1];
    int angle = xmath_Trunc(_physics_afBoostGuide[car->nBooster == 2] * effect);
    Vec2_t from = {{v[0], v[1]}}, to;
    vec2_CalcRotationBradians(&to, &from, side < 0.0f ? angle : -angle);
    float after = sx * to.p[0] + sz * to.p[1];
    if ((side < 0.0f && after <= 0.0f) || (side > 0.0f && after >= 0.0f))
    {
        v[0] = to.p[0];
        v[1] = to.p[1];
    }
}

void physics_ApplyBoosters(PhysicsCar_t* car)
{
    Vec3_t* lv = &car->Body.LinearVelocity_WS;
    float v[2] = {lv->p[0], lv->p[2]};
    if (car->fBoosterPush != 0.0f)
        _physics_BoosterPush(car, v);
    if (car->nBooster != 0 && car->pTruckData->BOOST_GUIDE_EFFECT != 0.0f)
        _physics_BoosterGuide(car, v);
    lv->p[0] = v[0];
    lv->p[2] = v[1];
}

// Path heading ---------------------------------------------------------------------------------------------

// The sector's direction of travel: from its front edge's guide middle to its back edge's.
static void _physics_SectorDir(Vec2_t* dir, const PathSector_t* sector)
{
    Vec2_t back = paths_GetPathEdgeGuidePoint(sector->pBackEdge, 0.5f);
    Vec2_t front = paths_GetPathEdgeGuidePoint(sector->pFrontEdge, 0.5f);
    Vec2_t d;
    vec2_CalcUnit(dir, vec2_CalcDiff(&d, &back, &front));
}

void physics_CalcPathHeading(PhysicsCar_t* car)
{
    PathSector_t* sector = (PathSector_t*)car->pPathSector;
    if (!sector)
        return;
    if (car->nFlags & PHYSICS_FLAG_PATH_CHANGED)
    {
        _physics_SectorDir(&car->PathDir, sector);
        car->nFlags &= ~PHYSICS_FLAG_PATH_CHANGED;
    }
    PathsChoiceCB_t next = paths_SetSectorChoicesNextCB(physics_DeterminPathsNextChoice);
    PathsChoiceCB_t prev = paths_SetSectorChoicesPrevCB(physics_DeterminPathsPrevChoice);
    const Vec3_t* pos = &car->pWorldOb->Orient.Pos;
    vec2_Set(&Physics_ChoicePoint, pos->p[0], pos->p[2]);

    float x;
    const Vec2_t* other;
    PathSector_t* neighbour = NULL;
    if (car->fPathProgress > 0.5f)
    {
        car->nFlags |= PHYSICS_FLAG_HEADING_TO_NEXT;
        paths_GetNextPathSector(&neighbour, sector);
        if (neighbour && neighbour != car->pNextSector)
        {
            car->pNextSector = neighbour;
            _physics_SectorDir(&car->NextPathDir, neighbour);
        }
        x = car->fPathProgress - 0.5f;
        other = &car->NextPathDir;
    }
    else
    {
        car->nFlags &= ~PHYSICS_FLAG_HEADING_TO_NEXT;
        paths_GetPrevPathSector(&neighbour, sector);
        if (neighbour && neighbour != car->pPrevSector)
        {
            car->pPrevSector = neighbour;
            _physics_SectorDir(&car->PrevPathDir, neighbour);
        }
        x = 0.5f - car->fPathProgress;
        other = &car->PrevPathDir;
    }
    Vec2_t h = {
        {(1.0f - x) * car->PathDir.p[0] + x * other->p[0], (1.0f - x) * car->PathDir.p[1] + x * other->p[1]}};
    vec2_CalcUnit(&car->PathHeading, &h);
    paths_SetSectorChoicesNextCB(next);
    paths_SetSectorChoicesPrevCB(prev);
}

int physics_DeterminPathsChoice(PathSectorChoices_t* choices, int prev)
{
    int best = 0;
    float bestA = 0.0f;
    int found = 0;
    for (uint32_t i = 0; choices && i < choices->nCount; i++)
    {
        const PathSector_t* branch = choices->ppPathSectors[i];
        const PathEdge_t* edge = branch ? (prev ? branch->pBackEdge : branch->pFrontEdge) : NULL;
        // An edge of no length is crossed by nobody.
        if (!edge || !(edge->fLength > 0.0f))
            continue;
        float b = (Physics_ChoicePoint.p[0] - edge->LeftPoint.p[0]) * edge->UnitDir.p[0] +
                  (Physics_ChoicePoint.p[1] - edge->LeftPoint.p[1]) * edge->UnitDir.p[1];
        if (b < 0.0f || b > edge->fLength)
            continue;
        float a = fabsf(b / edge->fLength - 0.5f);
        if (!found || a < bestA)
        {
            best = (int)i;
            bestA = a;
            found = 1;
        }
    }
    return best;
}

int physics_DeterminPathsNextChoice(PathSectorChoices_t* choices, PathSector_t*)
{
    return physics_DeterminPathsChoice(choices, 0);
}

int physics_DeterminPathsPrevChoice(PathSectorChoices_t* choices, PathSector_t*)
{
    return physics_DeterminPathsChoice(choices, 1);
}

// Figures --------------------------------------------------------------------------------------------------

float physics_CalcUnitOverSteer(PhysicsCar_t* car, float angle)
{
    if (!car->pPathSector || car->nAirSteps != 0)
        return 0.0f;
    Vec2_t p;
    vec2_CalcRotationBradians(&p, &car->Facing, xmath_Trunc(angle * PHYSICS_RAD_TO_ANGLE));
    const Vec2_t* P = &car->PathDir;
    const Vec2_t* V = &car->VelDir;
    float c = p.p[1] * P->p[0] - p.p[0] * P->p[1];
    float g = P->p[0] * V->p[1] - P->p[1] * V->p[0];
    float pP = p.p[0] * P->p[0] + p.p[1] * P->p[1];
    float PV = P->p[0] * V->p[0] + P->p[1] * V->p[1];
    // Toward the left edge the truck turns one way, toward the right edge the other: mirror the figures.
    float side = car->fLane < 0.5f ? 1.0f : -1.0f;
    if (side * angle > 0.05f || side * c < 0.0f)
        return 0.0f;
    float a = pP < 0.0f ? 1.0f : side * c;
    if (side * g < 0.0f)
        return 0.0f;
    return PV < 0.0f ? a : a * side * g;
}

float physics_CalcSlideToLaneRatio(PhysicsCar_t* car)
{
    const PathSector_t* sector = (const PathSector_t*)car->pPathSector;
    if (!sector)
        return 1.0f;
    float x = car->PathHeading.p[1] * car->VelDir.p[0] - car->VelDir.p[1] * car->PathHeading.p[0];
    if (x >= 0.0f)
        return (sector->nFlags & PHYSICS_PATH_SECTOR_NO_LEFT) || car->fLane < 0.4f ? 0.0f : 1.0f;
    return (sector->nFlags & PHYSICS_PATH_SECTOR_NO_RIGHT) || car->fLane > 0.6f ? 0.0f : 1.0f;
}
