// Queries of the path-sector network for drivers, physics, cameras and effects.
//
// Path-sector network queries: the path tables, neighbours through forks and joins, points on edges and
// sectors, fractions into and across a sector, the sector searches (2-D and 3-D), the height above the
// path, the walks a distance ahead and the curve estimate.
#include "vornt/engine3d/paths_internal.h"

#include "vornt/engine3d/gutil.h"
#include "vornt/base/vecmath.h"

#include <cmath>

// ---- Paths and neighbours ----

PathSector_t* paths_GetPathSector(int path)
{
    return paths_IsSet(path) ? Paths_apSectors[path] : NULL;
}

PathSector_t* paths_TrackPathGetEndPos(int path)
{
    return paths_IsSet(path) ? Paths_apEnd[path] : NULL;
}

float paths_TrackPathGetLength(int path)
{
    return paths_IsSet(path) ? Paths_apSectors[path]->pFrontEdge->fLengthToGo : PATHS_UNSET_LENGTH;
}

// Installs a callback in its slot; the previous one.
static PathsChoiceCB_t _Install(PathsChoiceCB_t* slot, PathsChoiceCB_t callback)
{
    PathsChoiceCB_t old = *slot;
    *slot = callback;
    return old;
}

PathsChoiceCB_t paths_SetSectorChoicesNextCB(PathsChoiceCB_t callback)
{
    return _Install(&paths_sectorChoicesNextCB, callback);
}

PathsChoiceCB_t paths_SetSectorChoicesPrevCB(PathsChoiceCB_t callback)
{
    return _Install(&paths_sectorChoicesPrevCB, callback);
}

// The branch of a choice list that the callback picks (branch 0 without one, or for an index the list does
// not have); NULL for an empty list.
static PathSector_t* _Branch(PathsChoiceCB_t callback, void* list, PathSector_t* from)
{
    PathSectorChoices_t* c = (PathSectorChoices_t*)list;
    if (!c || !c->nCount)
        return NULL;
    int i = callback ? callback(c, from) : 0;
    if (i < 0 || (uint32_t)i >= c->nCount)
        i = 0;
    return c->ppPathSectors[i];
}

// The neighbour through link: a choice list's branch when the sector has listFlag, else the sector there;
// wrap when there is none.
static PathSector_t* _Neighbour(PathSector_t* from, uint32_t listFlag, PathsChoiceCB_t callback, void* link,
                                PathSector_t* wrap)
{
    PathSector_t* s = (from->nFlags & listFlag) ? _Branch(callback, link, from) : (PathSector_t*)link;
    return s ? s : wrap;
}

void paths_GetNextPathSector(PathSector_t** out, PathSector_t* from)
{
    *out = from ? _Neighbour(from, PATH_SECTOR_NEXT_CHOICES, paths_sectorChoicesNextCB, from->pNext,
                             Paths_apSectors[0])
                : NULL;
}

void paths_GetPrevPathSector(PathSector_t** out, PathSector_t* from)
{
    *out = from ? _Neighbour(from, PATH_SECTOR_PREV_CHOICES, paths_sectorChoicesPrevCB, from->pPrev,
                             Paths_apEnd[0])
                : NULL;
}

float paths_GetPathSectorLength(const PathSector_t* sector)
{
    return sector->pFrontEdge->fLengthToGo - sector->pBackEdge->fLengthToGo;
}

// ---- Points ----

// The point at distance along the edge from its left end.
static Vec2_t _Along(const PathEdge_t* e, float distance)
{
    Vec2_t r = {
        {e->LeftPoint.p[0] + e->UnitDir.p[0] * distance, e->LeftPoint.p[1] + e->UnitDir.p[1] * distance}};
    return r;
}

static Vec2_t _Sub(Vec2_t a, Vec2_t b)
{
    Vec2_t r = {{a.p[0] - b.p[0], a.p[1] - b.p[1]}};
    return r;
}

// a + b * f.
static Vec2_t _AddScaled(Vec2_t a, Vec2_t b, float f)
{
    Vec2_t r = {{a.p[0] + b.p[0] * f, a.p[1] + b.p[1] * f}};
    return r;
}

Vec2_t paths_GetPathEdgePoint(const PathEdge_t* edge, float t)
{
    return _Along(edge, edge->fLength * t);
}

Vec2_t paths_GetPathEdgeRightPoint(const PathEdge_t* edge)
{
    return _Along(edge, edge->fLength);
}

Vec2_t paths_GetPathEdgeGuidePoint(const PathEdge_t* edge, float t)
{
    return _Along(edge, edge->fGuideStart + edge->fGuideLength * t);
}

Vec2_t paths_GetPathEdgeLeftFlowPoint(const PathEdge_t* edge)
{
    return _Along(edge, edge->fFlowStart);
}

Vec2_t paths_GetPathEdgeRightFlowPoint(const PathEdge_t* edge)
{
    return _Along(edge, edge->fFlowLength);
}

void paths_GetPathEdgePoint3d(Vec3_t* out, const PathEdge_t* edge, float t)
{
    float d = edge->unitScaler * edge->fLength * t;
    vec3_Set(out, edge->LeftPoint.p[0] + edge->unitDir3D.p[0] * d,
             edge->leftPointY + edge->unitDir3D.p[1] * d, edge->LeftPoint.p[1] + edge->unitDir3D.p[2] * d);
}

// The guide point at t on own edge, or across a choice list (the sector has listFlag) on the edge of the
// branch the callback picks that meets the sector: its back edge for a join, its front edge for a fork.
static Vec2_t _GuideAcross(PathSector_t* s, uint32_t listFlag, PathsChoiceCB_t callback, void* link,
                           const PathEdge_t* own, float t)
{
    PathSector_t* b = (s->nFlags & listFlag) ? _Branch(callback, link, s) : NULL;
    const PathEdge_t* edge = !b ? own : listFlag == PATH_SECTOR_PREV_CHOICES ? b->pBackEdge : b->pFrontEdge;
    return paths_GetPathEdgeGuidePoint(edge, t);
}

Vec2_t paths_GetFrontEdgeGuidePoint(PathSector_t* sector, float t)
{
    return _GuideAcross(sector, PATH_SECTOR_PREV_CHOICES, paths_sectorChoicesPrevCB, sector->pPrev,
                        sector->pFrontEdge, t);
}

Vec2_t paths_GetBackEdgeGuidePoint(PathSector_t* sector, float t)
{
    return _GuideAcross(sector, PATH_SECTOR_NEXT_CHOICES, paths_sectorChoicesNextCB, sector->pNext,
                        sector->pBackEdge, t);
}

// The flow points of edge, or across a choice list: the left one of the first branch's edge and the right
// one of the last branch's (their back edges when back is set, else their front edges).
static void _FlowPoints(const PathEdge_t* edge, const void* list, int back, Vec2_t* left, Vec2_t* right)
{
    const PathSectorChoices_t* c = (const PathSectorChoices_t*)list;
    if (c && c->nCount)
    {
        const PathSector_t *first = c->ppPathSectors[0], *last = c->ppPathSectors[c->nCount - 1];
        *left = paths_GetPathEdgeLeftFlowPoint(back ? first->pBackEdge : first->pFrontEdge);
        *right = paths_GetPathEdgeRightFlowPoint(back ? last->pBackEdge : last->pFrontEdge);
        return;
    }
    *left = paths_GetPathEdgeLeftFlowPoint(edge);
    *right = paths_GetPathEdgeRightFlowPoint(edge);
}

void paths_GetFrontEdgeFlowPoints(const PathSector_t* sector, Vec2_t* left, Vec2_t* right)
{
    _FlowPoints(sector->pFrontEdge, (sector->nFlags & PATH_SECTOR_PREV_CHOICES) ? sector->pPrev : NULL, 1,
                left, right);
}

void paths_GetBackEdgeFlowPoints(const PathSector_t* sector, Vec2_t* left, Vec2_t* right)
{
    _FlowPoints(sector->pBackEdge, (sector->nFlags & PATH_SECTOR_NEXT_CHOICES) ? sector->pNext : NULL, 0,
                left, right);
}

Vec2_t paths_GetPathSectorTravelVector(PathSector_t* sector, float t)
{
    return _Sub(paths_GetBackEdgeGuidePoint(sector, t), paths_GetFrontEdgeGuidePoint(sector, t));
}

Vec2_t paths_GetPathSectorTargetVector(const PathSector_t* sector, float t)
{
    return _Sub(paths_GetPathEdgePoint(sector->pBackEdge, t), paths_GetPathEdgePoint(sector->pFrontEdge, t));
}

// ---- A point and a sector ----

int paths_IsThisPointInThisPathSector(const PathSector_t* sector, float x, float z)
{
    Vec2_t quad[4] = {
        paths_GetPathEdgePoint(sector->pBackEdge, 0.0f), paths_GetPathEdgeRightPoint(sector->pBackEdge),
        paths_GetPathEdgeRightPoint(sector->pFrontEdge), paths_GetPathEdgePoint(sector->pFrontEdge, 0.0f)};
    return gutil_PointInConvexQuad_2D(quad, x, z);
}

float paths_CalcUnitPercentageIntoPathSector(const PathSector_t* sector, float x, float z)
{
    const PathEdge_t *f = sector->pFrontEdge, *b = sector->pBackEdge;
    float a = (z - f->LeftPoint.p[1]) * f->UnitDir.p[0] - (x - f->LeftPoint.p[0]) * f->UnitDir.p[1];
    float c = (x - b->LeftPoint.p[0]) * b->UnitDir.p[1] - (z - b->LeftPoint.p[1]) * b->UnitDir.p[0];
    float s = a + c;
    if (std::fabs(s) > 1e-13f && a / s >= 0.0f)
        return std::fmin(a / s, 1.0f);
    return 0.0f;
}

// The unit normal of the side from a to b that points to its right, into a sector whose left side it is.
static Vec2_t _RightNormal(Vec2_t a, Vec2_t b)
{
    Vec2_t side = _Sub(b, a), n = {{side.p[1], -side.p[0]}}, unit;
    vec2_CalcSafeUnit(&unit, &n, 1.0f, 0.0f);
    return unit;
}

// How far (x, z) lies from the left line (through l0, l1) toward the right line (through r0, r1): the
// signed distances inside each line, a / (a + b), held to 0..1.
static float _Across(Vec2_t l0, Vec2_t l1, Vec2_t r0, Vec2_t r1, float x, float z)
{
    Vec2_t nl = _RightNormal(l0, l1), nr = _RightNormal(r1, r0);
    float a = (x - l1.p[0]) * nl.p[0] + (z - l1.p[1]) * nl.p[1];
    float b = (x - r1.p[0]) * nr.p[0] + (z - r1.p[1]) * nr.p[1];
    float s = a + b;
    if (s != 0.0f && a / s >= 0.0f)
        return std::fmin(a / s, 1.0f);
    return 0.0f;
}

float paths_CalcUnitPercentageAcrossPathSector(const PathSector_t* sector, float x, float z)
{
    return _Across(paths_GetPathEdgePoint(sector->pFrontEdge, 0.0f),
                   paths_GetPathEdgePoint(sector->pBackEdge, 0.0f),
                   paths_GetPathEdgeRightPoint(sector->pFrontEdge),
                   paths_GetPathEdgeRightPoint(sector->pBackEdge), x, z);
}

float paths_CalcUnitPercentageAcrossFlowPoints(const PathSector_t* sector, float x, float z)
{
    Vec2_t fl, fr, bl, br;
    paths_GetFrontEdgeFlowPoints(sector, &fl, &fr);
    paths_GetBackEdgeFlowPoints(sector, &bl, &br);
    return _Across(fl, bl, fr, br, x, z);
}

void paths_GetPathSectorLeftRightInwardUnitNormals(Vec2_t* left, Vec2_t* right, const PathSector_t* sector)
{
    *left = _RightNormal(paths_GetPathEdgePoint(sector->pFrontEdge, 0.0f),
                         paths_GetPathEdgePoint(sector->pBackEdge, 0.0f));
    *right = _RightNormal(paths_GetPathEdgeRightPoint(sector->pBackEdge),
                          paths_GetPathEdgeRightPoint(sector->pFrontEdge));
}

// ---- Sector searches ----

static float _SquaredDistance2(Vec2_t a, float x, float z)
{
    float dx = a.p[0] - x, dz = a.p[1] - z;
    return dx * dx + dz * dz;
}

// Half the sum of the squared distances from (x, z) to the midpoints of the sector's edges.
static float _Fuzzy(const PathSector_t* s, float x, float z)
{
    return 0.5f * (_SquaredDistance2(paths_GetPathEdgePoint(s->pFrontEdge, 0.5f), x, z) +
                   _SquaredDistance2(paths_GetPathEdgePoint(s->pBackEdge, 0.5f), x, z));
}

// Up to reach neighbours of s, forward or backward, until one holds (x, z); NULL when none does.
static PathSector_t* _SearchAround(PathSector_t* s, int reach, int forward, float x, float z)
{
    for (int i = 0; i < reach && s; i++)
    {
        if (forward)
            paths_GetNextPathSector(&s, s);
        else
            paths_GetPrevPathSector(&s, s);
        if (s && paths_IsThisPointInThisPathSector(s, x, z))
            return s;
    }
    return NULL;
}

int paths_GetPathSectorFromWorldPos(PathSector_t** out, const float point[2], PathSector_t* hint, int path)
{
    if (!paths_IsSet(path))
        return 0;
    float x = point[0], z = point[1];
    PathSector_t* found = NULL;
    if (hint)
    {
        found = paths_IsThisPointInThisPathSector(hint, x, z) ? hint : NULL;
        if (!found)
            found = _SearchAround(hint, PATHS_HINT_REACH, 1, x, z);
        if (!found)
            found = _SearchAround(hint, PATHS_HINT_REACH, 0, x, z);
    }
    for (int i = 0; !found && i < Paths_anCount[path]; i++)
        if (paths_IsThisPointInThisPathSector(&Paths_apSectors[path][i], x, z))
            found = &Paths_apSectors[path][i];
    if (found)
    {
        *out = found;
        return 1;
    }
    // Nearest by the edge midpoints, the earlier on a tie.
    PathSector_t* s = hint ? hint : Paths_apSectors[path];
    int walk = hint ? PATHS_FUZZY_HINT_WALK : Paths_anCount[path] + 1;
    PathSector_t* best = NULL;
    float bestFuzzy = 0.0f;
    for (int i = 0; i < walk && s; i++)
    {
        float fuzzy = _Fuzzy(s, x, z);
        if (!best || fuzzy < bestFuzzy)
        {
            best = s;
            bestFuzzy = fuzzy;
        }
        paths_GetNextPathSector(&s, s);
    }
    *out = best;
    return 0;
}

// The best 3-D candidate so far.
typedef struct
{
    PathSector_t* pSector;
    float fHeight, fSquared, fFuzzy;
} Candidate_t;

// A surface just below the point wins over one above it: a best height below 0 gives way to any higher
// one; a best height of 0 or more only to a smaller one that is not negative.
static void _Offer(Candidate_t* best, const Candidate_t* c)
{
    if (!best->pSector || (best->fHeight < 0.0f && c->fHeight > best->fHeight) ||
        (best->fHeight >= 0.0f && c->fHeight >= 0.0f && c->fHeight < best->fHeight))
        *best = *c;
}

// Height along the normal of the triangle under the point, from the plane point.
static void _MeasureOnRecord(Candidate_t* c, const Paths3DSector_t* r, const Vec3_t* p)
{
    const Vec3_t* n = gutil_PointInTri_2D(r->aTri1, p->p[0], p->p[2]) ? &r->Normal1 : &r->Normal2;
    Vec3_t d;
    vec3_CalcSub(&d, p, &r->PlanePoint);
    c->fHeight = d.p[0] * n->p[0] + d.p[1] * n->p[1] + d.p[2] * n->p[2];
    c->fSquared = c->fHeight * c->fHeight;
}

static float _SquaredDistance3(const Vec3_t* a, const Vec3_t* b)
{
    Vec3_t d;
    vec3_CalcSub(&d, a, b);
    return d.p[0] * d.p[0] + d.p[1] * d.p[1] + d.p[2] * d.p[2];
}

// Height above the nearest point of the axis: a midpoint before or past it, else the projection.
static void _MeasureOnAxis(Candidate_t* c, const PathAxis_t* a, const Vec3_t* p)
{
    Vec3_t d, nearest;
    vec3_CalcSub(&d, p, &a->FrontMid);
    float along = d.p[0] * a->UnitDir.p[0] + d.p[1] * a->UnitDir.p[1] + d.p[2] * a->UnitDir.p[2];
    if (along < 0.0f)
        nearest = a->FrontMid;
    else if (along > a->fLength)
        nearest = a->BackMid;
    else
        vec3_CalcSum(&nearest, &a->FrontMid, vec3_CalcScale1(&d, &a->UnitDir, along));
    c->fHeight = p->p[1] - nearest.p[1];
    c->fSquared = _SquaredDistance3(p, &nearest);
    c->fFuzzy = 0.5f * (_SquaredDistance3(p, &a->FrontMid) + _SquaredDistance3(p, &a->BackMid));
}

// Path 0's 3-D record of a sector, or NULL.
static const Paths3DSector_t* _RecordOf(const PathSector_t* s)
{
    int at = paths_Position(0, s);
    return at >= 0 && Paths_ap3DOf ? Paths_ap3DOf[at] : NULL;
}

// The axis record of a 3-D sector of the path, or NULL.
static const PathAxis_t* _AxisOf(int path, const PathSector_t* s)
{
    int at = paths_Position(path, s);
    return at >= 0 && Paths_apAxis[path] && (s->nFlags & PATH_SECTOR_3D) ? &Paths_apAxis[path][at] : NULL;
}

// Offers s when it has 3-D data and holds the point, measured on its record or else on its axis.
static void _OfferNear(Candidate_t* best, PathSector_t* s, int path, const Vec3_t* p)
{
    if (!(s->nFlags & PATH_SECTOR_3D) || !paths_IsThisPointInThisPathSector(s, p->p[0], p->p[2]))
        return;
    Candidate_t c = {s, 0.0f, 0.0f, 0.0f};
    const Paths3DSector_t* r = _RecordOf(s);
    const PathAxis_t* a = r ? NULL : _AxisOf(path, s);
    if (r)
        _MeasureOnRecord(&c, r, p);
    else if (a)
        _MeasureOnAxis(&c, a, p);
    else
        return;
    _Offer(best, &c);
}

static int _Answer(const Candidate_t* best, int result, PathSector_t** out, float* squared, float* height,
                   float* fuzzy)
{
    *out = best->pSector;
    if (squared)
        *squared = best->fSquared;
    if (height)
        *height = best->fHeight;
    if (fuzzy && result == 0)
        *fuzzy = best->fFuzzy;
    return result;
}

int paths_GetClosest3DPathSectorFromWorldPos(PathSector_t** out, const Vec3_t* point, PathSector_t* hint,
                                             int path, int range, float* squaredDistanceOut, float* heightOut,
                                             float* fuzzyOut)
{
    int count = paths_IsSet(path) ? Paths_anCount[path] : 0;
    if (range < 0)
        range = PATHS_3D_DEFAULT_RANGE;
    else if (range > count / 2 - 1)
        range = count / 2 - 1;
    Candidate_t best = {NULL, 0.0f, 0.0f, 0.0f};
    if (hint)
    {
        _OfferNear(&best, hint, path, point);
        PathSector_t* s = hint;
        for (int i = 0; i < range && s; i++)
            if (paths_GetNextPathSector(&s, s), s)
                _OfferNear(&best, s, path, point);
        s = hint;
        for (int i = 0; i < range && s; i++)
            if (paths_GetPrevPathSector(&s, s), s)
                _OfferNear(&best, s, path, point);
        if (best.pSector)
            return _Answer(&best, 1, out, squaredDistanceOut, heightOut, fuzzyOut);
    }
    for (int i = 0; i < paths_3DCount; i++)
    {
        const Paths3DSector_t* r = &paths_3DList[i];
        if (!paths_IsThisPointInThisPathSector(r->pSector, point->p[0], point->p[2]))
            continue;
        Candidate_t c = {r->pSector, 0.0f, 0.0f, 0.0f};
        _MeasureOnRecord(&c, r, point);
        _Offer(&best, &c);
    }
    if (best.pSector)
        return _Answer(&best, 2, out, squaredDistanceOut, heightOut, fuzzyOut);
    for (int i = 0; i < paths_3DCount; i++)
    {
        const PathAxis_t* a = _AxisOf(0, paths_3DList[i].pSector);
        if (!a)
            continue;
        Candidate_t c = {paths_3DList[i].pSector, 0.0f, 0.0f, 0.0f};
        _MeasureOnAxis(&c, a, point);
        _Offer(&best, &c);
    }
    return _Answer(&best, 0, out, squaredDistanceOut, heightOut, fuzzyOut);
}

float paths_GetDistAbovePath(int ignored, const PathSector_t* sector, const Vec3_t* point)
{
    (void)ignored;
    const Paths3DSector_t* r = (sector->nFlags & PATH_SECTOR_3D) ? _RecordOf(sector) : NULL;
    if (!r)
        return 0.0f;
    Vec3_t d;
    vec3_CalcSub(&d, point, &r->PlanePoint);
    return d.p[0] * r->Normal1.p[0] + d.p[1] * r->Normal1.p[1] + d.p[2] * r->Normal1.p[2];
}

// ---- Walks ahead ----

// The fraction into a sector of length length that lies short of its back edge by left; at for a sector
// of no length.
static float _FractionAt(float length, float left, float at)
{
    return length > 0.0f ? (length - left) / length : at;
}

// The signed 16-bit difference a - b of two angles.
static int _AngleDiff(int a, int b)
{
    return (int16_t)(uint16_t)((unsigned)a - (unsigned)b);
}

static void _Narrowest(float* narrowest, const PathSector_t* s)
{
    *narrowest = std::fmin(*narrowest, std::fmin(s->pFrontEdge->fLength, s->pBackEdge->fLength));
}

// The turning a curve estimate sums up while it walks: each boundary crossed adds the turn up to the back
// edge left behind; the heading carried on is then the next sector's front edge's.
typedef struct
{
    unsigned nSum; // wraps like the angles it adds
    int nCarried;
    float fNarrowest;
} Turning_t;

static void _Cross(Turning_t* turning, const PathSector_t* from, const PathSector_t* to)
{
    turning->nSum += (unsigned)_AngleDiff(from->pBackEdge->nAngle, turning->nCarried);
    turning->nCarried = to->pFrontEdge->nAngle;
    _Narrowest(&turning->fNarrowest, to);
}

// The sector distance ahead of fraction u into s (NULL when the path ends with no path 0 to wrap to), the
// fraction into it and the sectors stepped; turning (when given) follows the boundaries crossed. A walk
// that has passed PATHS_WALK_LAPS times every registered sector has met sectors of no (or next to no)
// length: it stops at the back edge of the sector it is in.
static PathSector_t* _Walk(PathSector_t* s, float u, float distance, float* f, int* steps, Turning_t* turning)
{
    float length = paths_GetPathSectorLength(s), left = (1.0f - u) * length;
    *steps = 0;
    if (left >= distance)
    {
        *f = _FractionAt(length, left - distance, u);
        return s;
    }
    float sum = left;
    const int limit = PATHS_WALK_LAPS * (paths_WalkBound() + 1);
    for (;;)
    {
        if (*steps >= limit)
        {
            *f = 1.0f;
            return s;
        }
        PathSector_t* from = s;
        paths_GetNextPathSector(&s, s);
        if (!s)
            return NULL;
        (*steps)++;
        if (turning)
            _Cross(turning, from, s);
        length = paths_GetPathSectorLength(s);
        sum += length;
        if (sum >= distance)
        {
            *f = _FractionAt(length, sum - distance, 1.0f);
            return s;
        }
    }
}

PathSector_t* paths_GetPathSectorFromDistance2(PathSector_t* sector, float fraction, float distance,
                                               int* steps)
{
    float f;
    int n;
    PathSector_t* s = _Walk(sector, fraction, distance, &f, &n, NULL);
    if (steps)
        *steps = n;
    return s;
}

Vec2_t paths_GetTravelPointFromDistance(PathSector_t** sector, float fraction, float distance, float t)
{
    float f;
    int n;
    PathSector_t* s = *sector = _Walk(*sector, fraction, distance, &f, &n, NULL);
    Vec2_t none = {{0.0f, 0.0f}};
    return s ? _AddScaled(paths_GetFrontEdgeGuidePoint(s, t), paths_GetPathSectorTravelVector(s, t), f)
             : none;
}

Vec2_t paths_GetTargetPointFromDistance(PathSector_t** sector, float fraction, float distance, float t)
{
    float f;
    int n;
    PathSector_t* s = *sector = _Walk(*sector, fraction, distance, &f, &n, NULL);
    Vec2_t none = {{0.0f, 0.0f}};
    return s ? _AddScaled(paths_GetPathEdgePoint(s->pFrontEdge, t), paths_GetPathSectorTargetVector(s, t), f)
             : none;
}

static int _Heading(const PathSector_t* s, float f)
{
    return xmath_AngleInterpolate(s->pFrontEdge->nAngle, s->pBackEdge->nAngle, f);
}

int paths_GetCurveEstimate(float* narrowestOut, PathSector_t** sector, float fraction, float d1, float d2)
{
    float f;
    int n;
    Turning_t turning = {0, 0, PATHS_NARROWEST_START};
    PathSector_t* s = *sector = _Walk(*sector, fraction, d1, &f, &n, NULL);
    if (s)
    {
        turning.nCarried = _Heading(s, f);
        _Narrowest(&turning.fNarrowest, s);
        PathSector_t* end = _Walk(s, f, d2, &f, &n, &turning);
        if (end)
            turning.nSum += (unsigned)_AngleDiff(_Heading(end, f), turning.nCarried);
    }
    if (narrowestOut)
        *narrowestOut = turning.fNarrowest;
    return (int)turning.nSum;
}
