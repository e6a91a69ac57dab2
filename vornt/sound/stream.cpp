// Streaming thread: a file read ahead on its own thread into the consumer's ring buffer.
#include "vornt/sound/stream.h"

#include "platform/fs/fs.h"
#include "platform/sys/sys.h"
#include "platform/win32/win32.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#define STREAM_MAX_READ 65536

StreamCircBuf_t stream_circBuf;
int stream_isInited;

static FILE* stream_file;
static int stream_totalBytes;
// Counts down from the file's size as reads complete. After a short read it stays above 0, so 0
// means the whole file has reached the ring.
static int stream_bytesLeft;
static int stream_transferBytes;
// Read outside the lock by the other thread.
static std::atomic<int> stream_doMoreReads;
// 1 once the thread has gone idle and touches neither the file nor the ring. The thread sets it;
// stream_InitStream and stream_StartThread clear it.
static std::atomic<int> stream_waitingForEventHandle;
static int stream_readError;
static int stream_bQuit;
static HANDLE stream_eventHandle;
static HANDLE stream_waitToReadEvent;
static HANDLE stream_hThread;
CRITICAL_SECTION stream_critSection;

// An internal check failed: says so on the console and stops the calling thread for good.
[[noreturn]] static void _Hang(const char* what)
{
    OutputDebugString(what);
    plat_Halt(what);
}

// One read from the file into the ring: 0; -1 when the ring has no room; -2 when it has fewer than 4 bytes
// of room while more remain in the file.
static int _ReadOnce(void)
{
    EnterCriticalSection(&stream_critSection);
    StreamCircBuf_t* c = &stream_circBuf;
    char* end = c->pBase + c->nSize;
    if (c->pWrite == end)
    {
        if (c->pRead == c->pBase)
        {
            // Full: wait for the consumer rather than trying again at once.
            ResetEvent(stream_waitToReadEvent);
            LeaveCriticalSection(&stream_critSection);
            return -1;
        }
        // Wrapping leaves the count from _Avail unchanged: with pRead at offset r it is nSize - r
        // both before and after.
        c->pWrite = c->pBase;
    }
    // Behind pRead one byte stays unused, because equal pointers mean empty. With pWrite at 40 and
    // pRead at 100 the room is 59, rounded down to 56 below.
    int room = (c->pRead > c->pWrite) ? (int)(c->pRead - c->pWrite - 1) : (int)(end - c->pWrite);
    // Under 4 bytes of room is used only for the last 1 to 3 bytes of the file; otherwise pWrite
    // would leave its multiple of 4.
    if (room == 0 || (room < 4 && stream_bytesLeft > 3))
    {
        ResetEvent(stream_waitToReadEvent);
        LeaveCriticalSection(&stream_critSection);
        return room == 0 ? -1 : -2;
    }
    if (room >= 4)
        room &= ~3;
    if (stream_bytesLeft == 0)
        _Hang("stream_bytesLeft == 0 in stream!\n");
    // A stop request is noticed only between reads, so this cap also bounds how much reading
    // stream_sync may have to wait for.
    int want = room < STREAM_MAX_READ ? room : STREAM_MAX_READ;
    if (want > stream_bytesLeft)
        want = stream_bytesLeft;
    // The lock is dropped during the slow fread so the consumer can go on taking bytes. dst stays
    // valid, since only this thread moves pWrite while a stream runs, and the new bytes stay
    // uncounted until pWrite advances.
    char* dst = c->pWrite;
    LeaveCriticalSection(&stream_critSection);

    int got = (int)fread(dst, 1, (size_t)want, stream_file);

    EnterCriticalSection(&stream_critSection);
    c->pWrite += got;
    stream_bytesLeft -= got;
    if (got < want)
    {
        // The file failed or ended early: only what arrived counts, and no more reads follow.
        stream_readError = 1;
        stream_doMoreReads = 0;
    }
    if (stream_bytesLeft == 0)
        stream_doMoreReads = 0;
    LeaveCriticalSection(&stream_critSection);
    return 0;
}

void stream_EntryPoint(void*)
{
    EnterCriticalSection(&stream_critSection);
    stream_eventHandle = CreateEvent(nullptr, TRUE, FALSE, "stream request");
    stream_waitToReadEvent = CreateEvent(nullptr, TRUE, FALSE, "stream room");
    if (!stream_eventHandle || !stream_waitToReadEvent)
        _Hang("stream_eventHandle == 0 in stream!\n");
    stream_isInited = 1;
    LeaveCriticalSection(&stream_critSection);

    for (;;)
    {
        while (stream_doMoreReads)
        {
            // _ReadOnce reset the event under the lock. If the consumer frees room before this
            // wait begins, the manual-reset event is already set and the wait returns at once.
            if (_ReadOnce() < 0)
                WaitForSingleObject(stream_waitToReadEvent, INFINITE);
        }
        EnterCriticalSection(&stream_critSection);
        if (stream_bQuit)
        {
            LeaveCriticalSection(&stream_critSection);
            return;
        }
        // Checked under the lock because stream_InitStream sets the flag and the event together
        // under it: a request is either seen here or signalled after the reset below, so it is not
        // lost.
        if (stream_doMoreReads)
        {
            LeaveCriticalSection(&stream_critSection);
            continue;
        }
        ResetEvent(stream_eventHandle);
        stream_waitingForEventHandle = 1;
        LeaveCriticalSection(&stream_critSection);
        WaitForSingleObject(stream_eventHandle, INFINITE);
    }
}

int stream_StartThread(void)
{
    if (stream_hThread)
        return -1;
    InitializeCriticalSection(&stream_critSection);
    stream_bQuit = 0;
    stream_doMoreReads = 0;
    // After an earlier run this is still 1, and the loop below would return before the new thread
    // had created its events.
    stream_waitingForEventHandle = 0;
    uintptr_t h = _beginthread(stream_EntryPoint, 0, nullptr);
    if (h == (uintptr_t)-1)
        return -1;
    stream_hThread = (HANDLE)h;
    plat_SetThreadName(stream_hThread, "stream_EntryPoint");
    // Callers may stream as soon as this returns.
    while (!stream_waitingForEventHandle)
        Sleep(1);
    return 0;
}

int stream_ShutdownThread(void)
{
    if (!stream_hThread)
        return STREAM_NOT_INITED;
    // Leaves the thread idle with no reads pending, so the event below wakes it straight into the
    // stream_bQuit test.
    stream_UninitStream();
    EnterCriticalSection(&stream_critSection);
    stream_bQuit = 1;
    SetEvent(stream_eventHandle);
    LeaveCriticalSection(&stream_critSection);
    WaitForSingleObject(stream_hThread, INFINITE);
    CloseHandle(stream_hThread);
    CloseHandle(stream_eventHandle);
    CloseHandle(stream_waitToReadEvent);
    stream_hThread = nullptr;
    stream_eventHandle = nullptr;
    stream_waitToReadEvent = nullptr;
    stream_isInited = 0;
    DeleteCriticalSection(&stream_critSection);
    return 0;
}

int stream_ModuleInit(void)
{
    if (stream_file)
        _Hang("stream_file != 0 in stream!\n");
    return stream_isInited && stream_waitingForEventHandle && !stream_doMoreReads && stream_eventHandle &&
           stream_waitToReadEvent;
}

int stream_ModuleClose(void)
{
    // The thread stays alive and idle, so stream_InitStream can be called again.
    return stream_UninitStream();
}

int stream_InitStream(const char* fileName, void* buffer, int size)
{
    if (!stream_isInited)
        return STREAM_NOT_INITED;
    // Done before the arguments are checked, so a call that fails has still closed the earlier
    // stream.
    stream_UninitStream();
    size &= ~3;
    // Tested after rounding: 0x40003 becomes 0x40000 and is refused, and 0x40004 is the smallest
    // size accepted.
    if (size <= STREAM_MIN_RING)
        return -1;
    if (!fileName || !buffer)
        return -2;
    FILE* f = plat_fopen(fileName, "rb");
    if (!f)
        return -2;
    // Stays -1 when the seek fails, so the test below covers that, a failed ftell and an empty
    // file, which would trip the check in _ReadOnce.
    long length = -1;
    if (fseek(f, 0, SEEK_END) == 0)
        length = ftell(f);
    if (length <= 0 || length > 0x7FFFFFFF || fseek(f, 0, SEEK_SET) != 0)
    {
        fclose(f);
        return -2;
    }
    EnterCriticalSection(&stream_critSection);
    stream_file = f;
    stream_circBuf.nSize = size;
    // The ring is the caller's memory, not a copy; it must outlive the reading and any later
    // stream_GetBytes.
    stream_circBuf.pBase = stream_circBuf.pRead = stream_circBuf.pWrite = (char*)buffer;
    stream_transferBytes = 0;
    stream_totalBytes = stream_bytesLeft = (int)length;
    stream_readError = 0;
    stream_doMoreReads = 1;
    // Cleared here and not by the woken thread; otherwise a stream_sync right after this call
    // would take the thread for idle while it is about to read.
    stream_waitingForEventHandle = 0;
    SetEvent(stream_eventHandle);
    LeaveCriticalSection(&stream_critSection);
    return 0;
}

// Bytes in the ring; the caller holds the lock.
static int _Avail(void)
{
    const StreamCircBuf_t* c = &stream_circBuf;
    if (c->pWrite >= c->pRead)
        return (int)(c->pWrite - c->pRead);
    // Wrapped: with nSize 100, pRead at 80 and pWrite at 20, -60 + 100 gives 40 bytes.
    return (int)(c->pWrite - c->pRead) + c->nSize;
}

int stream_GetNumAvailBytes(void)
{
    if (!stream_isInited)
        return STREAM_NOT_INITED;
    EnterCriticalSection(&stream_critSection);
    int n = _Avail();
    LeaveCriticalSection(&stream_critSection);
    return n;
}

// Meant for one consumer at a time: two overlapping calls would start from the same pRead and copy
// the same bytes. A result of 0 can mean nothing has arrived yet, not only the end.
int stream_GetBytes(void* destination, int count)
{
    if (!stream_isInited)
        return STREAM_NOT_INITED;
    EnterCriticalSection(&stream_critSection);
    int avail = _Avail();
    // A short read leaves stream_bytesLeft above 0, so the error flag must count as the end too,
    // or the last odd bytes could not be taken by a small count.
    int finished = stream_bytesLeft == 0 || stream_readError;
    char* from = stream_circBuf.pRead;
    LeaveCriticalSection(&stream_critSection);
    if (avail == 0 || count <= 0)
        return 0;
    if (count < 4)
    {
        if (!finished)
            return 0;
    }
    else
        count &= ~3;
    if (count > avail)
        count = avail;

    // The thread writes only outside [read, read + avail), so these bytes are stable without the lock.
    char* end = stream_circBuf.pBase + stream_circBuf.nSize;
    if (from == end)
        from = stream_circBuf.pBase;
    // With 8 bytes before the end and a count of 20, 8 are copied from there and 12 from pBase,
    // and pRead becomes pBase + 12.
    int first = (int)(end - from) < count ? (int)(end - from) : count;
    if (destination)
    {
        memcpy(destination, from, (size_t)first);
        memcpy((char*)destination + first, stream_circBuf.pBase, (size_t)(count - first));
    }
    char* next = (first == count) ? from + count : stream_circBuf.pBase + (count - first);

    EnterCriticalSection(&stream_critSection);
    stream_transferBytes += count;
    // Moved only after the copy, since this is what lets the thread overwrite those bytes.
    stream_circBuf.pRead = next;
    SetEvent(stream_waitToReadEvent);
    LeaveCriticalSection(&stream_critSection);
    return count;
}

int stream_GetNumTransferedBytes(void)
{
    return stream_isInited ? stream_transferBytes : STREAM_NOT_INITED;
}

int stream_GetNumBytesLeft(void)
{
    return stream_isInited ? stream_bytesLeft : STREAM_NOT_INITED;
}

int stream_GetTotalBytes(void)
{
    return stream_isInited ? stream_totalBytes : STREAM_NOT_INITED;
}

int stream_GetError(void)
{
    // Also 0 before the thread is up, so 0 alone does not show that a stream is running.
    return stream_isInited && stream_readError ? -1 : 0;
}

int stream_sync(void)
{
    if (!stream_isInited)
        return STREAM_NOT_INITED;
    EnterCriticalSection(&stream_critSection);
    stream_doMoreReads = 0;
    LeaveCriticalSection(&stream_critSection);
    while (!stream_waitingForEventHandle)
    {
        // Set again on each turn, because a _ReadOnce already under way may find the ring full and
        // reset it after an earlier set.
        SetEvent(stream_waitToReadEvent);
        Sleep(1);
    }
    return 0;
}

int stream_UninitStream(void)
{
    if (!stream_isInited)
        return STREAM_NOT_INITED;
    // The thread must be idle before fclose, or it could still be inside fread on this file. Bytes
    // already in the ring can still be taken afterwards.
    int rc = stream_sync();
    if (stream_file)
    {
        fclose(stream_file);
        stream_file = nullptr;
    }
    return rc;
}
