// Racers: one per truck in a race, human or computer-driven.
#pragma once

#include <cstdint>

typedef struct Racer_s Racer_t;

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

// Racer flag bits the game link writes.
#define RACER_FLAG_TEAM 0x1000000
#define RACER_FLAG_FLAG_HOLDER 0x100000
#define RACER_FLAG_BOMB_HOLDER 0x200000

// PLACEHOLDER: until the racer module exists a racer holds only its flag word and a state word that
// whoever drives it folds its controls into; the racer module replaces this record.
struct Racer_s
{
    uint32_t nFlags;
    uint32_t nPlaceholderState;
};

// The local player's chosen camera view: 0, 1 or 2.
extern unsigned short Racer_nCurrentCamera;
// Checksum of the racer's state, compared between linked cabinets.
uint32_t racer_CalcCheckSum(Racer_t* pRacer);
