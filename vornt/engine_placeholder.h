// Engine modules not built yet: frame counting, per-frame engine work, screen-space drawing, sound banks.
#pragma once

#include "vornt/sample.h"

#include <cstdint>

// Frame counting ----------------------------------------------------------------------------------------
extern unsigned Gameloop_nFrameCounter;
extern float Gameloop_fFrameCounter;
extern int Gameloop_bOddFrame;
extern unsigned Gameloop_nDeltaFrames;
extern float Gameloop_fDeltaFrames;
extern int Gameloop_nMissedFrames;
extern unsigned Gameloop_nTargetFieldsPerFrame;
extern float Gameloop_fTargetFieldsPerFrame;
extern float Gameloop_fTargetFrameTime;
extern float Gameloop_fTargetFPS;
extern int Gameloop_nApproxTargetFPS;
// Video fields (1/60 s) per game frame, and the frame time and rate from it.
void glcount_SetTargetFrameRate(unsigned fieldsPerFrame);
// Frame counter 1, odd, no deltas, no missed frames.
void glcount_Reset(void);
// Adds n frames to the counter; missed is the missed-frame count of this advance.
void glcount_Advance(unsigned n, int missed);

// Per-frame engine work -----------------------------------------------------------------------------------
void actsys_PerFrameStart(void);
void light_ResetVertexHeap(void);
void mesh3d_BeginXLucent(void);
void light_GenerateMotifs(void);
// Every world object's work function, then ticks steps of its rigid body.
void worldob_CallAllWorkFcns(int ticks);
void shadow_PerFrameStart(void);
// Draws the deferred translucent triangles.
void mesh3d_EndXLucent(void);
void particle_FreeVertices(void);

// Engine settings the game makes at start ------------------------------------------------------------------
void motion_SetMinVelocity(float v);
void mesh3d_SetAmbientLight(float red, float green, float blue, float intensity);

// Screen-space drawing --------------------------------------------------------------------------------
extern int Viewport_hres;
extern int Viewport_vres;
// Depth-buffer state 0..3 (0: no test, no writes); returns the previous state.
int gutil_ZbufferSetState(int state);
// A box (left, right, top, bottom) in screen pixels with the current render state.
void gutil_DrawSolidBox(float x0, float x1, float y0, float y1);
void scissor_SetToViewport(void);


// Sound ---------------------------------------------------------------------------------------------------
// The current volume settings: seventeen volume bytes, then the default microphone radius and biases.
typedef struct
{
    uint8_t aVolume[17];
    float fMicRadius;
    float fMicFwdBias;
    float fMicRearBias;
} SoundSysinfo_t;
extern SoundSysinfo_t sound_SysInfo;
