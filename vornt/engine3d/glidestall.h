// Graphics-board stall recovery: bounded waits and swaps, and a re-open that restores the board's state.
//
// Graphics-board stall recovery: a bounded idle wait, a swap that notices a stuck board, and a re-open
// that leaves the board in the state the engine believes it has.
#pragma once

// Lines the recovery writes to the kernel console (standard error unless replaced).
extern void (*Glidestall_pfnConsole)(const char* text);

// Installs the bounded idle wait, the swap check and the re-open handling in the board library; returns 1.
int glidestall_ModuleInit(void);
// The game's full-screen fill and state reset, run at the end of every re-open (after every cached render
// state was sent again); NULL for none.
void glidestall_SetStuffHook(void (*pfnStuff)(void));
// The board's idle wait: polls until the busy bit reads clear three times running. After 100,000 polls it
// writes a no-op command (unless one was sent first, bNopFirst) and polls again; when that fails too inside
// a frame-buffer lock or unlock it negates tempInLFBLock and returns, anywhere else it halts the cabinet.
void sst1InitIdleLoop(int board, int bNopFirst);
