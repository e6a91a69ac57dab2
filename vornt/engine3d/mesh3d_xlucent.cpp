// The deferred translucent triangles: a queue filled while the opaque scene draws, sorted into 1,000 depth
// bins and drawn far to near at the end of the frame.
#include "vornt/engine3d/mesh3d.h"

#include "vornt/engine3d/fog.h"
#include "vornt/engine3d/gutil.h"
#include "vornt/engine3d/mesh3d_internal.h"
#include "vornt/engine3d/tmem.h"
#include "vornt/engine3d/viewport.h"

typedef struct Mesh3dXLucentBucket_s
{
    uint32_t nFlags; // the translucent flags of its records, OR-ed
    Mesh3dXLucentTri_t* pHead;
    Mesh3dXLucentTri_t* pTail;
} Mesh3dXLucentBucket_t;

Mesh3dXLucentTri_t mesh3d_XLucentTris[MESH3D_MAX_XLUCENT_TRIS];
Mesh3dXLucentTri_t* mesh3d_curXLucentTri = mesh3d_XLucentTris;
static Mesh3dVtxCache_t mesh3d_XLucentClipped[MESH3D_MAX_XLUCENT_CLIPPED];
static Mesh3dVtxCache_t* mesh3d_curXLucentClipped = mesh3d_XLucentClipped;
static Mesh3dXLucentBucket_t mesh3d_XLucentBuckets[MESH3D_XLUCENT_BINS];

void mesh3d_BeginXLucent(void)
{
    mesh3d_curXLucentTri = mesh3d_XLucentTris;
    mesh3d_curXLucentClipped = mesh3d_XLucentClipped;
    for (Mesh3dXLucentBucket_t& b : mesh3d_XLucentBuckets)
        b = Mesh3dXLucentBucket_t{0, NULL, NULL};
}

Mesh3dVtxCache_t* mesh3d_AllocClippedVertex(void)
{
    if (mesh3d_curXLucentClipped >= mesh3d_XLucentClipped + MESH3D_MAX_XLUCENT_CLIPPED)
        return NULL;
    return mesh3d_curXLucentClipped++;
}

int mesh3d_QueueXLucentTri(GrVertex* a, GrVertex* b, GrVertex* c, int preset, uint32_t flags, uint16_t bias)
{
    if (mesh3d_curXLucentTri >= mesh3d_XLucentTris + MESH3D_MAX_XLUCENT_TRIS)
    {
        Mesh3d_Dropped.nXLucentTris++;
        return 0;
    }
    Mesh3dXLucentTri_t* r = mesh3d_curXLucentTri++;
    GrVertex* v[3] = {a, b, c};
    r->nMtlFlags = Mesh3d_Current.nFlags;
    r->nPreset = (int16_t)preset;
    r->nXLucentFlags = (uint16_t)flags;
    r->nDepthBias = bias;
    for (int i = 0; i < 3; i++)
    {
        r->apVtx[i] = v[i];
        r->afSow[i] = v[i]->tmuvtx[0].sow;
        r->afTow[i] = v[i]->tmuvtx[0].tow;
    }
    r->pNext = NULL;
    r->pMtl = Mesh3d_Current.pMtl;
    r->pTexDef = Mesh3d_Current.pTexDef;
    return 1;
}

// The depth bin of a record: 0 far .. 999 near.
static int _Bin(const Mesh3dXLucentTri_t* r)
{
    float sum = r->apVtx[0]->oow + r->apVtx[1]->oow + r->apVtx[2]->oow;
    int bin = xmath_Trunc(sum * Viewport_oneOverZfar * 131070.0f * 999.0f * 0.33333334f);
    if (bin < 0)
    {
        Mesh3d_pfnPrint("Xlucent: Bin too small..setting to 0\n");
        return 0;
    }
    return bin >= MESH3D_XLUCENT_BINS ? MESH3D_XLUCENT_BINS - 1 : bin;
}

// The render state of a record: its preset, else the built-in textured or flat state.
static MaterialState_t* _StateOf(const Mesh3dXLucentTri_t* r)
{
    MaterialState_t* preset = r->nPreset >= 0 ? mesh3d_GetPreset(r->nPreset) : NULL;
    if (preset)
        return preset;
    return r->pTexDef ? &Mesh3d_XLucentTexturedState : &Mesh3d_XLucentFlatState;
}

// Draws one record with the pass's saved depth state, fog and bias.
static void _DrawRecord(Mesh3dXLucentTri_t* r, MaterialState_t** previous, int savedZ, int fogOn,
                        int savedBias)
{
    MaterialState_t* state = _StateOf(r);
    if (state != *previous)
        material_SetState(state);
    *previous = state;
    gutil_ZbufferSetState((r->nXLucentFlags & MESH3D_XLUCENT_TEST_ONLY) ? GUTIL_ZBUFFER_TEST_ONLY : savedZ);
    if (fogOn)
        fog_Enable(!(r->nXLucentFlags & MESH3D_XLUCENT_NO_FOG));
    if (r->pTexDef)
    {
        tmem_Select(r->pTexDef);
        tmem_SetTileMode(r->pTexDef, (r->nMtlFlags & MESH3D_MTL_REPEAT_S) != 0,
                         (r->nMtlFlags & MESH3D_MTL_REPEAT_T) != 0);
    }
    else if (r->pMtl)
    {
        ARGBf_t c = r->pMtl->ConstColor;
        ARGBf_t bytes = {c.b * 255.0f, c.g * 255.0f, c.r * 255.0f, c.a * 255.0f};
        material_ConstantColorValue(material_ARGBfToColor(&bytes));
    }
    if (r->nXLucentFlags & MESH3D_XLUCENT_OWN_BIAS)
        gutil_SetDepthBiasLevel((int16_t)r->nDepthBias);
    else if (r->nMtlFlags & MESH3D_MTL_DEPTH_BIAS)
        gutil_SetDepthBiasLevel(savedBias + 5);
    else
        gutil_SetDepthBiasLevel(savedBias);
    for (int i = 0; i < 3; i++)
    {
        GrVertex* v = r->apVtx[i];
        v->tmuvtx[0].sow = v->tmuvtx[1].sow = r->afSow[i];
        v->tmuvtx[0].tow = v->tmuvtx[1].tow = r->afTow[i];
    }
    grDrawTriangle(r->apVtx[0], r->apVtx[1], r->apVtx[2]);
}

void mesh3d_EndXLucent(void)
{
    if (mesh3d_curXLucentTri == mesh3d_XLucentTris)
        return;
    for (Mesh3dXLucentTri_t* r = mesh3d_XLucentTris; r < mesh3d_curXLucentTri; r++)
    {
        Mesh3dXLucentBucket_t* b = &mesh3d_XLucentBuckets[_Bin(r)];
        r->pNext = NULL;
        if (b->pTail)
            b->pTail->pNext = r;
        else
            b->pHead = r;
        b->pTail = r;
        b->nFlags |= r->nXLucentFlags;
    }
    const int savedBias = gutil_GetDepthBiasLevel();
    const int savedZ = gutil_ZbufferGetState();
    const int fogOn = fog_GetEnableState();
    material_PushState();
    material_Defaults();
    grDitherMode(GR_DITHER_DISABLE);
    MaterialState_t* previous = NULL;
    for (Mesh3dXLucentBucket_t& b : mesh3d_XLucentBuckets)
        for (Mesh3dXLucentTri_t* r = b.pHead; r; r = r->pNext)
            _DrawRecord(r, &previous, savedZ, fogOn, savedBias);
    grDitherMode(GR_DITHER_4x4);
    fog_Enable(fogOn);
    gutil_SetDepthBiasLevel(savedBias);
    gutil_ZbufferSetState(GUTIL_ZBUFFER_ON);
    material_PopState(1);
    mesh3d_BeginXLucent();
}
