// Benchmark of the whole race frame in the main loop, and of the cabinet program's headless race.
//
// The whole race frame and the headless race: a development race on a generated track with eleven computer
// trucks and the player's truck (driven by a computer driver too) through the main loop, every frame's work
// timed from one frame to the next (racers, computer drivers, physics, collisions, effects, HUD, drawing at
// 512x400 on the software board), on 1, 2 and 4 drawing threads; and the cabinet program running a race of
// three minutes of cabinet time headless on the simulated clock, in wall seconds.
//
// Each count runs the race from its start in a process of its own, forked before anything started: on the
// simulated clock the race steps the same way every time, so every count times the same frames (the
// counter frame_crc, a checksum of the last timed frame's picture, shows it). Beside the wall time, the
// processor time of all the process's threads per frame (cpu_ms_per_frame): on a loaded machine the steadier
// figure for one thread; and the game thread's own (caller_cpu_ms_per_frame: the game's work, the triangles'
// set-up and the bands it draws itself). BM_RaceFrameHeld queues on two drawing threads but holds the
// worker back, so that the game thread draws every band itself at the swap: the same queue, records and
// bands without a second core, so that its processor time against BM_RaceFrame/2's tells what drawing
// beside the game on another core costs beyond the queue itself.
#include "console/cpuspeed.h"
#include "platform/sys/lowmem.h"
#include "console/network.h"
#include "gamecore/framework/audits.h"
#include "gamecore/framework/mproc.h"
#include "gamecore/game/game.h"
#include "gamecore/game/gameinit.h"
#include "gamecore/game/gameloop.h"
#include "gamecore/race/carai.h"
#include "gamecore/race/race.h"
#include "platform/clock/clock.h"
#include "platform/glide/glidesim.h"
#include "bench/forked.h"
#include "testsupport/buildpaths.h"
#include "testsupport/enginerig.h"
#include "testsupport/temproot.h"
#include "vornt/base/r2file.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
constexpr int kTrack = 0;
constexpr int kDrones = 11;
constexpr int kWarmFrames = 30;      // frames timed only once this many ran after the green light
constexpr int kTimedFrames = 240;    // frames timed per run
constexpr int kLastStartFrame = 900; // a race that is not green by then is not measured

using RfClock = std::chrono::steady_clock;

struct RfRun
{
    int frames = 0;         // frames since the race started
    int greenFrames = -1;   // frames since the green light
    int timed = 0;          // frames timed
    double seconds = 0.0;   // their wall time
    double cpu = 0.0;       // the processor time of every thread of the process over them
    double callerCpu = 0.0; // the game thread's own processor time over them
    bool handedOver = false;
    RfClock::time_point last;
    double lastCpu = 0.0;
    double lastCallerCpu = 0.0;
} Rf;

// A processor-time clock's reading in seconds: CLOCK_PROCESS_CPUTIME_ID (every thread of the process) or
// CLOCK_THREAD_CPUTIME_ID (the calling thread).
double _RfCpu(clockid_t clock)
{
    timespec t = {};
    clock_gettime(clock, &t);
    return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

// Runs once a frame in the game list: hands the player's truck to a computer driver, counts, and times the
// frames from one pass to the next (one whole frame of work and drawing), ending the loop when done.
void _RfFrame(void)
{
    RfClock::time_point now = RfClock::now();
    const double cpu = _RfCpu(CLOCK_PROCESS_CPUTIME_ID), callerCpu = _RfCpu(CLOCK_THREAD_CPUTIME_ID);
    Rf.frames++;
    if (!Rf.handedOver && Racer_pPlayer)
    {
        carAI_HumanToAI(Racer_pPlayer);
        Racer_pPlayer->pRacingControlFcn = carAI_GenerateControls;
        Rf.handedOver = true;
    }
    if (Race_pCurrentRace && race_TestState(RACE_STATE_GREEN))
        Rf.greenFrames++;
    // The first frame of each run has no frame before it in this run.
    if (Rf.greenFrames > kWarmFrames && Rf.last != RfClock::time_point())
    {
        Rf.seconds += std::chrono::duration<double>(now - Rf.last).count();
        Rf.cpu += cpu - Rf.lastCpu;
        Rf.callerCpu += callerCpu - Rf.lastCallerCpu;
        Rf.timed++;
    }
    Rf.last = now;
    Rf.lastCpu = cpu;
    Rf.lastCallerCpu = callerCpu;
    if (Rf.timed >= kTimedFrames || !Race_pCurrentRace || (Rf.greenFrames < 0 && Rf.frames > kLastStartFrame))
        Gameloop_bKill = 1;
}

// Hand-overs at the race's end stop the loop.
void _RfAttract(int, int)
{
    Gameloop_bKill = 1;
}
void _RfWrapper(int)
{
    Gameloop_bKill = 1;
}

// The race, started in the process that times it, in the cabinet root `root`.
bool _RfStart(const TempRoot& root, std::string* why)
{
    static LowVector<unsigned char> s_arena(16u << 20, 0);
    plat_ClockInit(PLATCLOCK_SIMULATED);
    cpuspeed_Init();
    if (!enginerig_Start(s_arena))
        return *why = "the board did not open", false;
    network_Enable(0);
    std::error_code ec;
    std::filesystem::copy_file(buildpaths_Binary("cabinet/pz3.r2"), root.host("c", "PZ3.R2"),
                               std::filesystem::copy_options::overwrite_existing, ec);
    if (ec || r2file_OpenForRead("c:\\pz3.r2") != 0 || gameinit_ModuleInit() != 1)
        return *why = "the demo archive did not open (is the cabinet built?)", false;
    audits_SetCriticalData(0, 0, 0, 0);
    Race_Hooks.pfnAttractLaunch = _RfAttract;
    Race_Hooks.pfnWrapperLaunch = _RfWrapper;
    Race_nNumDrones = kDrones;
    Game_nSelectTrack = kTrack;
    Game_nSelectTruck = 0;
    if (game_StartButtonPushed(1) != 1 || !Race_pCurrentRace)
        return *why = "the race did not start", false;
    mproc_Create(&Mproc_pGameList, _RfFrame, 0);
    return true;
}

// What a timing process hands back.
struct RfResult
{
    int timed;
    double seconds, cpu, callerCpu;
    int racers;
    uint32_t crc;
    char why[120];
};

// A checksum of the front buffer's 512x400 pixels.
uint32_t _RfFrameCrc(void)
{
    uint32_t h = 2166136261u;
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 512; ++x)
            h = (h ^ glidesim_ReadPixel(GR_BUFFER_FRONTBUFFER, x, y)) * 16777619u;
    return h;
}

// In this (forked) process: starts the race, draws on `threads` threads (with bHeld, the workers held back:
// the game thread draws every band) and times the frames.
RfResult _RfTime(int threads, bool bHeld)
{
    RfResult result = {};
    std::string why;
    // Held here, not as a static: the process ends without running static destructors, and the root,
    // with its copy of the archive, is removed when this returns.
    const TempRoot root;
    if (!_RfStart(root, &why))
    {
        snprintf(result.why, sizeof(result.why), "%s", why.c_str());
        return result;
    }
    glidesim_SetDrawThreads(threads);
    glidesim_HoldDrawingThreads(bHeld);
    result.racers = race_NumRacers();
    Gameloop_bKill = 0;
    Rf.last = RfClock::time_point();
    gameloop_Start();
    glidesim_HoldDrawingThreads(0);
    glidesim_SetDrawThreads(1);
    result.timed = Rf.timed;
    result.seconds = Rf.seconds;
    result.cpu = Rf.cpu;
    result.callerCpu = Rf.callerCpu;
    result.crc = _RfFrameCrc();
    return result;
}

void _RfBench(benchmark::State& state, bool bHeld)
{
    RfResult result = {};
    for (auto _ : state)
    {
        // A process of its own: the start and countdown, then the timed frames.
        const int threads = (int)state.range(0);
        if (!bench_RunForked(&result, [threads, bHeld] { return _RfTime(threads, bHeld); }))
        {
            state.SkipWithError("the timing process did not finish");
            return;
        }
        state.SetIterationTime(result.seconds > 0.0 ? result.seconds : 1e-9);
    }
    if (result.why[0])
    {
        state.SkipWithError(result.why);
        return;
    }
    if (result.timed < kTimedFrames)
        state.SkipWithError("the race ended or never went green before the frames were timed");
    state.counters["fps"] = result.timed ? (double)result.timed / result.seconds : 0.0;
    state.counters["ms_per_frame"] = result.timed ? result.seconds * 1000.0 / result.timed : 0.0;
    state.counters["cpu_ms_per_frame"] = result.timed ? result.cpu * 1000.0 / result.timed : 0.0;
    state.counters["caller_cpu_ms_per_frame"] = result.timed ? result.callerCpu * 1000.0 / result.timed : 0.0;
    state.counters["racers"] = result.racers;
    char label[32];
    snprintf(label, sizeof(label), "frame_crc=%08x", (unsigned)result.crc);
    state.SetLabel(label);
}

void BM_RaceFrame(benchmark::State& state)
{
    _RfBench(state, false);
}
void BM_RaceFrameHeld(benchmark::State& state)
{
    _RfBench(state, true);
}
// Each run times the same frames of the race from its start.
BENCHMARK(BM_RaceFrame)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RaceFrameHeld)->Arg(2)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// The cabinet program running a development race on the generated first track with eleven computer trucks
// for three minutes of cabinet time, headless and silent on the simulated clock: its wall time.
void BM_HeadlessRace(benchmark::State& state)
{
    std::string dir = (std::filesystem::temp_directory_path() / "trelvane-bench-XXXXXX").string();
    if (!mkdtemp(dir.data()))
    {
        state.SkipWithError("no temporary folder");
        return;
    }
    unsigned pid = (unsigned)getpid();
    std::string net = "127." + std::to_string(1 + pid % 250) + "." + std::to_string(pid / 250 % 250) + ".%d";
    std::string command = buildpaths_Binary("cabinet/cabinet") + " --headless --fast --sound none --root '" +
                          dir + "' --net-pattern " + net + " --race " + std::to_string(kTrack) + ",0," +
                          std::to_string(kDrones) + " --seconds 180 >/dev/null 2>&1";
    double wall = 0.0;
    for (auto _ : state)
    {
        auto t0 = RfClock::now();
        int status = system(command.c_str());
        double w = std::chrono::duration<double>(RfClock::now() - t0).count();
        if (status != 0)
        {
            state.SkipWithError("the cabinet program did not run (is it built?)");
            break;
        }
        state.SetIterationTime(w);
        wall += w;
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    state.counters["wall_s"] = state.iterations() ? wall / (double)state.iterations() : 0.0;
    state.counters["cabinet_s_per_wall_s"] = wall > 0.0 ? 180.0 * (double)state.iterations() / wall : 0.0;
}
BENCHMARK(BM_HeadlessRace)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
} // namespace
