// Mesh utilities: pieces cut from a mesh, their resting faces, and the box of a bound.
//
// Mesh utilities: free-standing pieces cut from one group of a mesh, the faces a piece can come to rest on,
// and the box of a bound for inertia. Everything they make comes from system memory and is never freed.
#include "vornt/engine3d/mesh3d.h"

#include "vornt/base/sysmem.h"
#include "vornt/base/vecmath.h"

#include <cstring>

// New numbers run from 0 to 2047 at most, so they fit the 16-bit entries and cannot collide with
// MESH3D_REMAP_UNUSED. An index at or beyond this size makes the whole cut fail.
#define MESH3D_REMAP_SIZE 2048     // source indexes a cut can renumber
#define MESH3D_MAX_RESTING 1025    // normal groups the resting-surface search tells apart
#define MESH3D_REMAP_UNUSED 0xFFFF // a source element the group does not use

// What a cut renumbers, by source index.
enum
{
    REMAP_VTX,
    REMAP_VL,
    REMAP_VN,
    REMAP_MTL,
    REMAP_TC,
    REMAP_KINDS
};

// Shared by every cut: _MarkGroup fills both tables and the copying steps read them until the next
// cut overwrites them. Two cuts must therefore not overlap, and a cut has to finish reading them
// before it starts on a lower level.
static uint16_t Mesh3d_aRemap[REMAP_KINDS][MESH3D_REMAP_SIZE];
static int Mesh3d_anRemapCount[REMAP_KINDS];

// The elements of one cut: source group, centre and counts.
typedef struct
{
    const Mesh3d_t* pSrc;
    const Mesh3dGrpDef_t* pGrp;
    Vec3_t Centre;
    uint32_t nTris;
} Mesh3dCut_t;

// The index of a list's material in the source's array, or -1 for a material outside it (a fallback).
static int _MaterialIndex(const Mesh3d_t* src, const Mesh3dMtlDef_t* mtl)
{
    // A list may point at a material that is not in the source's array, so the pointer is
    // range-checked before it is turned into an index.
    if (!src->pMtl || mtl < src->pMtl || mtl >= src->pMtl + src->nMtlCount)
        return -1;
    return (int)(mtl - src->pMtl);
}

// The 0 stored here only says "used"; _MarkGroup replaces it with the new number later. Marking
// the same index again changes nothing, so shared corners need no check.
static int _Mark(int kind, uint32_t index)
{
    if (index >= MESH3D_REMAP_SIZE)
        return 0;
    Mesh3d_aRemap[kind][index] = 0;
    return 1;
}

// Marks what the group uses; 0 when an index is beyond the remap tables.
static int _MarkGroup(Mesh3dCut_t* cut)
{
    const Mesh3d_t* src = cut->pSrc;
    // Filling with 0xFF bytes sets every 16-bit entry to MESH3D_REMAP_UNUSED.
    memset(Mesh3d_aRemap, 0xFF, sizeof Mesh3d_aRemap);
    cut->nTris = 0;
    for (uint32_t l = 0; l < cut->pGrp->nTlCount; l++)
    {
        const Mesh3dTlDef_t* tl = &cut->pGrp->pTl[l];
        int mtl = _MaterialIndex(src, tl->pMtl);
        if (mtl >= 0 && !_Mark(REMAP_MTL, (uint32_t)mtl))
            return 0;
        cut->nTris += tl->nTriCount;
        for (uint32_t t = 0; t < tl->nTriCount; t++)
            for (int c = 0; c < 3; c++)
            {
                const Mesh3dTriVtx_t* v = &tl->pTri[t].TriVtx[c];
                if (!_Mark(REMAP_VTX, v->nVtxIndex))
                    return 0;
                // The order of the tests matters: pVl is read for its normal index only after
                // _Mark has accepted nVlIndex. Normals are reached only through these elements, so
                // a source without pVl gets no normals in its piece.
                if (src->pVl && (!_Mark(REMAP_VL, v->nVlIndex) ||
                                 (src->pVn && !_Mark(REMAP_VN, src->pVl[v->nVlIndex].nVnIndex))))
                    return 0;
                if (src->pTc && !_Mark(REMAP_TC, v->nTcIndex))
                    return 0;
            }
    }
    // Number the marked elements anew, in source order.
    for (int kind = 0; kind < REMAP_KINDS; kind++)
    {
        // Source elements 3, 7 and 9 become 0, 1 and 2. Keeping the source order lets a material's
        // coordinate range stay one unbroken range after the cut.
        uint16_t n = 0;
        for (int i = 0; i < MESH3D_REMAP_SIZE; i++)
            if (Mesh3d_aRemap[kind][i] != MESH3D_REMAP_UNUSED)
                Mesh3d_aRemap[kind][i] = n++;
        Mesh3d_anRemapCount[kind] = n;
    }
    return 1;
}

// The list starts with its length and the sphere ids follow from index 1; a null list counts as
// empty.
static uint32_t _SphereCount(const uint16_t* spheres)
{
    return spheres ? spheres[0] : 0;
}

// Bytes of the piece, as the cut budgets them.
static unsigned _NeededBytes(const Mesh3dCut_t* cut, const uint16_t* spheres)
{
    // Valid only after _MarkGroup, whose counts it reads. With 4 normals, 10 vertices, 10 pVl
    // elements and 2 lists the middle term is (4 + 2 * 20 + 2) * 12 = 552 bytes. The sphere list
    // header is counted even for an empty list, because _CopySpheres takes it whenever spheres is
    // not null.
    const int* n = Mesh3d_anRemapCount;
    unsigned bytes = cut->nTris * sizeof(Mesh3dTriDef_t) +
                     (n[REMAP_VN] + 2 * (n[REMAP_VTX] + n[REMAP_VL]) + cut->pGrp->nTlCount) * 12 +
                     n[REMAP_MTL] * sizeof(Mesh3dMtlDef_t) + n[REMAP_TC] * sizeof(Mesh3dTcDef_t) +
                     sizeof(Mesh3d_t) + sizeof(Mesh3dGrpDef_t);
    if (spheres)
        bytes += _SphereCount(spheres) * sizeof(CollSphere_t) + sizeof(CollSphereList_t);
    return bytes;
}

// Takes n records of size bytes from the piece's block.
static void* _Carve(char** cursor, uint32_t n, unsigned size)
{
    // An empty array gets a null pointer and leaves the cursor where it was. No limit is checked
    // and no padding is added, so whatever is carved must be counted in _NeededBytes.
    void* p = n ? *cursor : NULL;
    *cursor += n * size;
    return p;
}

// The group's bound moved to the origin.
static void _CentreBound(Mesh3dBound_t* dst, const Mesh3dBound_t* src, const Vec3_t* c)
{
    vec3_Zero(&dst->BoundCenter);
    dst->fBoundRadius = src->fBoundRadius;
    dst->nNumBoundPoints = src->nNumBoundPoints;
    // The point count is copied as it stands, but no more than MESH3D_MAX_BOUND_POINTS points are
    // moved. The radius does not change under a shift.
    for (uint32_t i = 0; i < src->nNumBoundPoints && i < MESH3D_MAX_BOUND_POINTS; i++)
        vec3_CalcSub(&dst->aBoundPoints[i], &src->aBoundPoints[i], c);
}

// One pass over the source indexes serves four tables, since each has the same size. Only
// positions are shifted by the centre; normals and texture coordinates do not depend on where the
// piece lies.
static void _CopyVertices(const Mesh3dCut_t* cut, Mesh3d_t* piece)
{
    const Mesh3d_t* src = cut->pSrc;
    for (int i = 0; i < MESH3D_REMAP_SIZE; i++)
    {
        uint16_t to = Mesh3d_aRemap[REMAP_VTX][i];
        if (to != MESH3D_REMAP_UNUSED)
        {
            Mesh3dVtxDef_t* v = &piece->pVtx[to];
            vec3_CalcSub(&v->Point, &src->pVtx[i].Point, &cut->Centre);
            v->nVtxPackedColor = src->pVtx[i].nVtxPackedColor;
            // One behind the current key, so the copied vertex does not match it at the time of
            // the cut.
            v->nVtxCacheKey = Mesh3d_nCacheKey - 1;
        }
        to = Mesh3d_aRemap[REMAP_VL][i];
        if (to != MESH3D_REMAP_UNUSED)
        {
            Mesh3dVlDef_t* vl = &piece->pVl[to];
            *vl = src->pVl[i];
            // The index is taken from the source element and sent through the normal table, where
            // _MarkGroup marked it along with the element.
            vl->nVnIndex = src->pVn ? Mesh3d_aRemap[REMAP_VN][src->pVl[i].nVnIndex] : 0;
            vl->nVlCacheIndex = 0;
            vl->nVlCacheKey = Mesh3d_nCacheKey - 1;
        }
        to = Mesh3d_aRemap[REMAP_VN][i];
        if (to != MESH3D_REMAP_UNUSED)
            piece->pVn[to] = src->pVn[i];
        to = Mesh3d_aRemap[REMAP_TC][i];
        if (to != MESH3D_REMAP_UNUSED)
            piece->pTc[to] = src->pTc[i];
    }
}

// A material keeps the coordinates of its range that the piece took: they are numbered consecutively.
static void _RemapMaterialCoordinates(Mesh3dMtlDef_t* mtl)
{
    uint32_t first = 0, count = 0;
    // If a material owns coordinates 10 to 13, the group uses 10, 12 and 13, and two lower ones
    // are used as well, the new numbers are 2, 3 and 4: the range becomes index 2, count 3. A
    // range of which nothing is used becomes 0, 0.
    for (uint32_t i = mtl->nTcIndex; i < (uint32_t)mtl->nTcIndex + mtl->nTcCount && i < MESH3D_REMAP_SIZE;
         i++)
        if (Mesh3d_aRemap[REMAP_TC][i] != MESH3D_REMAP_UNUSED && count++ == 0)
            first = Mesh3d_aRemap[REMAP_TC][i];
    mtl->nTcIndex = (uint16_t)first;
    mtl->nTcCount = count;
}

static void _CopyMaterials(const Mesh3dCut_t* cut, Mesh3d_t* piece)
{
    for (int i = 0; i < MESH3D_REMAP_SIZE; i++)
    {
        uint16_t to = Mesh3d_aRemap[REMAP_MTL][i];
        if (to == MESH3D_REMAP_UNUSED)
            continue;
        piece->pMtl[to] = cut->pSrc->pMtl[i];
        _RemapMaterialCoordinates(&piece->pMtl[to]);
    }
}

static void _CopyLists(const Mesh3dCut_t* cut, Mesh3d_t* piece)
{
    const Mesh3d_t* src = cut->pSrc;
    // The cursor runs on from list to list, so lists of 2 and 3 triangles take elements 0 to 1 and
    // 2 to 4 of the piece's single triangle array.
    Mesh3dTriDef_t* tri = piece->pTri;
    for (uint32_t l = 0; l < cut->pGrp->nTlCount; l++)
    {
        const Mesh3dTlDef_t* from = &cut->pGrp->pTl[l];
        Mesh3dTlDef_t* to = &piece->pTl[l];
        int mtl = _MaterialIndex(src, from->pMtl);
        to->nTriCount = from->nTriCount;
        to->pTri = from->nTriCount ? tri : NULL;
        // A material outside the source's array has no copy in the piece; the list goes on
        // pointing at the same one.
        to->pMtl = mtl >= 0 ? &piece->pMtl[Mesh3d_aRemap[REMAP_MTL][mtl]] : (Mesh3dMtlDef_t*)from->pMtl;
        for (uint32_t t = 0; t < from->nTriCount; t++, tri++)
        {
            *tri = from->pTri[t];
            vec3_Sub(&tri->BoundCenter, &cut->Centre);
            for (int c = 0; c < 3; c++)
            {
                Mesh3dTriVtx_t* v = &tri->TriVtx[c];
                // The triangle was copied whole, so each field still holds its source index until
                // it is replaced here. Indexes into arrays the source lacks become 0.
                v->nVtxIndex = Mesh3d_aRemap[REMAP_VTX][v->nVtxIndex];
                v->nVlIndex = src->pVl ? Mesh3d_aRemap[REMAP_VL][v->nVlIndex] : 0;
                v->nTcIndex = src->pTc ? Mesh3d_aRemap[REMAP_TC][v->nTcIndex] : 0;
            }
        }
    }
}

// Looks up each requested id in the source's spheres and copies the first match, moved to the
// piece's centre. Ids that are not found are skipped, so the final count can be lower than the one
// asked for. The count starts at 0 because the block was zeroed.
static CollSphereList_t* _CopySpheres(const Mesh3dCut_t* cut, const uint16_t* spheres, char** cursor)
{
    CollSphereList_t* list = (CollSphereList_t*)_Carve(cursor, 1, sizeof(CollSphereList_t));
    // The spheres use the space right behind the header without moving the cursor on, so nothing
    // may be carved after this call.
    CollSphere_t* out = (CollSphere_t*)*cursor;
    const CollSphereList_t* from = cut->pSrc->pCollSphereList;
    list->pCollSphereArray = _SphereCount(spheres) ? out : NULL;
    for (uint32_t k = 0; k < _SphereCount(spheres); k++)
        for (uint32_t i = 0; from && i < from->nCollSphereArrayCount; i++)
            if (from->pCollSphereArray[i].nId == spheres[1 + k])
            {
                out[list->nCollSphereArrayCount] = from->pCollSphereArray[i];
                vec3_Sub(&out[list->nCollSphereArrayCount++].Center, &cut->Centre);
                break;
            }
    return list;
}

// Marks and counts first, then makes one zeroed block, carves it into arrays and fills them
// through the remap tables. A lower level is cut from its own mesh by the same group id and
// centred on its own group's bound; if that cut fails, the upper piece is still returned without
// it.
static Mesh3d_t* _Cut(const Mesh3d_t* src, int groupId, int withLods, Vec3_t* offset, const uint16_t* spheres,
                      int depth)
{
    Mesh3dCut_t cut = {src, NULL, {}, 0};
    for (uint32_t g = 0; g < src->nGrpCount && !cut.pGrp; g++)
        if (src->pGrp[g].nID == groupId)
            cut.pGrp = &src->pGrp[g];
    // The depth test ends the recursion, even if the chain of lower levels should loop back on
    // itself.
    if (!cut.pGrp || depth > MESH3D_MAX_LOD_CHAIN)
        return NULL;
    if (!_MarkGroup(&cut))
    {
        Mesh3d_pfnPrint(">>> mesh3d: group %d indexes elements beyond %d; no piece cut.\n", groupId,
                        MESH3D_REMAP_SIZE);
        return NULL;
    }
    unsigned bytes = _NeededBytes(&cut, spheres);
    if (sysmem_GetSize() < bytes)
        return NULL;
    char* cursor = (char*)sysmem_fAllocAndZero(bytes);
    if (!cursor)
        return NULL;
    cut.Centre = cut.pGrp->Bound.BoundCenter;
    // Written only once the block exists, so a failed cut leaves the caller's value untouched.
    // Lower levels pass null here.
    if (offset)
        *offset = cut.Centre;

    const int* n = Mesh3d_anRemapCount;
    Mesh3d_t* piece = (Mesh3d_t*)_Carve(&cursor, 1, sizeof(Mesh3d_t));
    Mesh3dGrpDef_t* grp = (Mesh3dGrpDef_t*)_Carve(&cursor, 1, sizeof(Mesh3dGrpDef_t));
    grp->nFlags = cut.pGrp->nFlags;
    grp->nFrameNumLastDrawn = cut.pGrp->nFrameNumLastDrawn;
    grp->nTlCount = cut.pGrp->nTlCount;
    memcpy(grp->anMotif, cut.pGrp->anMotif, sizeof grp->anMotif);
    _CentreBound(&grp->Bound, &cut.pGrp->Bound, &cut.Centre);

    piece->nFlags = src->nFlags;
    piece->nGrpCount = 1;
    piece->nTlCount = grp->nTlCount;
    piece->nTriCount = cut.nTris;
    piece->nMtlCount = (uint32_t)n[REMAP_MTL];
    piece->nVtxCount = (uint32_t)n[REMAP_VTX];
    piece->nTcCount = (uint32_t)n[REMAP_TC];
    piece->nVlCount = (uint32_t)n[REMAP_VL];
    piece->nVnCount = (uint32_t)n[REMAP_VN];
    piece->nLtCount = src->nLtCount;
    // The lights are shared with the source and not copied, so the source's array must outlive the
    // piece.
    piece->pLt = src->pLt;
    piece->fSwitchInCamDist2 = src->fSwitchInCamDist2;
    piece->Bound = grp->Bound;
    piece->pGrp = grp;
    // With a single group, the mesh and the group can use the same list array.
    piece->pTl = grp->pTl = (Mesh3dTlDef_t*)_Carve(&cursor, piece->nTlCount, sizeof(Mesh3dTlDef_t));
    piece->pTri = (Mesh3dTriDef_t*)_Carve(&cursor, piece->nTriCount, sizeof(Mesh3dTriDef_t));
    piece->pMtl = (Mesh3dMtlDef_t*)_Carve(&cursor, piece->nMtlCount, sizeof(Mesh3dMtlDef_t));
    piece->pVtx = (Mesh3dVtxDef_t*)_Carve(&cursor, piece->nVtxCount, sizeof(Mesh3dVtxDef_t));
    piece->pVl = (Mesh3dVlDef_t*)_Carve(&cursor, piece->nVlCount, sizeof(Mesh3dVlDef_t));
    piece->pVn = (Mesh3dVnDef_t*)_Carve(&cursor, piece->nVnCount, sizeof(Mesh3dVnDef_t));
    piece->pTc = (Mesh3dTcDef_t*)_Carve(&cursor, piece->nTcCount, sizeof(Mesh3dTcDef_t));
    _CopyVertices(&cut, piece);
    _CopyMaterials(&cut, piece);
    _CopyLists(&cut, piece);
    if (spheres)
        piece->pCollSphereList = _CopySpheres(&cut, spheres, &cursor);
    // The lower level last: its cut reuses the remap tables.
    if (withLods && src->pLowerLodMesh)
        piece->pLowerLodMesh = _Cut(src->pLowerLodMesh, groupId, withLods, NULL, spheres, depth + 1);
    return piece;
}

// Adding offset to a point of the piece gives back its place in the source mesh. The result is
// null when the group is not found, an index exceeds the remap tables or memory runs short.
Mesh3d_t* mesh3d_MakeFreeMeshFromGroup(const Mesh3d_t* mesh, int groupId, int withLods, Vec3_t* offset,
                                       const uint16_t* spheres)
{
    return _Cut(mesh, groupId, withLods, offset, spheres, 0);
}

// ---- Resting surfaces ----

static const Vec3_t* _Corner(const Mesh3d_t* mesh, const Mesh3dTriDef_t* tri, int c)
{
    return &mesh->pVtx[tri->TriVtx[c].nVtxIndex].Point;
}

static float _Dot(const Vec3_t* a, const Vec3_t* b)
{
    return a->p[0] * b->p[0] + a->p[1] * b->p[1] + a->p[2] * b->p[2];
}

// Accepts a triangle that faces away from the origin and has no other vertex in front of its
// plane, as on a convex hull. The first test presumes a mesh lying around its origin, which a cut
// piece does by its bound centre. Each call may visit all vertices.
int mesh3d_IsTriAnOutsideTri(const Mesh3d_t* mesh, const Mesh3dTriDef_t* tri)
{
    Vec3_t centroid;
    vec3_CalcSum(&centroid, _Corner(mesh, tri, 0), _Corner(mesh, tri, 1));
    vec3_Add(&centroid, _Corner(mesh, tri, 2));
    // Only the sign of the dot product below counts, so the rounded third does no harm.
    vec3_Scale1(&centroid, 0.333f);
    if (_Dot(&centroid, &tri->FaceUnitNorm) < 0.0f)
        return 0;
    const Vec3_t* v0 = _Corner(mesh, tri, 0);
    for (uint32_t i = 0; i < mesh->nVtxCount; i++)
    {
        // Its own corners lie in the plane, and rounding must not make one of them reject the
        // triangle. Another vertex at exactly 0 is accepted, as with the fourth corner of a square
        // face.
        if (i == tri->TriVtx[0].nVtxIndex || i == tri->TriVtx[1].nVtxIndex || i == tri->TriVtx[2].nVtxIndex)
            continue;
        Vec3_t d;
        if (_Dot(vec3_CalcSub(&d, &mesh->pVtx[i].Point, v0), &tri->FaceUnitNorm) > 0.0f)
            return 0;
    }
    return 1;
}

float mesh3d_AreaOfPolygon(const Mesh3d_t* mesh, const Mesh3dTriDef_t* tri)
{
    Vec3_t sum, cross;
    vec3_Zero(&sum);
    // The cross products of successive corners add up to a vector along the normal, twice the area
    // long, wherever the origin is. Corners (0,0,0), (2,0,0) and (0,2,0) give (0,0,4), hence an
    // area of 2.
    for (int c = 0; c < 3; c++)
        vec3_Add(&sum, vec3_CalcCross(&cross, _Corner(mesh, tri, c), _Corner(mesh, tri, (c + 1) % 3)));
    float d = _Dot(&tri->FaceUnitNorm, &sum);
    // Dropping the sign makes the result independent of the winding; FaceUnitNorm must have unit
    // length.
    return 0.5f * (d < 0.0f ? -d : d);
}

// Adds up the area of outside triangles by direction and keeps the directions with a large enough
// share of the total. The working arrays are static, so calls must not overlap. The returned array
// holds count normals; with none kept the result is null and count stays 0.
Vec3_t* mesh3d_BuildRestingSurfaceList(const Mesh3d_t* mesh, float tolerance, float minFraction, int* count)
{
    static Vec3_t aNormal[MESH3D_MAX_RESTING];
    static float afArea[MESH3D_MAX_RESTING];
    int groups = 0, dropped = 0;
    float total = 0.0f;
    *count = 0;
    for (uint32_t t = 0; t < mesh->nTriCount; t++)
    {
        const Mesh3dTriDef_t* tri = &mesh->pTri[t];
        if (!mesh3d_IsTriAnOutsideTri(mesh, tri))
            continue;
        float area = mesh3d_AreaOfPolygon(mesh, tri);
        total += area;
        int k = 0;
        // A triangle joins the first group that matches within tolerance, and a group keeps the
        // normal of its first triangle, so triangle order can affect the grouping.
        while (k < groups && !vec3_FuzzyCompare(&aNormal[k], &tri->FaceUnitNorm, tolerance))
            k++;
        if (k == groups)
        {
            // When the table is full, triangles of known directions still add their area; only new
            // directions are left out, though their area remains in the total.
            if (groups == MESH3D_MAX_RESTING)
            {
                dropped++;
                continue;
            }
            aNormal[groups] = tri->FaceUnitNorm;
            afArea[groups++] = 0.0f;
        }
        afArea[k] += area;
    }
    if (dropped)
        Mesh3d_pfnPrint("WARNING: mesh3d: %d faces beyond %d resting directions left out.\n", dropped,
                        MESH3D_MAX_RESTING);
    int kept = 0;
    // On a 1 by 1 by 4 box the total is 18: each long side has 4/18, about 0.22, and each end
    // 1/18, about 0.06, so a minFraction of 0.1 keeps the four sides. Packing in place works
    // because kept never passes k.
    for (int k = 0; k < groups; k++)
        if (afArea[k] / total >= minFraction)
            aNormal[kept++] = aNormal[k];
    Vec3_t* out = kept ? (Vec3_t*)sysmem_fSafeAlloc(kept * sizeof(Vec3_t)) : NULL;
    if (!out)
        return NULL;
    memcpy(out, aNormal, kept * sizeof(Vec3_t));
    *count = kept;
    return out;
}

// ---- Bound box ----

void mesh3d_FindMinMaxPtsOfBoundingBox(const Mesh3dBound_t* bound, Vec3_t* max, Vec3_t* min)
{
    // Fewer than four points cannot span a volume, so a cube is made from the radius instead: a
    // radius of 2 gives about -1.414 to 1.414 on each axis.
    if (bound->nNumBoundPoints < 4)
    {
        float h = bound->fBoundRadius * 0.70710677f;
        vec3_Set(max, h, h, h);
        vec3_Set(min, -h, -h, -h);
        return;
    }
    // Starting from zero means the box includes the origin: points with x between 1 and 3 give 0
    // to 3.
    vec3_Zero(max);
    vec3_Zero(min);
    for (uint32_t i = 0; i < bound->nNumBoundPoints && i < MESH3D_MAX_BOUND_POINTS; i++)
        for (int a = 0; a < 3; a++)
        {
            float v = bound->aBoundPoints[i].p[a];
            if (v > max->p[a])
                max->p[a] = v;
            if (v < min->p[a])
                min->p[a] = v;
        }
}
