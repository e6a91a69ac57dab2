// Benchmark of collision queries against a generated track, in queries per second.
//
// Collision queries against a generated track (a loop of 64 sectors with floor and walls, its collision
// surface and grid written by the archive builder): ground heights, single-sphere sweeps and an object of
// four spheres against the walls and ground, as queries per second.
#include "testsupport/temproot.h"
#include "tools/truckrig.h"
#include "tools/worldgen.h"
#include "vornt/engine3d/collide.h"
#include "vornt/base/obsys.h"
#include "vornt/base/r2file.h"
#include "vornt/engine3d/world.h"
#include "vornt/engine3d/worldob.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace
{
struct Track
{
    TempRoot root;
    worldgen::World w;
    std::vector<Vec3_t> points; // on the track, one to three feet up
    std::vector<Vec3_t> moves;  // a frame's motion at up to 100 mph, mostly across toward a wall

    Track()
    {
        static LowVector<unsigned char> arena(16u << 20);
        truckrig_StartEngine(arena);
        collide_ModuleInit();
        w.sectors = 64;
        w.radius = 1200;
        w.width = 60;
        w.wallHeight = 6;
        r2gen::Archive a;
        worldgen::Write(a, "HTRACK___00", w);
        a.write(root.host("c", "TRACK.R2"));
        r2file_OpenForRead("c:\\track.r2");
        WorldBlock_t* block = (WorldBlock_t*)obsys_Load("HTRACK___00");
        if (!block || !world_Attach(block))
            throw std::runtime_error("the generated track did not attach");
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> along(0, (float)w.sectors), across(-0.48f, 0.48f), up(1, 3),
            speed(-5, 5);
        for (int i = 0; i < 1024; i++)
        {
            auto xz = worldgen::CentrePoint(w, along(rng), across(rng));
            points.push_back(Vec3_t{{xz[0], up(rng), xz[1]}});
            moves.push_back(Vec3_t{{speed(rng), speed(rng) * 0.2f, speed(rng)}});
        }
    }
};

Track& TheTrack()
{
    static Track t;
    return t;
}
} // namespace

// The ground height under a point, as the truck physics asks it when a truck is placed.
static void BM_CollisionGroundHeight(benchmark::State& state)
{
    Track& t = TheTrack();
    size_t i = 0, found = 0;
    for (auto _ : state)
    {
        Vec3_t p = t.points[i++ & 1023];
        p.p[1] += 10;
        found += (size_t)collide_FindDestinationY(&p, 1.5f);
        benchmark::DoNotOptimize(p);
    }
    state.SetItemsProcessed((int64_t)state.iterations());
    state.counters["found"] = (double)found / (double)state.iterations();
}
BENCHMARK(BM_CollisionGroundHeight);

// A camera-sized sphere swept over a frame's motion against the walls.
static void BM_CollisionSphereSweep(benchmark::State& state)
{
    Track& t = TheTrack();
    collide_SetInteruptPathMode(1);
    size_t i = 0;
    for (auto _ : state)
    {
        collide_ClearImpactList();
        benchmark::DoNotOptimize(
            collide_SphereVsWallsNoTws(&t.points[i & 1023], &t.moves[i & 1023], 4, nullptr));
        i++;
    }
    collide_SetInteruptPathMode(0);
    state.SetItemsProcessed((int64_t)state.iterations());
}
BENCHMARK(BM_CollisionSphereSweep);

// An object of four tyre-sized spheres against the walls and ground, as the world collision pass runs it.
static void BM_CollisionObjectVsWalls(benchmark::State& state)
{
    Track& t = TheTrack();
    static WorldOb_t ob;
    worldob_Init(&ob);
    ob.fModelBoundRadius = 6;
    CollSphere_t spheres[4] = {{0, 0, 1.5f, {{-3, -1.2f, 4}}},
                               {0, 1, 1.5f, {{3, -1.2f, 4}}},
                               {0, 2, 1.5f, {{-3, -1.2f, -4}}},
                               {0, 3, 1.5f, {{3, -1.2f, -4}}}};
    CollSphereList_t list = {4, spheres};
    collide_SetWorstOnlyMode(1);
    collide_SetInteruptPathMode(1);
    size_t i = 0;
    for (auto _ : state)
    {
        ob.Orient.Pos = t.points[i & 1023];
        ob.Tws.OldWorldPos = ob.Orient.Pos;
        collide_ClearImpactList();
        benchmark::DoNotOptimize(collide_ObVsWalls(&ob, &t.moves[i & 1023], &list, 0, nullptr));
        i++;
    }
    collide_SetInteruptPathMode(0);
    collide_SetWorstOnlyMode(0);
    state.SetItemsProcessed((int64_t)state.iterations());
}
BENCHMARK(BM_CollisionObjectVsWalls);
