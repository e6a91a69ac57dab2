// Benchmark of the movie player: the time of one frame of a 512 x 384 16-bit movie.
//
// Movie player benchmark: one frame of a 512 x 384 16-bit movie (four pieces unpacked, the four textures
// replaced, eight triangles drawn), the file already read ahead; the counter movie_frame_us.
#include "gamecore/frontend/mvplayer.h"
#include "platform/sys/lowmem.h"
#include "platform/clock/clock.h"
#include "platform/glide/glidesim.h"
#include "testsupport/temproot.h"
#include "tools/omfwrite.h"
#include "vornt/base/gameheap.h"
#include "vornt/base/obsys.h"
#include "vornt/engine3d/init3dfx.h"
#include "vornt/engine3d/material.h"
#include "vornt/engine3d/tmem.h"
#include "vornt/sound/stream.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace
{
void _Reopen()
{
    mvplayer_CloseMovie();
    tmem_Init();
    if (mvplayer_OpenMovie("c:\\movie.omf", 0, nullptr) == 0)
        mvplayer_Start();
}

void _Frames(void* arg)
{
    benchmark::State& state = *(benchmark::State*)arg;
    stream_StartThread();
    _Reopen();
    for (auto _ : state)
    {
        if (!mvplayer_inMovie || mvplayer_IsFinished())
        {
            state.PauseTiming();
            _Reopen();
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(mvplayer_PerFrameWork());
    }
    mvplayer_CloseMovie();
    stream_ShutdownThread();
}
} // namespace

static void BM_MovieFrame16(benchmark::State& state)
{
    TempRoot root;
    OmfMovieSpec_t spec;
    OmfStreamSpec_t picture;
    picture.kind = OMF_PICTURE16;
    spec.streams = {picture};
    spec.frames = 60;
    const std::vector<uint8_t> bytes = omfwrite_Movie(spec);
    root.write("c", "MOVIE.OMF", std::string(bytes.begin(), bytes.end()));
    glidesim_Reset();
    init3dfx_ModuleInit();
    init3dfx_Init(1, nullptr, 0);
    static LowVector<uint8_t> s_arena(6u << 20);
    gameheap_ModuleInit(s_arena.data(), (unsigned)s_arena.size(), 0);
    obsys_ModuleInit();
    tmem_ModuleInit();
    material_ModuleInit();
    mvplayer_ModuleInit();
    mvplayer_Reset();
    plat_ClockInit(PLATCLOCK_MANUAL);
    plat_SimRun(_Frames, &state);
    state.counters["movie_frame_us"] = benchmark::Counter(
        (double)state.iterations() * 1e-6, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    init3dfx_Shutdown();
    glidesim_Reset();
}
BENCHMARK(BM_MovieFrame16)->Unit(benchmark::kMicrosecond);
