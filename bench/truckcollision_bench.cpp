// Benchmark of the world collision pass of a race with twelve trucks and flying parts.
//
// The world collision pass of a race: the twelve-truck pack on the generated loop after the green light, 75
// flying parts thrown from the leader and the loop's placed objects, one worldcoll_Work timed per frame (the
// racers' frame outside the timing).
#include "gamecore/race/aixplode.h"
#include "testsupport/carairig.h"
#include "vornt/engine3d/worldcoll.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace
{
constexpr int kPackComputers = 11;
constexpr int kPackWarmFrames = 60;

void BM_TruckCollisionPass(benchmark::State& state)
{
    if (carairig_PredictionData().empty())
    {
        state.SkipWithError("no prediction data");
        return;
    }
    CarAIRig rig(kPackComputers);
    for (int f = 0; f < kPackWarmFrames; f++)
        rig.Frame();
    // The parts take the leader's own model (its collision spheres) in place of the loose part meshes.
    Racer_t* leader = rig.racers.front();
    aixplode_Reset();
    for (AixplodePartInfo_t& info : aixplode_PartsInfo)
        info.pMesh = leader->pWorldOb->pMesh;
    const int parts = aixplode_SpewParts(AIXPLODE_NUM_PARTS, leader);
    double seconds = 0.0;
    unsigned long passes = 0;
    for (auto _ : state)
    {
        auto t0 = std::chrono::steady_clock::now();
        worldcoll_Work();
        auto t1 = std::chrono::steady_clock::now();
        seconds += std::chrono::duration<double>(t1 - t0).count();
        passes++;
        rig.Frame();
    }
    state.counters["us_per_collision_pass"] = passes ? seconds * 1e6 / (double)passes : 0.0;
    state.counters["parts"] = (double)parts;
    state.counters["trucks"] = (double)rig.racers.size();
}
BENCHMARK(BM_TruckCollisionPass)->Iterations(200)->Unit(benchmark::kMillisecond);
} // namespace
