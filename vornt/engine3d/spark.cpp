// Spark clusters: the pool, launch, per-frame update, cull and drawing.
//
// Spark clusters: the pool, the launch in a jittered cone, the once-a-frame update, the cull by squared
// distances and the streak triangles drawn straight to the board.
#include "vornt/engine3d/spark.h"

#include "platform/glide/glide.h"
#include "vornt/base/sysmem.h"
#include "vornt/base/vecmath.h"
#include "vornt/base/xfm.h"
#include "vornt/engine3d/glcount.h"
#include "vornt/engine3d/gutil.h"
#include "vornt/engine3d/material.h"
#include "vornt/engine3d/viewport.h"
#include "vornt/engine3d/worldob.h"

#include <cmath>
#include <cstddef>

// Clusters pass from a shared free list to their owner's list, or to the caller when there is no
// owner, and go back once drawing reports them finished. The pool must be carved before a launch
// can succeed. Simulation runs inside the draw call, at most once per value of the frame counter,
// so a cluster that is not drawn neither moves nor ages. Each draw moves the sparks, culls the
// cluster against four view planes and projects what is left, using the current camera and
// viewport globals.
#define SPARK_DT (1.0f / 30.0f)
#define SPARK_DEPTH_BIAS 25
#define SPARK_SCREEN_MARGIN 10.0f

// clang-format off
const SparkRamp_t spark_aRamp[SPARK_RAMPS] = {
    {5, {{64, 255, 255, 255}, {0, 255, 255, 255}, {0, 192, 255, 255}, {0, 96, 255, 255}, {0, 64, 255, 255}}},
    {4, {{255, 244, 228, 255}, {255, 212, 0, 255}, {255, 112, 0, 255}, {255, 0, 0, 255}}},
    {4, {{250, 255, 250, 255}, {64, 255, 64, 255}, {16, 255, 16, 255}, {0, 255, 0, 255}}},
    {4, {{0, 0, 255, 255}, {0, 0, 255, 255}, {0, 64, 255, 255}, {0, 16, 212, 255}}},
    {4, {{255, 0, 0, 255}, {255, 112, 0, 255}, {255, 212, 0, 255}, {255, 244, 228, 255}}},
};
// clang-format on

static LinkRoot_t _SparkFree;
static int _bSparksOn;

int spark_ModuleInit(void)
{
    _bSparksOn = 0;
    linklist_InitRoot(&_SparkFree, (int)offsetof(SparkCluster_t, Link));
    return 1;
}

void spark_Reset(void)
{
    linklist_InitRoot(&_SparkFree, (int)offsetof(SparkCluster_t, Link));
}

int spark_Init(int n)
{
    spark_Reset();
    if (n <= 0)
        return 0;
    void* pool = sysmem_fAllocAndZero((unsigned)n * sizeof(SparkCluster_t));
    if (!pool)
        return 0;
    linklist_InitPool(&_SparkFree, pool, sizeof(SparkCluster_t), n);
    _bSparksOn = 1;
    return 1;
}

unsigned spark_CountFree(void)
{
    return _SparkFree.nCount;
}

// Blends between the two keys around t: ramp 0 has five keys, so t = 0.6 gives position 2.4 and
// green is 192 + (96 - 192) * 0.4 = 153.6. The ramp index is not checked here.
void spark_RampColour(int ramp, float t, float rgb[3])
{
    const SparkRamp_t* r = &spark_aRamp[ramp];
    float position = (float)(r->nKeys - 1) * t;
    int i = xmath_Trunc(position);
    if (i < 0)
        i = 0, position = 0.0f;
    if (i >= r->nKeys - 1)
    {
        for (int c = 0; c < 3; c++)
            rgb[c] = r->aafKey[r->nKeys - 1][c];
        return;
    }
    float f = position - (float)i;
    for (int c = 0; c < 3; c++)
        rgb[c] = r->aafKey[i][c] + (r->aafKey[i + 1][c] - r->aafKey[i][c]) * f;
}

// With an owner, start is an offset from its position and dir is in its model space; accel and
// carrierVel are used as given, in world axes. The magnitude of dir is the speed. Without an owner
// the cluster is on no list, and the caller must keep and free it.
SparkCluster_t* spark_LaunchCluster(struct _WorldOb_s* owner, const Vec3_t* start, const Vec3_t* dir,
                                    const Vec3_t* accel, const Vec3_t* carrierVel, int16_t life, uint8_t ramp,
                                    float spread, float drag, float length, float lengthJitter)
{
    // A life of 0 or less has no reciprocal and a ramp past the table has no colours.
    if (!_bSparksOn || life <= 0 || ramp >= SPARK_RAMPS || !start || !dir)
        return NULL;
    SparkCluster_t* c = (SparkCluster_t*)linklist_RemoveHead(&_SparkFree);
    if (!c)
        return NULL;
    // One frame back, so that a first draw in the very frame of the launch still updates the
    // cluster.
    c->nLastFrame = Gameloop_nFrameCounter - 1;
    c->nLife = c->nRemaining = life;
    c->fOoLife = 1.0f / (float)life;
    c->nRamp = ramp;
    c->fDrag = drag;
    if (accel)
        c->Accel = *accel;
    else
        vec3_Zero(&c->Accel);
    c->pOwner = owner;
    if (carrierVel)
        c->CarrierVel = *carrierVel;
    else
        vec3_Zero(&c->CarrierVel);
    Vec3_t mean = *dir, u;
    if (owner)
        orient_TransformModelVecToWorldspace(&mean, dir, &owner->Orient);
    float m = vec3_CalcMag(&mean);
    if (m > 0.0f)
        vec3_CalcScale1(&u, &mean, 1.0f / m);
    else
        vec3_Zero(&u);
    // An axis gets less jitter the more the direction lies along it, so the scatter is mostly
    // sideways: u = (0, 0, 1) and spread 0.2 give (0.2, 0.2, 0).
    float jitter[3];
    for (int a = 0; a < 3; a++)
        jitter[a] = spread * (1.0f - fabsf(u.p[a]));
    for (int i = 0; i < SPARK_PER_CLUSTER; i++)
    {
        Spark_t* s = &c->aSpark[i];
        s->Pos = *start;
        Vec3_t d;
        for (int a = 0; a < 3; a++)
            d.p[a] = u.p[a] + jitter[a] * xmath_RandomSignedFloat();
        float dm = vec3_CalcMag(&d);
        // Jitter changes the length of d, so it is scaled back to the speed m. A zero dir gives m
        // = 0 and sparks that start at rest.
        if (dm > 0.0f)
            vec3_CalcScale1(&s->Vel, &d, m / dm);
        else
            vec3_Zero(&s->Vel);
        s->fLength = length + lengthJitter * xmath_RandomSignedFloat();
    }
    if (owner)
        linklist_AddTail(&owner->SparkClusterList, c);
    return c;
}

void spark_FreeCluster(SparkCluster_t* c)
{
    if (c)
        linklist_AddHead(&_SparkFree, c);
}

// Camera-space point of a world point (direction only when point is 0).
static void _ToCamera(Vec3_t* out, const Vec3_t* w, int point)
{
    const float(*m)[3] = Xfm_aStack[0].fwd;
    for (int a = 0; a < 3; a++)
        out->p[a] = w->p[0] * m[0][a] + w->p[1] * m[1][a] + w->p[2] * m[2][a] + (point ? m[3][a] : 0.0f);
}

static void _Project(GrVertex* v, const Vec3_t* c)
{
    float oow = Viewport_f3DfxDepthConst1 / c->p[2];
    float g = oow * Viewport_f3DfxDepthConst3;
    v->x = (float)xmath_Trunc(16.0f * (g * c->p[0] - Viewport_frustum_limit[0]) + 0.5f) / 16.0f;
    v->y = (float)xmath_Trunc(16.0f * (g * c->p[1] - Viewport_frustum_limit[2]) + 0.5f) / 16.0f;
    v->oow = oow < GUTIL_OOW_MIN ? GUTIL_OOW_MIN : oow > 1.0f ? 1.0f : oow;
    v->a = 255.0f;
}

static void _Colour(GrVertex* v, const float rgb[3])
{
    v->r = rgb[0], v->g = rgb[1], v->b = rgb[2];
}

// Draws one spark's streak; 1 when drawn.
static int _DrawSpark(const Spark_t* s, const Vec3_t* world, const float head[3], const float tail[3])
{
    Vec3_t h, vel, t;
    _ToCamera(&h, world, 1);
    if (h.p[2] <= 0.0f)
        return 0;
    // The streak trails back along the spark's own velocity; the carrier's velocity moves the
    // spark but does not turn the streak.
    _ToCamera(&vel, &s->Vel, 0);
    vec3_Neg(&vel);
    vec3_SafeUnit(&vel, 0.0f, 0.0f, -1.0f);
    vec3_CalcSum(&t, &h, vec3_Scale1(&vel, s->fLength));
    if (t.p[2] <= 0.0f)
        return 0;
    GrVertex v[3] = {};
    _Project(&v[0], &h);
    _Project(&v[2], &t);
    if (v[2].x < -SPARK_SCREEN_MARGIN || v[2].x > Viewport_hres_f + SPARK_SCREEN_MARGIN ||
        v[2].y < -SPARK_SCREEN_MARGIN || v[2].y > Viewport_vres_f + SPARK_SCREEN_MARGIN)
        return 0;
    // The head becomes two corners one pixel apart, split across the streak's longer screen axis
    // so that the triangle keeps its width: dx = 6 and dy = 2 split it in y. The tail stays a
    // point.
    v[1] = v[0];
    float dx = v[2].x - v[0].x, dy = v[2].y - v[0].y;
    if (fabsf(dx) >= fabsf(dy))
        v[0].y -= 0.5f, v[1].y += 0.5f;
    else
        v[0].x -= 0.5f, v[1].x += 0.5f;
    _Colour(&v[0], head), _Colour(&v[1], head), _Colour(&v[2], tail);
    grDrawTriangle(&v[0], &v[1], &v[2]);
    return 1;
}

int spark_DrawCluster(SparkCluster_t* c)
{
    // Counted on every call, even a second one in the same frame, which then only reports whether
    // life has run out. With a life of 30 the first call leaves 29 and the 31st reaches -1 and
    // finishes.
    c->nRemaining--;
    if (c->nLastFrame == Gameloop_nFrameCounter)
        return c->nRemaining < 0;
    c->nLastFrame = Gameloop_nFrameCounter;
    // The age, near 0 at first and slightly past 1 on the last call; the clamps below keep the
    // shifted head and tail colours on the ramp.
    float e = 1.0f - (float)c->nRemaining * c->fOoLife;
    float head[3], tail[3];
    spark_RampColour(c->nRamp, fminf(e + 0.15f, 1.0f), head);
    spark_RampColour(c->nRamp, fmaxf(e - 0.15f, 0.0f), tail);
    Vec3_t centre = {{0.0f, 0.0f, 0.0f}};
    for (int i = 0; i < SPARK_PER_CLUSTER; i++)
    {
        Spark_t* s = &c->aSpark[i];
        // The old velocity moves the spark before drag and acceleration change it. Drag is a
        // fraction lost per update, not per second: 0.1 leaves nine tenths.
        for (int a = 0; a < 3; a++)
            s->Pos.p[a] += (s->Vel.p[a] + c->CarrierVel.p[a]) * SPARK_DT;
        if (c->fDrag != 0.0f)
            vec3_Scale1(&s->Vel, 1.0f - c->fDrag);
        for (int a = 0; a < 3; a++)
            s->Vel.p[a] += c->Accel.p[a] * SPARK_DT;
        vec3_Add(&centre, &s->Pos);
    }
    vec3_Scale1(&centre, 1.0f / SPARK_PER_CLUSTER);
    c->Centre = centre;
    c->fRadius2 = 0.0f;
    for (int i = 0; i < SPARK_PER_CLUSTER; i++)
    {
        Vec3_t d;
        vec3_CalcSub(&d, &c->aSpark[i].Pos, &centre);
        float r2 =
            d.p[0] * d.p[0] + d.p[1] * d.p[1] + d.p[2] * d.p[2] + c->aSpark[i].fLength * c->aSpark[i].fLength;
        c->fRadius2 = fmaxf(c->fRadius2, r2);
    }
    // The cull: signed squared distances to the side planes against the squared radius.
    Vec3_t offset = {{0.0f, 0.0f, 0.0f}};
    if (c->pOwner)
        offset = c->pOwner->Orient.Pos;
    const float* eye = Xfm_aStack[0].inv[3];
    int crossing = 0;
    for (int p = 0; p < 4; p++)
    {
        const Vec3_t* n = &Viewport_aRectNorm_WS[p];
        float d = 0.0f;
        for (int a = 0; a < 3; a++)
            d += n->p[a] * (centre.p[a] + offset.p[a] - eye[a]);
        // The square keeps the sign of d, which spares a square root. With a squared radius of 4,
        // d = -3 gives -9 and the cluster counts as outside; d = 1 gives 1 and marks the plane as
        // crossing.
        float d2 = d * fabsf(d);
        // A culled cluster is reported finished, as is one with no spark drawn below, so leaving
        // the view ends it whatever life remains.
        if (d2 < -c->fRadius2)
            return 1;
        if (d2 < c->fRadius2)
            crossing |= 1 << p;
    }
    int drawn = 0;
    for (int i = 0; i < SPARK_PER_CLUSTER; i++)
    {
        Vec3_t world;
        vec3_CalcSum(&world, &c->aSpark[i].Pos, &offset);
        int behind = 0;
        // Only planes the cluster straddles need a test per spark; it already counts as inside the
        // others.
        for (int p = 0; p < 4 && !behind; p++)
            if (crossing & (1 << p))
            {
                const Vec3_t* n = &Viewport_aRectNorm_WS[p];
                behind = n->p[0] * (world.p[0] - eye[0]) + n->p[1] * (world.p[1] - eye[1]) +
                             n->p[2] * (world.p[2] - eye[2]) <
                         0.0f;
            }
        if (!behind)
            drawn += _DrawSpark(&c->aSpark[i], &world, head, tail);
    }
    if (!drawn)
        return 1;
    return c->nRemaining < 0;
}

// The owned cluster is unlinked first because the free list reuses its Link. A walk over the
// owner's list must therefore fetch the next cluster before this call. An unowned cluster is left
// for the caller to unlink and free.
int spark_DrawObCluster(SparkCluster_t* c)
{
    int result = spark_DrawCluster(c);
    if (result && c->pOwner)
    {
        linklist_Remove(&c->pOwner->SparkClusterList, c);
        spark_FreeCluster(c);
    }
    return result;
}

void spark_SetMaterialState(void)
{
    material_PushState();
    material_Defaults();
    material_AlphaTestReferenceValue(1);
    material_ConstantColorValue(0xFF800F0Fu);
    material_ColorCombine(GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_ONE, GR_COMBINE_LOCAL_ITERATED,
                          GR_COMBINE_OTHER_CONSTANT, FXFALSE);
    material_AlphaCombine(GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_ONE, GR_COMBINE_LOCAL_ITERATED,
                          GR_COMBINE_OTHER_CONSTANT, FXFALSE);
    gutil_DeltaDepthBiasLevel(SPARK_DEPTH_BIAS);
}

void spark_RestoreMaterialState(void)
{
    // The bias is changed by a difference, so each set needs exactly one restore or the offset
    // would build up.
    gutil_DeltaDepthBiasLevel(-SPARK_DEPTH_BIAS);
    material_PopState(1);
}
