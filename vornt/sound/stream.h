// Streaming thread: reads one file ahead of its consumer into a ring buffer the consumer supplies.
#pragma once

#include "platform/win32/win32.h"

#define STREAM_NOT_INITED -100  // the thread has not created its events yet
#define STREAM_MIN_RING 0x40000 // a ring must be larger than this many bytes

// The ring: size in bytes (a multiple of 4), base, read and write pointers inside it (equal: empty).
typedef struct _StreamCircBuf_s
{
    int nSize;
    char* pBase;
    char* pRead;
    char* pWrite;
} StreamCircBuf_t;

extern StreamCircBuf_t stream_circBuf;
extern int stream_isInited;

// Creates the lock, starts the thread (named "stream_EntryPoint") and waits until it is idle; 0, or -1 when
// it already runs or cannot start.
int stream_StartThread(void);
// Closes any stream, ends the thread and waits for it; 0, or STREAM_NOT_INITED when it does not run.
int stream_ShutdownThread(void);
// Guards the stream's shared state; the start-up creates it before the thread starts.
extern CRITICAL_SECTION stream_critSection;
// The thread body.
void stream_EntryPoint(void* arg);
// 1 when the thread is up and idle with its events; 0 otherwise. Halts when a file is still open.
int stream_ModuleInit(void);
// Closes the stream (stream_UninitStream).
int stream_ModuleClose(void);
// Starts reading fileName into buffer (size rounded down to 4): 0; -1 for a ring not above STREAM_MIN_RING;
// -2 when the file cannot be opened or is empty. An open stream is closed first.
int stream_InitStream(const char* fileName, void* buffer, int size);
// Bytes waiting in the ring.
int stream_GetNumAvailBytes(void);
// Takes up to count bytes (rounded down to 4; a count under 4 only once the file is read through) into
// destination (null: dropped); the bytes taken.
int stream_GetBytes(void* destination, int count);
// Bytes handed to the consumer (STREAM_NOT_INITED before the thread runs).
int stream_GetNumTransferedBytes(void);
// Bytes not yet read from disk (STREAM_NOT_INITED before the thread runs).
int stream_GetNumBytesLeft(void);
// The file's size (STREAM_NOT_INITED before the thread runs).
int stream_GetTotalBytes(void);
// 0, or -1 when a read failed or came up short: the ring then holds every byte read before it and no more
// follow.
int stream_GetError(void);
// Hands the thread back to idle; 0.
int stream_sync(void);
// Stops the reading and closes the file; stream_sync's result.
int stream_UninitStream(void);
