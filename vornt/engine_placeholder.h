// Engine modules not built yet: frame counting, per-frame engine work, render state, sound banks.
#pragma once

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

// Board values of the combine and blend calls used by the game's full-screen boxes.
#define GR_COMBINE_FUNCTION_LOCAL 0x1
#define GR_COMBINE_FACTOR_NONE 0x0
#define GR_COMBINE_LOCAL_CONSTANT 0x1
#define GR_COMBINE_OTHER_CONSTANT 0x2
#define GR_BLEND_SRC_ALPHA 0x1
#define GR_BLEND_ONE_MINUS_SRC_ALPHA 0x5
#define FXFALSE 0
// The 3D board's buffer swap (with its stall check): shows the frame drawn in the back buffer.
void grBufferSwap(int swapInterval);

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
// Bank number given to the samples loaded next.
extern int Sample_nCurrentBank;
// Loads a sample bank by record name; -1 when the sample system is not started.
int sample_Load(const char* name);
// Loads a sample bank into the area; the bytes left afterwards, -1 when the sample system is not started.
int sample_LoadAtAddress(const char* name, void* area, unsigned bytesLeft);
