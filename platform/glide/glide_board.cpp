// The software 3D board's library calls for start-up, screens, render state, swaps and status.
//
// The software 3D board: library start, hardware query, screen open and close, render state, clear, swap,
// status register with its stall model, partial close and re-open, and the call trace.
#include "platform/glide/glide_internal.h"

#include "platform/clock/clock.h"
#include "platform/win32/win32.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>

// The single context that these calls read and change. The constructor of _startUp below puts it
// into its reset state before main runs, so the calls find valid buffers and a fog table even
// before grGlideInit.
GlideBoard_t Glide_board;
int Glide_bTrace;
// While this is nonzero, grSstWinClosePartial leaves out its first idle wait. glidesim_Reset sets
// it back to 0.
int tempInLFBLock;

static std::vector<std::string> _trace;
// Sized for the largest mode, but rows are packed at the open screen's width: pixel (x, y) is word
// y * width + x, not y * GLIDE_MAX_WIDTH + x.
static FxU16 _aColorBuf[2][GLIDE_MAX_WIDTH * GLIDE_MAX_HEIGHT];
static FxU16 _aAuxBuf[GLIDE_MAX_WIDTH * GLIDE_MAX_HEIGHT];

enum
{
    // Kept in busyEnd beside the GlideSimStallEnd_e values, so it must differ from all of them.
    _BUSY_NONE = -1
};

// Fog-level tables: the board's current one is the last in use. A table that queued triangles read is
// never written: a new fog table then goes into the next one.
static std::vector<std::unique_ptr<FxU16[]>> _fogTables;
// Tables in use, the current one at index _nFogTables - 1. Entries of _fogTables past this count
// stay allocated and are handed out again before a new one is made.
static size_t _nFogTables;
#define _FOG_TABLES_MAX 64 // past this many changes in one queue the queue is drawn first

// The last clear, kept while nothing may have written the buffers since: a frame is often cleared twice
// (the frame's start, then the sky or a screen's background), and a clear the same as it changes nothing.
static struct _LastClear_s
{
    int bValid;
    // The board's drawSerial when the clear was made. A triangle, a swap or an open raises the
    // counter, so a record from before it no longer matches.
    unsigned drawSerial;
    const FxU16* pColor;
    FxU16 pixel, depth;
    int clipMinX, clipMinY, clipMaxX, clipMaxY;
    int colorMask, depthMask;

    // Both records must be valid, so the one glidesim_Reset invalidated matches nothing and the
    // next clear is carried out.
    bool operator==(const _LastClear_s& o) const
    {
        return bValid && o.bValid && drawSerial == o.drawSerial && pColor == o.pColor && pixel == o.pixel &&
               depth == o.depth && clipMinX == o.clipMinX && clipMinY == o.clipMinY &&
               clipMaxX == o.clipMaxX && clipMaxY == o.clipMaxY && colorMask == o.colorMask &&
               depthMask == o.depthMask;
    }
} _lastClear;

// ---------------------------------------------------------------------------------------------------
// Trace
// ---------------------------------------------------------------------------------------------------

void glide_TraceLine(const char* fmt, ...)
{
    // Longer lines are cut to 255 characters by vsnprintf, which still ends them with a zero.
    char line[256];
    va_list args;
    va_start(args, fmt);
    vsnprintf(line, sizeof(line), fmt, args);
    va_end(args);
    _trace.push_back(line);
}

void glidesim_SetTrace(int bOn)
{
    Glide_bTrace = bOn != 0;
}

const std::vector<std::string>& glidesim_Trace(void)
{
    return _trace;
}

void glidesim_ClearTrace(void)
{
    _trace.clear();
}

int glidesim_TraceCount(const char* pszCall)
{
    const size_t len = strlen(pszCall);
    int n = 0;
    // A line counts only when the name is followed at once by its bracket: "grSstWinClose" does
    // not count "grSstWinClosePartial()". The size test comes before line[len] is read.
    for (const std::string& line : _trace)
        n += line.compare(0, len, pszCall) == 0 && line.size() > len && line[len] == '(';
    return n;
}

// ---------------------------------------------------------------------------------------------------
// Simulator controls
// ---------------------------------------------------------------------------------------------------

void glidesim_DefaultHardware(GrHwConfiguration* pHw)
{
    memset(pHw, 0, sizeof(*pHw));
    pHw->num_sst = 1;
    pHw->SSTs[0].type = GR_SSTTYPE_VOODOO;
    GrVoodooConfig_t* v = &pHw->SSTs[0].sstBoard.VoodooConfig;
    v->fbRam = 4;
    v->fbiRev = 258;
    v->nTexelfx = 2;
    for (int i = 0; i < GLIDE_NUM_TMU; ++i)
        v->tmuConfig[i].tmuRev = 1, v->tmuConfig[i].tmuRam = 4;
}

void glidesim_SetHardware(const GrHwConfiguration* pHw)
{
    // NULL takes the board away but keeps the old description in hw; grSstQueryHardware and
    // grSstWinOpen then fail until hardware is set again.
    Glide_board.bHwPresent = pHw != NULL;
    if (pHw)
        Glide_board.hw = *pHw;
}

void glidesim_FailNextWinOpen(void)
{
    Glide_board.bFailNextOpen = 1;
}

// The fog-level table the board's fog table goes into.
static FxU16* _FogLevelsForWrite(void)
{
    GlideBoard_t* bd = &Glide_board;
    // Bounds the memory a long queue can hold in fog tables. The flush empties the queue, so the
    // branch below then starts again from one table.
    if (_nFogTables >= _FOG_TABLES_MAX)
        glide_Flush();
    if (glide_Queued() == 0 && _nFogTables > 0) // nothing reads the older tables: keep the current one
    {
        // Swapping the owning pointers moves no fog data, so pFogLevels stays valid. With five
        // tables in use, the one at index 4 goes to slot 0 and slots 1 to 4 become free for later
        // changes.
        std::swap(_fogTables[0], _fogTables[_nFogTables - 1]);
        _nFogTables = 1;
        return bd->pFogLevels;
    }
    if (_nFogTables == _fogTables.size())
        _fogTables.push_back(std::make_unique<FxU16[]>(GLIDE_FOG_LEVELS + 2)); // a gather reads a word past
    // Queued triangles may still read the old table, so the board moves on to another. The pipe
    // holds the table's address, hence the rebuild; the branch above keeps the address and needs
    // none.
    bd->pFogLevels = _fogTables[_nFogTables++].get();
    bd->bPipeDirty = 1;
    return bd->pFogLevels;
}

// Returns the board, the trace and the texture memory to their starting state. Callbacks,
// installed waits and the presenter are forgotten too, so a caller must set them again afterwards.
void glidesim_Reset(void)
{
    GlideBoard_t* bd = &Glide_board;
    // Must come before the memset: work already handed to the drawing threads is finished and the
    // last frame shown while the board's fields still hold.
    glide_DropQueue();
    memset(bd, 0, sizeof(*bd));
    _lastClear.bValid = 0;
    // The memset has cleared pFogLevels. A count of 0 makes _FogLevelsForWrite take a table and
    // set the pointer; with the old count it would return the cleared pointer as the current
    // table.
    _nFogTables = 0;
    glide_BuildFogLevels(_FogLevelsForWrite(), bd->st.fogTable);
    glidesim_DefaultHardware(&bd->hw);
    bd->bHwPresent = 1;
    bd->pColorBuf[0] = _aColorBuf[0];
    bd->pColorBuf[1] = _aColorBuf[1];
    bd->pAuxBuf = _aAuxBuf;
    // The memset left 0 here, which is not _BUSY_NONE, and _ReadStatus would report a busy board.
    bd->busyEnd = _BUSY_NONE;
    bd->bPipeDirty = 1;
    bd->rowBands = 1;
    bd->pixelPath = glide_BestPixelPath();
    Glide_bTrace = 0;
    _trace.clear();
    tempInLFBLock = 0;
    glide_InitTables();
    glide_TexturesReset();
    glidesim_SetDrawThreads(1);
}

// The board as the program starts.
static struct _StartUp_s
{
    // Objects of one source file are constructed in the order they are declared, so this one must
    // stay below _trace and _fogTables, which glidesim_Reset uses.
    _StartUp_s()
    {
        glidesim_Reset();
    }
} _startUp;

void glidesim_SetRowBands(int nBands)
{
    // What is queued is drawn before the band count changes. Counts below 1 are taken as 1.
    glide_Flush();
    Glide_board.rowBands = nBands < 1 ? 1 : nBands;
}

int glidesim_SetPixelPath(GlideSimPath_e path)
{
    const int best = glide_BestPixelPath();
    // "Best" is resolved to a concrete path here, so pixelPath can be handed to glide_BuildPipe as
    // it is. A path above what this build and processor run is refused with 0 and the current one
    // stays.
    if (path == GLIDESIM_PATH_BEST)
        path = (GlideSimPath_e)best;
    else if (path != GLIDESIM_PATH_SIMPLE && (path < GLIDESIM_PATH_SSE2 || path > best))
        return 0;
    glide_Flush();
    Glide_board.pixelPath = path;
    // The pipe holds the span functions chosen for the old path, so it has to be built again
    // before the next triangle.
    Glide_board.bPipeDirty = 1;
    return 1;
}

GlideSimPath_e glidesim_PixelPath(void)
{
    return (GlideSimPath_e)Glide_board.pixelPath;
}

void glidesim_StallBusy(GlideSimStallEnd_e end, int nPolls)
{
    // _ReadStatus reports busy before it counts down, so a poll count of 3 gives exactly three
    // busy reads. A count of 0 or less would still give one, and is therefore stored as no stall.
    Glide_board.busyEnd = (end == GLIDESIM_AFTER_POLLS && nPolls <= 0) ? (int)_BUSY_NONE : (int)end;
    Glide_board.busyPolls = nPolls;
}

void glidesim_StallSwaps(int nPending, int nReads)
{
    // The count is held to 0..7 before _ReadStatus shifts it into the status word. A positive
    // nReads shows it for that many reads, 0 hides it, and a negative one keeps it until the stall
    // is cleared, the board partially closed or reset.
    Glide_board.pendingSwaps = nPending < 0 ? 0 : (nPending > 7 ? 7 : nPending);
    Glide_board.pendingReads = nReads;
}

void glidesim_StallClear(void)
{
    Glide_board.busyEnd = _BUSY_NONE;
    Glide_board.pendingSwaps = Glide_board.pendingReads = 0;
}

void glidesim_SetReopenResetsState(int bOn)
{
    Glide_board.bReopenResets = bOn != 0;
}

int glidesim_ReopenCount(void)
{
    return Glide_board.reopenCount;
}

int glidesim_SwapCount(void)
{
    return Glide_board.swapCount;
}

void glidesim_SetReopenCallback(void (*pfnReopen)(void))
{
    Glide_board.pfnReopen = pfnReopen;
}

void glidesim_SetPresenter(GlidePresenter_t pfnPresent)
{
    glide_Flush(); // the frame swapped last goes to the presenter it was swapped under
    Glide_board.pfnPresent = pfnPresent;
}

void glidesim_SetSwapHook(void (*pfnSwapped)(void))
{
    Glide_board.pfnSwapped = pfnSwapped;
}

FxU16* glide_Buffer(int buffer)
{
    GlideBoard_t* bd = &Glide_board;
    switch (buffer)
    {
        case GR_BUFFER_FRONTBUFFER:
            return bd->pColorBuf[bd->front];
        case GR_BUFFER_BACKBUFFER:
            // The two colour buffers trade roles when grBufferSwap flips front, so a pointer
            // obtained here names the back buffer only until the next swap.
            return bd->pColorBuf[bd->front ^ 1];
        case GR_BUFFER_AUXBUFFER:
            return bd->pAuxBuf;
        default:
            return NULL;
    }
}

FxU16 glidesim_ReadPixel(GrBuffer_t buffer, int x, int y)
{
    const GlideBoard_t* bd = &Glide_board;
    // Queued triangles and clears must reach the buffers first, or the read would return an older
    // picture.
    glide_Flush();
    const FxU16* p = glide_Buffer(buffer);
    // An unknown buffer or a point off the screen reads as 0, which looks the same as a black
    // pixel. Width and height outlive a close, so the last picture can still be read then.
    if (!p || x < 0 || y < 0 || x >= bd->width || y >= bd->height)
        return 0;
    return p[y * bd->width + x];
}

// ---------------------------------------------------------------------------------------------------
// Status register and the library's waits
// ---------------------------------------------------------------------------------------------------

static FxU32 _ReadStatus(void)
{
    // Reading is not free of effects: each call uses up one read of the pending-swap stall and one
    // poll of the busy stall, whoever makes it.
    GlideBoard_t* bd = &Glide_board;
    FxU32 status = 0x3F; // command FIFO slots free
    if (bd->pendingReads != 0)
    {
        status |= (FxU32)bd->pendingSwaps << SST_SWAPBUFPENDING_SHIFT;
        // The read that brings the counter to 0 still reports the swaps, since the bits were set
        // above; the next read shows none.
        if (bd->pendingReads > 0 && --bd->pendingReads == 0)
            bd->pendingSwaps = 0;
    }
    if (bd->busyEnd != _BUSY_NONE)
    {
        status |= SST_BUSY;
        if (bd->busyEnd == GLIDESIM_AFTER_POLLS && --bd->busyPolls <= 0)
            bd->busyEnd = _BUSY_NONE;
    }
    return status;
}

FxU32 grSstStatus(void)
{
    return _ReadStatus(); // not traced: waits poll it in long loops
}

int grBufferNumPending(void)
{
    // Goes through _ReadStatus, so asking for the pending swaps also advances a busy stall by one
    // poll.
    return (int)((_ReadStatus() & SST_SWAPBUFPENDING) >> SST_SWAPBUFPENDING_SHIFT);
}

void grSstRegisterWrite(FxU32 offset, FxU32 value)
{
    GLIDE_TRACE("grSstRegisterWrite(0x%x, 0x%x)", (unsigned)offset, (unsigned)value);
    // A no-operation command ends only a stall set up to end at one; other writes are traced and
    // have no further effect.
    if (offset == SST_NOPCMD_OFFSET && Glide_board.busyEnd == GLIDESIM_AT_NOP)
        Glide_board.busyEnd = _BUSY_NONE;
}

static void _PlainIdleLoop(FxBool bNopFirst)
{
    if (bNopFirst)
        grSstRegisterWrite(SST_NOPCMD_OFFSET, 0);
    // The board counts as idle after three reads in a row without the busy bit, and a busy read
    // starts the count again. A stall of two polls thus takes five reads.
    for (int idle = 0; idle < 3;)
        idle = (_ReadStatus() & SST_BUSY) ? 0 : idle + 1;
}

static void _PlainConsole(const char* pszText)
{
    fputs(pszText, stderr);
}

void glidesim_SetWaits(const GlideWaits_t* pWaits)
{
    GlideWaits_t* w = &Glide_board.waits;
    // Empty entries select the plain idle loop and the plain console, and let every swap through,
    // so passing NULL restores the built-in behaviour.
    memset(w, 0, sizeof(*w));
    if (pWaits)
        *w = *pWaits;
}

void glide_IdleWait(FxBool bNopFirst)
{
    (Glide_board.waits.pfnIdleLoop ? Glide_board.waits.pfnIdleLoop : _PlainIdleLoop)(bNopFirst);
}

void glide_Console(const char* pszText)
{
    (Glide_board.waits.pfnConsole ? Glide_board.waits.pfnConsole : _PlainConsole)(pszText);
}

// ---------------------------------------------------------------------------------------------------
// Library, board and screen
// ---------------------------------------------------------------------------------------------------

static void _DefaultState(GlideState_t* st, int width, int height)
{
    // Registers not named below start at 0. The depth mask is among them, so a clear leaves the
    // depth buffer alone until grDepthMask turns it on.
    memset(st, 0, sizeof(*st));
    // The maxima are exclusive, so width and height themselves make the window cover the whole
    // screen.
    st->clipMaxX = width, st->clipMaxY = height;
    st->ccFunction = st->acFunction = GR_COMBINE_FUNCTION_SCALE_OTHER;
    st->ccFactor = st->acFactor = GR_COMBINE_FACTOR_ONE;
    st->ccLocal = st->acLocal = GR_COMBINE_LOCAL_ITERATED;
    st->ccOther = st->acOther = GR_COMBINE_OTHER_ITERATED;
    st->constantColor = 0xFFFFFFFF;
    st->blendRgbSf = st->blendAlphaSf = GR_BLEND_ONE;
    st->blendRgbDf = st->blendAlphaDf = GR_BLEND_ZERO;
    st->alphaTestFunction = GR_CMP_ALWAYS;
    st->colorMaskRgb = FXTRUE;
    st->depthFunction = GR_CMP_LESS;
    st->ditherMode = GR_DITHER_4x4;
    for (GlideTmuState_t& u : st->tmu)
    {
        u.rgbFunction = u.alphaFunction = GR_COMBINE_FUNCTION_LOCAL;
        u.detailMax = 1.0f;
    }
}

void grGlideInit(void)
{
    GLIDE_TRACE("grGlideInit()");
    Glide_board.bInit = 1;
}

void grGlideShutdown(void)
{
    GLIDE_TRACE("grGlideShutdown()");
    // The screen is closed while the library still counts as started, which also draws the queue
    // and shows the last frame.
    if (Glide_board.bOpen)
        grSstWinClose();
    Glide_board.bInit = 0;
}

FxBool grSstQueryHardware(GrHwConfiguration* hwConfig)
{
    GLIDE_TRACE("grSstQueryHardware()");
    // On failure the caller's structure is left untouched.
    if (!Glide_board.bHwPresent || !hwConfig)
        return FXFALSE;
    *hwConfig = Glide_board.hw;
    return FXTRUE;
}

void grSstSelect(int whichSst)
{
    GLIDE_TRACE("grSstSelect(%d)", whichSst);
}

void grSstVidMode(FxU32 whichSst, const void* vidTimings)
{
    GLIDE_TRACE("grSstVidMode(%u, %s)", (unsigned)whichSst, vidTimings ? "timing" : "NULL");
    const sst1VideoTimingStruct* t = (const sst1VideoTimingStruct*)vidTimings;
    // A custom timing replaces the size of the resolution code at later full opens. It stays in
    // force until another call; NULL goes back to the standard sizes.
    Glide_board.timingW = t ? (int)t->xDimension : 0;
    Glide_board.timingH = t ? (int)t->yDimension : 0;
}

static int _ResolutionSize(int res, int* pW, int* pH)
{
    // The resolution code is the index: 7 gives 640 x 480. Codes outside the table return 0 and
    // leave both outputs unset.
    static const int sizes[][2] = {{320, 200}, {320, 240}, {400, 256}, {512, 384}, {640, 200},
                                   {640, 350}, {640, 400}, {640, 480}, {800, 600}};
    if (res < 0 || res >= (int)(sizeof(sizes) / sizeof(sizes[0])))
        return 0;
    *pW = sizes[res][0], *pH = sizes[res][1];
    return 1;
}

// Opens the screen at the given size, keeping the render state when bKeepState.
static void _OpenScreen(int width, int height, int bKeepState)
{
    GlideBoard_t* bd = &Glide_board;
    // Queued triangles were set up for the old size and row stride, so they are drawn before
    // either changes.
    glide_Flush();
    bd->width = width, bd->height = height;
    bd->bOpen = bd->bWasOpen = 1;
    // Makes the next clear differ from the recorded one, so it is carried out even with the same
    // colour, depth and window.
    ++bd->drawSerial;
    glide_DropLocks();
    // A partial re-open skips this part, so the registers, the front buffer index, the textures
    // and the picture survive it.
    if (!bKeepState)
    {
        _DefaultState(&bd->st, width, height);
        glide_BuildFogLevels(_FogLevelsForWrite(), bd->st.fogTable);
        bd->front = 0;
        glide_TexturesOpen();
        // The cleared depth of 0xFFFF is the largest value, so any smaller depth passes the
        // default GR_CMP_LESS test. Only width * height words are filled, as rows are packed.
        for (int i = 0; i < width * height; ++i)
            bd->pColorBuf[0][i] = bd->pColorBuf[1][i] = 0, bd->pAuxBuf[i] = 0xFFFF;
    }
    bd->bPipeDirty = 1;
}

FxBool grSstWinOpen(FxU32 hWnd, GrScreenResolution_t res, GrScreenRefresh_t ref, GrColorFormat_t cformat,
                    GrOriginLocation_t origin, int nColBuffers, int nAuxBuffers)
{
    GLIDE_TRACE("grSstWinOpen(%u, %d, %d, %d, %d, %d, %d)", (unsigned)hWnd, res, ref, cformat, origin,
                nColBuffers, nAuxBuffers);
    GlideBoard_t* bd = &Glide_board;
    // Checked before the arguments, so the requested failure is used up by the very next open,
    // even one that would have failed anyway.
    if (bd->bFailNextOpen)
    {
        bd->bFailNextOpen = 0;
        return FXFALSE;
    }
    int w, h;
    // _ResolutionSize fills w and h only when it succeeds; the chain of tests returns before they
    // are read otherwise.
    if (!bd->bInit || !bd->bHwPresent || !_ResolutionSize(res, &w, &h) || cformat != GR_COLORFORMAT_ARGB ||
        nColBuffers != 2 || nAuxBuffers < 0 || nAuxBuffers > 1 ||
        (origin != GR_ORIGIN_UPPER_LEFT && origin != GR_ORIGIN_LOWER_LEFT))
        return FXFALSE;
    // Applied ahead of the size limit below, so a custom timing cannot open a screen larger than
    // the fixed buffers.
    if (bd->timingW > 0 && bd->timingH > 0)
        w = bd->timingW, h = bd->timingH;
    // The reported frame-buffer memory is not checked: the caller judges whether the mode fits.
    if (w > GLIDE_MAX_WIDTH || h > GLIDE_MAX_HEIGHT)
        return FXFALSE;
    bd->resolution = res, bd->refresh = ref, bd->origin = origin;
    _OpenScreen(w, h, 0);
    return FXTRUE;
}

void grSstWinClose(void)
{
    GLIDE_TRACE("grSstWinClose()");
    // Draws the rest and shows the frame swapped last while the screen is still open.
    glide_Flush();
    // Only bOpen falls. The size and bWasOpen remain, so grSstWinOpenPartial can bring the screen
    // back at the same size.
    Glide_board.bOpen = 0;
    glide_DropLocks();
}

FxU32 grSstScreenWidth(void)
{
    return Glide_board.bOpen ? (FxU32)Glide_board.width : 0;
}

FxU32 grSstScreenHeight(void)
{
    return Glide_board.bOpen ? (FxU32)Glide_board.height : 0;
}

void grSstWinClosePartial(void)
{
    GLIDE_TRACE("grSstWinClosePartial()");
    GlideBoard_t* bd = &Glide_board;
    // A closed board returns here, before any wait or console line, which lets grSstWinOpenPartial
    // call this unconditionally.
    if (!bd->bOpen)
        return;
    glide_Flush();
    if (tempInLFBLock == 0)
        glide_IdleWait(FXFALSE);
    // Command FIFO off: queued swaps are dropped.
    bd->pendingSwaps = bd->pendingReads = 0;
    // Must come before the second idle wait: a stall that ends when the FIFO goes off would
    // otherwise still show as busy there.
    if (bd->busyEnd == GLIDESIM_AT_FIFO_OFF)
        bd->busyEnd = _BUSY_NONE;
    glide_Console("\r\nAbout to try a real sst1InitIdle - hang on!");
    glide_IdleWait(FXFALSE);
    glide_Console("\r\nsst1InitIdle succeeded!");
    // Partial shutdown: the board is reset, its memory and mappings stay.
    bd->busyEnd = _BUSY_NONE;
    bd->bOpen = 0;
    glide_DropLocks();
}

FxBool grSstWinOpenPartial(void)
{
    GLIDE_TRACE("grSstWinOpenPartial()");
    GlideBoard_t* bd = &Glide_board;
    // A partial open needs an earlier full open, since it takes its size from the board and not
    // from arguments.
    if (!bd->bWasOpen)
        return FXFALSE;
    grSstWinClosePartial();
    _OpenScreen(bd->width, bd->height, 1);
    // Models a board that loses its registers: the state kept by _OpenScreen is replaced by the
    // defaults, and the fog levels are built again to match the zeroed fog table.
    if (bd->bReopenResets)
    {
        _DefaultState(&bd->st, bd->width, bd->height);
        glide_BuildFogLevels(_FogLevelsForWrite(), bd->st.fogTable);
    }
    ++bd->reopenCount;
    // Called last, so the callback finds the board open and can set render state that nothing here
    // overwrites. The re-open count already includes this one.
    if (bd->pfnReopen)
        bd->pfnReopen();
    return FXTRUE;
}

// ---------------------------------------------------------------------------------------------------
// Buffers
// ---------------------------------------------------------------------------------------------------

void glide_PreparePipe(void)
{
    GlideBoard_t* bd = &Glide_board;
    GlidePipe_t* p = &bd->pipe;
    ++bd->drawSerial; // a triangle follows
    if (bd->bPipeDirty)
    {
        glide_BuildPipe(p, &bd->st, bd->pFogLevels, bd->pixelPath);
        bd->bPipeDirty = 0;
        ++bd->pipeSerial;
    }
    FxU16* pColor = glide_Buffer(GR_BUFFER_BACKBUFFER);
    const GlideState_t* st = &bd->st;
    // A swap exchanges the back buffer and grClipWindow moves the window without setting
    // bPipeDirty. Comparing here catches both and updates the pointers and the window without
    // compiling the whole pipe again.
    if (p->pColor != pColor || p->pDepth != bd->pAuxBuf || p->stride != bd->width ||
        p->clipMinX != st->clipMinX || p->clipMinY != st->clipMinY || p->clipMaxX != st->clipMaxX ||
        p->clipMaxY != st->clipMaxY)
    {
        p->pColor = pColor;
        p->pDepth = bd->pAuxBuf;
        p->stride = bd->width;
        p->clipMinX = st->clipMinX, p->clipMinY = st->clipMinY;
        p->clipMaxX = st->clipMaxX, p->clipMaxY = st->clipMaxY;
        // Raised here as well as after a rebuild, so one call can add two. A changed serial shows
        // that the pipe differs; it does not count triangles.
        ++bd->pipeSerial;
    }
}

void grBufferClear(GrColor_t color, GrAlpha_t alpha, FxU16 depth)
{
    GLIDE_TRACE("grBufferClear(0x%08x, %u, 0x%04x)", (unsigned)color, (unsigned)alpha, (unsigned)depth);
    GlideBoard_t* bd = &Glide_board;
    if (!bd->bOpen || bd->bNoFill)
        return;
    const GlideState_t* st = &bd->st;
    // The colour is read as 0xAARRGGBB without dithering: 0x00FF8000 gives 31, 32 and 0 in the
    // three channels, so 0xFC00. Alpha is not used, as the 565 buffer has no room for it.
    const FxU16 pixel = glide_Pack565((color >> 16) & 0xFF, (color >> 8) & 0xFF, color & 0xFF);
    FxU16* pColor = glide_Buffer(GR_BUFFER_BACKBUFFER);
    const _LastClear_s clear = {1,
                                bd->drawSerial,
                                pColor,
                                pixel,
                                depth,
                                st->clipMinX,
                                st->clipMinY,
                                st->clipMaxX,
                                st->clipMaxY,
                                st->colorMaskRgb != 0,
                                st->depthMask != 0};
    // A clear does not raise drawSerial, so the same clear straight after matches and is skipped.
    // A different clear in between replaces the record, so the first one is then drawn again.
    if (clear == _lastClear)
        return;
    _lastClear = clear;
    const GlideClear_t c = {pColor,       bd->pAuxBuf,     bd->width,      pixel,
                            depth,        st->clipMinX,    st->clipMinY,   st->clipMaxX,
                            st->clipMaxY, clear.colorMask, clear.depthMask};
    glide_Clear(&c);
}

void glide_ClearRows(const GlideClear_t* c, int j0, int j1)
{
    // The band's rows are cut to the window: rows 100 to 199 with a window starting at 150 clear
    // only 150 to 199. A band outside the window runs no pass.
    for (int y = std::max(j0, c->minY), end = std::min(j1, c->maxY); y < end; ++y)
    {
        const int first = y * c->stride + c->minX, last = y * c->stride + c->maxX;
        if (c->bColor)
            std::fill(c->pColor + first, c->pColor + last, c->pixel);
        if (c->bDepth)
            std::fill(c->pDepth + first, c->pDepth + last, c->depth);
    }
}

// Waits for the next count vertical retraces of the 60 Hz display, one every 1/60 s of platform time. A
// manual clock moves only when a test moves it: there a swap does not wait.
static void _WaitForRetraces(int count)
{
    if (count <= 0 || plat_ClockMode() == PLATCLOCK_MANUAL)
        return;
    const uint64_t now = plat_ClockNowNs();
    // Counted from whole periods of the clock, not from the call: halfway through a period, a
    // count of 1 waits half a period and a count of 2 one and a half.
    const uint64_t retrace = (now / GLIDE_RETRACE_NS + (uint64_t)count) * GLIDE_RETRACE_NS;
    // Rounded up to whole milliseconds, so the requested sleep does not fall short of the retrace:
    // 8333333 ns becomes 9 ms.
    Sleep((DWORD)((retrace - now + 999999) / 1000000));
}

void grBufferSwap(int swapInterval)
{
    GLIDE_TRACE("grBufferSwap(%d)", swapInterval);
    GlideBoard_t* bd = &Glide_board;
    if (!bd->bOpen)
        return;
    // When the installed check returns zero the swap is dropped whole: no wait, no flip, no count
    // and no frame shown.
    if (bd->waits.pfnSwapCheck && !bd->waits.pfnSwapCheck())
        return;
    _WaitForRetraces(swapInterval);
    bd->front ^= 1;
    ++bd->drawSerial;
    ++bd->swapCount;
    // The hook runs after the flip and the count but before the frame is passed on for showing, so
    // it already sees the new front buffer and swap count.
    if (bd->pfnSwapped)
        bd->pfnSwapped();
    // The frame is shown once it is drawn: the drawing threads may still be drawing it while the caller
    // goes on with the next one.
    glide_Show(bd->pfnPresent, glide_Buffer(GR_BUFFER_FRONTBUFFER), bd->width, bd->height, bd->origin);
}

void glidesim_SetFill(int bOn)
{
    // What was queued is drawn as it was queued: the setting counts from the next triangle and clear on.
    Glide_board.bNoFill = !bOn;
}

// The clip window, held inside the screen.
static void _SetClip(FxU32 minx, FxU32 miny, FxU32 maxx, FxU32 maxy)
{
    GlideBoard_t* bd = &Glide_board;
    GlideState_t* st = &bd->st;
    // The maxima are cut to the screen first and the minima then to the maxima, so the window can
    // be empty but not inverted. On a 640-wide screen, 700 to 900 becomes 640 to 640. Comparing
    // unsigned values before the cast keeps huge ones from turning negative.
    st->clipMaxX = (int)(maxx > (FxU32)bd->width ? (FxU32)bd->width : maxx);
    st->clipMaxY = (int)(maxy > (FxU32)bd->height ? (FxU32)bd->height : maxy);
    st->clipMinX = (int)(minx > (FxU32)st->clipMaxX ? (FxU32)st->clipMaxX : minx);
    st->clipMinY = (int)(miny > (FxU32)st->clipMaxY ? (FxU32)st->clipMaxY : miny);
}

void grClipWindow(FxU32 minx, FxU32 miny, FxU32 maxx, FxU32 maxy)
{
    GLIDE_TRACE("grClipWindow(%u, %u, %u, %u)", (unsigned)minx, (unsigned)miny, (unsigned)maxx,
                (unsigned)maxy);
    // The pipe is not marked for a rebuild: glide_PreparePipe compares the window itself, and
    // grBufferClear reads it straight from the state.
    _SetClip(minx, miny, maxx, maxy);
}

// ---------------------------------------------------------------------------------------------------
// Render state: each setter stores the register and marks the pipe for a rebuild.
// ---------------------------------------------------------------------------------------------------

static GlideState_t* _Set(void)
{
    // The flag is set even when the new value equals the old one. The rebuild waits until
    // glide_PreparePipe, so a run of setters before a triangle costs one rebuild.
    Glide_board.bPipeDirty = 1;
    return &Glide_board.st;
}

void grColorCombine(GrCombineFunction_t function, GrCombineFactor_t factor, GrCombineLocal_t local,
                    GrCombineOther_t other, FxBool invert)
{
    GLIDE_TRACE("grColorCombine(%d, %d, %d, %d, %d)", function, factor, local, other, invert);
    // The five values are stored as given, without a check; glide_BuildPipe turns them into a
    // combine unit later.
    GlideState_t* st = _Set();
    st->ccFunction = function, st->ccFactor = factor, st->ccLocal = local;
    st->ccOther = other, st->ccInvert = invert;
}

void grAlphaCombine(GrCombineFunction_t function, GrCombineFactor_t factor, GrCombineLocal_t local,
                    GrCombineOther_t other, FxBool invert)
{
    GLIDE_TRACE("grAlphaCombine(%d, %d, %d, %d, %d)", function, factor, local, other, invert);
    GlideState_t* st = _Set();
    st->acFunction = function, st->acFactor = factor, st->acLocal = local;
    st->acOther = other, st->acInvert = invert;
}

void grConstantColorValue(GrColor_t value)
{
    GLIDE_TRACE("grConstantColorValue(0x%08x)", (unsigned)value);
    _Set()->constantColor = value;
}

void grAlphaBlendFunction(GrAlphaBlendFnc_t rgbSf, GrAlphaBlendFnc_t rgbDf, GrAlphaBlendFnc_t alphaSf,
                          GrAlphaBlendFnc_t alphaDf)
{
    GLIDE_TRACE("grAlphaBlendFunction(%d, %d, %d, %d)", rgbSf, rgbDf, alphaSf, alphaDf);
    GlideState_t* st = _Set();
    st->blendRgbSf = rgbSf, st->blendRgbDf = rgbDf;
    st->blendAlphaSf = alphaSf, st->blendAlphaDf = alphaDf;
}

void grAlphaTestFunction(GrCmpFnc_t function)
{
    GLIDE_TRACE("grAlphaTestFunction(%d)", function);
    _Set()->alphaTestFunction = function;
}

void grAlphaTestReferenceValue(GrAlpha_t value)
{
    GLIDE_TRACE("grAlphaTestReferenceValue(%u)", (unsigned)value);
    _Set()->alphaTestRef = value;
}

void grChromakeyMode(GrChromakeyMode_t mode)
{
    GLIDE_TRACE("grChromakeyMode(%d)", mode);
    _Set()->chromakeyMode = mode;
}

void grChromakeyValue(GrColor_t value)
{
    GLIDE_TRACE("grChromakeyValue(0x%08x)", (unsigned)value);
    _Set()->chromakeyValue = value;
}

void grColorMask(FxBool rgb, FxBool alpha)
{
    GLIDE_TRACE("grColorMask(%d, %d)", rgb, alpha);
    // The rgb mask also decides whether grBufferClear writes the colour buffer.
    GlideState_t* st = _Set();
    st->colorMaskRgb = rgb, st->colorMaskAlpha = alpha;
}

void grCullMode(GrCullMode_t mode)
{
    GLIDE_TRACE("grCullMode(%d)", mode);
    _Set()->cullMode = mode;
}

void grDepthBiasLevel(FxI16 level)
{
    GLIDE_TRACE("grDepthBiasLevel(%d)", level);
    _Set()->depthBias = level;
}

void grDepthBufferMode(GrDepthBufferMode_t mode)
{
    GLIDE_TRACE("grDepthBufferMode(%d)", mode);
    _Set()->depthMode = mode;
}

void grDepthBufferFunction(GrCmpFnc_t function)
{
    GLIDE_TRACE("grDepthBufferFunction(%d)", function);
    _Set()->depthFunction = function;
}

void grDepthMask(FxBool enable)
{
    GLIDE_TRACE("grDepthMask(%d)", enable);
    // With the mask off, grBufferClear leaves the depth buffer alone too, so it must be on for a
    // clear to reset depth.
    _Set()->depthMask = enable;
}

void grDitherMode(GrDitherMode_t mode)
{
    GLIDE_TRACE("grDitherMode(%d)", mode);
    _Set()->ditherMode = mode;
}

void grFogMode(GrFogMode_t mode)
{
    GLIDE_TRACE("grFogMode(%d)", mode);
    _Set()->fogMode = mode;
}

void grFogTable(const GrFog_t table[GR_FOG_TABLE_SIZE])
{
    GLIDE_TRACE("grFogTable(%u..%u)", (unsigned)table[0], (unsigned)table[GR_FOG_TABLE_SIZE - 1]);
    // The table is copied into the state as well as expanded below, so a saved state carries it
    // and grGlideSetState can rebuild the levels from it.
    memcpy(_Set()->fogTable, table, GR_FOG_TABLE_SIZE);
    glide_BuildFogLevels(_FogLevelsForWrite(), table);
}

void grFogColorValue(GrColor_t value)
{
    GLIDE_TRACE("grFogColorValue(0x%08x)", (unsigned)value);
    _Set()->fogColor = value;
}

// ---------------------------------------------------------------------------------------------------
// State save and restore
// ---------------------------------------------------------------------------------------------------

static_assert(sizeof(GlideState_t) <= sizeof(GrState), "GrState must hold the board's render state");

void grGlideGetState(GrState* state)
{
    GLIDE_TRACE("grGlideGetState()");
    // The caller's structure may be larger than the board's state; the bytes past it are zeroed so
    // they hold nothing stale.
    memset(state, 0, sizeof(*state));
    memcpy(state, &Glide_board.st, sizeof(GlideState_t));
}

void grGlideSetState(const GrState* state)
{
    GLIDE_TRACE("grGlideSetState()");
    GlideState_t* st = _Set();
    // Copied byte for byte, so the block must have been filled by grGlideGetState. Apart from the
    // clip window, no value is checked.
    memcpy(st, state, sizeof(GlideState_t));
    // A saved state holds the short fog table, not the interpolated levels, so these are built
    // again; otherwise fog would follow the table set before the restore.
    glide_BuildFogLevels(_FogLevelsForWrite(), st->fogTable);
    // A state saved on another screen keeps its clip window inside this one.
    _SetClip((FxU32)std::max(0, st->clipMinX), (FxU32)std::max(0, st->clipMinY),
             (FxU32)std::max(0, st->clipMaxX), (FxU32)std::max(0, st->clipMaxY));
}
