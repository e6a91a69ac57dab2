// Projected shadows cast by world objects onto the ground's triangles.
//
// Projected shadows: casters (world objects with a shadow texture and its mapping), the receiver groups
// they reach, the path network's cut-outs that block them, and the dark translucent copies of the ground's
// triangles drawn under each caster.
#pragma once

#include "platform/sys/ref32.h"
#include "vornt/base/linklist.h"
#include "vornt/base/xmath.h"

#include <cstdint>

typedef struct _WorldOb_s WorldOb_t;
typedef struct TexDef_s TexDef_t;
typedef struct Mesh3dGrpDef_s Mesh3dGrpDef_t;
typedef struct Mesh3dTriDef_s Mesh3dTriDef_t;
typedef struct Mesh3dVtxCache_s Mesh3dVtxCache_t;
struct PathsCutout_s;

#define SHADOW_MAX_CASTERS 31
#define SHADOW_MAX_POLYS 500
#define SHADOW_MAX_VERTS 1500
#define SHADOW_MAX_XLUCENT 2000 // no shadow triangle is queued past this many translucent ones
#define SHADOW_OB_FLAG 0x800    // world-object flag: it casts a shadow
#define SHADOW_ALPHA 65.0f

// A caster (72 bytes).
typedef struct ShadowCaster_s
{
    Link_t Link;
    ref32_t<WorldOb_t> pWob;
    float fScaleU, fScaleV;   // texture coordinates per foot across and along
    float fOffsetU, fOffsetV; // at the caster's position
    float fOoSize;            // 1 / (scale x bound radius)
    float fTopY;              // highest vertex y of the mesh (model space)
    float fTopWorldY;         // world height of (0, fTopY, 0), per frame
    ref32_t<TexDef_t> pTexture;
    uint32_t anReserved[4];
    Vec3_t CentreWorld; // bound centre in world space, per frame
} ShadowCaster_t;

// A collected shadow polygon.
typedef struct ShadowPoly_s
{
    int nClipMask;
    ShadowCaster_t* pCaster;
    const Mesh3dTriDef_t* pTri;
    Mesh3dVtxCache_t* apVtx[3];
} ShadowPoly_t;

extern int shadow_numToCast;
extern int shadow_numShadowPolygons;
extern int shadow_curDrawVert;
extern int shadow_presetIndex;

// Builds and registers the shadow preset (kept for the engine's life), no cut-out group, the default light
// direction; 1.
int shadow_ModuleInit(void);
// A fresh caster pool, no casters, no cut-out group.
void shadow_Reset(void);
// A caster for the object with the shadow texture and its mapping; NULL when the texture does not load or
// all 31 are in use.
ShadowCaster_t* shadow_AllocCaster(WorldOb_t* ob, const char* textureName, float scaleU, float scaleV,
                                   float offsetU, float offsetV);
// Frees a caster (NULL ignored) and clears the object's shadow flag.
void shadow_DeallocCaster(ShadowCaster_t* caster);
// Once a frame: every caster's world centre and top; the vertex heap starts over.
void shadow_PerFrameStart(void);
// A receiving mesh starts: no active casters, no polygons.
void shadow_InitReceiver(void);
// A receiver group starts: the casters that reach it and the cut-outs that block them; 1 when any reach.
int shadow_InitReceiverGroup(Mesh3dGrpDef_t* group);
// Collects a drawn triangle (its clip mask and cache entries) under each active caster it lies under; 0.
int shadow_CastOnPoly(const Mesh3dTriDef_t* tri, int mask, Mesh3dVtxCache_t* vertices[3]);
// Draws the group's collected shadow polygons.
void shadow_Cast(void);
// 1 when the cut-out blocks caster i (sets nothing).
int shadow_setupBlockerMask(const struct PathsCutout_s* cutout, const ShadowCaster_t* caster);
// 1 when the point's (x, z) lies in a cut-out of the current group that blocks caster bit.
int shadow_isPointInShadow(const Vec3_t* point, uint32_t bit);
// Stores a light direction (the projection is straight down whatever it holds).
void shadow_SetLightDirection(const Vec3_t* dir);
// Casters in use.
int shadow_CountCasters(void);

static_assert(sizeof(ShadowCaster_t) == 72, "a shadow caster is 72 bytes");
