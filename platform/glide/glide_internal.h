// Internals shared by the software 3D board's files: the board context, the pixel pipe and span records.
#pragma once

#include "platform/glide/glide.h"
#include "platform/glide/glidesim.h"

#include <cstdint>

// The vector code (the eight-lane pixel code, the rows of plain Gouraud triangles, the set-up's paired
// planes) is built where the processor has SSE2, as every x86-64 one does; elsewhere the simple per-pixel
// path draws alone, with the same pictures. Every file asks this, and nothing else, which to build.
#if defined(__SSE2__)
#define GLIDE_LANES 1
#else
#define GLIDE_LANES 0
#endif

#define GLIDE_MAX_WIDTH 800
#define GLIDE_MAX_HEIGHT 600
#define GLIDE_LFB_STRIDE 1024  // pixels per row of a frame-buffer lock
#define GLIDE_FOG_LEVELS 16384 // fog factor per w-buffer word >> 2

#define GLIDE_LODS 9        // level-of-detail codes 0 (256) .. 8 (1)
#define GLIDE_ALPHA_GRIDS 9 // blocks of 1 .. 256 texels a side

// One texture unit's registers.
struct GlideTmuState_t
{
    int bSource;
    FxU32 start;
    int evenOdd, smallLod, largeLod, aspect, format;
    int rgbFunction, rgbFactor, alphaFunction, alphaFactor, rgbInvert, alphaInvert;
    int mipMode, lodBlend, minFilter, magFilter, sClamp, tClamp;
    float lodBias;
    int detailBias, detailScale;
    float detailMax;
    int nccTable, multibase;
};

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
    GlideTmuState_t tmu[GLIDE_NUM_TMU];
    FxU32 stwHint;
    int bAlphaItrgb;
};

// Texels before a texture's first padded row and after its last one (zeros): room for reads of eight texels
// from up to three before a row's texel on, and so up to three past it.
#define GLIDE_ROW_SLACK 4

// A texture source's stored levels decoded to 0xAARRGGBB texels, rows of w texels.
struct GlideLevel_t
{
    const FxU32* pTexels; // NULL: the level is not stored
    int w, h;
    // The texels again in rows of w + 2, each row's texel 0 at pRows[k] + row * (w + 2) with one texel before
    // and after it: the neighbours a bilinear fetch reads beyond the row's ends, [0] where s wraps (after the
    // row its texel 0) and [1] where s is held at the ends (before the row its texel 0, after it its last):
    // so both texels of a sample lie side by side.
    const FxU32* pRows[2];
    // The largest texel alpha of each block of 2^k x 2^k texels, grid k in rows of ((w - 1) >> k) + 1 cells
    // (the last ones cut at the level's sides), for k = 0 .. alphaGrids - 1: the last grid is one cell.
    // A fetch whose texels all lie in a few blocks cannot filter an alpha above theirs.
    const FxU8* pAlphaMax[GLIDE_ALPHA_GRIDS];
    int alphaGrids;
    int alphaMedian; // the median of the largest alphas of blocks of 8 x 8 texels (the level's, when smaller)
    int alphaEdge;   // the largest alpha of the texels along the level's sides (held coordinates read them)
};
struct GlideTexture_t
{
    int largeLod, smallLod;         // the chain the source describes
    int firstLod, lastLod, lodStep; // the stored levels: firstLod, firstLod + lodStep, ... lastLod
    GlideLevel_t level[GLIDE_LODS];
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

// What the texture units deliver to the colour and alpha combines.
enum GlideTexKind_e
{
    GLIDE_TEX_UNIT0,    // unit 0's own texel
    GLIDE_TEX_UNIT1,    // unit 1's own texel, passed through unit 0
    GLIDE_TEX_LODBLEND, // unit 0's texel blended towards unit 1's by the LOD fraction (a split chain)
    GLIDE_TEX_GENERAL,  // every unit's combine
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
    // Texturing: oow, and per coordinate set s/w and t/w, at the first pixel with their steps. The level
    // of detail's terms: with S = s/w and W = oow, kx2 = (dS/dx W - S dW/dx)^2 + (the same for t) is
    // constant along a row, ks = dS/dy W - S dW/dy and kt (the same for t) are linear along it.
    float oow, doow;
    float sow[2], dsow[2], tow[2], dtow[2];
    float kx2[2], ks[2], dks[2], kt[2], dkt[2];
    // oow scaled for the span: w = oow * 2^(32 + wExp), below 2^31 over the span, so the w-buffer word
    // keeps its 13 significant bits in 32-bit arithmetic; words of w below wFar are 0xFFFF.
    uint32_t w;
    int32_t dw;
    int wExp;
    uint32_t wFar;
};

// One texture unit compiled for drawing.
struct GlideTmuPipe_t
{
    const GlideTexture_t* pTex; // NULL: the unit samples opaque white
    int coordSet;               // which s/t of the span the unit reads
    int bNeedLod;               // the level of detail decides the level, the filter or a factor
    int bBilinearMin, bBilinearMag;
    int bMipmap, bLodBlend;
    int32_t lodBias; // 2^-23 levels
    int bClampS, bClampT;
    int detailBias, detailScale, detailMax;
    GlideCombine_t rgb, alpha;
    int bReadsOther, bReadsLocal;
};

#define GLIDE_ROW_BATCH 16                           // rows of a triangle set up and drawn together
#define GLIDE_ROW_WORDS ((GLIDE_ROW_BATCH + 3) & ~3) // words of the rows' arrays: whole groups of four
struct GlideRows_t
{
    int count; // rows in use, none of them empty
    // The iterated colour over the triangle (16.16): r, g and b (lanes 0..2) at pixel (x, y) are
    // base + dx x + dy y, modulo 2^32. The rows function draws a row whose values there stay inside
    // 0..255.99 (as GlideSpan_t's), and leaves the others to the caller.
    alignas(16) int32_t base[4], dx[4], dy[4];
    // Row k: pixels x[k] .. x[k] + n[k] - 1 of row y[k], in arrays the lanes read four rows at a time (the
    // words past count are never drawn).
    alignas(16) int32_t x[GLIDE_ROW_WORDS], y[GLIDE_ROW_WORDS], n[GLIDE_ROW_WORDS];
    // oow over the triangle (2^-48 units, as the w plane): at pixel (x, y), (wBase + wdy (y - yref)) +
    // wdx (x - xref), exact in doubles. With bWSet the caller set each row's w, dw and wExp below up (a
    // plane too wide for doubles); else the rows function sets them up from the plane as _SpanW would, and
    // leaves a row whose ends lie outside 0..2^48 - 1 to the caller.
    double wBase, wdx, wdy;
    int xref, yref, bWSet;
    // Per row, scaled oow (as GlideSpan_t's w) at its first pixel, its step and exponent.
    alignas(16) uint32_t w[GLIDE_ROW_WORDS];
    alignas(16) int32_t dw[GLIDE_ROW_WORDS], wExp[GLIDE_ROW_WORDS];
};

struct GlidePipe_t;
typedef void (*GlideSpanFn_t)(const GlidePipe_t* p, const GlideSpan_t* s);
// Returns the rows it left undrawn (bit k for row k): those whose colour leaves the range, or whose w it
// did not set up.
typedef unsigned (*GlideRowsFn_t)(const GlidePipe_t* p, const GlideRows_t* rows);

// Everything the per-pixel code reads, rebuilt from the state when it changed. Read-only while a
// triangle is drawn, so rows may be drawn by several threads.
#define GLIDE_SHORT_SPAN 8 // spans below this many pixels go to pfnShortSpan

struct GlidePipe_t
{
    GlideSpanFn_t pfnSpan;
    GlideSpanFn_t
        pfnShortSpan;      // spans below GLIDE_SHORT_SPAN pixels: the same function, or one that sets up less
    GlideRowsFn_t pfnRows; // draws rows set up together (iterated colour and w only); NULL: span by span
    int bDrawNothing;      // a constant colour fails the alpha test or chroma key
    int bNeedRgb, bNeedAlpha, bNeedW;
    int bUsesTexture;
    int texKind;     // GlideTexKind_e
    int nUnits;      // texture units that take part (unit 1 only when unit 0 reads it)
    int nCoordSets;  // texture coordinate sets the set-up iterates (0 without texturing)
    int bNeedLod;    // some unit reads the level of detail
    int bSplitTwins; // GLIDE_TEX_LODBLEND from a chain split over both units read alike (see _FetchRunSplit)
    int bAlphaItrgb;
    GlideTmuPipe_t tmu[GLIDE_NUM_TMU];
    int texAlphaKind, texFixedAlpha; // the textured spans' alpha combine (GLIDE_TA_*)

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
    const FxU16* pFogLevels; // GLIDE_FOG_LEVELS, and a word more that the lanes may read
    int fogR, fogG, fogB;
    int blendSf, blendDf;
    int bColorMask;
    int ditherMode;                // GR_DITHER_*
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
    FxU16* pFogLevels; // the fog table interpolated, on the 0..256 scale (GLIDE_FOG_LEVELS)
    int bPipeDirty;
    GlidePipe_t pipe;
    unsigned pipeSerial; // counts the changes of the pipe, its buffers and clip window included
    unsigned drawSerial; // counts what may write the buffers: triangles, written locks, swaps, opens
    int rowBands;

    // Stall model.
    int busyEnd, busyPolls, pendingSwaps, pendingReads;
    int reopenCount, swapCount;
    int bReopenResets; // a partial re-open resets the render-state registers
    GlideWaits_t waits;
    void (*pfnReopen)(void);
    GlidePresenter_t pfnPresent;
    void (*pfnSwapped)(void); // glidesim_SetSwapHook
    int bNoFill;              // triangles and clears leave the buffers as they are (glidesim_SetFill)
    int pixelPath;            // GlideSimPath_e, never GLIDESIM_PATH_BEST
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

// The drawing queue. With more than one drawing thread a triangle is only set up when it is called and
// binned to the bands of rows it covers, with the pipe as it stood then, and a clear is binned too; the
// workers draw the queue behind the caller, band by band, in the order it was filled. A swap does not wait
// for its frame: the frame is shown once it is drawn (glide_Show). Whatever reads the buffers or changes
// what queued triangles read first flushes: at a clear that must be drawn at once, frame-buffer lock,
// read-back, picture, texture download, palette download, mode change or close.
// Draws every queued triangle and clear and shows the frame swapped last; on return they are in the buffers.
void glide_Flush(void);
// Draws every queue sealed so far and, of the one being filled, what covers buffer rows j0 .. j1 - 1: on
// return those rows of every buffer are as a flush would leave them. Shows no frame.
void glide_FlushRows(int j0, int j1);
// Number of triangles and clears queued and not yet drawn.
int glide_Queued(void);
// Draws what the workers were handed, shows the frame swapped last and forgets the rest (the board is
// reset).
void glide_DropQueue(void);
// After a swap: the frame of pPixels (the front buffer) is shown through pfnPresent (NULL: nobody watches)
// once every triangle and clear queued before it is drawn; the frame swapped before is shown first.
void glide_Show(GlidePresenter_t pfnPresent, const FxU16* pPixels, int width, int height, int origin);

// A clear of a window of the colour buffer, the depth buffer or both (rows stride pixels apart).
struct GlideClear_t
{
    FxU16* pColor;
    FxU16* pDepth;
    int stride;
    FxU16 pixel, depth;
    int minX, minY, maxX, maxY; // max exclusive
    int bColor, bDepth;
};
// Clears the window's part of rows j0 .. j1 - 1.
void glide_ClearRows(const GlideClear_t* c, int j0, int j1);
// Clears the window: at once on one drawing thread, else queued after the triangles queued before it.
void glide_Clear(const GlideClear_t* c);

// Colour buffer of a GR_BUFFER_* (front or back), the aux buffer for GR_BUFFER_AUXBUFFER.
FxU16* glide_Buffer(int buffer);
// Rebuilds the pipe when the state changed and points it at the back buffer and the clip window.
void glide_PreparePipe(void);
// Compiles the state into a pipe: combine units, tests, fog levels, dither tables and the span function of
// the pixel code (GlideSimPath_e).
void glide_BuildPipe(GlidePipe_t* p, const GlideState_t* st, const FxU16* pFogLevels, int pixelPath);
// The fastest pixel code this build and processor run.
int glide_BestPixelPath(void);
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
// Fills the dither tables.
void glide_InitTables(void);
// Eight pixels r[k], g[k], b[k] (0..255) at (x + k, y) dithered in lanes as the span functions do it.
void glide_Dither8(int mode, int x, int y, const FxU16* r, const FxU16* g, const FxU16* b, FxU16* out);

// A 565 pixel from 8-bit channels, without dithering.
static inline FxU16 glide_Pack565(int r, int g, int b)
{
    return (FxU16)(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}
// A 5-bit channel back to 8 bits, its top bits replicated.
static inline int glide_Expand5(int v)
{
    return (v << 3) | (v >> 2);
}
// A 6-bit channel back to 8 bits, its top bits replicated.
static inline int glide_Expand6(int v)
{
    return (v << 2) | (v >> 4);
}

// Writes a line to the kernel console through the installed waits.
void glide_Console(const char* pszText);

// Sizes texture memory for the hardware (at a full open); a reset empties it and the decoded-texture cache.
void glide_TexturesOpen(void);
// Empties texture memory, the palettes and the decoded-texture cache.
void glide_TexturesReset(void);
// Compiles the texture units the colour and alpha combines need into the pipe (texKind, nCoordSets, tmu),
// decoding their sources when the cache does not hold them.
void glide_BuildTexturePipe(GlidePipe_t* p, const GlideState_t* st);
// One combine unit compiled from (function, factor, local, other, invert).
GlideCombine_t glide_CompileCombine(int function, int factor, int local, int other, int invert);

// ---------------------------------------------------------------------------------------------------
// The eight-lane pixel code, compiled once per instruction set (glide_span.h)
// ---------------------------------------------------------------------------------------------------

// The colour combine of the eight-lane spans, with texture (or the constant colour) as its other input.
enum GlideTexColor_e
{
    GLIDE_TC_TEX,                   // texture
    GLIDE_TC_TEX_X_LOCAL,           // texture x local
    GLIDE_TC_TEX_X_LOCAL_ADD_ALPHA, // texture x local + local alpha
    GLIDE_TC_TEX_ADD_LOCAL,         // texture + local
    GLIDE_TC_ITER,                  // the iterated (or constant) colour; texture, if fetched, for alpha alone
    GLIDE_TC_KINDS,
};

// Their alpha combine.
enum GlideTexAlpha_e
{
    GLIDE_TA_TEX,           // texture alpha
    GLIDE_TA_TEX_X_LOCAL,   // texture alpha x local alpha
    GLIDE_TA_CONST_X_TEX,   // constant alpha x texture alpha
    GLIDE_TA_LOCAL,         // local alpha
    GLIDE_TA_FIXED,         // texFixedAlpha
    GLIDE_TA_TEX_SUB_LOCAL, // texture alpha - local alpha, held at 0
};

// How they fetch texels.
enum GlideTexFetch_e
{
    GLIDE_TF_PIXEL,    // per pixel through glide_TexturePixel
    GLIDE_TF_POINT,    // one unit's one level, point sampled
    GLIDE_TF_BILINEAR, // one unit's one level, bilinear
    GLIDE_TF_LOD,      // one unit with the level of detail, or a split chain blended by the LOD fraction
    GLIDE_TF_KINDS,
    GLIDE_TF_NONE = GLIDE_TF_KINDS, // no texture: the iterated or constant colour
};

enum GlideBlend_kinds
{
    GLIDE_BLEND_KINDS = GLIDE_BLEND_GENERAL + 1
};

// One instruction set's spans and rows functions.
struct GlideSpanTable_t
{
    GlideSpanFn_t tex[2][GLIDE_BLEND_KINDS][GLIDE_TC_KINDS][GLIDE_TF_KINDS]; // [fog][blend][colour][fetch]
    GlideSpanFn_t constOther[2][GLIDE_BLEND_KINDS][GLIDE_TC_ITER];           // the constant colour as other
    GlideSpanFn_t iter[2][GLIDE_BLEND_KINDS];                                // iterated colour
    GlideRowsFn_t rows[2];                                                   // plain Gouraud, [depth]
    GlideSpanFn_t flatDepth;                                                 // the constant colour, depth
};
// The SSE2 set's span table.
const GlideSpanTable_t* glide_SpanTableSse2(void);
// The AVX2 set's span table, or NULL when this build has none.
const GlideSpanTable_t* glide_SpanTableAvx2(void);

// The texture colour at pixel i of the span, through every unit and its combine: the simple path's.
FxU32 glide_TexturePixel(const GlidePipe_t* p, const GlideSpan_t* s, int i);
// Blends r, g, b (pre-fog pr, pg, pb) of alpha a over the 565 pixel dst by the pipe's general blend factors.
void glide_BlendGeneral(const GlidePipe_t* p, FxU16 dst, int a, int& r, int& g, int& b, int pr, int pg,
                        int pb);
// The dither thresholds of eight pixels from x & 3 on, per dither mode and row y & 3: 255 t / 16 for the
// threshold t (sixteenths of an output step).
extern FxU16 Glide_ditherLanes[3][4][4][8];
