// The text console's driver on the 3D board, which keeps the cells and draws the changed ones.
//
// The console driver on the 3D board: cells, cursor and scroll region, settings ring, modes, and drawing of
// changed cells through the board's frame-buffer lock.
#include "textlib/textlib_glide.h"

#include "platform/glide/glide.h"
#include "platform/sys/ref32.h"
#include "textlib/font8x8.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#define _RING 4            // depth of the settings ring
#define _REDRAW 2          // a changed cell is drawn into both buffers
#define _BLANK 32          // the character of a blank cell outside overlay mode
#define _PRINTF_BYTES 1024 // longest formatted text, its end included
#define _CELL_PIXELS 8

typedef textlib_cell_t _cell_t;

// The whole console state.
typedef struct
{
    int nHCount, nVCount; // cells across and down
    int nSpan;            // frame-buffer row length in pixels
    int nXPos, nYPos;     // cursor, in cells from the screen's top-left
    int nFGColor, nBGColor;
    int nTopMargin, nBottomMargin, nLeftMargin, nRightMargin; // scroll region, inclusive
    _cell_t* pCell;                                           // row after row
    int bInit;
    void* pHeap;
    int nHeapMax;
    int nHeapAlloced;
} _settings_t;

// What a push saves and a pop restores: the layout only, never the cell array or its block, so that an
// unpaired pop cannot bring back a stale array.
typedef struct
{
    int nXPos, nYPos;
    int nFGColor, nBGColor;
    int nTopMargin, nBottomMargin, nLeftMargin, nRightMargin;
} _layout_t;

alignas(16) static unsigned char _aHeap[TEXTLIB_GLIDE_HEAP_BYTES];
static _settings_t _s = {0, 0,      TEXTLIB_GLIDE_SPAN,       0, 0, 0xFFFF, 0, 0, 0, 0, 0, NULL,
                         0, _aHeap, TEXTLIB_GLIDE_HEAP_BYTES, 0};
static _layout_t _aSaved[_RING];
static int _nSaved;
static int _anMode[2];     // overlay on; address of the held frame buffer (0: not held)
static GrState _drawState; // render state around the lock in Draw
static GrState _holdState; // render state around the lock of the held mode

static _cell_t* _CellAt(int x, int y)
{
    if (!_s.bInit || x < 0 || y < 0 || x >= _s.nHCount || y >= _s.nVCount)
        return NULL;
    return &_s.pCell[y * _s.nHCount + x];
}

static _cell_t _BlankCell(void)
{
    if (_anMode[TEXTLIB_MODE_OVERLAY])
        return _cell_t{0, _s.nFGColor, _s.nBGColor, 0, NULL};
    return _cell_t{_BLANK, _s.nFGColor, _s.nBGColor, _REDRAW, NULL};
}

static void _DimensionsGet(int* pnWidth, int* pnHeight)
{
    if (pnWidth)
        *pnWidth = _s.nHCount;
    if (pnHeight)
        *pnHeight = _s.nVCount;
}

static void _ColorSet(int nFg, int nBg)
{
    _s.nFGColor = nFg;
    _s.nBGColor = nBg;
}

static void _PosSet(int nX, int nY)
{
    _s.nXPos = nX;
    _s.nYPos = nY;
}

static void _PosGet(int* pnX, int* pnY)
{
    if (pnX)
        *pnX = _s.nXPos;
    if (pnY)
        *pnY = _s.nYPos;
}

// Moves the scroll region's rows up by one; the bottom row becomes blank.
static void _ScrollRegion(void)
{
    for (int y = _s.nTopMargin; y < _s.nBottomMargin; y++)
        for (int x = _s.nLeftMargin; x <= _s.nRightMargin; x++)
        {
            _cell_t* dst = _CellAt(x, y);
            const _cell_t* src = _CellAt(x, y + 1);
            if (!dst || !src)
                continue;
            *dst = *src;
            dst->nRedraw = _REDRAW;
        }
    for (int x = _s.nLeftMargin; x <= _s.nRightMargin; x++)
        if (_cell_t* cell = _CellAt(x, _s.nBottomMargin))
            *cell = _BlankCell();
}

// Newline and back step, then the wrap past the right margin and the scroll below the bottom margin;
// returns 1 when c is a character to write.
static int _Advance(int c)
{
    if (c == '\n')
        _s.nXPos = _s.nRightMargin + 1;
    else if (c == '\b' && _s.nXPos > _s.nLeftMargin)
        _s.nXPos--;
    if (_s.nXPos > _s.nRightMargin)
    {
        _s.nXPos = _s.nLeftMargin;
        _s.nYPos++;
    }
    if (_s.nYPos > _s.nBottomMargin)
    {
        _s.nYPos = _s.nBottomMargin;
        _ScrollRegion();
    }
    return c != '\n' && c != '\b';
}

static void _Put(int c)
{
    if (!_Advance(c))
        return;
    if (_cell_t* cell = _CellAt(_s.nXPos, _s.nYPos))
        *cell = _cell_t{c, _s.nFGColor, _s.nBGColor, _REDRAW, NULL};
    _s.nXPos++;
}

static void _PutRepeat(int c, int nCount)
{
    for (int i = 0; i < nCount; i++)
        _Put(c);
}

static void _PutString(const char* pszString)
{
    for (const char* p = pszString; *p; p++)
        _Put((signed char)*p);
}

static void _VPrintf(const char* pszFormat, va_list args)
{
    char buffer[_PRINTF_BYTES];
    vsnprintf(buffer, sizeof buffer, pszFormat, args);
    _PutString(buffer);
}

static void _ScrollRegionSet(int nLeft, int nTop, int nWidth, int nHeight)
{
    _s.nLeftMargin = nLeft;
    _s.nRightMargin = nLeft + nWidth - 1;
    _s.nTopMargin = nTop;
    _s.nBottomMargin = nTop + nHeight - 1;
    textlib_PosSet(nLeft, nTop);
}

static void _Clear(void)
{
    for (int y = 0; y < _s.nVCount; y++)
        for (int x = 0; x < _s.nHCount; x++)
            if (_cell_t* cell = _CellAt(x, y))
                *cell = _BlankCell();
    _s.nLeftMargin = 0;
    _s.nRightMargin = _s.nHCount - 1;
    _s.nTopMargin = 0;
    _s.nBottomMargin = _s.nVCount - 1;
    _PosSet(0, 0);
}

static int _Get(int nX, int nY)
{
    const _cell_t* cell = _CellAt(nX, nY);
    return cell ? cell->nChar : 0;
}

static void _CallbackSet(int nChar, textlib_painter_t pPainter)
{
    _Advance(0);
    if (_cell_t* cell = _CellAt(_s.nXPos, _s.nYPos))
    {
        cell->nChar = nChar;
        cell->pCallback = pPainter;
        cell->nRedraw = _REDRAW;
    }
    _s.nXPos++;
}

static void _SettingsPush(void)
{
    _aSaved[_nSaved] = _layout_t{_s.nXPos,      _s.nYPos,         _s.nFGColor,    _s.nBGColor,
                                 _s.nTopMargin, _s.nBottomMargin, _s.nLeftMargin, _s.nRightMargin};
    _nSaved = (_nSaved + 1) % _RING;
}

static void _SettingsPop(void)
{
    _nSaved = (_nSaved + _RING - 1) % _RING;
    const _layout_t* l = &_aSaved[_nSaved];
    _s.nXPos = l->nXPos;
    _s.nYPos = l->nYPos;
    _s.nFGColor = l->nFGColor;
    _s.nBGColor = l->nBGColor;
    _s.nTopMargin = l->nTopMargin;
    _s.nBottomMargin = l->nBottomMargin;
    _s.nLeftMargin = l->nLeftMargin;
    _s.nRightMargin = l->nRightMargin;
}

// Locks the back buffer for writing with the 3D state saved into *pState and set for plain pixel writes;
// returns the top-left pixel (rows *pnLineBytes apart), or null with the state restored.
static unsigned short* _Lock(GrState* pState, int* pnLineBytes)
{
    grGlideGetState(pState);
    grConstantColorValue(0xFFFFFFFF);
    grDepthBufferMode(GR_DEPTHBUFFER_WBUFFER);
    grDepthBufferFunction(GR_CMP_LESS);
    grDepthMask(FXTRUE);
    guTexCombineFunction(GR_TMU0, GR_TEXTURECOMBINE_ZERO);
    guColorCombineFunction(GR_COLORCOMBINE_ITRGB);
    GrLfbInfo_t info;
    memset(&info, 0, sizeof info);
    info.size = sizeof info;
    if (!grLfbLock(GR_LFB_WRITE_ONLY, GR_BUFFER_BACKBUFFER, GR_LFBWRITEMODE_565, GR_ORIGIN_UPPER_LEFT,
                   FXFALSE, &info))
    {
        grGlideSetState(pState);
        return NULL;
    }
    if (pnLineBytes)
        *pnLineBytes = (int)info.strideInBytes;
    return (unsigned short*)info.lfbPtr;
}

static void _Unlock(const GrState* pState)
{
    grLfbUnlock(GR_LFB_WRITE_ONLY, GR_BUFFER_BACKBUFFER);
    grGlideSetState(pState);
}

static void _Draw(void)
{
    int lineBytes = TEXTLIB_LINE_BYTES;
    unsigned short* pBuffer = _Lock(&_drawState, &lineBytes);
    if (!pBuffer)
        return;
    // Only cells that lie wholly on the locked screen are painted.
    const int nCols = (int)grSstScreenWidth() / _CELL_PIXELS;
    const int nRows = (int)grSstScreenHeight() / _CELL_PIXELS;
    for (int y = 0; y < _s.nVCount && y < nRows; y++)
        for (int x = 0; x < _s.nHCount && x < nCols; x++)
        {
            _cell_t* cell = _CellAt(x, y);
            if (!cell || cell->nRedraw <= 0)
                continue;
            unsigned short* pPixel =
                (unsigned short*)((unsigned char*)pBuffer + y * _CELL_PIXELS * lineBytes) + x * _CELL_PIXELS;
            if (cell->pCallback)
            {
                cell->nRedraw--;
                cell->pCallback(x, y, cell->nChar, pPixel);
            }
            else if (cell->nChar != 0)
            {
                font8x8_write(pPixel, lineBytes, cell->nChar, cell->nFGColor, cell->nBGColor);
                cell->nRedraw--;
            }
        }
    _Unlock(&_drawState);
    if (!_anMode[TEXTLIB_MODE_OVERLAY])
        grBufferSwap(1);
}

static int _ModeSet(int nMode, int nOn)
{
    if (nMode != TEXTLIB_MODE_OVERLAY && nMode != TEXTLIB_MODE_HOLD)
        return 0;
    const int previous = _anMode[nMode];
    if (nOn != 0 && nOn != 1)
        return previous;
    if (nMode == TEXTLIB_MODE_OVERLAY)
        _anMode[nMode] = nOn;
    else if (nOn && !previous)
        _anMode[nMode] = (int)ref32_Word(_Lock(&_holdState, NULL));
    else if (!nOn && previous)
    {
        _Unlock(&_holdState);
        _anMode[nMode] = 0;
    }
    return nMode == TEXTLIB_MODE_HOLD && nOn ? _anMode[nMode] : previous;
}

void textlib_glide_SetJumpTable(void)
{
    static const textlib_jumptable_t table = {
        NULL,         NULL,          _DimensionsGet, _ColorSet, _PosSet, _PosGet,          _Put,
        _PutRepeat,   _PutString,    _VPrintf,       _Clear,    _Draw,   _ScrollRegionSet, _Get,
        _CallbackSet, _SettingsPush, _SettingsPop,   _ModeSet,
    };
    Textlib_jumptable = table;
}

void textlib_glide_SetScreenSize(int nHCount, int nVCount, int nSpan)
{
    _s.nHCount = nHCount;
    _s.nVCount = nVCount;
    _s.nSpan = nSpan;
    const long long bytes = (long long)nHCount * nVCount * (long long)sizeof(_cell_t);
    if (nHCount > 0 && nVCount > 0 && bytes <= _s.nHeapMax)
    {
        _s.pCell = (_cell_t*)_s.pHeap;
        _s.nHeapAlloced = (int)bytes;
        _s.bInit = 1;
    }
    else
        textlib_glide_Free();
    _Clear();
}

void textlib_glide_Free(void)
{
    _s.pCell = NULL;
    _s.nHeapAlloced = 0;
    _s.bInit = 0;
}

int textlib_glide_IsInit(void)
{
    return _s.bInit;
}

int textlib_glide_CellGet(int nX, int nY, textlib_cell_t* pCell)
{
    const _cell_t* cell = _CellAt(nX, nY);
    if (!cell || !pCell)
        return 0;
    *pCell = *cell;
    return 1;
}
