// Benchmark of path network queries on the generated loop track, in queries per second.
//
// Path network queries per second on the generated loop track (8 sectors of road, a two-lane split): the
// hinted sector search of a truck moving round the loop, the fallback search of a point off the road, the
// guide point 300 feet ahead, the curve estimate over 500 feet, and the nearest 3-D sector.
#include "tools/worldgen.h"
#include "platform/sys/lowmem.h"
#include "vornt/base/gameheap.h"
#include "vornt/engine3d/paths.h"
#include "vornt/engine3d/world.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace
{
constexpr int kPositions = 1000;

// The generated world block placed in memory with its internal references made addresses, as the object
// loader leaves it, and path 0 registered as the track loader does.
struct Track
{
    alignas(16) static inline unsigned char arena[1u << 20];
    LowVector<uint32_t> image;
    worldgen::World w;
    WorldBlock_t* block = nullptr;
    std::vector<Vec2_t> round; // points in the right lane, a lap in kPositions steps

    Track()
    {
        r2gen::Archive a;
        worldgen::Write(a, "HBENCH___00", w);
        const r2gen::Object& o = *a.find("HBENCH___00");
        image.resize(o.data.size() / 4 + 1);
        std::memcpy(image.data(), o.data.data(), o.data.size());
        for (const r2gen::Ref& r : o.refs)
            if (r.name.empty())
                image[r.offset / 4] += ref32_Word(image.data());
        block = (WorldBlock_t*)image.data();
        gameheap_ModuleInit(arena, sizeof arena, 0);
        paths_Reset();
        paths_CalcEdgeAngles((PathEdge_t*)block->pPathEdges, (int)block->nPathEdges);
        paths_FixWrongNullPointers((PathSector_t*)block->pPathSectors, (int)block->nPathSectors);
        paths_TrackPathSet((PathSector_t*)block->pPathSectors, (int)block->nPathSectors, 0);
        for (int i = 0; i < kPositions; i++)
        {
            auto p = worldgen::CentrePoint(w, (float)w.sectors * (float)i / kPositions, 0.25f);
            round.push_back(Vec2_t{{p[0], p[1]}});
        }
    }
};

Track& TheTrack()
{
    static Track track;
    return track;
}

void BM_PathSectorSearchHinted(benchmark::State& state)
{
    Track& t = TheTrack();
    PathSector_t* hint = paths_GetPathSector(0);
    int i = 0;
    for (auto _ : state)
    {
        PathSector_t* found = hint;
        benchmark::DoNotOptimize(paths_GetPathSectorFromWorldPos(&found, t.round[(size_t)i].p, hint, 0));
        hint = found;
        i = (i + 1) % kPositions;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PathSectorSearchHinted);

void BM_PathSectorSearchOffThePath(benchmark::State& state)
{
    Track& t = TheTrack();
    auto p = worldgen::CentrePoint(t.w, 5.5f, 1.5f); // beyond the outer wall: every test fails, then the walk
    const float point[2] = {p[0], p[1]};
    for (auto _ : state)
    {
        PathSector_t* found = nullptr;
        benchmark::DoNotOptimize(paths_GetPathSectorFromWorldPos(&found, point, NULL, 0));
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PathSectorSearchOffThePath);

void BM_PathGuidePoint300Ahead(benchmark::State& state)
{
    TheTrack();
    const int count = (int)TheTrack().block->nPathSectors;
    int i = 0;
    for (auto _ : state)
    {
        PathSector_t* s = paths_GetPathSector(0) + i;
        Vec2_t p = paths_GetTravelPointFromDistance(&s, 0.3f, 300.0f, 0.5f);
        benchmark::DoNotOptimize(p);
        i = (i + 1) % count;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PathGuidePoint300Ahead);

void BM_PathCurveEstimate500(benchmark::State& state)
{
    const int count = (int)TheTrack().block->nPathSectors;
    int i = 0;
    for (auto _ : state)
    {
        PathSector_t* s = paths_GetPathSector(0) + i;
        float narrowest;
        benchmark::DoNotOptimize(paths_GetCurveEstimate(&narrowest, &s, 0.5f, 0.0f, 500.0f));
        i = (i + 1) % count;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PathCurveEstimate500);

void BM_PathClosest3DHinted(benchmark::State& state)
{
    Track& t = TheTrack();
    PathSector_t* hint = paths_GetPathSector(0);
    int i = 0;
    for (auto _ : state)
    {
        Vec3_t p = {{t.round[(size_t)i].p[0], 3.0f, t.round[(size_t)i].p[1]}};
        PathSector_t* found = nullptr;
        float squared, height;
        if (paths_GetClosest3DPathSectorFromWorldPos(&found, &p, hint, 0, -1, &squared, &height, NULL))
            hint = found;
        i = (i + 1) % kPositions;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PathClosest3DHinted);
} // namespace
