// Truck mesh damage: the dented copy and its swap into the mesh.
//
// Truck mesh damage: the body's private copy built per level, dents applied to it, the copy swapped into
// the mesh around the truck's drawing and the glow cards moved with their vertices.
#include "gamecore/track/damage.h"

#include "vornt/base/gameheap.h"
#include "vornt/base/sysmem.h"
#include "vornt/engine3d/light.h"

#include <cmath>
#include <cstring>

// Dents a mesh's body in a separate copy of its vertices and triangles, and shows the copy by
// exchanging array pointers. damage_InitMeshDamage chains one copy per level of detail into the
// record that the other functions take. damage_Damage moves the copies' vertices and rebuilds the
// touched triangles, with the loaded arrays as the reference that limits each shift.
// damage_BeginRender and damage_EndRender make the same exchange, so they must come in pairs.
// Dents and glow card moves belong outside such a pair, because inside it the record holds the
// loaded arrays instead of its own.
#define DAMAGE_BOUND_SHARE 0.70710677f // a triangle's bound radius per unit of its box's largest extent
#define DAMAGE_REACH 3.0f              // candidates lie within this many radii (summed axes)
#define DAMAGE_PUSH 0.25f
#define DAMAGE_FLAG_HEADROOM 8 // bytes the arena keeps free beyond the flags

static Vec3_t _Sub(const Vec3_t* a, const Vec3_t* b)
{
    return Vec3_t{{a->p[0] - b->p[0], a->p[1] - b->p[1], a->p[2] - b->p[2]}};
}

static Vec3_t _Cross(const Vec3_t* a, const Vec3_t* b)
{
    return Vec3_t{{a->p[1] * b->p[2] - a->p[2] * b->p[1], a->p[2] * b->p[0] - a->p[0] * b->p[2],
                   a->p[0] * b->p[1] - a->p[1] * b->p[0]}};
}

static float _Dot(const Vec3_t* a, const Vec3_t* b)
{
    return a->p[0] * b->p[0] + a->p[1] * b->p[1] + a->p[2] * b->p[2];
}

// Falls back to the last group when none has the ID. A group count of 0 would wrap the result, so
// _Copy rules that out first.
static uint32_t _BodyGroup(const Mesh3d_t* mesh)
{
    for (uint32_t g = 0; g < mesh->nGrpCount; g++)
        if (mesh->pGrp[g].nID == DAMAGE_BODY_ID)
            return g;
    return mesh->nGrpCount - 1;
}

// The winding's normal of a triangle over the given vertices, or 0 when its corners collapse.
static int _Winding(const Mesh3dVtxDef_t* vtx, const Mesh3dTriDef_t* tri, Vec3_t* out)
{
    const Vec3_t* a = &vtx[tri->TriVtx[0].nVtxIndex].Point;
    Vec3_t ab = _Sub(&vtx[tri->TriVtx[1].nVtxIndex].Point, a),
           ac = _Sub(&vtx[tri->TriVtx[2].nVtxIndex].Point, a);
    *out = _Cross(&ab, &ac);
    float len = sqrtf(_Dot(out, out));
    if (!(len > 1e-12f))
        return 0;
    for (float& c : out->p)
        c /= len;
    return 1;
}

// Copies the body group's triangles and just the vertices they use, numbered from 0. A null return
// can leave allocations behind, which _Build gives back by releasing its frame; on success the
// frame is kept, because the copy lives in it.
static MeshDamage_t* _Copy(Mesh3d_t* mesh)
{
    if (!mesh || !mesh->nGrpCount || !mesh->pVtx || !mesh->pTri)
        return nullptr;
    uint32_t body = _BodyGroup(mesh);
    const Mesh3dGrpDef_t* grp = &mesh->pGrp[body];
    uint32_t tris = 0;
    for (uint32_t l = 0; l < grp->nTlCount; l++)
        tris += grp->pTl[l].nTriCount;
    if (!tris)
        return nullptr;
    MeshDamage_t* d = (MeshDamage_t*)sysmem_fSafeAllocAndZero(sizeof(MeshDamage_t));
    uint16_t* seen = (uint16_t*)sysmem_fSafeAlloc(mesh->nVtxCount * sizeof(uint16_t));
    uint16_t* src = (uint16_t*)sysmem_fSafeAlloc(3 * tris * sizeof(uint16_t));
    uint8_t* fixed = (uint8_t*)sysmem_fSafeAllocAndZero(3 * tris);
    if (!d || !seen || !src || !fixed)
        return nullptr;
    const int lit = mesh->pVl && mesh->pVn;
    d->nTri = tris;
    d->nBodyGroup = body;
    for (uint32_t l = 0; l < grp->nTlCount; l++)
        if (grp->pTl[l].nTriCount)
        {
            d->nTriStart = (uint32_t)(grp->pTl[l].pTri - mesh->pTri);
            break;
        }
    d->pMesh = mesh;
    d->pInvert = (uint8_t*)sysmem_fSafeAllocAndZero(tris);
    d->pTri = (Mesh3dTriDef_t*)sysmem_fSafeAlloc(tris * sizeof(Mesh3dTriDef_t));
    d->ppTl = (Mesh3dTriDef_t**)sysmem_fSafeAlloc(grp->nTlCount * sizeof(Mesh3dTriDef_t*) + 4);
    d->pVl = lit ? (Mesh3dVlDef_t*)sysmem_fSafeAlloc(3 * tris * sizeof(Mesh3dVlDef_t)) : nullptr;
    d->pVn = lit ? (Mesh3dVnDef_t*)sysmem_fSafeAlloc(3 * tris * sizeof(Mesh3dVnDef_t)) : nullptr;
    if (!d->pInvert || !d->pTri || !d->ppTl || (lit && (!d->pVl || !d->pVn)))
        return nullptr;
    // 0xFFFF marks a mesh vertex not copied yet; otherwise seen holds its number in the copy.
    // Triangles (7, 9, 4) and (4, 9, 2) become (0, 1, 2) and (2, 1, 3), and src holds 7, 9, 4, 2.
    memset(seen, 0xFF, mesh->nVtxCount * sizeof(uint16_t));
    uint32_t t = 0, v = 0;
    for (uint32_t l = 0; l < grp->nTlCount; l++)
    {
        const Mesh3dTlDef_t* tl = &grp->pTl[l];
        d->ppTl[l] = &d->pTri[t];
        const int still = tl->pMtl && (tl->pMtl->nFlags & DAMAGE_MTL_FIXED);
        for (uint32_t i = 0; i < tl->nTriCount; i++, t++)
        {
            const Mesh3dTriDef_t* from = &tl->pTri[i];
            Mesh3dTriDef_t* to = &d->pTri[t];
            *to = *from;
            Vec3_t n;
            // A loaded normal that points against the winding is remembered, so that _Refresh can
            // turn the recomputed one the same way.
            if (_Winding(mesh->pVtx, from, &n) && _Dot(&from->FaceUnitNorm, &n) < 0.0f)
                d->pInvert[t] = 1;
            for (int c = 0; c < 3; c++)
            {
                uint16_t mv = from->TriVtx[c].nVtxIndex;
                if (seen[mv] == 0xFFFF)
                {
                    if (v >= DAMAGE_FIXED_VERTEX)
                        return nullptr;
                    seen[mv] = (uint16_t)v;
                    src[v++] = mv;
                }
                // One use in a fixed-material list holds the vertex for all triangles that share
                // it, whichever list comes first.
                if (still)
                    fixed[seen[mv]] = 1;
                to->TriVtx[c].nVtxIndex = seen[mv];
                if (lit)
                {
                    // Corners share no lighting entries or normals in the copy: corner 1 of
                    // triangle 2 uses slot 7 in both arrays. The normal is fetched through its old
                    // index before that index is replaced.
                    uint32_t k = 3 * t + (uint32_t)c;
                    d->pVl[k] = mesh->pVl[from->TriVtx[c].nVlIndex];
                    d->pVn[k] = mesh->pVn[d->pVl[k].nVnIndex];
                    d->pVl[k].nVnIndex = (uint16_t)k;
                    to->TriVtx[c].nVlIndex = (uint16_t)k;
                }
            }
        }
    }
    d->nVtx = v;
    d->pVtx = (Mesh3dVtxDef_t*)sysmem_fSafeAllocAndZero(v * sizeof(Mesh3dVtxDef_t));
    d->pVtxMap = (uint16_t*)sysmem_fSafeAlloc(v * sizeof(uint16_t));
    d->pSrcVtx = (uint16_t*)sysmem_fSafeAlloc(v * sizeof(uint16_t));
    if (!d->pVtx || !d->pVtxMap || !d->pSrcVtx)
        return nullptr;
    for (uint32_t i = 0; i < v; i++)
    {
        d->pVtx[i].Point = mesh->pVtx[src[i]].Point;
        d->pVtx[i].nVtxPackedColor = mesh->pVtx[src[i]].nVtxPackedColor;
        // pSrcVtx keeps the source of every vertex, while pVtxMap trades a fixed vertex's source
        // for the marker that the dent and glow loops test.
        d->pSrcVtx[i] = src[i];
        d->pVtxMap[i] = fixed[i] ? (uint16_t)DAMAGE_FIXED_VERTEX : src[i];
    }
    return d;
}

// The copy of the mesh's body, or null (nothing kept) when memory is short or the body has no triangles.
static MeshDamage_t* _Build(Mesh3d_t* mesh)
{
    void* mark = sysmem_StartFrame();
    MeshDamage_t* d = _Copy(mesh);
    if (!d)
        sysmem_fReleaseFrame(mark);
    return d;
}

// Each glow card follows its nearest vertex that may move; without one for every card, none follows.
static void _MapGlowCards(MeshDamage_t* d)
{
    const Mesh3d_t* mesh = d->pMesh;
    uint32_t cards = mesh->nGlowCardArrayCount;
    if (!cards || !mesh->pGlowCardArray || !d->nVtx)
        return;
    uint32_t* map = (uint32_t*)sysmem_fSafeAlloc(cards * sizeof(uint32_t));
    // Six floats a card: its own position, then its vertex's, both taken before any dent.
    float* rest = (float*)sysmem_fSafeAlloc(cards * 6 * sizeof(float));
    if (!map || !rest)
        return;
    for (uint32_t c = 0; c < cards; c++)
    {
        const Vec3_t* at = &mesh->pGlowCardArray[c].Position_MS;
        int best = -1;
        float bestD = 0.0f;
        for (uint32_t i = 0; i < d->nVtx; i++)
        {
            if (d->pVtxMap[i] == DAMAGE_FIXED_VERTEX)
                continue;
            Vec3_t s = _Sub(&d->pVtx[i].Point, at);
            float q = _Dot(&s, &s);
            if (best < 0 || q < bestD)
                best = (int)i, bestD = q;
        }
        if (best < 0)
            return;
        map[c] = (uint32_t)best;
        memcpy(rest + 6 * c, at, sizeof(Vec3_t));
        memcpy(rest + 6 * c + 3, &d->pVtx[best].Point, sizeof(Vec3_t));
    }
    d->pGlowMap = map;
    d->pGlowRest = rest;
}

int damage_InitMeshDamage(Mesh3d_t* mesh, void** out, int levels)
{
    *out = nullptr;
    void* mark = sysmem_StartFrame();
    MeshDamage_t* top = nullptr;
    MeshDamage_t** link = &top;
    // levels counts the lower meshes, so 2 allows three copies. The chain ends at the first mesh
    // that yields no copy, and the levels already built are kept.
    for (int level = 0; mesh && level <= levels; level++, mesh = mesh->pLowerLodMesh)
    {
        MeshDamage_t* d = _Build(mesh);
        if (!d)
            break;
        *link = d;
        link = &d->pNext;
    }
    if (!top)
    {
        sysmem_fReleaseFrame(mark);
        return -1;
    }
    _MapGlowCards(top);
    *out = top;
    return 0;
}

static MeshDamage_t* _Level(void* record, const Mesh3d_t* mesh)
{
    for (MeshDamage_t* d = (MeshDamage_t*)record; d; d = d->pNext)
        if (d->pMesh == mesh)
            return d;
    return nullptr;
}

// Rebuilds what a triangle derives from its corners: the face normal, and the bound centre and
// radius from their box. A collapsed triangle keeps its former normal. The corners' lighting
// normals stay as loaded.
static void _Refresh(MeshDamage_t* d, uint32_t t)
{
    Mesh3dTriDef_t* tri = &d->pTri[t];
    Vec3_t n;
    if (_Winding(d->pVtx, tri, &n))
    {
        if (d->pInvert[t])
            for (float& c : n.p)
                c = -c;
        tri->FaceUnitNorm = n;
    }
    Vec3_t lo = d->pVtx[tri->TriVtx[0].nVtxIndex].Point, hi = lo;
    for (int c = 1; c < 3; c++)
        for (int k = 0; k < 3; k++)
        {
            float x = d->pVtx[tri->TriVtx[c].nVtxIndex].Point.p[k];
            lo.p[k] = x < lo.p[k] ? x : lo.p[k];
            hi.p[k] = x > hi.p[k] ? x : hi.p[k];
        }
    float extent = 0.0f;
    for (int k = 0; k < 3; k++)
    {
        tri->BoundCenter.p[k] = 0.5f * (lo.p[k] + hi.p[k]);
        extent = hi.p[k] - lo.p[k] > extent ? hi.p[k] - lo.p[k] : extent;
    }
    tri->fBoundRadius = extent * DAMAGE_BOUND_SHARE;
}

// Pushes vertices near the hit along impact, most at the point itself and fading to nothing at
// distance r. mesh->pVtx must hold the loaded positions here, which is so only while the copy is
// not swapped in.
static void _Dent(MeshDamage_t* d, const Vec3_t* point, const Vec3_t* impact, float radius)
{
    const Mesh3d_t* mesh = d->pMesh;
    if (gameheap_GetSize() <= d->nVtx + DAMAGE_FLAG_HEADROOM)
        return;
    void* mark = sysmem_StartFrame();
    uint8_t* cand = (uint8_t*)sysmem_fSafeAllocAndZero(d->nVtx);
    if (!cand)
        return;
    const Vec3_t c = mesh->pGrp[d->nBodyGroup].Bound.BoundCenter;
    // The width is capped at half the mesh's bound radius, but k still uses the full radius, so a
    // capped hit goes deeper instead of wider.
    float r = radius < 0.5f * mesh->Bound.fBoundRadius ? radius : 0.5f * mesh->Bound.fBoundRadius;
    if (r > 0.0f)
    {
        // With radius and r both 2, k is 0.125: a vertex at the point moves by 0.5 of impact, one
        // at squared distance 3 by 0.125. With radius 4 capped to r 2, the point moves by 1.
        const float r2 = r * r, reach = DAMAGE_REACH * r, k = radius * DAMAGE_PUSH / r2;
        const Vec3_t side = _Sub(point, &c);
        for (uint32_t i = 0; i < d->nVtx; i++)
        {
            if (d->pVtxMap[i] == DAMAGE_FIXED_VERTEX)
                continue;
            Vec3_t* v = &d->pVtx[i].Point;
            Vec3_t dv = _Sub(v, point), fromC = _Sub(v, &c);
            // The summed axes are a cheap first cut that loses nothing, since a vertex within r
            // sums to at most about 1.73 r. The dot product keeps to the hit's side of the group's
            // centre, so the far side of the body stays put.
            if (fabsf(dv.p[0]) + fabsf(dv.p[1]) + fabsf(dv.p[2]) > reach || !(_Dot(&fromC, &side) > 0.0f))
                continue;
            float q = _Dot(&dv, &dv);
            if (!(q < r2))
                continue;
            cand[i] = 1;
            const Vec3_t* loaded = &mesh->pVtx[d->pVtxMap[i]].Point;
            for (int a = 0; a < 3; a++)
            {
                float x = v->p[a] + (r2 - q) * k * impact->p[a];
                // The limit is measured from the loaded position on each axis, so repeated dents
                // cannot add up past DAMAGE_MAX_SHIFT.
                float lo = loaded->p[a] - DAMAGE_MAX_SHIFT, hi = loaded->p[a] + DAMAGE_MAX_SHIFT;
                v->p[a] = x < lo ? lo : x > hi ? hi : x;
            }
        }
        // Waits until all vertices have moved, because a triangle's corners are shifted at
        // different turns of the loop above.
        for (uint32_t t = 0; t < d->nTri; t++)
        {
            const Mesh3dTriDef_t* tri = &d->pTri[t];
            if (cand[tri->TriVtx[0].nVtxIndex] || cand[tri->TriVtx[1].nVtxIndex] ||
                cand[tri->TriVtx[2].nVtxIndex])
                _Refresh(d, t);
        }
    }
    sysmem_fReleaseFrame(mark);
}

// mesh must be the one the record begins with; a lower level is refused. From there both chains
// are walked in step, and each level takes the same hit.
void damage_Damage(Mesh3d_t* mesh, void* record, const Vec3_t* point, const Vec3_t* impact, float radius)
{
    MeshDamage_t* d = (MeshDamage_t*)record;
    if (!d || !mesh || d->pMesh != mesh || !point || !impact)
        return;
    for (; d && mesh && d->pMesh == mesh; d = d->pNext, mesh = mesh->pLowerLodMesh)
        _Dent(d, point, impact, radius);
}

// Moves each card by its vertex's displacement: a card resting at 10, whose vertex rested at 9 and
// is now at 8.5, goes to 9.5. Working from the rest position keeps repeated calls from adding up.
int damage_DoGlowDamage(void* record)
{
    MeshDamage_t* d = (MeshDamage_t*)record;
    if (!d || !d->pGlowMap || !d->pGlowRest)
        return -1;
    for (uint32_t c = 0; c < d->pMesh->nGlowCardArrayCount; c++)
    {
        const float* rest = d->pGlowRest + 6 * c;
        const Vec3_t* v = &d->pVtx[d->pGlowMap[c]].Point;
        Vec3_t* at = &d->pMesh->pGlowCardArray[c].Position_MS;
        for (int a = 0; a < 3; a++)
            at->p[a] = rest[a] + (v->p[a] - rest[3 + a]);
    }
    return 0;
}

int damage_UndoGlowDamage(void* record)
{
    MeshDamage_t* d = (MeshDamage_t*)record;
    if (!d || !d->pGlowMap || !d->pGlowRest)
        return -1;
    for (uint32_t c = 0; c < d->pMesh->nGlowCardArrayCount; c++)
        memcpy(&d->pMesh->pGlowCardArray[c].Position_MS, d->pGlowRest + 6 * c, sizeof(Vec3_t));
    return 0;
}

// A mesh without a copy also gives 0, which cannot be told from a body that starts the triangle
// array.
uint32_t damage_GetDamageTriStart(void* record, const Mesh3d_t* mesh)
{
    MeshDamage_t* d = mesh ? _Level(record, mesh) : nullptr;
    return d ? d->nTriStart : 0;
}

template <typename T> static void _Swap(ref32_t<T>& a, T*& b)
{
    T* t = a;
    a = b;
    b = t;
}

// A second call undoes the first. In between, the mesh's arrays hold only the body's vertices
// under new numbers, so the lists of other groups do not fit them and must not be drawn.
static MeshDamage_t* _Exchange(Mesh3d_t* mesh, void* record)
{
    MeshDamage_t* d = mesh ? _Level(record, mesh) : nullptr;
    if (!d)
        return nullptr;
    _Swap(mesh->pVtx, d->pVtx);
    _Swap(mesh->pVn, d->pVn);
    _Swap(mesh->pVl, d->pVl);
    _Swap(mesh->pTri, d->pTri);
    Mesh3dGrpDef_t* grp = &mesh->pGrp[d->nBodyGroup];
    // Each list has its own triangle pointer; swapping mesh->pTri alone would leave the lists on
    // loaded triangles, whose indices do not suit the copied vertices.
    for (uint32_t l = 0; l < grp->nTlCount; l++)
        _Swap(grp->pTl[l].pTri, d->ppTl[l]);
    return d;
}

MeshDamage_t* damage_BeginRender(Mesh3d_t* mesh, void* record)
{
    return _Exchange(mesh, record);
}

MeshDamage_t* damage_EndRender(Mesh3d_t* mesh, void* record)
{
    return _Exchange(mesh, record);
}
