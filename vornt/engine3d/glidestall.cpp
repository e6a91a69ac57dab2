// Recovers from a stalled graphics board by opening it again instead of holding the game.
//
// Graphics-board stall recovery: the board library's idle wait, swap and re-open, hooked so that a board
// that stops finishing its work is opened again instead of holding the game.
#include "vornt/engine3d/glidestall.h"

#include "platform/glide/glidesim.h"
#include "platform/sys/sys.h"
#include "platform/win32/win32.h"
#include "vornt/engine3d/material.h"
#include "vornt/engine3d/tmem.h"

#include <cstdio>

#define GLIDESTALL_POLLS 100000
#define GLIDESTALL_IDLE_READS 3
#define GLIDESTALL_MAX_PENDING 6
#define GLIDESTALL_SLEEP_MS 100

static void _ConsoleToStderr(const char* text)
{
    fputs(text, stderr);
}

void (*Glidestall_pfnConsole)(const char* text) = _ConsoleToStderr;
static void (*Glidestall_pfnStuff)(void);

static void _Console(const char* text)
{
    Glidestall_pfnConsole(text);
}

void sst1InitIdleLoop(int board, int bNopFirst)
{
    (void)board;
    int bNopSent = bNopFirst;
    if (bNopFirst)
        grSstRegisterWrite(SST_NOPCMD_OFFSET, 0);
    for (;;)
    {
        for (int polls = 0, idle = 0; polls < GLIDESTALL_POLLS; polls++)
        {
            idle = (grSstStatus() & SST_BUSY) ? 0 : idle + 1;
            if (idle == GLIDESTALL_IDLE_READS)
                return;
        }
        if (!bNopSent)
        {
            grSstRegisterWrite(SST_NOPCMD_OFFSET, 0);
            bNopSent = 1;
            continue;
        }
        char line[64];
        snprintf(line, sizeof line, "\r\nbad voodoo in sst1InitIdleLoop: %d\n", tempInLFBLock);
        _Console(line);
        if (tempInLFBLock > 0)
        {
            tempInLFBLock = -tempInLFBLock;
            return;
        }
        _Console("\r\nWe're not in LFBLock?!?  Halting!");
        plat_Halt("the 3D board stalled outside a frame-buffer lock");
    }
}

static void _IdleLoop(FxBool bNopFirst)
{
    sst1InitIdleLoop(0, bNopFirst);
}

static int _PendingSwaps(void)
{
    return (int)((grSstStatus() & SST_SWAPBUFPENDING) >> SST_SWAPBUFPENDING_SHIFT);
}

// Before each swap: a board with too many swaps queued gets 100 ms, then a partial re-open in place of the
// swap.
static FxBool _SwapCheck(void)
{
    if (_PendingSwaps() < GLIDESTALL_MAX_PENDING)
        return FXTRUE;
    _Console("\r\ngrBufferNumPending() > 6 for too long - attempting to Sleep...");
    Sleep(GLIDESTALL_SLEEP_MS);
    if (_PendingSwaps() >= GLIDESTALL_MAX_PENDING)
    {
        _Console("\r\nSleep failed - doing a partial glide reset...");
        grSstWinOpenPartial();
        return FXFALSE;
    }
    _Console("\r\nNOOP *seems* to have worked...");
    return FXTRUE;
}

// After a re-open: the board's registers were reset, so every state the engine keeps cached is sent
// again before the game's own fill and reset.
static void _Reopened(void)
{
    gfxdefs_SetDefaults();
    material_SendAll();
    tmem_SendAll();
    if (Glidestall_pfnStuff)
        Glidestall_pfnStuff();
}

void glidestall_SetStuffHook(void (*pfnStuff)(void))
{
    Glidestall_pfnStuff = pfnStuff;
}

int glidestall_ModuleInit(void)
{
    static const GlideWaits_t waits = {_IdleLoop, _SwapCheck, _Console};
    glidesim_SetWaits(&waits);
    glidesim_SetReopenCallback(_Reopened);
    return 1;
}
