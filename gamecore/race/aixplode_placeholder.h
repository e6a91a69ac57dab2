// Stand-in for the computer trucks' explosions (debris parts and their emitters) until their module exists.
#pragma once

typedef struct Racer_s Racer_t;

// PLACEHOLDER: the explosion module replaces this header and its file.
// Every debris part and emitter forgotten for a new mode.
void aixplode_Reset(void);
// The racer's explosion emitters set up.
void aixplode_emittersInit(Racer_t* racer);
// Throws count debris parts off the racer's truck.
void aixplode_SpewParts(int count, Racer_t* racer);
