// Fuzz target for world blocks' collision data: the loader's check, then the queries on a block it passed.
//
// Fuzz target: world blocks from an archive: the loader's world-block check with the collision surface, grid
// and sector sphere lists, then what a block that passed is used for: grid queries, ground heights, sweeps
// and the sector spheres' contacts.
#include "fuzz/fuzz_archive.h"
#include "tools/worldgen.h"
#include "vornt/engine3d/collide.h"
#include "vornt/base/obsys.h"
#include "vornt/base/r2file.h"
#include "vornt/engine3d/world.h"
#include "vornt/engine3d/worldcoll.h"
#include "vornt/engine3d/worldob.h"

#include <cmath>

namespace
{
constexpr int kMaxObjects = 16;
constexpr int kQueriesPerAxis = 6;

unsigned Fuzz_nSink;

// Points spread over the grid's extent (and a little beyond), at a few heights.
void _Query(const CollideGrid_t* g)
{
    float width = g->sx != 0 ? 1 / g->sx : 0, depth = g->sz != 0 ? 1 / g->sz : 0;
    if (!std::isfinite(width) || !std::isfinite(depth))
        width = depth = 0;
    for (int i = 0; i <= kQueriesPerAxis; i++)
        for (int j = 0; j <= kQueriesPerAxis; j++)
        {
            float x = g->x0 + width * ((float)i / kQueriesPerAxis * 1.2f - 0.1f);
            float z = g->z0 + depth * ((float)j / kQueriesPerAxis * 1.2f - 0.1f);
            Vec3_t p = {{x, 50, z}};
            Vec3_t given = p;
            if (!collide_FindDestinationY(&p, 2))
                FUZZ_CHECK(p.p[1] == given.p[1]); // a miss leaves the point as it was
            p = given;
            Fuzz_nSink += (unsigned)collide_FindDestinationMinY(&p, 2);
            Vec3_t move = {{width * 0.3f, -3, depth * 0.3f}}; // long sweeps: the cut and the cell list
            collide_ClearImpactList();
            Fuzz_nSink += (unsigned)collide_SphereVsWallsNoTws(&given, &move, 8, nullptr);
            FUZZ_CHECK(Collide_nImpacts <= COLLIDE_MAX_IMPACTS);
            int cells = collide_BuildGridList(&given, &p, 30);
            FUZZ_CHECK(cells >= 0 && cells <= COLLIDE_MAX_CELLS);
        }
}

// A one-sphere object at each sector sphere of each sector.
void _SectorSpheres(WorldBlock_t* block)
{
    const CollSphereList_t* terrain = block->TerrainMesh.pCollSphereList;
    static WorldOb_t s_ob;
    static CollSphere_t s_sphere, s_world;
    static CollSphereList_t s_list;
    worldob_Init(&s_ob);
    s_list = {1, &s_sphere};
    WorldColl_t wc{};
    wc.pWorldOb = &s_ob;
    wc.pCollSphereList = &s_list;
    wc.pTransformedCollSphereList = &s_world;
    for (uint32_t k = 0; k < block->nSectors; k++)
    {
        const CollTList_t* own = &block->pSectors[k].SectorCollide.spheres;
        for (uint32_t i = 0; i < own->nCount; i++)
        {
            FUZZ_CHECK(terrain && own->pIndex[i] < terrain->nCollSphereArrayCount);
            const CollSphere_t* h = &terrain->pCollSphereArray[own->pIndex[i]];
            s_world = {0, 0, 1, {{h->Center.p[0] + 0.5f, h->Center.p[1], h->Center.p[2]}}};
            s_ob.Tws.CurrentWorldPos = s_world.Center;
            s_ob.Tws.fCurrentRadius = 1;
            Vec3_t point, normal, push;
            int id = 0;
            Fuzz_nSink += (unsigned)worldcoll_CollideWithSectorSpheres(&wc, own, &point, &normal, &push, &id);
        }
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string s_path = fuzz_Root() + "/c/WORLD.R2";
    fuzz_WriteArchive(s_path, data, size);

    fuzz_StartGameHeap();
    Obsys_Hooks = ObsysHooks_t{};
    world_ModuleInit(); // the loader's world-block check
    obsys_ModuleInit();
    obsys_ClearLoadInterrupt();
    r2file_ModuleInit();
    collide_ModuleInit();
    worldob_ModuleInit();
    if (r2file_OpenForRead("c:\\world.r2") == 0)
    {
        for (const std::string& object : fuzz_ArchiveNames(kMaxObjects))
        {
            const char* name = object.c_str();
            if (name[0] != 'H')
                continue;
            unsigned mark = obsys_StartFrame();
            if (WorldBlock_t* block = (WorldBlock_t*)obsys_Load(name))
            {
                FUZZ_CHECK(world_ValidateBlock(block, obsys_GetObjectSize(name), name));
                // The queries read the block's collision data through the world they belong to.
                World_pWorld = block;
                World_pMesh = &block->TerrainMesh;
                _Query(&block->CollGrid);
                _SectorSpheres(block);
                World_pWorld = nullptr;
                World_pMesh = nullptr;
            }
            obsys_ReleaseFrame(mark);
        }
    }
    r2file_Close();
    obsys_Reset();
    return 0;
}

void fuzz_Seeds(std::vector<FuzzSeed_t>* seeds)
{
    r2gen::Archive loop;
    worldgen::World w;
    worldgen::Write(loop, "HWORLD___00", w);
    seeds->push_back({"loop", fuzz_ArchiveInput(loop)});

    r2gen::Archive strip;
    worldgen::World s;
    s.loop = false;
    s.sectors = 3;
    worldgen::Write(strip, "HSTRIP___00", s);
    seeds->push_back({"strip", fuzz_ArchiveInput(strip)});
}
