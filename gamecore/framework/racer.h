// Racers: one per truck in a race, human or computer-driven.
#pragma once

#include <cstdint>

typedef struct Racer_s Racer_t;
typedef struct _WorldOb_s WorldOb_t;
typedef struct _tag_WorldSector_t WorldSector_t;
typedef struct PhysicsCar_s PhysicsCar_t;

// The controls of one racer, human or computer (24 bytes); the six words travel on the game link.
typedef struct RacerControls_s
{
    float fWheel;      // steering, -1..1
    float fThrottle;   // 0..1
    float fBrake;      // 0..1
    uint32_t nButtons; // button bits held this frame
    uint32_t nEdges;   // button press edges not yet consumed
    int16_t nGear;     // 0 neutral or reverse, 1..4 forward
    int16_t nLastGear;
} RacerControls_t;

static_assert(sizeof(RacerControls_t) == 24, "the controls are six words");

// Racer flag bits.
#define RACER_FLAG_HUMAN 0x1  // driven by a human, at this or another cabinet
#define RACER_FLAG_PLAYER 0x2 // this cabinet's player
#define RACER_FLAG_TEAM 0x1000000
#define RACER_FLAG_FLAG_HOLDER 0x100000
#define RACER_FLAG_BOMB_HOLDER 0x200000

// PLACEHOLDER: until the racer module exists a racer holds only its flag word, its identity and lap bytes,
// a state word that whoever drives it folds its controls into, its truck's world object and the sector of
// its start; the racer module replaces this record.
struct Racer_s
{
    uint32_t nFlags;
    uint8_t nWobId;    // the truck index, as its world object's identifier
    uint8_t nSlot;     // its entry in the race description
    uint8_t nPlace;    // place in the race
    uint8_t nRaceByte; // place among the humans
    uint8_t nLap;      // lap counter, 255 before the first crossing
    uint32_t nPlaceholderState;
    WorldOb_t* pWorldOb;         // its truck in the world, or NULL
    WorldSector_t* pStartSector; // the sector of its start position, for its truck's tracking sphere
    PhysicsCar_t* pCar;          // its truck's physics car, or NULL
    float fLapDistance;          // feet into the current lap
    float fRaceDistance;         // lap x track length + lap distance
};

static_assert(__builtin_offsetof(Racer_t, nLap) == 8, "tripwires match the lap byte at 8");

// Module table row: hands the game link the racers' checksum and the audits the chosen view; 1.
int racer_ModuleInit(void);
// Reset list row.
void racer_Reset(void);
// The local player's racer, or NULL.
extern Racer_t* Racer_pPlayer;
// The local player's chosen camera view: 0, 1 or 2.
extern unsigned short Racer_nCurrentCamera;
// Checksum of the racer's state, compared between linked cabinets.
uint32_t racer_CalcCheckSum(Racer_t* pRacer);
