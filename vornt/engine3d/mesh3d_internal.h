// State that mesh drawing's files share.
//
// Mesh drawing's shared state between its files: the current material, the model-space frustum planes of
// the draw, the cache look-ups and the built-in translucent states.
#pragma once

#include "vornt/engine3d/mesh3d.h"

// The material of the triangles being drawn or queued.
typedef struct Mesh3dDrawMaterial_s
{
    const Mesh3dMtlDef_t* pMtl;
    uint16_t nFlags;
    TexDef_t* pTexDef;
    int bXLucent;
} Mesh3dDrawMaterial_t;

extern Mesh3dDrawMaterial_t Mesh3d_Current;
// Inward side-plane normals in model space (unit in model units), for the draw under way.
extern Vec3_t Mesh3d_aModelPlane[4];
// The built-in translucent states: textured, and flat with the constant colour filled per record.
extern MaterialState_t Mesh3d_XLucentTexturedState, Mesh3d_XLucentFlatState;

// Starts the caches for a group draw: a new frame empties them, a group drawn again this frame re-keys them.
void mesh3d_StartGroupCaches(Mesh3dGrpDef_t* group);
// Model-space plane normals of the current stack top for the planes of mask.
void mesh3d_SetModelPlanes(int mask);
// The vertex-cache entry of the vertex under the current stack top, transformed when not cached; NULL (and
// counted) when the cache is full.
Mesh3dVtxCache_t* mesh3d_CacheVertex(Mesh3dVtxDef_t* vertex);
// Lights the corner into the entry's board vertex (through the light cache); 0 (counted) when it is full.
int mesh3d_LightCorner(const Mesh3d_t* mesh, const Mesh3dGrpDef_t* group, const Mesh3dTriVtx_t* corner,
                       Mesh3dVtxCache_t* entry);
// Culls the triangle against the planes of *mask (model space), dropping the planes it lies inside of; 1 when
// it is outside one.
int mesh3d_CullTriangle(const Mesh3d_t* mesh, const Mesh3dTriDef_t* tri, int* mask);
// 1 when the triangle is neither a back face (when cull) nor outside a plane of *mask (planes it lies inside
// of are dropped).
int mesh3d_TriangleSurvives(const Mesh3d_t* mesh, const Mesh3dTriDef_t* tri, int cull, int* mask);
// Draws (or, for a translucent current material, queues) a triangle whose corners are cached and lit;
// clipped when planes remain in mask.
void mesh3d_DrawPreparedTriangle(const Mesh3d_t* mesh, const Mesh3dTriDef_t* tri, Mesh3dVtxCache_t* e[3],
                                 int mask);
// 1 when the one-sided triangle faces away from the camera.
int mesh3d_IsBackFace(const Mesh3d_t* mesh, const Mesh3dTriDef_t* tri);
// Sets up the render state of an opaque material (depth bias, combines, texture).
void mesh3d_SetMaterial(const Mesh3dMtlDef_t* mtl);
// The start of a group draw: caches keyed, shadow receiver set up when asked, depth bias saved, render state
// pushed and defaulted, lights gathered, model-space planes of mask. mesh3d_EndGroupDraw undoes it.
void mesh3d_BeginGroupDraw(Mesh3d_t* mesh, Mesh3dGrpDef_t* group, int mask, int receiver);
// Ends a group draw: pops the render state and restores the depth bias.
void mesh3d_EndGroupDraw(void);
// Caches and lights the triangle's corners; 0 when a cache had no room (the triangle is dropped).
int mesh3d_PrepareCorners(Mesh3d_t* mesh, const Mesh3dGrpDef_t* group, const Mesh3dTriDef_t* tri,
                          Mesh3dVtxCache_t* e[3]);
// s/w and t/w of both texture units from s, t in texel units.
void mesh3d_SetTexCoords(GrVertex* v, float s, float t);
// The texture coordinate of a triangle corner in texel units.
const Mesh3dTcDef_t* mesh3d_CornerCoord(const Mesh3d_t* mesh, const Mesh3dTriVtx_t* corner);
