// Stand-in for the engine's frame counters until the frame counting exists.
#include "vornt/glcount.h"

// PLACEHOLDER: the frame counting resets, sets its target rate and advances these once per frame.
unsigned Gameloop_nDeltaFrames = 1;
unsigned Gameloop_nTargetFieldsPerFrame = 2;
