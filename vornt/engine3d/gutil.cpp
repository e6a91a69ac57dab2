// Graphics utilities: depth state, clears, 2D drawing and tests, screen coverage and camera transforms.
//
// Graphics utilities: the depth state and bias kept in step with the board, clears, 2D drawing in screen
// space with clipping and snapping, 2D point and circle tests, screen coverage and camera transforms.
#include "vornt/engine3d/gutil.h"

#include "vornt/base/vecmath.h"
#include "vornt/engine3d/viewport.h"
#include "vornt/base/xfm.h"

#include <cstring>

#define GUTIL_EDGE_TOLERANCE 1e-8f
#define GUTIL_SCREEN_MARGIN 500.0f // board vertices may lie this far off the screen

float Gutil_fScreenCoverageLimit;
static int Gutil_nZbufferState = GUTIL_ZBUFFER_ON;
static int Gutil_nDepthBias; // the board's bias: -level
// clang-format off
static GrVertex Gutil_aBox[4] = { // screen vertices of boxes and lines: only x and y change
    {0, 0, 0, 0, 0, 0, 0, 0, 1.0f, {}}, {0, 0, 0, 0, 0, 0, 0, 0, 1.0f, {}},
    {0, 0, 0, 0, 0, 0, 0, 0, 1.0f, {}}, {0, 0, 0, 0, 0, 0, 0, 0, 1.0f, {}},
};
// clang-format on
static float Gutil_fScreenCoverage;

// Depth function and depth writes of each state.
static const struct
{
    int nFunction;
    int bWrites;
} Gutil_aZbufferState[GUTIL_ZBUFFER_STATES] = {
    {GR_CMP_ALWAYS, FXFALSE},
    {GR_CMP_LEQUAL, FXTRUE},
    {GR_CMP_LEQUAL, FXFALSE},
    {GR_CMP_ALWAYS, FXTRUE},
};

int gutil_ModuleInit(void)
{
    Gutil_nZbufferState = GUTIL_ZBUFFER_ON;
    Gutil_nDepthBias = 0;
    memset(Gutil_aBox, 0, sizeof Gutil_aBox);
    for (GrVertex& v : Gutil_aBox)
        v.oow = 1.0f;
    Gutil_fScreenCoverage = 0.0f;
    return 1;
}

void gutil_ClearFrameBuffer3(int red, int green, int blue)
{
    grBufferClear(0xFF000000u | (uint32_t)red << 16 | (uint32_t)green << 8 | (uint32_t)blue, 0, 0xFFFF);
}

float gutil_RgbToIntensity(float a, float b, float c)
{
    return (a + b + c) * 0.33333334f;
}

int gutil_ZbufferSetState(int state)
{
    int previous = Gutil_nZbufferState;
    if (state < 0 || state >= GUTIL_ZBUFFER_STATES)
        return previous;
    if (Gutil_aZbufferState[state].nFunction != Gutil_aZbufferState[previous].nFunction)
        grDepthBufferFunction(Gutil_aZbufferState[state].nFunction);
    if (Gutil_aZbufferState[state].bWrites != Gutil_aZbufferState[previous].bWrites)
        grDepthMask(Gutil_aZbufferState[state].bWrites);
    Gutil_nZbufferState = state;
    return previous;
}

int gutil_ZbufferGetState(void)
{
    return Gutil_nZbufferState;
}

int gutil_SetDepthBiasLevel(int level)
{
    int previous = -Gutil_nDepthBias;
    if (level != previous)
    {
        Gutil_nDepthBias = -level;
        grDepthBiasLevel((FxI16)-level);
    }
    return previous;
}

int gutil_GetDepthBiasLevel(void)
{
    return -Gutil_nDepthBias;
}

int gutil_DeltaDepthBiasLevel(int delta)
{
    Gutil_nDepthBias -= delta;
    grDepthBiasLevel((FxI16)Gutil_nDepthBias);
    return -Gutil_nDepthBias;
}

// ---- 2D drawing ----

static float _Snap(float v)
{
    return (float)xmath_Trunc(16.0f * v + 0.5f) / 16.0f;
}

// How far inside screen edge e (0..3, the clip-mask bits' order) a vertex lies.
static float _EdgeDistance(const GrVertex* v, int edge)
{
    switch (edge)
    {
        case 0:
            return v->x;
        case 1:
            return Viewport_hres_f - 1.0f - v->x;
        case 2:
            return v->y;
        default:
            return Viewport_vres_f - 1.0f - v->y;
    }
}

// a + (b - a) t for the attributes a clipped polygon carries.
static void _Lerp(GrVertex* out, const GrVertex* a, const GrVertex* b, float t, int tmu)
{
    *out = *a;
    out->x = a->x + (b->x - a->x) * t;
    out->y = a->y + (b->y - a->y) * t;
    out->r = a->r + (b->r - a->r) * t;
    out->g = a->g + (b->g - a->g) * t;
    out->b = a->b + (b->b - a->b) * t;
    out->a = a->a + (b->a - a->a) * t;
    // Every unit's coordinates: the board may sample a unit other than the one the texture was selected on
    // (a texture on unit 1 reaches the pixels through unit 0), and a corner that kept its first vertex's
    // coordinates there drew the picture sheared.
    (void)tmu;
    for (int u = 0; u < GLIDE_NUM_TMU; u++)
    {
        out->tmuvtx[u].sow = a->tmuvtx[u].sow + (b->tmuvtx[u].sow - a->tmuvtx[u].sow) * t;
        out->tmuvtx[u].tow = a->tmuvtx[u].tow + (b->tmuvtx[u].tow - a->tmuvtx[u].tow) * t;
    }
}

// Keeps the part of the polygon inside one screen edge; the new vertex count.
static int _ClipEdge(GrVertex* out, const GrVertex* in, int n, int edge, int tmu)
{
    int m = 0;
    for (int i = 0; i < n; i++)
    {
        const GrVertex* a = &in[i];
        const GrVertex* b = &in[(i + 1) % n];
        float da = _EdgeDistance(a, edge), db = _EdgeDistance(b, edge);
        int aIn = da >= -GUTIL_EDGE_TOLERANCE, bIn = db >= -GUTIL_EDGE_TOLERANCE;
        if (aIn)
            out[m++] = *a;
        if (aIn != bIn)
            _Lerp(&out[m++], a, b, da / (da - db), tmu);
    }
    return m;
}

void gutil_DrawClippedConvexPolygon_2D(const GrVertex* vertices, int count, int mask, int tmu)
{
    // Each edge adds at most one vertex.
    static GrVertex aClip[2][GUTIL_MAX_POLYGON + 4];
    if (count < 3 || count > GUTIL_MAX_POLYGON)
        return;
    memcpy(aClip[0], vertices, sizeof(GrVertex) * (size_t)count);
    int n = count, cur = 0;
    for (int edge = 0; edge < 4 && n >= 3; edge++)
        if (mask & (1 << edge))
        {
            n = _ClipEdge(aClip[1 - cur], aClip[cur], n, edge, tmu);
            cur = 1 - cur;
        }
    if (n < 3)
        return;
    float oow = vertices[0].oow;
    oow = oow < GUTIL_OOW_MIN ? GUTIL_OOW_MIN : oow > 1.0f ? 1.0f : oow;
    GrVertex* p = aClip[cur];
    for (int i = 0; i < n; i++)
    {
        p[i].oow = oow;
        p[i].x = _Snap(p[i].x);
        p[i].y = _Snap(p[i].y);
    }
    for (int i = 1; i + 1 < n; i++)
        grDrawTriangle(&p[0], &p[i], &p[i + 1]);
}

// The 2D cross product of p - a with b - a.
static float _Side(const Vec2_t* a, const Vec2_t* b, float x, float y)
{
    return (x - a->p[0]) * (b->p[1] - a->p[1]) - (y - a->p[1]) * (b->p[0] - a->p[0]);
}

int gutil_DoesCircleIntersectConvexPoly(float radius, const Vec2_t* centre, int count, const Vec2_t* vertices)
{
    for (int i = 0; i < count; i++)
    {
        Vec2_t u;
        vec2_CalcUnit(&u, vec2_CalcDiff(&u, &vertices[(i + 1) % count], &vertices[i]));
        float dx = centre->p[0] - vertices[i].p[0], dy = centre->p[1] - vertices[i].p[1];
        if (dx * u.p[1] - dy * u.p[0] < -radius)
            return 0;
    }
    return 1;
}

int gutil_PointInConvexPoly_2D(int count, const Vec2_t* vertices, float x, float y)
{
    int ahead = 0, behind = 0;
    for (int i = 0; i < count; i++)
    {
        if (_Side(&vertices[i], &vertices[(i + 1) % count], x, y) >= 0.0f)
            ahead++;
        else
            behind++;
    }
    return ahead == 0 || behind == 0;
}

int gutil_PointInConvexQuad_2D(const Vec2_t* quad, float x, float z)
{
    return gutil_PointInConvexPoly_2D(4, quad, x, z);
}

int gutil_PointInTri_2D(const Vec2_t* tri, float x, float z)
{
    return gutil_PointInConvexPoly_2D(3, tri, x, z);
}

int gutil_CheckValidGrVertex(const GrVertex* v)
{
    if (v->x * 16.0f != (float)xmath_Trunc(v->x * 16.0f))
        return GUTIL_VERTEX_X_UNSNAPPED;
    if (v->y * 16.0f != (float)xmath_Trunc(v->y * 16.0f))
        return GUTIL_VERTEX_Y_UNSNAPPED;
    if (v->oow < GUTIL_OOW_MIN)
        return GUTIL_VERTEX_OOW_LOW;
    if (v->oow > 1.0f)
        return GUTIL_VERTEX_OOW_HIGH;
    if (v->x < -GUTIL_SCREEN_MARGIN || v->x > Viewport_hres_f + GUTIL_SCREEN_MARGIN ||
        v->y < -GUTIL_SCREEN_MARGIN || v->y > Viewport_vres_f + GUTIL_SCREEN_MARGIN)
        return GUTIL_VERTEX_OFF_SCREEN;
    return GUTIL_VERTEX_VALID;
}

void gutil_DrawSolidBox(float x0, float x1, float y0, float y1)
{
    const float corners[4][2] = {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}};
    for (int i = 0; i < 4; i++)
    {
        Gutil_aBox[i].x = corners[i][0];
        Gutil_aBox[i].y = corners[i][1];
        if (gutil_CheckValidGrVertex(&Gutil_aBox[i]) != GUTIL_VERTEX_VALID)
            return;
    }
    grDrawTriangle(&Gutil_aBox[0], &Gutil_aBox[1], &Gutil_aBox[2]);
    grDrawTriangle(&Gutil_aBox[0], &Gutil_aBox[2], &Gutil_aBox[3]);
}

void gutil_DrawSolidLine(float x0, float y0, float x1, float y1)
{
    Gutil_aBox[0].x = x0 + 0.5f;
    Gutil_aBox[0].y = y0 + 0.5f;
    Gutil_aBox[1].x = x1 + 0.5f;
    Gutil_aBox[1].y = y1 + 0.5f;
    grDrawLine(&Gutil_aBox[0], &Gutil_aBox[1]);
}

float gutil_CalcGrTriangleArea(const GrVertex* a, const GrVertex* b, const GrVertex* c)
{
    float area = 0.5f * ((b->x - a->x) * (c->y - a->y) - (c->x - a->x) * (b->y - a->y));
    return area < 0.0f ? -area : area;
}

void gutil_ScreenCoverage_ResetTotal(void)
{
    Gutil_fScreenCoverage = 0.0f;
}

int gutil_ScreenCoverage_DrawTriangleIfUnderLimit(const GrVertex* a, const GrVertex* b, const GrVertex* c)
{
    float area = gutil_CalcGrTriangleArea(a, b, c);
    if (Gutil_fScreenCoverage + area > Gutil_fScreenCoverageLimit)
        return 0;
    Gutil_fScreenCoverage += area;
    grDrawTriangle(a, b, c);
    return 1;
}

// ---- Transforms ----

// out = in.x m[0] + in.y m[1] + in.z m[2] + m[3].
static Vec3_t* _Apply(Vec3_t* out, const float m[4][3], const Vec3_t* in)
{
    Vec3_t r;
    for (int a = 0; a < 3; a++)
        r.p[a] = in->p[0] * m[0][a] + in->p[1] * m[1][a] + in->p[2] * m[2][a] + m[3][a];
    *out = r;
    return out;
}

Vec3_t* gutil_TransformWorldPointToCamera(Vec3_t* out, const Vec3_t* in)
{
    return _Apply(out, Xfm_aStack[0].fwd, in);
}

Vec3_t* gutil_TransformCameraPointToWorld(Vec3_t* out, const Vec3_t* in)
{
    return _Apply(out, Xfm_aStack[0].inv, in);
}

Vec3_t* gutil_TransformCameraPointToScreen(Vec3_t* out, const Vec3_t* in)
{
    float oow = Viewport_f3DfxDepthConst1 / in->p[2];
    float k = oow * Viewport_f3DfxDepthConst3;
    float x = k * in->p[0] - Viewport_frustum_limit[0];
    float y = k * in->p[1] - Viewport_frustum_limit[2];
    out->p[0] = x;
    out->p[1] = y;
    out->p[2] = oow;
    return out;
}

int gutil_ClipLineInCameraSpace(Vec3_t segment[2])
{
    for (int i = 0; i < 4; i++)
    {
        const Vec3_t* n = &Viewport_rect_norm[i];
        float d0 = n->p[0] * segment[0].p[0] + n->p[1] * segment[0].p[1] + n->p[2] * segment[0].p[2];
        float d1 = n->p[0] * segment[1].p[0] + n->p[1] * segment[1].p[1] + n->p[2] * segment[1].p[2];
        if (d0 < 0.0f && d1 < 0.0f)
            return 0;
        if (d0 >= 0.0f && d1 >= 0.0f)
            continue;
        // Move the outside end onto the plane.
        Vec3_t* out = d0 < 0.0f ? &segment[0] : &segment[1];
        float t = d0 / (d0 - d1);
        Vec3_t at;
        for (int a = 0; a < 3; a++)
            at.p[a] = segment[0].p[a] + (segment[1].p[a] - segment[0].p[a]) * t;
        *out = at;
    }
    return 1;
}
