// Registers a track's path-sector network and derives the records the queries need.
//
// Path-sector network registration: edge angles, back-link repair, the end of a path and its loop closure,
// distances to go through forks and joins, substitutes, axis records and, for path 0, the shadow cut-outs
// and the 3-D sector records.
#include "vornt/engine3d/paths_internal.h"

#include "vornt/engine3d/gutil.h"
#include "vornt/base/sysmem.h"
#include "vornt/base/vecmath.h"
#include "vornt/engine3d/world.h"

#include <cstddef>
#include <cstring>

static void _PrintNothing(const char*, ...) {}

void (*Paths_pfnPrint)(const char* format, ...) = _PrintNothing;

PathsChoiceCB_t paths_sectorChoicesNextCB;
PathsChoiceCB_t paths_sectorChoicesPrevCB;
PathSector_t* paths_substituteSectors;
int paths_substituteCount;
Paths3DSector_t* paths_3DList;
int paths_3DCount;
PathsCutout_t* paths_cutoutList;
int paths_cutoutCount;
PathsCutoutGroup_t* paths_cutoutInfo;
int paths_numCutoutGroups;

PathSector_t* Paths_apSectors[PATHS_MAX_PATHS];
int Paths_anCount[PATHS_MAX_PATHS];
PathSector_t* Paths_apEnd[PATHS_MAX_PATHS];
PathAxis_t* Paths_apAxis[PATHS_MAX_PATHS];
PathSector_t* Paths_apSubstitutes[PATHS_MAX_PATHS];
int Paths_anSubstitutes[PATHS_MAX_PATHS];
int Paths_abAll3D[PATHS_MAX_PATHS];
Paths3DSector_t** Paths_ap3DOf;

// Forgets path 0's 3-D records and cut-outs.
static void _Reset3D(void)
{
    paths_3DList = NULL;
    paths_3DCount = 0;
    Paths_ap3DOf = NULL;
    paths_cutoutList = NULL;
    paths_cutoutCount = 0;
    paths_cutoutInfo = NULL;
    paths_numCutoutGroups = 0;
}

// Forgets one path.
static void _Unset(int path)
{
    Paths_apSectors[path] = NULL;
    Paths_anCount[path] = 0;
    Paths_apEnd[path] = NULL;
    Paths_apAxis[path] = NULL;
    Paths_apSubstitutes[path] = NULL;
    Paths_anSubstitutes[path] = 0;
    Paths_abAll3D[path] = 0;
    if (path == 0)
        _Reset3D();
}

void paths_Reset(void)
{
    for (int p = 0; p < PATHS_MAX_PATHS; p++)
        _Unset(p);
}

int paths_WalkBound(void)
{
    int n = 0;
    for (int p = 0; p < PATHS_MAX_PATHS; p++)
        n += Paths_anCount[p] + Paths_anSubstitutes[p];
    return n;
}

void paths_CalcEdgeAngles(PathEdge_t* edges, int count)
{
    for (int i = 0; edges && i < count; i++)
        edges[i].nAngle = (uint16_t)-xmath_atan(edges[i].UnitDir.p[1], edges[i].UnitDir.p[0]);
}

void paths_FixWrongNullPointers(PathSector_t* sectors, int count)
{
    for (int i = 0; sectors && i < count; i++)
    {
        PathSector_t* s = &sectors[i];
        // A sector marked as a fork or join keeps its NULL: a sector stored there would be read as a list.
        PathSector_t* p = (PathSector_t*)s->pPrev;
        if (p && !(s->nFlags & PATH_SECTOR_PREV_CHOICES) && !p->pNext &&
            !(p->nFlags & PATH_SECTOR_NEXT_CHOICES))
        {
            p->pNext = s;
            Paths_pfnPrint(">>> A Path Sector pNext was NULL and required correction.\n");
        }
        PathSector_t* n = (PathSector_t*)s->pNext;
        if (n && !(s->nFlags & PATH_SECTOR_NEXT_CHOICES) && !n->pPrev &&
            !(n->nFlags & PATH_SECTOR_PREV_CHOICES))
        {
            n->pPrev = s;
            Paths_pfnPrint(">>> A Path Sector pPrev was NULL and required correction.\n");
        }
    }
}

PathSector_t* paths_Branch0Next(const PathSector_t* s)
{
    if (!(s->nFlags & PATH_SECTOR_NEXT_CHOICES))
        return (PathSector_t*)s->pNext;
    const PathSectorChoices_t* c = (const PathSectorChoices_t*)s->pNext;
    return c && c->nCount ? c->ppPathSectors[0] : NULL;
}

PathSector_t* paths_Branch0Prev(const PathSector_t* s)
{
    if (!(s->nFlags & PATH_SECTOR_PREV_CHOICES))
        return (PathSector_t*)s->pPrev;
    const PathSectorChoices_t* c = (const PathSectorChoices_t*)s->pPrev;
    return c && c->nCount ? c->ppPathSectors[0] : NULL;
}

Vec2_t paths_GuideMid(const PathEdge_t* e)
{
    return paths_GetPathEdgeGuidePoint(e, 0.5f);
}

int paths_Position(int path, const PathSector_t* s)
{
    if (path < 0 || path >= PATHS_MAX_PATHS || !s)
        return -1;
    uintptr_t at = (uintptr_t)s;
    uintptr_t first = (uintptr_t)Paths_apSectors[path], subs = (uintptr_t)Paths_apSubstitutes[path];
    if (first && at >= first && (at - first) % sizeof(PathSector_t) == 0 &&
        (at - first) / sizeof(PathSector_t) < (uintptr_t)Paths_anCount[path])
        return (int)((at - first) / sizeof(PathSector_t));
    if (subs && at >= subs && (at - subs) % sizeof(PathSector_t) == 0 &&
        (at - subs) / sizeof(PathSector_t) < (uintptr_t)Paths_anSubstitutes[path])
        return Paths_anCount[path] + (int)((at - subs) / sizeof(PathSector_t));
    return -1;
}

// The sector at position i of the path being registered (sectors, then substitutes).
static PathSector_t* _At(PathSector_t* sectors, int count, PathSector_t* subs, int i)
{
    return i < count ? &sectors[i] : &subs[i - count];
}

// ---- Distances to go ----

// a takes b's distance to go plus the distance between their guide midpoints.
static void _TakeLength(PathEdge_t* a, const PathEdge_t* b)
{
    Vec2_t ma = paths_GuideMid(a), mb = paths_GuideMid(b);
    a->fLengthToGo = b->fLengthToGo + vec2_CalcDist(&ma, &mb);
}

// Walks back from the end sector, whose back edge holds 0, giving every edge its distance to the end along
// the longest branch, with a stack of capacity sectors still to walk. Each sector is walked once: a sector
// already done ends a walk, so a damaged network cannot make it run for ever. 1 when every walk ended where
// the network does; 0 when it had to stop.
static int _CalcLengths(PathSector_t* end, int bound, PathSector_t** stack, int capacity)
{
    int depth = 0, steps = 0, ok = 1;
    end->pBackEdge->fLengthToGo = 0.0f;
    stack[depth++] = end;
    while (depth > 0 && ok)
    {
        PathSector_t* s = stack[--depth];
        while (s && !(s->nFlags & PATH_SECTOR_LENGTHS))
        {
            if (++steps > bound)
            {
                ok = 0;
                break;
            }
            s->nFlags |= PATH_SECTOR_LENGTHS;
            _TakeLength(s->pFrontEdge, s->pBackEdge);
            PathSector_t* next = NULL;
            if (!s->pPrev)
                break;
            if (s->nFlags & PATH_SECTOR_PREV_CHOICES)
            {
                // A join: every branch continues from this sector's back edge, the first walked first.
                const PathSectorChoices_t* c = (const PathSectorChoices_t*)s->pPrev;
                for (uint32_t i = c->nCount; i-- > 0;)
                {
                    PathSector_t* b = c->ppPathSectors[i];
                    if (!b || (b->nFlags & PATH_SECTOR_LENGTHS))
                        continue;
                    if (depth == capacity)
                    {
                        ok = 0;
                        break;
                    }
                    _TakeLength(b->pBackEdge, s->pBackEdge);
                    stack[depth++] = b;
                }
                break;
            }
            PathSector_t* p = (PathSector_t*)s->pPrev;
            if (s->nFlags & PATH_SECTOR_BRANCH_START)
            {
                // The first sector of a branch: the last branch to arrive carries the longest on to the fork.
                if (!(p->nFlags & PATH_SECTOR_NEXT_CHOICES))
                {
                    Paths_pfnPrint(">>> Paths: a branch starts after a sector that does not fork.\n");
                    break;
                }
                const PathSectorChoices_t* c = (const PathSectorChoices_t*)p->pNext;
                if (!c)
                    break;
                float longest = 0.0f;
                uint32_t i;
                for (i = 0; i < c->nCount; i++)
                {
                    const PathSector_t* b = c->ppPathSectors[i];
                    if (!b || !(b->nFlags & PATH_SECTOR_LENGTHS))
                        break;
                    if (i == 0 || b->pFrontEdge->fLengthToGo > longest)
                        longest = b->pFrontEdge->fLengthToGo;
                }
                if (i < c->nCount)
                    break;
                p->pBackEdge->fLengthToGo = longest;
                next = p;
            }
            else if (!(p->nFlags & PATH_SECTOR_LENGTHS))
            {
                _TakeLength(p->pBackEdge, s->pBackEdge);
                next = p;
            }
            s = next;
        }
    }
    return ok;
}

// ---- Substitutes and axis records ----

// Gives every flag-4 sector with a plain successor N a copy of N that starts at the sector's back edge.
// 1, or 0 when memory is short.
static int _MakeSubstitutes(PathSector_t* sectors, int count, int path)
{
    int needed = 0;
    for (int i = 0; i < count; i++)
        if ((sectors[i].nFlags & PATH_SECTOR_SUBSTITUTE) && !(sectors[i].nFlags & PATH_SECTOR_NEXT_CHOICES) &&
            sectors[i].pNext)
            needed++;
    PathSector_t* subs = (PathSector_t*)sysmem_fSafeAlloc((unsigned)count * sizeof(PathSector_t));
    if (!subs && needed)
        return 0;
    int made = 0;
    for (int i = 0; i < count && made < needed; i++)
    {
        PathSector_t* s = &sectors[i];
        if (!(s->nFlags & PATH_SECTOR_SUBSTITUTE) || (s->nFlags & PATH_SECTOR_NEXT_CHOICES) || !s->pNext)
            continue;
        PathSector_t* copy = &subs[made++];
        *copy = *(const PathSector_t*)s->pNext;
        copy->pFrontEdge = s->pBackEdge;
        s->pNext = copy;
    }
    paths_substituteSectors = subs;
    paths_substituteCount = made;
    Paths_apSubstitutes[path] = subs;
    Paths_anSubstitutes[path] = made;
    return 1;
}

static void _BuildAxis(PathAxis_t* a, const PathSector_t* s)
{
    paths_GetPathEdgePoint3d(&a->FrontMid, s->pFrontEdge, 0.5f);
    paths_GetPathEdgePoint3d(&a->BackMid, s->pBackEdge, 0.5f);
    Vec3_t d;
    vec3_CalcSub(&d, &a->BackMid, &a->FrontMid);
    a->fLength = vec3_CalcMag(&d);
    if (a->fLength == 0.0f)
    {
        vec3_Set(&a->UnitDir, 1.0f, 0.0f, 0.0f);
        a->fLength = 1.0f;
    }
    else
        vec3_CalcScale1(&a->UnitDir, &d, 1.0f / a->fLength);
}

// Axis records of every sector and substitute with 3-D data on both edges. 1, or 0 when memory is short.
static int _BuildAxes(PathSector_t* sectors, int count, int path)
{
    int total = count + Paths_anSubstitutes[path];
    PathAxis_t* axes = (PathAxis_t*)sysmem_fSafeAllocAndZero((unsigned)total * sizeof(PathAxis_t));
    if (!axes)
        return 0;
    Paths_apAxis[path] = axes;
    for (int i = 0; i < total; i++)
    {
        PathSector_t* s = _At(sectors, count, Paths_apSubstitutes[path], i);
        if ((s->pFrontEdge->nFlags & PATH_EDGE_3D) && (s->pBackEdge->nFlags & PATH_EDGE_3D))
        {
            s->nFlags |= PATH_SECTOR_3D;
            _BuildAxis(&axes[i], s);
        }
        else
        {
            s->nFlags &= ~PATH_SECTOR_3D;
            Paths_abAll3D[path] = 0;
        }
    }
    return 1;
}

// ---- 3-D surface records (path 0) ----

// The corners FL, FR, BL, BR of a sector in 3-D.
typedef struct
{
    Vec3_t fl, fr, bl, br;
} Corners_t;

static void _Corners(Corners_t* c, const PathSector_t* s)
{
    paths_GetPathEdgePoint3d(&c->fl, s->pFrontEdge, 0.0f);
    paths_GetPathEdgePoint3d(&c->fr, s->pFrontEdge, 1.0f);
    paths_GetPathEdgePoint3d(&c->bl, s->pBackEdge, 0.0f);
    paths_GetPathEdgePoint3d(&c->br, s->pBackEdge, 1.0f);
}

static Vec2_t _Xz(const Vec3_t* v)
{
    Vec2_t r = {{v->p[0], v->p[2]}};
    return r;
}

// unit((b - a) x (c - a)), turned up.
static void _UpNormal(Vec3_t* n, const Vec3_t* a, const Vec3_t* b, const Vec3_t* c)
{
    Vec3_t u, v, cross;
    vec3_CalcSub(&u, b, a);
    vec3_CalcSub(&v, c, a);
    vec3_CalcCross(&cross, &u, &v);
    vec3_CalcUnitDefY(n, &cross);
    if (n->p[1] < 0.0f)
        vec3_Neg(n);
}

static void _Build3DRecord(Paths3DSector_t* r, PathSector_t* s)
{
    Corners_t c;
    _Corners(&c, s);
    Vec3_t mid;
    paths_GetPathEdgePoint3d(&mid, s->pFrontEdge, 0.5f);
    r->fFrontHeight = mid.p[1];
    paths_GetPathEdgePoint3d(&mid, s->pBackEdge, 0.5f);
    r->fBackHeight = mid.p[1];
    const Vec3_t* corners[] = {&c.bl, &c.fr, &c.fl, &c.fr, &c.bl, &c.br, &c.fl, &c.fr, &c.br, &c.bl};
    for (int i = 0; i < 3; i++)
    {
        r->aTri1[i] = _Xz(corners[i]);
        r->aTri2[i] = _Xz(corners[3 + i]);
    }
    for (int i = 0; i < 4; i++)
        r->aQuad[i] = _Xz(corners[6 + i]);
    r->PlanePoint = c.fr;
    _UpNormal(&r->Normal1, &c.fl, &c.fr, &c.bl);
    _UpNormal(&r->Normal2, &c.br, &c.fr, &c.bl);
    r->pSector = s;
}

// A cut-out is laid out as a 3-D record with a caster mask after the heights, and its quad runs the other
// way round.
static_assert(sizeof(PathsCutout_t) - offsetof(PathsCutout_t, aTri1) ==
                  sizeof(Paths3DSector_t) - offsetof(Paths3DSector_t, aTri1),
              "a cut-out ends as a 3-D record does");

static void _BuildCutout(PathsCutout_t* r, PathSector_t* s)
{
    Paths3DSector_t t = {};
    _Build3DRecord(&t, s);
    r->fFrontHeight = t.fFrontHeight;
    r->fBackHeight = t.fBackHeight;
    memcpy(r->aTri1, t.aTri1, sizeof(Paths3DSector_t) - offsetof(Paths3DSector_t, aTri1));
    for (int i = 0; i < 4; i++)
        r->aQuad[i] = t.aQuad[3 - i];
}

// 1 when the mesh group's bound circle (grown) meets the cut-out sector's quad.
static int _GroupMeetsCutout(const Mesh3dGrpDef_t* g, const PathsCutout_t* r)
{
    const PathSector_t* s = r->pSector;
    Vec2_t quad[4] = {paths_GetPathEdgePoint(s->pFrontEdge, 0.0f), paths_GetPathEdgeRightPoint(s->pFrontEdge),
                      paths_GetPathEdgeRightPoint(s->pBackEdge), paths_GetPathEdgePoint(s->pBackEdge, 0.0f)};
    Vec2_t centre = {{g->Bound.BoundCenter.p[0], g->Bound.BoundCenter.p[2]}};
    return gutil_DoesCircleIntersectConvexPoly(g->Bound.fBoundRadius * PATHS_CUTOUT_GROW, &centre, 4, quad);
}

// Calls fn(group, context) for every mesh group of every world sector with a bound radius.
static void _ForEachWorldGroup(void (*fn)(Mesh3dGrpDef_t* group, void* context), void* context)
{
    for (uint32_t w = 0; World_pSectors && w < World_nSectors; w++)
    {
        WorldSector_t* ws = &World_pSectors[w];
        for (uint32_t g = 0; ws->groups && g < ws->group_count; g++)
            if (ws->groups[g].Bound.fBoundRadius != 0.0f)
                fn(&ws->groups[g], context);
    }
}

// Counting and filling the cut-out groups.
typedef struct
{
    int nGroups, nLinks;
    ref32_t<PathsCutout_t>* ppNextLink; // NULL while counting
} CutoutScan_t;

static void _ScanGroup(Mesh3dGrpDef_t* g, void* context)
{
    CutoutScan_t* scan = (CutoutScan_t*)context;
    int met = 0;
    for (int i = 0; i < paths_cutoutCount; i++)
    {
        if (!_GroupMeetsCutout(g, &paths_cutoutList[i]))
            continue;
        if (scan->ppNextLink)
            scan->ppNextLink[met] = &paths_cutoutList[i];
        met++;
    }
    if (!met)
        return;
    if (scan->ppNextLink)
    {
        PathsCutoutGroup_t* entry = &paths_cutoutInfo[scan->nGroups];
        entry->nCount = (uint32_t)met;
        entry->pGroup = g;
        entry->ppCutouts = scan->ppNextLink;
        scan->ppNextLink += met;
    }
    scan->nGroups++;
    scan->nLinks += met;
}

// The cut-out records of the 3-D sectors marked for cut-outs, and the terrain groups they lie over.
static void _BuildCutouts(PathSector_t* sectors, int total, PathSector_t* subs, int count)
{
    int n = 0;
    for (int i = 0; i < total; i++)
        if ((_At(sectors, count, subs, i)->nFlags & (PATH_SECTOR_3D | PATH_SECTOR_CUTOUT)) ==
            (PATH_SECTOR_3D | PATH_SECTOR_CUTOUT))
            n++;
    if (!n)
        return;
    PathsCutout_t* list = (PathsCutout_t*)sysmem_fSafeAllocAndZero((unsigned)n * sizeof(PathsCutout_t));
    if (!list)
    {
        Paths_pfnPrint(">>> Paths: no memory for %d shadow cut-outs.\n", n);
        return;
    }
    for (int i = 0, k = 0; i < total; i++)
    {
        PathSector_t* s = _At(sectors, count, subs, i);
        if ((s->nFlags & (PATH_SECTOR_3D | PATH_SECTOR_CUTOUT)) == (PATH_SECTOR_3D | PATH_SECTOR_CUTOUT))
            _BuildCutout(&list[k++], s);
    }
    paths_cutoutList = list;
    paths_cutoutCount = n;
    CutoutScan_t scan = {0, 0, NULL};
    _ForEachWorldGroup(_ScanGroup, &scan);
    if (!scan.nGroups)
        return;
    PathsCutoutGroup_t* groups =
        (PathsCutoutGroup_t*)sysmem_fSafeAlloc((unsigned)scan.nGroups * sizeof(PathsCutoutGroup_t));
    ref32_t<PathsCutout_t>* links =
        (ref32_t<PathsCutout_t>*)sysmem_fSafeAlloc((unsigned)scan.nLinks * sizeof(ref32_t<PathsCutout_t>));
    if (!groups || !links)
    {
        Paths_pfnPrint(">>> Paths: no memory for %d cut-out groups.\n", scan.nGroups);
        return;
    }
    paths_cutoutInfo = groups;
    CutoutScan_t fill = {0, 0, links};
    _ForEachWorldGroup(_ScanGroup, &fill);
    paths_numCutoutGroups = fill.nGroups;
}

// One 3-D record per 3-D sector and substitute, in that order, and the lookup from position to record.
static void _Build3DRecords(PathSector_t* sectors, int total, PathSector_t* subs, int count)
{
    int n = 0;
    for (int i = 0; i < total; i++)
        if (_At(sectors, count, subs, i)->nFlags & PATH_SECTOR_3D)
            n++;
    if (!n)
        return;
    Paths3DSector_t* list = (Paths3DSector_t*)sysmem_fSafeAllocAndZero((unsigned)n * sizeof(Paths3DSector_t));
    Paths3DSector_t** of = (Paths3DSector_t**)sysmem_fSafeAllocAndZero((unsigned)total * sizeof(void*));
    if (!list || !of)
    {
        Paths_pfnPrint(">>> Paths: no memory for %d 3-D sectors.\n", n);
        return;
    }
    for (int i = 0, k = 0; i < total; i++)
    {
        PathSector_t* s = _At(sectors, count, subs, i);
        if (!(s->nFlags & PATH_SECTOR_3D))
            continue;
        _Build3DRecord(&list[k], s);
        of[i] = &list[k++];
    }
    paths_3DList = list;
    paths_3DCount = n;
    Paths_ap3DOf = of;
}

// ---- Registration ----

// The sector where following pNext (branch 0) from first ends, or NULL when it does not end within bound.
static PathSector_t* _FindEnd(PathSector_t* first, int bound)
{
    PathSector_t* s = first;
    for (int steps = 0; s->pNext; steps++)
    {
        PathSector_t* next = paths_Branch0Next(s);
        if (!next || steps >= bound)
            return next ? NULL : s;
        s = next;
    }
    return s;
}

// The end sector's back edge becomes the first sector's front edge, all but its length, distance to go,
// camera flags and tripwires.
static void _CloseLoop(PathEdge_t* back, const PathEdge_t* front)
{
    back->LeftPoint = front->LeftPoint;
    back->UnitDir = front->UnitDir;
    back->fGuideStart = front->fGuideStart;
    back->fGuideLength = front->fGuideLength;
    back->fFlowStart = front->fFlowStart;
    back->fFlowLength = front->fFlowLength;
    back->nFlags = front->nFlags;
    back->nAngle = front->nAngle;
    back->leftPointY = front->leftPointY;
    back->unitDir3D = front->unitDir3D;
    back->unitScaler = front->unitScaler;
}

// Ends a registration that cannot be completed: the path is not set.
static PathSector_t* _Refuse(int path, const char* why)
{
    Paths_pfnPrint(">>> Paths: path %d %s; not set.\n", path, why);
    _Unset(path);
    return NULL;
}

PathSector_t* paths_TrackPathSet(PathSector_t* sectors, int count, int path)
{
    paths_sectorChoicesNextCB = NULL;
    paths_sectorChoicesPrevCB = NULL;
    if (!sectors || count <= 0)
        return NULL;
    if (path < 0 || path >= PATHS_MAX_PATHS)
    {
        Paths_pfnPrint(">>> Paths: there is no path %d.\n", path);
        return NULL;
    }
    _Unset(path);
    // A chain reaches each sector once, or a substitute made for it by an earlier registration.
    const int bound = count + paths_substituteCount;
    PathSector_t* end = _FindEnd(sectors, bound);
    if (!end)
        return _Refuse(path, "does not end");
    if (end == sectors)
        Paths_pfnPrint("!! Could not find TrackEndPathSector !!\n");
    _CloseLoop(end->pBackEdge, sectors->pFrontEdge);
    for (int i = 0; i < count; i++)
        sectors[i].nFlags &= ~PATH_SECTOR_LENGTHS;
    end->nFlags &= ~PATH_SECTOR_LENGTHS;
    // Each sector walked pushes at most a list's worth of branches.
    const int capacity = bound * PATHS_MAX_CHOICES + 1;
    void* mark = sysmem_StartFrame();
    PathSector_t** stack = (PathSector_t**)sysmem_fSafeAlloc((unsigned)capacity * sizeof(PathSector_t*));
    int measured = stack ? _CalcLengths(end, bound, stack, capacity) : -1;
    sysmem_fReleaseFrame(mark);
    if (measured <= 0)
        return _Refuse(path, measured < 0 ? "found no memory" : "could not be measured");
    Paths_anCount[path] = count;
    Paths_apSectors[path] = sectors;
    Paths_apEnd[path] = end;
    Paths_abAll3D[path] = 1;
    if (!_MakeSubstitutes(sectors, count, path) || !_BuildAxes(sectors, count, path))
        return _Refuse(path, "found no memory");
    int subs = Paths_anSubstitutes[path];
    if (path == 0)
    {
        _BuildCutouts(sectors, count + subs, Paths_apSubstitutes[0], count);
        _Build3DRecords(sectors, count + subs, Paths_apSubstitutes[0], count);
    }
    return Paths_apSubstitutes[path];
}
