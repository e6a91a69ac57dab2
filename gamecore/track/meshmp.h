// The multipass drawer, which draws a group's triangles again with other materials.
//
// The multipass drawer: the triangles a multipass group draw prepared, drawn again with other textures and
// blending, material by material or all with one material.
#pragma once

#include "vornt/engine3d/mesh3d.h"

#include <cstdint>

#define MESHMP_MAX_MAP 256 // material ids an alpha-intensity map can hold

// Grey levels of the alpha-lit materials by material id.
typedef struct MeshmpAlphaMap_s
{
    uint32_t nCount;
    uint8_t aGrey[MESHMP_MAX_MAP];
} MeshmpAlphaMap_t;

// Called at each change of material (once with a single material), after its texture and combine are set.
typedef void (*MeshmpMtlFcn_t)(const Mesh3dMtlDef_t* mtl, void* user);
// Called before each triangle is drawn; may change the record's coordinates and its corners' colours; 1
// skips.
typedef int (*MeshmpTriFcn_t)(Mesh3dMPPolyInfo_t* poly, void* user);

// The map the next passes take their alpha-lit grey levels from (null: white).
void meshmp_SetAlphaIntensityIDMaps(const MeshmpAlphaMap_t* map);
// Draws every prepared triangle once; depth bias and material state are as before afterwards. Returns the
// triangles drawn.
int meshmp_PolyPass(MeshmpMtlFcn_t materialFcn, MeshmpTriFcn_t triangleFcn, void* user,
                    const Mesh3dMtlDef_t* singleMaterial);
// Clips a prepared triangle against the side planes of mask and draws what is left as a fan.
void meshmp_ClipTriToFrustumAndDrawMP(Mesh3dVtxCache_t* vertices[3], int mask);
