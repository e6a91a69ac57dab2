// The Win32 subset the game calls, built on the platform's waiting core.
//
// The Win32 subset on the platform's waiting core: threads, sleep, critical sections, events, waitable
// timers, waits, clocks and debug output.
#include "platform/win32/win32.h"

#include "platform/clock/kernel.h"

#include <algorithm>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <sched.h>
#include <unordered_set>

using namespace platk;

namespace
{
// Maps Win32 calls onto the waiting core, with handles looked up and object state changed under
// the single platform lock that Lock() takes. Events and timers plug into waits through two steps:
// Signalled says whether a wait can succeed, and Acquire then consumes the signal unless the
// object is manual-reset. Functions that change an event or timer update its fields first, then
// notify waiters where needed, then yield. Critical sections carry only a pointer to a core Mutex,
// made at initialisation or first use, and wait through the same core.
constexpr uint64_t kNsPerMs = 1000000;
constexpr int64_t kPerfHz = 1193182;

struct Event_s : Object
{
    Event_s() : Object("event") {}
    bool Signalled(Thread*) override
    {
        return bSet;
    }
    void Acquire(Thread*) override
    {
        // An auto-reset event is consumed by the wait it satisfies, so one signal releases one
        // waiter.
        if (!bManual)
            bSet = false;
    }
    bool bManual = false;
    bool bSet = false;
};

// A waitable timer becomes signalled lazily: whoever looks at it after its due time finds it signalled.
struct Timer_s : Object
{
    Timer_s() : Object("timer") {}
    bool Signalled(Thread*) override
    {
        uint64_t now = NowNs();
        if (bArmed && now >= dueNs)
        {
            bSet = true;
            // Moves the due time past now in whole periods, so missed expiries merge into one
            // signal and the beat is kept. Due at 100 with period 50 and looked at at 230, it
            // advances by (130 / 50 + 1) * 50 = 150 to 250. A one-shot timer disarms instead.
            if (periodNs)
                dueNs += ((now - dueNs) / periodNs + 1) * periodNs;
            else
                bArmed = false;
        }
        return bSet;
    }
    void Acquire(Thread*) override
    {
        if (!bManual)
            bSet = false;
    }
    // The time at which an armed timer will next become signalled; kNever means that waiting alone
    // will not signal it.
    uint64_t DueNs() override
    {
        return bArmed ? dueNs : kNever;
    }
    bool bManual = false;
    bool bArmed = false;
    bool bSet = false;
    uint64_t dueNs = 0;
    uint64_t periodNs = 0;
};
} // namespace

// Resolves a handle to an object of one type. An unknown handle and a handle of another type both
// give null, so an event passed to a timer function fails cleanly. Call it with the platform lock
// held.
template <typename T> static T* _Find(Guard& lk, HANDLE h)
{
    return dynamic_cast<T*>(FindHandle(lk, h));
}

static uint64_t _MsToNs(DWORD ms)
{
    return (uint64_t)ms * kNsPerMs;
}

// Threads ---------------------------------------------------------------------------------------

static uintptr_t _Start(void (*start)(void*), unsigned (*startEx)(void*), void* arg, unsigned stackSize,
                        bool suspended, unsigned* threadId)
{
    // The callers pass exactly one of start and startEx and null for the other. The id is stored
    // before the lock is released.
    Guard lk = Lock();
    Thread* t = StartThread(lk, {start, startEx, arg, stackSize, suspended, false, false, nullptr});
    if (!t)
        return (uintptr_t)-1;
    if (threadId)
        *threadId = t->id;
    return (uintptr_t)t;
}

uintptr_t _beginthread(void (*start)(void*), unsigned stackSize, void* arg)
{
    if (!start)
        return (uintptr_t)-1;
    return _Start(start, nullptr, arg, stackSize, false, nullptr);
}

uintptr_t _beginthreadex(void* security, unsigned stackSize, unsigned (*start)(void*), void* arg,
                         unsigned initFlag, unsigned* threadId)
{
    (void)security;
    if (!start)
        return (uintptr_t)-1;
    return _Start(nullptr, start, arg, stackSize, (initFlag & CREATE_SUSPENDED) != 0, threadId);
}

DWORD ResumeThread(HANDLE thread)
{
    Guard lk = Lock();
    Thread* t = _Find<Thread>(lk, thread);
    if (!t)
        return (DWORD)-1;
    // Suspension is a flag, not a count: the first resume returns 1 and a repeated one 0. The flag
    // is cleared before the gate is notified, so a woken thread finds it already down.
    DWORD previous = t->bSuspended ? 1 : 0;
    t->bSuspended = false;
    Notify(lk, &t->gate);
    return previous;
}

void _endthread(void)
{
    ExitThread();
}

void plat_SetThreadName(HANDLE thread, const char* name)
{
    Guard lk = Lock();
    if (Thread* t = _Find<Thread>(lk, thread))
        SetThreadName(lk, t, name);
}

const char* plat_GetThreadName(HANDLE thread)
{
    Guard lk = Lock();
    Thread* t = _Find<Thread>(lk, thread);
    // The pointer leads into the thread's own record, so it must not be used after that record is
    // gone.
    return t ? t->szName : "";
}

int plat_DescribeThread(HANDLE thread, char* buf, size_t size)
{
    Guard lk = Lock();
    Thread* t = _Find<Thread>(lk, thread);
    if (!t || !buf || size == 0)
        return -1;
    snprintf(buf, size, "%s", Describe(lk, t).c_str());
    return 0;
}

HANDLE GetCurrentThread(void)
{
    Guard lk = Lock();
    return Self(lk);
}

DWORD GetCurrentThreadId(void)
{
    Guard lk = Lock();
    return Self(lk)->id;
}

BOOL SetThreadPriority(HANDLE thread, int priority)
{
    // Only these seven values are accepted; another number returns FALSE and leaves the stored
    // priority as it was.
    static const int kValid[] = {-15,
                                 THREAD_PRIORITY_LOWEST,
                                 THREAD_PRIORITY_BELOW_NORMAL,
                                 THREAD_PRIORITY_NORMAL,
                                 THREAD_PRIORITY_ABOVE_NORMAL,
                                 THREAD_PRIORITY_HIGHEST,
                                 THREAD_PRIORITY_TIME_CRITICAL};
    bool valid = false;
    for (int v : kValid)
        valid = valid || v == priority;
    Guard lk = Lock();
    Thread* t = _Find<Thread>(lk, thread);
    if (!t || !valid)
        return FALSE;
    t->priority = priority;
    return TRUE;
}

int GetThreadPriority(HANDLE thread)
{
    Guard lk = Lock();
    Thread* t = _Find<Thread>(lk, thread);
    return t ? t->priority : THREAD_PRIORITY_ERROR_RETURN;
}

// Waiting -----------------------------------------------------------------------------------------

void Sleep(DWORD ms)
{
    Guard lk = Lock();
    Thread* self = Self(lk);
    if (ms == 0)
    {
        Poll(lk, self);
        if (plat_ClockMode() != PLATCLOCK_SIMULATED)
        {
            // The platform lock is released before giving up the processor; otherwise threads that
            // need it could make no progress during the yield. Simulated time skips the host yield
            // and relies on Poll.
            lk.unlock();
            sched_yield();
        }
        return;
    }
    // An endless sleep waits on the power object, so power-off can end it; a finite one waits on
    // no object and ends at its deadline.
    if (ms == INFINITE)
        Wait(lk, self, PowerObject(), kNever);
    else
        Wait(lk, self, nullptr, NowNs() + _MsToNs(ms));
}

DWORD WaitForSingleObject(HANDLE object, DWORD ms)
{
    Guard lk = Lock();
    Thread* self = Self(lk);
    Object* o = FindHandle(lk, object);
    if (!o)
        return WAIT_FAILED;
    if (ms == 0)
    {
        // A zero timeout tests the object directly and never enters Wait, so the signal has to be
        // consumed here by hand. Poll runs only when the test fails.
        if (o->Signalled(self))
        {
            o->Acquire(self);
            return WAIT_OBJECT_0;
        }
        Poll(lk, self);
        return WAIT_TIMEOUT;
    }
    uint64_t deadline = ms == INFINITE ? kNever : NowNs() + _MsToNs(ms);
    switch (Wait(lk, self, o, deadline))
    {
        case KWAIT_SIGNALLED:
            return WAIT_OBJECT_0;
        case KWAIT_TIMEOUT:
            return WAIT_TIMEOUT;
        default:
            return WAIT_FAILED;
    }
}

BOOL CloseHandle(HANDLE object)
{
    Guard lk = Lock();
    Object* o = FindHandle(lk, object);
    if (!o)
        return FALSE;
    Thread* t = dynamic_cast<Thread*>(o);
    if (t && !t->bStarted)
        return TRUE; // a thread the platform adopted keeps its record
    CloseObject(lk, o);
    return TRUE;
}

// Critical sections -------------------------------------------------------------------------------

// The locks made for critical sections and not deleted yet. Initialising a section whose lock is among them
// keeps that lock (another thread may hold it); the memory of a section never initialised may hold anything,
// hence the look-up rather than a test of the pointer. Guarded by the platform's lock.
static std::unordered_set<void*> Win32_setLiveSections;

// Makes the section's lock under the platform's lock, unless it has one.
static Mutex* _MakeCs(CRITICAL_SECTION* cs, bool keepAnyPointer)
{
    Guard lk = Lock();
    // Read again under the lock: when two threads race for the first use of a zero-filled section,
    // the second finds the first one's lock and returns it. With keepAnyPointer false, the value
    // is only compared with known addresses and never dereferenced, since it may be leftover
    // memory.
    void* p = __atomic_load_n(&cs->pImpl, __ATOMIC_ACQUIRE);
    if (p && (keepAnyPointer || Win32_setLiveSections.count(p)))
        return (Mutex*)p;
    Mutex* m = new Mutex("critical section");
    Win32_setLiveSections.insert(m);
    // The release store pairs with the acquire loads, so a thread that sees the pointer also sees
    // a fully constructed Mutex.
    __atomic_store_n(&cs->pImpl, (void*)m, __ATOMIC_RELEASE);
    return m;
}

// The section's lock; a zero-filled section gets one at its first use.
static Mutex* _Cs(CRITICAL_SECTION* cs)
{
    void* p = __atomic_load_n(&cs->pImpl, __ATOMIC_ACQUIRE);
    return p ? (Mutex*)p : _MakeCs(cs, true);
}

void InitializeCriticalSection(CRITICAL_SECTION* cs)
{
    _MakeCs(cs, false);
}

void EnterCriticalSection(CRITICAL_SECTION* cs)
{
    // Fetched before the platform lock is taken, because _MakeCs takes that lock itself.
    Mutex* m = _Cs(cs);
    Guard lk = Lock();
    Wait(lk, Self(lk), m, kNever);
}

BOOL TryEnterCriticalSection(CRITICAL_SECTION* cs)
{
    Mutex* m = _Cs(cs);
    Guard lk = Lock();
    Thread* self = Self(lk);
    if (m->Signalled(self))
    {
        m->Acquire(self);
        return TRUE;
    }
    Poll(lk, self);
    return FALSE;
}

void LeaveCriticalSection(CRITICAL_SECTION* cs)
{
    Mutex* m = _Cs(cs);
    Guard lk = Lock();
    Thread* self = Self(lk);
    if (Unlock(lk, m, self, false))
        Yield(lk, self);
}

void DeleteCriticalSection(CRITICAL_SECTION* cs)
{
    Guard lk = Lock();
    // Leaves a null pointer behind, so a second delete does nothing and a later use makes a fresh
    // lock.
    Mutex* m = (Mutex*)__atomic_exchange_n(&cs->pImpl, nullptr, __ATOMIC_ACQ_REL);
    if (m)
    {
        // The address must leave the set, or leftover memory holding it could later pass for a
        // live lock.
        Win32_setLiveSections.erase(m);
        m->bClosed = true;
        // With threads still waiting, the Mutex is not freed here but stays allocated, marked
        // closed.
        if (m->nWaiters == 0)
            delete m;
    }
}

// Events ------------------------------------------------------------------------------------------

HANDLE CreateEvent(void* security, BOOL manualReset, BOOL initialState, LPCSTR name)
{
    (void)security;
    Guard lk = Lock();
    Event_s* e = new Event_s();
    e->bManual = manualReset != 0;
    e->bSet = initialState != 0;
    snprintf(e->szName, sizeof e->szName, "%s", name ? name : "");
    AddHandle(lk, e);
    return e;
}

static BOOL _SetEventState(HANDLE event, bool set)
{
    Guard lk = Lock();
    Event_s* e = _Find<Event_s>(lk, event);
    if (!e)
        return FALSE;
    // Set before the notification, so woken waiters see the new state. Clearing needs no
    // notification, as it cannot satisfy a wait.
    e->bSet = set;
    if (set)
        Notify(lk, e);
    Yield(lk, Self(lk));
    return TRUE;
}

BOOL SetEvent(HANDLE event)
{
    return _SetEventState(event, true);
}

BOOL ResetEvent(HANDLE event)
{
    return _SetEventState(event, false);
}

// Waitable timers ---------------------------------------------------------------------------------

HANDLE CreateWaitableTimer(void* security, BOOL manualReset, LPCSTR name)
{
    (void)security;
    Guard lk = Lock();
    Timer_s* t = new Timer_s();
    t->bManual = manualReset != 0;
    snprintf(t->szName, sizeof t->szName, "%s", name ? name : "");
    AddHandle(lk, t);
    return t;
}

// 100 ns units to ns, saturating.
static uint64_t _HundredsToNs(uint64_t units)
{
    // Tested before multiplying, since the product could wrap to a small, early time.
    return units > kNever / 100 ? kNever : units * 100;
}

BOOL SetWaitableTimer(HANDLE timer, const LARGE_INTEGER* dueTime, LONG period, void* completion, void* arg,
                      BOOL resume)
{
    (void)arg;
    (void)resume;
    // Completion routines are not supported, so asking for one fails instead of being silently
    // ignored.
    if (!dueTime || period < 0 || completion)
        return FALSE;
    Guard lk = Lock();
    Timer_s* t = _Find<Timer_s>(lk, timer);
    if (!t)
        return FALSE;
    int64_t due = dueTime->QuadPart;
    if (due < 0)
    {
        uint64_t now = NowNs();
        // INT64_MIN has no positive counterpart in int64_t, so its magnitude is built unsigned. A
        // due time of -10000000 becomes a delay of 1000000000 ns, one second.
        uint64_t delay = _HundredsToNs(due == INT64_MIN ? (uint64_t)INT64_MAX + 1 : (uint64_t)-due);
        t->dueNs = delay > kNever - now ? kNever - 1 : now + delay;
    }
    else
        t->dueNs = std::min(_HundredsToNs((uint64_t)due), kNever - 1);
    t->periodNs = _MsToNs((DWORD)period);
    t->bArmed = true;
    // Drops an expiry left from the previous setting, so it cannot satisfy a wait on the new one.
    t->bSet = false;
    Notify(lk, t);
    Yield(lk, Self(lk));
    return TRUE;
}

BOOL CancelWaitableTimer(HANDLE timer)
{
    Guard lk = Lock();
    Timer_s* t = _Find<Timer_s>(lk, timer);
    if (!t)
        return FALSE;
    // Only the arming is undone; bSet is left alone, so a signal already recorded can still be
    // consumed.
    t->bArmed = false;
    Notify(lk, t);
    Yield(lk, Self(lk));
    return TRUE;
}

// Clocks ------------------------------------------------------------------------------------------

DWORD GetTickCount(void)
{
    // The cast makes the count wrap at 2^32 even where unsigned long has 64 bits.
    return (uint32_t)(plat_ClockNowNs() / kNsPerMs);
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency)
{
    if (!frequency)
        return FALSE;
    frequency->QuadPart = kPerfHz;
    return TRUE;
}

BOOL QueryPerformanceCounter(LARGE_INTEGER* count)
{
    if (!count)
        return FALSE;
    // Multiplying the full count by kPerfHz would exceed 64 bits after about 4.3 hours. Split,
    // 1500000000 ns gives 1193182 + 596591 = 1789773 ticks.
    uint64_t ns = plat_ClockNowNs();
    // Whole seconds and the rest apart, so that the product never overflows.
    count->QuadPart = (int64_t)(ns / 1000000000ull * kPerfHz + ns % 1000000000ull * kPerfHz / 1000000000ull);
    return TRUE;
}

// Debug output ------------------------------------------------------------------------------------

void OutputDebugString(LPCSTR text)
{
    if (text)
        fputs(text, stderr);
}

void plat_DebugPrintf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    vfprintf(stderr, format, args);
    va_end(args);
}
