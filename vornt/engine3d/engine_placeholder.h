// Engine modules not built yet: per-frame work, module initialisers, the world's terrain mesh, shadows.
#pragma once

// Built modules whose calls the stand-ins' users reach through this header.
#include "vornt/engine3d/fog.h"
#include "vornt/engine3d/light.h"
#include "vornt/engine3d/gutil.h"
#include "vornt/engine3d/mesh3d.h"
#include "vornt/engine3d/motion.h"
#include "vornt/sound/sample.h"
#include "vornt/engine3d/scissor.h"
#include "vornt/engine3d/viewport.h"
#include "vornt/engine3d/actsys.h"
#include "vornt/engine3d/collide.h"
#include "vornt/engine3d/syscoll.h"
#include "vornt/engine3d/worldob.h"

#include <cstdint>

// Per-frame engine work -----------------------------------------------------------------------------------
void shadow_PerFrameStart(void);
void particle_FreeVertices(void);

// Engine module initialisers (1 when the module started) ---------------------------------------------------
int plantsys_ModuleInit(void);
int particle_ModuleInit(void);
int trigger_ModuleInit(void);
int skid_ModuleInit(void);
int spark_ModuleInit(void);
// The shadows' start, from the game's module table.
int shadow_ModuleInit(void);

// Reset list rows of the game's mode changes.
void particle_Reset(void);
void shadow_Reset(void);

// Shadows on a receiving mesh: a receiver starts, a group of it starts (1 when casters reach it), a drawn
// triangle (its remaining clip mask and vertex-cache entries) collects shadow polygons, the group's
// polygons are drawn.
void shadow_InitReceiver(void);
int shadow_InitReceiverGroup(Mesh3dGrpDef_t* group);
int shadow_CastOnPoly(const Mesh3dTriDef_t* tri, int mask, Mesh3dVtxCache_t* vertices[3]);
void shadow_Cast(void);

// Shadow casters: a caster of the shadow texture for a world object (the mapping's two scales and two
// offsets), or NULL; and freeing one (NULL ignored).
typedef struct ShadowCaster_s ShadowCaster_t;
ShadowCaster_t* shadow_AllocCaster(WorldOb_t* ob, const char* textureName, float scaleU, float scaleV,
                                   float offsetU, float offsetV);
void shadow_DeallocCaster(ShadowCaster_t* caster);
