// Tests of the simulated scheduler.
//
// The simulated scheduler: a three-thread scenario is exact, deterministic and fast; stuck runs are reported;
// busy-wait steps follow their rule exactly; each thread keeps its own floating-point modes, errno and stack;
// a run's service threads end with it.
#include "platform/clock/clock.h"
#include "platform/ets/ets.h"
#include "platform/sys/sys.h"
#include "platform/win32/win32.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cfenv>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

namespace
{
constexpr uint64_t kMs = 1000000;
constexpr uint64_t kRunNs = 180000 * kMs; // three minutes
constexpr uint64_t kFrameNs = 1000000000 / 30;

// Three threads for three simulated minutes:
// - "ticker" waits on a 16 ms periodic timer and sets the "mail" event every tenth tick;
// - "mailer" waits for the mail with a 100 ms time-out, and now and then re-arms the ticker's timer;
// - "frames" sleeps most of each 1/30 s frame and busy-waits the rest on the performance counter.
struct Scenario_s
{
    HANDLE timer;
    HANDLE mail;
    std::vector<std::string> log;
    std::vector<uint64_t> tickTimes;
    std::vector<uint64_t> frameLate; // how far each frame's busy-wait overshot its goal
    int mails = 0;
    int timeouts = 0;
    std::string trace;
    int switches = 0;
};

void Note(Scenario_s* s, const char* what)
{
    s->log.push_back(std::to_string(plat_ClockNowNs()) + " " + what);
}

void Ticker(void* p)
{
    Scenario_s* s = (Scenario_s*)p;
    for (;;)
    {
        WaitForSingleObject(s->timer, INFINITE);
        uint64_t now = plat_ClockNowNs();
        s->tickTimes.push_back(now);
        if (now >= kRunNs)
            break;
        if (s->tickTimes.size() % 10 == 0)
            SetEvent(s->mail);
    }
    SetEvent(s->mail);
}

void Mailer(void* p)
{
    Scenario_s* s = (Scenario_s*)p;
    while (plat_ClockNowNs() < kRunNs)
    {
        if (WaitForSingleObject(s->mail, 100) != WAIT_OBJECT_0)
        {
            s->timeouts++;
            continue;
        }
        if (++s->mails % 50 == 0)
        {
            // Just after a tick, re-arm on the same beat: the ticker's deadline is set anew, its ticks
            // stay 16 ms apart.
            LARGE_INTEGER due;
            due.QuadPart = -(int64_t)(16 * kMs - plat_ClockNowNs() % (16 * kMs)) / 100;
            SetWaitableTimer(s->timer, &due, 16, nullptr, nullptr, FALSE);
            Note(s, "re-armed");
        }
    }
}

void Frames(void* p)
{
    Scenario_s* s = (Scenario_s*)p;
    LARGE_INTEGER freq, now;
    QueryPerformanceFrequency(&freq);
    for (uint64_t frame = 1; frame * kFrameNs <= kRunNs; frame++)
    {
        Sleep(25);
        int64_t goal = (int64_t)(frame * kFrameNs / 1000) * freq.QuadPart / 1000000;
        do
            QueryPerformanceCounter(&now);
        while (now.QuadPart < goal);
        s->frameLate.push_back((uint64_t)(now.QuadPart - goal));
    }
    Note(s, "frames done");
}

void Trace(void* ctx, uint64_t ns, const char* thread)
{
    Scenario_s* s = (Scenario_s*)ctx;
    s->switches++;
    if (s->switches % 97 == 0) // a sample keeps the trace small but still covers the whole run
        s->trace += std::to_string(ns) + " " + thread + "\n";
}

void RunScenario(void* p)
{
    Scenario_s* s = (Scenario_s*)p;
    s->timer = CreateWaitableTimer(nullptr, FALSE, "tick");
    s->mail = CreateEvent(nullptr, FALSE, FALSE, "mail");
    LARGE_INTEGER due;
    due.QuadPart = -(int64_t)(16 * kMs / 100);
    SetWaitableTimer(s->timer, &due, 16, nullptr, nullptr, FALSE);
    HANDLE h[3];
    h[0] = (HANDLE)_beginthread(Ticker, 8096, s);
    h[1] = (HANDLE)_beginthread(Mailer, 0, s);
    h[2] = (HANDLE)_beginthread(Frames, 0, s);
    plat_SetThreadName(h[0], "ticker");
    plat_SetThreadName(h[1], "mailer");
    plat_SetThreadName(h[2], "frames");
    for (HANDLE t : h)
    {
        WaitForSingleObject(t, INFINITE);
        CloseHandle(t);
    }
    Note(s, "all ended");
    CloseHandle(s->timer);
    CloseHandle(s->mail);
}
} // namespace

TEST(SimScheduler, ThreeThreadScenarioIsExactDeterministicAndFast)
{
    plat_ClockInit(PLATCLOCK_MANUAL);
    Scenario_s runs[2];
    for (Scenario_s& s : runs)
    {
        plat_SimSetTrace(Trace, &s);
        auto t0 = std::chrono::steady_clock::now();
        ASSERT_EQ(0, plat_SimRun(RunScenario, &s));
        auto hostMs =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0);
        plat_SimSetTrace(nullptr, nullptr);
        // Far faster than real time, with a margin for slow and instrumented builds.
        EXPECT_LT(hostMs.count(), 60000) << "three simulated minutes took " << hostMs.count() << " ms";
    }
    EXPECT_EQ(PLATCLOCK_MANUAL, plat_ClockMode()) << "plat_SimRun gives the clock back";
    Scenario_s& s = runs[0];
    EXPECT_EQ(runs[0].log, runs[1].log);
    EXPECT_EQ(runs[0].trace, runs[1].trace);
    EXPECT_EQ(runs[0].switches, runs[1].switches);
    EXPECT_EQ(runs[0].tickTimes, runs[1].tickTimes);
    EXPECT_GT(s.switches, 1000);

    // Every tick came exactly on the 16 ms beat: busy-waits never ran past the ticker's deadline.
    ASSERT_EQ(kRunNs / (16 * kMs), s.tickTimes.size());
    for (size_t i = 0; i < s.tickTimes.size(); i++)
        ASSERT_EQ((i + 1) * 16 * kMs, s.tickTimes[i]) << "tick " << i;
    // Every frame's busy-wait ended within one counter tick plus the 1 ms largest busy-wait step.
    ASSERT_EQ(kRunNs / kFrameNs, s.frameLate.size());
    for (uint64_t late : s.frameLate)
        ASSERT_LE(late, 1193u + 1);
    EXPECT_EQ((int)s.tickTimes.size() / 10, s.mails) << "one mail per ten ticks, and the last";
    EXPECT_GT(s.timeouts, 0);
    EXPECT_NE(s.log.end(), std::find(s.log.begin(), s.log.end(), std::to_string(kRunNs) + " frames done"));
}

TEST(SimScheduler, StuckRunIsReportedWithEveryThreadsState)
{
    // A lock-order deadlock: alpha holds A and wants B, beta holds B and wants A.
    struct Locks
    {
        CRITICAL_SECTION a, b;
        HANDLE alpha, beta;
    } locks;
    InitializeCriticalSection(&locks.a);
    InitializeCriticalSection(&locks.b);
    plat_SetHaltThrows(1);
    testing::internal::CaptureStderr();
    int rc = plat_SimRun(
        [](void* p)
        {
            Locks* l = (Locks*)p;
            l->alpha = (HANDLE)_beginthread(
                [](void* p)
                {
                    Locks* l = (Locks*)p;
                    EnterCriticalSection(&l->a);
                    Sleep(5);
                    EnterCriticalSection(&l->b);
                },
                0, l);
            l->beta = (HANDLE)_beginthread(
                [](void* p)
                {
                    Locks* l = (Locks*)p;
                    EnterCriticalSection(&l->b);
                    Sleep(5);
                    EnterCriticalSection(&l->a);
                },
                0, l);
            plat_SetThreadName(l->alpha, "alpha");
            plat_SetThreadName(l->beta, "beta");
            WaitForSingleObject(l->alpha, INFINITE);
        },
        &locks);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(-1, rc);
    EXPECT_NE(std::string::npos, err.find("stuck at 0.005000 s")) << err;
    EXPECT_NE(std::string::npos, err.find("alpha: waiting for critical section (held by beta), no time-out"))
        << err;
    EXPECT_NE(std::string::npos, err.find("beta: waiting for critical section (held by alpha), no time-out"))
        << err;
    EXPECT_NE(std::string::npos, err.find("waiting for thread \"alpha\", no time-out")) << err;
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(locks.alpha, 0)) << "the stuck threads were unwound";
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(locks.beta, 0));
    CloseHandle(locks.alpha);
    CloseHandle(locks.beta);
}

namespace
{
// The clock read by a lone busy-waiter: 0, then steps of 1 us doubling up to 100 us, never past the deadline
// of another thread, which runs there; with interrupts disabled time passes every deadline.
struct BusyWait_s
{
    bool bInterruptsOff;
    std::vector<uint64_t> readsUs;
    uint64_t goalUs = 0; // a busy-wait goal said before the reads (0: none)
};

void _BusyWaitScenario(void* arg)
{
    BusyWait_s* b = (BusyWait_s*)arg;
    // An alarm thread sleeps until 1 ms and again until 2 ms.
    HANDLE alarm = (HANDLE)_beginthread(
        [](void*)
        {
            Sleep(1);
            Sleep(1);
        },
        0, nullptr);
    int previous = b->bInterruptsOff ? plat_IrqDisable() : 0;
    if (b->goalUs)
        plat_TimeStampWaitGoal(b->goalUs * (PLAT_TIMESTAMP_HZ / 1000000));
    for (int i = 0; i < 22; i++)
        b->readsUs.push_back(plat_ClockNowNs() / 1000);
    if (b->bInterruptsOff)
        plat_IrqRestore(previous);
    WaitForSingleObject(alarm, INFINITE);
    CloseHandle(alarm);
}
} // namespace

TEST(SimScheduler, BusyWaitStepsGrowAndStopAtEveryOtherThreadsDeadline)
{
    const std::vector<uint64_t> ramp = {0, 1, 3, 7, 15, 31, 63, 127, 227, 327, 427, 527, 627, 727, 827, 927};
    struct Case
    {
        const char* what;
        bool bInterruptsOff;
        std::vector<uint64_t> tail; // after the ramp
    } cases[] = {
        {"interrupts on", false, {1000, 1100, 1200, 1300, 1400, 1500}},
        {"interrupts off", true, {1027, 1127, 1227, 1327, 1427, 1527}},
    };
    for (const Case& c : cases)
    {
        BusyWait_s b = {c.bInterruptsOff, {}};
        ASSERT_EQ(0, plat_SimRun(_BusyWaitScenario, &b)) << c.what;
        std::vector<uint64_t> expected = ramp;
        expected.insert(expected.end(), c.tail.begin(), c.tail.end());
        EXPECT_EQ(expected, b.readsUs) << c.what;
    }
}

// A goal saves the reads below it and nothing else: the reads land where the growing steps would have
// brought them, every other thread's deadline included.
TEST(SimScheduler, ABusyWaitGoalSkipsTheReadsBelowItAndLandsWhereSteppingWould)
{
    struct Case
    {
        const char* what;
        bool bInterruptsOff;
        uint64_t goalUs;
        std::vector<uint64_t> firstReadsUs;
    } cases[] = {
        {"before the alarm", false, 700, {0, 727, 827, 927, 1000}},
        {"past the alarm", false, 1500, {0, 1000, 1500, 1600, 1700}},
        {"past both alarms", false, 2300, {0, 1000, 2000, 2300, 2400}},
        {"on a step", false, 127, {0, 127, 227, 327, 427}},
        {"interrupts off", true, 1500, {0, 1527, 1627, 1727, 1827}},
    };
    for (const Case& c : cases)
    {
        BusyWait_s b = {c.bInterruptsOff, {}, c.goalUs};
        ASSERT_EQ(0, plat_SimRun(_BusyWaitScenario, &b)) << c.what;
        ASSERT_GE(b.readsUs.size(), c.firstReadsUs.size());
        EXPECT_EQ(c.firstReadsUs, std::vector<uint64_t>(b.readsUs.begin(), b.readsUs.begin() + 5)) << c.what;
    }
}

namespace
{
struct ThreadState_s
{
    int round = 0;
    int errnoSeen = 0;
    uint32_t third = 0; // the bits of 1.0f / 3.0f as the thread's rounding computes it
    bool bUsedStack = false;
};

struct OwnState_s
{
    ThreadState_s nearest, towardZero, first;
};

uint32_t _Third()
{
    volatile float one = 1.0f, three = 3.0f;
    float q = one / three;
    uint32_t bits;
    memcpy(&bits, &q, sizeof bits);
    return bits;
}

// Sets errno, lets the other threads run (they set theirs), then notes what it finds.
void _Note(ThreadState_s* s, int err)
{
    errno = err;
    Sleep(1);
    s->round = fegetround();
    s->errnoSeen = errno;
    s->third = _Third();
}

void _OwnStateScenario(void* arg)
{
    OwnState_s* o = (OwnState_s*)arg;
    // Started while the first thread rounds to nearest, with a small stack that still holds 32 KB.
    HANDLE nearest = (HANDLE)_beginthreadex(
        nullptr, 8096,
        [](void* p) -> unsigned
        {
            ThreadState_s* s = (ThreadState_s*)p;
            volatile char big[32 * 1024];
            for (size_t i = 0; i < sizeof big; i += 512)
                big[i] = (char)i;
            s->bUsedStack = big[512] == (char)512;
            _Note(s, ERANGE);
            _endthread();
            return 1;
        },
        &o->nearest, CREATE_SUSPENDED, nullptr);
    fesetround(FE_TOWARDZERO);
    // Started after: it inherits rounding toward zero, as a host thread does; 400 KB of a 512 KB stack.
    HANDLE towardZero = (HANDLE)_beginthread(
        [](void* p)
        {
            ThreadState_s* s = (ThreadState_s*)p;
            volatile char big[400 * 1024];
            for (size_t i = 0; i < sizeof big; i += 4096)
                big[i] = (char)(i >> 12);
            s->bUsedStack = big[4096] == 1;
            _Note(s, EILSEQ);
        },
        512 * 1024, &o->towardZero);
    ResumeThread(nearest);
    _Note(&o->first, EDOM);
    o->first.bUsedStack = true;
    fesetround(FE_TONEAREST);
    for (HANDLE h : {nearest, towardZero})
    {
        WaitForSingleObject(h, INFINITE);
        CloseHandle(h);
    }
}
} // namespace

TEST(SimScheduler, EachThreadKeepsItsOwnRoundingErrnoAndStack)
{
    OwnState_s o;
    ASSERT_EQ(0, plat_SimRun(_OwnStateScenario, &o));
    const uint32_t thirdNearest = 0x3EAAAAABu, thirdTowardZero = 0x3EAAAAAAu;
    struct Case
    {
        const char* what;
        const ThreadState_s& seen;
        int round, err;
        uint32_t third;
    } cases[] = {
        {"first thread", o.first, FE_TOWARDZERO, EDOM, thirdTowardZero},
        {"started rounding to nearest", o.nearest, FE_TONEAREST, ERANGE, thirdNearest},
        {"started rounding toward zero", o.towardZero, FE_TOWARDZERO, EILSEQ, thirdTowardZero},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.round, c.seen.round) << c.what;
        EXPECT_EQ(c.err, c.seen.errnoSeen) << c.what;
        EXPECT_EQ(c.third, c.seen.third) << c.what;
        EXPECT_TRUE(c.seen.bUsedStack) << c.what;
    }
    EXPECT_EQ(FE_TONEAREST, fegetround());
}

namespace
{
int g_nDelivered = 0;

void _CountingSchedHandler()
{
    g_nDelivered++;
    plat_IrqDeassert(5);
    EtsPicEOI(5);
}
} // namespace

// The interrupt thread of a simulated run ends with the run (the handler stays installed); the next run
// starts its own, which delivers again.
TEST(SimScheduler, AServiceThreadEndsWithItsRunAndTheNextRunStartsItsOwn)
{
    plat_IrqReset();
    g_nDelivered = 0;
    for (int run = 1; run <= 2; run++)
    {
        ASSERT_EQ(0, plat_SimRun(
                         [](void*)
                         {
                             EtsSetInterruptHandler(plat_IrqVector(5), _CountingSchedHandler);
                             EtsPicEnable(5);
                             plat_IrqAssert(5);
                         },
                         nullptr));
        EXPECT_EQ(run, g_nDelivered) << "run " << run;
    }
    plat_IrqReset();
}
