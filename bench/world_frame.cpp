// Benchmark of the first drawn track's world frame on the software 3D board, in frames per second.
//
// The first drawn track's frame at 512x400: the generated world (ground, walls, a fence with cut-outs, fog, a
// terrain light, a translucent panel, the crate) drawn through the engine's world drawing on the software
// 3D board from the start position. Frames per second, engine and board together, on one and on two
// drawing threads.
#include "platform/glide/glidesim.h"
#include "testsupport/worldframe.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace
{
void BM_WorldFrame(benchmark::State& state)
{
    static worldframe::Scene scene(worldframe::FirstTrack());
    glidesim_SetDrawThreads((int)state.range(0));
    scene.Frame(); // warm the caches
    double total = 0;
    for (auto _ : state)
    {
        auto t0 = std::chrono::steady_clock::now();
        scene.Frame();
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    state.counters["fps"] = benchmark::Counter((double)state.iterations() / total);
    glidesim_SetDrawThreads(1);
}
BENCHMARK(BM_WorldFrame)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
