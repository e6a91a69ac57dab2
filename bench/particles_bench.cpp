// Benchmark of the particle frame with the pool full on the generated track's start view.
//
// The particle frame on the generated track's start view: 2,048 live card particles (the pool full, the
// rest caller-owned) worked, collided, built into cards and queued by particle_Work, one core; and the
// board's fill of the queued cards apart.
#include "platform/glide/glide.h"
#include "platform/glide/glidesim.h"
#include "testsupport/worldframe.h"
#include "vornt/base/obsys.h"
#include "vornt/base/xmath.h"
#include "vornt/engine3d/mesh3d.h"
#include "vornt/engine3d/particle.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

namespace
{
void BM_ParticleFrame(benchmark::State& state)
{
    static worldframe::Scene scene(
        worldframe::FirstTrack(), [](r2gen::Archive& a)
        { a.texture("TPARTBEN_A0", 16, 16, GR_TEXFMT_ARGB_4444, std::vector<uint8_t>(16 * 16 * 2, 0x8F)); });
    static std::vector<Particle_t> own(PARTICLE_MAX_LIVE - PARTICLE_POOL_SIZE);
    glidesim_SetDrawThreads(1);
    scene.AtStart(0);
    scene.Frame(); // the camera on the stack
    static ref32_t<TexDef_t> frames[1] = {(TexDef_t*)obsys_Load("TPARTBEN_A0")};
    static ParticleType_t type{};
    static ParticleType_t* table[1] = {&type};
    type.nId = 0x100;
    type.nFrames = 1;
    type.nCollisionMesh = -1;
    type.ppCardTextures = frames;
    type.nDrawCardFcn = 1; // streamlined dust cards
    type.nDrawMeshFcn = type.nCollideFcn = -1;
    type.nWorkFcn = 1;
    type.fDrag = 0.01f;
    type.fSizeLimit = 4, type.fAlphaLimit = 20;
    particle_ModuleInit();
    particle_AttachTypes(table, 1);
    // Particles in a box ahead of the eye: 1,024 pooled, the rest the caller's own.
    const float(*inv)[3] = Xfm_aStack[0].inv;
    for (int i = 0; i < PARTICLE_MAX_LIVE; i++)
    {
        Particle_t p{};
        p.pType = &type;
        p.nLife = PARTICLE_LIFE_ENDLESS;
        p.nFramePeriod = 1000;
        p.fSize = 0.5f, p.fSizeRate = 0.001f, p.fAlpha = 200, p.fAlphaRate = -0.01f;
        Vec3_t cam = {
            {xmath_RandomSignedFloat() * 20, xmath_RandomFloat() * 8 - 3, 10 + xmath_RandomFloat() * 60}};
        for (int a = 0; a < 3; a++)
            p.Orient.Pos.p[a] =
                cam.p[0] * inv[0][a] + cam.p[1] * inv[1][a] + cam.p[2] * inv[2][a] + inv[3][a];
        p.Velocity = {{0, 0.01f, 0}};
        mtx3_Identity(&p.Orient.Rot);
        if (i < PARTICLE_POOL_SIZE)
            particle_Add(&p, 1);
        else
        {
            own[(size_t)(i - PARTICLE_POOL_SIZE)] = p;
            particle_Add(&own[(size_t)(i - PARTICLE_POOL_SIZE)], 0);
        }
    }
    double work = 0, fill = 0;
    for (auto _ : state)
    {
        mesh3d_BeginXLucent();
        particle_FreeVertices();
        auto t0 = std::chrono::steady_clock::now();
        particle_Work();
        auto t1 = std::chrono::steady_clock::now();
        mesh3d_EndXLucent();
        auto t2 = std::chrono::steady_clock::now();
        work += std::chrono::duration<double, std::milli>(t1 - t0).count();
        fill += std::chrono::duration<double, std::milli>(t2 - t1).count();
    }
    state.counters["live"] = (double)particle_CountLive();
    state.counters["particles_per_ms"] = (double)PARTICLE_MAX_LIVE * (double)state.iterations() / work;
    state.counters["fill_ms"] = fill / (double)state.iterations();
    particle_Reset();
}
BENCHMARK(BM_ParticleFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
