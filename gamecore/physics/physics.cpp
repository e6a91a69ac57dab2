// Truck physics state, a car's set-up and the small accessors other modules use.
//
// Truck physics: the module's state, a car's set-up from its tuning record and wheel data, the tire spheres
// and the small accessors the racers, the computer drivers and the collision responses use.
#include "gamecore/physics/physics_local.h"

#include "vornt/base/linklist.h"
#include "vornt/base/vecmath.h"

#include <cmath>
#include <cstring>

// Prepares a truck for simulation and keeps small pieces of its driving state. physics_InitCar
// checks its inputs, clears the car, fills the tires from the tuning record and the evened-out
// wheel positions, measures how far the tire spheres reach to size the object's bound, and then
// creates the rigid body. physics_FinalSetup brings the tires' world positions and the heading in
// line with the object's orientation, so it must follow physics_InitCar. The sphere functions read
// the world object and tires which that set-up fills in, and the accessors change flags, counters
// and inputs held in the same car.
#define PHYSICS_MIN_REACH 31.777779f // the least reach of a truck's bound, ft

// The physics cars, and the trucks whose tire spheres collide.
static LinkRoot_t Physics_CarList;
static LinkRoot_t Physics_TireCollList;

int physics_ModuleInit(void)
{
    return 1;
}

// The list roots are zeroed without walking the lists, so entries that were linked in them are not
// visited or changed.
void physics_Reset(void)
{
    memset(&Physics_CarList, 0, sizeof Physics_CarList);
    memset(&Physics_TireCollList, 0, sizeof Physics_TireCollList);
    physics_ResetTireEffects();
}

// Set-up --------------------------------------------------------------------------------------------------

int physics_CheckWheelInfo(const TruckWheelInfo_t* w)
{
    // The record is scanned as a flat array of floats, which holds only while every member of
    // TruckWheelInfo_t is a float. A member of another type would be tested as if its bits were
    // one.
    const float* f = (const float*)w;
    for (size_t i = 0; i < sizeof *w / sizeof(float); i++)
        if (!std::isfinite(f[i]))
            return 0;
    // The set-up and the ground pass divide by the wheelbase, both track widths and both radii.
    float wheelbase = (w->aWheelPos[0].p[2] + w->aWheelPos[1].p[2]) * 0.5f -
                      (w->aWheelPos[2].p[2] + w->aWheelPos[3].p[2]) * 0.5f;
    float frontTrack = w->aWheelPos[1].p[0] - w->aWheelPos[0].p[0];
    // Tires are numbered 0 front -x, 1 front +x, 2 rear +x, 3 rear -x. The rear pair runs the
    // other way from the front, so tire 3 is subtracted from tire 2 to get a positive track.
    float rearTrack = w->aWheelPos[2].p[0] - w->aWheelPos[3].p[0];
    return wheelbase > 0.0f && frontTrack > 0.0f && rearTrack > 0.0f && w->afRadius[0] > 0.0f &&
           w->afRadius[1] > 0.0f;
}

float physics_CalcInvTireInertia(float mass, float radius, float scale)
{
    // Inverse of a solid disc's inertia, half of mass times radius squared, with the tuning scale
    // applied. Mass 2, radius 2 and scale 1 give an inertia of 4 and a result of 0.25. A zero
    // argument would make the result infinite.
    return 1.0f / (radius * radius * scale * mass * 0.5f);
}

void physics_InitTire(PhysicsTire_t* tire, float mass, float radius, float width, const Vec3_t* wheel,
                      float travelMin, float travelMax, float springScale, float springK, float bodyDn,
                      float bodyUp, float tireDamper, float grndDamper, float slamDamper, float maxTravel,
                      float secondaryOffset, float preload, float inertiaScale, float slipReturn,
                      float slipDecay, float skidWidth)
{
    // Clears everything the arguments do not cover, including the flags, index and steering
    // pointer. The caller must therefore set those three after this call.
    memset(tire, 0, sizeof *tire);
    tire->fMass = mass;
    tire->fOOMass = 1.0f / mass;
    tire->fRadius = radius;
    tire->fWidth = width;
    tire->fOOInertia = physics_CalcInvTireInertia(mass, radius, inertiaScale);
    tire->ModelPos_MS = *wheel;
    // The rest height is kept apart because physics_CalcModelBoundScale later overwrites the y of
    // ModelPos_MS, while suspension heights are still worked out from this value.
    tire->fRestY = wheel->p[1];
    tire->fTravelMin = travelMin;
    tire->fTravelMax = travelMax;
    tire->fSpringScale = springScale;
    tire->fOOSpringScale = 1.0f / springScale;
    // The travel limits converted to spring units; fOOSpringScale is the factor back. With a scale
    // of 2, travel from -0.5 to 1 becomes -1 to 2.
    tire->fShockMin = springScale * travelMin;
    tire->fShockMax = springScale * travelMax;
    tire->fSpringK = springK;
    tire->fBodyDnDamper = bodyDn;
    tire->fBodyUpDamper = bodyUp;
    tire->fTireDamper = tireDamper;
    tire->fGrndDamper = grndDamper;
    tire->fSlamDamper = slamDamper;
    tire->fMaxTravel = maxTravel;
    tire->f2ndaryOffset = secondaryOffset;
    tire->fPreload = preload;
    tire->fSlipReturn = slipReturn;
    tire->fSlipDecay = slipDecay;
    tire->fSkidWidth = skidWidth * width;
    vec3_Set(&tire->ContactNormal_WS, 0.0f, 1.0f, 0.0f);
    tire->nSurface = 1;
    tire->pSurface = surface_GetSurface(1);
    tire->nValid = 1;
}

// Needs current Pos_WS values and orientation, since the centres are computed directly in world
// space.
void physics_SetTireSpheres(PhysicsCar_t* car)
{
    const Vec3_t* up = (const Vec3_t*)car->pWorldOb->Orient.Rot.m[1];
    for (int i = 0; i < PHYSICS_NUM_TIRES; i++)
    {
        const PhysicsTire_t* tire = &car->aTire[i];
        CollSphere_t* s = &car->aTireSphere[i];
        s->nFlags = 0;
        s->nId = (uint16_t)i;
        s->fRadius = 0.55f * tire->fWidth;
        Vec3_t drop;
        // Lowers the centre along the truck's own up axis so that the sphere's lowest point lies
        // 0.95 radii below the hub, whatever the tire width. For radius 2 and width 2 the sphere
        // radius is 1.1 and the drop is 0.8, which puts the bottom at 1.9.
        vec3_CalcScale1(&drop, up, 0.95f * tire->fRadius - s->fRadius);
        vec3_CalcSub(&s->Center, &tire->Pos_WS, &drop);
    }
}

void physics_SetSecondaryTireSpheres(PhysicsCar_t* car, int onlyLoose)
{
    uint32_t n = 0;
    for (int i = 0; i < PHYSICS_NUM_TIRES; i++)
    {
        const PhysicsTire_t* tire = &car->aTire[i];
        // An offset of exactly -1 means the tire has no secondary sphere. With onlyLoose set,
        // tires touching the ground are left out as well.
        if (tire->f2ndaryOffset == -1.0f || (onlyLoose && (tire->nFlags & TIRE_FLAG_TOUCHING)))
            continue;
        // Spheres are packed without gaps, so a slot number need not match a tire number; nId
        // carries the tire's index.
        CollSphere_t* s = &car->a2ndarySphere[n++];
        s->nFlags = 0;
        s->nId = (uint16_t)i;
        s->fRadius = 1.1f * 0.5f * tire->fWidth;
        Vec3_t model = tire->ModelPos_MS;
        // Starts from the tire's underside at the fTravelMax limit, goes down by the offset and up
        // by half the width. With rest height 0, travel 1, radius 2, width 2 and offset 0.5, the
        // centre is at -2.5. The current suspension position plays no part.
        model.p[1] =
            0.5f * tire->fWidth + tire->fRestY - tire->fTravelMax - tire->f2ndaryOffset - tire->fRadius;
        orient_TransformModelPointToWorldspace(&s->Center, &model, &car->pWorldOb->Orient);
    }
    // Slots past this count may still hold spheres from an earlier call, so readers must go by the
    // count.
    car->SecondarySpheres.nCollSphereArrayCount = n;
    car->SecondarySpheres.pCollSphereArray = car->a2ndarySphere;
}

// The farthest reach of the spheres from the object's centre, from at least the given reach.
static float _physics_SphereReach(const CollSphere_t* spheres, uint32_t n, const Vec3_t* centre, float reach)
{
    // A sphere reaches as far as its centre's distance plus its radius. An empty array returns the
    // starting reach unchanged.
    for (uint32_t i = 0; i < n; i++)
        reach = fmaxf(reach, vec3_CalcDist(&spheres[i].Center, centre) + spheres[i].fRadius);
    return reach;
}

// Returns the factor for the model bound radius, which must not be zero. As a side effect it
// leaves the tires at their fTravelMin height, with world positions and both sphere sets rebuilt
// to match.
float physics_CalcModelBoundScale(PhysicsCar_t* car)
{
    WorldOb_t* ob = car->pWorldOb;
    for (PhysicsTire_t* tire = car->aTire; tire < car->aTire + PHYSICS_NUM_TIRES; tire++)
    {
        tire->ModelPos_MS.p[1] = tire->fRestY - tire->fTravelMin;
        orient_TransformModelPointToWorldspace(&tire->Pos_WS, &tire->ModelPos_MS, &ob->Orient);
    }
    physics_SetTireSpheres(car);
    // Zero asks for the secondary spheres of touching tires too, because the bound has to cover
    // them all.
    physics_SetSecondaryTireSpheres(car, 0);
    float reach =
        _physics_SphereReach(car->aTireSphere, PHYSICS_NUM_TIRES, &ob->Orient.Pos, PHYSICS_MIN_REACH);
    reach = _physics_SphereReach(car->a2ndarySphere, car->SecondarySpheres.nCollSphereArrayCount,
                                 &ob->Orient.Pos, reach);
    // Beyond the minimum, the scaled radius becomes exactly the reach: reach 40 over radius 20
    // gives 2. Otherwise the reach equals the minimum, and the bound is only raised to it, never
    // reduced.
    if (reach > PHYSICS_MIN_REACH)
        return reach / ob->fModelBoundRadius;
    if (ob->fModelBoundRadius < PHYSICS_MIN_REACH)
        return PHYSICS_MIN_REACH / ob->fModelBoundRadius;
    return 1.0f;
}

// The wheel data made symmetric: each axle's wheels share its first named wheel's height and their mean z,
// and sit at plus and minus half their spread in x.
static void _physics_SymmetricWheels(Vec3_t out[PHYSICS_NUM_TIRES], const TruckWheelInfo_t* w)
{
    // Per axle: the tire on -x, the tire on +x, and the tire whose height the axle takes.
    static const int aAxle[2][3] = {{0, 1, 0}, {3, 2, 3}};
    for (const int* a : aAxle)
    {
        const Vec3_t* minus = &w->aWheelPos[a[0]];
        const Vec3_t* plus = &w->aWheelPos[a[1]];
        // Wheels at x = -3 and x = 5 have a half spread of 4 and end up at -4 and 4.
        // physics_CheckWheelInfo has already required a positive spread, so the two sides cannot
        // swap.
        float half = (plus->p[0] - minus->p[0]) * 0.5f;
        float y = w->aWheelPos[a[2]].p[1];
        float z = (minus->p[2] + plus->p[2]) * 0.5f;
        vec3_Set(&out[a[0]], -half, y, z);
        vec3_Set(&out[a[1]], half, y, z);
    }
}

// Sets up the tires of one axle (0 front, 1 rear) from the tuning values of that axle.
static void _physics_InitAxle(PhysicsCar_t* car, int axle, const Vec3_t wheels[PHYSICS_NUM_TIRES],
                              const TruckWheelInfo_t* w)
{
    const TruckPhysData_t* d = car->pTruckData;
    // Tires of the axle with their side flags.
    static const struct
    {
        int nTire;
        uint32_t nFlags;
    } aTires[2][2] = {{{0, TIRE_FLAG_MINUS_X | TIRE_FLAG_FRONT}, {1, TIRE_FLAG_PLUS_X | TIRE_FLAG_FRONT}},
                      {{2, TIRE_FLAG_PLUS_X | TIRE_FLAG_REAR}, {3, TIRE_FLAG_MINUS_X | TIRE_FLAG_REAR}}};
    for (const auto& t : aTires[axle])
    {
        PhysicsTire_t* tire = &car->aTire[t.nTire];
        const Vec3_t* wheel = &wheels[t.nTire];
        // The static loads must be filled in before this runs, because the spring preload is this
        // load times the axle's shock bias.
        float load = car->afStaticLoad[t.nTire];
        if (axle == 0)
            physics_InitTire(
                tire, d->FRONT_TIRE_MASS, w->afRadius[0], w->afWidth[0], wheel, w->afTravelLower[0],
                w->afTravelUpper[0], d->FRONT_SPRING_SCALE, d->FRONT_SPRING_K, d->FRONT_BODY_DN_DAMPER,
                d->FRONT_BODY_UP_DAMPER, d->FRONT_TIRE_DAMPER, d->FRONT_GRND_DAMPER, d->FRONT_SLAM_DAMPER,
                d->FRONT_MAX_TRAVEL, d->FRONT_2NDARY_OFFSET, load * d->FRONT_SHOCK_BIAS,
                d->FRONT_INERTIA_SCALE, d->FRONT_SLIP_RETURN, d->FRONT_SLIP_DECAY, d->FRONT_SKID_WIDTH);
        else
            physics_InitTire(tire, d->REAR_TIRE_MASS, w->afRadius[1], w->afWidth[1], wheel,
                             w->afTravelLower[1], w->afTravelUpper[1], d->REAR_SPRING_SCALE, d->REAR_SPRING_K,
                             d->REAR_BODY_DN_DAMPER, d->REAR_BODY_UP_DAMPER, d->REAR_TIRE_DAMPER,
                             d->REAR_GRND_DAMPER, d->REAR_SLAM_DAMPER, d->REAR_MAX_TRAVEL,
                             d->REAR_2NDARY_OFFSET, load * d->REAR_SHOCK_BIAS, d->REAR_INERTIA_SCALE,
                             d->REAR_SLIP_RETURN, d->REAR_SLIP_DECAY, d->REAR_SKID_WIDTH);
        // These follow physics_InitTire because it zeroes the whole tire.
        tire->nFlags = t.nFlags;
        tire->nIndex = t.nTire;
        // Both front tires point at the one steering matrix inside the car, so a car copied to
        // another address would keep pointers into the old one.
        tire->pSteer = axle == 0 ? &car->SteerRot : NULL;
    }
}

// The set-up values of the car's own fields; every other field is zero (the flags the racer set stay).
static void _physics_ClearCar(PhysicsCar_t* car)
{
    uint32_t flags = car->nFlags;
    memset(car, 0, sizeof *car);
    car->nFlags = flags;
    car->nContact = car->nOldContact = 0xF;
    // Directions start as unit vectors along +z rather than zero, so they are usable before the
    // first update; physics_FinalSetup passes Facing as its own fallback.
    Vec2_t* dirs[] = {&car->PathDir,     &car->NextPathDir, &car->PrevPathDir,
                      &car->PathHeading, &car->Facing,      &car->VelDir};
    for (Vec2_t* v : dirs)
        vec2_Set(v, 0.0f, 1.0f);
    car->fBrakeRamp = 1.0f;
    mtx3_Identity(&car->SteerRot);
    mtx3_Identity(&car->GroundFrame);
    vec3_Set(&car->GroundNormal, 0.0f, 1.0f, 0.0f);
    car->fSurfaceGravity = 1.0f;
    car->fSlideRatio = 1.0f;
    car->fEngineVolume = 0.4f;
    car->fTopSpeedRatio = 1.0f;
    car->fLaneCentre = 1.0f;
    car->nFFBTimer = 60;
    car->fSideFrictionRamp = 1.0f;
    car->fYawFriction = 1.0f;
    car->fWeightShift = 0.5f;
    quat_ZeroRotator(&car->CrashRotA);
    quat_ZeroRotator(&car->CrashRotB);
}

// Returns 0 before anything is written, so a refused car and its world object stay as they were.
// The wheel data is read without a null check and must be present.
int physics_InitCar(PhysicsCar_t* car, WorldOb_t* worldOb, const TruckWheelInfo_t* wheelInfo)
{
    // The low byte of the user id picks the tuning record. The bound test below is written as a
    // negated comparison so that a NaN radius is refused along with zero and negative ones.
    TruckPhysData_t* d = physdata_GetDataByID(worldOb->nUserId & 0xFF);
    // The bound is scaled by the reach of the wheels over its radius: a model without one cannot carry a car.
    if (!d || !physics_CheckWheelInfo(wheelInfo) || !(worldOb->fModelBoundRadius > 0.0f))
        return 0;
    // The record is shared by every car of the truck: these two follow its gravity whatever it stored.
    d->ENGINE_DRAG = d->GRAVITY_FPS * 0.075f;
    d->BRAKE_FORCE = d->GRAVITY_FPS * 0.65f;
    worldOb->nFlags |= WORLDOB_FLAG_NO_BODY;

    _physics_ClearCar(car);
    car->nTruckID = worldOb->nUserId;
    car->pTruckData = d;
    car->pWorldOb = worldOb;
    car->fTopSpeed = d->TOP_SPEED_MPH * PHYSICS_MPH_TO_FPS;
    car->fOOTopSpeed = 1.0f / car->fTopSpeed;
    // The fraction is dropped, so 90.7 becomes 90. physics_DoHeavyHit counts this value down.
    car->nNitroHeavyHit = (int16_t)xmath_Trunc(d->NITRO_HEAVYHIT_TICKS);

    Vec3_t wheels[PHYSICS_NUM_TIRES];
    _physics_SymmetricWheels(wheels, wheelInfo);
    // Each tire carries half of its axle's share of the body weight; tire masses are not counted.
    // With gravity 32, mass 100 and a rear share of 0.6, each front tire gets 640 and each rear
    // tire 960, which add up to 3200.
    float front = d->GRAVITY_FPS * (1.0f - d->MASS_SHIFT_REAR) * d->MASS * 0.5f;
    float rear = d->GRAVITY_FPS * d->MASS_SHIFT_REAR * d->MASS * 0.5f;
    car->afStaticLoad[0] = car->afStaticLoad[1] = front;
    car->afStaticLoad[2] = car->afStaticLoad[3] = rear;
    _physics_InitAxle(car, 0, wheels, wheelInfo);
    _physics_InitAxle(car, 1, wheels, wheelInfo);

    const PhysicsTire_t* t = car->aTire;
    // The axle centres are taken before physics_CalcModelBoundScale moves the wheels, so they keep
    // the heights from the wheel data.
    vec3_Scale1(vec3_CalcSum(&car->FrontAxle, &t[0].ModelPos_MS, &t[1].ModelPos_MS), 0.5f);
    vec3_Scale1(vec3_CalcSum(&car->RearAxle, &t[2].ModelPos_MS, &t[3].ModelPos_MS), 0.5f);
    car->fWheelbase = car->FrontAxle.p[2] - car->RearAxle.p[2];
    car->fFrontTrack = t[1].ModelPos_MS.p[0] - t[0].ModelPos_MS.p[0];
    car->fRearTrack = t[2].ModelPos_MS.p[0] - t[3].ModelPos_MS.p[0];
    for (int i = 0; i < PHYSICS_NUM_TIRES; i++)
        car->WheelXZ[i] = XZ_t{t[i].ModelPos_MS.p[0], t[i].ModelPos_MS.p[2]};
    car->FrontAxleXZ = XZ_t{car->FrontAxle.p[0], car->FrontAxle.p[2]};
    car->RearAxleXZ = XZ_t{car->RearAxle.p[0], car->RearAxle.p[2]};

    // Both radii take the same factor, which keeps their proportion. Since the new radius already
    // equals the reach or meets the minimum, repeating the set-up on the same object yields a
    // factor of about 1 instead of growing the bound again.
    float scale = physics_CalcModelBoundScale(car);
    worldOb->fModelBoundRadius *= scale;
    worldOb->Tws.fCurrentRadius *= scale;

    float mass = d->MASS + 2.0f * (d->FRONT_TIRE_MASS + d->REAR_TIRE_MASS);
    Mtx3_t ooInertia;
    // The scales are passed as width, height, length, while the tuning record lists width, length,
    // height. The masses given for front and rear include the tires.
    motion_ComputeInertiaTensorForMeshBoundWithScale(
        &ooInertia, worldOb->pMesh, d->MASS_WIDTH_SCALE, d->MASS_HEIGHT_SCALE, d->MASS_LENGTH_SCALE,
        mass * (1.0f - d->MASS_SHIFT_REAR), mass * d->MASS_SHIFT_REAR);
    // Gravity reaches the body only through the tire loads; x and z stay locked until the start.
    motion_InitializeBody(&car->Body, &worldOb->Orient, &ooInertia, mass,
                          MOTION_LOCK_X | MOTION_LOCK_Z | MOTION_NO_GRAVITY, -d->GRAVITY_FPS);
    // The object now points into the car, so the car must stay at this address for as long as the
    // object uses its body.
    worldOb->pMotion = &car->Body;

    car->TireSpheres.nCollSphereArrayCount = PHYSICS_NUM_TIRES;
    car->TireSpheres.pCollSphereArray = car->aTireSphere;
    // The secondary spheres built above served only to measure the reach, so the set starts out
    // empty.
    car->SecondarySpheres.nCollSphereArrayCount = 0;
    car->SecondarySpheres.pCollSphereArray = car->a2ndarySphere;
    car->fOOMaxDrive = 1.0f / physics_CalcMaxDriveForce(car);
    return 1;
}

void physics_FinalSetup(PhysicsCar_t* car)
{
    const Orient_t* o = &car->pWorldOb->Orient;
    for (PhysicsTire_t* tire = car->aTire; tire < car->aTire + PHYSICS_NUM_TIRES; tire++)
    {
        orient_TransformModelPointToWorldspace(&tire->Pos_WS, &tire->ModelPos_MS, o);
        // Equal old and current positions mean the tires start with no apparent movement from an
        // earlier place.
        tire->OldPos_WS = tire->Pos_WS;
    }
    physics_CalcPathHeading(car);
    const float* z = o->Rot.m[2];
    // The nose gives a usable heading only when it is less than 75° from level, 0.9659258 being
    // the sine of 75°, and the truck is not upside down. Otherwise Facing keeps its earlier value.
    if (fabsf(z[1]) < 0.9659258f && o->Rot.m[1][1] > 0.0f)
    {
        Vec2_t nose = {{z[0], z[2]}};
        vec2_CalcSafeUnit(&car->Facing, &nose, car->Facing.p[0], car->Facing.p[1]);
    }
}

// Accessors -----------------------------------------------------------------------------------------------

PhysicsCar_t* physics_AttachFocus(PhysicsCar_t* car)
{
    car->nFlags |= PHYSICS_FLAG_FOCUS;
    return car;
}

void physics_AttachFFBWheel(PhysicsCar_t*) {}

void physics_DetachFFBWheel(PhysicsCar_t*) {}

PhysicsCar_t* physics_DoHeavyHit(PhysicsCar_t* car)
{
    // The flag is set on the call that brings the count to zero and on each later call while it
    // stays there; from 3, that is the third call. A negative count never sets it.
    if (car->nNitroHeavyHit > 0)
        car->nNitroHeavyHit--;
    if (car->nNitroHeavyHit == 0)
        car->nFlags |= PHYSICS_FLAG_HEAVY_HIT;
    return car;
}

float physics_CalcEngineIdle(PhysicsCar_t*)
{
    return 0.0f;
}

float physics_SetSlipReduction(PhysicsCar_t* car, float x)
{
    // The value returned is the stored square, not the x once passed in. After a call with 0.5 the
    // next call returns 0.25, and handing that back would store 0.0625.
    float previous = car->fSlipReduction;
    car->fSlipReduction = x * x;
    return previous;
}

PhysicsCar_t* physics_SetOverPerformance(PhysicsCar_t* car, float x)
{
    car->fOverPerformance = x;
    return car;
}

PhysicsCar_t* physics_SetPath(PhysicsCar_t* car, void* sector)
{
    // Passing the same sector again does nothing, so repeated calls do not raise the flag anew. A
    // change to null counts as a change.
    if (sector != car->pPathSector)
    {
        car->pPathSector = sector;
        car->nFlags |= PHYSICS_FLAG_PATH_CHANGED;
    }
    return car;
}

PhysicsCar_t* physics_ClearStunt(PhysicsCar_t* car)
{
    car->nStunt = 0;
    car->fStuntTime = 0.0f;
    car->nFlags &= ~PHYSICS_FLAG_STUNT;
    return car;
}

float physics_CalcSteerFromTireAngle(PhysicsCar_t* car, float angle)
{
    const TruckPhysData_t* d = car->pTruckData;
    float u = car->fUnitSpeed;
    // The turning radius is blended by speed, and the angle is measured against wheelbase over
    // radius, the small-angle steering angle for that turn. With radii 20 and 100, speed 0.25 and
    // wheelbase 10, the radius is 40, so an angle of 0.1 gives 0.4 and one of 0.5 gives 2, which
    // is clamped to 1.
    float steer = angle * (d->LOW_TURN_RAD * (1.0f - u) + d->HIGH_TURN_RAD * u) / car->fWheelbase;
    return fminf(1.0f, fmaxf(-1.0f, steer));
}
