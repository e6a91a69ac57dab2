// Truck mesh damage, dented where the truck is hit.
//
// Truck mesh damage: a private copy of the body group of each level of a truck model that dents where it is
// hit, swapped into the shared mesh while the truck is drawn; the mesh's glow cards follow the dents.
#pragma once

#include "vornt/engine3d/mesh3d.h"

#include <cstdint>

#define DAMAGE_FIXED_VERTEX 0xFFFF // vertex-map value of a vertex that never moves
#define DAMAGE_MAX_SHIFT 5.0f      // feet a vertex may move per axis from where it was loaded
#define DAMAGE_BODY_ID 5096        // the group that takes damage (else the mesh's last group)
#define DAMAGE_MTL_FIXED 0x0004    // material flag: its vertices never move

// The damage of one level of detail, chained to the next lower level.
typedef struct MeshDamage_s
{
    uint32_t nVtx; // distinct vertices of the body's triangles
    uint32_t nTri; // triangles of the body group
    uint32_t nBodyGroup;
    uint8_t* pInvert;  // per triangle: its stored face normal points against its winding
    uint16_t* pVtxMap; // per damage vertex: its mesh vertex, or DAMAGE_FIXED_VERTEX
    Mesh3d_t* pMesh;
    Mesh3dVtxDef_t* pVtx;
    Mesh3dVlDef_t* pVl; // three per triangle, or null when the mesh has no vertex lighting
    Mesh3dVnDef_t* pVn; // three per triangle, or null
    Mesh3dTriDef_t* pTri;
    struct MeshDamage_s* pNext;
    uint32_t* pGlowMap;    // per glow card: its damage vertex, or null
    float* pGlowRest;      // per glow card: its rest position and its vertex's, or null
    Mesh3dTriDef_t** ppTl; // per triangle list of the body: its first triangle in the copy
    uint16_t* pSrcVtx;     // per damage vertex: the mesh vertex it copies (fixed ones too)
    uint32_t nTriStart;    // the body's first triangle in the mesh's triangle array
} MeshDamage_t;

// Builds the damage of mesh and, down levels more levels, of its lower levels into *out (null when memory is
// short or the mesh has no triangles); 0, or -1 when nothing was built.
int damage_InitMeshDamage(Mesh3d_t* mesh, void** out, int levels);
// A hit at point (the mesh's model space) pushing along impact within radius; dents the level of mesh and
// those below it. Nothing when the record is not mesh's.
void damage_Damage(Mesh3d_t* mesh, void* record, const Vec3_t* point, const Vec3_t* impact, float radius);
// Moves the glow cards with their vertices' dents; 0, or -1 without glow tables.
int damage_DoGlowDamage(void* record);
// Puts the glow cards back at rest; 0, or -1 without glow tables.
int damage_UndoGlowDamage(void* record);
// Index in the mesh's triangle array of the body group's first triangle; 0 without a matching record.
uint32_t damage_GetDamageTriStart(void* record, const Mesh3d_t* mesh);
// Swaps the dented copy of mesh's level into the mesh; that level's record, or null.
MeshDamage_t* damage_BeginRender(Mesh3d_t* mesh, void* record);
// Swaps the copy back out, the mesh as loaded again; the record, or null.
MeshDamage_t* damage_EndRender(Mesh3d_t* mesh, void* record);
