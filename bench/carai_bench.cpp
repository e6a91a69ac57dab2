// Benchmark of the computer drivers' control step in a pack of eleven trucks, per truck per frame.
//
// The computer drivers' control step: the eleven-truck pack with a scripted human on the generated loop after
// the green light, carAI_GenerateControls timed per computer truck per frame (the physics and the rest of the
// frame outside the timing), with the predictive steering's trajectory tests per step beside it.
#include "gamecore/race/carai.h"
#include "testsupport/carairig.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace
{
constexpr int kComputers = 11;
constexpr int kWarmFrames = 90; // past the start's throttle schedule

void BM_CarAIGenerateControls(benchmark::State& state)
{
    if (carairig_PredictionData().empty())
    {
        state.SkipWithError("no prediction data");
        return;
    }
    CarAIRig rig(kComputers);
    for (int f = 0; f < kWarmFrames; f++)
        rig.Frame();
    double seconds = 0.0;
    unsigned long steps = 0, tests = 0;
    for (auto _ : state)
    {
        // One frame with the computer drivers' steps timed; then the frame itself (their controls applied).
        for (Racer_t* r : rig.racers)
        {
            if (r == rig.human || !r->pRacingControlFcn)
                continue;
            RacerControls_t keep = r->Controls;
            unsigned before = carAI_numTrajectoryTests;
            auto t0 = std::chrono::steady_clock::now();
            carAI_GenerateControls(r);
            auto t1 = std::chrono::steady_clock::now();
            seconds += std::chrono::duration<double>(t1 - t0).count();
            tests += carAI_numTrajectoryTests - before;
            steps++;
            r->Controls = keep; // the frame's own control step drives the truck
        }
        rig.Frame();
    }
    state.counters["us_per_ai_step"] = steps ? seconds * 1e6 / (double)steps : 0.0;
    state.counters["trajectory_tests_per_step"] = steps ? (double)tests / (double)steps : 0.0;
}
BENCHMARK(BM_CarAIGenerateControls)->Iterations(300)->Unit(benchmark::kMillisecond);
} // namespace
