// Plant packages: parses them, precalculates their shapes each frame and draws their instances.
//
// Plant packages: parsing within the object's size, precalculating the segment trees once a frame and
// drawing the sectors' plant instances from that geometry.
#include "vornt/engine3d/plantsys.h"

#include "platform/sys/le.h"
#include "vornt/base/obsys.h"
#include "vornt/base/sysmem.h"
#include "vornt/engine3d/material.h"
#include "vornt/engine3d/mesh3d.h"
#include "vornt/engine3d/viewport.h"

#include <cmath>
#include <cstring>

// Turns a plant package buffer into linked records and draws them in three stages. Loading runs
// the same reader twice, first to check every count and index, then to allocate and fill the
// records, with the textures loaded in between. Precalculation walks each plant's segment tree and
// stores transformed points inside the segments, turned by the camera's rotation but not moved by
// its position. Drawing then only adds an instance's position to those stored points, so many
// instances share one precalculation. It must therefore follow a precalculation made with the same
// package and camera rotation. Shape lookups go through the current package.
void* (*plantsys_MemoryAlloc)(unsigned size);
int plantsys_bUseHomeRotation;
uint32_t plantsys_HighlightColor;
const PLInstance_t* plantsys_ActiveInstance;
int plantsys_bExportMatrices;
float ExportMatrixA[4][3], ExportMatrixB[4][3], ExportMatrixC[4][3];
int plantsys_CounterToUse;
PlantsysPackage_t* plantsys_pCurrentPackage;

// The smallest file records, for bounding counts by the bytes left.
#define _SHAPE_MIN_BYTES (4 * PLANTSYS_PARAMS + 8)
// Two words, five vectors and the child count: 8 + 60 + 4 = 72 bytes. It has to match what
// _ReadSegment consumes, since child counts are bounded with it.
#define _SEGMENT_BYTES (4 * 2 + 12 * 5 + 4)
// A plant has at least its root segment, so the minimum is 40 + 12 + 4 + 72 = 128 bytes.
#define _PLANT_MIN_BYTES (4 * PLANTSYS_PARAMS + 12 + 4 + _SEGMENT_BYTES)
// The largest difference in scaled z between a poster's points and its first point that still
// counts as flat.
#define _POSTER_FLAT 0.01f
#define _PLANT_SPOT_ATTENUATION 10.0f

static void* _LoaderHook(const void* data, unsigned size)
{
    return plantsys_LoadPackageFromBuffer(data, size);
}

int plantsys_ModuleInit(void)
{
    plantsys_MemoryAlloc = sysmem_fSafeAlloc;
    plantsys_bUseHomeRotation = 1;
    plantsys_HighlightColor = 0xFFFFFFFFu;
    plantsys_ActiveInstance = NULL;
    plantsys_bExportMatrices = 0;
    plantsys_CounterToUse = 0;
    plantsys_pCurrentPackage = NULL;
    Obsys_Hooks.pfnLoadPlantPackage = _LoaderHook;
    return 1;
}

PlantsysShape_t* plantsys_GetSegmentNumbered(uint32_t index)
{
    // The result depends on which package is current, so code that walks another package's
    // segments has to switch plantsys_pCurrentPackage first, as plantsys_PrecalcPlants does.
    PlantsysPackage_t* pkg = plantsys_pCurrentPackage;
    return pkg && index < pkg->nShapes ? pkg->ppShapes[index] : NULL;
}

// ---- Parsing ----

// Reads the file; with bBuild clear it only checks, with it set it builds the records (the data checked).
typedef struct PlantReader_s
{
    const uint8_t* pData;
    // nAt stays at or below nSize, because each advance is preceded by a check of the bytes left.
    // The unsigned subtraction in _Left relies on this.
    unsigned nSize, nAt;
    // Once set it stays set for the pass: _Left then reports 0, so later reads return 0 and the
    // loops stop.
    int bBad;
    int bBuild;
    // Both are set before the records that refer to them are read, so triangles and segments can
    // check their indices at once.
    unsigned nTextures, nShapes;
    PlantsysShape_t** ppShapes; // when building
} PlantReader_t;

static unsigned _Left(const PlantReader_t* r)
{
    return r->bBad ? 0 : r->nSize - r->nAt;
}

static uint32_t _U32(PlantReader_t* r)
{
    // A short read yields 0 and marks the reader bad, so callers may read several fields in a row
    // and test bBad once afterwards.
    if (_Left(r) < 4)
    {
        r->bBad = 1;
        return 0;
    }
    uint32_t v = le_Get32(r->pData + r->nAt);
    r->nAt += 4;
    return v;
}

static float _F32(PlantReader_t* r)
{
    uint32_t w = _U32(r);
    float f;
    memcpy(&f, &w, 4);
    // Refuses infinities, NaN and magnitudes above 1e9, so each float taken from the file is
    // finite. The bits are copied with memcpy because a pointer cast would break the aliasing
    // rules.
    if (!std::isfinite(f) || std::fabs(f) > 1e9f)
    {
        r->bBad = 1;
        return 0.0f;
    }
    return f;
}

static void _Vec(PlantReader_t* r, Vec3_t* v)
{
    for (int i = 0; i < 3; i++)
        v->p[i] = _F32(r);
}

// A count of records of at least minBytes each, refused when the bytes left cannot hold them.
static uint32_t _Count(PlantReader_t* r, unsigned minBytes)
{
    uint32_t n = _U32(r);
    // The product is taken in 64 bits so that a huge count cannot wrap. With 96-byte records,
    // 0x10000000 of them would come to 0 in 32 bits and pass, while the true 0x600000000 is
    // refused.
    if ((uint64_t)n * minBytes > _Left(r))
        r->bBad = 1;
    return r->bBad ? 0 : n;
}

static void* _Alloc(PlantReader_t* r, unsigned size)
{
    // In the checking pass this returns NULL without marking the reader bad. Callers therefore
    // test the pointer before storing and judge success by bBad, not by the result.
    if (!r->bBuild || r->bBad)
        return NULL;
    void* p = plantsys_MemoryAlloc ? plantsys_MemoryAlloc(size) : NULL;
    if (!p)
        r->bBad = 1;
    else
        memset(p, 0, size);
    // The memory is zeroed, so links, counts and poster sizes that are not filled in later read as
    // NULL or 0.
    return p;
}

static PlantsysShape_t* _ReadShape(PlantReader_t* r)
{
    // The shape is gathered in a local record so that both passes run the same checks; only the
    // building pass has memory to copy it to.
    PlantsysShape_t tmp;
    memset(&tmp, 0, sizeof tmp);
    for (int i = 0; i < PLANTSYS_PARAMS; i++)
        tmp.anParam[i] = _U32(r);
    tmp.nPoints = _U32(r);
    // Segments keep their transformed points in arrays of PLANTSYS_MAX_POINTS, so this limit also
    // protects the precalculation. A count of 7 marks the reader bad and the point loop below does
    // not run.
    if (tmp.nPoints > PLANTSYS_MAX_POINTS)
        r->bBad = 1;
    for (uint32_t i = 0; i < tmp.nPoints && !r->bBad; i++)
        _Vec(r, &tmp.aPoint[i]);
    tmp.nTris = _Count(r, PLANTSYS_TRI_FILE_SIZE);
    PlantsysShape_t* shape = (PlantsysShape_t*)_Alloc(r, sizeof(PlantsysShape_t));
    if (shape)
    {
        *shape = tmp;
        shape->pTris = tmp.nTris ? (PlantsysTri_t*)_Alloc(r, tmp.nTris * sizeof(PlantsysTri_t)) : NULL;
    }
    for (uint32_t t = 0; t < tmp.nTris && !r->bBad; t++)
    {
        PlantsysTri_t tri;
        memset(&tri, 0, sizeof tri);
        // Each corner must name an existing point, as drawing indexes the segment's point arrays
        // with it unchecked. With 6 points, 5 is accepted and 6 refused.
        for (int c = 0; c < 3; c++)
            if ((tri.anVtx[c] = _U32(r)) >= tmp.nPoints)
                r->bBad = 1;
        for (int c = 0; c < 3; c++)
            tri.afS[c] = _F32(r), tri.afT[c] = _F32(r);
        _Vec(r, &tri.Normal);
        if (_Left(r) < 16)
            r->bBad = 1;
        // The skipped parts complete the 96-byte triangle: 12 for corners, 24 for texture
        // coordinates, 12 for the normal, 16 here, 4 for the texture index and 28 of work space.
        r->nAt += r->bBad ? 0 : 16; // three unread words and the texture pointer word
        if ((tri.nTexIndex = _U32(r)) >= r->nTextures)
            r->bBad = 1;
        if (_Left(r) < 28)
            r->bBad = 1;
        r->nAt += r->bBad ? 0 : 28; // work space
        if (shape && shape->pTris && !r->bBad)
            shape->pTris[t] = tri;
    }
    return r->bBad ? NULL : shape;
}

static PlantsysSegment_t* _ReadSegment(PlantReader_t* r, int depth)
{
    // The root is read at depth 1, so a chain of 16 segments passes and a 17th is refused. This
    // bounds the recursion here and in the later tree walks for precalculating, bounding and
    // drawing.
    if (depth > PLANTSYS_MAX_DEPTH || _Left(r) < _SEGMENT_BYTES)
    {
        r->bBad = 1;
        return NULL;
    }
    PlantsysSegment_t tmp;
    memset(&tmp, 0, sizeof tmp);
    tmp.nShape = _U32(r);
    // Masking keeps the file from setting run-time bits: a stored 0x3 becomes 0x1, so the segment
    // does not start out hidden.
    tmp.nFlags = _U32(r) & PLANTSYS_SEG_POSTER;
    if (tmp.nShape >= r->nShapes)
        r->bBad = 1;
    _Vec(r, &tmp.AttachOffset);
    _Vec(r, &tmp.RestAngles);
    _Vec(r, &tmp.ShapeOffset);
    _Vec(r, &tmp.ShapeScale);
    _Vec(r, &tmp.Extra);
    const uint32_t children = _Count(r, _SEGMENT_BYTES);
    // The current angles start at rest, so a plant that nothing has moved yet looks the same in
    // either rotation mode.
    tmp.CurAngles = tmp.RestAngles;
    PlantsysSegment_t* seg = (PlantsysSegment_t*)_Alloc(r, sizeof(PlantsysSegment_t));
    if (seg)
    {
        *seg = tmp;
        if (seg->nFlags & PLANTSYS_SEG_POSTER)
            plantsys_PosterPrep(seg, r->ppShapes[seg->nShape]);
    }
    // tail points at the link to fill next: first the parent's pFirstChild, then each new child's
    // pNext. This keeps file order without searching for the list's end. The parent was copied
    // from tmp beforehand, so these links are not overwritten.
    PlantsysSegment_t** tail = seg ? &seg->pFirstChild : NULL;
    for (uint32_t i = 0; i < children && !r->bBad; i++)
    {
        PlantsysSegment_t* child = _ReadSegment(r, depth + 1);
        if (tail && child)
        {
            *tail = child;
            tail = &child->pNext;
            seg->nChildren++;
        }
    }
    return r->bBad ? NULL : seg;
}

static PlantsysPlant_t* _ReadPlant(PlantReader_t* r)
{
    PlantsysPlant_t tmp;
    memset(&tmp, 0, sizeof tmp);
    for (int i = 0; i < PLANTSYS_PARAMS; i++)
        tmp.anParam[i] = _U32(r);
    _Vec(r, &tmp.RefPoint);
    tmp.nParam = _U32(r);
    PlantsysPlant_t* plant = (PlantsysPlant_t*)_Alloc(r, sizeof(PlantsysPlant_t));
    // The root is read even when there is no plant record to fill, because the checking pass must
    // cover the tree and move the reader to the next plant.
    tmp.pRoot = _ReadSegment(r, 1);
    if (plant)
        *plant = tmp;
    return r->bBad ? NULL : plant;
}

// The texture names' place, the texture count, and the reader set at the shapes; 0 when bad.
static int _ReadHead(PlantReader_t* r, const void* buffer, unsigned size, int build)
{
    memset(r, 0, sizeof *r);
    r->pData = (const uint8_t*)buffer;
    r->nSize = buffer ? size : 0;
    r->bBuild = build;
    // A buffer shorter than four bytes, or NULL, reads as 0 and fails here too. This exit leaves
    // bBad untouched on a mere mismatch, so callers have to use the return value.
    if (_U32(r) != PLANTSYS_MAGIC)
        return 0;
    // The second word is skipped unread. With the magic before it and the texture count after it,
    // the names start at byte 12, where the loader copies them from.
    _U32(r);
    r->nTextures = _Count(r, PLANTSYS_NAME_SIZE);
    if (r->nTextures > PLANTSYS_MAX_TEXTURES)
        r->bBad = 1;
    r->nAt += r->bBad ? 0 : r->nTextures * PLANTSYS_NAME_SIZE;
    return !r->bBad;
}

// Parses (or checks) shapes then plants; the package when building.
static PlantsysPackage_t* _ReadBody(PlantReader_t* r)
{
    PlantsysPackage_t* pkg = (PlantsysPackage_t*)_Alloc(r, sizeof(PlantsysPackage_t));
    // Shapes come before plants because a segment's shape index is checked against this count and,
    // when building, a poster is prepared from the finished shape.
    r->nShapes = _Count(r, _SHAPE_MIN_BYTES);
    r->ppShapes = r->nShapes ? (PlantsysShape_t**)_Alloc(r, r->nShapes * sizeof(void*)) : NULL;
    for (uint32_t i = 0; i < r->nShapes && !r->bBad; i++)
    {
        PlantsysShape_t* shape = _ReadShape(r);
        if (r->ppShapes)
            r->ppShapes[i] = shape;
    }
    const uint32_t plants = _Count(r, _PLANT_MIN_BYTES);
    PlantsysPlant_t** table = plants ? (PlantsysPlant_t**)_Alloc(r, plants * sizeof(void*)) : NULL;
    for (uint32_t i = 0; i < plants && !r->bBad; i++)
    {
        PlantsysPlant_t* plant = _ReadPlant(r);
        if (table)
            table[i] = plant;
    }
    if (r->bBad || !pkg)
        return NULL;
    pkg->ppShapes = r->ppShapes;
    pkg->nShapes = r->nShapes;
    pkg->ppPlants = table;
    pkg->nPlants = plants;
    return pkg;
}

int plantsys_CheckPackage(const void* buffer, unsigned size)
{
    // Runs the whole parse with bBuild clear, so nothing is allocated and no global changes.
    PlantReader_t r;
    if (!_ReadHead(&r, buffer, size, 0))
        return 0;
    _ReadBody(&r);
    return !r.bBad;
}

PlantsysPackage_t* plantsys_LoadPackageFromBuffer(const void* buffer, unsigned size)
{
    // The full check comes first, so a malformed package is refused before any texture is loaded
    // or memory taken.
    if (!plantsys_CheckPackage(buffer, size))
        return NULL;
    PlantReader_t r;
    _ReadHead(&r, buffer, size, 1);
    // The textures load first: the names are copied out, as a load may reuse the memory after the package.
    const unsigned textures = r.nTextures;
    char(*names)[PLANTSYS_NAME_SIZE] =
        (char(*)[PLANTSYS_NAME_SIZE])_Alloc(&r, textures * PLANTSYS_NAME_SIZE + 1);
    // The extra byte in both requests keeps their size above zero for a package without textures.
    TexDef_t** defs = (TexDef_t**)_Alloc(&r, textures * sizeof(TexDef_t*) + 1);
    if (r.bBad)
        return NULL;
    memcpy(names, r.pData + 12, textures * PLANTSYS_NAME_SIZE);
    for (unsigned i = 0; i < textures; i++)
    {
        // Forces an end on each name, so one that fills all 12 bytes is cut to 11 characters.
        names[i][PLANTSYS_NAME_SIZE - 1] = '\0';
        defs[i] = (TexDef_t*)obsys_Load(names[i]);
    }
    plantsys_bUseHomeRotation = 0;
    PlantsysPackage_t* pkg = _ReadBody(&r);
    if (!pkg)
        return NULL;
    // Texture pointers are filled in once all the shapes exist. The index needs no test here, as
    // _ReadShape refused any that was not below the texture count.
    for (uint32_t s = 0; s < pkg->nShapes; s++)
        for (uint32_t t = 0; t < pkg->ppShapes[s]->nTris; t++)
            pkg->ppShapes[s]->pTris[t].pTexDef = defs[pkg->ppShapes[s]->pTris[t].nTexIndex];
    // Set last, so a failed load leaves the previous package current.
    plantsys_pCurrentPackage = pkg;
    return pkg;
}

int plantsys_PosterPrep(PlantsysSegment_t* seg, const PlantsysShape_t* shape)
{
    if (!shape || !shape->nPoints)
        return 0;
    const float z0 = shape->aPoint[0].p[2] * seg->ShapeScale.p[2];
    float minX = shape->aPoint[0].p[0] * seg->ShapeScale.p[0], maxX = minX;
    float minY = shape->aPoint[0].p[1], maxY = minY;
    for (uint32_t i = 1; i < shape->nPoints; i++)
    {
        const Vec3_t* p = &shape->aPoint[i];
        // Returning before anything is written leaves fPosterHeight at 0 for a freshly read
        // segment, and plantsys_PrecalcTree then treats it as an ordinary shape.
        if (std::fabs(p->p[2] * seg->ShapeScale.p[2] - z0) > _POSTER_FLAT)
            return 0;
        const float x = p->p[0] * seg->ShapeScale.p[0];
        minX = x < minX ? x : minX, maxX = x > maxX ? x : maxX;
        minY = p->p[1] < minY ? p->p[1] : minY, maxY = p->p[1] > maxY ? p->p[1] : maxY;
    }
    // Centres the card on its axis. Points from x = -1 to 3 with scale 2 span -2 to 6, so the
    // offset is -2 and the card then reaches from -4 to 4.
    seg->ShapeOffset.p[0] = -(minX + maxX) / 2.0f;
    seg->ShapeOffset.p[2] = -z0;
    seg->fPosterHeight = std::fabs(maxY - minY);
    seg->fPosterHalfWidth = std::fabs(minX + maxX) / 2.0f;
    return 1;
}

// ---- Precalculation ----

// The camera's rotation the precalculation turns points by (identity without a camera).
static float _Cam[3][3];

// A float angle as a 16-bit angle; values far out of range count as 0.
static int _Angle(float a)
{
    // Written as a negated comparison so that NaN also gives 0. Keeping the value in range makes
    // the integer conversion below defined.
    if (!(std::fabs(a) < 2.0e9f))
        return 0;
    // Going through a signed 64-bit integer lets negative angles wrap to their 16-bit equivalent:
    // -16384 becomes 49152, and 65636 becomes 100.
    return (int)((uint32_t)(int64_t)a & 0xFFFFu);
}

static void _RowTimes(float out[3], const float v[3], const float m[4][3])
{
    // Treats v as a row vector and leaves out the translation row, so it suits directions and
    // normals. out must not be v itself, because each component reads all of v.
    for (int c = 0; c < 3; c++)
        out[c] = v[0] * m[0][c] + v[1] * m[1][c] + v[2] * m[2][c];
}

static void _PointThrough(Vec3_t* out, const Vec3_t* p, const float m[4][3])
{
    _RowTimes(out->p, p->p, m);
    for (int c = 0; c < 3; c++)
        out->p[c] += m[3][c];
}

static void _ToCamera(Vec3_t* out, const Vec3_t* w)
{
    // Applies rotation only; the camera's translation enters through the instance position when
    // drawing.
    for (int c = 0; c < 3; c++)
        out->p[c] = w->p[0] * _Cam[0][c] + w->p[1] * _Cam[1][c] + w->p[2] * _Cam[2][c];
}

static void _Rotation(float rot[3][3], const Vec3_t* angles)
{
    Xfm_t x;
    xfm_BuildRotYXZ(&x, _Angle(angles->p[1]), _Angle(angles->p[0]), _Angle(angles->p[2]));
    memcpy(rot, x.fwd, sizeof(float) * 9);
}

// The four corners of a poster: its axis in camera orientation, the card across the axis's screen
// direction.
static void _PosterPoints(PlantsysSegment_t* seg, const PlantsysShape_t* shape)
{
    Vec3_t base = {{seg->aXfm[3][0], seg->aXfm[3][1], seg->aXfm[3][2]}}, axis, baseCam, axisCam;
    // Row 1 of the transform is the segment's own Y axis in model space. It is normalised so that
    // point heights count in model units, with straight up as the fallback for zero length.
    const float* y = seg->aXfm[1];
    const float len = std::sqrt(y[0] * y[0] + y[1] * y[1] + y[2] * y[2]);
    for (int c = 0; c < 3; c++)
        axis.p[c] = len > 0.0f ? y[c] / len : (c == 1);
    _ToCamera(&baseCam, &base);
    _ToCamera(&axisCam, &axis);
    // The card's width runs perpendicular to the axis as seen on screen. An axis of (0, 1) gives
    // the side direction (-1, 0). When the axis points along the view there is no such direction,
    // so screen X is used.
    float sx = -axisCam.p[1], sy = axisCam.p[0];
    const float slen = std::sqrt(sx * sx + sy * sy);
    if (slen > 1e-6f)
        sx /= slen, sy /= slen;
    else
        sx = 1.0f, sy = 0.0f;
    for (uint32_t i = 0; i < shape->nPoints; i++)
    {
        const Vec3_t* p = &shape->aPoint[i];
        const float side = p->p[0] * seg->ShapeScale.p[0] + seg->ShapeOffset.p[0];
        for (int c = 0; c < 3; c++)
            seg->aCamPt[i].p[c] = baseCam.p[c] + axisCam.p[c] * p->p[1];
        seg->aCamPt[i].p[0] += sx * side;
        seg->aCamPt[i].p[1] += sy * side;
        // The model-space points keep the card in its unturned plane; they serve lighting and
        // bounds, while the camera points above decide what is drawn.
        Vec3_t q = {{side, p->p[1], 0.0f}};
        _PointThrough(&seg->aWorldPt[i], &q, seg->aXfm);
    }
}

void plantsys_PrecalcTree(PlantsysSegment_t* seg, const float parent[4][3])
{
    plantsys_CounterToUse++;
    float rot[3][3];
    _Rotation(rot, plantsys_bUseHomeRotation ? &seg->RestAngles : &seg->CurAngles);
    // The segment's rotation applies first and the parent's after it, so bending a branch carries
    // everything attached to it.
    for (int r = 0; r < 3; r++)
        _RowTimes(seg->aXfm[r], rot[r], parent);
    // The parent matrix already has this segment's attach point as its translation; the caller
    // puts it there.
    memcpy(seg->aXfm[3], parent[3], sizeof(float) * 3);
    if (plantsys_bExportMatrices && (seg->nFlags & PLANTSYS_SEG_EXPORT_A))
        memcpy(ExportMatrixA, seg->aXfm, sizeof ExportMatrixA);
    if (plantsys_bExportMatrices && (seg->nFlags & PLANTSYS_SEG_EXPORT_B))
        memcpy(ExportMatrixB, seg->aXfm, sizeof ExportMatrixB);
    const PlantsysShape_t* shape = plantsys_GetSegmentNumbered(seg->nShape);
    // Only a poster that plantsys_PosterPrep accepted has a height, so an uneven one falls through
    // to the ordinary path.
    if (shape && (seg->nFlags & PLANTSYS_SEG_POSTER) && seg->fPosterHeight > 0.0f)
        _PosterPoints(seg, shape);
    else if (shape)
        for (uint32_t i = 0; i < shape->nPoints; i++)
        {
            Vec3_t q;
            for (int c = 0; c < 3; c++)
                q.p[c] = seg->ShapeOffset.p[c] + seg->ShapeScale.p[c] * shape->aPoint[i].p[c];
            _PointThrough(&seg->aWorldPt[i], &q, seg->aXfm);
            _ToCamera(&seg->aCamPt[i], &seg->aWorldPt[i]);
        }
    // Each child hangs from its attach offset carried through this segment's transform.
    for (PlantsysSegment_t* child = seg->pFirstChild; child; child = child->pNext)
    {
        float next[4][3];
        memcpy(next, seg->aXfm, sizeof next);
        Vec3_t at;
        _PointThrough(&at, &child->AttachOffset, seg->aXfm);
        memcpy(next[3], at.p, sizeof at.p);
        plantsys_PrecalcTree(child, next);
    }
}

static void _PrecalcPlant(PlantsysPlant_t* plant)
{
    if (!plant || !plant->pRoot)
        return;
    float base[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}};
    // No parent exists to apply the root's attach offset, so it becomes the starting translation.
    memcpy(base[3], plant->pRoot->AttachOffset.p, sizeof base[3]);
    plantsys_PrecalcTree(plant->pRoot, base);
    float rot[3][3];
    // Uses the current angles even in home rotation mode, and turns the reference point about the
    // origin without adding the root's attach offset.
    _Rotation(rot, &plant->pRoot->CurAngles);
    float m[4][3] = {{rot[0][0], rot[0][1], rot[0][2]},
                     {rot[1][0], rot[1][1], rot[1][2]},
                     {rot[2][0], rot[2][1], rot[2][2]},
                     {0, 0, 0}};
    _PointThrough(&plant->XfRefPoint, &plant->RefPoint, m);
}

static void _SetCamera(const Xfm_t* cam)
{
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 3; c++)
            _Cam[r][c] = cam ? cam->fwd[r][c] : (float)(r == c);
}

int plantsys_PrecalcPlants(PlantsysPackage_t* package)
{
    PlantsysPackage_t* pkg = package ? package : plantsys_pCurrentPackage;
    if (!pkg)
        return 0;
    PlantsysPackage_t* current = plantsys_pCurrentPackage;
    plantsys_pCurrentPackage = pkg; // shapes are looked up in the package being precalculated
    _SetCamera(Xfm_pStackTop);
    plantsys_CounterToUse = 0;
    for (uint32_t i = 0; i < pkg->nPlants; i++)
        _PrecalcPlant(pkg->ppPlants[i]);
    // Restores the caller's current package, so precalculating another one does not change what
    // plantsys_RenderList draws.
    plantsys_pCurrentPackage = current;
    return 1;
}

// Extends the box by every point of the tree.
static void _BoundTree(const PlantsysSegment_t* seg, float lo[3], float hi[3], int* any)
{
    const PlantsysShape_t* shape = plantsys_GetSegmentNumbered(seg->nShape);
    for (uint32_t i = 0; shape && i < shape->nPoints; i++)
        for (int c = 0; c < 3; c++)
        {
            const float v = seg->aWorldPt[i].p[c];
            // any turns 1 only after the first point's z, so that point sets all three axes of
            // both corners. Without this the box would always include the zeros it starts from.
            lo[c] = *any && lo[c] < v ? lo[c] : v;
            hi[c] = *any && hi[c] > v ? hi[c] : v;
            *any |= c == 2;
        }
    for (const PlantsysSegment_t* child = seg->pFirstChild; child; child = child->pNext)
        _BoundTree(child, lo, hi, any);
}

void plantsys_CalcPlantBound(PlantsysPlant_t* plant, Vec3_t* centre, float* radius)
{
    memset(centre, 0, sizeof *centre);
    *radius = 0.0f;
    if (!plant || !plant->pRoot)
        return;
    const int home = plantsys_bUseHomeRotation;
    // Forces rest angles for the measurement and restores the mode afterwards. The plant's stored
    // points are overwritten using an identity camera, so it needs another precalculation before
    // it is drawn.
    plantsys_bUseHomeRotation = 1;
    _SetCamera(NULL);
    _PrecalcPlant(plant);
    plantsys_bUseHomeRotation = home;
    float lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
    int any = 0;
    _BoundTree(plant->pRoot, lo, hi, &any);
    float r2 = 0.0f;
    for (int c = 0; c < 3; c++)
    {
        centre->p[c] = (lo[c] + hi[c]) / 2.0f;
        // Sums the squared half extents, giving the sphere around the box: extents of 2, 4 and 4
        // give 1 + 4 + 4 = 9 and a radius of 3.
        r2 += (hi[c] - lo[c]) * (hi[c] - lo[c]) / 4.0f;
    }
    *radius = std::sqrt(r2);
}

// ---- Drawing ----

static Mesh3dMtlDef_t _Mtl;

// Draws one triangle of a segment: lit at its centre, tested and clipped against the side planes.
static void _DrawTri(const PlantsysSegment_t* seg, const PlantsysTri_t* tri, const Vec3_t* camPos,
                     const Vec3_t* worldPos, int highlight)
{
    // Starts at the instance's position and adds a third of each corner, which gives the
    // triangle's centre in the world.
    Vec3_t centre = *worldPos, normal;
    for (int c = 0; c < 3; c++)
        for (int k = 0; k < 3; k++)
            centre.p[c] += seg->aWorldPt[tri->anVtx[k]].p[c] / 3.0f;
    _RowTimes(normal.p, tri->Normal.p, seg->aXfm);
    const float len =
        std::sqrt(normal.p[0] * normal.p[0] + normal.p[1] * normal.p[1] + normal.p[2] * normal.p[2]);
    for (int c = 0; c < 3; c++)
        normal.p[c] = len > 0.0f ? normal.p[c] / len : (float)(c == 1);
    // A highlighted plant takes this flat colour and skips the light calculation.
    uint32_t colour = plantsys_HighlightColor;
    if (!highlight)
    {
        float light[4];
        mesh3d_LightSensorUnitized(&centre, &normal, light, 1);
        ARGBf_t argb = {light[0] * 255.0f, light[1] * 255.0f, light[2] * 255.0f, 255.0f};
        colour = material_ARGBfToColor(&argb);
    }
    material_ConstantColorValue(colour);
    if (tri->pTexDef)
    {
        tmem_Select(tri->pTexDef);
        tmem_SetTileMode(tri->pTexDef, 0, 0);
    }
    _Mtl.nFlags = tri->pTexDef ? MESH3D_MTL_TEXTURED : 0;
    _Mtl.pTexDef = tri->pTexDef;
    mesh3d_SetCurrentMaterial(&_Mtl);
    Mesh3dVtxCache_t v[3];
    Mesh3dVtxCache_t* e[3];
    int outside[4] = {0, 0, 0, 0}, mask = 0;
    for (int k = 0; k < 3; k++)
    {
        memset(&v[k], 0, sizeof v[k]);
        e[k] = &v[k];
        for (int c = 0; c < 3; c++)
            v[k].CamPos.p[c] = seg->aCamPt[tri->anVtx[k]].p[c] + camPos->p[c];
        v[k].s = tri->afS[k], v[k].t = tri->afT[k];
        v[k].Vtx.r = v[k].Vtx.g = v[k].Vtx.b = v[k].Vtx.a = 255.0f;
        for (int p = 0; p < 4; p++)
        {
            const Vec3_t* n = &Viewport_rect_norm[p];
            const float d =
                n->p[0] * v[k].CamPos.p[0] + n->p[1] * v[k].CamPos.p[1] + n->p[2] * v[k].CamPos.p[2];
            // Counts the corners outside each side plane and sets that plane's bit if there is
            // any. One corner outside plane 2 gives mask 4.
            if (d <= 1e-8f)
                outside[p]++, mask |= 1 << p;
        }
    }
    // Three corners outside the same plane mean nothing is visible. Corners outside different
    // planes prove nothing, so such a triangle goes on to clipping.
    for (int p = 0; p < 4; p++)
        if (outside[p] == 3)
            return;
    if (v[0].CamPos.p[2] <= 0.0f && v[1].CamPos.p[2] <= 0.0f && v[2].CamPos.p[2] <= 0.0f)
        return;
    mesh3d_ClipTriToFrustumAndDraw(e, mask);
}

static void _RenderTree(const PlantsysSegment_t* seg, const Vec3_t* camPos, const Vec3_t* worldPos,
                        int highlight)
{
    if (!(seg->nFlags & PLANTSYS_SEG_HIDDEN))
    {
        const PlantsysShape_t* shape = plantsys_GetSegmentNumbered(seg->nShape);
        for (uint32_t t = 0; shape && t < shape->nTris; t++)
            _DrawTri(seg, &shape->pTris[t], camPos, worldPos, highlight);
    }
    for (const PlantsysSegment_t* child = seg->pFirstChild; child; child = child->pNext)
        _RenderTree(child, camPos, worldPos, highlight);
}

int plantsys_RenderList(int count, const PLInstance_t* instances)
{
    const PlantsysPackage_t* pkg = plantsys_pCurrentPackage;
    if (!pkg || !Xfm_pStackTop)
        return 0;
    const float spot = mesh3d_GetSpotAttenuationFactor();
    mesh3d_SetSpotAttenuationFactor(_PLANT_SPOT_ATTENUATION);
    for (int i = 0; instances && i < count; i++)
    {
        const PLInstance_t* in = &instances[i];
        // The index comes from the instance and is not checked at load, so one beyond the
        // package's plants skips the instance.
        const uint32_t index =
            (in->nFlags & PLANTSYS_INSTANCE_OVERRIDE) ? in->nOverridePlant : in->nDefaultPlant;
        const PlantsysPlant_t* plant = index < pkg->nPlants ? pkg->ppPlants[index] : NULL;
        if (!plant || !plant->pRoot)
            continue;
        Vec3_t camPos;
        // Takes the instance's position into camera space once; adding it to the stored points
        // replaces a full transform of each point.
        _PointThrough(&camPos, &in->WorldLocation, Xfm_pStackTop->fwd);
        // Compares addresses, so plantsys_ActiveInstance must point into the array passed here; an
        // equal copy is not highlighted.
        const int highlight = in == plantsys_ActiveInstance;
        material_PushState();
        material_Defaults();
        // Normally the texture is multiplied by the constant light colour. For a highlight that
        // colour is also added on top, which brightens the whole plant.
        material_ColorCombine(
            highlight ? GR_COMBINE_FUNCTION_SCALE_OTHER_ADD_LOCAL : GR_COMBINE_FUNCTION_SCALE_OTHER,
            GR_COMBINE_FACTOR_LOCAL, GR_COMBINE_LOCAL_CONSTANT, GR_COMBINE_OTHER_TEXTURE, FXFALSE);
        material_AlphaCombine(GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_ONE, GR_COMBINE_LOCAL_CONSTANT,
                              GR_COMBINE_OTHER_TEXTURE, FXFALSE);
        material_ChromakeyMode(GR_CHROMAKEY_ENABLE);
        _RenderTree(plant->pRoot, &camPos, &in->WorldLocation, highlight);
        material_PopState(1);
    }
    mesh3d_SetCurrentMaterial(NULL);
    // Puts back the factor saved before the loop, so the plants' own attenuation does not affect
    // what is drawn next.
    mesh3d_SetSpotAttenuationFactor(spot);
    return 1;
}
