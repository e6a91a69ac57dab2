// The Win32 subset the cabinet's kernel offered: threads, sleep, locks, events, timers, clocks, debug output.
#pragma once

#include <cstddef>
#include <cstdint>

typedef int BOOL;
typedef unsigned long DWORD;
typedef long LONG;
typedef unsigned short WORD;
typedef void* HANDLE;
typedef void* LPVOID;
typedef const char* LPCSTR;

#ifndef TRUE
#define TRUE 1
#define FALSE 0
#endif

#define INFINITE 0xFFFFFFFFul
#define WAIT_OBJECT_0 0x00000000ul
#define WAIT_TIMEOUT 0x00000102ul
#define WAIT_FAILED 0xFFFFFFFFul

#define THREAD_PRIORITY_LOWEST (-2)
#define THREAD_PRIORITY_BELOW_NORMAL (-1)
#define THREAD_PRIORITY_NORMAL 0
#define THREAD_PRIORITY_ABOVE_NORMAL 1
#define THREAD_PRIORITY_HIGHEST 2
#define THREAD_PRIORITY_TIME_CRITICAL 15
#define THREAD_PRIORITY_ERROR_RETURN 0x7FFFFFFF

#define CREATE_SUSPENDED 0x4

typedef union _LARGE_INTEGER
{
    struct
    {
        DWORD LowPart;
        LONG HighPart;
    } u;
    int64_t QuadPart;
} LARGE_INTEGER;

typedef struct _SYSTEMTIME
{
    WORD wYear;
    WORD wMonth;
    WORD wDayOfWeek;
    WORD wDay;
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
} SYSTEMTIME;

// A re-entrant lock; the owner may enter it again and must leave it as often.
typedef struct _CRITICAL_SECTION
{
    void* pImpl;
} CRITICAL_SECTION;

// Threads ---------------------------------------------------------------------------------------

// Starts a thread running start(arg) with at least stackSize bytes of stack (0: the default of 1 MB;
// smaller stacks are rounded up to what the host needs, at least 64 KB); returns its handle, or
// (uintptr_t)-1 on failure. The handle is signalled when the thread ends and stays valid after that
// (its name can still be read) until CloseHandle.
uintptr_t _beginthread(void (*start)(void*), unsigned stackSize, void* arg);
// As _beginthread with a thread function returning an exit code; threadId (may be null) receives the
// thread's id. initFlag CREATE_SUSPENDED holds the thread until ResumeThread. Failure: (uintptr_t)-1.
uintptr_t _beginthreadex(void* security, unsigned stackSize, unsigned (*start)(void*), void* arg,
                         unsigned initFlag, unsigned* threadId);
// Lets a thread started with CREATE_SUSPENDED run: the previous suspend count (1, or 0 when it was not
// suspended), or (DWORD)-1 for a bad handle.
DWORD ResumeThread(HANDLE thread);
// Ends the calling thread (its handle becomes signalled).
void _endthread(void);
// Names a thread for debugging; the full name is kept (the host shows only its first 15 characters).
void plat_SetThreadName(HANDLE thread, const char* name);
// Full debug name of a thread ("" when none was given, or for a bad handle).
const char* plat_GetThreadName(HANDLE thread);
// Writes "name: state" of a thread into buf (e.g. "main2: sleeping, until 1.016000 s"), cut to fit;
// returns 0, or -1 for a bad handle. For thread dumps.
int plat_DescribeThread(HANDLE thread, char* buf, size_t size);
// Handle of the calling thread; unlike Win32's pseudo-handle it names this thread wherever it is used
// (for example in a thread list); closing it does nothing.
HANDLE GetCurrentThread(void);
// The calling thread's id.
DWORD GetCurrentThreadId(void);
// Thread priorities: reads as the last value set (normal by default); setting changes no host scheduling.
BOOL SetThreadPriority(HANDLE thread, int priority);
// A thread's priority, or THREAD_PRIORITY_ERROR_RETURN for an unknown handle.
int GetThreadPriority(HANDLE thread);

// Waiting -----------------------------------------------------------------------------------------

// Suspends the caller for ms milliseconds of platform time; INFINITE sleeps until power-off (at once when
// it was already requested); 0 gives other threads a turn.
void Sleep(DWORD ms);
// Waits until the object is signalled or ms pass: WAIT_OBJECT_0, WAIT_TIMEOUT or WAIT_FAILED.
// Objects: threads, events, waitable timers. An auto-reset object is reset by the wait it satisfies.
// WAIT_FAILED for a handle that is not (or no longer) open.
DWORD WaitForSingleObject(HANDLE object, DWORD ms);
// Releases an event, timer or thread handle (an object being waited for lives until the waits end);
// FALSE for a handle that is not open.
BOOL CloseHandle(HANDLE object);

// Critical sections -------------------------------------------------------------------------------

// A zero-filled CRITICAL_SECTION that was never initialised is initialised by its first use. Initialising
// a section that has its lock already (from a first use or an earlier call) keeps that lock, held or not.
void InitializeCriticalSection(CRITICAL_SECTION* cs);
// Waits until the calling thread holds the section (again, when it already does).
void EnterCriticalSection(CRITICAL_SECTION* cs);
// Takes the section when it is free or already the caller's: TRUE; FALSE without waiting.
BOOL TryEnterCriticalSection(CRITICAL_SECTION* cs);
// Gives up one hold of the section; the last lets a waiting thread take it.
void LeaveCriticalSection(CRITICAL_SECTION* cs);
// Frees the section's lock; the section may then be initialised again.
void DeleteCriticalSection(CRITICAL_SECTION* cs);

// Events ------------------------------------------------------------------------------------------

// Creates an event; manualReset events stay signalled until reset, others release one waiter. name only
// labels it in thread reports (events are never shared by name).
HANDLE CreateEvent(void* security, BOOL manualReset, BOOL initialState, LPCSTR name);
// Signals an event; FALSE for an unknown handle.
BOOL SetEvent(HANDLE event);
// Clears an event; FALSE for an unknown handle.
BOOL ResetEvent(HANDLE event);

// Waitable timers ---------------------------------------------------------------------------------

// Creates a timer, not set; manualReset timers stay signalled, others release one waiter.
HANDLE CreateWaitableTimer(void* security, BOOL manualReset, LPCSTR name);
// Arms the timer: a negative dueTime is relative in 100 ns units, a positive one absolute in 100 ns
// units of platform time; period in ms re-arms it after each expiry (0: once; a late waiter sees one
// expiry and the next comes on the period's beat). Arming leaves the timer not signalled. Re-arming
// wakes no waiter early but moves its deadline. completion and arg must be null; resume is ignored.
// FALSE for a bad handle, a negative period or a completion routine.
BOOL SetWaitableTimer(HANDLE timer, const LARGE_INTEGER* dueTime, LONG period, void* completion, void* arg,
                      BOOL resume);
// Stops the timer; a signalled timer stays signalled.
BOOL CancelWaitableTimer(HANDLE timer);

// Clocks ------------------------------------------------------------------------------------------

// Milliseconds of platform time since the platform started, wrapping at 2^32.
DWORD GetTickCount(void);
// The performance counter runs at 1,193,182 Hz of platform time.
BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency);
// The performance counter now; FALSE when count is null.
BOOL QueryPerformanceCounter(LARGE_INTEGER* count);
// System time (UTC): the host's calendar time at start plus platform time, plus the offset kept in
// "D:\\SYSCLOCK.OFS" (read again whenever the root folder or the clock changes).
void GetSystemTime(SYSTEMTIME* time);
// System time moved by the host's offset from UTC at start.
void GetLocalTime(SYSTEMTIME* time);
// Sets the system time by storing a new offset on drive D:; the host's clock is never changed. FALSE for
// a field out of range (wDayOfWeek is ignored) or when the offset cannot be written (it holds anyway
// until the program ends).
BOOL SetSystemTime(const SYSTEMTIME* time);

// Debug output ------------------------------------------------------------------------------------

// Debug output of the kernel: written to standard error.
void OutputDebugString(LPCSTR text);
// printf-style output to the kernel's debug console (standard error).
void plat_DebugPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
