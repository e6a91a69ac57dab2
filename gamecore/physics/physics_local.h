// Functions the truck physics' own files share; not for other modules.
#pragma once

#include "gamecore/physics/physics.h"

// The surface flags the physics reads.
#define PHYSICS_SURFACE_WATER 0x4
#define PHYSICS_SURFACE_BOOSTER_1 0x40       // booster kind 1
#define PHYSICS_SURFACE_SPECIAL_GRAVITY 0x80 // the gravity scale of the surface holds while on it
#define PHYSICS_SURFACE_BOOSTER_2 0x1000     // booster kind 2
#define PHYSICS_SURFACE_BOOSTER_NO_PEDAL 0x8000

// The dot product of a and b.
static inline float _physics_Dot(const Vec3_t* a, const Vec3_t* b)
{
    return a->p[0] * b->p[0] + a->p[1] * b->p[1] + a->p[2] * b->p[2];
}

// What the drive step hands the tire stage for one substep, and what the stage's force part hands its slip
// part. Forces are in pounds of the body's mass units (mass x ft/s^2), velocities in ft/s.
typedef struct PhysicsTireStep_s
{
    uint32_t nContact;      // primary spheres touching (bit per tire)
    uint32_t nContact2;     // primary or secondary spheres touching
    float fGravity;         // g of the substep
    float fGravityScale;    // 1.4 in a crash or roll motion, else the surface gravity
    float fWeight;          // W = g x body mass
    float fTractionNormal;  // N
    float fTraction;        // traction multiplier k
    float fDrive;           // engine drive force D; the friction circle may cut it
    float fPlainDrive;      // plain drive force D0
    float fBrake;           // brake force B
    float fCornering;       // cornering term C_t (an acceleration)
    float fFrontWeight;     // front-weight share w
    float fSteer;           // steer value s
    float fSideFactor;      // side friction factor
    Vec3_t DisplacementVel; // Vd: the body's displacement of the last step times the frame rate, world space
    // Results of the force part.
    float afOverload[2]; // front and rear axle overload, 0..1
    float fNetDrive;     // the rear wheels' force: D0 - B with the slope pull
    float fBrakeOnly;    // the front wheels' force: -B with the slope pull
} PhysicsTireStep_t;

// Places the primary tire spheres at the tires' world positions.
void physics_SetTireSpheres(PhysicsCar_t* car);
// Keeps each primary sphere's centre as the start of its next sweep (pushed out of the ground it touches).
void physics_SetTireSpheresOldPos(PhysicsCar_t* car);
// Places the secondary tire spheres (with onlyLoose, only for tires whose primary sphere does not touch).
void physics_SetSecondaryTireSpheres(PhysicsCar_t* car, int onlyLoose);
// The primary ground pass: contacts, surfaces, suspension and the body's correction; non-zero when the body
// was moved.
int physics_TrackGround(PhysicsCar_t* car);
// The whole ground pass of a step: primary, secondary, the ground sector and the ground normal.
void physics_DoGroundCollision(PhysicsCar_t* car);
// The last four spheres of the truck's collision spheres follow the wheels' suspension.
void physics_SetWorldCollInfo(PhysicsCar_t* car);

// The tire stage's forces: loads, grip, resistances, the friction circle (when released).
void physics_CalcTireForces(PhysicsCar_t* car, PhysicsTireStep_t* step);
// The tire stage's wheel forces, slip values and wheel spins.
void physics_CalcTireSlip(PhysicsCar_t* car, PhysicsTireStep_t* step);

// Applies the torque that changes the body's angular velocity by w (world space) within one step.
void physics_TurnBody(Motion_t* body, const Vec3_t* w);
// The mean sliding friction of two tires' surfaces (0 for a tire off any surface): the grip that sets the
// yaw friction of a power slide and the slide ratio.
float physics_MeanGrip(const PhysicsTire_t* a, const PhysicsTire_t* b);

// The arcade aids of a substep, in the drive step's order: turn-out, stabilizer, boosters.
// Turns the truck out from a scraped wall and decays an impact's yaw kick; one substep.
void physics_ApplyTurnout(PhysicsCar_t* car);
// Rights the truck (and pitches it in the air); one substep.
void physics_ApplyStabilizer(PhysicsCar_t* car);
// Pushes a truck on a booster surface, up to its speed limit and toward the track; one substep.
void physics_ApplyBoosters(PhysicsCar_t* car);
// The track's direction at the truck from its path sector and the neighbour it is heading for.
void physics_CalcPathHeading(PhysicsCar_t* car);

// A crash motion's substep: the body turned from its start orientation by the angles so far.
void physics_TurnCrashBody(PhysicsCar_t* car);
// Tire effects
// ------------------------------------------------------------------------------------------------
typedef struct SkidSegment_s SkidSegment_t;
// The landing of a tire after more than five steps in the air: landing mud gathered by how squarely the
// truck's end comes down, thrown on the truck in batches of 0.12.
void physics_HandleLandingDirt(PhysicsCar_t* car, PhysicsTire_t* tire);
// Extends the tire's skid chain by a segment per foot travelled: a flame trail on boosters and behind
// burning nitro, else a mark as strong as the tire slides, spins or locks; in the air for six frames more.
void physics_HandleTireSkids(PhysicsTire_t* tire, PhysicsCar_t* car);
// The surface's particles and the tire's mud for a sliding, spinning, braking or landing tire.
void physics_SpawnTireDust(PhysicsCar_t* car, PhysicsTire_t* tire);
// Gathers the mud a tire throws on the truck; flushes it at 0.12 or when its sign changes.
void physics_HandleTireDirt(PhysicsCar_t* car, PhysicsTire_t* tire);
// Counts the wall scrape down (its end stops the sound); while scraping, sparks and the sound moved.
void physics_HandleWallScrape(PhysicsCar_t* car);
// Forgets the flame trail's frames and its skid type.
void physics_ResetTireEffects(void);

// A forward gear's top speed as a share of the truck's; 0 for gear 0 and gears out of range.
float physics_CalcGearTopShare(const TruckPhysData_t* d, int g);
// Offset of the engine speed at the rev limit (above 0.85) or the low flutter below it.
float physics_RevLimitEngineRpms(float rpm, int g, float amplitude, int flag);
// The low engine-speed flutter from the frame counter.
float physics_CalcEngineRpmFlutter(void);
// The engine-volume flutter, -1..1, from the frame counter.
float physics_CalcEngineVolFlutter(void);
// Moves the wheel's spin toward rolling at groundSpeed by at most what force allows, then applies its
// wheel force (a brake stops it rather than reverse it).
void physics_CalcTireSpin(PhysicsTire_t* tire, PhysicsCar_t* car, float groundSpeed, float force);
