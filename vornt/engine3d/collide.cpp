// Collision queries of spheres against the world's triangles through its collision grid.
//
// Collision queries through the world's collision grid: the modes, the cell range of a sweep, candidate
// triangles, an object's spheres against the walls and ground or against another object's mesh surface,
// single-sphere sweeps and the ground height under a point.
#include "vornt/engine3d/collide.h"

#include "vornt/engine3d/collide_internal.h"
#include "vornt/base/vecmath.h"
#include "vornt/engine3d/worldob.h"

#include <cfloat>
#include <cmath>

unsigned Collide_nDroppedCandidates, Collide_nDroppedCells;

int collide_ModuleInit(void)
{
    collide_Reset();
    return 1;
}

void collide_Reset(void)
{
    CollideState_t* s = &Collide_State;
    s->nQuery = 0;
    collide_SetArrays(NULL, 0, NULL, 0);
    s->pVelocity = NULL;
    s->pEnable = NULL;
    s->nEnable = 0;
    s->bWorstOnly = 0;
    s->bInterruptPath = 0;
    s->nHighestType = 0;
    s->nCandidates = s->nSavedCandidates = s->nCells = 0;
}

void collide_ResetStats(void) {}

uint8_t collide_SetSpecialCollisionTypeStart(uint8_t t)
{
    uint8_t old = Collide_State.nHighestType;
    Collide_State.nHighestType = t;
    return old;
}

void collide_SetWorstOnlyMode(int on)
{
    Collide_State.bWorstOnly = on;
}

void collide_SetInteruptPathMode(int on)
{
    Collide_State.bInterruptPath = on;
}

void collide_SetSurfaceEnable(const uint32_t* table, uint32_t length)
{
    Collide_State.pEnable = table;
    Collide_State.nEnable = length;
}

void collide_ClearImpactList(void)
{
    Collide_nImpacts = 0;
    Collide_fDist = FLT_MAX;
    Collide_pWorstImpact = NULL;
}

void collide_SetArrays(CollTri_t* tris, uint32_t triCount, Vec3_t* vertices, uint32_t vertexCount)
{
    CollideState_t* s = &Collide_State;
    s->pTris = tris;
    s->nTris = tris ? triCount : 0;
    s->pVtx = vertices;
    s->nVtx = vertices ? vertexCount : 0;
}

void collide_SetVelocityCallback(CollideVelocityFcn_t velocity)
{
    Collide_State.pVelocity = velocity;
    Collide_State.bArmed = 1;
}

uint32_t collide_NewQuery(void)
{
    return ++Collide_State.nQuery;
}

void collide_SphereVsWallsVelCallback(Vec3_t* out, const Vec3_t* centre, int index)
{
    (void)centre, (void)index;
    *out = Collide_State.StaticMotion;
}

// ---- The grid ----

// The attached world's grid, or NULL when there is none to search.
static const CollideGrid_t* _Grid(void)
{
    const CollideGrid_t* g = World_pWorld ? &World_pWorld->CollGrid : NULL;
    return g && g->pCells && g->nx > 0 && g->nz > 0 ? g : NULL;
}

// The world's triangle and vertex arrays in use; 0 when no world with a grid is attached.
static int _UseWorld(void)
{
    if (!_Grid())
        return 0;
    Mesh3dCollSurface_t* s = &World_pWorld->CollSurface;
    collide_SetArrays(s->pTri, s->nTriCount, s->pVtx, s->nVtxCount);
    return 1;
}

// The cell of coordinate v along an axis of n cells from origin with scale (1 / the grid's extent).
static int _Cell(float v, float origin, int n, float scale)
{
    float f = (v - origin) * (float)n * scale;
    if (!(f > 0.0f)) // also NaN
        return 0;
    if (f >= (float)n)
        return n - 1;
    return (int)f;
}

// Cell ends of an axis: the start point's end first; the range covers both points grown by r.
static void _Ends(float a, float b, float r, float origin, int n, float scale, int* start, int* end)
{
    if (a <= b)
    {
        *start = _Cell(a - r, origin, n, scale);
        *end = _Cell(b + r, origin, n, scale);
    }
    else
    {
        *start = _Cell(a + r, origin, n, scale);
        *end = _Cell(b - r, origin, n, scale);
    }
}

int collide_CalcWorldGridExtents(const Vec3_t* p0, const Vec3_t* p1, float r, int* col0, int* col1, int* row0,
                                 int* row1)
{
    const CollideGrid_t* g = _Grid();
    if (!g)
    {
        *col0 = *row0 = 0;
        *col1 = *row1 = -1;
        return 0;
    }
    int a0, a1, b0, b1;
    _Ends(p0->p[0], p1->p[0], r, g->x0, g->nx, g->sx, &a0, &a1);
    _Ends(p0->p[2], p1->p[2], r, g->z0, g->nz, g->sz, &b0, &b1);
    float A = (float)(std::abs(a1 - a0) + 1), B = (float)(std::abs(b1 - b0) + 1), v = A * B;
    if (v > (float)COLLIDE_CUT_CELLS)
    {
        // Keep the part nearest p0: (w A + 1)(w B + 1) is about 29.
        float w = (std::sqrt(A * A + B * B + 114.0f * v) - (A + B)) / (2.0f * v);
        a1 = a0 - (int)(w * (float)(a0 - a1));
        b1 = b0 - (int)(w * (float)(b0 - b1));
    }
    *col0 = a0 < a1 ? a0 : a1;
    *col1 = a0 < a1 ? a1 : a0;
    *row0 = b0 < b1 ? b0 : b1;
    *row1 = b0 < b1 ? b1 : b0;
    return 1;
}

int collide_BuildGridList(const Vec3_t* p0, const Vec3_t* p1, float r)
{
    CollideState_t* s = &Collide_State;
    int c0, c1, r0, r1;
    s->nCells = 0;
    if (!collide_CalcWorldGridExtents(p0, p1, r, &c0, &c1, &r0, &r1))
        return 0;
    const CollideGrid_t* g = _Grid();
    for (int row = r0; row <= r1; row++)
        for (int col = c0; col <= c1; col++)
        {
            CollTList_t* cell = &g->pCells[row * g->nx + col];
            if (!cell->nCount)
                continue;
            if (s->nCells == COLLIDE_MAX_CELLS)
                Collide_nDroppedCells++;
            else
                s->apCell[s->nCells++] = cell;
        }
    return s->nCells;
}

CollTList_t* const* collide_GetGridList(int* count)
{
    *count = Collide_State.nCells;
    return Collide_State.apCell;
}

// ---- Candidates ----

static float _Dot(const Vec3_t* a, const Vec3_t* b)
{
    return a->p[0] * b->p[0] + a->p[1] * b->p[1] + a->p[2] * b->p[2];
}

// 1 when the triangle was not visited yet in this query (it is now), its type takes part and, when facing,
// it does not face away from move.
static int _Visit(CollTri_t* tri, const Vec3_t* move, int facing)
{
    CollideState_t* s = &Collide_State;
    if (tri->nKey == s->nQuery)
        return 0;
    tri->nKey = s->nQuery;
    uint8_t t = tri->nType;
    if (t > s->nHighestType || (s->pEnable && t < s->nEnable && !s->pEnable[t]))
        return 0;
    return !(facing && move && _Dot(&tri->UnitNorm, move) > 0.0f);
}

static int _IsZero(const Vec3_t* v)
{
    return !v || (v->p[0] == 0.0f && v->p[1] == 0.0f && v->p[2] == 0.0f);
}

static void _Candidate(const Vec3_t* move, const Vec3_t* centre, float r, CollTri_t* tri)
{
    CollideState_t* s = &Collide_State;
    if (!_Visit(tri, move, !_IsZero(move)) || !collide_SphereVsTri(-1, centre, r, tri, 0))
        return;
    if (s->nCandidates == COLLIDE_MAX_CANDIDATES)
        Collide_nDroppedCandidates++;
    else
        s->apCandidate[s->nCandidates++] = tri;
}

// The cell's triangle i, or NULL when the cell names one beyond the array.
static CollTri_t* _CellTri(const CollTList_t* cell, uint32_t i)
{
    uint16_t t = cell->pIndex[i];
    return t < Collide_State.nTris ? &Collide_State.pTris[t] : NULL;
}

void collide_SphereVsTriList(const Vec3_t* move, const Vec3_t* centre, float r, const CollTList_t* cell)
{
    for (uint32_t i = 0; i < cell->nCount; i++)
        if (CollTri_t* tri = _CellTri(cell, i))
            _Candidate(move, centre, r, tri);
}

void collide_SphereVsTriArray(const Vec3_t* move, const Vec3_t* centre, float r, CollTri_t* tris,
                              uint32_t count)
{
    for (uint32_t i = 0; i < count; i++)
        _Candidate(move, centre, r, &tris[i]);
}

void collide_ClearCandidateList(void)
{
    Collide_State.nCandidates = Collide_State.nSavedCandidates = 0;
}

CollTri_t* const* collide_GetCandidates(int* count)
{
    *count = Collide_State.nCandidates;
    return Collide_State.apCandidate;
}

int collide_ImpactSphereVsTriListLocal(const Vec3_t* move, const Vec3_t* centre, float r,
                                       const CollTList_t* cell)
{
    int hit = 0;
    for (uint32_t i = 0; i < cell->nCount; i++)
    {
        CollTri_t* tri = _CellTri(cell, i);
        if (tri && _Visit(tri, move, 1) && collide_ImpactSphereVsTri(-1, centre, r, tri))
            hit = 1;
    }
    return hit;
}

// ---- Queries ----

// The world position of the object's bound centre and its bound radius.
static float _Bound(const WorldOb_t* ob, Vec3_t* centre)
{
    orient_TransformScaledModelPointToWorldspace(centre, &ob->ModelBoundCenter, ob->fScale, &ob->Orient);
    return ob->fScale * ob->fModelBoundRadius;
}

// Candidates of the cells around the sweep of a sphere from p0 to p1, saved for each sphere; the surface
// enable table then goes off.
static void _CollectFromGrid(const Vec3_t* move, const Vec3_t* p0, const Vec3_t* p1, float r)
{
    CollideState_t* s = &Collide_State;
    s->nCandidates = 0;
    s->bArmed = 1;
    collide_BuildGridList(p0, p1, r);
    for (int i = 0; i < s->nCells; i++)
        collide_SphereVsTriList(move, p0, r, s->apCell[i]);
    s->nSavedCandidates = s->nCandidates;
    collide_SetSurfaceEnable(NULL, 0);
}

// Each sphere of the list (into world space with the object's pose and scale unless worldSpace, then through
// toLocal when given) against the saved candidates.
static int _TestSpheres(const WorldOb_t* ob, CollSphereList_t* spheres, int worldSpace,
                        void (*toLocal)(Vec3_t* c, float* r, const WorldOb_t* other), const WorldOb_t* other)
{
    CollideState_t* s = &Collide_State;
    int hit = 0;
    for (uint32_t i = 0; spheres && i < spheres->nCollSphereArrayCount; i++)
    {
        CollSphere_t* sphere = &spheres->pCollSphereArray[i];
        Vec3_t c = sphere->Center;
        float r = sphere->fRadius;
        if (!worldSpace)
        {
            orient_TransformScaledModelPointToWorldspace(&c, &sphere->Center, ob->fScale, &ob->Orient);
            r *= ob->fScale;
        }
        if (toLocal)
            toLocal(&c, &r, other);
        s->nCandidates = s->nSavedCandidates;
        if (collide_ImpactSphereVsTriList(&c, r, (int)i, sphere))
            hit = 1;
    }
    return hit;
}

int collide_ObVsWalls(WorldOb_t* ob, const Vec3_t* move, CollSphereList_t* spheres, int worldSpace,
                      CollideVelocityFcn_t velocity)
{
    if (!_UseWorld())
        return 0;
    collide_NewQuery();
    collide_SetVelocityCallback(velocity);
    Vec3_t centre;
    float r = _Bound(ob, &centre);
    _CollectFromGrid(move, &centre, &ob->Tws.OldWorldPos, r);
    return _TestSpheres(ob, spheres, worldSpace, NULL, NULL);
}

int collide_Recolide(WorldOb_t* ob, CollSphereList_t* spheres, int worldSpace, CollideVelocityFcn_t velocity)
{
    collide_SetVelocityCallback(velocity);
    return _TestSpheres(ob, spheres, worldSpace, NULL, NULL);
}

// A world-space sphere into other's model space.
static void _IntoOther(Vec3_t* c, float* r, const WorldOb_t* other)
{
    Vec3_t w = *c;
    orient_TransformScaledWorldPointToModelspace(c, &w, 1.0f / other->fScale, &other->Orient);
    *r /= other->fScale;
}

int collide_ObVsOb(WorldOb_t* ob, const Vec3_t* move, CollSphereList_t* spheres, int worldSpace,
                   CollideVelocityFcn_t velocity, WorldOb_t* other)
{
    CollideState_t* s = &Collide_State;
    Mesh3dCollSurface_t* surface = other->pMesh ? other->pMesh->pCollSurface : NULL;
    if (!surface)
        return 0;
    collide_SetArrays(surface->pTri, surface->nTriCount, surface->pVtx, surface->nVtxCount);
    collide_NewQuery();
    collide_SetVelocityCallback(velocity);
    Vec3_t centre, localMove = {{0.0f, 0.0f, 0.0f}};
    float r = _Bound(ob, &centre);
    // The bound sphere goes into other's model space whole, radius included, so that a shrunken other object
    // still finds its candidates.
    _IntoOther(&centre, &r, other);
    if (move)
        orient_TransformWorldVecToModelspace(&localMove, move, &other->Orient);
    s->nCandidates = 0;
    s->bArmed = 1;
    collide_SphereVsTriArray(&localMove, &centre, r, s->pTris, s->nTris);
    s->nSavedCandidates = s->nCandidates;
    collide_SetSurfaceEnable(NULL, 0);
    if (!s->nCandidates)
        return 0;
    int first = Collide_nImpacts;
    int hit = _TestSpheres(ob, spheres, worldSpace, _IntoOther, other);
    for (int i = first; i < Collide_nImpacts; i++)
    {
        CollImpact_t* imp = &Collide_aImpact[i];
        Vec3_t push = imp->Push, point = imp->Point;
        if (imp->nKind != COLLIDE_IMPACT_CROSSING)
            vec3_CalcScale1(&push, &imp->pTri->UnitNorm, -imp->fDist);
        orient_TransformModelVecToWorldspace(&imp->Push, &push, &other->Orient);
        orient_TransformScaledModelPointToWorldspace(&imp->Point, &point, other->fScale, &other->Orient);
        imp->pTri = NULL;
    }
    return hit;
}

// One sphere at centre swept from `from` by the static motion vector.
static int _SweepOne(const Vec3_t* centre, const Vec3_t* from, float r, CollideVelocityFcn_t velocity)
{
    collide_NewQuery();
    collide_SetVelocityCallback(velocity ? velocity : collide_SphereVsWallsVelCallback);
    _CollectFromGrid(&Collide_State.StaticMotion, centre, from, r);
    return collide_ImpactSphereVsTriList(centre, r, -1, NULL);
}

int collide_SphereVsWalls(const Tws_t* tws, const Vec3_t* point, float radius, const Vec3_t* move,
                          CollideVelocityFcn_t velocity)
{
    if (!_UseWorld())
        return 0;
    if (move)
        Collide_State.StaticMotion = *move;
    else
        vec3_CalcSub(&Collide_State.StaticMotion, &tws->CurrentWorldPos, &tws->OldWorldPos);
    return _SweepOne(point, &tws->OldWorldPos, radius, velocity);
}

int collide_SphereVsWallsNoTws(const Vec3_t* point, const Vec3_t* move, float radius,
                               CollideVelocityFcn_t velocity)
{
    if (!_UseWorld())
        return 0;
    Vec3_t from;
    Collide_State.StaticMotion = *move;
    vec3_CalcSub(&from, point, move);
    return _SweepOne(point, &from, radius, velocity);
}

// The ground searches' start: the world, the default callback, a new query, no impacts yet with the
// smallest distance r, and the cells around the point. 0 without a world.
static int _StartGroundSearch(const Vec3_t* point, float r)
{
    if (!_UseWorld())
        return 0;
    collide_SetVelocityCallback(collide_SphereVsWallsVelCallback);
    collide_NewQuery();
    collide_ClearImpactList();
    Collide_fDist = r;
    Collide_State.nCandidates = 0;
    collide_BuildGridList(point, point, r);
    return 1;
}

// The vertex heights of the cell list's triangles, scanned in order: the highest into hi and, with lo, the
// lowest into lo, where a vertex that lowers the lowest is not compared with the highest.
static void _CellHeights(float* lo, float* hi)
{
    CollideState_t* s = &Collide_State;
    for (int c = 0; c < s->nCells; c++)
        for (uint32_t i = 0; i < s->apCell[c]->nCount; i++)
        {
            const CollTri_t* tri = _CellTri(s->apCell[c], i);
            for (int k = 0; tri && k < 3; k++)
            {
                if (tri->anVtx[k] >= s->nVtx)
                    continue;
                float y = s->pVtx[tri->anVtx[k]].p[1];
                if (lo && y < *lo)
                    *lo = y;
                else if (y > *hi)
                    *hi = y;
            }
        }
}

// The point against the cell list's triangles swept by the static motion vector; 1 when anything hit.
static int _GroundImpacts(const Vec3_t* point, float r)
{
    CollideState_t* s = &Collide_State;
    int hit = 0;
    for (int c = 0; c < s->nCells; c++)
        if (collide_ImpactSphereVsTriListLocal(&s->StaticMotion, point, r, s->apCell[c]))
            hit = 1;
    return hit;
}

// A miss leaves the point as the caller gave it: the search's own start values are no height.
int collide_FindDestinationY(Vec3_t* point, float radius)
{
    if (!_StartGroundSearch(point, radius))
        return 0;
    const Vec3_t given = *point;
    float lo = COLLIDE_NO_GROUND, hi = -COLLIDE_NO_GROUND;
    _CellHeights(&lo, &hi);
    vec3_Set(&Collide_State.StaticMotion, 0.0f, lo - hi, 0.0f);
    point->p[1] = lo;
    const CollImpact_t* w = _GroundImpacts(point, radius) ? Collide_pWorstImpact : NULL;
    if (!w)
    {
        *point = given;
        return 0;
    }
    if (w->pTri)
        point->p[1] -= w->fDist * w->pTri->UnitNorm.p[1];
    else
        point->p[1] += w->Push.p[1];
    point->p[1] -= radius;
    return 1;
}

int collide_FindDestinationMinY(Vec3_t* point, float radius)
{
    if (!_StartGroundSearch(point, radius))
        return 0;
    float hi = -COLLIDE_NO_GROUND;
    _CellHeights(NULL, &hi);
    vec3_Set(&Collide_State.StaticMotion, 0.0f, point->p[1] - hi, 0.0f);
    if (!_GroundImpacts(point, radius))
        return 0;
    float best = COLLIDE_NO_GROUND;
    int found = 0;
    for (int i = 0; i < Collide_nImpacts; i++)
    {
        const CollImpact_t* imp = &Collide_aImpact[i];
        float h = imp->nKind == COLLIDE_IMPACT_CROSSING || !imp->pTri
                      ? imp->fDist
                      : -imp->pTri->UnitNorm.p[1] * imp->fDist;
        if (h >= 0.0f && h < best)
        {
            best = h;
            found = 1;
        }
    }
    if (!found)
        return 0;
    point->p[1] += best - radius;
    return 1;
}
