// The engine's frame counting.
#pragma once

// Frames added by the last advance (1 while the game runs, 0 right after a reset).
extern unsigned Gameloop_nDeltaFrames;
// Video fields (1/60 s) per game frame: 2.
extern unsigned Gameloop_nTargetFieldsPerFrame;
