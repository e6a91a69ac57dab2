// Truck physics: the physics car and everything that moves it.
//
// Truck physics: the physics car with its rigid body and four tires, its set-up from the truck's tuning
// record and wheel data, its placement on the ground, the small accessors, the engine, gearbox and top-speed
// model, the ground tracking, the arcade aids (stabilizer, turn-out, boosters, path heading), the drive step
// and the crash and spin motions.
#pragma once

#include "platform/sys/ref32.h"
#include "gamecore/physics/physdata.h"
#include "gamecore/framework/racer.h"
#include "vornt/engine3d/worldob.h"
#include "gamecore/physics/surface.h"
#include "vornt/engine3d/collgeom.h"
#include "vornt/engine3d/motion.h"
#include "vornt/engine3d/paths.h"

#include <cstddef>
#include <cstdint>

#define PHYSICS_NUM_TIRES 4
#define PHYSICS_MPH_TO_FPS 1.4666667f
#define PHYSICS_NUM_GEARS 5 // 0 reverse, 1..4 forward

// Tire flags (PhysicsTire_t.nFlags).
#define TIRE_FLAG_TOUCHING 0x80000000u      // primary sphere touches the ground
#define TIRE_FLAG_TOUCHED_BEFORE 0x40000000 // touched in the previous step
#define TIRE_FLAG_SECONDARY 0x20000000      // secondary sphere touches
#define TIRE_FLAG_LANDED 0x10000000         // landed this step
#define TIRE_FLAG_BOOSTER 0x08000000        // on a booster surface
#define TIRE_FLAG_PLUS_X 0x800
#define TIRE_FLAG_MINUS_X 0x400
#define TIRE_FLAG_FRONT 0x200
#define TIRE_FLAG_REAR 0x100
#define TIRE_FLAG_LOCKED 0x80
#define TIRE_FLAG_NOT_TURNING 0x40
#define TIRE_FLAG_BRAKING 0x20 // braking exceeds drive
#define TIRE_FLAG_BOTTOMED 0x10
#define TIRE_FLAG_WHEEL_SLIP 0x8
#define TIRE_FLAG_SIDE_SLIDE 0x4
#define TIRE_FLAG_SLOWER 0x2 // wheel slower than the ground
#define TIRE_FLAG_FASTER 0x1 // rear wheel faster than the ground

// Car flags (PhysicsCar_t.nFlags).
#define PHYSICS_FLAG_PATH_CHANGED 0x1
#define PHYSICS_FLAG_HEADING_TO_NEXT 0x2 // heading interpolated toward the next sector
#define PHYSICS_FLAG_BOOSTER_NO_PEDAL 0x4
#define PHYSICS_FLAG_HEAVY_TUMBLE 0x8
#define PHYSICS_FLAG_DOWNSHIFT_BRAKE 0x10 // set by the gearbox, cleared by the engine model
#define PHYSICS_FLAG_FREE_REV 0x20        // below the gear's top speed the engine runs at 1.5 times it
#define PHYSICS_FLAG_MANUAL 0x40          // manual gearbox
#define PHYSICS_FLAG_HEAVY_HIT 0x80       // nitro heavy hit pending
#define PHYSICS_FLAG_FOUND_GROUND 0x100
#define PHYSICS_FLAG_UPSIDE_DOWN 0x200
#define PHYSICS_FLAG_ROLL 0x400
#define PHYSICS_FLAG_SPLASH 0x800
#define PHYSICS_FLAG_SPIN_OUT 0x1000
#define PHYSICS_FLAG_CRASH 0x2000 // roll, flip, tumble or turn-over
#define PHYSICS_FLAG_WRONG_WAY_SPIN 0x4000
#define PHYSICS_FLAG_NO_STEER_SHAPING 0x10000
#define PHYSICS_FLAG_STUNT 0x80000
#define PHYSICS_FLAG_TIRE_EFFECTS 0x1000000
#define PHYSICS_FLAG_SKIDS 0x2000000
#define PHYSICS_FLAG_NO_CRASH 0x10000000 // blocks crash motions
#define PHYSICS_FLAG_RELEASED 0x20000000 // may move (set at the start signal)
#define PHYSICS_FLAG_FOCUS 0x80000000u   // the camera's focus
#define PHYSICS_BLOCKS_CRASH 0x10007400  // any of these blocks the start of a new crash motion

// The truck model's wheels as the truck animation measures them (model space). Tire order: 0 and 1 front,
// 2 and 3 rear; 1 and 2 on +x. Per axle [0] front, [1] rear.
typedef struct TruckWheelInfo_s
{
    Vec3_t aWheelPos[PHYSICS_NUM_TIRES];
    float afRadius[2];
    float afWidth[2];
    float afTravelLower[2]; // lower suspension limit: the tire's travel minimum
    float afTravelUpper[2]; // upper suspension limit: the tire's travel maximum
} TruckWheelInfo_t;

static_assert(sizeof(TruckWheelInfo_t) == 80, "the wheel data is 80 bytes");

// One tire (416 bytes).
typedef struct PhysicsTire_s
{
    uint32_t nFlags;    // TIRE_FLAG_*
    int32_t nIndex;     // 0..3
    Vec3_t ModelPos_MS; // wheel centre in model space; its y follows the suspension
    Vec3_t Pos_WS;
    Vec3_t OldPos_WS;
    float fRadius;
    float fWidth;
    float fMass;
    float fOOMass;
    ref32_t<Mtx3_t> pSteer; // front tires: the car's steering rotation; rear tires: null
    float fSpin;            // rad/s
    float fOOInertia;
    float fContactDepth;   // signed distance of the contact along the normal
    float fSecondaryRatio; // penetration share of the secondary sphere
    Vec3_t ContactPos_WS;
    Vec3_t ContactNormal_WS;
    uint8_t nSurface; // surface type index
    uint8_t aUnused105[3];
    ref32_t<Surface_t> pSurface;
    float fLongSlip;
    float fSideSlip;
    float fSlide; // overload of the tire's axle, 0..1
    float fSlipState;
    float fSlipReturn;
    float fSlipDecay;
    float fFriction;
    float fSpeedLoss;
    float fSideFriction;
    float fRestY; // rest height of the wheel centre (model y)
    float fTravelMin;
    float fTravelMax;
    float fShockMin; // the travel limits times the spring scale
    float fShockMax;
    float fSpringScale;
    float fOOSpringScale;
    float fPreload; // static load times the shock bias
    float fSpringK;
    float fTireDamper;
    float fBodyDnDamper;
    float fBodyUpDamper;
    float fGrndDamper;
    float fSlamDamper;
    float fMaxTravel;
    float f2ndaryOffset;
    float fShock; // suspension position
    float fShockDelta;
    float fShockVel;
    float fShockContactVel;
    uint16_t nAirSteps;
    uint16_t nDrySteps;
    Mtx3_t GroundFrame;
    Vec3_t LocalVel;
    Vec3_t Dir;
    float fLoadShare;
    float fAxleShare;
    uint32_t anUnused300[2];
    float fWheelForce;
    uint32_t nValid;
    float fLandingImpact;
    float fSuspensionUnit; // -1..1 for the wheel animation, written by the racer
    int32_t nRollAngle;    // 16-bit angle units, advanced by the racer
    uint32_t nUnused328;
    float fGroundSpeed;
    Vec3_t TravelDir_WS;
    float fSkidWidth;
    ref32_t<struct SkidChain_s> pSkidChain;
    uint16_t nSkidSteps;
    uint16_t nDirtSamples;
    uint16_t nUnused360;
    uint16_t nLandingSamples;
    float fDirt;
    float fDirtSide;
    float fDirtSpeed;
    float fLandingDirt;
    float fLandingSum;
    uint32_t nUnused384;
    Vec3_t aUnused388[2];
    ref32_t<void> pPuddle;
} PhysicsTire_t;

static_assert(sizeof(PhysicsTire_t) == 416, "a tire is 416 bytes");

// One truck's physics car (3092 bytes), zeroed by its racer and set up by physics_InitCar.
typedef struct PhysicsCar_s
{
    uint32_t nFlags; // PHYSICS_FLAG_*
    uint16_t nTruckID;
    uint16_t nUnused6;
    uint16_t nUnused8;
    uint16_t nUnused10;
    ref32_t<WorldOb_t> pWorldOb;
    ref32_t<TruckPhysData_t> pTruckData; // shared by every car of the truck
    ref32_t<void> pGround;               // the world object's current sector
    ref32_t<void> pPathSector;
    float fPathProgress;
    float fLane;
    ref32_t<void> pPrevSector;
    ref32_t<void> pNextSector;
    ref32_t<RacerControls_t> pControls; // set by the racer
    Motion_t Body;
    ref32_t<void> pWorldColl; // the truck's collision record
    uint32_t nUnused356;
    float fYawFriction;
    uint32_t anUnused364[4];
    float fWheelbase; // front axle z minus rear axle z
    float fFrontTrack;
    float fRearTrack;
    XZ_t WheelXZ[PHYSICS_NUM_TIRES];
    XZ_t FrontAxleXZ;
    XZ_t RearAxleXZ;
    int16_t nShiftUp; // counters of the automatic gearbox
    int16_t nShiftDown;
    uint32_t anUnused444[21];
    float fWeightShiftIn;
    float fWeightShift; // 0 front .. 1 rear
    Vec3_t LoadTransferForce;
    float fPedal;
    float fRpm;
    float fRpmClamped;
    float fRpmTarget;
    float fIdle;
    float fUnused568;
    float fDriveUnit;
    float fOOMaxDrive;
    Vec2_t PathDir;
    Vec2_t NextPathDir;
    Vec2_t PrevPathDir;
    Vec2_t PathHeading;
    Vec2_t Facing;
    Vec2_t VelDir;
    uint32_t anUnused628[3];
    float fTopSpeed; // ft/s
    float fOOTopSpeed;
    float fGearTopSpeed;
    float fFwdSpeed;
    float fAbsFwdSpeed;
    float fSpeed; // horizontal, ft/s
    float fUnitSpeed;
    float fSlip;
    float fSlideRatio;
    int16_t nAirSteps;
    int16_t nDrySteps;
    uint8_t nContact; // bit i: tire i touches
    uint8_t nOldContact;
    uint8_t nContact2; // bit i: tire i's secondary sphere touches
    uint8_t nUnused683;
    float fBrakeRamp;
    float fSteerAngle; // 16-bit angle units
    Mtx3_t SteerRot;
    Mtx3_t GroundFrame;
    float afStaticLoad[PHYSICS_NUM_TIRES];
    float afLoad[PHYSICS_NUM_TIRES];
    Vec3_t FrontAxle;
    Vec3_t RearAxle;
    PhysicsTire_t aTire[PHYSICS_NUM_TIRES];
    CollSphere_t aTireSphere[PHYSICS_NUM_TIRES];
    CollSphereList_t TireSpheres;
    Vec3_t aTireSphereOld[PHYSICS_NUM_TIRES];
    CollSphere_t a2ndarySphere[PHYSICS_NUM_TIRES];
    CollSphereList_t SecondarySpheres;
    Vec3_t GroundNormal;
    Vec3_t AirUp;
    float fSpeedLoss;
    float fSurfaceGravity;
    float fSurfaceGravityStep;
    uint32_t bSpecialSurface;
    uint32_t nBooster;
    float fBoosterPush;
    float fBoosterSpeed;
    float fBoosterTopBonus;
    float fHeldBonus;
    uint32_t anUnused2768[2];
    uint32_t bDownshiftBrake;
    uint32_t nUnused2780;
    float afLoadShare[5]; // the rear axle's share of the load, then each tire's
    uint32_t anUnused2804[7];
    float fCurveAhead;
    float fOverSteer;
    float fSlipReduction; // stored squared
    float fSlideToLane;
    float fEnginePitch;
    float fEngineVolume;
    uint32_t bNitro;
    int16_t nNitroHeavyHit;
    uint16_t nUnused2862;
    float fOverPerformance; // catch-up boost, 0..1
    float fTopSpeedRatio;   // base over boosted top speed
    float fLaneCentre;      // 1 at the lane centre, 0 at its edges
    int16_t anUnused2876[2];
    uint32_t nStunt;
    float fStuntTime;
    uint32_t nUnused2888;
    int16_t nFFBTimer;
    uint16_t nUnused2894;
    uint32_t bScraping;
    int16_t nScrapeSteps;
    uint16_t nScrapeCount;
    Vec3_t ScrapePos_MS;
    Vec3_t WallDir;
    ref32_t<Surface_t> pScrapeSurface;
    ref32_t<void> pScrapeSound;
    float fTurnout;
    float fTurnoutStep;
    float fImpactYaw;
    float fSideFrictionRamp;
    Vec3_t CrashTarget;
    Vec3_t CrashDir;
    Quat_t CrashRotA; // rotators (axis, angle): the pitch of a crash motion
    Quat_t CrashRotB; // and its roll about the body's z axis
    float fCrashRateA;
    float fCrashRateB;
    Quat_t CrashStart;
    uint32_t anUnused3032[5];
    float fWrongWay;
    uint16_t nWrongWaySteps;
    uint8_t bSpinning;
    uint8_t nSpinTurns;
    float fSpinRate;
    float fSpinSpeed;
    int16_t nCrashSteps;
    uint32_t nLastCarContactFrame;
    uint32_t nLastCarContactSlot;
    uint32_t nLastObjectContactFrame;
    int32_t nLastInstanceId;
    uint16_t nUnused3088;
} PhysicsCar_t;

static_assert(sizeof(PhysicsCar_t) == 3092, "a physics car is 3092 bytes");
static_assert(offsetof(PhysicsCar_t, Body) == 48 && offsetof(PhysicsCar_t, aTire) == 820 &&
                  offsetof(PhysicsCar_t, fTopSpeed) == 640 && offsetof(PhysicsCar_t, nLastInstanceId) == 3084,
              "the physics car keeps its layout");

// Per surface type: 1 when wheels stand on it (its flags have none of SURFACE_FLAG_NOT_GROUND).
extern uint32_t physics_aWheelGround[SURFACE_NUM_TYPES];

// The calls the physics makes into the modules above it; a null member does nothing.
typedef struct PhysicsHooks_s
{
    // Mud of strength thrown on the truck of the world object from point along direction (model space), in
    // a cone of spread; the truck's dirt levels change within floor..255. The truck animation fills it.
    void (*pfnDirtApply)(WorldOb_t* worldOb, float strength, const Vec3_t* point, const Vec3_t* direction,
                         float spread, float floor);
} PhysicsHooks_t;
extern PhysicsHooks_t Physics_Hooks;

// Module ----------------------------------------------------------------------------------------------------
// Game module row; returns 1.
int physics_ModuleInit(void);
// Reset list row: clears the module's lists and the flame-trail state.
void physics_Reset(void);
// At a race's launch: the flame trail's frames loaded, up to the first that does not load, and its skid type.
void physics_InitFlameTrail(void);
// Per frame: the flame trail shows the frame of the frame counter; nothing without frames.
void physics_UpdateFlameTrailAnim(void);
// The flame trail's frames that loaded (0 before physics_InitFlameTrail or after physics_Reset).
int physics_GetFlameTrailFrameCount(void);

// Set-up ----------------------------------------------------------------------------------------------------
// 1 when the wheel data can carry a car: finite, with a wheelbase, both track widths and both radii non-zero.
int physics_CheckWheelInfo(const TruckWheelInfo_t* wheelInfo);
// Sets up the zeroed car for the world object's truck from its tuning record and the wheel data (made
// symmetric); rewrites the record's BRAKE_FORCE and ENGINE_DRAG from its gravity. 1 when set up; 0, with
// nothing changed, for a truck id without a record, wheel data that physics_CheckWheelInfo refuses or a
// model without a bound radius.
int physics_InitCar(PhysicsCar_t* car, WorldOb_t* worldOb, const TruckWheelInfo_t* wheelInfo);
// Fills one tire from its tuning values; every field not named is zero.
void physics_InitTire(PhysicsTire_t* tire, float mass, float radius, float width, const Vec3_t* wheel,
                      float travelMin, float travelMax, float springScale, float springK, float bodyDn,
                      float bodyUp, float tireDamper, float grndDamper, float slamDamper, float maxTravel,
                      float secondaryOffset, float preload, float inertiaScale, float slipReturn,
                      float slipDecay, float skidWidth);
// 1 / (radius^2 x scale x mass x 0.5).
float physics_CalcInvTireInertia(float mass, float radius, float scale);
// The factor by which the world object's bound must grow to hold the wheels hanging at full travel.
float physics_CalcModelBoundScale(PhysicsCar_t* car);

// After every racer is set up: the tires' world positions (old = new), the path heading and, for an upright
// truck whose nose is within 15 degrees of level, its heading.
void physics_FinalSetup(PhysicsCar_t* car);

// Accessors -------------------------------------------------------------------------------------------------
// Sets the camera-focus flag; returns car.
PhysicsCar_t* physics_AttachFocus(PhysicsCar_t* car);
// Force-feedback wheel attach: nothing to do.
void physics_AttachFFBWheel(PhysicsCar_t* car);
// Force-feedback wheel detach: nothing to do.
void physics_DetachFFBWheel(PhysicsCar_t* car);
// Counts the nitro heavy-hit frames down; at 0 arms the heavy hit. Returns car.
PhysicsCar_t* physics_DoHeavyHit(PhysicsCar_t* car);
// The engine's idle value: 0.
float physics_CalcEngineIdle(PhysicsCar_t* car);
// Stores x^2 as the slip reduction; returns the previous stored value.
float physics_SetSlipReduction(PhysicsCar_t* car, float x);
// Stores the catch-up boost (0..1); returns car.
PhysicsCar_t* physics_SetOverPerformance(PhysicsCar_t* car, float x);
// Stores a new path sector and flags the change; returns car.
PhysicsCar_t* physics_SetPath(PhysicsCar_t* car, void* sector);
// Ends the wheelie stunt; returns car.
PhysicsCar_t* physics_ClearStunt(PhysicsCar_t* car);
// The steering value (-1..1) that turns the front wheels by angle at the car's present speed.
float physics_CalcSteerFromTireAngle(PhysicsCar_t* car, float angle);

// Engine, gearbox and top speed -----------------------------------------------------------------------------
// Engine speed unit (>= 0; 1 at the gear's top speed) at speed in gear g for top speed topSpeed (ft/s).
float physics_CalcRpmsFromSpeed(float speed, int g, float topSpeed, const TruckPhysData_t* d);
// Engine speed unit for throttle in gear g; the drive force per unit of mass to *force. Flags: 1 the
// booster bonus counts in the air too, 2 the speed is the forward speed rather than the rear wheels', 4 an
// engine drag of exactly 0 ends the down-shift braking.
float physics_CalcEngine(PhysicsCar_t* car, int g, float throttle, float* force, int flags);
// Engine braking per unit of mass at engine speed rpm and throttle, in the controls' gear.
float physics_CalcEngineDrag(PhysicsCar_t* car, float throttle, float rpm);
// The largest drive force per unit of mass.
float physics_CalcMaxDriveForce(PhysicsCar_t* car);
// The truck's top speed in mph with the catch-up boost, before surfaces and nitro.
float physics_CalcBaseTopSpeedMPH(PhysicsCar_t* car);
// The top speed in mph after surfaces and nitro; withBoost adds the catch-up boost and sets fTopSpeedRatio.
float physics_CalcTopSpeedMPH(PhysicsCar_t* car, int withBoost);

// Placement and ground tracking -----------------------------------------------------------------------------
// Drops the set-up car onto the ground below it, upright on the ground's normal, and runs the ground pass;
// the number of tires touching (0..4). 0, with the car where it was, when there is no ground below.
int physics_PlaceCarOnGround(PhysicsCar_t* car);
// Marks the surface types wheels stand on from the surface table; types without a record keep their mark.
void physics_InitWheelSurfaceTypeInfo(void);
// Lifts, moves and tilts the body out of the unabsorbed penetrations p (body space, per tire) with the car's
// wheel geometry; non-zero when a vertical correction was made (or, with no tire lifting, any was moved).
int physics_Restore4Point(Motion_t* body, const PhysicsCar_t* geometry, const Vec3_t p[PHYSICS_NUM_TIRES]);
// GroundNormal: the unit mean of the touching tires' contact normals on ground that is not wall-like, else
// up.
void physics_CalcSurfaceNormal(PhysicsCar_t* car);
// out: a frame with y along the unit normal n and z as close as possible to m's z axis; out may not be m.
void physics_CalcGroundMatrix(Mtx3_t* out, const Mtx3_t* m, const Vec3_t* n);

// Path heading and the aids' figures -----------------------------------------------------------------------
// Path-choice callbacks while the physics asks for neighbouring sectors: the branch whose entry (next) or
// exit (prev) edge the truck is crossing nearest its middle; branch 0 when it crosses none.
// The branch ahead whose entry edge the truck crosses nearest its middle; 0 when it crosses none.
int physics_DeterminPathsNextChoice(PathSectorChoices_t* choices, PathSector_t* from);
// The branch behind whose exit edge the truck crosses nearest its middle; 0 when it crosses none.
int physics_DeterminPathsPrevChoice(PathSectorChoices_t* choices, PathSector_t* from);
// The branch whose entry (prev 0) or exit edge the truck crosses nearest its middle; 0 when none.
int physics_DeterminPathsChoice(PathSectorChoices_t* choices, int prev);
// How much the truck steered at angle (radians) turns across the track toward the lane edge it is near, 0..1.
float physics_CalcUnitOverSteer(PhysicsCar_t* car, float angle);
// 0 when the truck slides toward a lane edge it may not cross, else 1.
float physics_CalcSlideToLaneRatio(PhysicsCar_t* car);

// The drive step --------------------------------------------------------------------------------------------
// Advances the truck one frame from its controls: trunc(frames x frame time x 30) substeps of 1/30 s, at
// most 4; a frame worth less than one leaves the car untouched.
void physics_Drive(PhysicsCar_t* car);

// Crash and spin motions ------------------------------------------------------------------------------------
// Seconds for a body launched upward at v from height y0 to come down to y1 under the crash gravity.
float physics_CalcFallTime(PhysicsCar_t* car, float v, float y0, float y1);
// Rolls the truck (after hitting an object) to a landing point along the track, with whole flips about its
// x axis per second and rolls about its z axis per second; nothing while another motion runs.
void physics_RollCar(PhysicsCar_t* car, float flipsPerSecond, float rollsPerSecond);
// A flip crash: launched harder than a roll, whole flips and whole rolls over the flight.
void physics_FlipCar(PhysicsCar_t* car, float flipsPerSecond, float rollsPerSecond);
// The heavy-hit tumble toward the far side of the lane; 1 when started, 0 when another motion blocks it.
int physics_HeavyHitTumbleCar(PhysicsCar_t* car, float rollRate, float launchSpeed);
// Turns the truck over onto the landing point ahead: flips and rolls over the flight.
void physics_CarTurnover(PhysicsCar_t* car, float flips, float rolls);
// A spin-out of turns turns in seconds, sliding toward the far side of the lane; nothing while another
// motion runs.
void physics_SpinCar(PhysicsCar_t* car, float turns, float seconds);
// Blends the horizontal velocity (share blend) toward the spin-out's aim point 200 ft ahead.
void physics_CalcSpinout(PhysicsCar_t* car, float blend);
// Once a frame: works the spins, counts the frames the truck faces backwards and turns it round after five;
// 0 while it is counted as facing backwards, else 1.
int physics_TrackDrivingDirection(PhysicsCar_t* car);
// The tire effects of a frame: dust, skid marks and sparks from the tires' contact state.
void physics_PostProcessTires(PhysicsCar_t* car);
