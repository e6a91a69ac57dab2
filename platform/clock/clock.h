// The platform clock behind every sleep, timer, tick count and counter: real, manual or simulated time.
#pragma once

#include <cstdint>

enum PlatClockMode_e
{
    PLATCLOCK_REAL,      // the host's monotonic clock; the cabinet played by a person
    PLATCLOCK_MANUAL,    // stands still until a test advances it
    PLATCLOCK_SIMULATED, // deterministic: platform threads run one at a time, time jumps to the next deadline
};

// Simulated time, the rules every platform thread lives by:
// - Platform threads (the first thread, those of _beginthread, the interrupt thread) run one at a time.
//   A thread runs until it blocks (Sleep, WaitForSingleObject, a critical section or the interrupt lock
//   held by another thread), makes a busy-wait step (below), or makes a yield point (SetEvent,
//   ResetEvent, SetWaitableTimer, CancelWaitableTimer, a LeaveCriticalSection that frees the section);
//   then the next thread that can run gets its turn, in the order the threads were started.
// - The interrupt thread goes first whenever it can deliver: an asserted line is delivered as soon as
//   the interrupt lock is free, before the thread that asserted it (or freed the lock) runs on.
// - A clock read (GetTickCount, QueryPerformanceCounter, GetSystemTime, plat_ClockNowNs,
//   plat_ReadTimeStamp), Sleep(0), a failed TryEnterCriticalSection and a WaitForSingleObject with
//   time-out 0 that fails are busy-wait steps: when another thread that is not busy-waiting itself can
//   run, it runs first (busy-waiting threads take turns once a read moved time on); when none can,
//   time moves on by a step that grows with every read in a row (0 for the first, so a thread that
//   just woke reads its exact wake time, then 1 us, doubling up to 0.1 ms), never past the next deadline
//   of another thread (a thread holding the interrupt lock is not held back by that). Blocking or
//   yielding starts the row again.
// - When no thread can run, time jumps to the nearest deadline. When there is none, the run is stuck:
//   every thread's name and state go to standard error, then the program aborts, or, in tests that set
//   plat_SetHaltThrows(1), every waiting thread throws PlatHalt_s and ends.
// - A loop that waits for another thread must block or read the clock; one that only spins on memory
//   never lets the other thread run. Threads the platform did not start may make non-blocking calls
//   only (a blocking one aborts with a message).
// - The platform threads of a simulated run are fibers on the host thread that called plat_ClockInit:
//   each has its own stack, errno and floating-point modes (a new one starts with its creator's, as a
//   host thread would), but the host's thread-local variables are shared by all of them, and one that
//   blocks in the host (a host mutex, a blocking socket) stops the whole run.

// Chooses the clock's source and starts platform time at 0; call once before any platform thread starts
// (tests may call it again between cases once every platform thread has ended: one still running aborts
// the program with a report). It also ends the platform's service threads (interrupt delivery starts
// again with the next handler) and clears a power-off request. The caller becomes the first platform
// thread.
void plat_ClockInit(PlatClockMode_e mode);
// The source chosen by plat_ClockInit (PLATCLOCK_REAL before any call).
PlatClockMode_e plat_ClockMode(void);
// Nanoseconds of platform time since plat_ClockInit.
uint64_t plat_ClockNowNs(void);
// Nanoseconds of the host's monotonic clock, whatever the source: for what must follow wall time in a
// simulated run (the link between cabinet programs that each keep their own simulated time).
uint64_t plat_ClockHostNowNs(void);
// Manual clock only: moves time on by ns and wakes every sleeper, timer and wait that became due; returns
// once every thread it woke, and every thread started or woken by a platform call (SetEvent, ...) since
// the last advance, has come to rest again: waiting, ended, or polling (reading the clock or polling a
// wait twice at one time). So plat_ClockAdvanceNs(0) after _beginthread or SetEvent lets a test see
// what the other thread did. Such a thread must not wait for the caller outside the platform.
void plat_ClockAdvanceNs(uint64_t ns);
// Time-stamp counter of the simulated processor (400 MHz of platform time).
uint64_t plat_ReadTimeStamp(void);
#define PLAT_TIMESTAMP_HZ 400000000ull
// Simulated time: the calling thread is about to busy-wait until the time-stamp counter reads stamp or
// more. Its reads below the stamp are then skipped: one read takes every step the reads would have taken up
// to the stamp, or to another thread's deadline, landing where reading on would have. The goal ends once
// reached, or when the thread blocks or yields. Real time: the thread sleeps until a millisecond before the
// stamp (a second at most), leaving the processor to others. Nothing in manual time.
void plat_TimeStampWaitGoal(uint64_t stamp);

// Test hooks -----------------------------------------------------------------------------------------

// Runs scenario(arg) on the calling thread as the first thread of a fresh simulated run, then waits
// until every other platform thread (service threads aside) has ended, and returns the clock to the
// mode it had (restarted at 0). Returns 0, or -1 when the run got stuck (needs plat_SetHaltThrows(1);
// the scenario's own blocking call then throws PlatHalt_s, which plat_SimRun catches).
int plat_SimRun(void (*scenario)(void* arg), void* arg);
// Simulated time: trace(ctx, ns, name) is called whenever the baton passes to another thread, with the
// platform time and the full name of the thread that runs next ("" when unnamed). It runs under the
// platform's lock and must not call the platform. Null turns tracing off.
typedef void (*PlatSimTrace_t)(void* ctx, uint64_t ns, const char* thread);
// Installs trace with its context (null turns tracing off).
void plat_SimSetTrace(PlatSimTrace_t trace, void* ctx);
// The host's calendar time taken by plat_ClockInit (ms since 1970, UTC), which system time counts from;
// tests may fix it.
int64_t plat_ClockCalendarBaseMs(void);
// Fixes the calendar time that system time counts from (for tests).
void plat_ClockSetCalendarBaseMs(int64_t ms);
