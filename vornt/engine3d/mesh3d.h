// Meshes: their records, their check after a load, their drawing, their lighting and mesh utilities.
//
// Meshes: the mesh records as loaded from the archive, their check and one-time preparation after a load,
// drawing (caches, culling, levels of detail, clipping, the deferred translucent triangles, presets, kin
// meshes and multi-pass collection), vertex lighting with the ambient state and the light stack, and the
// mesh utilities (free pieces cut from a group, resting surfaces, the box of a bound).
#pragma once

#include "platform/sys/ref32.h"
#include "vornt/engine3d/collgeom.h"
#include "vornt/engine3d/light.h"
#include "vornt/engine3d/material.h"
#include "vornt/base/xmath.h"

#include "platform/glide/glide.h"

#include <cstdint>

typedef struct TexDef_s TexDef_t;
typedef struct _Mesh3d_s Mesh3d_t;

#define MESH3D_MAX_BOUND_POINTS 8
#define MESH3D_MAX_LOD_CHAIN 8 // levels of detail below a mesh, at most

// Mesh flags.
#define MESH3D_FLAG_WORLDSPACE 0x1 // model space is world space; lights are taken in world coordinates

// Material flags.
#define MESH3D_MTL_TEXTURED 0x0001
#define MESH3D_MTL_TWO_SIDED 0x0002 // no back-face culling
#define MESH3D_MTL_FULL_BRIGHT 0x0008
#define MESH3D_MTL_ALPHA_LIT 0x0010
#define MESH3D_MTL_NO_DYNAMIC_LIGHTS 0x0020
#define MESH3D_MTL_DEPTH_BIAS 0x0040 // drawn with the depth bias raised by 5
#define MESH3D_MTL_NO_INCIDENCE 0x0080
#define MESH3D_MTL_XLUCENT 0x0600  // either bit: deferred and depth-sorted
#define MESH3D_MTL_FIXED_UP 0x2000 // coordinates already scaled to texel units
#define MESH3D_MTL_REPEAT_S 0x4000
#define MESH3D_MTL_REPEAT_T 0x8000

// The bound of a mesh or a group (116 bytes).
typedef struct Mesh3dBound_s
{
    Vec3_t BoundCenter;
    float fBoundRadius;
    uint32_t nNumBoundPoints; // 0..8
    Vec3_t aBoundPoints[MESH3D_MAX_BOUND_POINTS];
} Mesh3dBound_t;

typedef struct Mesh3dTlDef_s Mesh3dTlDef_t;

// A group: the unit of frustum testing and light gathering (196 bytes).
typedef struct Mesh3dGrpDef_s
{
    uint16_t nID;
    uint16_t nFlags;
    uint32_t nTlCount;
    ref32_t<Mesh3dTlDef_t> pTl; // the group's first triangle list
    Mesh3dBound_t Bound;
    uint32_t nFrameNumLastDrawn;
    int anMotif[4];             // per motif channel: 0 none, 1 constant colour, 2.. motif table entry
    RGBf_t aMotifConstColor[4]; // colour of a channel whose motif is 1
} Mesh3dGrpDef_t;

// A corner of a triangle: indexes into the vertices, vertex-lighting records and texture coordinates.
typedef struct Mesh3dTriVtx_s
{
    uint16_t nVtxIndex;
    uint16_t nVlIndex;
    uint16_t nTcIndex;
} Mesh3dTriVtx_t;

// A triangle (48 bytes); the front face is the side the face normal points to.
typedef struct Mesh3dTriDef_s
{
    Vec3_t BoundCenter;
    float fBoundRadius;
    Vec3_t FaceUnitNorm;
    Mesh3dTriVtx_t TriVtx[3];
} Mesh3dTriDef_t;

// A material (44 bytes).
typedef struct Mesh3dMtlDef_s
{
    uint16_t nFlags;   // MESH3D_MTL_*
    uint16_t nTcIndex; // first texture coordinate of this material
    uint32_t nTcCount;
    uint32_t nID;
    float fShininess; // specular exponent selector, 0..1
    float fShinyStrength;
    ref32_t<TexDef_t> pTexDef;
    ARGBf_t ConstColor; // flat colour of an untextured material
    float chrome;
} Mesh3dMtlDef_t;

// Consecutive triangles of one material (12 bytes).
struct Mesh3dTlDef_s
{
    uint32_t nTriCount;
    ref32_t<Mesh3dTriDef_t> pTri;
    ref32_t<Mesh3dMtlDef_t> pMtl;
};

// A vertex position (24 bytes). fVtxIntensity scales the vertex's lighting while its sign bit is clear; with
// the sign bit set the word is a packed colour (nVtxPackedColor): red in bits 16-23, green 8-15, blue 0-7,
// bit 24 set to multiply, clear to add.
typedef struct Mesh3dVtxDef_s
{
    Vec3_t Point;
    uint32_t nVtxCacheKey;
    uint16_t nVtxCacheIndex;
    union
    {
        float fVtxIntensity;
        uint32_t nVtxPackedColor;
    };
} Mesh3dVtxDef_t;

#define MESH3D_VTX_PACKED 0x80000000u   // the intensity word is a packed colour
#define MESH3D_VTX_MULTIPLY 0x01000000u // a packed colour multiplies the lighting

// A texture coordinate: 0..1 in the archive, texel units after the fix-up (8 bytes).
typedef struct Mesh3dTcDef_s
{
    float s;
    float t;
} Mesh3dTcDef_t;

// A vertex-lighting record: one per distinct use of a position with a normal (24 bytes).
typedef struct Mesh3dVlDef_s
{
    uint16_t nVnIndex;
    uint16_t nVlCacheIndex;
    uint32_t nVlCacheKey;
    float afMotifIntensity[4]; // weight of each of the group's four motif channels
} Mesh3dVlDef_t;

// A unit normal (12 bytes).
typedef struct Mesh3dVnDef_s
{
    Vec3_t UnitNorm;
} Mesh3dVnDef_t;

// A light placed in the mesh (60 bytes).
typedef struct Mesh3dLightDef_s
{
    Vec3_t MeshspacePos;
    Vec3_t MeshspaceDir;
    float fWorldspaceRadius;
    float fRadialAttenuation;
    RGBf_t Color;
    float fIntensity;
    uint32_t nId;
    uint8_t nFlags;
    uint8_t nType; // 0 omni, 2 spot
    uint8_t nMotif;
    uint8_t nSpotFocusCode;
    ref32_t<LightRender_t> pLightRender;
} Mesh3dLightDef_t;

// Extra records of other modules follow this header.
typedef struct Mesh3dExtraInfoHeader_s
{
    uint32_t numExtraInfo;
} Mesh3dExtraInfoHeader_t;

// A loaded mesh (220 bytes), also the layout of its archive image once references are resolved.
struct _Mesh3d_s
{
    uint32_t nFlags; // MESH3D_FLAG_*
    uint32_t nGrpCount;
    uint32_t nTlCount;
    uint32_t nTriCount;
    uint32_t nMtlCount;
    uint32_t nVtxCount;
    uint32_t nTcCount;
    uint32_t nVlCount;
    uint32_t nVnCount;
    uint32_t nLtCount;
    ref32_t<Mesh3dGrpDef_t> pGrp;
    ref32_t<Mesh3dTlDef_t> pTl;
    ref32_t<Mesh3dTriDef_t> pTri;
    ref32_t<Mesh3dMtlDef_t> pMtl;
    ref32_t<Mesh3dVtxDef_t> pVtx;
    ref32_t<Mesh3dTcDef_t> pTc;
    ref32_t<Mesh3dVlDef_t> pVl;
    ref32_t<Mesh3dVnDef_t> pVn;
    ref32_t<Mesh3dLightDef_t> pLt;
    Mesh3dBound_t Bound;
    ref32_t<CollSphereList_t> pCollSphereList;
    ref32_t<Mesh3dCollSurface_t> pCollSurface;
    uint32_t nGlowCardArrayCount;
    ref32_t<LightGlowCard_t> pGlowCardArray;
    ref32_t<Mesh3dExtraInfoHeader_t> infoHeader;
    float fSwitchInCamDist2; // squared camera distance beyond which the lower level of detail is drawn
    ref32_t<Mesh3d_t> pLowerLodMesh;
};

// The two fallback materials: [0] flags 0, [1] two-sided; untextured opaque yellow.
extern Mesh3dMtlDef_t Mesh3d_aFallbackMaterial[2];
// The vertex-cache key: a vertex or vertex-lighting record whose key equals it is cached for this draw.
extern uint32_t Mesh3d_nCacheKey;
// Diagnostics (printf-like); prints nothing unless replaced.
extern void (*Mesh3d_pfnPrint)(const char* format, ...);

// ---- Records and their fix-up ----

// Prepares the mesh's materials once: untextured fallbacks for materials that cannot be textured, and
// texture coordinates scaled to texel units with repeat flags. Returns 1.
int mesh3d_FixupMeshPointers(Mesh3d_t* mesh);
// 1 when every count of the mesh at object + meshOffset fits its capacity and the object, every pointer
// lands inside the object's size bytes (or on a loaded texture, or on another loaded mesh for the lower
// level of detail, without a loop) and every index is below its count; else 0 with a diagnostic naming it.
int mesh3d_ValidateMesh(const void* object, unsigned size, unsigned meshOffset, const char* name);
// The object loader's hook for a mesh or a world block's terrain mesh: validates, then fixes up. 1 when
// prepared, 0 when refused.
int mesh3d_FixupLoadedMesh(void* object, unsigned size, unsigned meshOffset, const char* name);

// ---- Drawing ----

#define MESH3D_VTX_CACHE_SIZE 8000      // transformed vertices per frame
#define MESH3D_VL_CACHE_SIZE 13000      // lit vertices per frame
#define MESH3D_MAX_XLUCENT_TRIS 2750    // deferred translucent triangles per frame
#define MESH3D_MAX_XLUCENT_CLIPPED 6000 // vertices made by clipping translucent triangles per frame
#define MESH3D_XLUCENT_BINS 1000        // depth bins of the translucent pass, 0 far .. 999 near
#define MESH3D_CLIP_SCRATCH 40          // vertices made by clipping one opaque triangle
#define MESH3D_MAX_PRESETS 16           // registered render states
#define MESH3D_NO_PRESET 0xFFFF         // mesh3d_RegisterPreset's answer when the table is full
#define MESH3D_MAX_MP_POLYS 1200        // multi-pass records per collection
#define MESH3D_MAX_KIN_GROUPS 32        // groups of a kin mesh that have their own transform
#define MESH3D_ALL_PLANES 0xF           // frustum mask of the four side planes

// Translucent flags of a deferred triangle.
#define MESH3D_XLUCENT_OWN_BIAS 0x1  // drawn with the record's depth-bias value
#define MESH3D_XLUCENT_TEST_ONLY 0x2 // depth test without depth writes
#define MESH3D_XLUCENT_NO_FOG 0x8    // drawn without fog

// A vertex-cache entry (104 bytes): the camera-space position and the clip attributes the clipper
// interpolates (s, t in texel units, colour 0..255), and the board vertex. Vtx.z is 1 while the entry is not
// projected, 0 once it is.
typedef struct Mesh3dVtxCache_s
{
    Vec3_t CamPos;
    float s, t;
    float r, g, b, a;
    uint32_t anSpare[2];
    GrVertex Vtx;
} Mesh3dVtxCache_t;

// A deferred translucent triangle (56 bytes).
typedef struct Mesh3dXLucentTri_s
{
    uint16_t nMtlFlags;
    int16_t nPreset; // render-state preset, -1 none
    uint16_t nXLucentFlags;
    uint16_t nDepthBias;
    float afSow[3];
    float afTow[3];
    ref32_t<struct Mesh3dXLucentTri_s> pNext; // next record of its depth bin
    ref32_t<GrVertex> apVtx[3];
    ref32_t<const Mesh3dMtlDef_t> pMtl;
    ref32_t<TexDef_t> pTexDef;
} Mesh3dXLucentTri_t;

// A triangle collected for multi-pass drawing (60 bytes).
typedef struct Mesh3dMPPolyInfo_s
{
    uint32_t nClipMask; // 0: wholly inside, vertices projected
    float s[3];
    float t[3];
    ref32_t<const Mesh3dTriDef_t> pTri;
    ref32_t<const Mesh3dMtlDef_t> pMtl;
    ref32_t<Mesh3dVtxCache_t> apVtx[3];
    ref32_t<const Mesh3dVnDef_t> apVn[3];
} Mesh3dMPPolyInfo_t;

// A part of a kin mesh (60 bytes): its group and its pose.
typedef struct Mesh3dKinPart_s
{
    uint32_t anReserved[2];
    int32_t nGroupIndex;
    Orient_t Orient;
} Mesh3dKinPart_t;

// Vertices of a kin mesh's shared skin that follow one part.
typedef struct Mesh3dKinShare_s
{
    uint16_t nPartIndex;
    uint16_t nVtxCount;
    uint32_t nFirstVtx;
} Mesh3dKinShare_t;

typedef struct Mesh3dKinShareList_s
{
    uint32_t nCount;
    Mesh3dKinShare_t aShare[1]; // nCount records
} Mesh3dKinShareList_t;

// Items a fixed capacity had no room for; each was dropped (not drawn). Counted since the engine started.
typedef struct Mesh3dDropCounts_s
{
    uint32_t nVertices;     // triangles dropped for want of a vertex-cache entry
    uint32_t nLitVertices;  // ... of a vertex-light cache entry
    uint32_t nXLucentTris;  // translucent triangles past the queue
    uint32_t nClipVertices; // clipped triangles past the clipped-vertex pool or the scratch area
    uint32_t nMPPolys;      // multi-pass triangles past the records
    uint32_t nKinGroups;    // kin groups past the transform cache
    uint32_t nGlowCards;    // glow cards past the glow vertex heap
} Mesh3dDropCounts_t;

extern Mesh3dDropCounts_t Mesh3d_Dropped;
extern Mesh3dVtxCache_t* Mesh3d_pVtxCache;
extern float (*Mesh3d_pVlCache)[4];
extern uint32_t Mesh3d_nNextAvailVtxCacheIndex, Mesh3d_nNextAvailVlCacheIndex;
extern Mesh3dXLucentTri_t mesh3d_XLucentTris[MESH3D_MAX_XLUCENT_TRIS];
extern Mesh3dXLucentTri_t* mesh3d_curXLucentTri;
extern Mesh3dMPPolyInfo_t mesh3d_MPPolyInfo[MESH3D_MAX_MP_POLYS];
extern Mesh3dMPPolyInfo_t* mesh3d_curMPPolyInfo;
// Set by effect modules around their own draws; the clipper copies them into each translucent record.
extern int16_t mesh3d_AssignMaterialStatePreset;
extern uint32_t Mesh3d_nXLucentFlags;
extern uint16_t Mesh3d_nXLucentDepthBias; // the depth-bias value of MESH3D_XLUCENT_OWN_BIAS

// Allocates the caches from system memory and sets the lighting defaults and the built-in translucent
// states; 1, or 0 when memory is short.
int mesh3d_ModuleInit(void);
// At each mode change: forgets the presets registered since the first mode change. Presets registered while
// the program starts (engine and game modules) live as long as the engine and keep their indexes.
void mesh3d_Reset(void);
// The same as mesh3d_Reset.
void mesh3d_ReleasePresets(void);
// Registers a render state that must stay valid; its index 0..15, or MESH3D_NO_PRESET when the table is full.
int mesh3d_RegisterPreset(MaterialState_t* state);
// The registered state of an index, or NULL.
MaterialState_t* mesh3d_GetPreset(int index);
// Cache key, last frame and both next-free indexes to 0.
void mesh3d_ResetCache(void);
// The alpha-light colour word from (red, green, blue) x scale, each 0..1; the previous word.
uint32_t mesh3d_SetAlphaLightColor(float red, float green, float blue, float scale);
// -1 when the bound is culled by a side plane of mask (bits 0..3), else the planes it still crosses.
int mesh3d_TestBoundWithFrustum(const Mesh3dBound_t* bound, int mask);
// The level of detail to draw for the camera's distance; level (may be NULL) receives the steps taken.
Mesh3d_t* mesh3d_DetermineLod(Mesh3d_t* mesh, int* level);
// Draws the level of detail of the mesh, as a shadow receiver for this call when receiver is set.
int mesh3d_DrawWithLod(Mesh3d_t* mesh, int mask, int flags, int receiver);
// Draws the mesh: -1 when culled, else the mesh's crossed planes. flags enables the alpha-lit mode.
int mesh3d_Draw(Mesh3d_t* mesh, int mask, int flags);
// Draws one group (the world's terrain mesh as a shadow receiver): -1 culled, else 0.
int mesh3d_DrawGroup(Mesh3d_t* mesh, Mesh3dGrpDef_t* group, int mask, int flags);
// Draws a group the caller tested; mask holds the planes its triangles may still cross. Returns mask.
int mesh3d_DrawGroup_NoFrustumTest(Mesh3d_t* mesh, Mesh3dGrpDef_t* group, int mask, int flags);
// Clips three vertex-cache entries (camera position, s, t and lit colour) to the planes of mask, projects
// and draws them, or queues them when the current material is translucent.
void mesh3d_ClipTriToFrustumAndDraw(Mesh3dVtxCache_t* vertices[3], int mask);
// Projects an entry's camera-space position into its board vertex (x, y snapped to 1/16 pixel, oow held to
// the board's range).
void mesh3d_ProjectVertex(Mesh3dVtxCache_t* entry);
// The material the next clipped or queued triangles belong to (texture and translucency), with its flags.
void mesh3d_SetCurrentMaterial(const Mesh3dMtlDef_t* mtl);
// Queues a projected triangle for the translucent pass with the current material, a preset (-1 none),
// translucent flags and a depth-bias value; 0 when the queue is full (the triangle is dropped and counted).
int mesh3d_QueueXLucentTri(GrVertex* a, GrVertex* b, GrVertex* c, int preset, uint32_t flags, uint16_t bias);
// A vertex that lives until the end of the frame (for translucent triangles made by clipping); NULL when
// the pool is used up.
Mesh3dVtxCache_t* mesh3d_AllocClippedVertex(void);
// Empties the translucent queue, the clipped-vertex pool and the bins.
void mesh3d_BeginXLucent(void);
// Draws the queued translucent triangles, far bins first, each bin in queue order.
void mesh3d_EndXLucent(void);
// Draws a kin mesh: group 0 a skin shared by the parts in shares, groups 1.. each posed by its part.
int temp3d_DrawKinShared(Mesh3d_t* mesh, int mask, int flags, const Mesh3dKinShareList_t* shares,
                         Mesh3dKinPart_t* const* parts);
// Rewinds the multi-pass records.
void mesh3d_SetSpherical(void);
// Transforms, lights and culls the group like a draw, appending a multi-pass record per visible triangle.
int mesh3d_DrawGroupMP_NoFrustumTest(Mesh3d_t* mesh, Mesh3dGrpDef_t* group, int mask, int flags);
// Stores the material filter mode; nothing reads it.
void mesh3d_SetMaterialFilterMode(int mode);
// Stores the ortho-effects colour, scale and flag; nothing reads them.
void mesh3d_SetOrthoEffects(float red, float green, float blue, float scale, int flag);
// Debugging aid: the screen outline of a world-space sphere.
void mesh3d_DrawProjectedSphere(const Vec3_t* centre, float radius, uint16_t colour);

// ---- Vertex lighting ----

#define MESH3D_MAX_LIGHTS 50 // lights on the stack, every frame's together

// An ambient term (nine words): intensity; colour; effects level; colour x intensity; the effects level's
// alpha word (trunc(effects x 255) << 24).
typedef struct Mesh3dAmbient_s
{
    float fIntensity;
    RGBf_t Color;
    float fEffects;
    RGBf_t Scaled;
    uint32_t nAlphaWord;
} Mesh3dAmbient_t;

extern Mesh3dAmbient_t mesh3d_Ambient;
extern Mesh3dAmbient_t mesh3d_Ambient2; // the second ambient term (its effects fields unused)
// The material of the triangles being lit (its flags and shininess); NULL lights as a plain material.
extern const Mesh3dMtlDef_t* Mesh3d_pCurrentMaterial;

// Sets the ambient colour (red, green, blue) and intensity.
void mesh3d_SetAmbientLight(float red, float green, float blue, float intensity);
// Sets the second ambient term's colour (red, green, blue) and intensity.
void mesh3d_SetAmbientLight2(float red, float green, float blue, float intensity);
// The effects level 0..1 and its alpha word.
void mesh3d_SetAmbientEffects(float level);
// Copies the nine words of the ambient term out.
void mesh3d_GetAmbientLightState(Mesh3dAmbient_t* out);
// Copies the nine words of the ambient term in.
void mesh3d_SetAmbientLightState(const Mesh3dAmbient_t* in);
// Copies the nine words of the second ambient term out.
void mesh3d_GetAmbientLightState2(Mesh3dAmbient_t* out);
// Copies the nine words of the second ambient term in.
void mesh3d_SetAmbientLightState2(const Mesh3dAmbient_t* in);
// Sets the white term every vertex starts from.
void mesh3d_SetWhiteSat(float value);
// The white term every vertex starts from.
float mesh3d_GetWhiteSat(void);
// Sets the factor of spot lights' incidence.
void mesh3d_SetSpotAttenuationFactor(float value);
// The factor of spot lights' incidence.
float mesh3d_GetSpotAttenuationFactor(void);
// Empties the light stack: no frame, no lights.
void mesh3d_ClearLightList(void);
// A marker of the current frame (count | base << 16) for mesh3d_ReleaseLightFrame.
uint32_t mesh3d_StartLightFrame(void);
// Returns to the frame of the marker; its base.
int mesh3d_ReleaseLightFrame(uint32_t marker);
// Opens an empty frame above the current frame's lights.
void mesh3d_ClearLightFrame(void);
// Adds the light to the current frame: 1 when added or already there, and (not added, with a diagnostic)
// when the light's type is not one of LIGHT_TYPE_*; 0 when the stack is full (with a diagnostic).
int mesh3d_AddLight(Light_t* light);
// Gathers the frame's lights that reach the group (mesh and group may be NULL: a world-space point) into
// the lists the vertex lighting reads; the frame's light count.
int mesh3d_BuildGroupLightList(const Mesh3d_t* mesh, const Mesh3dGrpDef_t* group);
// Culls the active positional lights against a bound of the mesh (again when forced, else once per mesh and
// transform).
void mesh3d_IntersectPosLightListWithBound(const Mesh3d_t* mesh, const Mesh3dBound_t* bound, int forced);
// Lights one model-space vertex with its lighting record and normal into the board vertex's r, g, b
// (colour) and a (white term), 0..255.
void mesh3d_ComputeVtxLighting(const Mesh3dGrpDef_t* group, GrVertex* out, const Mesh3dVtxDef_t* vertex,
                               const Mesh3dVlDef_t* vertexLight, const Mesh3dVnDef_t* normal);
// How strongly a point facing a direction is lit: blue, green, red and the white term, each 0..1. The
// direction is normalised first; the Unitized form takes a unit normal.
void mesh3d_LightSensor(const Vec3_t* point, const Vec3_t* direction, float out[4], int modelIsWorld);
// mesh3d_LightSensor for a direction that is already a unit normal.
void mesh3d_LightSensorUnitized(const Vec3_t* point, const Vec3_t* unitNormal, float out[4],
                                int modelIsWorld);
// How strongly a world-space point is lit, whatever it faces.
void mesh3d_LightSensorPoint(const Vec3_t* point, float out[4]);

// ---- Utilities ----

// A free-standing mesh cut from the group with nID groupId, re-centred on the group's bound centre (written
// to offset when not NULL), from system memory; with withLods the same group of each lower level is cut
// and chained. spheres, when not NULL, is a u16 count and that many collision-sphere ids to carry over.
// NULL when there is no such group, the group's indexes exceed the cut's tables or memory is short.
Mesh3d_t* mesh3d_MakeFreeMeshFromGroup(const Mesh3d_t* mesh, int groupId, int withLods, Vec3_t* offset,
                                       const uint16_t* spheres);
// The unit normals of the faces the mesh can rest on: outside triangles grouped by normal within tolerance,
// kept when their share of the outside area is at least minFraction. NULL (count 0) when there is none or
// memory is short; the array comes from system memory.
Vec3_t* mesh3d_BuildRestingSurfaceList(const Mesh3d_t* mesh, float tolerance, float minFraction, int* count);
// 1 when the triangle faces away from the model origin and no vertex of the mesh lies in front of its plane.
int mesh3d_IsTriAnOutsideTri(const Mesh3d_t* mesh, const Mesh3dTriDef_t* tri);
// The area of the triangle.
float mesh3d_AreaOfPolygon(const Mesh3d_t* mesh, const Mesh3dTriDef_t* tri);
// The box of a bound: from its points (grown from the origin) when it has 4 or more, else +-radius/sqrt(2).
void mesh3d_FindMinMaxPtsOfBoundingBox(const Mesh3dBound_t* bound, Vec3_t* max, Vec3_t* min);

static_assert(sizeof(Mesh3dBound_t) == 116, "a bound is 116 bytes");
static_assert(sizeof(Mesh3dGrpDef_t) == 196, "a group is 196 bytes");
static_assert(sizeof(Mesh3dTlDef_t) == 12, "a triangle list is 12 bytes");
static_assert(sizeof(Mesh3dTriDef_t) == 48, "a triangle is 48 bytes");
static_assert(sizeof(Mesh3dMtlDef_t) == 44, "a material is 44 bytes");
static_assert(sizeof(Mesh3dVtxDef_t) == 24, "a vertex is 24 bytes");
static_assert(sizeof(Mesh3dVlDef_t) == 24, "a vertex-lighting record is 24 bytes");
static_assert(sizeof(Mesh3dLightDef_t) == 60, "a mesh light is 60 bytes");
static_assert(sizeof(Mesh3dVtxCache_t) == 104, "a vertex-cache entry is 104 bytes");
static_assert(sizeof(Mesh3dXLucentTri_t) == 56, "a translucent record is 56 bytes");
static_assert(sizeof(Mesh3dMPPolyInfo_t) == 60, "a multi-pass record is 60 bytes");
static_assert(sizeof(Mesh3dKinPart_t) == 60, "a kin part is 60 bytes");
static_assert(sizeof(Mesh3d_t) == 220, "a mesh is 220 bytes");
static_assert(__builtin_offsetof(Mesh3d_t, pLowerLodMesh) == 216, "the lower level of detail sits at 216");
