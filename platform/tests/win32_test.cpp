// Tests of the platform's Win32 subset.
//
// The Win32 subset: timers, events, waits, critical sections, threads and clocks, mostly under the manual
// clock, where plat_ClockAdvanceNs(0) lets each test see what its threads did without sleeping.
#include "platform/clock/clock.h"
#include "testsupport/lowtest.h"
#include "platform/sys/sys.h"
#include "platform/win32/win32.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

namespace
{
constexpr uint64_t kMsInNs = 1000000;

class ManualClock : public LowTest
{
  protected:
    void SetUp() override
    {
        plat_ClockInit(PLATCLOCK_MANUAL);
        plat_SetHaltThrows(1);
    }
    static void Advance(uint64_t ms)
    {
        plat_ClockAdvanceNs(ms * kMsInNs);
    }
};

class RealClock : public LowTest
{
  protected:
    void SetUp() override
    {
        plat_ClockInit(PLATCLOCK_REAL);
        plat_SetHaltThrows(1);
    }
};

LARGE_INTEGER Relative(int64_t ms)
{
    LARGE_INTEGER due;
    due.QuadPart = -ms * 10000;
    return due;
}

bool Arm(HANDLE timer, int64_t ms, LONG period = 0)
{
    LARGE_INTEGER due = Relative(ms);
    return SetWaitableTimer(timer, &due, period, nullptr, nullptr, FALSE) != 0;
}

// Polls a handle: 1 when signalled (and consumed), 0 when not.
int Fired(HANDLE h)
{
    return WaitForSingleObject(h, 0) == WAIT_OBJECT_0 ? 1 : 0;
}

std::string Describe(HANDLE thread)
{
    char buf[256];
    return plat_DescribeThread(thread, buf, sizeof buf) == 0 ? buf : "";
}

HANDLE Start(void (*fn)(void*), void* arg, const char* name)
{
    HANDLE h = (HANDLE)_beginthread(fn, 0, arg);
    plat_SetThreadName(h, name);
    return h;
}
} // namespace

TEST_F(ManualClock, TimerPeriodsAndRearming)
{
    HANDLE t = CreateWaitableTimer(nullptr, FALSE, "tick");
    ASSERT_TRUE(Arm(t, 16));
    Advance(15);
    EXPECT_EQ(0, Fired(t));
    Advance(1);
    EXPECT_EQ(1, Fired(t));
    EXPECT_EQ(0, Fired(t)) << "an auto-reset timer is reset by the wait it satisfies";
    Advance(100);
    EXPECT_EQ(0, Fired(t)) << "a one-shot timer fires once";

    // Period 16 ms from a first expiry at 10 ms (now = 116 ms): 126, 142, 158, 174, 190, ...
    ASSERT_TRUE(Arm(t, 10, 16));
    struct
    {
        uint64_t advanceMs;
        int fired;
    } steps[] = {{9, 0}, {1, 1}, {15, 0}, {1, 1}, {40, 1}, {0, 0}, {7, 0}, {1, 1}};
    for (const auto& s : steps)
    {
        Advance(s.advanceMs);
        EXPECT_EQ(s.fired, Fired(t)) << "at " << plat_ClockNowNs() / kMsInNs
                                     << " ms (a late look sees one expiry)";
    }

    // Re-arming leaves the timer not signalled and moves its due time; cancelling stops it.
    Advance(16);
    ASSERT_TRUE(Arm(t, 5));
    Advance(4);
    EXPECT_EQ(0, Fired(t));
    Advance(1);
    EXPECT_EQ(1, Fired(t));
    ASSERT_TRUE(Arm(t, 5, 5));
    ASSERT_TRUE(CancelWaitableTimer(t));
    Advance(50);
    EXPECT_EQ(0, Fired(t));

    // An absolute due time counts 100 ns units of platform time; a manual-reset timer stays signalled.
    HANDLE m = CreateWaitableTimer(nullptr, TRUE, nullptr);
    LARGE_INTEGER due;
    due.QuadPart = (int64_t)(plat_ClockNowNs() + 20 * kMsInNs) / 100;
    ASSERT_TRUE(SetWaitableTimer(m, &due, 0, nullptr, nullptr, FALSE));
    Advance(19);
    EXPECT_EQ(0, Fired(m));
    Advance(1);
    EXPECT_EQ(1, Fired(m));
    EXPECT_EQ(1, Fired(m));

    int completion;
    EXPECT_FALSE(SetWaitableTimer(m, &due, -1, nullptr, nullptr, FALSE));
    EXPECT_FALSE(SetWaitableTimer(m, &due, 0, &completion, nullptr, FALSE));
    EXPECT_TRUE(CloseHandle(t));
    EXPECT_TRUE(CloseHandle(m));
    EXPECT_FALSE(CloseHandle(m));
    EXPECT_EQ(WAIT_FAILED, WaitForSingleObject(m, 0));
}

TEST_F(ManualClock, RearmFromAnotherThreadMovesTheWaitersDeadline)
{
    struct Ctx
    {
        HANDLE timer;
        uint64_t wokeAt = 0;
        DWORD result = WAIT_FAILED;
    } ctx;
    ctx.timer = CreateWaitableTimer(nullptr, FALSE, "io tick");
    ASSERT_TRUE(Arm(ctx.timer, 16));
    HANDLE waiter = Start(
        [](void* p)
        {
            Ctx* c = (Ctx*)p;
            c->result = WaitForSingleObject(c->timer, INFINITE);
            c->wokeAt = plat_ClockNowNs();
        },
        &ctx, "waiter");
    Advance(0);
    EXPECT_NE(std::string::npos, Describe(waiter).find("waiting for timer \"io tick\"")) << Describe(waiter);
    ASSERT_TRUE(Arm(ctx.timer, 40));
    Advance(16);
    EXPECT_EQ(0u, ctx.wokeAt) << "the old deadline no longer holds";
    Advance(24);
    EXPECT_EQ(WAIT_OBJECT_0, ctx.result);
    EXPECT_EQ(40 * kMsInNs, ctx.wokeAt);
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(waiter, 0));
    CloseHandle(waiter);
    CloseHandle(ctx.timer);
}

TEST_F(ManualClock, EventsReleaseWaitersAndWaitsTimeOut)
{
    struct
    {
        BOOL manual;
        DWORD secondWait;
    } kinds[] = {{FALSE, WAIT_TIMEOUT}, {TRUE, WAIT_OBJECT_0}};
    for (const auto& k : kinds)
    {
        HANDLE e = CreateEvent(nullptr, k.manual, FALSE, nullptr);
        EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(e, 0));
        SetEvent(e);
        EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(e, 0));
        EXPECT_EQ(k.secondWait, WaitForSingleObject(e, 0)) << "manual reset " << k.manual;
        ResetEvent(e);
        EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(e, 0));
        CloseHandle(e);
        e = CreateEvent(nullptr, k.manual, TRUE, nullptr);
        EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(e, 0)) << "created signalled";
        CloseHandle(e);
    }

    // Two waiters with a 50 ms time-out: a set of an auto-reset event releases one of them, the other
    // times out exactly at its deadline; a set of a manual-reset event releases both.
    struct Waiter
    {
        HANDLE event;
        DWORD result = WAIT_FAILED;
        uint64_t at = 0;
    };
    for (BOOL manual : {FALSE, TRUE})
    {
        HANDLE e = CreateEvent(nullptr, manual, FALSE, "go");
        uint64_t t0 = plat_ClockNowNs();
        Waiter w[2] = {{e}, {e}};
        HANDLE h[2];
        for (int i = 0; i < 2; i++)
            h[i] = Start(
                [](void* p)
                {
                    Waiter* w = (Waiter*)p;
                    w->result = WaitForSingleObject(w->event, 50);
                    w->at = plat_ClockNowNs();
                },
                &w[i], "waiter");
        Advance(10);
        SetEvent(e);
        Advance(0);
        int released = (w[0].result == WAIT_OBJECT_0) + (w[1].result == WAIT_OBJECT_0);
        EXPECT_EQ(manual ? 2 : 1, released);
        Advance(39);
        EXPECT_EQ(manual ? 2 : 1, (w[0].at != 0) + (w[1].at != 0)) << "nobody times out early";
        Advance(1);
        for (int i = 0; i < 2; i++)
        {
            EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(h[i], 0))
                << "a thread handle is signalled at its end " << Describe(h[i]) << " " << w[i].result
                << " i=" << i;
            if (w[i].result == WAIT_TIMEOUT)
                EXPECT_EQ(t0 + 50 * kMsInNs, w[i].at);
            else
                EXPECT_EQ(t0 + 10 * kMsInNs, w[i].at);
            CloseHandle(h[i]);
        }
        CloseHandle(e);
    }
    EXPECT_EQ(WAIT_FAILED, WaitForSingleObject(nullptr, 0));
}

TEST_F(ManualClock, CriticalSectionIsReentrantAndExcludesOtherThreads)
{
    struct Ctx
    {
        CRITICAL_SECTION cs;
        int entered = 0;
        BOOL tried = TRUE;
    } ctx;
    InitializeCriticalSection(&ctx.cs);
    EnterCriticalSection(&ctx.cs);
    EnterCriticalSection(&ctx.cs);
    EXPECT_TRUE(TryEnterCriticalSection(&ctx.cs)) << "the owner enters again";
    LeaveCriticalSection(&ctx.cs);
    HANDLE trier =
        Start([](void* p) { ((Ctx*)p)->tried = TryEnterCriticalSection(&((Ctx*)p)->cs); }, &ctx, "trier");
    HANDLE enterer = Start(
        [](void* p)
        {
            Ctx* c = (Ctx*)p;
            EnterCriticalSection(&c->cs);
            c->entered++;
            LeaveCriticalSection(&c->cs);
        },
        &ctx, "enterer");
    Advance(0);
    EXPECT_FALSE(ctx.tried);
    EXPECT_EQ(0, ctx.entered);
    EXPECT_NE(std::string::npos, Describe(enterer).find("waiting for critical section")) << Describe(enterer);
    LeaveCriticalSection(&ctx.cs);
    Advance(0);
    EXPECT_EQ(0, ctx.entered) << "still held once";
    LeaveCriticalSection(&ctx.cs);
    Advance(0);
    EXPECT_EQ(1, ctx.entered);
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(enterer, 0));
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(trier, 0));
    CloseHandle(trier);
    CloseHandle(enterer);
    DeleteCriticalSection(&ctx.cs);

    CRITICAL_SECTION zeroed = {};
    EnterCriticalSection(&zeroed);
    LeaveCriticalSection(&zeroed);
    DeleteCriticalSection(&zeroed);
}

// A section initialised late, while another thread holds it (made by its first use or an earlier call),
// keeps its lock: the holder still excludes everyone else.
TEST_F(ManualClock, InitialisingASectionThatExistsKeepsItsLock)
{
    struct Ctx
    {
        CRITICAL_SECTION cs;
        BOOL tried = TRUE;
    };
    for (bool firstUse : {true, false})
    {
        Ctx ctx;
        if (firstUse)
            ctx.cs = CRITICAL_SECTION{};
        else
            InitializeCriticalSection(&ctx.cs);
        EnterCriticalSection(&ctx.cs);
        InitializeCriticalSection(&ctx.cs);
        HANDLE trier =
            Start([](void* p) { ((Ctx*)p)->tried = TryEnterCriticalSection(&((Ctx*)p)->cs); }, &ctx, "trier");
        Advance(0);
        EXPECT_FALSE(ctx.tried) << firstUse;
        LeaveCriticalSection(&ctx.cs);
        EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(trier, 0));
        CloseHandle(trier);
        DeleteCriticalSection(&ctx.cs);

        // Once deleted, the section is made anew.
        InitializeCriticalSection(&ctx.cs);
        EXPECT_TRUE(TryEnterCriticalSection(&ctx.cs));
        LeaveCriticalSection(&ctx.cs);
        DeleteCriticalSection(&ctx.cs);
    }
}

TEST_F(RealClock, CriticalSectionKeepsThreadsApart)
{
    struct Ctx
    {
        CRITICAL_SECTION cs;
        int counter = 0; // deliberately plain: only the critical section protects it
    } ctx;
    InitializeCriticalSection(&ctx.cs);
    HANDLE h[4];
    for (HANDLE& t : h)
        t = (HANDLE)_beginthread(
            [](void* p)
            {
                Ctx* c = (Ctx*)p;
                for (int i = 0; i < 2000; i++)
                {
                    EnterCriticalSection(&c->cs);
                    EnterCriticalSection(&c->cs);
                    int v = c->counter;
                    if (i % 100 == 0)
                        Sleep(0);
                    c->counter = v + 1;
                    LeaveCriticalSection(&c->cs);
                    LeaveCriticalSection(&c->cs);
                }
            },
            0, &ctx);
    for (HANDLE t : h)
    {
        EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(t, INFINITE));
        CloseHandle(t);
    }
    EXPECT_EQ(8000, ctx.counter);
    DeleteCriticalSection(&ctx.cs);
}

// A thread waiting for a timer sleeps until the timer's due time: armed again for sooner, or set going while
// the thread waits, the timer wakes it at the new time, and a waiter for an event wakes when it is set.
TEST_F(RealClock, AWaiterWakesWhenItsTimerIsArmedSoonerOrItsEventSet)
{
    struct Ctx
    {
        HANDLE timer;
        HANDLE event;
        std::atomic<int> phase{0};
    } ctx;
    ctx.timer = CreateWaitableTimer(nullptr, FALSE, nullptr);
    ctx.event = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    ASSERT_TRUE(Arm(ctx.timer, 600000)); // ten minutes
    HANDLE waiter = (HANDLE)_beginthread(
        [](void* arg)
        {
            Ctx* c = (Ctx*)arg;
            c->phase = 1;
            WaitForSingleObject(c->timer, INFINITE); // armed sooner below
            c->phase = 2;
            WaitForSingleObject(c->timer, INFINITE); // not armed: set going below
            c->phase = 3;
            WaitForSingleObject(c->event, INFINITE);
            c->phase = 4;
        },
        0, &ctx);
    ASSERT_NE((HANDLE)-1, waiter);
    // Whether the waiter reached the phase; it gets far longer than a wake-up takes, far less than ten
    // minutes.
    auto reached = [&ctx](int phase)
    {
        for (int ms = 0; ms < 30000 && ctx.phase.load() < phase; ms++)
            Sleep(1);
        Sleep(20); // asleep in its next wait
        return ctx.phase.load() >= phase;
    };
    ASSERT_TRUE(reached(1));
    ASSERT_TRUE(Arm(ctx.timer, 1));
    ASSERT_TRUE(reached(2)) << "the timer armed sooner woke its waiter";
    ASSERT_TRUE(Arm(ctx.timer, 1));
    ASSERT_TRUE(reached(3)) << "the timer set going woke its waiter";
    SetEvent(ctx.event);
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(waiter, 60000));
    EXPECT_EQ(4, ctx.phase.load());
    CloseHandle(waiter);
    CloseHandle(ctx.timer);
    CloseHandle(ctx.event);
}

TEST_F(RealClock, SleepsAndTimeOutsLastAtLeastTheirTime)
{
    using Clock = std::chrono::steady_clock;
    HANDLE e = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    auto t0 = Clock::now();
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(e, 20));
    auto t1 = Clock::now();
    Sleep(10);
    auto t2 = Clock::now();
    EXPECT_GE(t1 - t0, std::chrono::milliseconds(20));
    EXPECT_GE(t2 - t1, std::chrono::milliseconds(10));
    HANDLE timer = CreateWaitableTimer(nullptr, FALSE, nullptr);
    ASSERT_TRUE(Arm(timer, 15));
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(timer, INFINITE));
    EXPECT_GE(Clock::now() - t2, std::chrono::milliseconds(15));
    CloseHandle(timer);
    CloseHandle(e);
}

// A frame's wait for a time-stamp reading sleeps through all but its end: 60 ms waited by spinning on the
// counter after the goal is given take the processor for a few milliseconds, not the whole wait, and the
// wait still ends on the reading asked for.
TEST_F(RealClock, AWaitForATimeStampSleepsThroughAllButItsEnd)
{
    timespec cpu0, cpu1;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu0);
    const uint64_t goal = plat_ReadTimeStamp() + PLAT_TIMESTAMP_HZ * 60 / 1000;
    plat_TimeStampWaitGoal(goal);
    uint64_t stamp = plat_ReadTimeStamp();
    while (stamp < goal)
        stamp = plat_ReadTimeStamp();
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu1);
    const double cpuMs = (cpu1.tv_sec - cpu0.tv_sec) * 1e3 + (cpu1.tv_nsec - cpu0.tv_nsec) / 1e6;
    EXPECT_LT(cpuMs, 30.0);
    EXPECT_GE(stamp, goal);
}

TEST_F(RealClock, ThreadsKeepFullNamesStacksAndPriorities)
{
    struct Ctx
    {
        unsigned idSeen = 0;
        size_t stack = 0;
        char hostName[32] = {};
        int priority = 0;
        bool pastEnd = false;
    } ctx;
    unsigned id = 0;
    // A thread asking for 8,096 bytes of stack runs on a stack the host accepts and can use 32 KB of it.
    HANDLE h = (HANDLE)_beginthreadex(
        nullptr, 8096,
        [](void* p) -> unsigned
        {
            Ctx* c = (Ctx*)p;
            c->idSeen = GetCurrentThreadId();
            pthread_attr_t attr;
            pthread_getattr_np(pthread_self(), &attr);
            pthread_attr_getstacksize(&attr, &c->stack);
            pthread_attr_destroy(&attr);
            volatile char big[32 * 1024];
            for (size_t i = 0; i < sizeof big; i += 512)
                big[i] = (char)i;
            if (FILE* f = fopen("/proc/thread-self/comm", "r"))
            {
                if (!fgets(c->hostName, sizeof c->hostName, f))
                    c->hostName[0] = 0;
                fclose(f);
            }
            c->priority = GetThreadPriority(GetCurrentThread());
            _endthread();
            c->pastEnd = true;
            return 7;
        },
        &ctx, CREATE_SUSPENDED, &id);
    ASSERT_NE((HANDLE)-1, h);
    plat_SetThreadName(h, "_ClIoTimerCallback");
    EXPECT_TRUE(SetThreadPriority(h, THREAD_PRIORITY_TIME_CRITICAL));
    EXPECT_FALSE(SetThreadPriority(h, 7));
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(h, 20)) << "held until resumed";
    EXPECT_EQ(1u, ResumeThread(h));
    EXPECT_EQ(0u, ResumeThread(h));
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(h, INFINITE));
    EXPECT_EQ(id, ctx.idSeen);
    EXPECT_GE(ctx.stack, (size_t)PTHREAD_STACK_MIN);
    EXPECT_STREQ("_ClIoTimerCallb\n", ctx.hostName) << "the host keeps 15 characters";
    EXPECT_EQ(THREAD_PRIORITY_TIME_CRITICAL, ctx.priority);
    EXPECT_FALSE(ctx.pastEnd) << "_endthread ends the thread";
    EXPECT_STREQ("_ClIoTimerCallback", plat_GetThreadName(h)) << "the handle outlives the thread";
    EXPECT_EQ("_ClIoTimerCallback: ended", Describe(h));
    EXPECT_EQ(THREAD_PRIORITY_NORMAL, GetThreadPriority(GetCurrentThread()));
    EXPECT_TRUE(CloseHandle(h));
    EXPECT_EQ(THREAD_PRIORITY_ERROR_RETURN, GetThreadPriority(h));
    EXPECT_STREQ("", plat_GetThreadName(h));
    EXPECT_EQ((uintptr_t)-1, _beginthread(nullptr, 0, nullptr));
}

TEST_F(ManualClock, InfiniteSleepAndHaltEndAtPowerOff)
{
    struct Ctx
    {
        bool woke = false;
        bool halted = false;
    } ctx;
    HANDLE sleeper = Start(
        [](void* p)
        {
            Sleep(INFINITE);
            ((Ctx*)p)->woke = true;
        },
        &ctx, "sleeper");
    HANDLE halter = Start(
        [](void* p)
        {
            try
            {
                plat_Halt("cabinet stays down");
            }
            catch (const PlatHalt_s& h)
            {
                ((Ctx*)p)->halted = strcmp(h.pszReason, "cabinet stays down") == 0;
            }
        },
        &ctx, "halter");
    Advance(24ull * 3600 * 1000);
    EXPECT_FALSE(ctx.woke);
    EXPECT_TRUE(ctx.halted) << "with plat_SetHaltThrows(1) plat_Halt throws";
    EXPECT_FALSE(plat_PowerOffRequested());
    plat_RequestPowerOff();
    Advance(0);
    EXPECT_TRUE(plat_PowerOffRequested());
    EXPECT_TRUE(ctx.woke);
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(sleeper, 0));
    Sleep(INFINITE); // returns at once after power-off
    CloseHandle(sleeper);
    CloseHandle(halter);
}

// The reset line, as a board's watchdog pulls it: a power-off after which the program starts again; not once
// a power-off is under way (the watchdog of a board whose host powers off fires as the host's threads stop).
TEST_F(ManualClock, AResetIsAPowerOffThatStartsAgainUnlessAPowerOffCameFirst)
{
    EXPECT_FALSE(plat_ResetRequested());
    plat_RequestReset();
    EXPECT_TRUE(plat_PowerOffRequested());
    EXPECT_TRUE(plat_ResetRequested());
    Sleep(INFINITE); // returns at once: powered off
    plat_ClockInit(PLATCLOCK_MANUAL);
    EXPECT_FALSE(plat_ResetRequested()) << "cleared with the power-off";
    EXPECT_FALSE(plat_PowerOffRequested());
    plat_RequestPowerOff();
    plat_RequestReset();
    EXPECT_FALSE(plat_ResetRequested()) << "a power-off stays one";
    EXPECT_TRUE(plat_PowerOffRequested());
}

TEST_F(ManualClock, ClocksCountPlatformTime)
{
    LARGE_INTEGER f, c;
    ASSERT_TRUE(QueryPerformanceFrequency(&f));
    EXPECT_EQ(1193182, f.QuadPart);
    EXPECT_EQ(0u, GetTickCount());
    Advance(1000);
    QueryPerformanceCounter(&c);
    EXPECT_EQ(1193182, c.QuadPart);
    EXPECT_EQ(1000u, GetTickCount());
    EXPECT_EQ(PLAT_TIMESTAMP_HZ, plat_ReadTimeStamp());
    // 50 days: the tick count wraps at 2^32 ms, the counters do not overflow.
    Advance(50ull * 86400 * 1000);
    QueryPerformanceCounter(&c);
    EXPECT_EQ(4320001ll * 1193182, c.QuadPart);
    EXPECT_EQ((DWORD)(4320001000ull - 4294967296ull), GetTickCount());
    EXPECT_EQ(4320001ull * PLAT_TIMESTAMP_HZ, plat_ReadTimeStamp());
    EXPECT_EQ(PLATCLOCK_MANUAL, plat_ClockMode());
}
