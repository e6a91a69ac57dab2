// Track objects per frame: the work and posing of 20 kinematic figures of the generated tracks' model (random
// slot filling, the joints posed from their channels, the frames advanced, and the joint instructions walked
// on the matrix stack as the drawing does), without the board's fill. Counter us_objects_per_frame.
#include "gamecore/track/kin.h"
#include "tools/kingen.h"
#include "vornt/base/gameheap.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

namespace
{
constexpr int kBenchFigures = 20;

void BM_TrackObjectsFigures(benchmark::State& state)
{
    static std::vector<unsigned char> heap(1u << 20);
    gameheap_ModuleInit(heap.data(), (unsigned)heap.size(), 0);
    kingen::Model demo = kingen::DemoFigure();
    // Every slot may take the head's turn, so that several animations pose the joints at once.
    for (auto& list : demo.candidates)
        list = {{2, 20000}};
    std::vector<uint8_t> bytes = kingen::Write(demo);
    KinModel_t* model = kin_ParseModel(bytes.data(), (unsigned)bytes.size());
    if (!model)
    {
        state.SkipWithError("the demo figure did not parse");
        return;
    }
    static KinInstance_t figures[kBenchFigures];
    for (int f = 0; f < kBenchFigures; f++)
    {
        kin_InitInstance(&figures[f], model, (uint32_t)f + 1);
        kin_attach_anim(&figures[f], 1, 0, 1);
        for (int slot = 1; slot < KIN_NUM_SLOTS; slot++)
            kin_SetAutoAttach(&figures[f], slot, 1);
    }
    double total = 0;
    for (auto _ : state)
    {
        auto t0 = std::chrono::steady_clock::now();
        for (KinInstance_t& kin : figures)
        {
            kin_AutoAttach(&kin);
            kin_render_frames(&kin);
            kin_advance_frames(&kin);
            xfmlite_InitStack();
            for (uint32_t i = 0; i < model->anInstr[0]; i++)
            {
                const KinInstr_t* in = &model->apInstr[0][i];
                if (in->nOp == KIN_INSTR_POP)
                    xfmlite_Pop();
                else
                    xfmlite_Push(&kin.aJoint[in->nJoint]);
            }
            benchmark::DoNotOptimize(xfmlite_GetStackTop());
        }
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    state.counters["us_objects_per_frame"] = total * 1e6 / (double)state.iterations();
}
BENCHMARK(BM_TrackObjectsFigures)->Unit(benchmark::kMicrosecond);
} // namespace
