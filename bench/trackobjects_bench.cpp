// Benchmark of a frame's work on a generated track's placed objects, without the board's fill.
//
// Track objects per frame, without the board's fill. BM_TrackObjectsFigures: the work and posing of 20
// kinematic figures of the generated tracks' model (random slot filling, the joints posed from their
// channels, the frames advanced, and the joint instructions walked on the matrix stack as the drawing does).
// BM_TrackObjectsFrame: a frame of a generated track's placed objects: 50 windmills posed, 20 figures, 300
// frame and alpha cards stepped, 8 strobes, 300 plant placements against the player's truck, and the plant
// package precalculated for the camera. Counters us_objects_per_frame and us_plants_precalc.
#include "gamecore/track/cardanim.h"
#include "platform/sys/lowmem.h"
#include "gamecore/track/genanim.h"
#include "gamecore/track/kin.h"
#include "gamecore/track/plant.h"
#include "gamecore/track/strobe.h"
#include "tools/kingen.h"
#include "tools/plantgen.h"
#include "tools/trackobjgen.h"
#include "vornt/base/gameheap.h"
#include "vornt/base/xfm.h"
#include "vornt/engine3d/plantsys.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

namespace
{
constexpr int kBenchFigures = 20;

void BM_TrackObjectsFigures(benchmark::State& state)
{
    static LowVector<unsigned char> heap(1u << 20);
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

constexpr int kBenchAnimated = 50, kBenchCards = 150, kBenchStrobes = 8, kBenchPlants = 300;

void BM_TrackObjectsFrame(benchmark::State& state)
{
    static LowVector<unsigned char> heap(4u << 20);
    gameheap_ModuleInit(heap.data(), (unsigned)heap.size(), 0);
    plantsys_ModuleInit();
    // The windmill: its mesh's two groups and its animation level, once per object.
    static Mesh3dGrpDef_t groups[2];
    groups[0].nID = 1;
    groups[1].nID = trackobjgen::kBladesGroup;
    static Mesh3d_t mill;
    mill.nGrpCount = 2;
    mill.pGrp = groups;
    const std::vector<uint8_t> sails = trackobjgen::WindmillAnimation();
    static GenAnimInfo_t* anims[kBenchAnimated];
    for (int i = 0; i < kBenchAnimated; i++)
    {
        anims[i] = genanim_ParseLevel(sails.data(), (unsigned)sails.size(), &mill, nullptr);
        if (!anims[i])
        {
            state.SkipWithError("the windmill's animation did not parse");
            return;
        }
        anims[i]->fRate = 1.0f + 0.02f * (float)i;
    }
    const std::vector<uint8_t> figureBytes = kingen::Write(kingen::DemoFigure());
    KinModel_t* model = kin_ParseModel(figureBytes.data(), (unsigned)figureBytes.size());
    // Plants: the generated tracks' package, 300 placements in a row the truck drives along.
    const std::vector<uint8_t> pkgBytes = plantgen::Write(plantgen::Demo('A'));
    PlantsysPackage_t* pkg = plantsys_LoadPackageFromBuffer(pkgBytes.data(), (unsigned)pkgBytes.size());
    if (!model || !pkg || !plant_Init(pkg))
    {
        state.SkipWithError("the figure or the plant package did not load");
        return;
    }
    static KinInstance_t figures[kBenchFigures];
    for (int f = 0; f < kBenchFigures; f++)
    {
        kin_InitInstance(&figures[f], model, (uint32_t)f + 1);
        kin_attach_anim(&figures[f], 1, 0, 1);
    }
    static CardAnimBase_t base;
    base.nFrames = 5;
    static CardAnim_t cards[kBenchCards];
    static CardAnimAlpha_t glows[kBenchCards];
    for (int i = 0; i < kBenchCards; i++)
    {
        cardanim_DecodeFrameCard(&cards[i], &base, 0x10000 | 1u << 11 | (uint32_t)(i % 5) << 6, 0);
        cardanim_DecodeAlphaCard(&glows[i], 0x40200000u | 20u << 13 | 2u << 9, 0);
    }
    static Strobe_t strobes[kBenchStrobes];
    for (int i = 0; i < kBenchStrobes; i++)
        strobe_Decode(&strobes[i], trackobjgen::StrobeArgs(10, 20, (uint32_t)i, 1));
    static PLInstance_t places[kBenchPlants];
    for (int i = 0; i < kBenchPlants; i++)
    {
        places[i] = PLInstance_t{};
        places[i].WorldLocation = {{(float)(i % 2) * 40.0f, 0.0f, 12.0f * (float)(i / 2)}};
        places[i].nDefaultPlant = (uint16_t)(i % 2);
    }
    XfmCamera_t cam{};
    Vec3_t eye = {{20, 6, -30}}, to = {{20, 4, 100}}, up = {{0, 1, 0}};
    xfm_BuildLookat(&cam.Xfm, &eye, &to, &up);

    double objects = 0, precalc = 0;
    uint32_t frame = 0;
    Vec3_t truck = {{0, 2, 0}};
    for (auto _ : state)
    {
        frame++;
        auto t0 = std::chrono::steady_clock::now();
        for (GenAnimInfo_t* info : anims)
        {
            genanim_Work(info);
            genanim_InitFrameAnim(info, &mill);
            for (uint32_t t = 0; t < info->nTracks; t++)
                genanim_SetAnimInfo(info, ~(int)t, info->fFrame, &mill);
        }
        for (KinInstance_t& kin : figures)
        {
            kin_AutoAttach(&kin);
            kin_render_frames(&kin);
            kin_advance_frames(&kin);
        }
        for (int i = 0; i < kBenchCards; i++)
        {
            cardanim_Work(&cards[i]);
            cardanim_WorkAlpha(&glows[i]);
        }
        float lit = 0;
        for (const Strobe_t& s : strobes)
            lit += strobe_CycleIntensity(&s, frame);
        benchmark::DoNotOptimize(lit);
        // The truck moves along the row of plants, crushing as it goes.
        truck.p[2] = (float)(frame % 1800);
        Vec3_t wind = {{0.1f, 0, 0.05f}};
        plant_MovePlants(&wind);
        plant_CollideInstancesWithCrushSphere(places, kBenchPlants, &truck, PLANT_CRUSH_RADIUS);
        auto t1 = std::chrono::steady_clock::now();
        xfm_InitStack(&cam);
        plantsys_PrecalcPlants(pkg);
        auto t2 = std::chrono::steady_clock::now();
        objects += std::chrono::duration<double>(t2 - t0).count();
        precalc += std::chrono::duration<double>(t2 - t1).count();
    }
    state.counters["us_objects_per_frame"] = objects * 1e6 / (double)state.iterations();
    state.counters["us_plants_precalc"] = precalc * 1e6 / (double)state.iterations();
}
BENCHMARK(BM_TrackObjectsFrame)->Unit(benchmark::kMicrosecond);
} // namespace
