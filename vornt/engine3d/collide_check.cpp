// Checks a loaded world block's collision data before it is used.
//
// The load check of a world block's collision data: the collision surface's arrays and vertex indices, the
// grid's cells and their triangle indices, and the sectors' lists of the terrain mesh's collision spheres.
#include "vornt/engine3d/collide.h"

#include <cmath>

// The checks run from the entry point at the end, and the first refusal stops the rest. In each
// one, an array's extent is tested against the loaded object before its elements are read, and
// only then are the indices stored in it compared with the size of the array they point into. The
// surface goes first because its triangle count is the limit for the indices in the grid cells.
#define _Refuse(o, ...) objcheck_Refuse(o, __VA_ARGS__)

static int _CheckSurface(const ObjCheck_t* o, const Mesh3dCollSurface_t* s)
{
    // This must come before the loop, which reads the triangle array directly.
    if (!objcheck_InObject(o, s->pVtx, s->nVtxCount, sizeof(Vec3_t)) ||
        !objcheck_InObject(o, s->pTri, s->nTriCount, sizeof(CollTri_t)))
        return _Refuse(o, "the collision surface (%u vertices, %u triangles) does not lie inside the object",
                       (unsigned)s->nVtxCount, (unsigned)s->nTriCount);
    for (uint32_t t = 0; t < s->nTriCount; t++)
    {
        const CollTri_t* tri = &s->pTri[t];
        // The axis picks one of the three entries of collide_PolyTestTable, so 2 is the highest
        // usable value. An index equal to the vertex count is already out of range: with 4
        // vertices, 0 to 3 pass and 4 is refused.
        if (tri->nAxis > 2 || tri->anVtx[0] >= s->nVtxCount || tri->anVtx[1] >= s->nVtxCount ||
            tri->anVtx[2] >= s->nVtxCount)
            return _Refuse(o, "collision triangle %u indexes vertices beyond %u or has axis %u", (unsigned)t,
                           (unsigned)s->nVtxCount, tri->nAxis);
    }
    return 1;
}

static int _CheckGrid(const ObjCheck_t* o, const CollideGrid_t* g, uint32_t triCount)
{
    if (!g->pCells)
        return 1; // no grid: the queries find nothing
    // The product is taken in 64 bits because large sides would overflow an int: 65536 x 65536 is
    // 2^32. A grid of 1024 x 1024 is exactly the limit and passes, and past this test the 32-bit
    // product below cannot overflow.
    if (g->nx <= 0 || g->nz <= 0 || (int64_t)g->nx * g->nz > COLLIDE_MAX_GRID_CELLS)
        return _Refuse(o, "the collision grid has %d x %d cells", (int)g->nx, (int)g->nz);
    uint32_t cells = (uint32_t)(g->nx * g->nz);
    if (!std::isfinite(g->sx) || !std::isfinite(g->sz) || !std::isfinite(g->x0) || !std::isfinite(g->z0))
        return _Refuse(o, "the collision grid's scale or origin is not a number");
    if (!objcheck_InObject(o, g->pCells, cells, sizeof(CollTList_t)))
        return _Refuse(o, "the collision grid's %u cells do not lie inside the object", (unsigned)cells);
    for (uint32_t c = 0; c < cells; c++)
    {
        const CollTList_t* cell = &g->pCells[c];
        if (!objcheck_InObject(o, cell->pIndex, cell->nCount, sizeof(uint16_t)))
            return _Refuse(o, "grid cell %u's %u triangles do not lie inside the object", (unsigned)c,
                           (unsigned)cell->nCount);
        for (uint32_t i = 0; i < cell->nCount; i++)
            if (cell->pIndex[i] >= triCount)
                return _Refuse(o, "grid cell %u names triangle %u of %u", (unsigned)c, cell->pIndex[i],
                               (unsigned)triCount);
    }
    return 1;
}

// The sectors' sphere lists index the terrain mesh's collision spheres (the mesh's own check may come later).
static int _CheckSectorSpheres(const ObjCheck_t* o, const WorldBlock_t* b)
{
    const CollSphereList_t* list = b->TerrainMesh.pCollSphereList;
    // Stays 0 when the terrain has no sphere list, so a sector that names any sphere is then
    // refused, while one with an empty list passes.
    uint32_t spheres = 0;
    if (list)
    {
        // The list header is tested first; the || keeps its array pointer and count from being
        // read when the header itself lies outside the object.
        if (!objcheck_InObject(o, list, 1, sizeof *list) ||
            !objcheck_InObject(o, list->pCollSphereArray, list->nCollSphereArrayCount, sizeof(CollSphere_t)))
            return _Refuse(o, "the terrain's collision spheres do not lie inside the object");
        spheres = list->nCollSphereArrayCount;
    }
    for (uint32_t k = 0; k < b->nSectors; k++)
    {
        const CollTList_t* own = &b->pSectors[k].SectorCollide.spheres;
        if (!objcheck_InObject(o, own->pIndex, own->nCount, sizeof(uint16_t)))
            return _Refuse(o, "sector %u's collision spheres do not lie inside the object", (unsigned)k);
        for (uint32_t i = 0; i < own->nCount; i++)
            if (own->pIndex[i] >= spheres)
                return _Refuse(o, "sector %u names collision sphere %u of %u", (unsigned)k, own->pIndex[i],
                               (unsigned)spheres);
    }
    return 1;
}

int collide_ValidateWorldBlock(const ObjCheck_t* o, const WorldBlock_t* block)
{
    return _CheckSurface(o, &block->CollSurface) &&
           _CheckGrid(o, &block->CollGrid, block->CollSurface.nTriCount) && _CheckSectorSpheres(o, block);
}
