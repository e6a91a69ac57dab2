// Stand-in for the racer calls the demo races need until the racer module has them.
#pragma once

typedef struct Racer_s Racer_t;

// PLACEHOLDER: the racer module replaces this header and its file with its own calls.
// Holds the player's truck out of a demo race: its engine collision object's flag bit 0 set, its control,
// drive and default-control callbacks cleared.
void racer_HoldOutOfDemo(Racer_t* racer);
