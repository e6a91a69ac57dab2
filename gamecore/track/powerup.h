// Power-ups that refill a racer's nitro or second reserve.
//
// Power-ups: the placed objects that refill a racer's nitro or second reserve, their spin and motion, who
// may take them and when, and the refill.
#pragma once

#include "vornt/engine3d/worldcoll.h"
#include "vornt/engine3d/worldob.h"

#include <cstdint>

typedef struct Racer_s Racer_t;
typedef struct RacerPowerUp_s RacerPowerUp_t;
typedef struct GenAnimInfo_s GenAnimInfo_t;

#define POWERUP_MAX_SLOTS 16
#define POWERUP_NUM_TYPES 18
#define POWERUP_COLL_KIND 4         // the power-ups' class in the game's handler matrix
#define POWERUP_OB_FLAG_DIM 0x80000 // world-object flag: the player took it this lap
#define POWERUP_RACE_RUNNING 0x0001 // race state bit: the race is under way
#define POWERUP_PICKUP_SOUND 0x797601FEu
#define POWERUP_SPIN_RATE 43909.0f // 16-bit angle units per second
#define POWERUP_MOTION_MODES 3

// Placement flag word (the instance's args).
#define POWERUP_PLACE_ANIMATED 0x1
#define POWERUP_PLACE_LAP_SHIFT 17
#define POWERUP_PLACE_LAP_MASK 0x7
#define POWERUP_PLACE_ONCE 0x100000
#define POWERUP_PLACE_MOTION_SHIFT 21
#define POWERUP_PLACE_MOTION_MASK 0xF

// A placed power-up, listed newest first.
typedef struct Powerup_s
{
    GenAnimInfo_t* pAnim; // its animation, or null
    WorldOb_t* pWorldOb;
    struct Powerup_s* pNext;
    Orient_t Base;
    uint8_t nLap;    // 0 every lap, else the only lap (or the first, when not once-only)
    uint8_t nMotion; // 0 none, 1 circle, 2 figure of eight, 3 swing
    uint8_t bOnce;
    uint8_t nType; // its collision record's type 1..18, 0 when unknown
    int8_t anTakenBy[POWERUP_MAX_SLOTS];
    float fRadius; // its collision radius
} Powerup_t;

// What the power-ups call in the rooms above them, filled by the game at its start; a null member answers
// "no" or does nothing.
typedef struct PowerupHooks_s
{
    uint16_t (*pfnRaceState)(void);                            // the race's state bits
    Racer_t* (*pfnPlayer)(void);                               // this cabinet's player, or null
    float (*pfnAddPower)(RacerPowerUp_t* slot, float seconds); // the amount actually added
    void (*pfnNitroMessage)(int kind);                         // the player's nitro message
} PowerupHooks_t;
extern PowerupHooks_t Powerup_Hooks;

extern Powerup_t* powerup_pupHead;
extern int powerup_numPUP;

// AI collection off, then powerup_Reset; 1.
int powerup_ModuleInit(void);
// No power-ups listed, spin and motion at rest, not disabled.
void powerup_Reset(void);
// Computer drivers may take power-ups.
void powerup_SetAiCollection(int on);
// Power-ups are hidden and contacts do nothing.
void powerup_SetDisabled(int flag);
// Object type 2's set-up from its placement.
void powerup_Init(WorldOb_t* ob, WorldInstance_t* instance);
// Object type 2's frame: shown when the player may take it, dimmed when taken this lap, moved and turned.
void powerup_Work(WorldOb_t* ob);
// Object type 2's draw, dimmed or plain, the lighting as before afterwards.
void powerup_Draw(WorldOb_t* ob);
// Advances the three motion paths by the frame counter.
void powerup_MotionModeUpdate(void);
// The offset of motion mode 1..3 this frame (zero for others).
Vec3_t powerup_MotionOffset(int mode);
// 1 when the power-up's restrictions let it be taken in lap by the racer of slot.
int powerup_Available(const Powerup_t* pup, int lap, int slot);
// 1 when the racer's truck may take the power-up now.
int powerup_CheckIfRacerCanCollect(WorldOb_t* pupObject, WorldOb_t* racerObject);
// The game's handler of a truck touching a power-up (either way round); 0.
int powerup_CollisionHandler(WorldColl_t* a, WorldColl_t* b, Vec3_t* point, Vec3_t* normal, Vec3_t* push);
// A truck touched the listed power-up (the racers' pick-up flights): what the handler does; 0.
int powerup_Touch(Powerup_t* pup, WorldOb_t* racerObject);
// The truck took the power-up (pupObject null: a starting amount); 1 when applied.
int powerup_Collect(int type, WorldOb_t* pupObject, WorldOb_t* racerObject);
