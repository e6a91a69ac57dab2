// Engine modules not built yet: per-frame work, module initialisers, screen-space drawing, sound banks.
#pragma once

// Built modules whose calls the stand-ins' users reach through this header.
#include "vornt/fog.h"
#include "vornt/gutil.h"
#include "vornt/mesh3d.h"
#include "vornt/motion.h"
#include "vornt/sample.h"
#include "vornt/scissor.h"
#include "vornt/viewport.h"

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
int light_ModuleInit(void);
int world_ModuleInit(void);
int worldob_ModuleInit(void);
int worldlt_ModuleInit(void);
int waterfall_ModuleInit(void);
int collide_ModuleInit(void);
int plantsys_ModuleInit(void);
int worldcoll_ModuleInit(void);
int syscoll_ModuleInit(void);
int particle_ModuleInit(void);
int trigger_ModuleInit(void);
int skid_ModuleInit(void);
int spark_ModuleInit(void);
// Detaches the loaded world from the engine.
void world_Deattach(void);
