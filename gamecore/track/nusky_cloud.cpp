// The sky's scrolling cloud layer.
//
// The sky's cloud layer: a textured plane above the camera in blocks that scroll, cut finer near the camera
// and near the sky lights, each grid point transformed and lit once a frame through a frame-keyed cache.
#include "gamecore/track/nusky_internal.h"

#include "vornt/engine3d/gutil.h"

#include <cmath>

#define NUSKY_CLOUD_BASE_LIGHT 32.0f // every cloud vertex's colour before the lights
#define NUSKY_CLOUD_MAX_LEVEL 3

int nusky_CloudBlockLevel(const NuskyDef_t* sky, float camX, float camZ, float x, float z)
{
    int f = nusky_ToInt(std::fabs(camX - x) + std::fabs(camZ - z)) >> (sky->nBlockSizeLB2 - 3);
    int level = f <= 15 ? 2 : f < 32 ? 1 : 0;
    for (const NuskyLight_t& l : sky->aLight)
    {
        if (l.fRadialAttenuation == 0.0f)
            continue;
        float dx = x - l.CloudPos_PS.p[0], dz = z - l.CloudPos_PS.p[2];
        float a = l.fRadialAttenuation / (dx * dx + dz * dz + 1e-8f);
        level += a > 0.1f ? 3 : a > 0.05f ? 2 : a > 0.02f ? 1 : 0;
        if (level > 2)
            break;
    }
    return level > NUSKY_CLOUD_MAX_LEVEL ? NUSKY_CLOUD_MAX_LEVEL : level;
}

static float _Byte(float v)
{
    return v > 255.0f ? 255.0f : v < 0.0f ? 0.0f : v;
}

void nusky_LightCloudLayerVertex(const NuskyDef_t* sky, const Vec3_t* camera, float x, float z, GrVertex* out)
{
    float rgb[3] = {NUSKY_CLOUD_BASE_LIGHT, NUSKY_CLOUD_BASE_LIGHT, NUSKY_CLOUD_BASE_LIGHT};
    for (const NuskyLight_t& l : sky->aLight)
    {
        if (!l.nPower)
            continue;
        float dx = x - l.CloudPos_PS.p[0], dz = z - l.CloudPos_PS.p[2];
        float d2 = dx * dx + dz * dz;
        if (d2 < 1.0f)
            continue;
        float k = 255.0f * l.fRadius * l.fRadius * 100.0f / d2;
        for (int c = 0; c < 3; c++)
            rgb[c] += k * l.afColor[c];
    }
    float cx = x - camera->p[0], cz = z - camera->p[2];
    float reach = 2.0f * sky->fViewableDistance * sky->fViewableDistance;
    float fade = reach > 0.0f ? 1.0f - (cx * cx + cz * cz) / reach : 0.0f;
    fade = fade > 0.0f ? fade : 0.0f;
    out->r = _Byte(rgb[0]);
    out->g = _Byte(rgb[1]);
    out->b = _Byte(rgb[2]);
    out->a = _Byte(255.0f * Nusky_fCloudAlphaScale * sky->fAlphaScale * fade);
}

// p in world space turned into the cloud plane's frame (the inverse of its turn).
static void _ToPlane(Vec3_t* out, const Vec3_t* p, const Xfm_t* turn)
{
    Vec3_t r;
    for (int a = 0; a < 3; a++)
        r.p[a] = p->p[0] * turn->inv[0][a] + p->p[1] * turn->inv[1][a] + p->p[2] * turn->inv[2][a];
    *out = r;
}

// What a frame's blocks share.
typedef struct
{
    NuskyDef_t* sky;
    Vec3_t Cam;   // the camera in the plane's frame
    float fY;     // the plane's height
    int nShift;   // log2 of a grid cell (1/8 block)
    int nScroll;  // the scroll within a block
    int nX0, nZ0; // the grid's first cell
    int nSide;    // cells along each side of the grid in use
} CloudFrame_t;

// The vertex record of a grid point, made this frame when it is not yet; null when the point lies outside
// the grid or no record is left.
static Mesh3dVtxCache_t* _GridVertex(const CloudFrame_t* f, float x, float z)
{
    int gx = (nusky_ToInt(x - (float)f->nScroll) >> f->nShift) - f->nX0;
    int gz = (nusky_ToInt(z) >> f->nShift) - f->nZ0;
    if (gx < 0 || gx >= f->nSide || gz < 0 || gz >= f->nSide)
        return nullptr;
    NuskyGridEntry_t* e = &Nusky_pGrid[gx * f->nSide + gz];
    if (e->nFrameKey == Nusky_nFrameKey && e->nVtxIndex < Nusky_nVtxUsed)
        return &Nusky_aVtxPool[e->nVtxIndex];
    if (Nusky_nVtxUsed >= NUSKY_MAX_CLOUD_VERTICES)
        return nullptr;
    Mesh3dVtxCache_t* v = &Nusky_aVtxPool[Nusky_nVtxUsed];
    const Vec3_t p = {{x, f->fY, z}};
    const float(*m)[3] = Xfm_pStackTop->fwd;
    for (int a = 0; a < 3; a++)
        v->CamPos.p[a] = p.p[0] * m[0][a] + p.p[1] * m[1][a] + p.p[2] * m[2][a] + m[3][a];
    nusky_LightCloudLayerVertex(f->sky, &f->Cam, x, z, &v->Vtx);
    mesh3d_ProjectVertex(v);
    e->nVtxIndex = (uint16_t)Nusky_nVtxUsed++;
    e->nFrameKey = Nusky_nFrameKey;
    return v;
}

// One block, cut by its level; a cell with a corner outside the grid, or without a record, is left out.
static void _DrawBlock(const CloudFrame_t* f, int x, int z)
{
    const NuskyDef_t* sky = f->sky;
    int n = 1 << nusky_CloudBlockLevel(sky, f->Cam.p[0], f->Cam.p[2], (float)x, (float)z);
    float cell = sky->fBlockSize * Nusky_afRecip[n], step = sky->fTileFactor * Nusky_afRecip[n];
    static const int kOffset[4][2] = {{0, 1}, {1, 1}, {0, 0}, {1, 0}};
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++)
        {
            Mesh3dVtxCache_t* c[4];
            float s[4], t[4];
            int k = 0;
            for (; k < 4; k++)
            {
                float ci = (float)(i + kOffset[k][0]), cj = (float)(j + kOffset[k][1]);
                c[k] = _GridVertex(f, (float)x + ci * cell, (float)z + cj * cell);
                if (!c[k])
                    break;
                s[k] = ci * step;
                t[k] = cj * step;
            }
            if (k < 4)
                continue;
            for (int tri = 0; tri < 2; tri++)
            {
                Mesh3dVtxCache_t* v[3];
                for (int m = 0; m < 3; m++)
                {
                    v[m] = c[tri + m];
                    v[m]->s = s[tri + m];
                    v[m]->t = t[tri + m];
                }
                nusky_DrawTri(v);
            }
        }
}

void nusky_DrawCloudLayer(NuskyDef_t* sky, const Vec3_t* eye)
{
    if (!Nusky_pGrid || !sky->pCloudTexture)
        return;
    int depth = gutil_ZbufferSetState(GUTIL_ZBUFFER_OFF);
    nusky_PushMaterial(sky->pCloudTexture, 1, 1);
    Xfm_t turn;
    xfm_BuildRotY(&turn, sky->nScrollDirection);
    xfm_Push(&turn);

    CloudFrame_t f;
    f.sky = sky;
    _ToPlane(&f.Cam, eye, &turn);
    for (NuskyLight_t& l : sky->aLight)
        _ToPlane(&l.CloudPos_PS, &l.CloudPos_WS, &turn);
    f.fY = eye->p[1] + sky->fSkyHeight;
    f.nShift = sky->nBlockSizeLB2 - 3;
    f.nScroll = Nusky_nScroll & sky->nBlockMask;
    f.nSide = Nusky_nGridSide;

    // The plane's box under the view: the eye and the two far corners of the view, VIEWABLE_DISTANCE ahead.
    const float(*axes)[3] = Xfm_aStack[0].inv;
    const float vd = sky->fViewableDistance, side = Nusky_fTanHalfView * vd;
    Vec3_t corner[2];
    for (int k = 0; k < 2; k++)
    {
        Vec3_t w;
        for (int a = 0; a < 3; a++)
            w.p[a] = eye->p[a] + vd * axes[2][a] + (k ? side : -side) * axes[0][a];
        _ToPlane(&corner[k], &w, &turn);
    }
    float lo[2] = {f.Cam.p[0], f.Cam.p[2]}, hi[2] = {f.Cam.p[0], f.Cam.p[2]};
    for (const Vec3_t& c : corner)
        for (int a = 0; a < 2; a++)
        {
            float v = c.p[a * 2];
            lo[a] = v < lo[a] ? v : lo[a];
            hi[a] = v > hi[a] ? v : hi[a];
        }
    const int block = 1 << sky->nBlockSizeLB2, mask = sky->nBlockMask;
    int x0 = (nusky_ToInt(lo[0]) & ~mask) - block, x1 = (nusky_ToInt(hi[0]) & ~mask) + block;
    int z0 = (nusky_ToInt(lo[1]) & ~mask) - block, z1 = (nusky_ToInt(hi[1]) & ~mask) + block;
    f.nX0 = x0 >> f.nShift;
    f.nZ0 = z0 >> f.nShift;
    // No block beyond the grid's reach is visited.
    const int reach = f.nSide << f.nShift;
    x1 = x1 - x0 > reach ? x0 + reach : x1;
    z1 = z1 - z0 > reach ? z0 + reach : z1;
    for (int x = x0 + f.nScroll; x < x1; x += block)
        for (int z = z0; z < z1; z += block)
            _DrawBlock(&f, x, z);

    xfm_Pop();
    material_PopState(1);
    gutil_ZbufferSetState(depth);
    Nusky_nVtxUsed = 0;
}
