// Draws meshes: caches, culling, levels of detail, material set-up, projection and clipping.
//
// Mesh drawing: the frame-keyed vertex and light caches, culling of meshes, groups and triangles against
// the side planes, levels of detail, material set-up, projection, the clipper, and presets.
#include "vornt/engine3d/mesh3d.h"
#include "vornt/sound/sound.h"

#include "vornt/engine3d/blit.h"
#include "vornt/engine3d/glcount.h"
#include "vornt/engine3d/gutil.h"
#include "vornt/engine3d/shadow.h"
#include "vornt/engine3d/mesh3d_internal.h"
#include "vornt/base/obsys.h"
#include "vornt/base/sysmem.h"
#include "vornt/engine3d/tmem.h"
#include "vornt/engine3d/viewport.h"
#include "vornt/engine3d/world.h"
#include "vornt/base/xfm.h"

#include <cstring>

// A corner counts as inside a plane only when its distance exceeds this, so one lying exactly on
// the plane is treated as outside.
#define MESH3D_CLIP_EPSILON 1e-8f
// Added to the bias level saved at the start of the group, not to the current level.
#define MESH3D_DEPTH_BIAS_RAISE 5
#define MESH3D_MAX_CLIP_POLY 8 // a triangle cut by four planes has at most seven corners

// Counts work skipped because a fixed-size store ran out: vertices, lit vertices and clipped
// triangles.
Mesh3dDropCounts_t Mesh3d_Dropped;
Mesh3dVtxCache_t* Mesh3d_pVtxCache;
// Lit colours, each stored as b, g, r, a; _SetColour reads them back in that order.
float (*Mesh3d_pVlCache)[4];
// Besides naming the next free entries, these bound which stored indices may still count as cache
// hits.
uint32_t Mesh3d_nNextAvailVtxCacheIndex, Mesh3d_nNextAvailVlCacheIndex;
static uint32_t Mesh3d_nLastFrameCounter;
int16_t mesh3d_AssignMaterialStatePreset = -1;
uint32_t Mesh3d_nXLucentFlags;
uint16_t Mesh3d_nXLucentDepthBias;
Mesh3dDrawMaterial_t Mesh3d_Current;
// Side-plane normals in model space. An element is current only if its bit was in the last mask
// given to mesh3d_SetModelPlanes and the stack top has not changed since.
Vec3_t Mesh3d_aModelPlane[4];
MaterialState_t Mesh3d_XLucentTexturedState, Mesh3d_XLucentFlatState;

static MaterialState_t* Mesh3d_apPreset[MESH3D_MAX_PRESETS];
static int Mesh3d_nPresets;
static int Mesh3d_nKeptPresets = -1; // presets kept across mode changes; -1 until the first mode change

// The top byte stays zero so that the ambient alpha word can be OR-ed in.
static uint32_t Mesh3d_nAlphaLightColor = 0x00FFFFFF;
// There is one saved level, not a stack, so mesh3d_BeginGroupDraw and mesh3d_EndGroupDraw pairs
// must not nest.
static int Mesh3d_nSavedDepthBias, Mesh3d_bRaisedBias;
static int Mesh3d_bReceiver; // the group being drawn receives shadows
static int Mesh3d_nFilterMode = 2;
static float Mesh3d_afOrthoEffects[4] = {1.0f, 1.0f, 1.0f, 1.0f};
static int Mesh3d_bOrthoEffects;

// Reused from the start for each clipped opaque triangle, which is drawn before the next one is
// clipped.
static Mesh3dVtxCache_t Mesh3d_aClipScratch[MESH3D_CLIP_SCRATCH];

// ---- Start-up, presets ----

static void _BuildXLucentStates(void)
{
    MaterialState_t* t = material_SetStateToDefaults(&Mesh3d_XLucentTexturedState);
    t->nAlphaTestReference = 1;
    t->pTexture = NULL;
    // Copied once the textured state is complete, so the two differ only in taking colour and
    // alpha from the constant.
    Mesh3d_XLucentFlatState = *t;
    Mesh3d_XLucentFlatState.nColorOther = GR_COMBINE_OTHER_CONSTANT;
    Mesh3d_XLucentFlatState.nAlphaOther = GR_COMBINE_OTHER_CONSTANT;
}

// Returns 0 if either cache cannot be allocated, in which case none of the lighting, preset or
// translucency defaults below are set.
int mesh3d_ModuleInit(void)
{
    Obsys_Hooks.pfnFixupMesh = mesh3d_FixupLoadedMesh;
    Sound_Hooks.pfnDrawSphere = mesh3d_DrawProjectedSphere;
    Mesh3d_pVtxCache = (Mesh3dVtxCache_t*)sysmem_fSafeAlloc(MESH3D_VTX_CACHE_SIZE * sizeof(Mesh3dVtxCache_t));
    Mesh3d_pVlCache = (float(*)[4])sysmem_fSafeAlloc(MESH3D_VL_CACHE_SIZE * sizeof(float[4]));
    if (!Mesh3d_pVtxCache || !Mesh3d_pVlCache)
        return 0;
    Mesh3d_pfnPrint(
        "Allocated %i bytes for mesh3d caches.\n",
        (int)(MESH3D_VTX_CACHE_SIZE * sizeof(Mesh3dVtxCache_t) + MESH3D_VL_CACHE_SIZE * sizeof(float[4])));
    mesh3d_ResetCache();
    memset(&Mesh3d_Dropped, 0, sizeof Mesh3d_Dropped);
    mesh3d_ClearLightList();
    mesh3d_SetSpotAttenuationFactor(5.0f);
    mesh3d_SetWhiteSat(0.0f);
    mesh3d_SetAmbientLight(1.0f, 1.0f, 1.0f, 1.0f);
    mesh3d_SetAmbientLight2(0.0f, 0.0f, 0.0f, 0.0f);
    mesh3d_SetAmbientEffects(1.0f);
    mesh3d_SetAlphaLightColor(1.0f, 1.0f, 1.0f, 1.0f);
    mesh3d_AssignMaterialStatePreset = -1;
    Mesh3d_nXLucentFlags = 0;
    Mesh3d_nXLucentDepthBias = 0;
    Mesh3d_nPresets = 0;
    Mesh3d_nKeptPresets = -1;
    _BuildXLucentStates();
    mesh3d_BeginXLucent();
    return 1;
}

// With 3 presets registered before the first call, that call clears nothing and fixes the kept
// count at 3. If two more then take slots 3 and 4, the next call clears them and those indices are
// handed out again, so an index from after the first call must not be used past the next one.
void mesh3d_Reset(void)
{
    // The first mode change seals the presets registered while the program started (lights, shadows,
    // weather): their owners register them once, so they keep their slots for the engine's life.
    if (Mesh3d_nKeptPresets < 0)
        Mesh3d_nKeptPresets = Mesh3d_nPresets;
    for (int i = Mesh3d_nKeptPresets; i < Mesh3d_nPresets; i++)
        Mesh3d_apPreset[i] = NULL;
    Mesh3d_nPresets = Mesh3d_nKeptPresets;
}

// If this is the first call to reach mesh3d_Reset, it seals the presets registered so far just as
// a mode change would.
void mesh3d_ReleasePresets(void)
{
    mesh3d_Reset();
}

// Keeps the pointer, not a copy, so the state must outlive its slot. A NULL state or a full table
// gives MESH3D_NO_PRESET.
int mesh3d_RegisterPreset(MaterialState_t* state)
{
    if (Mesh3d_nPresets >= MESH3D_MAX_PRESETS || !state)
        return MESH3D_NO_PRESET;
    Mesh3d_apPreset[Mesh3d_nPresets] = state;
    return Mesh3d_nPresets++;
}

// A negative index yields NULL, so the -1 that stands for no preset can be passed straight in.
MaterialState_t* mesh3d_GetPreset(int index)
{
    return index >= 0 && index < Mesh3d_nPresets ? Mesh3d_apPreset[index] : NULL;
}

// With both next-free indices at 0, no index stored in a vertex passes the hit test until new
// entries are handed out, whatever key it carries.
void mesh3d_ResetCache(void)
{
    Mesh3d_nCacheKey = 0;
    Mesh3d_nLastFrameCounter = 0;
    Mesh3d_nNextAvailVtxCacheIndex = 0;
    Mesh3d_nNextAvailVlCacheIndex = 0;
}

static uint32_t _Byte255(float v)
{
    // Out-of-range input is clamped: -0.2 gives -51 and becomes 0, while 1.5 gives about 382 and
    // becomes 255.
    int i = xmath_Trunc(v * 255.0f);
    return i < 0 ? 0u : i > 255 ? 255u : (uint32_t)i;
}

// Packs red, green and blue from the high byte to the low one, and returns the word that was in
// force before. Four ones give 0x00FFFFFF, the starting value.
uint32_t mesh3d_SetAlphaLightColor(float red, float green, float blue, float scale)
{
    uint32_t previous = Mesh3d_nAlphaLightColor;
    Mesh3d_nAlphaLightColor =
        _Byte255(scale * red) << 16 | _Byte255(scale * green) << 8 | _Byte255(scale * blue);
    return previous;
}

void mesh3d_SetMaterialFilterMode(int mode)
{
    Mesh3d_nFilterMode = mode;
}

void mesh3d_SetOrthoEffects(float red, float green, float blue, float scale, int flag)
{
    Mesh3d_afOrthoEffects[0] = red;
    Mesh3d_afOrthoEffects[1] = green;
    Mesh3d_afOrthoEffects[2] = blue;
    Mesh3d_afOrthoEffects[3] = scale;
    Mesh3d_bOrthoEffects = flag;
}

// ---- Culling ----

static float _Dot(const Vec3_t* a, const Vec3_t* b)
{
    return a->p[0] * b->p[0] + a->p[1] * b->p[1] + a->p[2] * b->p[2];
}

// The camera position in model space.
static const Vec3_t* _Eye(void)
{
    // Row 3 of the inverse is its translation, which is where the camera-space origin lands in
    // model space.
    return (const Vec3_t*)Xfm_pStackTop->inv[3];
}

// Signed distance of p outside the model-space plane: n . (eye - p).
static float _Outside(int plane, const Vec3_t* p)
{
    // The side planes pass through the eye, so one point on each is known without storing a plane
    // distance. The sign is opposite to _ClipToPlane, where a positive distance means inside.
    const Vec3_t* e = _Eye();
    const Vec3_t* n = &Mesh3d_aModelPlane[plane];
    return n->p[0] * (e->p[0] - p->p[0]) + n->p[1] * (e->p[1] - p->p[1]) + n->p[2] * (e->p[2] - p->p[2]);
}

// Call this after the stack top is set and before _Outside is used. Planes missing from the mask
// keep their old normals, so later tests must stay within the same mask.
void mesh3d_SetModelPlanes(int mask)
{
    const Xfm_t* top = Xfm_pStackTop;
    for (int i = 0; i < 4; i++)
    {
        if (!(mask & (1 << i)))
            continue;
        const Vec3_t* n = &Viewport_rect_norm[i];
        // Multiplying by fScale undoes the shrinking in the inverse rows: at scale 2 the rows have
        // length 0.5, and the product has length 1 again. Distances from _Outside can then be
        // compared directly with model-space radii.
        for (int a = 0; a < 3; a++)
            Mesh3d_aModelPlane[i].p[a] =
                (n->p[0] * top->inv[0][a] + n->p[1] * top->inv[1][a] + n->p[2] * top->inv[2][a]) *
                top->fScale;
    }
}

// Returns -1 when the bound is wholly outside one plane, 0 when it is inside all tested planes,
// and otherwise the bits of the planes it crosses. Callers pass the result down as the next mask,
// so groups and triangles skip planes already cleared.
int mesh3d_TestBoundWithFrustum(const Mesh3dBound_t* bound, int mask)
{
    mask &= MESH3D_ALL_PLANES;
    mesh3d_SetModelPlanes(mask);
    int crossed = 0;
    for (int i = 0; i < 4; i++)
    {
        if (!(mask & (1 << i)))
            continue;
        // With radius 2, a distance of 3 rejects the bound, 1 marks the plane as crossed, and -3
        // clears it.
        float d = _Outside(i, &bound->BoundCenter);
        if (d > bound->fBoundRadius)
            return -1;
        if (d >= -bound->fBoundRadius)
            crossed |= 1 << i;
    }
    if (!crossed)
        return 0;
    uint32_t points = bound->nNumBoundPoints;
    // Without a usable point list the looser sphere result stands, which costs extra tests further
    // down but loses no geometry.
    if (points == 0 || points > MESH3D_MAX_BOUND_POINTS)
        return crossed;
    int result = 0;
    for (int i = 0; i < 4; i++)
    {
        if (!(crossed & (1 << i)))
            continue;
        // The points refine the sphere result. With 8 points, all 8 outside one plane rejects the
        // bound, 3 outside keeps the plane's bit, and none outside drops it. This holds only if
        // the points enclose the geometry.
        uint32_t outside = 0;
        for (uint32_t k = 0; k < points; k++)
            outside += _Outside(i, &bound->aBoundPoints[k]) > 0.0f;
        if (outside == points)
            return -1;
        if (outside)
            result |= 1 << i;
    }
    return result;
}

// Returns 1 when the triangle lies wholly outside a plane. Otherwise it clears from the mask each
// plane that needs no clipping, so the mask must be the triangle's own copy; on rejection it may
// be left partly reduced.
int mesh3d_CullTriangle(const Mesh3d_t* mesh, const Mesh3dTriDef_t* tri, int* mask)
{
    for (int i = 0; i < 4 && *mask; i++)
    {
        if (!(*mask & (1 << i)))
            continue;
        float d = _Outside(i, &tri->BoundCenter);
        if (d > tri->fBoundRadius)
            return 1;
        if (d < -tri->fBoundRadius)
        {
            *mask &= ~(1 << i);
            continue;
        }
        // The sphere straddles the plane, so the corners decide: three outside rejects, none
        // outside clears the bit, and one or two leave it set for the clipper.
        int outside = 0;
        for (int c = 0; c < 3; c++)
            outside += _Outside(i, &mesh->pVtx[tri->TriVtx[c].nVtxIndex].Point) > 0.0f;
        if (outside == 3)
            return 1;
        if (outside == 0)
            *mask &= ~(1 << i);
    }
    return 0;
}

// The back-face test comes first as it needs one dot product and leaves the mask alone. A zero
// mask skips the plane tests altogether.
int mesh3d_TriangleSurvives(const Mesh3d_t* mesh, const Mesh3dTriDef_t* tri, int cull, int* mask)
{
    return !(cull && mesh3d_IsBackFace(mesh, tri)) && !(*mask && mesh3d_CullTriangle(mesh, tri, mask));
}

int mesh3d_IsBackFace(const Mesh3d_t* mesh, const Mesh3dTriDef_t* tri)
{
    // Both the eye and the face normal are in model space, so no vertex is transformed yet. Corner
    // 0 can stand for the whole face because all corners share its plane, and an edge-on face,
    // with a product of 0, is kept.
    const Vec3_t* e = _Eye();
    const Vec3_t* p = &mesh->pVtx[tri->TriVtx[0].nVtxIndex].Point;
    Vec3_t d = {{e->p[0] - p->p[0], e->p[1] - p->p[1], e->p[2] - p->p[2]}};
    return _Dot(&d, &tri->FaceUnitNorm) < 0.0f;
}

// Each mesh holds the squared distance beyond which its lower level takes over. With 100 on the
// first and 400 on the second, an eye 15 units away gives 225 and stops at the second, level 1.
Mesh3d_t* mesh3d_DetermineLod(Mesh3d_t* mesh, int* level)
{
    const Vec3_t* e = _Eye();
    float d2 = _Dot(e, e);
    int steps = 0;
    // The step limit also ends the walk if a chain links back on itself.
    while (mesh->pLowerLodMesh && d2 > mesh->fSwitchInCamDist2 && steps < MESH3D_MAX_LOD_CHAIN)
    {
        mesh = mesh->pLowerLodMesh;
        steps++;
    }
    if (level)
        *level = steps;
    return mesh;
}

// ---- Caches ----

void mesh3d_StartGroupCaches(Mesh3dGrpDef_t* group)
{
    // A new frame empties both caches, and the new key makes entries from the last frame miss.
    if (Gameloop_nFrameCounter != Mesh3d_nLastFrameCounter)
    {
        Mesh3d_nNextAvailVtxCacheIndex = 0;
        Mesh3d_nNextAvailVlCacheIndex = 0;
        Mesh3d_nCacheKey++;
        Mesh3d_nLastFrameCounter = Gameloop_nFrameCounter;
    }
    else if (group->nFrameNumLastDrawn == Gameloop_nFrameCounter)
        Mesh3d_nCacheKey++; // the same vertices under another transform
    group->nFrameNumLastDrawn = Gameloop_nFrameCounter;
}

// p x the stack top's forward part.
static void _ToCamera(Vec3_t* out, const Vec3_t* p)
{
    // Points are row vectors: rows 0 to 2 hold the axes and row 3 the translation.
    const float(*m)[3] = Xfm_pStackTop->fwd;
    for (int a = 0; a < 3; a++)
        out->p[a] = p->p[0] * m[0][a] + p->p[1] * m[1][a] + p->p[2] * m[2][a] + m[3][a];
}

Mesh3dVtxCache_t* mesh3d_CacheVertex(Mesh3dVtxDef_t* vertex)
{
    // An index from an earlier frame is never trusted beyond the entries handed out in this one.
    if (vertex->nVtxCacheKey == Mesh3d_nCacheKey && vertex->nVtxCacheIndex < Mesh3d_nNextAvailVtxCacheIndex)
        return &Mesh3d_pVtxCache[vertex->nVtxCacheIndex];
    // A full cache is counted and reported as NULL, and mesh3d_PrepareCorners then drops the
    // triangle.
    if (Mesh3d_nNextAvailVtxCacheIndex >= MESH3D_VTX_CACHE_SIZE)
    {
        Mesh3d_Dropped.nVertices++;
        return NULL;
    }
    uint32_t index = Mesh3d_nNextAvailVtxCacheIndex++;
    Mesh3dVtxCache_t* e = &Mesh3d_pVtxCache[index];
    _ToCamera(&e->CamPos, &vertex->Point);
    // Vtx.z serves as a flag: 1 means that only CamPos is valid, and mesh3d_ProjectVertex sets it
    // to 0.
    e->Vtx.z = 1.0f; // not projected
    vertex->nVtxCacheKey = Mesh3d_nCacheKey;
    // The stored index has 16 bits, so MESH3D_VTX_CACHE_SIZE must not exceed 65536.
    vertex->nVtxCacheIndex = (uint16_t)index;
    return e;
}

static void _SetColour(GrVertex* v, const float c[4])
{
    v->b = c[0];
    v->g = c[1];
    v->r = c[2];
    v->a = c[3];
}

// Puts the corner's colour into the vertex's cache entry. That entry belongs to a position, while
// the colour belongs to the corner's nVlIndex, so corners sharing a position may overwrite each
// other's colour. It must therefore run for each triangle, even when mesh3d_CacheVertex found the
// position already cached.
int mesh3d_LightCorner(const Mesh3d_t* mesh, const Mesh3dGrpDef_t* group, const Mesh3dTriVtx_t* corner,
                       Mesh3dVtxCache_t* entry)
{
    Mesh3dVtxDef_t* vtx = &mesh->pVtx[corner->nVtxIndex];
    Mesh3dVlDef_t* vl = mesh->pVl ? &mesh->pVl[corner->nVlIndex] : NULL;
    if (vl && vl->nVlCacheKey == Mesh3d_nCacheKey && vl->nVlCacheIndex < Mesh3d_nNextAvailVlCacheIndex)
    {
        _SetColour(&entry->Vtx, Mesh3d_pVlCache[vl->nVlCacheIndex]);
        return 1;
    }
    GrVertex* out = &entry->Vtx;
    if (Mesh3d_Current.nFlags & MESH3D_MTL_FULL_BRIGHT)
    {
        // The colour combine multiplies by the iterated colour and adds the iterated alpha, so 255
        // and 0 leave the material's own colour unchanged.
        out->r = out->g = out->b = 255.0f;
        out->a = 0.0f;
    }
    else
    {
        const Mesh3dVnDef_t* vn = vl && mesh->pVn ? &mesh->pVn[vl->nVnIndex] : NULL;
        mesh3d_ComputeVtxLighting(group, out, vtx, vl, vn);
    }
    // Without pVl there is nowhere to note a cache slot, so such a mesh is lit afresh at each
    // corner.
    if (!vl)
        return 1;
    if (Mesh3d_nNextAvailVlCacheIndex >= MESH3D_VL_CACHE_SIZE)
    {
        // The colour has been computed, but returning 0 still makes the caller drop the triangle.
        Mesh3d_Dropped.nLitVertices++;
        return 0;
    }
    uint32_t index = Mesh3d_nNextAvailVlCacheIndex++;
    float* c = Mesh3d_pVlCache[index];
    c[0] = out->b, c[1] = out->g, c[2] = out->r, c[3] = out->a;
    vl->nVlCacheKey = Mesh3d_nCacheKey;
    vl->nVlCacheIndex = (uint16_t)index;
    return 1;
}

// ---- Materials ----

void mesh3d_SetCurrentMaterial(const Mesh3dMtlDef_t* mtl)
{
    // Only records the material and accepts NULL; render state is left to mesh3d_SetMaterial.
    // pTexDef is set only for textured materials, so later code can test that pointer alone.
    Mesh3d_Current.pMtl = mtl;
    Mesh3d_Current.nFlags = mtl ? mtl->nFlags : 0;
    Mesh3d_Current.pTexDef = mtl && (mtl->nFlags & MESH3D_MTL_TEXTURED) ? mtl->pTexDef : NULL;
    Mesh3d_Current.bXLucent = (Mesh3d_Current.nFlags & MESH3D_MTL_XLUCENT) != 0;
    Mesh3d_pCurrentMaterial = mtl;
}

// Must be paired with mesh3d_EndGroupDraw, which undoes the pushed material state and any raised
// depth bias.
void mesh3d_BeginGroupDraw(Mesh3d_t* mesh, Mesh3dGrpDef_t* group, int mask, int receiver)
{
    mesh3d_StartGroupCaches(group);
    if (receiver)
        shadow_InitReceiverGroup(group);
    Mesh3d_nSavedDepthBias = gutil_GetDepthBiasLevel();
    Mesh3d_bRaisedBias = 0;
    material_PushState();
    material_Defaults();
    mesh3d_BuildGroupLightList(mesh, group);
    // Set again here because callers can reach the drawing code without a bound test under the
    // current transform.
    mesh3d_SetModelPlanes(mask);
}

void mesh3d_EndGroupDraw(void)
{
    material_PopState(1);
    // Restores the level even when the last material in the group left it raised.
    gutil_SetDepthBiasLevel(Mesh3d_nSavedDepthBias);
    Mesh3d_bRaisedBias = 0;
}

// The ARGB word of a 0..1 colour, its alpha scaled.
static uint32_t _ColourWord(const ARGBf_t* c, float alphaScale)
{
    ARGBf_t b = {c->b * 255.0f, c->g * 255.0f, c->r * 255.0f, c->a * 255.0f * alphaScale};
    return material_ARGBfToColor(&b);
}

void mesh3d_SetMaterial(const Mesh3dMtlDef_t* mtl)
{
    if (mtl->nFlags & MESH3D_MTL_DEPTH_BIAS)
    {
        // The raise is taken from the saved level, so 2 becomes 7, and the flag avoids setting it
        // again while biased materials follow one another.
        if (!Mesh3d_bRaisedBias)
            gutil_SetDepthBiasLevel(Mesh3d_nSavedDepthBias + MESH3D_DEPTH_BIAS_RAISE);
        Mesh3d_bRaisedBias = 1;
    }
    else if (Mesh3d_bRaisedBias)
    {
        gutil_SetDepthBiasLevel(Mesh3d_nSavedDepthBias);
        Mesh3d_bRaisedBias = 0;
    }
    const float effects = mesh3d_Ambient.fEffects;
    if (!(mtl->nFlags & MESH3D_MTL_TEXTURED) || !mtl->pTexDef)
    {
        // An untextured material uses the constant colour where a textured one uses the texel, and
        // its alpha already includes the ambient effects factor.
        material_ConstantColorValue(_ColourWord(&mtl->ConstColor, effects));
        material_ColorCombine(GR_COMBINE_FUNCTION_SCALE_OTHER_ADD_LOCAL_ALPHA, GR_COMBINE_FACTOR_LOCAL,
                              GR_COMBINE_LOCAL_ITERATED, GR_COMBINE_OTHER_CONSTANT, FXFALSE);
        material_AlphaCombine(GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_ONE,
                              GR_COMBINE_LOCAL_ITERATED, GR_COMBINE_OTHER_CONSTANT, FXFALSE);
        return;
    }
    TexDef_t* tex = mtl->pTexDef;
    tmem_Select(tex);
    tmem_SetTileMode(tex, (mtl->nFlags & MESH3D_MTL_REPEAT_S) != 0, (mtl->nFlags & MESH3D_MTL_REPEAT_T) != 0);
    // ARGB_1555 alpha is either 0 or 255, so 250 separates the two sharply. Once effects scale
    // alpha down, even a solid texel would fall below that (0.5 gives about 127), so the reference
    // drops to 1.
    material_AlphaTestReferenceValue(effects == 1.0f && tex->TexInfo.format == GR_TEXFMT_ARGB_1555 ? 250 : 1);
    material_ColorCombine(GR_COMBINE_FUNCTION_SCALE_OTHER_ADD_LOCAL_ALPHA, GR_COMBINE_FACTOR_LOCAL,
                          GR_COMBINE_LOCAL_ITERATED, GR_COMBINE_OTHER_TEXTURE, FXFALSE);
    // For alpha-lit materials the texture alpha selects lighting and is kept out of the output
    // alpha. At full effects, the zero function with its result inverted gives a constant 255.
    const int alphaLit = (mtl->nFlags & MESH3D_MTL_ALPHA_LIT) != 0;
    if (effects != 1.0f)
    {
        material_ConstantColorValue(alphaLit ? Mesh3d_nAlphaLightColor | mesh3d_Ambient.nAlphaWord
                                             : 0x00FFFFFFu | mesh3d_Ambient.nAlphaWord);
        material_AlphaCombine(GR_COMBINE_FUNCTION_SCALE_OTHER,
                              alphaLit ? GR_COMBINE_FACTOR_ONE : GR_COMBINE_FACTOR_TEXTURE_ALPHA,
                              GR_COMBINE_LOCAL_ITERATED, GR_COMBINE_OTHER_CONSTANT, alphaLit);
    }
    else if (alphaLit)
        material_AlphaCombine(GR_COMBINE_FUNCTION_ZERO, GR_COMBINE_FACTOR_ONE, GR_COMBINE_LOCAL_ITERATED,
                              GR_COMBINE_OTHER_TEXTURE, FXTRUE);
    else
        material_AlphaCombine(GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_ONE,
                              GR_COMBINE_LOCAL_ITERATED, GR_COMBINE_OTHER_TEXTURE, FXFALSE);
}

// ---- Projection and clipping ----

void mesh3d_ProjectVertex(Mesh3dVtxCache_t* e)
{
    // CamPos z must not be zero; clipping or culling has to come first.
    float oow = Viewport_f3DfxDepthConst1 / e->CamPos.p[2];
    float g = oow * Viewport_f3DfxDepthConst3;
    // Snaps to sixteenths of a pixel: 100.3 becomes 1605.3, is cut to 1605 and gives 100.3125.
    // Vertices at nearly the same place thus land on the same screen point.
    e->Vtx.x = (float)xmath_Trunc(16.0f * (g * e->CamPos.p[0] - Viewport_frustum_limit[0]) + 0.5f) / 16.0f;
    e->Vtx.y = (float)xmath_Trunc(16.0f * (g * e->CamPos.p[1] - Viewport_frustum_limit[2]) + 0.5f) / 16.0f;
    // Only the stored value is clamped; x and y above use the exact one.
    e->Vtx.oow = oow < GUTIL_OOW_MIN ? GUTIL_OOW_MIN : oow > 1.0f ? 1.0f : oow;
    e->Vtx.z = 0.0f;
}

// Needs v->oow, so the vertex must be projected first. Glide interpolates s/w and t/w across the
// triangle and divides by 1/w at each pixel for correct perspective.
void mesh3d_SetTexCoords(GrVertex* v, float s, float t)
{
    v->tmuvtx[0].sow = v->tmuvtx[1].sow = s * v->oow;
    v->tmuvtx[0].tow = v->tmuvtx[1].tow = t * v->oow;
}

const Mesh3dTcDef_t* mesh3d_CornerCoord(const Mesh3d_t* mesh, const Mesh3dTriVtx_t* corner)
{
    static const Mesh3dTcDef_t zero = {0.0f, 0.0f};
    return mesh->pTc ? &mesh->pTc[corner->nTcIndex] : &zero;
}

// A new vertex for the clipper: from the translucent pool for translucent triangles (they live until the
// end of the frame), else from the scratch area of this triangle.
static Mesh3dVtxCache_t* _ClipVertex(int* scratchUsed);

// The entry between a (inside, distance da) and b (distance db) where the edge meets the plane.
static void _Interpolate(Mesh3dVtxCache_t* out, const Mesh3dVtxCache_t* a, const Mesh3dVtxCache_t* b,
                         float da, float db)
{
    // With da = 3 and db = -1, k is 0.75. The formula also holds when a is the outside end: -1 and
    // 3 give 0.25. The ends lie on different sides of the epsilon, so the divisor is not zero.
    float k = da / (da - db);
    // The loop below runs on from CamPos into the fields after it, so reordering Mesh3dVtxCache_t
    // or inserting a field there breaks the blend.
    const float* pa = &a->CamPos.p[0];
    const float* pb = &b->CamPos.p[0];
    float* po = &out->CamPos.p[0];
    for (int i = 0; i < 9; i++) // position, s, t, r, g, b, a lie in a row
        po[i] = pa[i] + (pb[i] - pa[i]) * k;
}

static Mesh3dVtxCache_t* _ClipVertex(int* scratchUsed)
{
    if (Mesh3d_Current.bXLucent)
        return mesh3d_AllocClippedVertex();
    if (*scratchUsed >= MESH3D_CLIP_SCRATCH)
        return NULL;
    return &Mesh3d_aClipScratch[(*scratchUsed)++];
}

// Cuts the polygon to one camera-space plane; the new corner count, or -1 when the pool ran out.
static int _ClipToPlane(Mesh3dVtxCache_t** in, int n, Mesh3dVtxCache_t** out, const Vec3_t* plane,
                        int* scratchUsed)
{
    // Walks the edges in order, keeping inside corners and adding a vertex wherever an edge
    // changes side. With a and b inside and c outside, the output is a, b, a point on bc and a
    // point on ca. Kept corners are the original pointers, not copies.
    int m = 0;
    for (int i = 0; i < n; i++)
    {
        Mesh3dVtxCache_t *a = in[i], *b = in[(i + 1) % n];
        float da = _Dot(plane, &a->CamPos), db = _Dot(plane, &b->CamPos);
        int aIn = da - MESH3D_CLIP_EPSILON > 0.0f, bIn = db - MESH3D_CLIP_EPSILON > 0.0f;
        if (aIn)
            out[m++] = a;
        if (aIn != bIn)
        {
            Mesh3dVtxCache_t* v = _ClipVertex(scratchUsed);
            if (!v)
                return -1;
            _Interpolate(v, a, b, da, db);
            out[m++] = v;
        }
    }
    return m;
}

// For textured materials the caller must have filled in s and t on the three entries, as they are
// blended along with position and colour.
void mesh3d_ClipTriToFrustumAndDraw(Mesh3dVtxCache_t* vertices[3], int mask)
{
    Mesh3dVtxCache_t* bufA[MESH3D_MAX_CLIP_POLY];
    Mesh3dVtxCache_t* bufB[MESH3D_MAX_CLIP_POLY];
    Mesh3dVtxCache_t** poly = bufA;
    Mesh3dVtxCache_t** next = bufB;
    int n = 3, scratchUsed = 0;
    for (int i = 0; i < 3; i++)
    {
        Mesh3dVtxCache_t* v = vertices[i];
        // _Interpolate works on the fields beside CamPos, not on Vtx, so the lit colours are
        // copied there first and copied back after clipping.
        v->r = v->Vtx.r, v->g = v->Vtx.g, v->b = v->Vtx.b, v->a = v->Vtx.a;
        poly[i] = v;
    }
    for (int p = 0; p < 4; p++)
    {
        if (!(mask & (1 << p)))
            continue;
        n = _ClipToPlane(poly, n, next, &Viewport_rect_norm[p], &scratchUsed);
        if (n < 0)
        {
            Mesh3d_Dropped.nClipVertices++;
            return;
        }
        if (n < 3)
            return;
        // The output of one plane becomes the input of the next, so the two buffers trade places.
        Mesh3dVtxCache_t** t = poly;
        poly = next;
        next = t;
    }
    const int textured = Mesh3d_Current.pTexDef != NULL;
    for (int i = 0; i < n; i++)
    {
        Mesh3dVtxCache_t* v = poly[i];
        // Original corners are projected here along with the new ones, since neither is sure to
        // have screen coordinates yet.
        mesh3d_ProjectVertex(v);
        v->Vtx.r = v->r, v->Vtx.g = v->g, v->Vtx.b = v->b, v->Vtx.a = v->a;
        if (textured)
            mesh3d_SetTexCoords(&v->Vtx, v->s, v->t);
    }
    // The clipped polygon is convex, so a fan from corner 0 covers it: five corners give 0-1-2,
    // 0-2-3 and 0-3-4.
    for (int i = 1; i + 1 < n; i++)
    {
        if (Mesh3d_Current.bXLucent)
            mesh3d_QueueXLucentTri(&poly[0]->Vtx, &poly[i]->Vtx, &poly[i + 1]->Vtx,
                                   mesh3d_AssignMaterialStatePreset, Mesh3d_nXLucentFlags,
                                   Mesh3d_nXLucentDepthBias);
        else
            grDrawTriangle(&poly[0]->Vtx, &poly[i]->Vtx, &poly[i + 1]->Vtx);
    }
}

// ---- Drawing ----

void mesh3d_DrawPreparedTriangle(const Mesh3d_t* mesh, const Mesh3dTriDef_t* tri, Mesh3dVtxCache_t* e[3],
                                 int mask)
{
    const int textured = Mesh3d_Current.pTexDef != NULL;
    // A mask of 0 means that the triangle needs no clipping, so the cached entries can be
    // projected in place and drawn directly.
    if (mask)
    {
        if (textured)
            for (int c = 0; c < 3; c++)
            {
                const Mesh3dTcDef_t* tc = mesh3d_CornerCoord(mesh, &tri->TriVtx[c]);
                e[c]->s = tc->s, e[c]->t = tc->t;
            }
        mesh3d_ClipTriToFrustumAndDraw(e, mask);
        return;
    }
    for (int c = 0; c < 3; c++)
    {
        // A vertex shared by several triangles is projected only once per entry, but its texture
        // coordinates are rewritten each time, as corners sharing it may use different ones.
        if (e[c]->Vtx.z != 0.0f)
            mesh3d_ProjectVertex(e[c]);
        if (textured)
        {
            const Mesh3dTcDef_t* tc = mesh3d_CornerCoord(mesh, &tri->TriVtx[c]);
            mesh3d_SetTexCoords(&e[c]->Vtx, tc->s, tc->t);
        }
    }
    // A mesh queues its own triangles without an effect's preset or flags.
    if (Mesh3d_Current.bXLucent)
        mesh3d_QueueXLucentTri(&e[0]->Vtx, &e[1]->Vtx, &e[2]->Vtx, -1, 0, 0);
    else
        grDrawTriangle(&e[0]->Vtx, &e[1]->Vtx, &e[2]->Vtx);
}

// Returns 0 as soon as a cache runs out, and the caller then skips just this triangle.
int mesh3d_PrepareCorners(Mesh3d_t* mesh, const Mesh3dGrpDef_t* group, const Mesh3dTriDef_t* tri,
                          Mesh3dVtxCache_t* e[3])
{
    for (int c = 0; c < 3; c++)
    {
        e[c] = mesh3d_CacheVertex(&mesh->pVtx[tri->TriVtx[c].nVtxIndex]);
        if (!e[c] || !mesh3d_LightCorner(mesh, group, &tri->TriVtx[c], e[c]))
            return 0;
    }
    return 1;
}

// The mask must come from a bound test of this group or be a superset of that result, since planes
// left out are neither culled nor clipped against.
int mesh3d_DrawGroup_NoFrustumTest(Mesh3d_t* mesh, Mesh3dGrpDef_t* group, int mask, int flags)
{
    mask &= MESH3D_ALL_PLANES;
    const int receiver = Mesh3d_bReceiver;
    mesh3d_BeginGroupDraw(mesh, group, mask, receiver);
    for (uint32_t l = 0; l < group->nTlCount; l++)
    {
        const Mesh3dTlDef_t* tl = &group->pTl[l];
        mesh3d_SetCurrentMaterial(tl->pMtl);
        // Translucent triangles are only queued here, so no render state is set for them.
        if (!Mesh3d_Current.bXLucent)
            mesh3d_SetMaterial(tl->pMtl);
        const int cull = !(Mesh3d_Current.nFlags & MESH3D_MTL_TWO_SIDED);
        const int alphaLit = !Mesh3d_Current.bXLucent && flags &&
                             (Mesh3d_Current.nFlags & (MESH3D_MTL_ALPHA_LIT | MESH3D_MTL_TEXTURED)) ==
                                 (MESH3D_MTL_ALPHA_LIT | MESH3D_MTL_TEXTURED);
        if (alphaLit)
        {
            // In this Glide mode the texture's alpha chooses per pixel between the iterated light
            // and the constant colour, so the constant must hold the alpha light colour.
            material_AlphaControlsITRGBLighting(1);
            material_ConstantColorValue(Mesh3d_nAlphaLightColor | mesh3d_Ambient.nAlphaWord);
        }
        for (uint32_t t = 0; t < tl->nTriCount; t++)
        {
            const Mesh3dTriDef_t* tri = &tl->pTri[t];
            // Each triangle starts from the group's mask, as mesh3d_CullTriangle narrows the copy
            // it is given.
            int triMask = mask;
            if (!mesh3d_TriangleSurvives(mesh, tri, cull, &triMask))
                continue;
            Mesh3dVtxCache_t* e[3];
            if (!mesh3d_PrepareCorners(mesh, group, tri, e))
                continue;
            if (receiver)
                shadow_CastOnPoly(tri, triMask, e);
            mesh3d_DrawPreparedTriangle(mesh, tri, e, triMask);
        }
        // Switched off before the next list, whose material may not be alpha-lit.
        if (alphaLit)
            material_AlphaControlsITRGBLighting(0);
    }
    // Runs before the material state is popped, so state changes made through the material layer
    // do not outlast the group.
    if (receiver)
        shadow_Cast();
    mesh3d_EndGroupDraw();
    return mask;
}

// Draws a group that passed its test, as a shadow receiver when asked.
static void _DrawTestedGroup(Mesh3d_t* mesh, Mesh3dGrpDef_t* group, int mask, int flags, int receiver)
{
    if (receiver)
        shadow_InitReceiver();
    // The receiver choice reaches mesh3d_DrawGroup_NoFrustumTest through this static and is
    // cleared afterwards, so direct calls to that function draw without shadows.
    Mesh3d_bReceiver = receiver;
    mesh3d_DrawGroup_NoFrustumTest(mesh, group, mask, flags);
    Mesh3d_bReceiver = 0;
}

static int _Draw(Mesh3d_t* mesh, int mask, int flags, int receiver)
{
    int result = mesh3d_TestBoundWithFrustum(&mesh->Bound, mask);
    if (result < 0)
        return -1;
    // With a single group the mesh's own result is reused and a second bound test saved.
    if (mesh->nGrpCount == 1)
        _DrawTestedGroup(mesh, &mesh->pGrp[0], result, flags, receiver);
    else
        for (uint32_t g = 0; g < mesh->nGrpCount; g++)
        {
            int groupMask = mesh3d_TestBoundWithFrustum(&mesh->pGrp[g].Bound, result);
            if (groupMask >= 0)
                _DrawTestedGroup(mesh, &mesh->pGrp[g], groupMask, flags, receiver);
        }
    // This is the mesh's mask, returned even if each group was then culled on its own.
    return result;
}

int mesh3d_Draw(Mesh3d_t* mesh, int mask, int flags)
{
    return _Draw(mesh, mask, flags, 0);
}

// The level is chosen from the eye position at the stack top, so the mesh's transform must already
// be in place.
int mesh3d_DrawWithLod(Mesh3d_t* mesh, int mask, int flags, int receiver)
{
    return _Draw(mesh3d_DetermineLod(mesh, NULL), mask, flags, receiver);
}

int mesh3d_DrawGroup(Mesh3d_t* mesh, Mesh3dGrpDef_t* group, int mask, int flags)
{
    int groupMask = mesh3d_TestBoundWithFrustum(&group->Bound, mask);
    if (groupMask < 0)
        return -1;
    // Only groups of the world mesh receive shadows here. The NULL check keeps a missing mesh from
    // matching an unset World_pMesh.
    _DrawTestedGroup(mesh, group, groupMask, flags, mesh == World_pMesh && mesh != NULL);
    return 0;
}

void mesh3d_DrawProjectedSphere(const Vec3_t* centre, float radius, uint16_t colour)
{
    Vec3_t camera, screen;
    gutil_TransformWorldPointToCamera(&camera, centre);
    // Skips centres at or behind the camera, which also keeps the division below away from zero.
    if (camera.p[2] <= 0.0f)
        return;
    gutil_TransformCameraPointToScreen(&screen, &camera);
    // Radius 2 at depth 64 with a Viewport_zscreen of 320 gives 10 pixels. A circle whose radius
    // exceeds the screen width is not drawn.
    float r = radius * Viewport_zscreen / camera.p[2];
    if (r > Viewport_hres_f)
        return;
    blit_DrawCircle(xmath_Trunc(r), xmath_Trunc(screen.p[0]), xmath_Trunc(screen.p[1]), colour);
}
