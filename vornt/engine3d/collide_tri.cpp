// Tests one sphere, still or moving, against one triangle.
//
// Collision tests of one sphere against one triangle: the face through the point test of the triangle's axis
// plane, the edges and corners, the path of a moving sphere, and the impact records they leave.
#include "vornt/engine3d/collide.h"

#include "vornt/engine3d/collide_internal.h"

#include <cmath>

CollImpact_t Collide_aImpact[COLLIDE_MAX_IMPACTS];
int Collide_nImpacts;
float Collide_fDist;
CollImpact_t* Collide_pWorstImpact;
CollTri_t* Collide_pTri;
unsigned Collide_nDroppedImpacts;
CollideState_t Collide_State;

const CollidePolyTestFcn_t collide_PolyTestTable[3] = {collide_PolyTestYZ, collide_PolyTestXZ,
                                                       collide_PolyTestXY};

static float _Dot(const Vec3_t* a, const Vec3_t* b)
{
    return a->p[0] * b->p[0] + a->p[1] * b->p[1] + a->p[2] * b->p[2];
}

// out = a - b * s.
static void _SubScaled(Vec3_t* out, const Vec3_t* a, const Vec3_t* b, float s)
{
    for (int k = 0; k < 3; k++)
        out->p[k] = a->p[k] - b->p[k] * s;
}

// The point test in the (u, v) coordinate plane.
static int _PolyTest(const Vec3_t* F, const Vec3_t* T0, const CollTri_t* tri, int u, int v)
{
    float du = F->p[u] - T0->p[u], dv = F->p[v] - T0->p[v];
    const Vec3_t* e0 = &tri->aEdgeVec[0];
    const Vec3_t* e1 = &tri->aEdgeVec[1];
    float s = (e0->p[u] * dv - e0->p[v] * du) * tri->fDet;
    if (!(s >= 0.0f && s <= 1.0f))
        return 0;
    float t = tri->fDet * (du * e1->p[v] - dv * e1->p[u]);
    return t >= 0.0f && s + t <= 1.0f;
}

int collide_PolyTestYZ(const Vec3_t* F, const Vec3_t* T0, const CollTri_t* tri)
{
    return _PolyTest(F, T0, tri, 1, 2);
}

int collide_PolyTestXZ(const Vec3_t* F, const Vec3_t* T0, const CollTri_t* tri)
{
    return _PolyTest(F, T0, tri, 0, 2);
}

int collide_PolyTestXY(const Vec3_t* F, const Vec3_t* T0, const CollTri_t* tri)
{
    return _PolyTest(F, T0, tri, 0, 1);
}

// Whether the line from a corner along edge (squared length L) enters the sphere between its two ends; d is
// the sphere centre from the corner and g = |d|^2 - r^2.
static int _EdgeEnters(const Vec3_t* d, float g, const Vec3_t* edge, float L)
{
    float f = _Dot(d, edge);
    if (f < 0.0f)
        return 0;
    float disc = f * f - g * L;
    return disc >= 0.0f && (f <= L || (f - L) * (f - L) <= disc);
}

int collide_SphereVsEdges(const Vec3_t* Q, float r2, const Vec3_t* T0, const Vec3_t* T1, const Vec3_t* T2,
                          const CollTri_t* tri)
{
    (void)T2;
    Vec3_t d, d1;
    _SubScaled(&d, Q, T0, 1.0f);
    float g = _Dot(&d, &d) - r2;
    if (g < 0.0f)
        return 2;
    if (_EdgeEnters(&d, g, &tri->aEdgeVec[0], tri->aEdgeLength2[0]))
        return 2;
    if (_EdgeEnters(&d, g, &tri->aEdgeVec[1], tri->aEdgeLength2[1]))
        return 1;
    _SubScaled(&d1, Q, T1, 1.0f);
    float f = _Dot(&d1, &tri->aEdgeVec[2]);
    if (f < 0.0f)
        return 0;
    float L = tri->aEdgeLength2[2];
    return f * f - (_Dot(&d1, &d1) - r2) * L >= 0.0f && f <= L ? 3 : 0;
}

// The triangle's corners, or 0 when it indexes beyond the vertex array.
static int _Corners(const CollTri_t* tri, const Vec3_t* c[3])
{
    CollideState_t* s = &Collide_State;
    for (int k = 0; k < 3; k++)
    {
        if (tri->anVtx[k] >= s->nVtx)
            return 0;
        c[k] = &s->pVtx[tri->anVtx[k]];
    }
    return tri->nAxis <= 2;
}

int collide_SphereVsTri(int index, const Vec3_t* C, float r, CollTri_t* tri, int impactTest)
{
    CollideState_t* s = &Collide_State;
    const Vec3_t* N = &tri->UnitNorm;
    const Vec3_t* T[3];
    Collide_pTri = tri;
    float b = _Dot(C, N) + tri->fPlaneD;
    if (b > r)
        return 0;
    s->bCrossed = 0;
    if (!_Corners(tri, T))
        return 0;
    Vec3_t F, Q;
    if (s->pVelocity)
    {
        if (s->bArmed)
        {
            s->pVelocity(&s->Motion, C, index);
            _SubScaled(&s->PrevCentre, C, &s->Motion, 1.0f);
            s->bArmed = 0;
        }
        const Vec3_t* V = &s->Motion;
        float o = _Dot(V, N);
        if (impactTest && o > 0.1f)
            return 0;
        float rp = _Dot(&s->PrevCentre, N) + tri->fPlaneD;
        if (b < -r && rp <= -r)
            return 0;
        Q = *C;
        if (b < 0.0f && o < 0.0f)
        {
            if (rp >= 0.0f && s->bInterruptPath)
            {
                // The centre crossed the plane on its way: the face point is where the path met it.
                s->bCrossed = 1;
                s->fCrossT = -b;
                s->fCrossRp = rp;
                _SubScaled(&F, C, V, s->fCrossT / (rp + s->fCrossT));
            }
            else if (o <= b)
                _SubScaled(&F, C, V, b / o);
            else
                _SubScaled(&F, C, N, b);
            Q = F;
        }
        else
            _SubScaled(&F, C, N, b);
    }
    else
    {
        _SubScaled(&F, C, N, b);
        Q = F;
    }
    if (collide_PolyTestTable[tri->nAxis](&F, T[0], tri))
        return -1;
    return collide_SphereVsEdges(&Q, r * r, T[0], T[1], T[2], tri);
}

// The record for an impact of distance dist on tri: the triangle's own in worst-only mode (NULL when the new
// one is not deeper), else a new one (NULL when the list is full).
static CollImpact_t* _Record(const CollTri_t* tri, float dist)
{
    if (Collide_State.bWorstOnly)
        for (int i = 0; i < Collide_nImpacts; i++)
            if (Collide_aImpact[i].pTri == tri)
                return dist < Collide_aImpact[i].fDist ? &Collide_aImpact[i] : NULL;
    if (Collide_nImpacts >= COLLIDE_MAX_IMPACTS)
    {
        Collide_nDroppedImpacts++;
        return NULL;
    }
    return &Collide_aImpact[Collide_nImpacts++];
}

int collide_ImpactSphereVsTri(int index, const Vec3_t* C, float r, CollTri_t* tri)
{
    CollideState_t* s = &Collide_State;
    if (!collide_SphereVsTri(index, C, r, tri, 1))
        return 0;
    const Vec3_t* N = &tri->UnitNorm;
    Vec3_t push = {{0.0f, 0.0f, 0.0f}};
    float dist;
    int crossing = s->bInterruptPath && s->bCrossed;
    if (crossing)
    {
        float g = s->fCrossT / (s->fCrossT + s->fCrossRp);
        for (int k = 0; k < 3; k++)
            push.p[k] = N->p[k] * r - s->Motion.p[k] * g;
        dist = -std::sqrt(_Dot(&push, &push));
    }
    else
    {
        dist = _Dot(C, N) + tri->fPlaneD - r;
        if (dist > 0.0f && dist < 0.001f)
            dist = 0.0f;
    }
    CollImpact_t* rec = _Record(tri, dist);
    if (!rec)
        return 0;
    if (dist < Collide_fDist)
    {
        Collide_fDist = dist;
        Collide_pWorstImpact = rec;
    }
    rec->fDist = dist;
    rec->pTri = tri;
    rec->nType = tri->nType;
    rec->nSphere = (uint8_t)index;
    rec->nPad = 0;
    _SubScaled(&rec->Point, C, N, r);
    rec->nKind = crossing ? COLLIDE_IMPACT_CROSSING : COLLIDE_IMPACT_CONTACT;
    rec->Push = push;
    return 1;
}

int collide_ImpactSphereVsTriList(const Vec3_t* C, float r, int index, CollSphere_t* sphere)
{
    CollideState_t* s = &Collide_State;
    int hit = 0;
    s->bArmed = 1;
    while (s->nCandidates > 0)
        if (collide_ImpactSphereVsTri(index, C, r, s->apCandidate[--s->nCandidates]))
            hit = 1;
    if (hit && sphere)
        sphere->nFlags |= COLLSPHERE_FLAG_TOUCHED;
    return hit;
}
