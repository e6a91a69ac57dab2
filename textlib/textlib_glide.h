// The console driver on the 3D board, as its start-up variants use it.
#pragma once

#include "textlib/textlib.h"

#define TEXTLIB_GLIDE_HEAP_BYTES 0x40000 // static block the cell array comes from
#define TEXTLIB_GLIDE_SPAN 1024          // frame-buffer row length in pixels

// Copies the driver's table into Textlib_jumptable; slots 0 and 1 (Init, UnInit) stay null.
void textlib_glide_SetJumpTable(void);
// Sizes the console, makes the scroll region the whole screen and takes the cell array from the static
// block when it fits (else the console stays uninitialised); clears the cells.
void textlib_glide_SetScreenSize(int nHCount, int nVCount, int nSpan);
// Releases the cell array: the console is uninitialised again.
void textlib_glide_Free(void);
// 1 while the cell array is allocated.
int textlib_glide_IsInit(void);
