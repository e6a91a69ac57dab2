// The platform's waiting core: thread records, waits, the three clock sources and the simulated scheduler.
#include "platform/clock/kernel.h"

#include "platform/sys/sanitizer.h"
#include "platform/sys/sys.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <linux/futex.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <unordered_set>
#include <thread>
#include <vector>

namespace platk
{
__thread Thread* Kernel_pSelf = nullptr;
std::atomic<Mutex*> Kernel_pIrqLock{nullptr};

namespace
{
constexpr uint64_t kFirstPollStepNs = 1000; // the second read in a row; the first moves nothing
constexpr uint64_t kMaxPollStepNs = 100000; // bounds how far a busy-wait overshoots its goal

struct PowerObject_s : Object
{
    PowerObject_s() : Object("power-off") {}
    bool Signalled(Thread*) override;
};

// Signalled for a thread once every other scheduled thread (service threads aside) has ended.
struct AllEnded_s : Object
{
    AllEnded_s() : Object("the end of every other thread") {}
    bool Signalled(Thread* t) override;
};

struct Kernel_s
{
    KernelLock_s mtx;
    uint64_t nLockSerial = 1; // counts the takings of the kernel lock (busy-wait plans check it)
    std::atomic<int> mode{PLATCLOCK_REAL};
    std::chrono::steady_clock::time_point realBase = std::chrono::steady_clock::now();
    // Manual and simulated time. Simulated time changes under the kernel lock and is read there or by the
    // thread that runs, so the scheduler needs no ordering beyond the lock's.
    std::atomic<uint64_t> virtNs{0};
    std::vector<Thread*> threads; // threads not yet ended, in the order they were started
    int nPlainWaiting = 0;        // threads sleeping on their futex word (none are scheduled)
    std::unordered_set<Object*> handles;
    Thread* pCurrent = nullptr; // simulated: the thread holding the baton
    unsigned lastRegularId = 0; // simulated: the last thread other than the urgent one that ran
    unsigned nextId = 1;
    std::condition_variable_any settleCv;
    std::condition_variable_any endCv;
    Mutex irqLock{"interrupt lock"};
    Object* pIrqWatcher = nullptr;
    PowerObject_s power;
    AllEnded_s allEnded;
    std::atomic<bool> bPowerOff{false};
    std::atomic<bool> bReset{false}; // the power-off is a reset: the program starts again
    std::atomic<bool> bHaltThrows{false};
    int nStuck = 0;
    PlatSimTrace_t pfnTrace = nullptr;
    void* pTraceCtx = nullptr;
    std::vector<Fiber_t> deadStacks; // stacks of fibers that ended, freed once another context runs
    std::atomic<int64_t> calendarBaseMs{0};
    int32_t localOffsetMs = 0;
    std::atomic<unsigned> generation{0};
};

std::atomic<Kernel_s*> Kernel_pKernel{nullptr};

// Never destroyed: detached threads may still wait on it while the program exits.
[[gnu::noinline]] Kernel_s& _MakeKernel()
{
    static Kernel_s* k = new Kernel_s();
    Kernel_pIrqLock.store(&k->irqLock, std::memory_order_release);
    Kernel_pKernel.store(k, std::memory_order_release);
    return *k;
}

inline Kernel_s& K()
{
    Kernel_s* k = Kernel_pKernel.load(std::memory_order_acquire);
    return k ? *k : _MakeKernel();
}

struct ThreadExit_s
{
};

// Marks an adopted thread ended when its host thread finishes.
struct AdoptedGuard_s
{
    Thread* pThread = nullptr;
    ~AdoptedGuard_s();
};

thread_local AdoptedGuard_s t_adopted;
} // namespace

static bool _IsSimulated()
{
    return K().mode.load() == PLATCLOCK_SIMULATED;
}

bool PowerObject_s::Signalled(Thread*)
{
    return K().bPowerOff.load();
}

bool AllEnded_s::Signalled(Thread* t)
{
    for (Thread* u : K().threads)
        if (u != t && u->bScheduled && !u->bDaemon)
            return false;
    return true;
}

bool ResumeGate::Signalled(Thread*)
{
    return !pThread->bSuspended;
}

std::string Mutex::Detail()
{
    Thread* owner = pOwner;
    if (!owner)
        return "";
    return std::string("held by ") +
           (owner->szName[0] ? owner->szName : "thread " + std::to_string(owner->id));
}

[[noreturn]] static void _Fatal(const std::string& text)
{
    fprintf(stderr, "platform: %s\n", text.c_str());
    fflush(stderr);
    abort();
}

static std::string _FormatNs(uint64_t ns)
{
    char buf[48];
    snprintf(buf, sizeof buf, "%llu.%06llu s", (unsigned long long)(ns / 1000000000ull),
             (unsigned long long)(ns % 1000000000ull / 1000ull));
    return buf;
}

static std::string _ThreadName(const Thread* t)
{
    return t->szName[0] ? std::string(t->szName) : "thread " + std::to_string(t->id);
}

void KernelLock_s::_LockContended()
{
    // Marks the lock wanted, and sleeps while it is held; whoever leaves it then wakes one sleeper.
    while (nState.exchange(2, std::memory_order_acquire) != 0)
        syscall(SYS_futex, &nState, FUTEX_WAIT_PRIVATE, 2, nullptr, nullptr, 0);
}

void KernelLock_s::_WakeOne()
{
    syscall(SYS_futex, &nState, FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

Guard Lock()
{
    Guard lk(K().mtx);
    K().nLockSerial++;
    return lk;
}

Thread* Self(Guard&)
{
    if (Kernel_pSelf)
        return Kernel_pSelf;
    Kernel_s& k = K();
    // A host thread has one record. When the thread-local pointer reads empty on a thread that has one (the
    // emulator can hand a thread another thread's thread-local block back after a signal handler), the thread
    // takes its record back: under a second one it could never free a lock it holds, and would wait for
    // itself.
    int tid = (int)syscall(SYS_gettid);
    for (Thread* known : k.threads)
        if (!known->bFiber && known->tid == tid)
        {
            Kernel_pSelf = known;
            return known;
        }
    Thread* t = new Thread();
    t->id = k.nextId++;
    t->tid = tid;
    k.threads.push_back(t);
    k.handles.insert(t);
    Kernel_pSelf = t;
    t_adopted.pThread = t;
    return t;
}

uint64_t NowNs()
{
    Kernel_s& k = K();
    if (k.mode.load() == PLATCLOCK_REAL)
        return (uint64_t)std::chrono::duration_cast<std::chrono::nanoseconds>(
                   std::chrono::steady_clock::now() - k.realBase)
            .count();
    return k.virtNs.load(std::memory_order_relaxed);
}

static uint64_t _EffectiveDeadline(Thread* t)
{
    uint64_t due = t->pWaitObj ? t->pWaitObj->DueNs() : kNever;
    return std::min(t->deadlineNs, due);
}

static void _FreeIfDone(Object* o)
{
    if (o->bClosed && o->nWaiters == 0 && o->Finished())
    {
        K().handles.erase(o);
        delete o;
    }
}

static void _EndSettling(Thread* t)
{
    t->bPolledAtNow = false;
    if (t->bSettling.exchange(false))
        K().settleCv.notify_all();
}

// Simulated: whether what _CanRun last found of the waiting thread t still holds.
static bool _IdleKnown(Thread* t)
{
    return t->bIdleKnown && (!t->pWaitObj || t->pWaitObj->nNotifies == t->nIdleNotifies);
}

// Simulated: whether t could take the baton now.
static bool _CanRun(Guard&, Thread* t)
{
    if (!t->bScheduled)
        return false;
    switch (t->state)
    {
        case TS_READY:
        case TS_POLLING:
            return true;
        case TS_WAITING:
        {
            Kernel_s& k = K();
            // Found unable to run before, its object not notified since, and its time not come: the object
            // would answer as then (a timer signals only at its due time).
            if (_IdleKnown(t) && k.virtNs.load(std::memory_order_relaxed) < t->idleUntilNs)
                return false;
            if (t->bAbandoned || t->bHalted || (t->pWaitObj && t->pWaitObj->Signalled(t)))
                return true;
            uint64_t due = _EffectiveDeadline(t);
            if (k.virtNs.load(std::memory_order_relaxed) >= due)
                return true;
            t->bIdleKnown = true;
            t->nIdleNotifies = t->pWaitObj ? t->pWaitObj->nNotifies : 0;
            t->idleUntilNs = due;
            return false;
        }
        default:
            return false;
    }
}

// Simulated: when a waiting thread wakes by itself, from what _CanRun last found when that still holds.
static uint64_t _WakeDueNs(Thread* t)
{
    return _IdleKnown(t) ? t->idleUntilNs : _EffectiveDeadline(t);
}

// Simulated: another thread that could run (pollers too, or only those that are not busy-waiting).
static bool _OtherCanRun(Guard& lk, Thread* self, bool countPollers)
{
    for (Thread* t : K().threads)
        if (t != self && (countPollers || t->state != TS_POLLING) && _CanRun(lk, t))
            return true;
    return false;
}

// Simulated: the urgent thread first, then the others round the fixed order, starting after the caller
// (after the thread the urgent one interrupted, when the urgent one gives the baton back).
static Thread* _Pick(Guard& lk, Thread* self)
{
    Kernel_s& k = K();
    for (Thread* t : k.threads)
        if (t->bUrgent && _CanRun(lk, t))
            return t;
    unsigned from = self->bUrgent ? k.lastRegularId : self->id + 1;
    for (int pass = 0; pass < 2; pass++)
        for (Thread* t : k.threads)
            if (!t->bUrgent && (pass == 0 ? t->id >= from : t->id < from) && _CanRun(lk, t))
                return t;
    return nullptr;
}

static void _Stuck(Guard& lk)
{
    Kernel_s& k = K();
    k.nStuck++;
    std::string report = "platform: stuck at " + _FormatNs(k.virtNs.load()) +
                         ": no platform thread can run and no time-out is pending\n";
    for (Thread* t : k.threads)
        if (t->bScheduled)
            report += "  " + Describe(lk, t) + "\n";
    fputs(report.c_str(), stderr);
    fflush(stderr);
    bool any = false;
    if (k.bHaltThrows.load())
        for (Thread* t : k.threads)
            if (t->bScheduled && !t->bDaemon && t->state == TS_WAITING)
            {
                t->bHalted = true;
                t->bIdleKnown = false;
                any = true;
            }
    if (!any)
        abort();
}

// Frees the stacks of fibers that ended (the running context is never one of them).
static void _FreeDeadStacks()
{
    for (Fiber_t& f : K().deadStacks)
        fiber_Free(&f);
    K().deadStacks.clear();
}

// Simulated: runs next in place of self, with the kernel lock held across (it passes with the baton);
// returns when a switch comes back to self.
static void _SwitchTo(Thread* self, Thread* next)
{
    Kernel_pSelf = next;
    fiber_Switch(&self->fiber, &next->fiber);
    Kernel_pSelf = self;
    _FreeDeadStacks();
}

// Simulated: self has ended and leaves for good to next: its stack is freed later, its record now
// unless someone still refers to it.
[[noreturn]] static void _Vanish(Guard& lk, Thread* self, Thread* next)
{
    if (!next)
        _Fatal("a fiber that ended has nowhere to go");
    if (self->fiber.pStack)
        K().deadStacks.push_back(self->fiber);
    self->fiber.pStack = nullptr;
    _FreeIfDone(self);
    lk.release(); // the lock stays held: next's own guard owns it from here
    Kernel_pSelf = next;
    fiber_Switch(nullptr, &next->fiber);
    __builtin_unreachable();
}

// Simulated: gives the baton to the next thread that can run (jumping time forward when none can) and,
// unless the caller has ended, waits until the baton comes back.
static void _Schedule(Guard& lk, Thread* self)
{
    Kernel_s& k = K();
    Thread* next;
    for (;;)
    {
        next = _Pick(lk, self);
        if (next)
            break;
        uint64_t due = kNever;
        for (Thread* t : k.threads)
            if (t->bScheduled && t->state == TS_WAITING)
                due = std::min(due, _WakeDueNs(t));
        if (due == kNever)
            _Stuck(lk);
        else if (due > k.virtNs.load(std::memory_order_relaxed))
            k.virtNs.store(due, std::memory_order_relaxed);
        else
            _Fatal("scheduler found a due thread it cannot run");
    }
    if (self->state != TS_POLLING)
    {
        self->pollStepNs = 0;
        self->pollGoalNs = kNever;
    }
    if (!next->bUrgent)
        k.lastRegularId = next->id;
    if (next == self)
        return;
    if (k.pfnTrace)
        k.pfnTrace(k.pTraceCtx, k.virtNs.load(std::memory_order_relaxed), next->szName);
    k.pCurrent = next;
    if (self->state == TS_ENDED)
        _Vanish(lk, self, next);
    _SwitchTo(self, next);
}

static WaitResult_e _WaitSimulated(Guard& lk, Thread* self, Object* obj, uint64_t deadlineNs)
{
    Kernel_s& k = K();
    for (;;)
    {
        if (self->bAbandoned)
            return KWAIT_ABANDONED;
        if (self->bHalted)
        {
            self->bHalted = false;
            throw PlatHalt_s{"stuck"};
        }
        if (obj && obj->Signalled(self))
        {
            obj->Acquire(self);
            return KWAIT_SIGNALLED;
        }
        if (k.virtNs.load(std::memory_order_relaxed) >= deadlineNs)
            return KWAIT_TIMEOUT;
        self->state = TS_WAITING;
        self->pWaitObj = obj;
        self->deadlineNs = deadlineNs;
        self->bIdleKnown = false;
        _Schedule(lk, self);
        self->state = TS_RUNNING;
        self->pWaitObj = nullptr;
    }
}

// Real and manual time: the thread sleeps on its own futex word, without the kernel lock, until another
// thread moves the word on (_WakePlain, under the kernel lock) or, on the real clock, until wakeNs of
// platform time; it may also wake for nothing, and holds the kernel lock again when it returns. One system
// call for the sleep and one for the wake.
static void _SleepPlain(Guard& lk, Thread* self, uint64_t wakeNs)
{
    const uint32_t seq = self->nWakeSeq.load(std::memory_order_relaxed);
    struct timespec at;
    struct timespec* timeout = nullptr;
    if (wakeNs != kNever)
    {
        // The platform's real time counts from realBase on the host's monotonic clock, which the futex's
        // absolute time-outs are measured on.
        const auto base =
            std::chrono::duration_cast<std::chrono::nanoseconds>(K().realBase.time_since_epoch());
        const uint64_t abs = (uint64_t)base.count() + std::min<uint64_t>(wakeNs, INT64_MAX / 2);
        at.tv_sec = (time_t)(abs / 1000000000ull);
        at.tv_nsec = (long)(abs % 1000000000ull);
        timeout = &at;
    }
    lk.unlock();
    syscall(SYS_futex, &self->nWakeSeq, FUTEX_WAIT_BITSET_PRIVATE, seq, timeout, nullptr,
            FUTEX_BITSET_MATCH_ANY);
    lk.lock();
}

// Wakes a thread sleeping in _SleepPlain (or about to: its word has moved on); called under the kernel lock.
static void _WakePlain(Thread* t)
{
    t->nWakeSeq.fetch_add(1, std::memory_order_relaxed);
    syscall(SYS_futex, &t->nWakeSeq, FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

static WaitResult_e _WaitPlain(Guard& lk, Thread* self, Object* obj, uint64_t deadlineNs)
{
    Kernel_s& k = K();
    for (;;)
    {
        if (self->bAbandoned)
            return KWAIT_ABANDONED;
        if (obj && obj->Signalled(self))
        {
            obj->Acquire(self);
            return KWAIT_SIGNALLED;
        }
        if (NowNs() >= deadlineNs)
            return KWAIT_TIMEOUT;
        if (_IsSimulated())
            _Fatal("a thread the simulated clock does not schedule (\"" + _ThreadName(self) +
                   "\") made a blocking call");
        uint64_t wake = std::min(deadlineNs, obj ? obj->DueNs() : kNever);
        self->plainWakeNs = wake;
        self->state = TS_WAITING;
        self->pWaitObj = obj;
        self->deadlineNs = deadlineNs;
        _EndSettling(self);
        k.nPlainWaiting++;
        _SleepPlain(lk, self, k.mode.load() == PLATCLOCK_REAL ? wake : kNever);
        self->nHostWakes++;
        k.nPlainWaiting--;
        self->state = TS_RUNNING;
        self->pWaitObj = nullptr;
    }
}

WaitResult_e Wait(Guard& lk, Thread* self, Object* obj, uint64_t deadlineNs)
{
    struct Waiting_s
    {
        Object* o;
        Thread* t;
        ~Waiting_s()
        {
            t->state = TS_RUNNING;
            t->pWaitObj = nullptr;
            if (o)
            {
                o->nWaiters--;
                _FreeIfDone(o);
            }
        }
    } waiting{obj, self};
    if (obj)
        obj->nWaiters++;
    if (_IsSimulated() && self->bScheduled)
        return _WaitSimulated(lk, self, obj, deadlineNs);
    return _WaitPlain(lk, self, obj, deadlineNs);
}

void Notify(Guard&, Object* obj)
{
    Kernel_s& k = K();
    obj->nNotifies++;
    if (k.nPlainWaiting == 0)
        return; // scheduled threads look at their objects whenever the scheduler picks
    const bool bManual = k.mode.load() == PLATCLOCK_MANUAL;
    for (Thread* t : k.threads)
        if (t->state == TS_WAITING && t->pWaitObj == obj && !t->bScheduled)
        {
            // Real time: a waiter is woken only when it would find something on waking, its object
            // signalled for it or due before the time it sleeps until; waking it for nothing costs a
            // host thread switch, and a line or lock that changes hundreds of times a second (the
            // interrupt lock, freed at every device access) would keep waking the interrupt thread.
            if (!bManual && !t->bAbandoned && !obj->Signalled(t) && obj->DueNs() >= t->plainWakeNs)
                continue;
            if (bManual)
                t->bSettling = true;
            _WakePlain(t);
        }
}

bool Unlock(Guard& lk, Mutex* m, Thread* self, bool all)
{
    if (m->pOwner != self || m->nDepth <= 0)
        return false;
    if (--m->nDepth > 0 && !all)
        return false;
    m->nDepth = 0;
    m->pOwner.store(nullptr, std::memory_order_relaxed);
    Notify(lk, m);
    if (m == &K().irqLock && K().pIrqWatcher)
        Notify(lk, K().pIrqWatcher);
    return true;
}

void Yield(Guard& lk, Thread* self)
{
    if (!_IsSimulated() || !self->bScheduled || self->bAbandoned || !_OtherCanRun(lk, self, true))
        return;
    self->state = TS_READY;
    _Schedule(lk, self);
    self->state = TS_RUNNING;
}

// Simulated: the step of the thread's next busy-wait read, and the row moved on: none for the first read in
// a row, then 1 us doubling up to the longest step.
static uint64_t _NextStep(Thread* self)
{
    uint64_t step = self->pollStepNs;
    self->pollStepNs = step ? std::min(step * 2, kMaxPollStepNs) : kFirstPollStepNs;
    return step;
}

// Simulated: where a busy-wait read that steps by step from now ends. A thread with a goal takes at once
// every further step its reads would have taken until one reached the goal or cap, so that it lands where
// reading on would have brought it, its row moved on as far.
static uint64_t _Reach(Thread* self, uint64_t now, uint64_t step, uint64_t cap)
{
    uint64_t t = now + std::min(step, kNever - now);
    if (step == 0 || self->pollGoalNs == kNever)
        return t;
    const uint64_t stop = std::min(self->pollGoalNs, cap);
    while (t < stop)
    {
        if (self->pollStepNs == kMaxPollStepNs)
        {
            // Steps of the longest length from here on: as many as reach the stop, counted at once.
            uint64_t n = (stop - t + kMaxPollStepNs - 1) / kMaxPollStepNs;
            t = n > (kNever - t) / kMaxPollStepNs ? kNever : t + n * kMaxPollStepNs;
            break;
        }
        step = _NextStep(self);
        t += std::min(step, kNever - t);
    }
    if (std::min(t, cap) >= self->pollGoalNs)
        self->pollGoalNs = kNever;
    return t;
}

void Poll(Guard& lk, Thread* self)
{
    Kernel_s& k = K();
    uint64_t now = k.virtNs.load(std::memory_order_relaxed);
    if (k.mode.load() == PLATCLOCK_MANUAL)
    {
        // Manual time stands still: a thread that polls twice at one time waits for time like a sleeper.
        if (self->bSettling.load() && self->bPolledAtNow && self->polledNs == now)
            _EndSettling(self);
        self->bPolledAtNow = true;
        self->polledNs = now;
        return;
    }
    if (!_IsSimulated() || !self->bScheduled || self->bAbandoned)
        return;
    uint64_t step = _NextStep(self);
    self->planSerial = 0;
    if (k.irqLock.pOwner == self)
    {
        // Interrupts are off: nothing else runs, time simply passes.
        k.virtNs.store(_Reach(self, now, step, kNever), std::memory_order_relaxed);
        self->planSerial = k.nLockSerial;
        self->bPlanIrq = true;
        return;
    }
    // Threads that have work go first; other busy-waiters only get a turn once this read moved time, so
    // that a thread's first read after waking sees its wake time.
    bool yield = _OtherCanRun(lk, self, false);
    if (!yield && step > 0)
    {
        uint64_t cap = kNever;
        for (Thread* t : k.threads)
            if (t != self && t->bScheduled && t->state == TS_WAITING)
                cap = std::min(cap, _WakeDueNs(t));
        uint64_t target = _Reach(self, now, step, cap);
        k.virtNs.store(std::max(now, std::min(target, cap)), std::memory_order_relaxed);
        yield = _OtherCanRun(lk, self, true);
        if (!yield)
        {
            // Until time reaches cap, or something takes the kernel lock, the next steps find the same.
            self->planSerial = k.nLockSerial;
            self->planCapNs = cap;
            self->bPlanIrq = false;
        }
    }
    if (yield)
    {
        self->state = TS_POLLING;
        _Schedule(lk, self);
        self->state = TS_RUNNING;
    }
}

void Preempt(Guard& lk, Thread* self)
{
    if (!_IsSimulated() || !self->bScheduled || self->bUrgent || self->bAbandoned)
        return;
    for (Thread* t : K().threads)
        if (t->bUrgent && _CanRun(lk, t))
        {
            self->state = TS_READY;
            _Schedule(lk, self);
            self->state = TS_RUNNING;
            return;
        }
}

static void _ApplyHostName(Thread* t)
{
    if (!t->tid || t->state == TS_ENDED)
        return;
    char path[64];
    snprintf(path, sizeof path, "/proc/self/task/%d/comm", t->tid);
    int fd = open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    size_t n = strnlen(t->szName, 15);
    if (write(fd, t->szName, n) < 0)
    {
        // The host keeps its old name; the platform's registry still has the full one.
    }
    close(fd);
}

void SetThreadName(Guard&, Thread* t, const char* name)
{
    snprintf(t->szName, sizeof t->szName, "%s", name ? name : "");
    _ApplyHostName(t);
}

// Marks t ended and wakes its waiters; in simulated time the baton goes on unless handOn is false (an
// adopted thread leaving at program exit must not let the others run on).
static void _EndThread(Guard& lk, Thread* t, bool handOn = true)
{
    Kernel_s& k = K();
    t->state = TS_ENDED;
    t->pWaitObj = nullptr;
    k.threads.erase(std::remove(k.threads.begin(), k.threads.end(), t), k.threads.end());
    _EndSettling(t);
    Notify(lk, t);
    Notify(lk, &k.allEnded);
    k.endCv.notify_all();
    if (handOn && _IsSimulated() && t->bScheduled && !t->bAbandoned && k.pCurrent == t)
        _Schedule(lk, t); // a thread that ended never comes back from here
    if (t->bFiber)
        _Vanish(lk, t, t->pReturnTo); // told to end: back to the thread that told it
    _FreeIfDone(t);
}

AdoptedGuard_s::~AdoptedGuard_s()
{
    if (!pThread)
        return;
    Guard lk = Lock();
    _EndThread(lk, pThread, false);
}

// The thread's own work, from the resume gate to its start function's return (or a halt).
static void _RunThread(Thread* t)
{
    try
    {
        {
            Guard lk = Lock();
            if (t->bSuspended && Wait(lk, t, &t->gate, kNever) != KWAIT_SIGNALLED)
                throw ThreadExit_s();
        }
        if (t->pfnStart)
            t->pfnStart(t->pArg);
        else
            t->exitCode = t->pfnStartEx(t->pArg);
    }
    catch (const PlatHalt_s&)
    {
        // A halted thread (tests, stuck runs) simply ends.
    }
    catch (const ThreadExit_s&)
    {
    }
}

// A host thread of real or manual time.
static void* _Trampoline(void* arg)
{
    Thread* t = (Thread*)arg;
    Kernel_pSelf = t;
    {
        Guard lk = Lock();
        t->tid = (int)syscall(SYS_gettid);
        _ApplyHostName(t);
        if (t->bAbandoned)
        {
            _EndThread(lk, t);
            return nullptr;
        }
    }
    _RunThread(t);
    Guard lk = Lock();
    _EndThread(lk, t);
    return nullptr;
}

// A fiber of simulated time: the first switch to it arrives here with the kernel lock held.
static void _FiberMain()
{
    fiber_Begin();
    Thread* t = Kernel_pSelf;
    {
        Guard lk(K().mtx, std::adopt_lock);
        _FreeDeadStacks();
        if (t->bAbandoned)
            _EndThread(lk, t);
        t->state = TS_RUNNING;
    }
    _RunThread(t);
    Guard lk = Lock();
    _EndThread(lk, t);
    _Fatal("a fiber ran on after it ended");
}

static size_t _StackSize(unsigned requested)
{
#if PLAT_ASAN
    const size_t floor = 512 * 1024; // instrumented frames are several times larger
    size_t size = (size_t)requested * 2;
#else
    const size_t floor = 64 * 1024;
    size_t size = requested;
#endif
    if (requested == 0)
        size = 1024 * 1024;
    long hostMin = sysconf(_SC_THREAD_STACK_MIN);
    size = std::max({size, floor, (size_t)(hostMin > 0 ? hostMin : PTHREAD_STACK_MIN)});
    size_t page = (size_t)sysconf(_SC_PAGESIZE);
    return (size + page - 1) / page * page;
}

Thread* StartThread(Guard&, const ThreadStart_s& start)
{
    Kernel_s& k = K();
    Thread* t = new Thread();
    t->id = k.nextId++;
    t->bStarted = true;
    t->bDaemon = start.bDaemon;
    t->bUrgent = start.bUrgent;
    t->bSuspended = start.bSuspended;
    t->pfnStart = start.pfnStart;
    t->pfnStartEx = start.pfnStartEx;
    t->pArg = start.pArg;
    snprintf(t->szName, sizeof t->szName, "%s", start.pszName ? start.pszName : "");
    t->bScheduled = _IsSimulated();
    t->state = t->bScheduled ? TS_READY : TS_RUNNING;
    if (k.mode.load() == PLATCLOCK_MANUAL)
        t->bSettling = true;
    if (t->bScheduled)
    {
        t->bFiber = true;
        k.threads.push_back(t);
        k.handles.insert(t);
        if (fiber_Make(&t->fiber, _StackSize(start.stackSize), _FiberMain) == 0)
            return t;
        k.threads.pop_back();
        k.handles.erase(t);
        delete t;
        return nullptr;
    }
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    pthread_attr_setstacksize(&attr, _StackSize(start.stackSize));
    k.threads.push_back(t);
    k.handles.insert(t);
    pthread_t host;
    int rc = pthread_create(&host, &attr, _Trampoline, t);
    pthread_attr_destroy(&attr);
    if (rc != 0)
    {
        k.threads.pop_back();
        k.handles.erase(t);
        delete t;
        return nullptr;
    }
    return t;
}

void AbandonAndWait(Guard& lk, Thread* t)
{
    if (t->state == TS_ENDED || t == Kernel_pSelf)
        return;
    t->bAbandoned = true;
    t->bIdleKnown = false;
    if (t->bFiber)
    {
        // The fiber runs here and now until it has ended; then it switches back.
        Thread* self = Self(lk);
        t->pReturnTo = self;
        _SwitchTo(self, t);
        return;
    }
    _WakePlain(t);
    K().endCv.wait(lk, [t] { return t->state == TS_ENDED; });
}

[[noreturn]] void ExitThread()
{
    Thread* t = Kernel_pSelf;
    if (t && t->bStarted)
        throw ThreadExit_s();
    if (t)
    {
        Guard lk = Lock();
        t_adopted.pThread = nullptr;
        _EndThread(lk, t);
    }
    pthread_exit(nullptr);
}

std::string Describe(Guard&, Thread* t)
{
    std::string s = _ThreadName(t) + ": ";
    switch (t->state)
    {
        case TS_RUNNING:
            return s + "running";
        case TS_READY:
            return s + "ready to run";
        case TS_POLLING:
            return s + "busy-waiting on the clock";
        case TS_ENDED:
            return s + "ended";
        case TS_WAITING:
            break;
    }
    Object* o = t->pWaitObj;
    if (!o)
        s += "sleeping";
    else
    {
        s += std::string("waiting for ") + o->pszKind;
        if (o->szName[0])
            s += std::string(" \"") + o->szName + "\"";
        std::string detail = o->Detail();
        if (!detail.empty())
            s += " (" + detail + ")";
    }
    uint64_t due = _EffectiveDeadline(t);
    if (due == kNever)
        s += ", no time-out";
    else
        s += ", until " + _FormatNs(due);
    return s;
}

void AddHandle(Guard&, Object* o)
{
    K().handles.insert(o);
}

Object* FindHandle(Guard&, void* handle)
{
    Kernel_s& k = K();
    auto it = k.handles.find((Object*)handle);
    return it == k.handles.end() ? nullptr : *it;
}

void CloseObject(Guard&, Object* o)
{
    K().handles.erase(o);
    o->bClosed = true;
    _FreeIfDone(o);
}

Mutex* IrqLockFirst()
{
    return &K().irqLock;
}

void SetIrqWatcher(Object* o)
{
    K().pIrqWatcher = o;
}

Object* PowerObject()
{
    return &K().power;
}

void RequestPowerOff()
{
    Guard lk = Lock();
    K().bPowerOff = true;
    Notify(lk, &K().power);
}

bool PowerOffRequested()
{
    return K().bPowerOff.load();
}

void RequestReset()
{
    // A power-off already under way stays one: the watchdog of a board whose host is powering off fires
    // as the host's threads stop.
    Guard lk = Lock();
    if (K().bPowerOff)
        return;
    K().bReset = true;
    K().bPowerOff = true;
    Notify(lk, &K().power);
}

bool ResetRequested()
{
    return K().bReset.load();
}

bool HaltThrows()
{
    return K().bHaltThrows.load();
}

void SetHaltThrows(bool b)
{
    K().bHaltThrows = b;
}

// Simulated: the busy-wait step that Poll would make, taken from the thread's plan when it still holds
// and the step stays short of its cap; false, with nothing changed, when Poll must make it.
static bool _PollPlanned(Thread* self)
{
    Kernel_s& k = K();
    if (self->planSerial != k.nLockSerial || self->bAbandoned)
        return false;
    uint64_t now = k.virtNs.load(std::memory_order_relaxed);
    const uint64_t stepNs = self->pollStepNs, goalNs = self->pollGoalNs;
    uint64_t step = _NextStep(self);
    uint64_t target;
    if (self->bPlanIrq)
        target = _Reach(self, now, step, kNever);
    else
    {
        target = _Reach(self, now, step, self->planCapNs);
        if (target >= self->planCapNs)
        {
            self->pollStepNs = stepNs; // Poll makes this step
            self->pollGoalNs = goalNs;
            return false;
        }
    }
    k.virtNs.store(target, std::memory_order_relaxed);
    return true;
}

uint64_t ClockRead()
{
    Kernel_s& k = K();
    switch (k.mode.load())
    {
        case PLATCLOCK_MANUAL:
            if (Kernel_pSelf && Kernel_pSelf->bSettling.load())
            {
                Guard lk = Lock();
                Poll(lk, Kernel_pSelf);
            }
            return k.virtNs.load();
        case PLATCLOCK_SIMULATED:
            if (Kernel_pSelf && Kernel_pSelf->bScheduled)
            {
                Guard lk(k.mtx); // not Lock(): a planned step changes nothing another plan relies on
                if (!_PollPlanned(Kernel_pSelf))
                {
                    k.nLockSerial++;
                    Poll(lk, Kernel_pSelf);
                }
            }
            return k.virtNs.load(std::memory_order_relaxed);
        default:
            return NowNs(); // the real clock needs no lock
    }
}

int64_t CalendarBaseMs()
{
    return K().calendarBaseMs.load();
}

int32_t LocalOffsetMs()
{
    Guard lk = Lock();
    return K().localOffsetMs;
}

unsigned Generation()
{
    return K().generation.load();
}

static void _CaptureCalendar(Kernel_s& k)
{
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    k.calendarBaseMs = (int64_t)ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
    time_t now = ts.tv_sec;
    struct tm local;
    k.localOffsetMs = localtime_r(&now, &local) ? (int32_t)local.tm_gmtoff * 1000 : 0;
}

// Called once: the real clock and the calendar start with the program even without plat_ClockInit.
static const bool s_bCalendarTaken = (_CaptureCalendar(K()), true);
} // namespace platk

using namespace platk;

void plat_ClockInit(PlatClockMode_e mode)
{
    Kernel_s& k = K();
    Guard lk = Lock();
    Thread* self = Self(lk);
    std::string busy;
    for (Thread* t : k.threads)
        if (t != self && t->bStarted && !t->bDaemon)
            busy += "  " + Describe(lk, t) + "\n";
    if (!busy.empty())
    {
        fprintf(stderr, "platform: plat_ClockInit while platform threads still run:\n%s", busy.c_str());
        fflush(stderr);
        abort();
    }
    std::vector<Thread*> daemons;
    for (Thread* t : k.threads)
        if (t != self && t->bStarted)
            daemons.push_back(t);
    for (Thread* t : daemons)
        AbandonAndWait(lk, t);
    _FreeDeadStacks();
    k.mode = mode;
    k.virtNs = 0;
    k.realBase = std::chrono::steady_clock::now();
    _CaptureCalendar(k);
    k.bPowerOff = false;
    k.bReset = false;
    k.nStuck = 0;
    k.generation++;
    for (Thread* t : k.threads)
    {
        t->bScheduled = false;
        t->bHalted = false;
        t->bIdleKnown = false;
    }
    self->bScheduled = mode == PLATCLOCK_SIMULATED;
    self->state = TS_RUNNING;
    self->pollStepNs = 0;
    self->pollGoalNs = kNever;
    k.pCurrent = self->bScheduled ? self : nullptr;
    k.lastRegularId = self->id;
    (void)s_bCalendarTaken;
}

PlatClockMode_e plat_ClockMode(void)
{
    return (PlatClockMode_e)K().mode.load();
}

uint64_t plat_ClockNowNs(void)
{
    return ClockRead();
}

uint64_t plat_ClockHostNowNs(void)
{
    static const std::chrono::steady_clock::time_point s_base = std::chrono::steady_clock::now();
    return (uint64_t)std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() -
                                                                          s_base)
        .count();
}

// Waits until no thread is settling any more.
static void _Settle(Guard& lk)
{
    Kernel_s& k = K();
    k.settleCv.wait(lk,
                    [&k]
                    {
                        for (Thread* t : k.threads)
                            if (t->bSettling.load())
                                return false;
                        return true;
                    });
}

void plat_ClockAdvanceNs(uint64_t ns)
{
    Kernel_s& k = K();
    Guard lk = Lock();
    if (k.mode.load() != PLATCLOCK_MANUAL)
        return;
    Thread* self = Self(lk);
    _EndSettling(self);
    _Settle(lk); // what was started or woken before the advance happens at the old time
    uint64_t now = k.virtNs.load();
    k.virtNs = now + std::min(ns, kNever - now);
    for (Thread* t : k.threads)
        if (t != self && t->state == TS_WAITING &&
            (t->bAbandoned || (t->pWaitObj && t->pWaitObj->Signalled(t)) ||
             k.virtNs.load() >= _EffectiveDeadline(t)))
        {
            t->bSettling = true;
            _WakePlain(t);
        }
    _Settle(lk);
}

uint64_t plat_ReadTimeStamp(void)
{
    uint64_t ns = ClockRead();
    // 400 MHz = 2 ticks per 5 ns, split so that the product never overflows.
    return ns / 5 * 2 + ns % 5 * 2 / 5;
}

// In real time the thread sleeps through all but the last millisecond of a wait (at most a second of it),
// so that a cabinet waiting for its next frame leaves the processor to others; its own reads then end the
// wait on the exact reading.
#define KERNEL_GOAL_SPIN_NS 1000000ull
#define KERNEL_GOAL_MAX_SLEEP_NS 1000000000ull

void plat_TimeStampWaitGoal(uint64_t stamp)
{
    Thread* self = Kernel_pSelf;
    const int mode = K().mode.load();
    // The first time whose reading is stamp: 5 ns per 2 ticks, rounded up; beyond the clock's range, none.
    const uint64_t ns = stamp / 2 < kNever / 5 ? stamp / 2 * 5 + (stamp % 2 * 5 + 1) / 2 : kNever;
    if (mode == PLATCLOCK_REAL)
    {
        const uint64_t now = NowNs();
        if (ns > now + KERNEL_GOAL_SPIN_NS)
            std::this_thread::sleep_for(
                std::chrono::nanoseconds(std::min(ns - now - KERNEL_GOAL_SPIN_NS, KERNEL_GOAL_MAX_SLEEP_NS)));
        return;
    }
    if (mode != PLATCLOCK_SIMULATED || !self || !self->bScheduled)
        return;
    Guard lk(K().mtx);
    self->pollGoalNs = ns;
}

int plat_SimRun(void (*scenario)(void*), void* arg)
{
    PlatClockMode_e previous = plat_ClockMode();
    plat_ClockInit(PLATCLOCK_SIMULATED);
    try
    {
        scenario(arg);
    }
    catch (const PlatHalt_s&)
    {
        // The scenario's thread was part of a stuck run; the others unwind below.
    }
    for (;;)
    {
        try
        {
            Guard lk = Lock();
            Wait(lk, Self(lk), &K().allEnded, kNever);
            break;
        }
        catch (const PlatHalt_s&)
        {
        }
    }
    int stuck;
    {
        Guard lk = Lock();
        stuck = K().nStuck;
    }
    plat_ClockInit(previous);
    return stuck ? -1 : 0;
}

void plat_SimSetTrace(PlatSimTrace_t trace, void* ctx)
{
    Guard lk = Lock();
    K().pfnTrace = trace;
    K().pTraceCtx = ctx;
}

int64_t plat_ClockCalendarBaseMs(void)
{
    return K().calendarBaseMs.load();
}

void plat_ClockSetCalendarBaseMs(int64_t ms)
{
    K().calendarBaseMs = ms;
}
