// Engine modules not built yet: per-frame work, module initialisers, screen-space drawing, sound banks.
#pragma once

#include "vornt/motion.h" // built: its start and minimum speed, reached by the callers through this header
#include "vornt/sample.h"

#include <cstdint>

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

// Engine module initialisers (1 when the module started) and the world's release --------------------------
int mesh3d_ModuleInit(void);
int gutil_ModuleInit(void);
int light_ModuleInit(void);
int world_ModuleInit(void);
int worldob_ModuleInit(void);
int worldlt_ModuleInit(void);
int waterfall_ModuleInit(void);
int collide_ModuleInit(void);
int fog_ModuleInit(void);
int plantsys_ModuleInit(void);
int worldcoll_ModuleInit(void);
int syscoll_ModuleInit(void);
int particle_ModuleInit(void);
int trigger_ModuleInit(void);
int skid_ModuleInit(void);
int spark_ModuleInit(void);
// Detaches the loaded world from the engine.
void world_Deattach(void);

// Engine settings the game makes at start ------------------------------------------------------------------
void mesh3d_SetAmbientLight(float red, float green, float blue, float intensity);

// Screen-space drawing --------------------------------------------------------------------------------
extern int Viewport_hres;
extern int Viewport_vres;
// Depth-buffer state 0..3 (0: no test, no writes); returns the previous state.
int gutil_ZbufferSetState(int state);
// A box (left, right, top, bottom) in screen pixels with the current render state.
void gutil_DrawSolidBox(float x0, float x1, float y0, float y1);
void scissor_SetToViewport(void);
