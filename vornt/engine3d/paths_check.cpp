// Checks a loaded path network and refuses one that fails.
//
// The check of a loaded path network: every count inside the object, every edge and link a record of its
// array, every choice list whole, a fork before every branch start, and no cycle through pNext or pPrev once
// the back-link repair has filled what it fills. A network that fails is refused.
#include "vornt/engine3d/paths_internal.h"

#include "vornt/base/objcheck.h"
#include "vornt/base/sysmem.h"

#define PATHS_MAX_SECTORS 0x100000u // more than any object can hold; keeps the scratch sizes in range

// The network under check.
typedef struct
{
    ObjCheck_t o;
    const PathSector_t* pSectors;
    uint32_t nSectors;
    const PathEdge_t* pEdges;
    uint32_t nEdges;
} Network_t;

#define _Refuse(n, ...) objcheck_Refuse(&(n)->o, __VA_ARGS__)

// The index of p among the n records of size bytes at array, or -1.
static int32_t _IndexOf(const void* p, const void* array, uint32_t n, unsigned size)
{
    uintptr_t at = (uintptr_t)p, first = (uintptr_t)array;
    if (!p || !array || at < first || (at - first) % size != 0 || (at - first) / size >= n)
        return -1;
    return (int32_t)((at - first) / size);
}

static int32_t _SectorIndex(const Network_t* n, const void* p)
{
    return _IndexOf(p, n->pSectors, n->nSectors, sizeof(PathSector_t));
}

// A link marked as a choice list: the list and its arrays inside the object, 1..PATHS_MAX_CHOICES branches,
// each a sector of the network.
static int _CheckChoices(const Network_t* n, const void* link, uint32_t index, const char* what)
{
    const PathSectorChoices_t* c = (const PathSectorChoices_t*)link;
    if (!c || !objcheck_InObject(&n->o, c, 1, sizeof *c))
        return _Refuse(n, "sector %u's %s list does not lie inside the object", (unsigned)index, what);
    if (c->nCount < 1 || c->nCount > PATHS_MAX_CHOICES)
        return _Refuse(n, "sector %u's %s list has %u branches", (unsigned)index, what, (unsigned)c->nCount);
    if (!objcheck_InObject(&n->o, c->pnFlags, c->nCount, 1) ||
        !objcheck_InObject(&n->o, c->pnExtraFlags, c->nCount, 4) ||
        !objcheck_InObject(&n->o, c->ppPathSectors, c->nCount, sizeof(ref32_t<PathSector_t>)))
        return _Refuse(n, "sector %u's %s list's arrays do not lie inside the object", (unsigned)index, what);
    for (uint32_t i = 0; i < c->nCount; i++)
        if (_SectorIndex(n, c->ppPathSectors[i]) < 0)
            return _Refuse(n, "sector %u's %s branch %u is not a sector of the path", (unsigned)index, what,
                           (unsigned)i);
    return 1;
}

static int _CheckLink(const Network_t* n, const void* link, int isList, uint32_t index, const char* what)
{
    if (isList)
        return _CheckChoices(n, link, index, what);
    if (link && _SectorIndex(n, link) < 0)
        return _Refuse(n, "sector %u's %s link is not a sector of the path", (unsigned)index, what);
    return 1;
}

static int _CheckSectors(const Network_t* n)
{
    for (uint32_t i = 0; i < n->nSectors; i++)
    {
        const PathSector_t* s = &n->pSectors[i];
        if (_IndexOf(s->pBackEdge, n->pEdges, n->nEdges, sizeof(PathEdge_t)) < 0 ||
            _IndexOf(s->pFrontEdge, n->pEdges, n->nEdges, sizeof(PathEdge_t)) < 0)
            return _Refuse(n, "sector %u's edges are not edges of the path", (unsigned)i);
        if (!_CheckLink(n, s->pNext, s->nFlags & PATH_SECTOR_NEXT_CHOICES, i, "next") ||
            !_CheckLink(n, s->pPrev, s->nFlags & PATH_SECTOR_PREV_CHOICES, i, "previous"))
            return 0;
    }
    return 1;
}

// Scratch of the cycle check, one entry per sector.
typedef struct
{
    int32_t* pFixNext; // the sector the repair makes the next one, or -1
    int32_t* pFixPrev;
    uint32_t* pInDegree;
    int32_t* pQueue;
} Scratch_t;

// The sectors that the repair of NULL links (paths_FixWrongNullPointers) fills in: a NULL pNext of a sector
// that a later one names as its plain pPrev becomes that later sector (the first to name it), and the same
// for pPrev.
static void _FindRepairs(const Network_t* n, Scratch_t* w)
{
    for (uint32_t i = 0; i < n->nSectors; i++)
        w->pFixNext[i] = w->pFixPrev[i] = -1;
    for (uint32_t i = 0; i < n->nSectors; i++)
    {
        const PathSector_t* s = &n->pSectors[i];
        int32_t p = (s->nFlags & PATH_SECTOR_PREV_CHOICES) ? -1 : _SectorIndex(n, s->pPrev);
        if (p >= 0 && !n->pSectors[p].pNext && !(n->pSectors[p].nFlags & PATH_SECTOR_NEXT_CHOICES) &&
            w->pFixNext[p] < 0)
            w->pFixNext[p] = (int32_t)i;
        int32_t q = (s->nFlags & PATH_SECTOR_NEXT_CHOICES) ? -1 : _SectorIndex(n, s->pNext);
        if (q >= 0 && !n->pSectors[q].pPrev && !(n->pSectors[q].nFlags & PATH_SECTOR_PREV_CHOICES) &&
            w->pFixPrev[q] < 0)
            w->pFixPrev[q] = (int32_t)i;
    }
}

// The sectors a sector leads to forward (or backward), once repaired: a choice list's branches, else the
// plain link; their number (at most PATHS_MAX_CHOICES).
static int _Links(const Network_t* n, const Scratch_t* w, uint32_t i, int forward, int32_t* out)
{
    const PathSector_t* s = &n->pSectors[i];
    const void* link = forward ? s->pNext : s->pPrev;
    if (s->nFlags & (forward ? PATH_SECTOR_NEXT_CHOICES : PATH_SECTOR_PREV_CHOICES))
    {
        const PathSectorChoices_t* c = (const PathSectorChoices_t*)link;
        for (uint32_t k = 0; k < c->nCount; k++)
            out[k] = _SectorIndex(n, c->ppPathSectors[k]);
        return (int)c->nCount;
    }
    out[0] = link ? _SectorIndex(n, link) : (forward ? w->pFixNext : w->pFixPrev)[i];
    return out[0] >= 0 ? 1 : 0;
}

// 1 when following the links one way never comes back to a sector: every sector can be peeled off once
// nothing leads to it any more.
static int _IsAcyclic(const Network_t* n, Scratch_t* w, int forward)
{
    int32_t to[PATHS_MAX_CHOICES];
    for (uint32_t i = 0; i < n->nSectors; i++)
        w->pInDegree[i] = 0;
    for (uint32_t i = 0; i < n->nSectors; i++)
        for (int k = _Links(n, w, i, forward, to); k-- > 0;)
            w->pInDegree[to[k]]++;
    uint32_t queued = 0, done = 0;
    for (uint32_t i = 0; i < n->nSectors; i++)
        if (!w->pInDegree[i])
            w->pQueue[queued++] = (int32_t)i;
    while (done < queued)
    {
        uint32_t i = (uint32_t)w->pQueue[done++];
        for (int k = _Links(n, w, i, forward, to); k-- > 0;)
            if (--w->pInDegree[to[k]] == 0)
                w->pQueue[queued++] = to[k];
    }
    return done == n->nSectors;
}

// A branch start must follow a sector that forks, once repaired.
static int _CheckBranchStarts(const Network_t* n, const Scratch_t* w)
{
    int32_t from[PATHS_MAX_CHOICES];
    for (uint32_t i = 0; i < n->nSectors; i++)
    {
        const PathSector_t* s = &n->pSectors[i];
        if (!(s->nFlags & PATH_SECTOR_BRANCH_START) || (s->nFlags & PATH_SECTOR_PREV_CHOICES))
            continue;
        if (_Links(n, w, i, 0, from) && !(n->pSectors[from[0]].nFlags & PATH_SECTOR_NEXT_CHOICES))
            return _Refuse(n, "sector %u starts a branch after a sector that does not fork", (unsigned)i);
    }
    return 1;
}

static int _CheckCycles(const Network_t* n)
{
    void* mark = sysmem_StartFrame();
    unsigned words = n->nSectors * 4u;
    int32_t* scratch = (int32_t*)sysmem_fSafeAlloc(words * sizeof(int32_t));
    int ok;
    if (!scratch)
        ok = _Refuse(n, "no memory to check %u sectors", (unsigned)n->nSectors);
    else
    {
        Scratch_t w = {scratch, scratch + n->nSectors, (uint32_t*)(scratch + 2 * n->nSectors),
                       scratch + 3 * n->nSectors};
        _FindRepairs(n, &w);
        if (!_IsAcyclic(n, &w, 1))
            ok = _Refuse(n, "its next links run in a circle");
        else if (!_IsAcyclic(n, &w, 0))
            ok = _Refuse(n, "its previous links run in a circle");
        else
            ok = _CheckBranchStarts(n, &w);
    }
    sysmem_fReleaseFrame(mark);
    return ok;
}

int paths_ValidateNetwork(const void* object, unsigned size, const char* name, const void* sectors,
                          uint32_t sectorCount, const void* edges, uint32_t edgeCount)
{
    Network_t n = {{(const char*)object, size, name ? name : "?", "Paths", Paths_pfnPrint},
                   (const PathSector_t*)sectors,
                   sectorCount,
                   (const PathEdge_t*)edges,
                   edgeCount};
    if (sectorCount > PATHS_MAX_SECTORS || edgeCount > PATHS_MAX_SECTORS ||
        !objcheck_InObject(&n.o, sectors, sectorCount, sizeof(PathSector_t)) ||
        !objcheck_InObject(&n.o, edges, edgeCount, sizeof(PathEdge_t)))
        return _Refuse(&n, "%u sectors and %u edges do not lie inside the object", (unsigned)sectorCount,
                       (unsigned)edgeCount);
    if (!sectorCount)
        return 1;
    return _CheckSectors(&n) && _CheckCycles(&n);
}
