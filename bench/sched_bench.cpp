// Benchmark of simulated time: baton passes, clock reads, and cabinet seconds per wall second.
//
// Simulated time: cost of a baton pass between two threads and of a busy-wait clock read, cabinet seconds
// per wall second of a loop of timers and events like the cabinet's, and of the idle cabinet program.
#include "platform/clock/clock.h"
#include "platform/ets/ets.h"
#include "platform/win32/win32.h"
#include "testsupport/buildpaths.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace
{
struct PingPong_s
{
    HANDLE ping, pong;
    int rounds;
};

void _Ponger(void* arg)
{
    PingPong_s* p = (PingPong_s*)arg;
    for (int i = 0; i < p->rounds; i++)
    {
        WaitForSingleObject(p->ping, INFINITE);
        SetEvent(p->pong);
    }
}

void _PingPong(void* arg)
{
    PingPong_s* p = (PingPong_s*)arg;
    HANDLE h = (HANDLE)_beginthread(_Ponger, 0, p);
    for (int i = 0; i < p->rounds; i++)
    {
        SetEvent(p->ping);
        WaitForSingleObject(p->pong, INFINITE);
    }
    WaitForSingleObject(h, INFINITE);
    CloseHandle(h);
}

// The cabinet's pattern of timers and events, for a number of simulated seconds:
// - the game thread locks each frame to 1/30 s by busy-waiting on the time-stamp counter, after a
//   little work under disabled interrupts, and wakes the stream thread once a frame;
// - a sound-chip clock thread re-arms a timer for each 256/48000 s frame and raises its interrupt line;
// - the interrupt handler reads the device through the port bus, which drops the line;
// - an I/O thread ticks on a 16 ms timer re-armed under a critical section and polls the device.
constexpr int kLine = 11;
constexpr uint16_t kPort = 0x320;
constexpr uint64_t kNsPerS = 1000000000ull;

struct CabinetLike_s
{
    uint64_t seconds;
    bool stop;
    int status; // the device's data-ready bit
    HANDLE streamEvent;
    HANDLE ioTimer;
    CRITICAL_SECTION streamCs, rearm;
    uint64_t handled, ticks, streamed;
} * g_pLoop;

uint32_t _LoopDeviceRead(void*, uint16_t port, int)
{
    int status = g_pLoop->status;
    if (port == kPort + 1)
    {
        g_pLoop->status = 0;
        plat_IrqDeassert(kLine);
    }
    return (uint32_t)status;
}

void _LoopHandler()
{
    if (inp(kPort) & 1)
    {
        inp(kPort + 1);
        g_pLoop->handled++;
    }
    EtsPicEOI(kLine);
}

void _LoopSoundClock(void*)
{
    HANDLE timer = CreateWaitableTimer(nullptr, FALSE, nullptr);
    uint64_t start = plat_ClockNowNs();
    for (uint64_t n = 1; !g_pLoop->stop; n++)
    {
        LARGE_INTEGER at;
        at.QuadPart = (int64_t)((start + n * 256 * kNsPerS / 48000 + 99) / 100);
        SetWaitableTimer(timer, &at, 0, nullptr, nullptr, FALSE);
        WaitForSingleObject(timer, INFINITE);
        int previous = plat_IrqDisable();
        g_pLoop->status = 1;
        plat_IrqAssert(kLine);
        plat_IrqRestore(previous);
    }
    CloseHandle(timer);
}

void _LoopStream(void*)
{
    while (!g_pLoop->stop)
    {
        WaitForSingleObject(g_pLoop->streamEvent, INFINITE);
        EnterCriticalSection(&g_pLoop->streamCs);
        g_pLoop->streamed++;
        LeaveCriticalSection(&g_pLoop->streamCs);
    }
}

void _LoopArmIo(int ms)
{
    EnterCriticalSection(&g_pLoop->rearm);
    LARGE_INTEGER due;
    due.QuadPart = -(int64_t)ms * 10000;
    SetWaitableTimer(g_pLoop->ioTimer, &due, 0, nullptr, nullptr, FALSE);
    LeaveCriticalSection(&g_pLoop->rearm);
}

void _LoopIo(void*)
{
    for (;;)
    {
        WaitForSingleObject(g_pLoop->ioTimer, INFINITE);
        if (g_pLoop->stop)
            break;
        g_pLoop->ticks++;
        for (int i = 0; i < 4; i++)
            inp(kPort);
        _LoopArmIo(16);
    }
}

void _CabinetLike(void* arg)
{
    CabinetLike_s* b = (CabinetLike_s*)arg;
    g_pLoop = b;
    b->stop = false;
    PlatPortDevice_t device = {_LoopDeviceRead, nullptr, nullptr};
    plat_PortMap(kPort, 2, &device);
    EtsSetInterruptHandler(plat_IrqVector(kLine), _LoopHandler);
    EtsPicEnable(kLine);
    b->streamEvent = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    b->ioTimer = CreateWaitableTimer(nullptr, FALSE, nullptr);
    InitializeCriticalSection(&b->streamCs);
    InitializeCriticalSection(&b->rearm);
    HANDLE threads[3] = {(HANDLE)_beginthread(_LoopSoundClock, 0, nullptr),
                         (HANDLE)_beginthread(_LoopStream, 0, nullptr),
                         (HANDLE)_beginthread(_LoopIo, 0, nullptr)};
    _LoopArmIo(16);

    uint64_t frames = b->seconds * 30;
    uint64_t start = plat_ReadTimeStamp();
    for (uint64_t frame = 1; frame <= frames; frame++)
    {
        int previous = plat_IrqDisable();
        for (int i = 0; i < 8; i++)
            plat_ReadTimeStamp();
        plat_IrqRestore(previous);
        SetEvent(b->streamEvent);
        while (plat_ReadTimeStamp() - start < frame * PLAT_TIMESTAMP_HZ / 30)
        {
        }
    }

    b->stop = true;
    SetEvent(b->streamEvent);
    _LoopArmIo(1);
    for (HANDLE t : threads)
    {
        WaitForSingleObject(t, INFINITE);
        CloseHandle(t);
    }
    CloseHandle(b->streamEvent);
    CloseHandle(b->ioTimer);
    DeleteCriticalSection(&b->streamCs);
    DeleteCriticalSection(&b->rearm);
    plat_PortUnmap(kPort, 2);
    plat_IrqReset();
}

// Wall seconds of one run of the cabinet program on the simulated clock, headless and silent, in a fresh
// root folder of its own and on loopback addresses of its own; negative when it did not run.
double _RunCabinet(const std::string& seconds)
{
    std::string root = (std::filesystem::temp_directory_path() / "trelvane-bench-XXXXXX").string();
    if (!mkdtemp(root.data()))
        return -1.0;
    unsigned pid = (unsigned)getpid();
    std::string net = "127." + std::to_string(1 + pid % 250) + "." + std::to_string(pid / 250 % 250) + ".%d";
    std::string command = buildpaths_Binary("cabinet/cabinet") + " --headless --fast --sound none --root '" +
                          root + "' --net-pattern " + net + " --seconds " + seconds + " >/dev/null 2>&1";
    auto t0 = std::chrono::steady_clock::now();
    int status = system(command.c_str());
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
    return status == 0 ? wall : -1.0;
}
} // namespace

// Two baton passes per round: the event ping-pong of two simulated threads.
static void BM_SimulatedPingPong(benchmark::State& state)
{
    PingPong_s p;
    p.ping = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    p.pong = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    p.rounds = 1000;
    for (auto _ : state)
        plat_SimRun(_PingPong, &p);
    state.SetItemsProcessed(state.iterations() * p.rounds * 2);
    CloseHandle(p.ping);
    CloseHandle(p.pong);
}
BENCHMARK(BM_SimulatedPingPong)->Unit(benchmark::kMillisecond);

// A lone thread busy-waiting one simulated second on the performance counter.
static void BM_SimulatedBusyWaitSecond(benchmark::State& state)
{
    int64_t reads = 0;
    for (auto _ : state)
        plat_SimRun(
            [](void* arg)
            {
                LARGE_INTEGER c;
                do
                {
                    QueryPerformanceCounter(&c);
                    ++*(int64_t*)arg;
                } while (c.QuadPart < 1193182);
            },
            &reads);
    state.SetItemsProcessed(reads);
}
BENCHMARK(BM_SimulatedBusyWaitSecond)->Unit(benchmark::kMillisecond);

// Ten simulated seconds of the cabinet's pattern of timers and events; the counter is cabinet seconds per
// wall second.
static void BM_CabinetLikeLoop(benchmark::State& state)
{
    CabinetLike_s loop = {};
    loop.seconds = 10;
    for (auto _ : state)
        plat_SimRun(_CabinetLike, &loop);
    state.counters["cabinet_s_per_wall_s"] =
        benchmark::Counter((double)(loop.seconds * state.iterations()), benchmark::Counter::kIsRate);
    state.counters["interrupts"] = (double)loop.handled / (double)state.iterations();
}
BENCHMARK(BM_CabinetLikeLoop)->Unit(benchmark::kMillisecond)->UseRealTime();

// The idle cabinet program (start-up, attract cycle, power-off) for 60 s of cabinet time, as a process of
// its own: cabinet seconds per wall second for the whole run, and without the start-up (taken from a run
// of 0.1 s).
static void BM_IdleCabinet(benchmark::State& state)
{
    const double seconds = 60.0, shortSeconds = 0.1;
    double wall = 0.0, shortWall = 0.0;
    for (auto _ : state)
    {
        double w = _RunCabinet("60");
        double s = _RunCabinet("0.1");
        if (w < 0.0 || s < 0.0)
        {
            state.SkipWithError("the cabinet program did not run (is it built?)");
            return;
        }
        state.SetIterationTime(w);
        wall += w;
        shortWall += s;
    }
    double n = (double)state.iterations();
    state.counters["cabinet_s_per_wall_s"] = seconds * n / wall;
    state.counters["after_startup_cabinet_s_per_wall_s"] = (seconds - shortSeconds) * n / (wall - shortWall);
    state.counters["startup_wall_s"] = shortWall / n;
}
BENCHMARK(BM_IdleCabinet)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
