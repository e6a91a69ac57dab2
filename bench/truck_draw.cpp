// Benchmark of the trucks drawn as the racers draw them, alone and in the whole frame.
//
// Trucks drawn as the racers draw them: twelve trucks of the demo archive on the grid of generated track 0 at
// 512x400, each posed (steered, sprung) and drawn with every pass (the tyres blurred or blended, mud on the
// body, the dented body swapped in, the glow cards, nitro flames). BM_TruckDraw times the truck drawing alone
// with the board's share taken out (counter us_per_truck_drawn; the board's share and the triangles it was
// handed beside it); BM_TruckDrawFrame gives the frames per
// second of the whole frame, world and trucks, with the board on 1 and 4 drawing threads.
#include "gamecore/track/damage.h"
#include "gamecore/track/truckpup.h"
#include "platform/glide/glidesim.h"
#include "testsupport/truckscene.h"
#include "vornt/engine3d/glcount.h"
#include "vornt/engine3d/light.h"
#include "vornt/base/vecmath.h"
#include "vornt/engine3d/mesh3d.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

using Clock = std::chrono::steady_clock;

// The board's share: every triangle handed to the board is timed through the linker's wrap of
// grDrawTriangle (its mangled name).
static double g_truckBoardSeconds;
static long g_truckBoardTriangles;
extern "C" void __real__Z14grDrawTrianglePK8GrVertexS1_S1_(const GrVertex* a, const GrVertex* b,
                                                           const GrVertex* c);
extern "C" void __wrap__Z14grDrawTrianglePK8GrVertexS1_S1_(const GrVertex* a, const GrVertex* b,
                                                           const GrVertex* c)
{
    auto t0 = Clock::now();
    __real__Z14grDrawTrianglePK8GrVertexS1_S1_(a, b, c);
    g_truckBoardSeconds += std::chrono::duration<double>(Clock::now() - t0).count();
    g_truckBoardTriangles++;
}

namespace
{
constexpr int kBenchTrucks = 12;

// The scene, made once: twelve trucks of six kinds, every pass switched on, the camera behind the grid.
truckscene::Scene* BenchScene()
{
    static std::unique_ptr<truckscene::Scene> scene;
    if (scene)
        return scene->Ready() && (int)scene->trucks.size() == kBenchTrucks ? scene.get() : nullptr;
    scene = std::make_unique<truckscene::Scene>(0);
    if (!scene->Ready())
        return nullptr;
    const int kinds[6] = {0, 5, 3, 12, 1, 7};
    for (int i = 0; i < kBenchTrucks; i++)
    {
        truckscene::Truck* t = scene->AddTruck(kinds[i % 6], i);
        if (!t)
            return nullptr;
        // Steered and sprung, the tyres blurred (fast) or blended (slow), mud on the hood, a dent at the
        // front, the nitro's loop flames.
        truckscene::Scene::Pose(*t, {0.5f, 0.5f, -0.5f, -0.5f}, i % 2 ? 0.6f : -0.6f, i % 2 ? 80.0f : 40.0f);
        const Mesh3dBound_t& b = t->ob.pMesh->Bound;
        const float r = b.fBoundRadius;
        const Vec3_t above = {{b.BoundCenter.p[0], b.BoundCenter.p[1] + r, b.BoundCenter.p[2]}},
                     down = {{0, -2 * r, 0}};
        tranim_DirtApply(&t->ob, t->anim, 2.0f, &above, &down, 1.5f, 0.0f);
        const Vec3_t hit = {{b.BoundCenter.p[0], b.BoundCenter.p[1], b.BoundCenter.p[2] + 0.6f * r}},
                     push = {{0, -1, -3}};
        damage_Damage(t->ob.pMesh, t->damage, &hit, &push, 0.5f * r);
        if (PupTimer_t* flames = truckpup_GetUBERPup(t->timers, TRUCKPUP_FLAME_TIMER + 1, 0))
            flames->bActive = 1, flames->fCurrent = 5;
    }
    // Behind the grid's last row and above it, looking along it: in the last truck's own frame (x aside, y
    // up, z ahead), as the grid may lie any way in the world.
    const Orient_t& last = scene->trucks.back()->ob.Orient;
    const Vec3_t from = {{0.0f, 14.0f, -30.0f}}, at = {{0.0f, 0.0f, 60.0f}};
    Vec3_t eye, target;
    orient_TransformModelPointToWorldspace(&eye, &from, &last);
    orient_TransformModelPointToWorldspace(&target, &at, &last);
    scene->Look(eye, target);
    return scene.get();
}

void BM_TruckDraw(benchmark::State& state)
{
    truckscene::Scene* scene = BenchScene();
    if (!scene)
    {
        state.SkipWithError("the demo archive's trucks did not load");
        return;
    }
    glidesim_SetDrawThreads(1);
    scene->Frame(); // warm the caches
    double total = 0, board = 0;
    long triangles = 0;
    for (auto _ : state)
    {
        glcount_Advance(1, 0);
        xfm_InitStack(&scene->cam);
        mesh3d_BeginXLucent();
        light_ResetVertexHeap();
        g_truckBoardSeconds = 0;
        g_truckBoardTriangles = 0;
        auto t0 = Clock::now();
        scene->DrawTrucks();
        mesh3d_EndXLucent();
        total += std::chrono::duration<double>(Clock::now() - t0).count();
        board += g_truckBoardSeconds;
        triangles += g_truckBoardTriangles;
        grBufferSwap(0);
    }
    const double trucks = (double)state.iterations() * kBenchTrucks;
    state.counters["us_per_truck_drawn"] = benchmark::Counter((total - board) * 1e6 / trucks);
    state.counters["us_board_per_truck"] = benchmark::Counter(board * 1e6 / trucks);
    state.counters["board_tris_per_truck"] = benchmark::Counter((double)triangles / trucks);
    if (triangles == 0)
        state.SkipWithError("no truck triangle reached the board (are the trucks in view?)");
}
BENCHMARK(BM_TruckDraw)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TruckDrawFrame(benchmark::State& state)
{
    truckscene::Scene* scene = BenchScene();
    if (!scene)
    {
        state.SkipWithError("the demo archive's trucks did not load");
        return;
    }
    glidesim_SetDrawThreads((int)state.range(0));
    scene->Frame();
    double total = 0;
    for (auto _ : state)
    {
        auto t0 = Clock::now();
        scene->Frame();
        total += std::chrono::duration<double>(Clock::now() - t0).count();
    }
    state.counters["fps"] = benchmark::Counter((double)state.iterations() / total);
    glidesim_SetDrawThreads(1);
}
BENCHMARK(BM_TruckDrawFrame)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
