// Water waves: wave heights and the animation of water meshes by them.
//
// Water waves: the current generator's mode constants, wave heights with ramps, tapers and mode-switch
// blends, and the animation of water meshes in world or model space with their bounds rebuilt.
#include "vornt/engine3d/wavegen.h"

#include "vornt/engine3d/glcount.h"
#include "vornt/base/vecmath.h"
#include "vornt/engine3d/worldob.h"
#include "vornt/base/xfm.h"

#include <cmath>

#define WAVEGEN_NUM_MODES 3

// The constants of one mode at the frame they were computed for.
typedef struct
{
    float k1, k2, p1, p2, p3;
} WaveModeParams_t;

static WaveGen_t* Wavegen_pCurrent;
static float Wavegen_fStorm, Wavegen_fStorm48;
static WaveModeParams_t Wavegen_aParams[WAVEGEN_NUM_MODES];

float wavegen_SetStormIntensity(float s)
{
    const float previous = Wavegen_fStorm;
    Wavegen_fStorm = s;
    Wavegen_fStorm48 = s * 48.0f;
    return previous;
}

void wavegen_SetWaveGen(WaveGen_t* wavegen)
{
    Wavegen_pCurrent = wavegen;
}

void wavegen_SetWaveModeParams(uint16_t mode)
{
    const WaveGen_t* g = Wavegen_pCurrent;
    if (!g || mode >= WAVEGEN_NUM_MODES)
        return;
    const float n = (float)Gameloop_nFrameCounter;
    WaveModeParams_t* p = &Wavegen_aParams[mode];
    switch (mode)
    {
        case 0:
            p->k1 = g->fPeriod * 1.4292f;
            p->p2 = n * g->fScrollRate;
            p->p1 = p->p2 * 1.6667f;
            break;
        case 1:
            p->k1 = g->fPeriod * 2.8584f;
            p->k2 = p->k1 * 2.8584f;
            p->p1 = n * g->fScrollRate * 1.6667f;
            p->p3 = p->p1 * 3.3333f;
            break;
        default:
            p->k1 = g->fPeriod * 4.6574f;
            p->p2 = n * g->fScrollRate * 3.6667f;
            p->p1 = p->p2 * 1.6667f;
            break;
    }
}

// The sine of a float angle in 16-bit units, truncated as the processor does (defined for any value).
static float _Sin(float angle)
{
    return xmath_sin(xmath_Trunc(angle));
}

float wavegen_CalcWaveModeHeight(float x, float z, int mode, float a)
{
    const WaveGen_t* g = Wavegen_pCurrent;
    if (!g || mode < 0 || mode >= WAVEGEN_NUM_MODES)
        return 0.0f;
    const WaveModeParams_t* p = &Wavegen_aParams[mode];
    switch (mode)
    {
        case 0:
            return a * (_Sin(x * p->k1 + z * g->fPeriod + p->p1) + _Sin(z * p->k1 + x * g->fPeriod + p->p2)) *
                   24.0f;
        case 1:
            return a * (_Sin(x * p->k1 + z * p->k2 + p->p1) + _Sin(z * p->k1 + x * p->k2 + p->p3)) * 12.0f;
        default:
            return a * (_Sin(x * p->k1 + z * g->fPeriod + p->p1) + _Sin(z * p->k1 + x * g->fPeriod + p->p2)) *
                   Wavegen_fStorm48;
    }
}

float wavegen_CalcWaveHeight(float x, float z, float u, float v, float blend)
{
    const WaveGen_t* g = Wavegen_pCurrent;
    if (!g)
        return 0.0f;
    float a = g->fUnitIntensity;
    if (g->nFlags & WAVEGEN_FLAG_RAMP)
        a = a + (g->fUnitRightIntensity - a) * u + (g->fUnitBottomIntensity - a) * v;
    if (g->nFlags & WAVEGEN_FLAG_TAPER_X)
        a *= 2.0f * fminf(u, 1.0f - u);
    if (g->nFlags & WAVEGEN_FLAG_TAPER_Z)
        a *= 2.0f * fminf(v, 1.0f - v);
    if (a == 0.0f)
        return 0.0f;
    const float h = wavegen_CalcWaveModeHeight(x, z, g->nMode, a);
    if (blend == 0.0f)
        return h;
    return blend * wavegen_CalcWaveModeHeight(x, z, g->nLastMode, a) + (1.0f - blend) * h;
}

// The blend of a mode switch under way, stepping it once per frame; 0 when none.
static float _StepModeSwitch(WaveGen_t* g)
{
    if (g->nModeSwitchTicks > 0 && g->nGameFrameLastUpdated != Gameloop_nFrameCounter)
        g->nModeSwitchTicks--;
    g->nGameFrameLastUpdated = Gameloop_nFrameCounter;
    if (!g->nModeSwitchTicks)
        return 0.0f;
    const float blend = (float)g->nModeSwitchTicks * g->fOOModeSwitchLength;
    return blend > 0.0f ? (blend < 1.0f ? blend : 1.0f) : 0.0f; // NaN and negatives: none
}

// 1 / extent, or 0 when the box has no extent that way (every vertex then sits at 0 across it).
static float _Reciprocal(float extent)
{
    return extent > 0.0f ? 1.0f / extent : 0.0f;
}

// The bound's eight points as the box min..max.
static void _SetBoxPoints(Mesh3dBound_t* bound, const Vec3_t* min, const Vec3_t* max)
{
    bound->nNumBoundPoints = MESH3D_MAX_BOUND_POINTS;
    for (int i = 0; i < MESH3D_MAX_BOUND_POINTS; i++)
        for (int k = 0; k < 3; k++)
            bound->aBoundPoints[i].p[k] = ((i >> k) & 1) ? max->p[k] : min->p[k];
}

void wavegen_AnimateMesh(WaveGen_t* wavegen, Mesh3d_t* mesh, const Orient_t* where)
{
    if (!wavegen || !mesh)
        return;
    wavegen_SetWaveGen(wavegen);
    const float blend = _StepModeSwitch(wavegen);
    wavegen_SetWaveModeParams(wavegen->nMode);
    if (blend != 0.0f)
        wavegen_SetWaveModeParams(wavegen->nLastMode);

    Vec3_t min, max;
    mesh3d_FindMinMaxPtsOfBoundingBox(&mesh->Bound, &max, &min);
    const int vertical = (wavegen->nFlags & WAVEGEN_FLAG_VERTICAL) != 0;
    const int across = vertical ? 1 : 2; // the model axis of v; the height goes into the other one
    const int up = vertical ? 2 : 1;
    float ou = 0.0f, ov = 0.0f;
    if (wavegen->nFlags & WAVEGEN_FLAGS_ACROSS)
        ou = _Reciprocal(max.p[0] - min.p[0]), ov = _Reciprocal(max.p[across] - min.p[across]);

    const float mid = 0.5f * (min.p[up] + max.p[up]);
    const int world = where && !(wavegen->nFlags & (WAVEGEN_FLAG_MODELSPACE | WAVEGEN_FLAG_VERTICAL));
    float lo = 0.0f, hi = 0.0f, reach = 0.0f;
    for (uint32_t i = 0; i < mesh->nVtxCount; i++)
    {
        Vec3_t* p = &mesh->pVtx[i].Point;
        const float u = (p->p[0] - min.p[0]) * ou, v = (p->p[across] - min.p[across]) * ov;
        if (world)
        {
            Vec3_t w;
            orient_TransformModelPointToWorldspace(&w, p, where);
            w.p[1] = wavegen_CalcWaveHeight(w.p[0], w.p[2], u, v, blend) + where->Pos.p[1] + mid;
            orient_TransformWorldPointToModelspace(p, &w, where);
            // The box stays centred on its middle, so the water's rest height never drifts.
            reach = fmaxf(reach, fabsf(p->p[1] - mid));
        }
        else
        {
            const float h = wavegen_CalcWaveHeight(p->p[0], p->p[across], u, v, blend);
            p->p[up] = h;
            lo = i ? fminf(lo, h) : h, hi = i ? fmaxf(hi, h) : h;
        }
    }
    if (world)
        min.p[1] = mid - reach, max.p[1] = mid + reach;
    else
        min.p[up] = lo, max.p[up] = hi;
    _SetBoxPoints(&mesh->Bound, &min, &max);
    wavegen_UpdateMesh(mesh, 1, 1);
}

void wavegen_AnimateOb(WaveGen_t* wavegen, WorldOb_t* ob)
{
    if (!wavegen || !ob || !ob->pMesh)
        return;
    Mesh3d_t* lod = ob->pMesh;
    if (Xfm_pStackTop)
    {
        Xfm_t pose, scale;
        xfm_Push(orient_BuildXfm(&pose, &ob->Orient));
        if (ob->fScale != 1.0f)
            xfm_Push(xfm_BuildScale1(&scale, ob->fScale));
        lod = mesh3d_DetermineLod(ob->pMesh, NULL);
        xfm_PopN(ob->fScale != 1.0f ? 2 : 1);
    }
    wavegen_AnimateMesh(wavegen, lod, &ob->Orient);
    ob->ModelBoundCenter = lod->Bound.BoundCenter;
    ob->fModelBoundRadius = lod->Bound.fBoundRadius;
}

// Centre = mean of the n points, radius = the largest distance along any axis x 1.414.
static void _Sphere(const Vec3_t* const* points, int n, Vec3_t* centre, float* radius)
{
    Vec3_t c = {{0.0f, 0.0f, 0.0f}};
    for (int i = 0; i < n; i++)
        for (int k = 0; k < 3; k++)
            c.p[k] += points[i]->p[k];
    for (int k = 0; k < 3; k++)
        c.p[k] /= (float)n;
    float r = 0.0f;
    for (int i = 0; i < n; i++)
        for (int k = 0; k < 3; k++)
            r = fmaxf(r, fabsf(points[i]->p[k] - c.p[k]));
    *centre = c;
    *radius = r * 1.414f;
}

void wavegen_UpdateMesh(Mesh3d_t* mesh, int bMeshBound, int bTriBounds)
{
    if (!mesh)
        return;
    if (bMeshBound && mesh->Bound.nNumBoundPoints)
    {
        const Vec3_t* points[MESH3D_MAX_BOUND_POINTS];
        const int n = mesh->Bound.nNumBoundPoints < MESH3D_MAX_BOUND_POINTS ? (int)mesh->Bound.nNumBoundPoints
                                                                            : MESH3D_MAX_BOUND_POINTS;
        for (int i = 0; i < n; i++)
            points[i] = &mesh->Bound.aBoundPoints[i];
        _Sphere(points, n, &mesh->Bound.BoundCenter, &mesh->Bound.fBoundRadius);
    }
    if (!bTriBounds)
        return;
    for (uint32_t t = 0; t < mesh->nTriCount; t++)
    {
        Mesh3dTriDef_t* tri = &mesh->pTri[t];
        const Vec3_t* corners[3];
        for (int k = 0; k < 3; k++)
            corners[k] = &mesh->pVtx[tri->TriVtx[k].nVtxIndex].Point;
        _Sphere(corners, 3, &tri->BoundCenter, &tri->fBoundRadius);
    }
}
