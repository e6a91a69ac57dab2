// Internals shared by the software 3D board's files: the board context, the pixel pipe and span records.
#pragma once

#include "platform/glide/glide.h"
#include "platform/glide/glidesim.h"

#include <cstdint>

#define GLIDE_MAX_WIDTH 800
#define GLIDE_MAX_HEIGHT 600
#define GLIDE_LFB_STRIDE 1024  // pixels per row of a frame-buffer lock
#define GLIDE_FOG_LEVELS 16384 // fog factor per w-buffer word >> 2

// Render state as the board's registers hold it.
struct GlideState_t
{
    int clipMinX, clipMinY, clipMaxX, clipMaxY; // max exclusive
    int ccFunction, ccFactor, ccLocal, ccOther, ccInvert;
    int acFunction, acFactor, acLocal, acOther, acInvert;
    FxU32 constantColor;
    int blendRgbSf, blendRgbDf, blendAlphaSf, blendAlphaDf;
    int alphaTestFunction, alphaTestRef;
    int chromakeyMode;
    FxU32 chromakeyValue;
    int colorMaskRgb, colorMaskAlpha;
    int cullMode;
    int depthBias;
    int depthMode, depthFunction, depthMask;
    int ditherMode;
    int fogMode;
    FxU32 fogColor;
    FxU8 fogTable[GR_FOG_TABLE_SIZE];
};

// One combine unit compiled from (function, factor, local, other, invert).
struct GlideCombine_t
{
    int otherSel; // GR_COMBINE_OTHER_*
    int localSel; // GR_COMBINE_LOCAL_*
    int zeroOther, subLocal;
    int add;    // 0 none, 1 local, 2 local alpha
    int factor; // GR_COMBINE_FACTOR_* without the "one minus" bit
    int oneMinus, invert;
};

// Where a combine's result comes from, when it is that simple.
enum GlideSource_e
{
    GLIDE_SRC_CONSTANT,
    GLIDE_SRC_ITERATED,
    GLIDE_SRC_GENERAL,
};

enum GlideBlend_e
{
    GLIDE_BLEND_OFF,   // source one, destination zero
    GLIDE_BLEND_ALPHA, // source alpha, one minus source alpha
    GLIDE_BLEND_GENERAL,
};

// A span of one row: its first pixel, length and the iterated values at that pixel with their steps.
struct GlideSpan_t
{
    int x, y, n;
    int32_t r, g, b, a; // 16.16, clamped to 0..255.99 over the span
    int32_t dr, dg, db, da;
    // (The texture stage adds its per-unit s/w, t/w and oow here.)
    // oow scaled for the span: w = oow * 2^(32 + wExp), below 2^31 over the span, so the w-buffer word
    // keeps its 13 significant bits in 32-bit arithmetic; words of w below wFar are 0xFFFF.
    uint32_t w;
    int32_t dw;
    int wExp;
    uint32_t wFar;
};

struct GlidePipe_t;
typedef void (*GlideSpanFn_t)(const GlidePipe_t* p, const GlideSpan_t* s);

// Everything the per-pixel code reads, rebuilt from the state when it changed. Read-only while a
// triangle is drawn, so rows may be drawn by several threads.
struct GlidePipe_t
{
    GlideSpanFn_t pfnSpan;
    int bDrawNothing; // a constant colour fails the alpha test or chroma key
    int bNeedRgb, bNeedAlpha, bNeedW;
    int bUsesTexture;

    // Constant-colour fast path: the dithered pixel per 4x4 position.
    FxU16 flatPixel[4][4];

    GlideCombine_t cc, ac;
    int ccKind, acKind; // GlideSource_e
    int constR, constG, constB, constA;

    int bDepth, depthFunction, depthMask, depthBias;
    int alphaTestFunction, alphaTestRef;
    int bChromakey;
    FxU32 chromakeyRgb;
    int bFog;
    const FxU16* pFogLevels; // GLIDE_FOG_LEVELS
    int fogR, fogG, fogB;
    int blendSf, blendDf;
    int bColorMask;
    const FxU8 (*dither5)[4][256]; // [y & 3][x & 3][value] -> 5 bits
    const FxU8 (*dither6)[4][256]; // -> 6 bits

    FxU16* pColor; // drawing buffer, row 0 = window row 0
    FxU16* pDepth;
    int stride;
    int clipMinX, clipMinY, clipMaxX, clipMaxY;
};

// The board: library and window state, buffers, registers and the stall model.
struct GlideBoard_t
{
    int bInit, bOpen, bWasOpen;
    GrHwConfiguration hw;
    int bHwPresent, bFailNextOpen;

    int resolution, refresh, origin;
    int timingW, timingH; // custom video timing size, 0 when none
    int width, height;
    FxU16* pColorBuf[2];
    FxU16* pAuxBuf;
    int front; // index of the front colour buffer

    GlideState_t st;
    FxU16 fogLevels[GLIDE_FOG_LEVELS]; // the fog table interpolated, on the 0..256 scale
    int bPipeDirty;
    GlidePipe_t pipe;
    int rowBands;

    // Stall model.
    int busyEnd, busyPolls, pendingSwaps, pendingReads;
    int reopenCount, swapCount;
    GlideWaits_t waits;
    void (*pfnReopen)(void);
    GlidePresenter_t pfnPresent;
};

extern GlideBoard_t Glide_board;
extern int Glide_bTrace;

// Appends a trace line (printf-style) when tracing is on.
void glide_TraceLine(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
#define GLIDE_TRACE(...)                                                                                     \
    do                                                                                                       \
    {                                                                                                        \
        if (Glide_bTrace)                                                                                    \
            glide_TraceLine(__VA_ARGS__);                                                                    \
    } while (0)

// Colour buffer of a GR_BUFFER_* (front or back), the aux buffer for GR_BUFFER_AUXBUFFER.
FxU16* glide_Buffer(int buffer);
// Rebuilds the pipe when the state changed and points it at the back buffer and the clip window.
void glide_PreparePipe(void);
// Compiles the state into a pipe: combine units, tests, fog levels, dither tables and the span function.
void glide_BuildPipe(GlidePipe_t* p, const GlideState_t* st, const FxU16* pFogLevels);
// The library's idle wait, through the installed waits.
void glide_IdleWait(FxBool bNopFirst);
// Releases every lock without writing back (board closed).
void glide_DropLocks(void);
// Interpolates the 64-entry fog table for every w-buffer word >> 2: entry wf >> 10, fraction of the next.
void glide_BuildFogLevels(FxU16* pLevels, const FxU8* pTable);
// Dither tables, per dither mode: value v (0..255) to 5 or 6 bits at a 4x4 position; filled by
// glide_InitTables.
extern FxU8 Glide_dither5[3][4][4][256];
extern FxU8 Glide_dither6[3][4][4][256];
void glide_InitTables(void);

// 565 pixel from 8-bit channels without dithering, and back to 8 bits (top bits replicated).
static inline FxU16 glide_Pack565(int r, int g, int b)
{
    return (FxU16)(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}
static inline int glide_Expand5(int v)
{
    return (v << 3) | (v >> 2);
}
static inline int glide_Expand6(int v)
{
    return (v << 2) | (v >> 4);
}

// The texture stage's output for a pixel (0xAARRGGBB).
FxU32 glide_SampleTexel(const GlidePipe_t* p, const GlideSpan_t* s, int i);
