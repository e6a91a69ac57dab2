// Truck ground tracking: the tires and body against the world's ground.
//
// Truck ground tracking: the tire spheres against the world, the suspension taking what it can of the
// penetration, the body lifted and tilted out of the rest, the secondary spheres, the surfaces under the
// tires, and the car's placement on the ground.
#include "gamecore/physics/physcoll.h"
#include "gamecore/physics/physics_local.h"

#include "vornt/engine3d/collide.h"
#include "vornt/base/vecmath.h"
#include "vornt/engine3d/worldcoll.h"

#include <cmath>
#include <cstring>

#define PHYSICS_PLACE_SPECIAL_TYPES 40 // the placement's ground search sees every surface type
#define PHYSICS_MIN_HORIZONTAL2 0.04f  // a horizontal correction shorter than 0.2 ft is dropped
#define PHYSICS_ONE_THIRD 0.33333f
#define PHYSICS_PLACE_TICK 0.033333f // the body's step length set at placement
#define PHYSICS_WHEEL_SPHERES 4      // the truck's collision spheres end with one per wheel

uint32_t physics_aWheelGround[SURFACE_NUM_TYPES];

// The car whose tires the collision module's velocity callbacks are asking about.
static PhysicsCar_t* Physics_pCollideCar;

void physics_InitWheelSurfaceTypeInfo(void)
{
    for (int i = 0; i < SURFACE_NUM_TYPES; i++)
        if (const Surface_t* s = surface_GetSurface(i))
            physics_aWheelGround[i] = (s->nFlags & SURFACE_FLAG_NOT_GROUND) == 0;
}

// Spheres
// ----------------------------------------------------------------------------------------------------

void physics_SetTireSpheresOldPos(PhysicsCar_t* car)
{
    physics_SetTireSpheres(car);
    for (int i = 0; i < PHYSICS_NUM_TIRES; i++)
    {
        const PhysicsTire_t* tire = &car->aTire[i];
        const CollSphere_t* s = &car->aTireSphere[i];
        Vec3_t c = s->Center;
        if (tire->nFlags & TIRE_FLAG_TOUCHING)
        {
            // A sweep starting inside the ground would never meet it: start at least a radius out.
            Vec3_t d;
            float h = _physics_Dot(vec3_CalcSub(&d, &c, &tire->ContactPos_WS), &tire->ContactNormal_WS);
            if (h < s->fRadius)
            {
                Vec3_t out;
                vec3_Add(&c, vec3_CalcScale1(&out, &tire->ContactNormal_WS, s->fRadius - h));
            }
        }
        car->aTireSphereOld[i] = c;
    }
}

// The body's displacement at a world point over the last step.
static void _physics_CalcPointVel_WS(Vec3_t* out, const Vec3_t* point, int index)
{
    (void)index;
    motion_ComputeWorldPointPreviousVelocityInWorldspace(out, &Physics_pCollideCar->Body, point);
}

// A primary sphere's displacement: from its old centre to its centre.
static void _physics_CalcTirePointVel_WS(Vec3_t* out, const Vec3_t* point, int index)
{
    const PhysicsCar_t* car = Physics_pCollideCar;
    if ((index & 0x80) || index >= PHYSICS_NUM_TIRES)
        _physics_CalcPointVel_WS(out, point, index);
    else
        vec3_CalcSub(out, &car->aTireSphere[index].Center, &car->aTireSphereOld[index]);
}

// A secondary sphere's displacement: from its tire's old primary centre to its centre.
static void _physics_CalcSecondaryTirePointVel_WS(Vec3_t* out, const Vec3_t* point, int index)
{
    const PhysicsCar_t* car = Physics_pCollideCar;
    if ((index & 0x80) || index >= (int)car->SecondarySpheres.nCollSphereArrayCount)
        _physics_CalcPointVel_WS(out, point, index);
    else
    {
        const CollSphere_t* s = &car->a2ndarySphere[index];
        vec3_CalcSub(out, &s->Center, &car->aTireSphereOld[s->nId & 3]);
    }
}

// The primary spheres against the world's ground; the collision module's result.
static int _physics_DoTireCollisions(PhysicsCar_t* car)
{
    static const Vec3_t zero = {{0.0f, 0.0f, 0.0f}};
    collide_SetWorstOnlyMode(0);
    collide_ClearImpactList();
    collide_SetSurfaceEnable(physics_aWheelGround, SURFACE_NUM_TYPES);
    return collide_ObVsWalls(car->pWorldOb, &zero, &car->TireSpheres, 1, _physics_CalcTirePointVel_WS);
}

// Impacts
// -----------------------------------------------------------------------------------------------------

// The nearest impact of sphere index closer than limit; the first of equals; NULL when none.
static const CollImpact_t* _physics_NearestImpact(int index, float limit)
{
    const CollImpact_t* best = NULL;
    for (int k = 0; k < Collide_nImpacts; k++)
    {
        const CollImpact_t* imp = &Collide_aImpact[k];
        if (imp->nSphere == index && imp->fDist < limit && (!best || imp->fDist < best->fDist))
            best = imp;
    }
    return best;
}

// The impact's contact normal: its triangle's, or its push vector's direction.
static void _physics_ImpactNormal(Vec3_t* n, const CollImpact_t* imp)
{
    if (imp->pTri)
        *n = imp->pTri->UnitNorm;
    else
        vec3_CalcSafeUnit(n, &imp->Push, 0.0f, 1.0f, 0.0f);
}

// The tire's contact normal and point from the impact.
static void _physics_TakeContact(PhysicsTire_t* tire, const CollImpact_t* imp)
{
    Vec3_t along;
    _physics_ImpactNormal(&tire->ContactNormal_WS, imp);
    vec3_CalcSum(&tire->ContactPos_WS, &imp->Point,
                 vec3_CalcScale1(&along, &tire->ContactNormal_WS, -imp->fDist));
}

// The surface under the tire and what it does to the car: special gravity, boosters.
static void _physics_TakeSurface(PhysicsCar_t* car, PhysicsTire_t* tire, int type)
{
    tire->nSurface = (uint8_t)type;
    tire->pSurface = surface_GetSurface(type);
    const Surface_t* s = tire->pSurface;
    if (!s)
        return;
    if (s->nFlags & PHYSICS_SURFACE_SPECIAL_GRAVITY)
    {
        if (car->fSurfaceGravity != s->fAntiGravity)
        {
            car->fSurfaceGravity = s->fAntiGravity;
            car->fSurfaceGravityStep = (1.0f - s->fAntiGravity) * s->fGravityRestore;
        }
        car->bSpecialSurface = 1;
    }
    if (s->nFlags & PHYSICS_SURFACE_BOOSTER_1)
        car->nBooster = 1;
    else if (s->nFlags & PHYSICS_SURFACE_BOOSTER_2)
        car->nBooster = 2;
    if (s->fBoosterPatch != 0.0f)
    {
        if (s->nFlags & PHYSICS_SURFACE_BOOSTER_NO_PEDAL)
            car->nFlags |= PHYSICS_FLAG_BOOSTER_NO_PEDAL;
        tire->nFlags |= TIRE_FLAG_BOOSTER;
        car->fBoosterPush += s->fBoosterPatch;
        car->fBoosterSpeed = fmaxf(car->fBoosterSpeed, s->fBoosterMaxVel * PHYSICS_MPH_TO_FPS);
    }
}

// The primary pass ------------------------------------------------------------------------------------------

// Start of a ground pass: no contacts, no boosters; each tire remembers whether it touched.
static void _physics_StartGroundPass(PhysicsCar_t* car)
{
    Physics_pCollideCar = car;
    car->nOldContact = car->nContact;
    car->nContact = car->nContact2 = 0;
    car->bSpecialSurface = car->nBooster = 0;
    car->fBoosterPush = car->fBoosterSpeed = 0.0f;
    car->nFlags &= ~PHYSICS_FLAG_BOOSTER_NO_PEDAL;
    for (PhysicsTire_t* tire = car->aTire; tire < car->aTire + PHYSICS_NUM_TIRES; tire++)
    {
        uint32_t f = tire->nFlags;
        tire->fSecondaryRatio = 0.0f;
        // The booster bit tells of this pass's surface: it goes with the contact bits.
        tire->nFlags = (f & 0x1FFFFFFFu & ~(uint32_t)TIRE_FLAG_BOOSTER) |
                       ((f & (TIRE_FLAG_TOUCHING | TIRE_FLAG_SECONDARY)) ? TIRE_FLAG_TOUCHED_BEFORE : 0);
    }
}

// The suspension takes the body-space height of the penetration p as far as its travel allows; p.y is left
// with what the body must still rise. Ground that a tire reaches within its radius but below the wheel's
// full travel lets the wheel down no further than that travel.
static void _physics_AbsorbPenetration(PhysicsTire_t* tire, Vec3_t* p)
{
    float g = tire->fSpringScale * p->p[1];
    float before = tire->fShock;
    float absorbed = g;
    tire->fShock -= g;
    if (tire->fShock < tire->fShockMin)
    {
        tire->fShock = tire->fShockMin;
        absorbed = before - tire->fShockMin;
    }
    else if (tire->fShock > tire->fShockMax)
    {
        tire->fShock = fmaxf(before, tire->fShockMax);
        absorbed = g;
    }
    p->p[1] = (g - absorbed) * tire->fOOSpringScale;
    tire->ModelPos_MS.p[1] = tire->fRestY - tire->fShock * tire->fOOSpringScale;
    tire->fShockVel = fmaxf(0.0f, tire->fShockVel);
}

int physics_TrackGround(PhysicsCar_t* car)
{
    _physics_StartGroundPass(car);
    physics_SetTireSpheres(car);
    _physics_DoTireCollisions(car);
    if (Collide_nImpacts == 0)
        return 0;
    Vec3_t p[PHYSICS_NUM_TIRES] = {};
    for (int i = 0; i < PHYSICS_NUM_TIRES; i++)
    {
        PhysicsTire_t* tire = &car->aTire[i];
        const CollImpact_t* imp = _physics_NearestImpact(i, tire->fRadius);
        if (!imp)
            continue;
        tire->fContactDepth = -imp->fDist;
        _physics_TakeContact(tire, imp);
        _physics_TakeSurface(car, tire, imp->nType);
        Vec3_t pen;
        vec3_CalcScale1(&pen, &tire->ContactNormal_WS, tire->fContactDepth);
        orient_TransformWorldVecToModelspace(&p[i], &pen, &car->pWorldOb->Orient);
        _physics_AbsorbPenetration(tire, &p[i]);
        car->nContact |= (uint8_t)(1u << i);
        tire->nFlags |= TIRE_FLAG_TOUCHING;
    }
    return physics_Restore4Point(&car->Body, car, p);
}

// The pitch of a lift at an axle z from the body's origin; an axle at the origin tilts nothing.
static float _physics_AxleTilt(float lift, float z)
{
    return z != 0.0f ? lift / z : 0.0f;
}

int physics_Restore4Point(Motion_t* body, const PhysicsCar_t* geometry, const Vec3_t p[PHYSICS_NUM_TIRES])
{
    const XZ_t* w = geometry->WheelXZ;
    // Horizontal: the mean of the tires that were pushed at all.
    float hx = 0.0f, hz = 0.0f;
    int pushed = 0;
    for (int i = 0; i < PHYSICS_NUM_TIRES; i++)
        if (p[i].p[0] != 0.0f || p[i].p[1] != 0.0f || p[i].p[2] != 0.0f)
        {
            hx += p[i].p[0];
            hz += p[i].p[2];
            pushed++;
        }
    if (pushed)
    {
        hx /= (float)pushed;
        hz /= (float)pushed;
    }
    if (hx * hx + hz * hz < PHYSICS_MIN_HORIZONTAL2)
        hx = hz = 0.0f;

    float l = p[1].p[1], h = p[0].p[1], g = p[2].p[1], o = p[3].p[1];
    int m = (l > 0.0f) + 2 * (h > 0.0f) + 4 * (g > 0.0f) + 8 * (o > 0.0f);
    if (m == 0)
    {
        Vec3_t move = {{hx, 0.0f, hz}}, none = {{0.0f, 0.0f, 0.0f}};
        if (hx != 0.0f || hz != 0.0f)
            motion_ReorientBodyInBodySpace(body, &move, &none);
        return pushed != 0;
    }
    float z1 = w[1].z, z2 = w[2].z;
    float meanTrack = ((w[1].x - w[0].x) + (w[2].x - w[3].x)) * 0.5f;
    float t = 0.0f;
    switch (m)
    {
        case 1:
            t = l * 0.25f;
            break;
        case 2:
            t = h * 0.25f;
            break;
        case 3: // both front tires: the rear axle is the pivot
            t = -z2 * ((l + h) * 0.5f) / (z1 - z2);
            break;
        case 4:
            t = g * 0.25f;
            break;
        case 5: // the +x side: the -x side is the pivot
            t = -0.5f * (l + g) * 0.5f / meanTrack * (w[0].x + w[3].x);
            break;
        case 6:
            t = (h + g) * 0.5f;
            break;
        case 7:
            t = (l + h + g) * PHYSICS_ONE_THIRD;
            break;
        case 8:
            t = o * 0.25f;
            break;
        case 9:
            t = (l + o) * 0.5f;
            break;
        case 10: // the -x side: the +x side is the pivot
            t = 0.5f * (h + o) * 0.5f / meanTrack * (w[1].x + w[2].x);
            break;
        case 11:
            t = (l + h + o) * PHYSICS_ONE_THIRD;
            break;
        case 12: // both rear tires: the front axle is the pivot
            t = ((g + o) * 0.5f) / (z1 - z2) * z1;
            break;
        case 13:
            t = (l + g + o) * PHYSICS_ONE_THIRD;
            break;
        case 14:
            t = (h + g + o) * PHYSICS_ONE_THIRD;
            break;
        default:
            t = (l + h + g + o) * 0.25f;
            break;
    }
    if (t == 0.0f)
        return 0;
    l -= t, h -= t, g -= t, o -= t;
    float pitch = (_physics_AxleTilt(l + h, z1) + _physics_AxleTilt(g + o, z2)) * -0.25f;
    float roll = ((g - o) / w[2].x + (l - h) / w[1].x) * 0.25f;
    Vec3_t move = {{hx, t, hz}}, turn = {{pitch, 0.0f, roll}};
    motion_ReorientBodyInBodySpace(body, &move, &turn);
    return 1;
}

// The secondary pass ----------------------------------------------------------------------------------------

// The secondary spheres of the tires whose primary sphere missed, against the same ground.
static void _physics_CheckGroundSecondary(PhysicsCar_t* car)
{
    physics_SetSecondaryTireSpheres(car, 1);
    uint32_t n = car->SecondarySpheres.nCollSphereArrayCount;
    // The spheres are tested against the primary pass's candidates, which exist only over a world.
    if (!n || !World_pWorld)
        return;
    Physics_pCollideCar = car;
    collide_SetWorstOnlyMode(0);
    collide_ClearImpactList();
    collide_Recolide(car->pWorldOb, &car->SecondarySpheres, 1, _physics_CalcSecondaryTirePointVel_WS);
    for (uint32_t k = 0; k < n; k++)
    {
        int i = car->a2ndarySphere[k].nId & 3;
        PhysicsTire_t* tire = &car->aTire[i];
        const CollImpact_t* imp = _physics_NearestImpact((int)k, tire->fRadius);
        if (!imp)
            continue;
        _physics_TakeContact(tire, imp);
        // The share of the offset still free; fmaxf turns a NaN from an offset of 0 into 0.
        float ratio = (tire->f2ndaryOffset + imp->fDist) / tire->f2ndaryOffset;
        tire->fSecondaryRatio = fminf(1.0f, fmaxf(ratio, 0.0f));
        _physics_TakeSurface(car, tire, imp->nType);
        car->nContact2 |= (uint8_t)(1u << i);
        tire->nFlags |= TIRE_FLAG_SECONDARY;
    }
}

void physics_DoGroundCollision(PhysicsCar_t* car)
{
    WorldOb_t* ob = car->pWorldOb;
    if (physics_TrackGround(car))
    {
        car->nFlags |= PHYSICS_FLAG_FOUND_GROUND;
        Mtx3_t t;
        const Mtx3_t* r = &ob->Orient.Rot;
        mtx3_Multi3x3TimesTranspose3x3(&car->Body.OOInertia_WS,
                                       mtx3_Multi3x3Times3x3(&t, r, &car->Body.OOInertiaTensor_BS), r);
        worldob_UpdateTrackingWorldSphere(ob, 0);
        car->fBoosterTopBonus = car->fBoosterSpeed;
    }
    car->pGround = ob->Tws.pCenterSector ? ob->Tws.pCenterSector : ob->Tws.pLastValidCenterSector;
    _physics_CheckGroundSecondary(car);
    physics_CalcSurfaceNormal(car);
}

// Ground frames ---------------------------------------------------------------------------------------------

void physics_CalcSurfaceNormal(PhysicsCar_t* car)
{
    Vec3_t sum = {{0.0f, 0.0f, 0.0f}};
    for (const PhysicsTire_t* tire = car->aTire; tire < car->aTire + PHYSICS_NUM_TIRES; tire++)
        if ((tire->nFlags & (TIRE_FLAG_TOUCHING | TIRE_FLAG_SECONDARY)) &&
            !(tire->pSurface && (tire->pSurface->nFlags & SURFACE_FLAG_OBJECT_TERRAIN)))
            vec3_Add(&sum, &tire->ContactNormal_WS);
    if ((car->nContact | car->nContact2) == 0)
        vec3_Set(&car->GroundNormal, 0.0f, 1.0f, 0.0f);
    else
        vec3_CalcSafeUnit(&car->GroundNormal, &sum, 0.0f, 1.0f, 0.0f);
}

void physics_CalcGroundMatrix(Mtx3_t* out, const Mtx3_t* m, const Vec3_t* n)
{
    Vec3_t* x = (Vec3_t*)out->m[0];
    Vec3_t* y = (Vec3_t*)out->m[1];
    Vec3_t* z = (Vec3_t*)out->m[2];
    *y = *n;
    Vec3_t c;
    vec3_CalcCross(&c, n, (const Vec3_t*)m->m[2]);
    if (_physics_Dot(&c, &c) > 0.001f)
    {
        vec3_CalcUnit(x, &c);
        vec3_CalcCross(z, x, n);
    }
    else
    {
        vec3_CalcUnit(z, vec3_CalcCross(&c, (const Vec3_t*)m->m[0], n));
        vec3_CalcCross(x, n, z);
    }
}

void physics_SetWorldCollInfo(PhysicsCar_t* car)
{
    const WorldColl_t* wc = car->pWorldOb->pWorldColl;
    CollSphereList_t* list = wc ? wc->pCollSphereList : NULL;
    // A model with fewer spheres than wheels has no wheel spheres to move.
    if (!list || !list->pCollSphereArray || list->nCollSphereArrayCount < PHYSICS_WHEEL_SPHERES)
        return;
    CollSphere_t* s = list->pCollSphereArray + list->nCollSphereArrayCount - PHYSICS_WHEEL_SPHERES;
    for (int i = 0; i < PHYSICS_NUM_TIRES; i++)
        s[i].Center.p[1] = car->aTire[i].ModelPos_MS.p[1] + 0.2f * s[i].fRadius;
}

// Placement -------------------------------------------------------------------------------------------------

// Each tire's world position from its model position.
static void _physics_PlaceTires(PhysicsCar_t* car)
{
    for (PhysicsTire_t* tire = car->aTire; tire < car->aTire + PHYSICS_NUM_TIRES; tire++)
        orient_TransformModelPointToWorldspace(&tire->Pos_WS, &tire->ModelPos_MS, &car->pWorldOb->Orient);
}

static int _physics_CountContacts(const PhysicsCar_t* car)
{
    int n = 0;
    for (int i = 0; i < PHYSICS_NUM_TIRES; i++)
        n += (car->nContact >> i) & 1;
    return n;
}

int physics_PlaceCarOnGround(PhysicsCar_t* car)
{
    WorldOb_t* ob = car->pWorldOb;
    Motion_t* body = &car->Body;
    // The wheels stand where their suspension holds them (the set-up leaves them where it measured the
    // bound).
    for (PhysicsTire_t* tire = car->aTire; tire < car->aTire + PHYSICS_NUM_TIRES; tire++)
        tire->ModelPos_MS.p[1] = tire->fRestY - tire->fShock * tire->fOOSpringScale;
    _physics_PlaceTires(car);
    physics_SetTireSpheresOldPos(car);
    body->fDeltaTime = PHYSICS_PLACE_TICK;
    body->PrevPos_WS = ob->Orient.Pos;
    orient_TransformScaledModelPointToWorldspace(&ob->Tws.OldWorldPos, &ob->ModelBoundCenter, ob->fScale,
                                                 &ob->Orient);
    quat_Matrix3ToQuat(&body->Quat, &ob->Orient.Rot);

    // The ground search sees every surface; the modes it needs are put back afterwards.
    uint8_t special = collide_SetSpecialCollisionTypeStart(PHYSICS_PLACE_SPECIAL_TYPES);
    collide_SetSurfaceEnable(NULL, 0);
    collide_SetInteruptPathMode(1);
    Vec3_t at = ob->Orient.Pos;
    int found = collide_FindDestinationY(&at, 0.55f * car->aTire[0].fWidth);
    Vec3_t normal = {{0.0f, 1.0f, 0.0f}};
    if (found && Collide_pWorstImpact)
        _physics_ImpactNormal(&normal, Collide_pWorstImpact);
    int touching = 0;
    if (found)
    {
        float oldY = ob->Orient.Pos.p[1];
        ob->Orient.Pos.p[1] = at.p[1];
        Mtx3_t upright;
        physics_CalcGroundMatrix(&upright, &ob->Orient.Rot, &normal);
        ob->Orient.Rot = upright;
        quat_Matrix3ToQuat(&body->Quat, &upright);
        body->PrevOrient = ob->Orient;
        _physics_PlaceTires(car);
        physics_TrackGround(car);
        if (car->nContact)
            worldob_UpdateTrackingWorldSphere(ob, 1);
        else
            ob->Orient.Pos.p[1] = oldY;
        _physics_PlaceTires(car);
        car->pGround = ob->Tws.pCenterSector ? ob->Tws.pCenterSector : ob->Tws.pLastValidCenterSector;
        touching = _physics_CountContacts(car);
    }
    collide_SetInteruptPathMode(0);
    collide_SetSpecialCollisionTypeStart(special);
    return touching;
}
