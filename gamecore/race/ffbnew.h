// Steering force feedback: the servo outside a race and the race's forces on the wheel.
//
// Steering force feedback: the wheel's position servo outside a race and the race's self-centring force,
// collision and tire jolts, nitro buzz and dither, written to the steering output on every I/O tick.
#pragma once

#include "vornt/base/xmath.h"

#include <atomic>
#include <cstdint>

typedef struct Racer_s Racer_t;
typedef struct _WorldOb_s WorldOb_t;

#define FFBNEW_MODE_SERVO 0
#define FFBNEW_MODE_RACE 1
#define FFBNEW_NUM_JOLTS 7
#define FFBNEW_JOLT_HIT 2  // the slot of collision jolts
#define FFBNEW_JOLT_TIRE 3 // slots 3..6: one per tire

// A short sine jolt of the wheel.
typedef struct FfbJolt_s
{
    int nCount;   // ticks left; 0 idle
    float fAmp;   // amplitude
    float fVal;   // value this tick
    float fPhase; // radians
    float fStep;  // radians per tick
} FfbJolt_t;

// What the game thread publishes once per frame for the I/O thread's race force: the I/O thread reads
// nothing else of the race.
typedef struct FfbSnapshot_s
{
    uint32_t nFrame;       // the game's frame counter
    int bDemo;             // a demo race runs
    int bRace;             // a race and a player racer exist
    Vec3_t LocalVel;       // the player truck's velocity in its own frame
    int16_t anAirSteps[2]; // the front tires' steps in the air
    float afSecondaryRatio[2];
    float afLandingImpact[4];
    int bNitro;
} FfbSnapshot_t;

extern std::atomic<int> ffbnew_curMode;      // FFBNEW_MODE_*
extern std::atomic<int> ffbnew_curForceType; // 0 soft, 1 normal, 2 strong
extern std::atomic<float> ffbnew_VIFYPos;    // servo target, 0 full left .. 1 full right
extern std::atomic<float> ffbnew_VIFYForce;  // servo strength, 0..1
extern std::atomic<float> ffbnew_CurHitVal;  // the latest collision, -1..1, taken by the next race tick
extern FfbJolt_t ffbnew_tireJolts[FFBNEW_NUM_JOLTS];
extern int ffbnew_time;         // ticks of the race force
extern float ffbnew_lastDirAdd; // the last race force
extern uint32_t ffbnew_lastRecFrame;
extern int ffbnew_nNitroTimer; // ticks of the running nitro buzz

// Module table row "FEEDBACK": hands the controls the tick and the reset, resets the effects; returns 1.
int feedback_ModuleInit(void);
// Reset list row (and the controls' close): stops every jolt, forgets a pending hit and the buzz.
void feedback_Reset(void);
// Mode 0 (servo) or 1 (race effects): 0, or -1 for another mode.
int ffbnew_SetFFBMode(int mode);
// The servo's position and strength, both 0..1: 0; -1 for a position outside, -2 for a strength outside.
int ffbnew_SetFFBPosition(float position, float force);
// Force type 0..2 (soft, normal, strong): 0; -1 otherwise.
int ffbnew_SetFFBForceType(int type);
// Where the wheel's motor holds a wheel let go (for the window's keyboard, plat_InputSetWheelHold): while the
// force feedback runs as a servo with a force (the selection screens' detents), 1 with the way from the
// wheel's place to the servo's position (a fraction of the travel) and that position (0..1); else 0 (races,
// attract mode, initials).
int ffbnew_WheelHold(float* pfPull, float* pfDetent);
// The shaping curve: error a - b beyond dead band c, normalised, raised to d, blended toward +-g between e
// and f.
float vify(float a, float b, float c, float d, float e, float f, float g);
// The race force's strength for a force type and the operator's tension (percent): 0..1.
float ffbnew_Strength(int type, unsigned tension);
// The servo force for wheel position p (0..254).
int ffbnew_ServoForce(int p);
// One race tick for wheel position p (0..254) from the snapshot: the force, -128..127.
int ffbnew_RaceForce(int p, const FfbSnapshot_t* snap);
// The I/O tick: in a demo 0, else the servo or the race force, written to the steering output.
void ffbnew_DoFFB(void);
// Game thread, once per frame: publishes the snapshot of the player's truck for the I/O thread.
void ffbnew_PublishFrame(void);
// The latest published snapshot, read consistently (any thread).
void ffbnew_ReadSnapshot(FfbSnapshot_t* out);
// The player's truck hit a wall at the contact point; other is the wall's velocity.
void ffbnew_WallCollide(const Vec3_t* contact, const Vec3_t* other);
// Two trucks hit at the speeds given; only the local player's wheel jolts, toward the other truck's side.
void ffbnew_HumanCollide(Racer_t* a, Racer_t* b, float speedA, float speedB);
// The local player's truck hit a world object.
void ffbnew_HumanCollideWithWOB(Racer_t* racer, WorldOb_t* ob, float speed1, float speed2);
