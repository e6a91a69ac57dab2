// Benchmark of the storm's frame on the demo archive's storm track: weather work, drawing and waves.
//
// The storm's frame on the storm track of the demo archive at the storm's height, one core: the storm and
// weather work (rain up to its full count, flying debris, wind, storm waves), the rain and debris drawn, the
// lake's storm waves animated and the waterfall at the tunnel's mouth drawn from the start. Counter
// weather_ms: the weather's work and drawing and the wave animation, a frame.
#include "gamecore/frontend/camera.h"
#include "platform/sys/lowmem.h"
#include "gamecore/physics/surface.h"
#include "gamecore/track/nusky.h"
#include "gamecore/track/terrain.h"
#include "gamecore/track/tracks.h"
#include "gamecore/track/tripwire.h"
#include "gamecore/track/trucks.h"
#include "gamecore/track/tvision.h"
#include "gamecore/track/weather.h"
#include "platform/glide/glidesim.h"
#include "testsupport/buildpaths.h"
#include "testsupport/enginerig.h"
#include "testsupport/temproot.h"
#include "vornt/base/r2file.h"
#include "vornt/base/xfm.h"
#include "vornt/engine3d/actsys.h"
#include "vornt/engine3d/fog.h"
#include "vornt/engine3d/glcount.h"
#include "vornt/engine3d/light.h"
#include "vornt/engine3d/mesh3d.h"
#include "vornt/engine3d/motion.h"
#include "vornt/engine3d/particle.h"
#include "vornt/engine3d/waterfall.h"
#include "vornt/engine3d/wavegen.h"
#include "vornt/engine3d/world.h"
#include "vornt/engine3d/worldob.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <filesystem>

namespace
{
constexpr float kPeakSeconds = 70; // the storm's height: full rain, debris and storm waves
constexpr int kStormTrack = 0;

float _WbNoOffset(void)
{
    return 0.0f;
}

XfmCamera_t Wb_Cam;
Vec3_t Wb_Eye;
WorldOb_t* Wb_pLake;

// The demo archive opened, track 0 attached and its storm run to its height: once for the program.
bool _WbStart(const char** why)
{
    static TempRoot s_root;
    static LowVector<unsigned char> s_arena(16u << 20, 0);
    static int s_started = 0;
    if (s_started)
        return s_started > 0;
    s_started = -1;
    if (!enginerig_Start(s_arena))
        return *why = "the board did not open", false;
    std::error_code ec;
    std::filesystem::copy_file(buildpaths_Binary("cabinet/pz3.r2"), s_root.host("c", "TRACKS.R2"),
                               std::filesystem::copy_options::overwrite_existing, ec);
    world_ModuleInit();
    worldob_ModuleInit();
    worldlt_ModuleInit();
    motion_ModuleInit();
    tripwire_ModuleInit();
    surface_ModuleInit();
    nusky_ModuleInit();
    camera_ModuleInit();
    particle_ModuleInit();
    if (ec || r2file_OpenForRead("c:\\tracks.r2") != 0)
        return *why = "the demo archive did not open (is the cabinet built?)", false;
    trucks_ModuleInit();
    tracks_ModuleInit();
    terrain_ModuleInit();
    weather_ModuleInit();
    tvision_ModuleInit();
    if (!terrain_Attach(kStormTrack))
        return *why = "the storm track did not attach", false;
    weather_Reset();
    Tvision_pfnRandomSigned = _WbNoOffset;
    tvision_Reset();
    // Between the two front starts, a truck's cab high, looking down the road.
    const WorldStart_t &a = World_pWorld->aStart[0], &b = World_pWorld->aStart[1];
    const float yaw = (float)a.nYaw * (2.0f * 3.14159265f / 65536.0f);
    Wb_Eye = {
        {(a.Pos.p[0] + b.Pos.p[0]) / 2, (a.Pos.p[1] + b.Pos.p[1]) / 2 + 7, (a.Pos.p[2] + b.Pos.p[2]) / 2}};
    const Vec3_t to = {{Wb_Eye.p[0] + 100 * std::sin(yaw), Wb_Eye.p[1], Wb_Eye.p[2] + 100 * std::cos(yaw)}};
    const Vec3_t up = {{0, 1, 0}};
    xfm_BuildLookat(&Wb_Cam.Xfm, &Wb_Eye, &to, &up);
    for (WorldOb_t* ob = (WorldOb_t*)linklist_GetHead(&Worldob_List); ob;
         ob = (WorldOb_t*)linklist_GetNext(&Worldob_List, ob))
        if (ob->pInstance && ob->pInstance->pWaveGen)
            Wb_pLake = ob;
    while (Tvision_fTimeElapsed < kPeakSeconds)
    {
        glcount_Advance(1, 0);
        tvision_Work();
        xfm_InitStack(&Wb_Cam);
        weather_Work();
    }
    s_started = 1;
    return true;
}

void BM_StormFrame(benchmark::State& state)
{
    const char* why = "";
    if (!_WbStart(&why))
    {
        state.SkipWithError(why);
        return;
    }
    glidesim_SetDrawThreads(1);
    double weatherMs = 0;
    for (auto _ : state)
    {
        glcount_Advance(1, 0);
        particle_FreeVertices();
        xfm_InitStack(&Wb_Cam);
        auto t0 = std::chrono::steady_clock::now();
        tvision_Work();
        weather_Work();
        if (Wb_pLake)
            wavegen_AnimateOb((WaveGen_t*)Wb_pLake->pInstance->pWaveGen, Wb_pLake);
        auto t1 = std::chrono::steady_clock::now();
        // The world as the camera draws it, with its sky, fog and the waterfall.
        mesh3d_BeginXLucent();
        light_ResetVertexHeap();
        light_GenerateMotifs();
        WorldSector_t* sector = world_FindSectorContainingPoint(nullptr, Wb_Eye.p[0], Wb_Eye.p[2]);
        actsys_PerFrameStart();
        actsys_ViewerInSector(sector, 1);
        actsys_Work();
        fog_Enable(0);
        nusky_Draw();
        world_SetFog(sector, Wb_Eye.p[0], Wb_Eye.p[2]);
        worldob_TransformAllObjectLights();
        world_DrawSectorViewDir(sector, 0);
        auto t2 = std::chrono::steady_clock::now();
        xfm_InitStack(&Wb_Cam);
        weather_Draw();
        auto t3 = std::chrono::steady_clock::now();
        mesh3d_EndXLucent();
        grBufferSwap(0);
        weatherMs += std::chrono::duration<double, std::milli>((t1 - t0) + (t3 - t2)).count();
    }
    state.counters["weather_ms"] = weatherMs / (double)state.iterations();
    state.counters["drops"] = (double)weather_GetRainCount();
    state.counters["debris"] = (double)weather_GetDebrisCount();
    int falls = 0;
    for (const Waterfall_t& wf : Waterfall_aTable)
        falls += wf.bInUse;
    state.counters["waterfalls"] = falls;
}
BENCHMARK(BM_StormFrame)->Unit(benchmark::kMillisecond)->Iterations(60);
} // namespace
