// Benchmark of a race-like scene drawn by the engine on the software 3D board, in frames per second.
//
// A race-like scene drawn by the engine on the software 3D board at 512x400: a textured, lit, fogged track
// mesh of about 20,000 triangles in view and twelve trucks of about 1,500 triangles each (a few translucent
// windows), under a sun and head lights. Frames per second on one and on two drawing threads, and the share
// of the frame spent in the board (triangle set-up and drawing, clear, swap) against the engine.
#include "platform/glide/glidesim.h"
#include "platform/sys/lowmem.h"
#include "testsupport/enginerig.h"
#include "testsupport/temproot.h"
#include "tools/meshgen.h"
#include "tools/r2gen.h"
#include "vornt/engine3d/fog.h"
#include "vornt/engine3d/glcount.h"
#include "vornt/engine3d/gutil.h"
#include "vornt/engine3d/light.h"
#include "vornt/engine3d/mesh3d.h"
#include "vornt/base/obsys.h"
#include "vornt/base/r2file.h"
#include "vornt/engine3d/tmem.h"
#include "vornt/engine3d/viewport.h"
#include "vornt/base/xfm.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <vector>

using Clock = std::chrono::steady_clock;

// The board's share: every triangle handed to the board is timed through the linker's wrap of
// grDrawTriangle (its mangled name).
static double g_boardSeconds;
extern "C" void __real__Z14grDrawTrianglePK8GrVertexS1_S1_(const GrVertex* a, const GrVertex* b,
                                                           const GrVertex* c);
extern "C" void __wrap__Z14grDrawTrianglePK8GrVertexS1_S1_(const GrVertex* a, const GrVertex* b,
                                                           const GrVertex* c)
{
    auto t0 = Clock::now();
    __real__Z14grDrawTrianglePK8GrVertexS1_S1_(a, b, c);
    g_boardSeconds += std::chrono::duration<double>(Clock::now() - t0).count();
}

namespace
{
constexpr float kTrackWidth = 400, kTrackLength = 800;

// A grid of kColumns x kRows cells, two triangles each, in ten groups of rows.
meshgen::Mesh Track(int kColumns, int kRows)
{
    meshgen::Mesh m;
    m.flags = MESH3D_FLAG_WORLDSPACE;
    m.materials.push_back({meshgen::kTextured, "TTRACK___A0", 1, 1, 1, 1, 0.2f, 0.2f, 0, 1});
    // Ten groups of ten rows each, as sectors would hold them.
    m.groups.resize(10);
    for (int r = 0; r < kRows; r++)
    {
        meshgen::Group& g = m.groups[r * 10 / kRows];
        g.id = (uint16_t)(r * 10 / kRows + 1);
        for (int c = 0; c < kColumns; c++)
        {
            auto at = [kColumns, kRows](int cc, int rr)
            {
                float x = -kTrackWidth / 2 + kTrackWidth * (float)cc / kColumns;
                float z = kTrackLength * (float)rr / kRows;
                return meshgen::V3{x, 0.6f * std::sin(x * 0.05f) * std::cos(z * 0.03f), z};
            };
            meshgen::Corner q[4];
            const int d[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
            for (int k = 0; k < 4; k++)
                q[k] = {at(c + d[k][0], r + d[k][1]), {0, 1, 0}, (float)d[k][0], (float)d[k][1]};
            g.tris.push_back({0, {q[0], q[2], q[1]}});
            g.tris.push_back({0, {q[0], q[3], q[2]}});
        }
    }
    return m;
}

// A body, a cab, a translucent windscreen and four wheels of the given segments.
meshgen::Mesh Truck(int segments)
{
    meshgen::Mesh m;
    m.materials.push_back({meshgen::kTextured, "TTRUCK___A0", 1, 1, 1, 1, 0.7f, 0.6f, 0, 1});
    m.materials.push_back({0, "", 0.1f, 0.1f, 0.1f, 1, 0.3f, 0.2f, 0, 2});
    m.materials.push_back(
        {meshgen::kTranslucent | meshgen::kTwoSided, "", 0.5f, 0.7f, 0.9f, 0.4f, 0.9f, 1, 0, 3});
    m.groups.resize(2);
    m.groups[0].id = 1;
    meshgen::AddBox(m.groups[0], 0, {-3, 1.5f, -6}, {3, 4, 6});
    meshgen::AddBox(m.groups[0], 0, {-2.8f, 4, -1}, {2.8f, 6.5f, 3.5f},
                    meshgen::kAllFaces & ~meshgen::kPlusZ);
    meshgen::AddBox(m.groups[0], 2, {-2.6f, 4.2f, 3.5f}, {2.6f, 6.3f, 3.5f}, meshgen::kPlusZ); // windscreen
    m.groups[1].id = 2;
    for (float x : {-3.5f, 3.5f})
        for (float z : {-4.0f, 4.0f})
            meshgen::AddWheel(m.groups[1], 1, 0, {x, 1.6f, z}, 1.6f, 1.2f, segments);
    return m;
}

FogTable_t Fog()
{
    FogTable_t t;
    t.fUnitRed = 0.6f, t.fUnitGreen = 0.65f, t.fUnitBlue = 0.7f;
    for (int i = 0; i < GR_FOG_TABLE_SIZE; i++)
    {
        float w = std::ldexp(1.0f, 3 + i / 4) / (float)(8 - i % 4);
        float z = w * Viewport_zclip, f = (z - 100) / 600;
        t.aFogTable[i] = (GrFog_t)(255.0f * (f < 0 ? 0 : f > 1 ? 1 : f));
    }
    return t;
}

// The engine and the board started, the scene's archive loaded.
struct Scene
{
    Scene(int columns, int rows, int segments)
    {
        static LowVector<unsigned char> arena(24u << 20);
        enginerig_Start(arena);
        viewport_InitToFullScreen(2000.0f, 0x38E3);

        r2gen::Archive a;
        a.texture("TTRACK___A0", 64, 64, GR_TEXFMT_RGB_565, Checks(64, 0x8410, 0x52AA));
        a.texture("TTRUCK___A0", 32, 32, GR_TEXFMT_RGB_565, Checks(32, 0xF800, 0xFFE0));
        meshgen::Write(a, "GTRACK___00", Track(columns, rows));
        meshgen::Write(a, "GTRUCK___00", Truck(segments));
        a.write(root.host("c", "SCENE.R2"));
        r2file_OpenForRead("c:\\scene.r2");
        track = (Mesh3d_t*)obsys_Load("GTRACK___00");
        truck = (Mesh3d_t*)obsys_Load("GTRUCK___00");

        light_InitDirLight(&sun, -0.4f, 0.8f, -0.3f);
        light_SetColor(&sun, 0.9f, 0.85f, 0.7f);
        for (int i = 0; i < 2; i++)
        {
            light_InitSpotLight(&heads[i], i ? 2.0f : -2.0f, 3, 20, 0, -0.3f, -1, 60, 0.9f);
            light_SetColor(&heads[i], 1, 1, 0.8f);
        }
        mesh3d_SetAmbientLight(0.3f, 0.3f, 0.35f, 1);
        table = Fog();
        fog_SetTable(&table, 1);
        fog_Enable(1);
        Vec3_t eye = {{0, 7, -12}}, target = {{0, 3, 60}}, up = {{0, 1, 0}};
        xfm_BuildLookat(&cam.Xfm, &eye, &target, &up);
    }

    static std::vector<uint8_t> Checks(int side, uint16_t a, uint16_t b)
    {
        std::vector<uint8_t> t;
        for (int y = 0; y < side; y++)
            for (int x = 0; x < side; x++)
            {
                uint16_t v = ((x >> 2) ^ (y >> 2)) & 1 ? a : b;
                t.push_back((uint8_t)v);
                t.push_back((uint8_t)(v >> 8));
            }
        return t;
    }

    void Frame()
    {
        glcount_Advance(1, 0);
        xfm_InitStack(&cam);
        mesh3d_BeginXLucent();
        light_ResetVertexHeap();
        light_GenerateMotifs();
        auto t0 = Clock::now();
        gutil_ClearFrameBuffer3(150, 165, 180);
        g_boardSeconds += std::chrono::duration<double>(Clock::now() - t0).count();
        mesh3d_ClearLightList();
        mesh3d_AddLight(&sun);
        mesh3d_AddLight(&heads[0]);
        mesh3d_AddLight(&heads[1]);
        mesh3d_Draw(track, MESH3D_ALL_PLANES, 0);
        for (int i = 0; i < 12; i++)
        {
            Xfm_t place;
            Vec3_t at = {{(float)(i % 3 - 1) * 14.0f, 0, 15.0f + 12.0f * (float)i}};
            xfm_BuildRotY_XlatFromPoint(&place, (int)(i * 3000), at.p[0], at.p[1], at.p[2]);
            xfm_Push(&place);
            mesh3d_Draw(truck, MESH3D_ALL_PLANES, 0);
            xfm_Pop();
        }
        mesh3d_EndXLucent();
        t0 = Clock::now();
        grBufferSwap(0);
        g_boardSeconds += std::chrono::duration<double>(Clock::now() - t0).count();
    }

    TempRoot root;
    Mesh3d_t* track = nullptr;
    Mesh3d_t* truck = nullptr;
    Light_t sun{}, heads[2]{};
    FogTable_t table{};
    XfmCamera_t cam{};
};

// Frames of the scene on state.range(0) drawing threads.
void RunScene(benchmark::State& state, Scene& scene)
{
    glidesim_SetDrawThreads((int)state.range(0));
    scene.Frame(); // warm the caches
    g_boardSeconds = 0;
    const Mesh3dDropCounts_t dropped = Mesh3d_Dropped;
    double total = 0;
    for (auto _ : state)
    {
        auto t0 = Clock::now();
        scene.Frame();
        total += std::chrono::duration<double>(Clock::now() - t0).count();
    }
    state.counters["fps"] = benchmark::Counter((double)state.iterations() / total);
    state.counters["board_share"] = g_boardSeconds / total;
    state.counters["engine_share"] = 1.0 - g_boardSeconds / total;
    state.counters["dropped_tris_per_frame"] = (double)(Mesh3d_Dropped.nVertices - dropped.nVertices +
                                                        Mesh3d_Dropped.nLitVertices - dropped.nLitVertices) /
                                               (double)state.iterations();
    glidesim_SetDrawThreads(1);
}

// The scene as asked: a 20,000-triangle track and twelve trucks of about 1,500 triangles. Its vertices
// (about 19,000) exceed the 8,000 entries of the vertex cache: the triangles past it are dropped, as the
// counter shows.
void BM_RaceScene(benchmark::State& state)
{
    static Scene scene(100, 100, 90);
    RunScene(state, scene);
}
BENCHMARK(BM_RaceScene)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// A scene within the vertex cache: a 7,200-triangle track and twelve trucks of about 520 triangles.
void BM_RaceSceneWithinCaches(benchmark::State& state)
{
    static Scene scene(60, 60, 30);
    RunScene(state, scene);
}
BENCHMARK(BM_RaceSceneWithinCaches)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
