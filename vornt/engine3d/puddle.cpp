// Puddles: set-up from their instances, wave queries for the tires, and animated drawing.
//
// Puddles: made from their instances (parameters from the argument words, texture frames by the name's last
// digit, the sectors they lie in), the tires' point queries on their waves, and their drawing with frame
// animation and a texture shimmer on a per-frame copy of the mapping.
#include "vornt/engine3d/puddle.h"

#include "vornt/base/dbgprint.h"
#include "vornt/engine3d/glcount.h"
#include "vornt/base/obsys.h"
#include "vornt/base/sysmem.h"
#include "vornt/engine3d/tmem.h"
#include "vornt/base/vecmath.h"
#include "vornt/engine3d/worldob.h"
#include "vornt/base/xfm.h"

#include <cmath>
#include <cstring>

#define PUDDLE_BOUND_GROWTH 32.0f // the bound grows by this x intensity up and down
#define PUDDLE_DEGREES_TO_ANGLE 182.04445f

// The texture frames named by the mesh's texture: with a last digit d above '0', the textures whose names end
// in '0' .. d - 1 and then the mesh's own. The frames end at the first that does not load. 0 frames (none
// named) or -1 when memory is short.
static int _LoadFrames(Puddle_t* p, TexDef_t* own)
{
    if (!own)
        return 0;
    char name[sizeof own->szObName + 1] = {};
    memcpy(name, own->szObName, sizeof own->szObName);
    const size_t len = strlen(name);
    if (!len || name[len - 1] <= '0' || name[len - 1] > '9')
        return 0;
    const int d = name[len - 1] - '0';
    p->ppFrames = (TexDef_t**)sysmem_fSafeAllocAndZero((unsigned)(sizeof(TexDef_t*) * (d + 1)));
    if (!p->ppFrames)
        return -1;
    int n = 0;
    for (; n < d; n++)
    {
        name[len - 1] = (char)('0' + n);
        TexDef_t* t = (TexDef_t*)obsys_Load(name);
        if (!t)
            break;
        p->ppFrames[n] = t;
    }
    p->ppFrames[n++] = own;
    p->nFrames = (uint32_t)n;
    return n;
}

// The parameters of the instance's two argument words.
static void _DecodeArgs(Puddle_t* p, uint32_t args, uint16_t args2)
{
    p->nFrameDelay = (uint8_t)(args & 0x3F);
    p->fFactorA = (float)(((args >> 6) & 0x3F) + 1) / 16.0f;
    p->fFactorB = (float)(((args >> 12) & 0x3F) + 1) / 16.0f;
    p->fShimmerSpeed = (float)(((args >> 18) & 0x3F) + 1) * 8.0f;
    p->fShimmerAmplitude = (float)((args >> 24) & 0x3F) * 0.5f;
    p->nAnimFlags = (args & 0x80000000u) ? PUDDLE_ANIM_PINGPONG : 0;
    p->nDriftAngle = (uint16_t)xmath_Trunc((float)(args2 & 0x1FF) * PUDDLE_DEGREES_TO_ANGLE);
    p->fDriftSpeed = (float)((args2 >> 9) & 0x1F) * 0.5f;
}

// Grows the bound box of every level of detail by +-growth in y and recomputes its sphere.
static void _GrowBounds(Mesh3d_t* mesh, float growth)
{
    for (int level = 0; mesh && level <= MESH3D_MAX_LOD_CHAIN; mesh = mesh->pLowerLodMesh, level++)
    {
        Vec3_t min, max;
        mesh3d_FindMinMaxPtsOfBoundingBox(&mesh->Bound, &max, &min);
        min.p[1] -= growth, max.p[1] += growth;
        mesh->Bound.nNumBoundPoints = MESH3D_MAX_BOUND_POINTS;
        for (int i = 0; i < MESH3D_MAX_BOUND_POINTS; i++)
            for (int k = 0; k < 3; k++)
                mesh->Bound.aBoundPoints[i].p[k] = ((i >> k) & 1) ? max.p[k] : min.p[k];
        wavegen_UpdateMesh(mesh, 1, 0);
    }
}

// A {link, puddle} record in the puddle list of every sector the object's tracking sphere touches.
static void _ListInSectors(Puddle_t* p, WorldOb_t* ob)
{
    LinkRoot_t* touched = &ob->Tws.IntersectList;
    for (TwsIntersect_t* r = (TwsIntersect_t*)linklist_GetHead(touched); r;
         r = (TwsIntersect_t*)linklist_GetNext(touched, r))
    {
        if (!r->pSector || !r->pSector->pSectorCache)
            continue;
        PuddleLink_t* link = (PuddleLink_t*)sysmem_fSafeAllocAndZero(sizeof(PuddleLink_t));
        if (!link)
        {
            dbgprint_Printf("puddle_Add: Not enough memory to allocate sector intersection\n");
            return;
        }
        link->pPuddle = p;
        linklist_AddTail(&r->pSector->pSectorCache->PuddleLinkRoot, link);
    }
}

void puddle_Add(WorldOb_t* ob, WorldInstance_t* instance)
{
    if (!ob || !instance || !ob->pMesh)
        return;
    void* mark = sysmem_StartFrame();
    Puddle_t* p = (Puddle_t*)sysmem_fSafeAllocAndZero(sizeof(Puddle_t));
    if (!p)
    {
        dbgprint_Printf("puddle_Add: Not enough memory to allocate Puddle_t\n");
        sysmem_fReleaseFrame(mark);
        return;
    }
    Mesh3d_t* mesh = ob->pMesh;
    TexDef_t* own = mesh->nMtlCount ? mesh->pMtl[0].pTexDef : NULL;
    if (_LoadFrames(p, own) < 0)
    {
        dbgprint_Printf("puddle_Add: Not enough memory to allocate texture animation\n");
        sysmem_fReleaseFrame(mark);
        return;
    }
    for (Mesh3d_t* m = mesh; p->nFrames && m; m = m->pLowerLodMesh)
        if (m->nMtlCount)
            m->pMtl[0].pTexDef = p->ppFrames[0];

    _DecodeArgs(p, instance->args, instance->args2);
    p->nCountdown = p->nFrameDelay;
    p->pWob = ob;
    p->pWaveGen = (WaveGen_t*)instance->pWaveGen;
    instance->pWaveGen = NULL; // the generic wave animation leaves it to the puddle
    const float intensity = p->pWaveGen ? p->pWaveGen->fUnitIntensity : 0.0f;
    if (intensity == 0.0f)
        dbgprint_Printf("Puddle: wavegen has 0 intensity!\n");
    ob->nFlags |= WORLDOB_FLAG_NO_DRAW; // drawn from its sectors' puddle lists
    ob->pUserObject = p;

    _GrowBounds(mesh, fabsf(intensity) * PUDDLE_BOUND_GROWTH / (ob->fScale > 0.0f ? ob->fScale : 1.0f));
    worldob_InitBoundsFromMesh(ob, mesh);
    worldob_UpdateTrackingWorldSphere(ob, 1);
    _ListInSectors(p, ob);
}

// The model-space point of a world point of the object (with its scale).
static void _WorldToModel(Vec3_t* out, const Vec3_t* w, const WorldOb_t* ob)
{
    const float inv = ob->fScale != 0.0f ? 1.0f / ob->fScale : 1.0f;
    Vec3_t d;
    vec3_CalcSub(&d, w, &ob->Orient.Pos);
    for (int r = 0; r < 3; r++)
        out->p[r] = inv * (d.p[0] * ob->Orient.Rot.m[r][0] + d.p[1] * ob->Orient.Rot.m[r][1] +
                           d.p[2] * ob->Orient.Rot.m[r][2]);
}

static void _ModelToWorld(Vec3_t* out, const Vec3_t* m, const WorldOb_t* ob)
{
    *out = ob->Orient.Pos;
    for (int r = 0; r < 3; r++)
        for (int k = 0; k < 3; k++)
            out->p[k] += ob->fScale * m->p[r] * ob->Orient.Rot.m[r][k];
}

// The middle of the mesh's bound box in y.
static float _MiddleY(const Mesh3d_t* mesh)
{
    Vec3_t min, max;
    mesh3d_FindMinMaxPtsOfBoundingBox(&mesh->Bound, &max, &min);
    return 0.5f * (min.p[1] + max.p[1]);
}

// The wave surface's height at world (x, z): the mode height plus the object's height and its bound's middle.
static float _SurfaceY(const Puddle_t* p, float x, float z)
{
    const WaveGen_t* g = p->pWaveGen;
    float h = 0.0f;
    if (g)
    {
        wavegen_SetWaveGen((WaveGen_t*)g);
        wavegen_SetWaveModeParams(g->nMode);
        h = wavegen_CalcWaveModeHeight(x, z, g->nMode, g->fUnitIntensity);
    }
    return h + p->pWob->Orient.Pos.p[1] + _MiddleY(p->pWob->pMesh);
}

void puddle_PointIntersect(Puddle_t* puddle, Vec3_t* point)
{
    if (!puddle || !point || !puddle->pWob || !puddle->pWob->pMesh)
        return;
    point->p[1] = _SurfaceY(puddle, point->p[0], point->p[2]);
}

// 1 when the world point lies in the puddle's bound box (in the object's model space).
static int _IsOver(const Puddle_t* p, const Vec3_t* point)
{
    if (!p || !p->pWob || !p->pWob->pMesh)
        return 0;
    Vec3_t m, min, max;
    _WorldToModel(&m, point, p->pWob);
    mesh3d_FindMinMaxPtsOfBoundingBox(&p->pWob->pMesh->Bound, &max, &min);
    for (int k = 0; k < 3; k++)
        if (!(m.p[k] >= min.p[k] && m.p[k] <= max.p[k]))
            return 0;
    return 1;
}

Puddle_t* puddle_PointIntersectFromTws(Vec3_t* point, Tws_t* tws)
{
    if (!point || !tws)
        return NULL;
    LinkRoot_t* touched = &tws->IntersectList;
    for (TwsIntersect_t* r = (TwsIntersect_t*)linklist_GetHead(touched); r;
         r = (TwsIntersect_t*)linklist_GetNext(touched, r))
    {
        if (!r->pSector || !r->pSector->pSectorCache)
            continue;
        LinkRoot_t* puddles = &r->pSector->pSectorCache->PuddleLinkRoot;
        for (PuddleLink_t* l = (PuddleLink_t*)linklist_GetHead(puddles); l;
             l = (PuddleLink_t*)linklist_GetNext(puddles, l))
            if (_IsOver(l->pPuddle, point))
            {
                puddle_PointIntersect(l->pPuddle, point);
                return l->pPuddle;
            }
    }
    return NULL;
}

// Angle arithmetic in 32-bit unsigned words (only the low 16 bits count).
static int _Angle(uint32_t a)
{
    return (int)(a & 0xFFFF);
}

int puddle_Animate(Puddle_t* puddle, Mesh3d_t* mesh)
{
    if (!puddle || !mesh || !puddle->pWob || puddle->pSavedTc)
        return 0;
    void* mark = sysmem_StartFrame();
    Mesh3dTcDef_t* copy =
        (Mesh3dTcDef_t*)sysmem_fSafeAlloc((unsigned)(sizeof(Mesh3dTcDef_t) * mesh->nTcCount));
    if (!copy && mesh->nTcCount)
    {
        dbgprint_Printf("Puddle: Not enough mem for saving TCs, animation aborted\n");
        sysmem_fReleaseFrame(mark);
        return 0;
    }
    const WorldOb_t* ob = puddle->pWob;
    const WaveGen_t* g = puddle->pWaveGen;
    const float mid = _MiddleY(mesh);
    if (g)
    {
        wavegen_SetWaveGen((WaveGen_t*)g);
        wavegen_SetWaveModeParams(g->nMode);
    }
    for (uint32_t i = 0; i < mesh->nVtxCount; i++)
    {
        Vec3_t* p = &mesh->pVtx[i].Point;
        Vec3_t w;
        _ModelToWorld(&w, p, ob);
        const float h = g ? wavegen_CalcWaveModeHeight(w.p[0], w.p[2], g->nMode, g->fUnitIntensity) : 0.0f;
        w.p[1] = h + ob->Orient.Pos.p[1] + mid;
        _WorldToModel(p, &w, ob);
    }

    const float f = Gameloop_fFrameCounter;
    const uint32_t a = (uint32_t)xmath_Trunc((puddle->fShimmerSpeed + 259.0f) * f), b = 3u * a;
    float du = 0.0f, dv = 0.0f;
    if (puddle->fDriftSpeed != 0.0f)
    {
        du = xmath_cos(puddle->nDriftAngle) * f * puddle->fDriftSpeed;
        dv = xmath_sin(puddle->nDriftAngle) * f * puddle->fDriftSpeed;
    }
    const float amp = puddle->fShimmerAmplitude;
    for (uint32_t i = 0; i < mesh->nTcCount; i++)
        copy[i] = mesh->pTc[i];
    for (uint32_t t = 0; t < mesh->nTriCount; t++)
        for (int k = 0; k < 3; k++)
        {
            const Mesh3dTriVtx_t* c = &mesh->pTri[t].TriVtx[k];
            if (c->nTcIndex >= mesh->nTcCount || c->nVtxIndex >= mesh->nVtxCount)
                continue;
            Vec3_t w;
            _ModelToWorld(&w, &mesh->pVtx[c->nVtxIndex].Point, ob);
            const uint32_t x752 = (uint32_t)xmath_Trunc(-752.0f * w.p[0]);
            const uint32_t z1327 = (uint32_t)xmath_Trunc(-1327.0f * w.p[2]);
            const Mesh3dTcDef_t* stored = &mesh->pTc[c->nTcIndex];
            Mesh3dTcDef_t* out = &copy[c->nTcIndex];
            out->s = stored->s + amp * (xmath_sin(_Angle(b - x752)) + xmath_sin(_Angle(a - z1327))) + du;
            out->t = stored->t + amp * (xmath_sin(_Angle(b - z1327)) + xmath_sin(_Angle(a - x752))) + dv;
        }
    puddle->pSavedTc = mesh->pTc;
    puddle->pTcMark = mark;
    mesh->pTc = copy;
    wavegen_UpdateMesh(mesh, 0, 1);
    return 1;
}

void puddle_RestoreMappingCoords(Puddle_t* puddle, Mesh3d_t* mesh)
{
    if (!puddle || !puddle->pSavedTc)
        return;
    if (mesh)
        mesh->pTc = puddle->pSavedTc;
    sysmem_fReleaseFrame(puddle->pTcMark);
    puddle->pSavedTc = NULL;
    puddle->pTcMark = NULL;
}

// Steps the texture frames: the countdown drops by 2 a frame and, run out, is reloaded and the frame steps.
static void _StepFrames(Puddle_t* p)
{
    if (p->nFrames < 2)
        return;
    if (p->nCountdown > 2)
    {
        p->nCountdown = (uint8_t)(p->nCountdown - 2);
        return;
    }
    p->nCountdown = p->nFrameDelay;
    const int last = (int)p->nFrames - 1;
    int frame = p->nFrame;
    if (!(p->nAnimFlags & PUDDLE_ANIM_PINGPONG))
        frame = frame >= last ? 0 : frame + 1;
    else
    {
        if ((p->nAnimFlags & PUDDLE_ANIM_BACKWARD) ? frame <= 0 : frame >= last)
            p->nAnimFlags ^= PUDDLE_ANIM_BACKWARD;
        frame += (p->nAnimFlags & PUDDLE_ANIM_BACKWARD) ? -1 : 1;
    }
    p->nFrame = (uint8_t)frame;
}

void puddle_Draw(Puddle_t* puddle)
{
    if (!puddle || !puddle->pWob || !puddle->pWob->pMesh || !Xfm_pStackTop)
        return;
    WorldOb_t* ob = puddle->pWob;
    if (ob->nGameFrameDrawn == Gameloop_nFrameCounter)
        return;
    ob->nGameFrameDrawn = Gameloop_nFrameCounter;
    Xfm_t pose, scale;
    int pushed = 1;
    xfm_Push(orient_BuildXfm(&pose, &ob->Orient));
    if (ob->fScale != 1.0f)
        xfm_Push(xfm_BuildScale1(&scale, ob->fScale)), pushed++;
    Mesh3d_t* mesh = mesh3d_DetermineLod(ob->pMesh, NULL);
    const int mask = mesh3d_TestBoundWithFrustum(&mesh->Bound, MESH3D_ALL_PLANES);
    if (mask >= 0)
    {
        puddle_Animate(puddle, mesh);
        _StepFrames(puddle);
        if (puddle->nFrames && mesh->nMtlCount)
            mesh->pMtl[0].pTexDef = puddle->ppFrames[puddle->nFrame];
        Mesh3dAmbient_t ambient;
        mesh3d_GetAmbientLightState(&ambient);
        const uint32_t frame = mesh3d_StartLightFrame();
        worldob_BuildObjectLighting(ob);
        mesh3d_Draw(mesh, mask, 0);
        mesh3d_ReleaseLightFrame(frame);
        mesh3d_SetAmbientLightState(&ambient);
        puddle_RestoreMappingCoords(puddle, mesh);
    }
    xfm_PopN(pushed);
}
