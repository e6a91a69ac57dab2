// Controls of the software 3D board outside the Glide interface, for tests, tools and the presenter.
//
// Controls of the software 3D board that are not Glide: hardware description, stalls, waits, trace,
// read-back, presenter and pictures.
#pragma once

#include "platform/glide/glide.h"

#include <string>
#include <vector>

// Default description: one board of type 0, fbiRev 258, 4 MB frame buffer, two texture units of 4 MB.
void glidesim_DefaultHardware(GrHwConfiguration* pHw);
// The description grSstQueryHardware reports from now on; NULL: no board (the query fails).
void glidesim_SetHardware(const GrHwConfiguration* pHw);
// Makes the next grSstWinOpen fail.
void glidesim_FailNextWinOpen(void);
// Back to a board as the program starts: default hardware, library stopped, no stalls, no trace, no
// callbacks, plain waits.
void glidesim_Reset(void);

// ---------------------------------------------------------------------------------------------------
// Stalls: a board that stops finishing its work, as the status register shows it.
// ---------------------------------------------------------------------------------------------------

enum GlideSimStallEnd_e
{
    GLIDESIM_AFTER_POLLS, // after the given number of status reads
    GLIDESIM_AT_NOP,      // when a no-op command is written
    GLIDESIM_AT_FIFO_OFF, // when a partial close switches the command FIFO off
    GLIDESIM_AT_RESET,    // when a partial close shuts the board down
};
// The busy bit reads set until the end given (nPolls counts only for GLIDESIM_AFTER_POLLS).
void glidesim_StallBusy(GlideSimStallEnd_e end, int nPolls);
// nPending swaps read as pending for the next nReads status reads (-1: until the FIFO goes off).
void glidesim_StallSwaps(int nPending, int nReads);
// Ends every stall.
void glidesim_StallClear(void);
// With bOn a partial re-open resets every render-state register (each unit's too, the clip window to the
// screen) to its power-on value, as a real board's reset does; buffers, texture memory and palettes stay.
// Off after a reset: the registers are kept.
void glidesim_SetReopenResetsState(int bOn);
// Number of partial re-opens since the last reset.
int glidesim_ReopenCount(void);
// Number of swaps done since the last reset.
int glidesim_SwapCount(void);

// ---------------------------------------------------------------------------------------------------
// The library's waits and console, replaceable so that stall recovery can bound them and report.
// ---------------------------------------------------------------------------------------------------

typedef struct GlideWaits_s
{
    // Waits until the board is idle (busy clear three reads running), first writing a no-op command
    // when bNopFirst. A wait that gives up inside a lock or unlock negates tempInLFBLock.
    void (*pfnIdleLoop)(FxBool bNopFirst);
    // Called by grBufferSwap before it swaps; FXFALSE skips this swap.
    FxBool (*pfnSwapCheck)(void);
    // The kernel console, for the library's own lines.
    void (*pfnConsole)(const char* pszText);
} GlideWaits_t;
// Installs waits; NULL entries (or pWaits NULL) fall back to the plain library's: an idle loop without
// a bound, no swap check, console lines to standard error.
void glidesim_SetWaits(const GlideWaits_t* pWaits);
// Called at the end of every partial re-open (the game's full-screen fill and state reset).
void glidesim_SetReopenCallback(void (*pfnReopen)(void));

// ---------------------------------------------------------------------------------------------------
// Trace of Glide calls, read-back and pictures
// ---------------------------------------------------------------------------------------------------

// Records every Glide call as one line "name(arg, ...)" while on (off after a reset).
void glidesim_SetTrace(int bOn);
// The calls recorded so far, oldest first.
const std::vector<std::string>& glidesim_Trace(void);
// Forgets the calls recorded so far.
void glidesim_ClearTrace(void);
// Number of trace lines that start with the call's name followed by '('.
int glidesim_TraceCount(const char* pszCall);

// Draws every triangle as nBands bands of rows, one after another: the split by scanline that drawing
// threads use. Pictures do not change with it (1 after a reset).
void glidesim_SetRowBands(int nBands);

// Draws on nThreads threads (1..GLIDESIM_MAX_THREADS; 1 after a reset): with more than one, triangles and
// clears are queued and drawn band by band by nThreads - 1 workers behind the caller, who draws beside them
// where it waits: at a frame-buffer lock, read-back, picture, texture or palette download, mode change or
// close, and at a swap when the frame before is not drawn yet. Pictures do not change with it.
#define GLIDESIM_MAX_THREADS 16
// Draws with nThreads threads (clamped to 1..GLIDESIM_MAX_THREADS) once what is queued is drawn.
void glidesim_SetDrawThreads(int nThreads);
// The number of drawing threads.
int glidesim_DrawThreads(void);

// The pixel code the board draws with: the fastest this build and processor run (after a reset); the simple
// path, one pixel at a time through every unit and combine, which every faster one matches pixel for pixel
// (the only one of a build for a processor without x86 vectors); or the eight-lane code on SSE2 or AVX2.
enum GlideSimPath_e
{
    GLIDESIM_PATH_BEST,
    GLIDESIM_PATH_SIMPLE,
    GLIDESIM_PATH_SSE2,
    GLIDESIM_PATH_AVX2,
};
// Chooses the pixel code: 1, or 0 (and nothing changes) when this build or processor cannot run it.
int glidesim_SetPixelPath(GlideSimPath_e path);
// The pixel code in use (never GLIDESIM_PATH_BEST).
GlideSimPath_e glidesim_PixelPath(void);

// The raw 16-bit value at (x, y) in window coordinates of a buffer (GR_BUFFER_*); 0 outside the screen.
FxU16 glidesim_ReadPixel(GrBuffer_t buffer, int x, int y);
// Writes the front buffer as an 8-bit RGB PNG, top row first. Returns 0, or -1 when it cannot.
int glidesim_WritePng(const char* pszPath);
// Writes a frame of 565 pixels (as a presenter receives it) as an 8-bit RGB PNG, top row first.
int glidesim_WritePngFrame(const char* pszPath, const FxU16* pPixels, int nWidth, int nHeight, int nStride,
                           int nOrigin);

// Called once for every swap, in order, with the front buffer of that swap once its frame is drawn: rows
// stride pixels apart, row 0 at the bottom for GR_ORIGIN_LOWER_LEFT and at the top for
// GR_ORIGIN_UPPER_LEFT. On one drawing thread within the swap; on more, on the swapping thread when it
// finds the frame drawn (at a later Glide call), at the latest before the next swap returns or at the next
// flush (a read-back, lock, picture, mode change or close), or in glidesim_FinishFrames. NULL: nobody
// watches.
typedef void (*GlidePresenter_t)(const FxU16* pPixels, int nWidth, int nHeight, int nStride, int nOrigin);
// Installs the presenter that each swapped frame goes to (NULL: none).
void glidesim_SetPresenter(GlidePresenter_t pfnPresent);
// Called within every swap, on the swapping thread, before the next frame's first triangle: for what must
// follow the swap at once (whether the next frame is filled). NULL: nothing.
void glidesim_SetSwapHook(void (*pfnSwapped)(void));
// Waits until the frame swapped last is drawn and shows it, drawing nothing itself: for a thread other
// than the one that draws, at the end (the last picture of a run).
void glidesim_FinishFrames(void);
// While held, the drawing threads start drawing nothing: the thread that queued draws what it waits for
// itself (for tests: a frame's drawing can be held back behind the caller for certain).
void glidesim_HoldDrawingThreads(int bHold);
// Called by the thread that draws a band of rows of a sealed queue (queues numbered from 1 in the order
// they were sealed), with bStart 1 before drawing it and 0 after; NULL for none. For tests: a hook may hold
// one thread inside a band while others go on, and may record the order bands were drawn in.
typedef void (*GlideSimBandHook_t)(unsigned long long queue, int band, int bStart);
// Installs the band hook (NULL: none) once what is queued is drawn.
void glidesim_SetBandHook(GlideSimBandHook_t pfnHook);
// Whether triangles and buffer clears fill pixels (on after a reset). Off, they are set aside unfilled and
// the buffers keep what they held: for frames nobody looks at.
void glidesim_SetFill(int bOn);
