// Truck collision responses: what a truck's contacts do to the trucks involved.
//
// Truck collision responses: what a truck's contact with another truck, a world object, a wall or the ground
// does to the trucks (impulses shaped for driving feel, lost grip, damage, sounds, sparks, crash motions,
// capped outcomes), and the two launch phases of an exploding computer truck.
#pragma once

#include "gamecore/framework/racer.h"
#include "vornt/base/xmath.h"
#include "vornt/engine3d/motion.h"
#include "vornt/engine3d/worldcoll.h"

#include <cstdint>

typedef struct PhysicsCar_s PhysicsCar_t;
typedef struct _Mesh3d_s Mesh3d_t;
typedef struct Sound_s Sound_t;

#define PHYSCOLL_MAX_SPEED 880.0f    // ft/s: no response leaves a body faster
#define PHYSCOLL_MAX_SPIN 5.0f       // rad/s: nor spinning faster
#define PHYSCOLL_SOUND_WINDOW 3      // frames in which a pair's repeated contacts play one sound
#define PHYSCOLL_SOUND_RADIUS 200.0f // impact sounds of trucks
#define PHYSCOLL_DERBY_HEAVY_HIT_POINTS 200
#define PHYSCOLL_CRASH_FLAGS 0x7400 // the car's crash states (roll, crash, spin-out, wrong-way spin)
#define PHYSCOLL_EXPLODING 0x400    // car flag while an exploded truck flies
#define PHYSCOLL_NO_INSTANCE (-1)

// Samples of the heavy hit.
#define PHYSCOLL_NUM_SCREAMS 6
#define PHYSCOLL_HEAVY_HIT_CRASH_SAMPLE 0xF189849Eu
extern const uint32_t Physcoll_aScreamSamples[PHYSCOLL_NUM_SCREAMS];

// An entry of a truck's impact table (12 bytes): the speed threshold is a share of the top speed.
typedef struct PhyscollImpactEntry_s
{
    uint32_t nSampleId;
    float fArgument;
    uint8_t nVolume, nPitch, nPriority, nPan;
} PhyscollImpactEntry_t;

// A sound of a truck's contact with a world object (12 bytes): played from the strength fThreshold, a share
// of the truck's top speed; an object has four, two pairs blended by the strength.
typedef struct PhyscollContactSound_s
{
    uint32_t nSampleId;
    uint8_t nVolume, nPitch, nPriority, nPad;
    float fThreshold;
} PhyscollContactSound_t;

// The callbacks the computer drivers and the announcer install.
typedef void (*PhyscollRacerCollideFcn_t)(Racer_t* a, Racer_t* b, const Vec3_t* velA, const Vec3_t* velB,
                                          int aTowardB, int bTowardA, float damageA, float damageB);
typedef void (*PhyscollWallCollideFcn_t)(Racer_t* racer, const Vec3_t* point, const Vec3_t* normal,
                                         const Vec3_t* velBefore);
typedef void (*PhyscollObCollideFcn_t)(Racer_t* racer, WorldOb_t* ob, const Vec3_t* velRacer,
                                       const Vec3_t* velOb);

// What the responses call in the rooms above them; a null member is skipped.
typedef struct PhyscollHooks_s
{
    // The truck type's impact table of a racer and its entry count; null without one.
    const PhyscollImpactEntry_t* (*pfnImpactTable)(const Racer_t* racer, uint32_t* count);
    // The four contact sounds of a world object; null without them.
    const PhyscollContactSound_t* (*pfnObjectContactSounds)(const WorldOb_t* ob);
    // Dents the mesh when the damage record is its own.
    void (*pfnDamage)(Mesh3d_t* mesh, void* damage, const Vec3_t* point, const Vec3_t* dir, float strength);
    // Points to the local player's score in the alternate games.
    void (*pfnAddCTFPoints)(int points);
    // The flag hand-over; 1 when it changed hands.
    int (*pfnSnagTheFlag)(Racer_t* carrier, Racer_t* taker, int hardHit);
    // The bomb hand-over; 1 when it changed hands.
    int (*pfnBombHandoff)(Racer_t* receiver, Racer_t* giver);
    // The running race's game type (-1 without one) and whether other cabinets are linked in it.
    int (*pfnGameType)(void);
    int (*pfnLinked)(void);
} PhyscollHooks_t;
extern PhyscollHooks_t Physcoll_Hooks;

// The installed callbacks (null after physcoll_Reset).
extern PhyscollRacerCollideFcn_t Physcoll_pfnRacerCollide;
extern PhyscollWallCollideFcn_t Physcoll_pfnWallCollide;
extern PhyscollObCollideFcn_t Physcoll_pfnObCollide;

// physcoll_Reset; 1.
int physcoll_ModuleInit(void);
// The three callbacks null.
void physcoll_Reset(void);
// Sets the function told of each truck-to-truck contact (null for none).
void physcoll_SetRacerCollideCallback(PhyscollRacerCollideFcn_t fn);
// Sets the function told of each truck-to-wall contact (null for none).
void physcoll_SetWallCollideCallback(PhyscollWallCollideFcn_t fn);
// Sets the function told of each truck-to-object contact (null for none).
void physcoll_SetObCollideCallback(PhyscollObCollideFcn_t fn);

// Handlers of the game's matrix: (first, second, point, normal from second toward first, push) -> 0.
// Two human trucks' contact: the truck response; 0.
int physcoll_HumanToHuman(WorldColl_t* a, WorldColl_t* b, Vec3_t* point, Vec3_t* normal, Vec3_t* push);
// A human truck (first) against a computer truck: the truck response; 0.
int physcoll_HumanToAI(WorldColl_t* a, WorldColl_t* b, Vec3_t* point, Vec3_t* normal, Vec3_t* push);
// The human truck (second) goes first.
// A computer truck (first) against a human truck: the response with the human truck first; 0.
int physcoll_AIToHuman(WorldColl_t* a, WorldColl_t* b, Vec3_t* point, Vec3_t* normal, Vec3_t* push);
// Two computer trucks' contact: a plain impulse of a closing pair, held to the outcome limits, and the push;
// 0.
int physcoll_AIToAI(WorldColl_t* a, WorldColl_t* b, Vec3_t* point, Vec3_t* normal, Vec3_t* push);
// An object (first) against a truck: the truck's response with the roles exchanged.
int physcoll_CollideObToHuman(WorldColl_t* a, WorldColl_t* b, Vec3_t* point, Vec3_t* normal, Vec3_t* push);
// A truck (first) against a world object.
int physcoll_CollideHumanToOb(WorldColl_t* a, WorldColl_t* b, Vec3_t* point, Vec3_t* normal, Vec3_t* push);
// A resting object hit by something wakes: its body moves again and it meets the terrain when its class does.
void physcoll_WakeObject(WorldColl_t* wc);
// Truck against truck, the first a human one when either is; 0.
int physcoll_CarToCar(WorldColl_t* a, WorldColl_t* b, Vec3_t* point, Vec3_t* normal, Vec3_t* push);
// A truck's contact with the terrain: walls (surface flags 0x30) or the ground; 0.
int physcoll_ObjectToTerrainHandler(Racer_t* racer, Vec3_t* point, Vec3_t* push, Vec3_t* normal, int surface);

// Caps the body at 880 ft/s and 5 rad/s.
void physcoll_LimitOutcome(Motion_t* body);
// Dents the mesh and its lower level of detail; nothing without a damage record.
void physcoll_ApplyDamage(Mesh3d_t* mesh, void* damage, const Vec3_t* point, const Vec3_t* dir,
                          float strength);
// Turns the truck away along the wall of normal N toward the side of its lane.
void physcoll_CalcTurnOut(PhysicsCar_t* car, const Vec3_t* normal);
// Sparks along the wall last touched (pointVelocity NULL: the body's at the contact).
void physcoll_WallSpraySparks(PhysicsCar_t* car, const Vec3_t* pointVelocity);
// Fades the scrape sound out (or stops it) and forgets it.
void physcoll_StopScrapeSound(PhysicsCar_t* car);
// The scrape sound's callback: an ended sound is forgotten by its car; 0.
int physcoll_ScrapeSoundEventCallback(Sound_t* sound);
// A sound that follows its racer's truck; 0.
int physcoll_SoundRacerPosUpdate(Sound_t* sound);
// The victim's scream of a heavy hit (local: heard as this cabinet's).
void physcoll_HeavyHitScream(Racer_t* racer, int local);
// The attacker's crash of a heavy hit.
void physcoll_HeavyHitCrash(Racer_t* racer);
// The 16-bit angle from the horizontal heading h to the direction v (x, z).
int physcoll_GetXZAngleBetween(const Vec2_t* h, const Vec3_t* v);
// A frame with row 1 up, row 0 unit(up x vel) (fallback when that is zero), row 2 row 0 x up.
void physcoll_CalcGroundMatrix(Mtx3_t* out, const Vec3_t* vel, const Vec3_t* up, const Vec3_t* fallback);

// The launch of an exploding computer truck hit by other: thrown up and ahead, spinning; car flag 0x400.
void physcoll_ExplodeAICarPhase1(PhysicsCar_t* car, PhysicsCar_t* other);
// The wreck's second hop: the world object's body (when it has one) takes the car's pose and a smaller
// launch; car flag 0x400 cleared.
void physcoll_ExplodeAICarPhase2(PhysicsCar_t* car, WorldOb_t* ob);
// The horizontal direction (not unit) toward the path point where a launch at vy up and vh along lands; the
// truck's forward direction when that is zero.
void physcoll_CalcLaunchHeading(PhysicsCar_t* car, float vy, float vh, Vec2_t* out);
