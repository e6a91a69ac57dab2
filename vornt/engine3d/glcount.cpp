// Frame counting: one counter kept as an integer and a float, with the deltas of the last advance.
#include "vornt/engine3d/glcount.h"

// The integer counter is the master: the float copy and the odd flag are derived from it on every
// set and advance. The target rate is separate state that the counting never reads.
#define GLCOUNT_FIELD_TIME 0.016666668f // one video field, 1/60 s

unsigned Gameloop_nFrameCounter;
float Gameloop_fFrameCounter;
int Gameloop_bOddFrame;
unsigned Gameloop_nDeltaFrames;
float Gameloop_fDeltaFrames;
int Gameloop_nMissedFrames;
unsigned Gameloop_nTargetFieldsPerFrame;
float Gameloop_fTargetFieldsPerFrame;
float Gameloop_fTargetFrameTime;
float Gameloop_fTargetFPS;
int Gameloop_nApproxTargetFPS;

void glcount_SetTargetFrameRate(unsigned fieldsPerFrame)
{
    Gameloop_nTargetFieldsPerFrame = fieldsPerFrame;
    Gameloop_fTargetFieldsPerFrame = (float)fieldsPerFrame;
    // With 2 fields per frame this gives about 0.0333 s.
    Gameloop_fTargetFrameTime = Gameloop_fTargetFieldsPerFrame * GLCOUNT_FIELD_TIME;
    Gameloop_fTargetFPS = 1.0f / Gameloop_fTargetFrameTime;
    // 1 / 0.033333335 lies just under 30: the rate reads 29.
    Gameloop_nApproxTargetFPS = (int)Gameloop_fTargetFPS;
}

void glcount_Set(unsigned n)
{
    Gameloop_nFrameCounter = n;
    Gameloop_fFrameCounter = (float)n;
    Gameloop_bOddFrame = n & 1;
    Gameloop_nDeltaFrames = 0;
    Gameloop_fDeltaFrames = 0.0f;
    Gameloop_nMissedFrames = 0;
}

void glcount_Reset(void)
{
    glcount_Set(1);
}

void glcount_Advance(unsigned n, int missed)
{
    // Kept before the counter moves, since the float delta is the difference of the two float
    // values.
    float old = Gameloop_fFrameCounter;
    Gameloop_nFrameCounter += n;
    Gameloop_bOddFrame = Gameloop_nFrameCounter & 1;
    Gameloop_fFrameCounter = (float)Gameloop_nFrameCounter;
    Gameloop_nDeltaFrames = n;
    Gameloop_nMissedFrames = missed;
    // Equals n while the count is exact in a float. Above 2^24 it can differ: advancing 16777216
    // by 1 rounds back to 16777216, giving 0 here while the integer delta is 1.
    Gameloop_fDeltaFrames = Gameloop_fFrameCounter - old;
}
