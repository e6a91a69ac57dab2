// Simulated time: cost of a baton pass between two threads, and of a busy-wait clock read.
#include "platform/clock/clock.h"
#include "platform/win32/win32.h"

#include <benchmark/benchmark.h>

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
