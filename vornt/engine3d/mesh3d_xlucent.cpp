// Defers translucent triangles and draws them far to near at the end of the frame.
//
// The deferred translucent triangles: a queue filled while the opaque scene draws, sorted into 1,000 depth
// bins and drawn far to near at the end of the frame.
#include "vornt/engine3d/mesh3d.h"

#include "vornt/engine3d/fog.h"
#include "vornt/engine3d/gutil.h"
#include "vornt/engine3d/mesh3d_internal.h"
#include "vornt/engine3d/scissor.h"
#include "vornt/engine3d/tmem.h"
#include "vornt/engine3d/viewport.h"

#include <algorithm>
#include <cmath>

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

// ---- Records that cannot change a pixel ----
// A record whose alpha is the texture's alpha less an iterated alpha held the same at its three corners,
// tested "greater (or equal)", fails that test wherever the texels it reads have no more alpha than the
// corners: the board writes neither colour nor depth there. Projected shadows are such records, drawn over
// whole ground triangles of which the shadow's texture covers a small part; those whose texture
// coordinates reach only the texture's clear margin are left out. Only clamped textures whose unit passes
// its texels through are judged, and only from what the texture's texels say.

// A point of the polygon the visible part of a record is cut from: its position and the four functions that
// are positive where its texture coordinates lie within the texels that may show.
typedef struct _XlPoint_s
{
    double x, y, f[4];
} _XlPoint_t;

// Cuts polygon in (n points) to function k >= 0 into out; the new count.
static int _XlCut(const _XlPoint_t* in, int n, int k, _XlPoint_t* out)
{
    int m = 0;
    for (int i = 0; i < n; i++)
    {
        const _XlPoint_t *a = &in[i], *b = &in[(i + 1) % n];
        const double fa = a->f[k], fb = b->f[k];
        if (fa >= 0.0)
            out[m++] = *a;
        if ((fa >= 0.0) != (fb >= 0.0))
        {
            const double t = fa / (fa - fb);
            _XlPoint_t* o = &out[m++];
            o->x = a->x + (b->x - a->x) * t, o->y = a->y + (b->y - a->y) * t;
            for (int c = 0; c < 4; c++)
                o->f[c] = a->f[c] + (b->f[c] - a->f[c]) * t;
        }
    }
    return m;
}

#define _XL_ALL_ROWS 0x7FFFFFFF

// The rows of the board a record can change: none below 0 .. returned - 1 (see above); 0 when it can change
// no pixel, _XL_ALL_ROWS when it is not judged.
static int _XlRowsSeen(const Mesh3dXLucentTri_t* r, const MaterialState_t* state)
{
    const TexDef_t* def = r->pTexDef;
    if (!def || state->nAlphaFunction != GR_COMBINE_FUNCTION_SCALE_OTHER_MINUS_LOCAL ||
        state->nAlphaFactor != GR_COMBINE_FACTOR_ONE || state->nAlphaLocal != GR_COMBINE_LOCAL_ITERATED ||
        state->nAlphaOther != GR_COMBINE_OTHER_TEXTURE || state->bAlphaInvert ||
        !((state->nAlphaTestFunction == GR_CMP_GEQUAL && (state->nAlphaTestReference & 0xFF) >= 1) ||
          state->nAlphaTestFunction == GR_CMP_GREATER) ||
        (r->nMtlFlags & (MESH3D_MTL_REPEAT_S | MESH3D_MTL_REPEAT_T)) ||
        (def->nFlags & TMEM_FLAG_OWN_COMBINE) ||
        !(def->nTmuLoadIndex == GR_TMU0 || def->nTmuLoadIndex == TMEM_TWINS))
        return _XL_ALL_ROWS;
    // The iterated alpha: the same at every corner, so the same at every pixel; texels of no more alpha
    // than the whole part of it leave nothing after the subtraction.
    const float a = r->apVtx[0]->a;
    if (!(a >= 1.0f && a <= 255.0f) || r->apVtx[1]->a != a || r->apVtx[2]->a != a)
        return _XL_ALL_ROWS;
    // A pixel's texture coordinates lie between the corners' (perspective weights are positive), up to the
    // rounding of the board's planes: a margin of a texel and a share of the largest coordinate, grown
    // with the spread of the corners' depths.
    double big = 0, oowLo = 0, oowHi = 0;
    for (int k = 0; k < 3; k++)
    {
        const double oow = r->apVtx[k]->oow;
        if (!(oow > 0.0 && oow <= 1.0e6))
            return _XL_ALL_ROWS;
        const double u = r->afSow[k] / oow, v = r->afTow[k] / oow;
        if (!(std::fabs(u) < 1.0e7 && std::fabs(v) < 1.0e7))
            return _XL_ALL_ROWS;
        oowLo = k ? std::min(oowLo, oow) : oow, oowHi = k ? std::max(oowHi, oow) : oow;
        big = std::max(big, std::max(std::fabs(u), std::fabs(v)));
    }
    const double margin = 1.0 + big * (oowHi / oowLo) * 0x1p-12;
    // The coordinates whose samples may reach a texel that shows, on each level (level 0 of the board's
    // 256-texel scale; a texel reached with the bilinear filter's neighbour and one more either way); the
    // clamped sides reach on without end where such a texel lies on the edge.
    double lo[2] = {HUGE_VAL, HUGE_VAL}, hi[2] = {-HUGE_VAL, -HUGE_VAL};
    int w = (int)def->nWidth, h = (int)def->nHeight;
    for (int lod = def->TexInfo.largeLod; lod <= def->TexInfo.smallLod; lod++)
    {
        int box[4];
        if (!tmem_AlphaBox(def, lod, (int)a - 1, box))
            return _XL_ALL_ROWS;
        const double size = (double)(1 << lod), n[2] = {(double)w, (double)h};
        w = w > 1 ? w / 2 : 1, h = h > 1 ? h / 2 : 1;
        if (box[0] > box[2])
            continue;
        for (int c = 0; c < 2; c++)
        {
            const double first = box[c] == 0 ? -HUGE_VAL : (box[c] - 2) * size - margin;
            const double last = box[c + 2] + 1 >= n[c] ? HUGE_VAL : (box[c + 2] + 3) * size + margin;
            lo[c] = std::min(lo[c], first), hi[c] = std::max(hi[c], last);
        }
    }
    if (lo[0] > hi[0])
        return 0;
    // Where s / oow >= lo, s - lo oow >= 0: a half-plane of the screen (oow > 0); the same for each bound.
    // The triangle cut to the four gives the part that may change a pixel.
    _XlPoint_t poly[2][8];
    for (int k = 0; k < 3; k++)
    {
        const GrVertex* v = r->apVtx[k];
        const double oow = v->oow, sow[2] = {r->afSow[k], r->afTow[k]};
        _XlPoint_t* p = &poly[0][k];
        p->x = v->x, p->y = v->y;
        for (int c = 0; c < 2; c++)
        {
            p->f[2 * c] = std::isinf(lo[c]) ? 1.0 : sow[c] - lo[c] * oow;
            p->f[2 * c + 1] = std::isinf(hi[c]) ? 1.0 : hi[c] * oow - sow[c];
        }
    }
    int n = 3, cur = 0;
    for (int k = 0; k < 4 && n >= 3; k++, cur ^= 1)
        n = _XlCut(poly[cur], n, k, poly[cur ^ 1]);
    if (n < 3)
        return 0;
    // A pixel's row j shows its centre j + 0.5: rows up to a pixel past the part's top are kept.
    double top = poly[cur][0].y;
    for (int k = 1; k < n; k++)
        top = std::max(top, poly[cur][k].y);

    return top + 2.0 < (double)_XL_ALL_ROWS ? (int)std::floor(top + 2.0) + 1 : _XL_ALL_ROWS;
}

// Draws one record with the pass's saved depth state, fog and bias.
static void _DrawRecord(Mesh3dXLucentTri_t* r, MaterialState_t** previous, int savedZ, int fogOn,
                        int savedBias)
{
    MaterialState_t* state = _StateOf(r);
    const int rows = _XlRowsSeen(r, state);
    if (rows <= 0)
        return;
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
    // Rows above the part that may show are left out through the clip window's top, which moves none of
    // the rows the board draws (its reference row is the lowest one).
    if (rows < Scissor_nTopY && rows > Scissor_nBottomY)
    {
        const int top = Scissor_nTopY;
        scissor_Set(Scissor_nLeftX, Scissor_nRightX, Scissor_nBottomY, rows);
        grDrawTriangle(r->apVtx[0], r->apVtx[1], r->apVtx[2]);
        scissor_Set(Scissor_nLeftX, Scissor_nRightX, Scissor_nBottomY, top);
        return;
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
