// Waterfalls: their records, set-up, the drawing of their sheets and the mist at their feet.
//
// Waterfalls: the table of records, their set-up (frame, fall, rows and columns, tracking sphere, bound), the
// sheet drawn with two scrolling layers, lit once per vertex and clipped per plane, and the mist puffs at the
// feet of the sheets drawn this frame through the screen-coverage limiter.
#include "vornt/engine3d/waterfall.h"

#include "vornt/engine3d/glcount.h"
#include "vornt/engine3d/gutil.h"
#include "vornt/engine3d/material.h"
#include "vornt/engine3d/tmem.h"
#include "vornt/base/vecmath.h"
#include "vornt/engine3d/viewport.h"
#include "vornt/engine3d/worldob.h"

#include <cmath>
#include <cstring>

#define WATERFALL_LAUNCH_SPEED 40.0f // ft/s
#define WATERFALL_ROW_SPACING 15.0f  // ft of horizontal flow between rows
#define WATERFALL_CURTAIN 30.0f      // ft the curtain widens by
#define WATERFALL_MIST_SHARE 0.5f    // share of the screen's area the mist may cover per frame

static void _PrintNothing(const char* format, ...)
{
    (void)format;
}

Waterfall_t Waterfall_aTable[WATERFALL_MAX];
void (*Waterfall_pfnPrint)(const char* format, ...) = _PrintNothing;

static TexDef_t* Waterfall_apDefaultTex[4];
static float Waterfall_afRandom[WATERFALL_NUM_RANDOM];
static float Waterfall_fWhiteSat;
static uint32_t Waterfall_nWhiteSatByte;
static Waterfall_t* Waterfall_apMist[WATERFALL_MAX];
static int Waterfall_nMist;

// A sheet or puff vertex: camera-space position, texture coordinates (s and the two layers' t, texel units),
// colour 0..255, and its board vertex once projected.
typedef struct
{
    Vec3_t Cam;
    float s, t1, t2;
    float r, g, b, a;
    GrVertex V;
    int bProjected;
} WfVtx_t;

#define WF_CLIP_MAX 8 // a triangle cut by four planes has at most 7 corners

int waterfall_ModuleInit(void)
{
    memset(Waterfall_aTable, 0, sizeof Waterfall_aTable);
    Waterfall_nMist = 0;
    for (float& r : Waterfall_afRandom)
        r = xmath_RandomFloat() * 2.0f - 1.0f;
    for (TexDef_t*& t : Waterfall_apDefaultTex)
        t = NULL;
    waterfall_SetWhiteSat(0.0f);
    // Left at 0 the limiter would refuse every puff: the mist may cover half the screen each frame.
    Gutil_fScreenCoverageLimit = WATERFALL_MIST_SHARE * Viewport_hres_f * Viewport_vres_f;
    return 1;
}

void waterfall_SetWhiteSat(float value)
{
    Waterfall_fWhiteSat = value;
    const int b = xmath_Trunc(value * 255.0f);
    Waterfall_nWhiteSatByte = (uint32_t)(b < 0 ? 0 : b > 255 ? 255 : b);
}

float waterfall_GetWhiteSat(void)
{
    return Waterfall_fWhiteSat;
}

void waterfall_SpecifyDefaultTextures(TexDef_t** list, int count)
{
    for (TexDef_t*& t : Waterfall_apDefaultTex)
        t = NULL;
    if (!list || count < 1 || !list[0])
        return;
    Waterfall_apDefaultTex[WATERFALL_TEX_SHEET] = list[0];
    if (count >= 2)
        Waterfall_apDefaultTex[WATERFALL_TEX_LEFT] = list[1] ? list[1] : list[0];
    if (count >= 3)
        Waterfall_apDefaultTex[WATERFALL_TEX_RIGHT] = list[2] ? list[2] : list[0];
    if (count >= 4)
        Waterfall_apDefaultTex[WATERFALL_TEX_MIST] = list[3];
}

static int _Finite3(const Vec3_t* v)
{
    return std::isfinite(v->p[0]) && std::isfinite(v->p[1]) && std::isfinite(v->p[2]);
}

int waterfall_SetupGeometry(Waterfall_t* wf, const Vec3_t* pos, float width, float height, const Vec3_t* dir,
                            uint32_t flags)
{
    if (!wf || !pos || !dir || !_Finite3(pos) || !_Finite3(dir) || !std::isfinite(width) ||
        !std::isfinite(height) || !(width > 0.0f) || !(height > 0.0f))
    {
        Waterfall_pfnPrint(">>> Waterfall: bad position, size or direction\n");
        return 0;
    }
    // Frame: z against the horizontal flow, y up, x across.
    const float hl = sqrtf(dir->p[0] * dir->p[0] + dir->p[2] * dir->p[2]);
    const float len = sqrtf(hl * hl + dir->p[1] * dir->p[1]);
    if (!(hl > 1e-6f) || !std::isfinite(len))
    {
        Waterfall_pfnPrint(">>> Waterfall: a flow without a horizontal part cannot fall\n");
        return 0;
    }
    const float dx = dir->p[0] / hl, dz = dir->p[2] / hl;
    const float o = dir->p[1] / len * WATERFALL_LAUNCH_SPEED, r = -hl / len * WATERFALL_LAUNCH_SPEED;
    const float T = (o + sqrtf(o * o + 64.0f * height)) / 32.0f;
    const float D = -WATERFALL_ROW_SPACING / r;
    const float rows = T / D + 2.0f;
    if (!std::isfinite(T) || !std::isfinite(D) || !(rows < (float)WATERFALL_MAX_ROWS))
    {
        Waterfall_pfnPrint(">>> Waterfall: a fall of %g ft needs more than %d rows\n", (double)height,
                           WATERFALL_MAX_ROWS);
        return 0;
    }
    wf->nLastDrawn = Gameloop_nFrameCounter - 1;
    wf->Pos = *pos, wf->Dir = *dir, wf->nFlags = flags;
    wf->fWidth = width, wf->fHeight = height, wf->fOOHeight = 1.0f / height;

    Orient_t frame;
    frame.Pos = *pos;
    const float axes[3][3] = {{-dz, 0.0f, dx}, {0.0f, 1.0f, 0.0f}, {-dx, 0.0f, -dz}};
    memcpy(frame.Rot.m, axes, sizeof axes);
    orient_BuildXfm(&wf->Xfm, &frame);

    wf->LaunchVel.p[0] = o, wf->LaunchVel.p[1] = r;
    wf->fFallTime = T;
    const float wide = 1.0f + width / 120.0f; // held before truncating: a vast width stays vast
    int columns = wide > (float)(WATERFALL_MAX_COLUMNS + 1) ? WATERFALL_MAX_COLUMNS + 1 : xmath_Trunc(wide);
    if (columns < 2)
        columns = 2;
    if (columns > WATERFALL_MAX_COLUMNS)
    {
        Waterfall_pfnPrint("WARNING: Waterfall too wide. Truncated.\n");
        columns = WATERFALL_MAX_COLUMNS;
    }
    wf->nColumns = (uint8_t)columns;
    wf->fColumnWidth = width / (float)columns;
    wf->fRowTime = D;
    wf->nRows = (uint16_t)xmath_Trunc(rows);
    wf->fScroll1 = wf->fScroll2 = 0.0f;

    // The tracking sphere over the fall's footprint.
    tws_Init(&wf->Tws, wf, TWS_TYPE_WATERFALL);
    const float ahead = -T * r / 2.0f;
    Vec3_t* c = &wf->Tws.CurrentWorldPos;
    c->p[0] = pos->p[0] + dx * ahead, c->p[1] = pos->p[1] - height / 2.0f, c->p[2] = pos->p[2] + dz * ahead;
    const float ex = pos->p[0] - dz * width / 2.0f - c->p[0], ez = pos->p[2] + dx * width / 2.0f - c->p[2];
    wf->Tws.fCurrentRadius = sqrtf(ex * ex + ez * ez);
    if (World_nSectors && World_pSectorCache)
        world_BuildTwsIntersectList(&wf->Tws);

    // The bound in the local frame.
    const float G = (float)(wf->nRows + 1), t = G * D, H = 16.0f * t * t - t * o;
    const float w2 = ((flags & WATERFALL_FLAG_CURTAIN) ? width + WATERFALL_CURTAIN : width) / 2.0f;
    const float depth = G * WATERFALL_ROW_SPACING;
    Mesh3dBound_t* b = &wf->Bound;
    b->BoundCenter = Vec3_t{{0.0f, -H / 2.0f, -depth / 2.0f}};
    b->fBoundRadius = sqrtf(w2 * w2 + H * H / 4.0f + depth * depth / 4.0f);
    b->nNumBoundPoints = MESH3D_MAX_BOUND_POINTS;
    for (int i = 0; i < MESH3D_MAX_BOUND_POINTS; i++)
        b->aBoundPoints[i] = Vec3_t{{(i & 1) ? w2 : -w2, (i & 2) ? -H : 0.0f, (i & 4) ? -depth : 0.0f}};
    wf->fBottomDist = 0.0f;
    return 1;
}

Waterfall_t* waterfall_InitInstance(const Vec3_t* pos, float width, float height, const Vec3_t* dir,
                                    uint32_t flags)
{
    if (!(width > 0.0f) || !(height > 0.0f))
        return NULL;
    for (Waterfall_t& wf : Waterfall_aTable)
    {
        if (wf.bInUse)
            continue;
        memset(&wf, 0, sizeof wf);
        memcpy(wf.apTex, Waterfall_apDefaultTex, sizeof wf.apTex);
        if (!waterfall_SetupGeometry(&wf, pos, width, height, dir, flags))
            return NULL;
        wf.bInUse = 1;
        return &wf;
    }
    return NULL;
}

void waterfall_Delete(Waterfall_t* wf)
{
    if (!wf || !wf->bInUse)
        return;
    tws_DeleteIntersectListFromTws(&wf->Tws);
    wf->bInUse = 0;
}

void waterfall_DeleteAll(void)
{
    for (Waterfall_t& wf : Waterfall_aTable)
        waterfall_Delete(&wf);
    Waterfall_nMist = 0;
}

void waterfall_Forget(void)
{
    for (Waterfall_t& wf : Waterfall_aTable)
        wf.bInUse = 0;
    Waterfall_nMist = 0;
}

int waterfall_GetMistCount(void)
{
    return Waterfall_nMist;
}

// ---- Vertices, the clip test and clipping ----

// The camera-space point of a local point under the current transform.
static void _ToCamera(Vec3_t* out, const Vec3_t* p)
{
    const Xfm_t* x = Xfm_pStackTop;
    for (int k = 0; k < 3; k++)
        out->p[k] = p->p[0] * x->fwd[0][k] + p->p[1] * x->fwd[1][k] + p->p[2] * x->fwd[2][k] + x->fwd[3][k];
}

static void _Project(WfVtx_t* v)
{
    if (v->bProjected)
        return;
    Mesh3dVtxCache_t e;
    e.CamPos = v->Cam;
    mesh3d_ProjectVertex(&e);
    v->V = e.Vtx;
    const float oow = v->V.oow;
    v->V.r = v->r, v->V.g = v->g, v->V.b = v->b, v->V.a = v->a;
    v->V.tmuvtx[0].sow = v->V.tmuvtx[1].sow = v->s * oow;
    v->V.tmuvtx[0].tow = v->t1 * oow;
    v->V.tmuvtx[1].tow = v->t2 * oow;
    v->bProjected = 1;
}

static float _Dist(int plane, const Vec3_t* p)
{
    const Vec3_t* n = &Viewport_rect_norm[plane];
    return n->p[0] * p->p[0] + n->p[1] * p->p[1] + n->p[2] * p->p[2];
}

// -1 when the triangle lies outside one plane of mask or wholly behind the eye; else the planes it crosses.
static int _ClipTestTriangle(WfVtx_t* const v[3], int mask)
{
    if (v[0]->Cam.p[2] <= 0.0f && v[1]->Cam.p[2] <= 0.0f && v[2]->Cam.p[2] <= 0.0f)
        return -1;
    for (int plane = 0; plane < 4; plane++)
    {
        if (!(mask & (1 << plane)))
            continue;
        int out = 0;
        for (int k = 0; k < 3; k++)
            out += _Dist(plane, &v[k]->Cam) < 0.0f;
        if (out == 3)
            return -1;
        if (!out)
            mask &= ~(1 << plane);
    }
    return mask;
}

static void _Lerp(WfVtx_t* out, const WfVtx_t* a, const WfVtx_t* b, float f)
{
    for (int k = 0; k < 3; k++)
        out->Cam.p[k] = a->Cam.p[k] + (b->Cam.p[k] - a->Cam.p[k]) * f;
    out->s = a->s + (b->s - a->s) * f;
    out->t1 = a->t1 + (b->t1 - a->t1) * f;
    out->t2 = a->t2 + (b->t2 - a->t2) * f;
    out->r = a->r + (b->r - a->r) * f;
    out->g = a->g + (b->g - a->g) * f;
    out->b = a->b + (b->b - a->b) * f;
    out->a = a->a + (b->a - a->a) * f;
    out->bProjected = 0;
}

static void _DrawTri(WfVtx_t* a, WfVtx_t* b, WfVtx_t* c, int coverage)
{
    _Project(a), _Project(b), _Project(c);
    if (coverage)
        gutil_ScreenCoverage_DrawTriangleIfUnderLimit(&a->V, &b->V, &c->V);
    else
        grDrawTriangle(&a->V, &b->V, &c->V);
}

// Cuts the triangle to the planes of mask and draws the piece as a fan.
static void _DrawClippedTriangle(WfVtx_t* const v[3], int mask, int coverage)
{
    WfVtx_t poly[2][WF_CLIP_MAX];
    int n = 3, cur = 0;
    for (int k = 0; k < 3; k++)
        poly[0][k] = *v[k], poly[0][k].bProjected = 0;
    for (int plane = 0; plane < 4 && n >= 3; plane++)
    {
        if (!(mask & (1 << plane)))
            continue;
        const WfVtx_t* in = poly[cur];
        WfVtx_t* out = poly[cur ^ 1];
        int m = 0;
        for (int i = 0; i < n && m < WF_CLIP_MAX - 1; i++)
        {
            const WfVtx_t* p = &in[i];
            const WfVtx_t* q = &in[(i + 1) % n];
            const float dp = _Dist(plane, &p->Cam), dq = _Dist(plane, &q->Cam);
            if (dp >= 0.0f)
                out[m++] = *p;
            if ((dp >= 0.0f) != (dq >= 0.0f))
                _Lerp(&out[m++], p, q, dp / (dp - dq));
        }
        n = m, cur ^= 1;
    }
    for (int i = 1; i + 1 < n; i++)
        _DrawTri(&poly[cur][0], &poly[cur][i], &poly[cur][i + 1], coverage);
}

// Draws a triangle through the clip test: whole, clipped or not at all.
static void _Triangle(WfVtx_t* a, WfVtx_t* b, WfVtx_t* c, int mask, int coverage)
{
    WfVtx_t* const v[3] = {a, b, c};
    const int m = _ClipTestTriangle(v, mask);
    if (m < 0)
        return;
    if (!m)
        _DrawTri(a, b, c, coverage);
    else
        _DrawClippedTriangle(v, m, coverage);
}

// ---- The sheet ----

void waterfall_LightInstance(Waterfall_t* wf)
{
    const Mesh3dBound_t* b = &wf->Bound;
    Vec3_t centre;
    const Xfm_t* x = &wf->Xfm;
    for (int k = 0; k < 3; k++)
        centre.p[k] = b->BoundCenter.p[0] * x->fwd[0][k] + b->BoundCenter.p[1] * x->fwd[1][k] +
                      b->BoundCenter.p[2] * x->fwd[2][k] + x->fwd[3][k];
    LinkRoot_t* touched = &wf->Tws.IntersectList;
    for (TwsIntersect_t* r = (TwsIntersect_t*)linklist_GetHead(touched); r;
         r = (TwsIntersect_t*)linklist_GetNext(touched, r))
    {
        if (!r->pSector || !r->pSector->pSectorCache)
            continue;
        LinkRoot_t* lights = &r->pSector->pSectorCache->aIntersectList[TWS_TYPE_LIGHT];
        for (TwsIntersect_t* l = (TwsIntersect_t*)linklist_GetHead(lights); l;
             l = (TwsIntersect_t*)linklist_GetNext(lights, l))
        {
            Light_t* light = (Light_t*)l->pTws->pOwner;
            const float ddx = light->WorldSpacePos.p[0] - centre.p[0];
            const float ddz = light->WorldSpacePos.p[2] - centre.p[2];
            const float reach = b->fBoundRadius + light->fWorldSpaceRadius;
            if (reach * reach > ddx * ddx + ddz * ddz)
                mesh3d_AddLight(light);
        }
    }
    WorldSector_t* s = wf->Tws.pCenterSector;
    if (s && s->pSectorCache)
    {
        wf->fUnitPos =
            world_CalcUnitPercentageIntoSector(s, wf->Tws.CurrentWorldPos.p[0], wf->Tws.CurrentWorldPos.p[2]);
        world_BuildObjectAmbient(s->pSectorCache, wf->fUnitPos);
        world_BuildObjectCelestial(s->pSectorCache, wf->fUnitPos);
    }
}

// The sheet's texture set-up for one of its textures: two layers on both units, or a flat colour.
static void _SelectSheetTexture(TexDef_t* tex, int tileS)
{
    if (tex)
    {
        tmem_SelectTextureTwins(tex);
        tmem_SetTileMode(tex, tileS, 1);
        tmem_TexCombine(GR_TMU0, GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_LOCAL,
                        GR_COMBINE_FUNCTION_SCALE_OTHER_ADD_LOCAL, GR_COMBINE_FACTOR_ONE, 0, 0);
        material_ColorCombine(GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_LOCAL,
                              GR_COMBINE_LOCAL_ITERATED, GR_COMBINE_OTHER_TEXTURE, 0);
        material_AlphaCombine(GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_LOCAL,
                              GR_COMBINE_LOCAL_ITERATED, GR_COMBINE_OTHER_TEXTURE, 0);
    }
    else
    {
        material_ConstantColorValue(0xFF0000FFu);
        material_ColorCombine(GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_NONE, GR_COMBINE_LOCAL_CONSTANT,
                              GR_COMBINE_OTHER_NONE, 0);
        material_AlphaCombine(GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_NONE, GR_COMBINE_LOCAL_ITERATED,
                              GR_COMBINE_OTHER_NONE, 0);
    }
}

void waterfall_DrawSheet(Waterfall_t* wf)
{
    const int rows = wf->nRows, cols = wf->nColumns;
    if (rows < 1 || cols < 1 || rows > WATERFALL_MAX_ROWS || cols > WATERFALL_MAX_COLUMNS)
        return;
    Mesh3dAmbient_t ambient;
    mesh3d_GetAmbientLightState(&ambient);
    const uint32_t frame = mesh3d_StartLightFrame();
    material_PushState();
    material_Defaults();
    material_AlphaBlendFunction(GR_BLEND_SRC_ALPHA, GR_BLEND_ONE_MINUS_SRC_ALPHA);
    grHints(GR_HINT_STWHINT, GR_STWHINT_ST_DIFF_TMU1);
    waterfall_LightInstance(wf);

    wf->fScroll1 = fmodf(wf->fScroll1 + 12.91f * Gameloop_fDeltaFrames, 256.0f);
    wf->fScroll2 = fmodf(wf->fScroll2 + 20.55f * Gameloop_fDeltaFrames, 256.0f);

    static WfVtx_t grid[WATERFALL_MAX_ROWS + 1][WATERFALL_MAX_COLUMNS + 1];
    const float o = wf->LaunchVel.p[0], r = wf->LaunchVel.p[1], D = wf->fRowTime;
    float prevY = 0.0f, prevZ = 0.0f;
    for (int i = 0; i <= rows; i++)
    {
        float y = 0.0f, z = 0.0f, f = 0.0f;
        Vec3_t normal = {{0.0f, 1.0f, 0.0f}};
        if (i >= 1)
        {
            const float t = (float)(i - 1) * D;
            y = o * t - 16.0f * t * t;
            f = fminf(1.0f, -y * wf->fOOHeight);
            if (f < 0.0f)
                f = 0.0f;
            z = r * t;
            z += (prevZ - z) * 0.8f * f;
            // Across the step from the previous row, turned to face out of the sheet.
            const float sy = y - prevY, sz = z - prevZ, sl = sqrtf(sy * sy + sz * sz);
            if (sl > 0.0f)
                normal = Vec3_t{{0.0f, -sz / sl, sy / sl}};
            if (normal.p[1] < 0.0f)
                normal.p[1] = -normal.p[1], normal.p[2] = -normal.p[2];
        }
        const float rowIndex = i ? (float)i : 0.06666667f;
        const float base1 = wf->fScroll1 - 79.63f * rowIndex, base2 = wf->fScroll2 - 66.02f * rowIndex;
        const float k = f >= 0.34f ? (f - 0.34f) * 1.5151515f * 220.0f : 0.0f;
        const float pinch = f >= 0.2f ? (f - 0.2f) * 1.25f * 30.0f : 0.0f;
        const float widen = (wf->nFlags & WATERFALL_FLAG_CURTAIN)
                                ? (f >= 0.5f ? WATERFALL_CURTAIN : f * 2.0f * WATERFALL_CURTAIN)
                                : 0.0f;
        for (int j = 0; j <= cols; j++)
        {
            Vec3_t p = {{-wf->fWidth / 2.0f + (float)j * wf->fColumnWidth, y, z}};
            if (j == 0 || j == cols)
            {
                p.p[0] += (j == 0 ? -0.5f : 0.5f) * widen;
                p.p[1] -= normal.p[1] * pinch, p.p[2] -= normal.p[2] * pinch;
            }
            WfVtx_t* v = &grid[i][j];
            _ToCamera(&v->Cam, &p);
            const int angle =
                xmath_Trunc(Gameloop_fFrameCounter * 512.0f + 385.0f * p.p[1] + 475.0f * p.p[0]);
            v->s = 256.0f * (float)j - (j == cols ? 10.0f : 0.0f);
            v->t1 = base1 + 40.0f * xmath_sin(angle);
            v->t2 = base2 + 40.0f * xmath_cos(angle);
            float light[4];
            mesh3d_LightSensorUnitized(&p, &normal, light, 0);
            v->b = light[0] * 255.0f, v->g = light[1] * 255.0f, v->r = light[2] * 255.0f;
            v->a = light[3] * 255.0f;
            if (k > 0.0f)
                v->a = fminf(255.0f, gutil_RgbToIntensity(light[0], light[1], light[2]) * k +
                                         (light[3] + Waterfall_fWhiteSat) * 255.0f);
            v->r = fminf(fmaxf(v->r, 0.0f), 255.0f), v->g = fminf(fmaxf(v->g, 0.0f), 255.0f);
            v->b = fminf(fmaxf(v->b, 0.0f), 255.0f), v->a = fminf(fmaxf(v->a, 0.0f), 255.0f);
            v->bProjected = 0;
            if (i == rows && (j == 0 || j == cols))
            {
                ARGBf_t* c = j == 0 ? &wf->BottomLeftColor : &wf->BottomRightColor;
                c->r = v->r, c->g = v->g, c->b = v->b, c->a = v->a;
                (j == 0 ? wf->BottomLeftPos : wf->BottomRightPos) = p;
            }
        }
        prevY = y, prevZ = z;
    }
    wf->fBottomDist = prevZ;

    // Edge columns with their own textures, the columns between with the sheet's.
    const struct
    {
        int nTex, nFirst, nLast, nTileS;
    } passes[3] = {{WATERFALL_TEX_LEFT, 0, 0, 0},
                   {WATERFALL_TEX_SHEET, 1, cols - 2, 1},
                   {WATERFALL_TEX_RIGHT, cols - 1, cols - 1, 0}};
    for (const auto& pass : passes)
    {
        if (pass.nFirst > pass.nLast)
            continue;
        _SelectSheetTexture(wf->apTex[pass.nTex], pass.nTileS);
        for (int i = 0; i < rows; i++)
            for (int j = pass.nFirst; j <= pass.nLast; j++)
            {
                _Triangle(&grid[i][j], &grid[i][j + 1], &grid[i + 1][j], MESH3D_ALL_PLANES, 0);
                _Triangle(&grid[i][j + 1], &grid[i + 1][j + 1], &grid[i + 1][j], MESH3D_ALL_PLANES, 0);
            }
    }
    grHints(GR_HINT_STWHINT, 0);
    material_PopState(1);
    mesh3d_ReleaseLightFrame(frame);
    mesh3d_SetAmbientLightState(&ambient);
}

void waterfall_Draw(Waterfall_t* wf)
{
    if (!wf || !wf->bInUse || (wf->nFlags & WATERFALL_FLAG_HIDDEN) ||
        wf->nLastDrawn == Gameloop_nFrameCounter || !Xfm_pStackTop)
        return;
    wf->nLastDrawn = Gameloop_nFrameCounter;
    xfm_Push(&wf->Xfm);
    if (mesh3d_TestBoundWithFrustum(&wf->Bound, MESH3D_ALL_PLANES) >= 0)
    {
        waterfall_DrawSheet(wf);
        if (!(wf->nFlags & WATERFALL_FLAG_NO_MIST) && Waterfall_nMist < WATERFALL_MAX)
            Waterfall_apMist[Waterfall_nMist++] = wf;
    }
    xfm_Pop();
}

// ---- Mist ----

// One camera-facing (about y) card of the mist at local point c, size across, colour and alpha.
static void _DrawPuff(const Vec3_t* c, float size, const ARGBf_t* colour, float alpha)
{
    // The viewer in the local frame: the camera's origin taken back through the current transform.
    const Xfm_t* x = Xfm_pStackTop;
    const float ex = x->inv[3][0] - c->p[0], ez = x->inv[3][2] - c->p[2];
    const float el = sqrtf(ex * ex + ez * ez);
    const float rx = el > 0.0f ? ez / el : 1.0f, rz = el > 0.0f ? -ex / el : 0.0f;
    const float half = size / 2.0f;
    WfVtx_t v[4];
    for (int k = 0; k < 4; k++)
    {
        const float sx = (k & 1) ? half : -half, sy = (k & 2) ? -half : half;
        const Vec3_t p = {{c->p[0] + rx * sx, c->p[1] + sy, c->p[2] + rz * sx}};
        _ToCamera(&v[k].Cam, &p);
        v[k].s = (k & 1) ? 255.0f : 0.0f;
        v[k].t1 = v[k].t2 = (k & 2) ? 0.0f : 255.0f;
        v[k].r = colour->r, v[k].g = colour->g, v[k].b = colour->b, v[k].a = alpha;
        v[k].bProjected = 0;
    }
    _Triangle(&v[0], &v[1], &v[2], MESH3D_ALL_PLANES, 1);
    _Triangle(&v[1], &v[3], &v[2], MESH3D_ALL_PLANES, 1);
}

static float _Frac(float v)
{
    return v - floorf(v);
}

void waterfall_DrawMistPuffs(Waterfall_t* wf, const Vec3_t* unitEdge, float edgeLength)
{
    const float d = 1.0f + wf->fWidth * 0.05f;
    const int n = xmath_Trunc(d) + 1;
    if (n < 1 || n > WATERFALL_MAX_PUFFS)
        return;
    const float h = wf->fHeight;
    const uint32_t tick = (uint32_t)xmath_Trunc(Gameloop_fFrameCounter);
    for (int i = 0; i < n; i++)
    {
        const float rnd = Waterfall_afRandom[i % WATERFALL_NUM_RANDOM];
        const float x = -10.0f * d + 20.0f * (float)i;
        float phase[2];
        for (int k = 0; k < 2; k++)
            phase[k] = _Frac((float)((tick + 16u * (uint32_t)k) & 31u) / 32.0f + 0.25f * rnd);
        const int first = phase[0] <= phase[1] ? 0 : 1;
        for (int layer = 0; layer < 2; layer++)
        {
            const float v = phase[layer == 0 ? first : 1 - first];
            const float size = 0.2f * h + 0.2f * h * v;
            const float alpha = v < 0.1f ? 2550.0f * v : v <= 0.6f ? 255.0f : 255.0f - (v - 0.6f) * 637.5f;
            const Vec3_t c = {
                {x, -h + v * (0.2f * h + 0.04f * h * rnd), (wf->fBottomDist - 5.0f) - 15.0f * v}};
            float along = 0.0f;
            if (edgeLength > 0.0f)
                along = ((c.p[0] - wf->BottomLeftPos.p[0]) * unitEdge->p[0] +
                         (c.p[2] - wf->BottomLeftPos.p[2]) * unitEdge->p[2]) /
                        edgeLength;
            along = along < 0.0f ? 0.0f : along > 1.0f ? 1.0f : along;
            ARGBf_t colour;
            const ARGBf_t *l = &wf->BottomLeftColor, *r = &wf->BottomRightColor;
            colour.r = l->r + (r->r - l->r) * along, colour.g = l->g + (r->g - l->g) * along;
            colour.b = l->b + (r->b - l->b) * along, colour.a = 255.0f;
            _DrawPuff(&c, size, &colour, fmaxf(0.0f, fminf(255.0f, alpha)));
        }
    }
}

void waterfall_DrawWaterfallMist(void)
{
    if (!Waterfall_nMist)
        return;
    const int z = gutil_ZbufferSetState(GUTIL_ZBUFFER_TEST_ONLY);
    material_PushState();
    material_Defaults();
    material_AlphaTestReferenceValue(0);
    grDitherMode(GR_DITHER_2x2);
    material_AlphaBlendFunction(GR_BLEND_SRC_ALPHA, GR_BLEND_ONE);
    material_ColorCombine(GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_LOCAL, GR_COMBINE_LOCAL_ITERATED,
                          GR_COMBINE_OTHER_TEXTURE, 0);
    material_AlphaCombine(GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_LOCAL, GR_COMBINE_LOCAL_ITERATED,
                          GR_COMBINE_OTHER_TEXTURE, 0);
    const uint32_t w = Waterfall_nWhiteSatByte;
    material_ConstantColorValue(0xFF000000u | w << 16 | w << 8 | w);
    for (int i = 0; i < Waterfall_nMist && Xfm_pStackTop; i++)
    {
        Waterfall_t* wf = Waterfall_apMist[i];
        TexDef_t* tex = wf->apTex[WATERFALL_TEX_MIST];
        if (!tex || (wf->nFlags & WATERFALL_FLAG_HIDDEN) || !wf->Tws.pCenterSector)
            continue;
        tmem_Select(tex);
        tmem_SetTileMode(tex, 0, 0);
        const uint32_t frame = mesh3d_StartLightFrame();
        xfm_Push(&wf->Xfm);
        Vec3_t edge;
        vec3_CalcSub(&edge, &wf->BottomRightPos, &wf->BottomLeftPos);
        const float len = vec3_CalcMag(&edge);
        if (len > 0.0f)
            vec3_Scale1(&edge, 1.0f / len);
        waterfall_DrawMistPuffs(wf, &edge, len);
        xfm_Pop();
        mesh3d_ReleaseLightFrame(frame);
    }
    grDitherMode(GR_DITHER_4x4);
    material_PopState(1);
    gutil_ZbufferSetState(z);
    Waterfall_nMist = 0;
}
