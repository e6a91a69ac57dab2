// The platform's waiting core: threads, waits, clock sources and the simulated scheduler.
//
// The platform's waiting core behind win32, sys and ets: thread records, waits on platform objects, the
// clock sources and the simulated scheduler. Only the platform's own services include this header.
//
// Everything here runs under one kernel lock (platk::Lock). A blocking call waits through platk::Wait:
// in real and manual time on the thread's own futex word, in simulated time by handing the
// scheduler's baton to the next thread that can run (time jumps to the next deadline when none can).
// In simulated time the platform's threads are fibers on the host thread that chose the clock: the
// baton passes by a user-space switch, and the kernel lock passes with it.
#pragma once

#include "platform/clock/clock.h"
#include "platform/clock/fiber.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

namespace platk
{
constexpr uint64_t kNever = UINT64_MAX;

// The kernel lock: a futex lock whose uncontended taking and leaving are one atomic operation each, inline,
// as simulated time takes it for every platform call and nothing else contends then.
class KernelLock_s
{
  public:
    // Takes the lock, sleeping while another thread holds it.
    void lock()
    {
        int expected = 0;
        if (!nState.compare_exchange_strong(expected, 1, std::memory_order_acquire))
            _LockContended();
    }
    // Takes the lock when it is free: true; false at once otherwise.
    bool try_lock()
    {
        int expected = 0;
        return nState.compare_exchange_strong(expected, 1, std::memory_order_acquire);
    }
    // Leaves the lock and wakes one sleeper, if any.
    void unlock()
    {
        if (nState.exchange(0, std::memory_order_release) == 2)
            _WakeOne();
    }

  private:
    void _LockContended();
    void _WakeOne();
    std::atomic<int> nState{0}; // 0 free, 1 held, 2 held and someone may sleep on it
};

using Guard = std::unique_lock<KernelLock_s>;

struct Thread;

// Something a thread can wait for. Every member is used under the kernel lock.
struct Object
{
    explicit Object(const char* kind) : pszKind(kind) {}
    virtual ~Object() = default;
    // True when a wait by t would be satisfied now (a timer that fell due becomes signalled here).
    virtual bool Signalled(Thread* t) = 0;
    // Takes what a satisfied wait consumes: an auto-reset state, the ownership of a lock.
    virtual void Acquire(Thread* t)
    {
        (void)t;
    }
    // Platform time at which the object signals by itself (timers), kNever when it does not.
    virtual uint64_t DueNs()
    {
        return kNever;
    }
    // Extra words for thread reports ("held by main2").
    virtual std::string Detail()
    {
        return "";
    }
    // Whether the object may be freed once closed and without waiters (a thread only once it ended).
    virtual bool Finished()
    {
        return true;
    }
    const char* pszKind;
    char szName[128] = {};
    int nWaiters = 0;
    bool bClosed = false;
    uint64_t nNotifies =
        0; // counts Notify calls: a waiter that found it unsignalled knows when to look again
};

// A re-entrant lock: critical sections and the interrupt lock.
struct Mutex : Object
{
    explicit Mutex(const char* kind) : Object(kind) {}
    bool Signalled(Thread* t) override
    {
        return pOwner == nullptr || pOwner == t;
    }
    void Acquire(Thread* t) override
    {
        pOwner.store(t, std::memory_order_relaxed);
        nDepth++;
    }
    std::string Detail() override;
    // Changed under the kernel lock; the owner may read it without the lock (it alone can release it), and
    // alone touches nDepth, so that nesting needs no lock.
    std::atomic<Thread*> pOwner{nullptr};
    int nDepth = 0;
};

enum ThreadState_e
{
    TS_RUNNING,
    TS_READY,   // simulated: may run, waits for the baton
    TS_POLLING, // simulated: busy-waiting on the clock, waits for the baton
    TS_WAITING,
    TS_ENDED,
};

// Holds a thread started suspended until ResumeThread.
struct ResumeGate : Object
{
    explicit ResumeGate(Thread* t) : Object("resume"), pThread(t) {}
    bool Signalled(Thread* t) override;
    Thread* pThread;
};

struct Thread : Object
{
    Thread() : Object("thread"), gate(this) {}
    bool Signalled(Thread*) override
    {
        return state == TS_ENDED;
    }
    bool Finished() override
    {
        return state == TS_ENDED;
    }
    std::atomic<uint32_t> nWakeSeq{
        0};                      // real and manual time: a futex word, moved on to wake the thread's waits
    Fiber_t fiber = {};          // simulated time: the context the baton switches to
    bool bFiber = false;         // started in simulated time: runs as a fiber, not a host thread
    Thread* pReturnTo = nullptr; // a fiber told to end switches back to the thread that told it
    ThreadState_e state = TS_RUNNING;
    Object* pWaitObj = nullptr;
    uint64_t deadlineNs = kNever;
    uint64_t plainWakeNs = kNever; // real and manual time: the time a waiting thread sleeps until
    uint64_t nHostWakes = 0;       // real and manual time: the times the thread's waits slept and woke
    uint64_t pollStepNs = 0;
    uint64_t pollGoalNs = kNever; // simulated: the time the thread busy-waits for, when it said
    // Simulated: what the thread's last busy-wait step found, valid while the kernel lock has not been
    // taken since (planSerial equals the lock's count): nobody else can run before planCapNs, or, with
    // bPlanIrq, the thread holds the interrupt lock and time simply passes. 0: no plan.
    uint64_t planSerial = 0;
    uint64_t planCapNs = 0;
    bool bPlanIrq = false;
    // Simulated: found waiting and unable to run when its object had been notified nIdleNotifies times;
    // until that changes it cannot run before idleUntilNs of platform time.
    bool bIdleKnown = false;
    uint64_t nIdleNotifies = 0;
    uint64_t idleUntilNs = 0;
    unsigned id = 0;
    int tid = 0; // host thread id, for the host's name
    int priority = 0;
    bool bStarted = false;   // started by _beginthread (not a thread the platform adopted)
    bool bDaemon = false;    // a service thread: does not keep a run alive, left out of stuck runs
    bool bUrgent = false;    // simulated: runs before every other thread whenever it can
    bool bDelivers = false;  // real time: delivers the interrupts that are ready when it enables them
    bool bScheduled = false; // under the simulated scheduler
    bool bAbandoned = false; // told to end by plat_ClockInit or its owner
    bool bHalted = false;    // simulated: a stuck run is being unwound
    bool bSuspended = false;
    std::atomic<bool> bSettling{false}; // manual: started or woken and not at rest yet
    bool bPolledAtNow = false;          // manual: polled (read the clock) while settling, at polledNs
    uint64_t polledNs = 0;
    void (*pfnStart)(void*) = nullptr;
    unsigned (*pfnStartEx)(void*) = nullptr;
    void* pArg = nullptr;
    unsigned exitCode = 0;
    ResumeGate gate;
};

enum WaitResult_e
{
    KWAIT_SIGNALLED,
    KWAIT_TIMEOUT,
    KWAIT_ABANDONED, // the thread was told to end (service threads only)
};

// The kernel lock.
Guard Lock();
// The calling thread's record; a thread the platform did not start is adopted on its first call.
Thread* Self(Guard& lk);
// The calling thread's record without the lock, null before its first platform call.
extern __thread Thread* Kernel_pSelf;
// The calling thread's record read without the lock; null before its first platform call.
inline Thread* CurrentThread()
{
    return Kernel_pSelf;
}
// Platform time now, without a busy-wait step; needs no lock.
uint64_t NowNs();
// Waits until obj (null: nothing) is signalled for self, which then acquires it, or until deadlineNs of
// platform time. In simulated time a thread of a stuck run throws PlatHalt_s from here.
WaitResult_e Wait(Guard& lk, Thread* self, Object* obj, uint64_t deadlineNs);
// Wakes the threads waiting for obj so that they look at it again. Every change that may let a waiting
// thread run calls it: the simulated scheduler keeps finding a thread unable to run until it is called.
void Notify(Guard& lk, Object* obj);
// Leaves a lock once (or all the way); the last leave frees it and wakes its waiters. True when freed.
bool Unlock(Guard& lk, Mutex* m, Thread* self, bool all);
// Simulated time: hands the baton on when another thread can run (a yield point).
void Yield(Guard& lk, Thread* self);
// A busy-wait step (a clock read, a failed poll): in simulated time the baton passes on when another
// thread can run, and time moves on by the caller's growing step when none can.
void Poll(Guard& lk, Thread* self);
// Simulated time: lets the urgent thread (interrupt delivery) run now when it can.
void Preempt(Guard& lk, Thread* self);

struct ThreadStart_s
{
    void (*pfnStart)(void*);
    unsigned (*pfnStartEx)(void*);
    void* pArg;
    unsigned stackSize;
    bool bSuspended;
    bool bDaemon;
    bool bUrgent;
    const char* pszName;
};
// Starts a platform thread; null when the host refuses.
Thread* StartThread(Guard& lk, const ThreadStart_s& start);
// Tells a service thread to end and waits until it has.
void AbandonAndWait(Guard& lk, Thread* t);
// Ends the calling thread if the platform started it (from _endthread and a halt after power-off).
[[noreturn]] void ExitThread();
// Sets a thread's full name and gives the host its first 15 characters.
void SetThreadName(Guard& lk, Thread* t, const char* name);
// "name: state" of a thread, as the stuck report prints it.
std::string Describe(Guard& lk, Thread* t);

// Handles handed out to game code: threads, events and timers.
void AddHandle(Guard& lk, Object* o);
// The object behind a handle given out by AddHandle; null for one unknown or closed.
Object* FindHandle(Guard& lk, void* handle);
// Closes a handle; the object is freed once nobody waits for it (a thread once it has ended).
void CloseObject(Guard& lk, Object* o);

// The global interrupt lock, and the object whose waiters must look again whenever it is freed.
extern std::atomic<Mutex*> Kernel_pIrqLock;
// The interrupt lock, reached the first time (this call makes the kernel).
Mutex* IrqLockFirst();
// The global interrupt lock.
inline Mutex* IrqLock()
{
    Mutex* m = Kernel_pIrqLock.load(std::memory_order_acquire);
    return m ? m : IrqLockFirst();
}
// Names the object whose waiters are woken whenever the interrupt lock is freed.
void SetIrqWatcher(Object* o);

// Power-off and halting.
Object* PowerObject();
// Asks for a power-off and wakes those waiting on the power object.
void RequestPowerOff();
// True once a power-off has been asked for.
bool PowerOffRequested();
// A power-off after which the program starts again (the reset line); cleared as the power-off request is.
void RequestReset();
// True once a reset has been asked for.
bool ResetRequested();
// True when a stuck simulated run halts its waiting threads (PlatHalt_s) instead of aborting.
bool HaltThrows();
// Chooses whether a stuck simulated run halts its waiting threads (true) or aborts the program.
void SetHaltThrows(bool b);

// A clock read as the public calls make it (a busy-wait step in simulated time).
uint64_t ClockRead();
// Host calendar time at plat_ClockInit (ms since 1970, UTC) and the host's local offset from UTC then.
int64_t CalendarBaseMs();
// The host's offset from UTC in ms, taken at plat_ClockInit.
int32_t LocalOffsetMs();
// Counts plat_ClockInit calls, so that services can drop what they cached for the last run.
unsigned Generation();
} // namespace platk
