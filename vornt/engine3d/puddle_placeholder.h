// Stand-in header of the water waves and puddles until their module exists: the calls the world drawing
// and the track attach make.
#pragma once

typedef struct _WorldOb_s WorldOb_t;
typedef struct WorldInstance_s WorldInstance_t;
struct Puddle_s;
struct WaveGen_s;

// Draws a puddle, once per frame.
void puddle_Draw(struct Puddle_s* puddle);
// Animates the mesh of an object made from an instance with a wave generator.
void wavegen_AnimateOb(struct WaveGen_s* wavegen, WorldOb_t* ob);
// Makes the world object of a puddle instance a puddle.
void puddle_Add(WorldOb_t* ob, WorldInstance_t* instance);
