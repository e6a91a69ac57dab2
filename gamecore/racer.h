// Racers: one per truck in a race, human or computer-driven.
#pragma once

typedef struct Racer_s Racer_t;

// The local player's chosen camera view: 0, 1 or 2.
extern unsigned short Racer_nCurrentCamera;
