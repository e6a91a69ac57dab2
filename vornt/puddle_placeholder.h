// Stand-in header of the water waves and puddles until their module exists: the calls the world drawing
// makes.
#pragma once

typedef struct _WorldOb_s WorldOb_t;
struct Puddle_s;
struct WaveGen_s;

// Draws a puddle, once per frame.
void puddle_Draw(struct Puddle_s* puddle);
// Animates the mesh of an object made from an instance with a wave generator.
void wavegen_AnimateOb(struct WaveGen_s* wavegen, WorldOb_t* ob);
