// Engine modules not built yet: frame counting, per-frame engine work, render state, sound banks.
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

// Texture memory --------------------------------------------------------------------------------------
// Releases every texture and sets the texture units up for a game run.
void tmem_Init(void);
// Forgets the cached texture state so the next selection issues every call again.
void tmem_InvalidateCacheState(void);

// Render state and screen-space drawing ---------------------------------------------------------------
typedef struct MaterialState_s MaterialState_t;
extern int Viewport_hres;
extern int Viewport_vres;
MaterialState_t* material_PushState(void);
MaterialState_t* material_PopState(int levels);
// Applies the default render state.
void material_Defaults(void);
void material_ColorCombine(int function, int factor, int local, int other, int invert);
void material_AlphaCombine(int function, int factor, int local, int other, int invert);
void material_AlphaBlendFunction(int src, int dst);
void material_ConstantColorValue(uint32_t argb);
// Depth-buffer state 0..3 (0: no test, no writes); returns the previous state.
int gutil_ZbufferSetState(int state);
// A box (left, right, top, bottom) in screen pixels with the current render state.
void gutil_DrawSolidBox(float x0, float x1, float y0, float y1);
void scissor_SetToViewport(void);
