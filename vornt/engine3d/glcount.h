// The frame counter that the whole program reads, and the target frame rate.
//
// Frame counting: the frame counter the whole program reads for time stamps and cache keys, and the
// target frame rate.
#pragma once

extern unsigned Gameloop_nFrameCounter;         // frames since the counter was last reset or set
extern float Gameloop_fFrameCounter;            // the same count as a float
extern int Gameloop_bOddFrame;                  // low bit of the frame counter
extern unsigned Gameloop_nDeltaFrames;          // frames added by the last advance
extern float Gameloop_fDeltaFrames;             // difference of the float counter over the last advance
extern int Gameloop_nMissedFrames;              // missed-frame count handed in by the last advance
extern unsigned Gameloop_nTargetFieldsPerFrame; // video fields (1/60 s) per game frame
extern float Gameloop_fTargetFieldsPerFrame;
extern float Gameloop_fTargetFrameTime; // seconds per game frame
extern float Gameloop_fTargetFPS;
extern int Gameloop_nApproxTargetFPS; // frames per second, truncated

// Video fields per game frame, and the frame time and rate from it.
void glcount_SetTargetFrameRate(unsigned fieldsPerFrame);
// Frame counter 1, odd, no deltas, no missed frames.
void glcount_Reset(void);
// Frame counter n, no deltas, no missed frames.
void glcount_Set(unsigned n);
// Adds n frames to the counter; missed is the missed-frame count of this advance.
void glcount_Advance(unsigned n, int missed);
