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

typedef union _LARGE_INTEGER {
    struct
    {
        DWORD LowPart;
        LONG HighPart;
    } u;
    int64_t QuadPart;
} LARGE_INTEGER;

typedef struct _SYSTEMTIME {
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
typedef struct _CRITICAL_SECTION {
    void* pImpl;
} CRITICAL_SECTION;

// Threads ---------------------------------------------------------------------------------------

// Starts a thread running start(arg) with at least stackSize bytes of stack (0: the default);
// returns its handle, or (uintptr_t)-1 on failure. The handle is signalled when the thread ends.
uintptr_t _beginthread(void (*start)(void*), unsigned stackSize, void* arg);
// As _beginthread with a thread function returning an exit code; threadId receives the thread's id.
uintptr_t _beginthreadex(void* security, unsigned stackSize, unsigned (*start)(void*), void* arg,
                         unsigned initFlag, unsigned* threadId);
// Ends the calling thread (its handle becomes signalled).
void _endthread(void);
// Names a thread for debugging; the full name is kept (the host shows only its first 15 characters).
void plat_SetThreadName(HANDLE thread, const char* name);
// Full debug name of a thread ("" when none was given).
const char* plat_GetThreadName(HANDLE thread);
// Pseudo-handle of the calling thread (usable with the priority and name calls).
HANDLE GetCurrentThread(void);
DWORD GetCurrentThreadId(void);
// Thread priorities: reads as the last value set (normal by default); setting changes no host scheduling.
BOOL SetThreadPriority(HANDLE thread, int priority);
int GetThreadPriority(HANDLE thread);

// Waiting -----------------------------------------------------------------------------------------

// Suspends the caller for ms milliseconds of platform time; INFINITE sleeps until power-off.
void Sleep(DWORD ms);
// Waits until the object is signalled or ms pass: WAIT_OBJECT_0, WAIT_TIMEOUT or WAIT_FAILED.
// Objects: threads, events, waitable timers. An auto-reset object is reset by the wait it satisfies.
DWORD WaitForSingleObject(HANDLE object, DWORD ms);
// Releases an event, timer or thread handle.
BOOL CloseHandle(HANDLE object);

// Critical sections -------------------------------------------------------------------------------

void InitializeCriticalSection(CRITICAL_SECTION* cs);
void EnterCriticalSection(CRITICAL_SECTION* cs);
BOOL TryEnterCriticalSection(CRITICAL_SECTION* cs);
void LeaveCriticalSection(CRITICAL_SECTION* cs);
void DeleteCriticalSection(CRITICAL_SECTION* cs);

// Events ------------------------------------------------------------------------------------------

// Creates an event; manualReset events stay signalled until reset, others release one waiter.
HANDLE CreateEvent(void* security, BOOL manualReset, BOOL initialState, LPCSTR name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);

// Waitable timers ---------------------------------------------------------------------------------

HANDLE CreateWaitableTimer(void* security, BOOL manualReset, LPCSTR name);
// Arms the timer: a negative dueTime is relative in 100 ns units, a positive one absolute in 100 ns
// units of platform time; period in ms re-arms it after each expiry (0: once). Re-arming wakes no
// waiter early but moves its deadline. completion and arg must be null; resume is ignored.
BOOL SetWaitableTimer(HANDLE timer, const LARGE_INTEGER* dueTime, LONG period, void* completion, void* arg,
                      BOOL resume);
BOOL CancelWaitableTimer(HANDLE timer);

// Clocks ------------------------------------------------------------------------------------------

// Milliseconds of platform time since the platform started, wrapping at 2^32.
DWORD GetTickCount(void);
// The performance counter runs at 1,193,182 Hz of platform time.
BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency);
BOOL QueryPerformanceCounter(LARGE_INTEGER* count);
// System time: the host's calendar time at start plus platform time, plus the offset kept on drive D:.
void GetSystemTime(SYSTEMTIME* time);
void GetLocalTime(SYSTEMTIME* time);
// Sets the system time by storing a new offset on drive D:; the host's clock is never changed.
BOOL SetSystemTime(const SYSTEMTIME* time);

// Debug output ------------------------------------------------------------------------------------

// Debug output of the kernel: written to standard error.
void OutputDebugString(LPCSTR text);
// printf-style output to the kernel's debug console (standard error).
void plat_DebugPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
