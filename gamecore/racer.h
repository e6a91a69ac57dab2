// Racers: one per truck in a race, human or computer-driven.
#pragma once

#include <cstdint>

typedef struct Racer_s Racer_t;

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
