// The monitor patterns: test pictures painted straight into the frame buffer.
//
// The monitor patterns: colour bars, a cross hatch and full-screen colours painted straight into the
// locked frame buffer, stepped through with VOL- and VOL+.
#include "menus/menu.h"

#include "textlib/textlib.h"

#define _LINE_PIXELS (TEXTLIB_LINE_BYTES / 2) // pixels between two rows of the locked buffer
#define _BAR_WIDTH 64
#define _BAND_HEIGHT 25
#define _GRID_X 64
#define _GRID_Y 50
#define _LAST_PATTERN_LINE 16 // "25% GRAY"; the return line follows

static void _ShowPattern(int nMessage, int x);

// The gap entry after each pattern is what makes _ShowPattern step by two lines. The number n goes
// into nUser, from where it selects the painter and, from 2 up, the entry of _anPurity.
#define _PATTERN(text, n)                                                                                    \
    {MENUUTIL_SUBMENU, text, _ShowPattern, Mt_execute, NULL, n, 0, 0},                                       \
    {                                                                                                        \
        MENUUTIL_GAP, NULL, NULL, NULL, NULL, 0, 0, 0                                                        \
    }
// clang-format off
static menuutil_BodyLine_t _aMonitorLines[] = {
    _PATTERN("COLOR BARS", 0), _PATTERN("CROSS HATCH", 1), _PATTERN("RED", 2), _PATTERN("BLUE", 3),
    _PATTERN("GREEN", 4), _PATTERN("WHITE", 5), _PATTERN("BLACK", 6), _PATTERN("50% GRAY", 7),
    _PATTERN("25% GRAY", 8),
    {MENUUTIL_RETURN, "RETURN TO PREVIOUS MENU", NULL, Mt_return, NULL, 0, 0, 0},
    {MENUUTIL_END, NULL, NULL, NULL, NULL, 0, 0, 0},
};
// The colour of each full-screen pattern, by type (2-8).
static const unsigned short _anPurity[] = {0, 0, 0xF800, 0x001F, 0x07E0, 0xFFFF, 0x0000, 0x8410, 0x4208};
// The colour bars' columns: red, green and blue on or off.
static const struct { int r, g, b; } rgb[8] = {
    {0, 1, 0}, {1, 0, 0}, {0, 0, 1}, {0, 0, 0}, {1, 1, 1}, {1, 1, 0}, {1, 0, 1}, {0, 1, 1}};
// clang-format on
#undef _PATTERN

// The cursor starts at 999, past the end of the table, so a real line has to be set before
// _ShowPattern uses it as an index into pBody.
static menuutil_Header_t _monitor = {"MONITOR PATTERNS MENU", _aMonitorLines, 999, NULL, NULL};
static mess_Handler_t _pOldHandler;
static int _nPictureType;

static int _Width(void)
{
    return Menuutil_Settings.nWidth * 8;
}

static int _Height(void)
{
    return Menuutil_Settings.nHeight * 8;
}

static unsigned short* _PixelAddress(unsigned short* pOrigin, int x, int y)
{
    return pOrigin + y * _LINE_PIXELS + x;
}

// Nothing is clipped here: the caller must keep the rectangle inside the buffer. A width or height
// of zero draws nothing.
static void _DrawRect(unsigned short* pOrigin, int x, int y, int w, int h, unsigned short nColor)
{
    for (int row = y; row < y + h; row++)
        for (int col = x; col < x + w; col++)
            *_PixelAddress(pOrigin, col, row) = nColor;
}

static void _DrawHLine(unsigned short* pOrigin, int y, unsigned short nColor)
{
    _DrawRect(pOrigin, 0, y, _Width(), 1, nColor);
}

static void _DrawVLine(unsigned short* pOrigin, int x, unsigned short nColor)
{
    _DrawRect(pOrigin, x, 0, 1, _Height(), nColor);
}

// The number given to textlib_CallbackSet arrives as nChar and indexes _anPurity, so this painter
// is for patterns 2 to 8 only.
static void _Purity(int, int, int nChar, unsigned short* pPixel)
{
    _DrawRect(pPixel, 0, 0, _Width(), _Height(), _anPurity[nChar]);
}

// White lines every 64 by 50 pixels on black, with a dot in the middle of each cell. On a 512 by
// 400 screen the loops draw columns 0 to 448 and rows 0 to 350.
static void _Convergence(int, int, int, unsigned short* pPixel)
{
    const int w = _Width(), h = _Height();
    _DrawRect(pPixel, 0, 0, w, h, 0);
    for (int x = 0; x < w; x += _GRID_X)
        _DrawVLine(pPixel, x, 0xFFFF);
    // The loop stops before the right edge: at a width of 512 its last line is at 448, so column
    // 511 needs its own line. The bottom row is closed the same way.
    _DrawVLine(pPixel, w - 1, 0xFFFF);
    for (int y = 0; y < h; y += _GRID_Y)
        _DrawHLine(pPixel, y, 0xFFFF);
    _DrawHLine(pPixel, h - 1, 0xFFFF);
    for (int x = 0; x < w; x += _GRID_X)
        for (int y = 0; y < h; y += _GRID_Y)
            *_PixelAddress(pPixel, x + _GRID_X / 2, y + _GRID_Y / 2) = 0xFFFF;
}

// Eight bars of 64 pixels, 512 in all, get darker from band to band. The level falls by 16 a band,
// from 255 to 15 in the sixteenth; a seventeenth would make it negative, so the height must stay
// below 17 * 25 = 425 pixels.
static void _NTSCRamps(int, int, int, unsigned short* pPixel)
{
    _DrawRect(pPixel, 0, 0, _Width(), _Height(), 0);
    for (int j = 0; j < _Height() / _BAND_HEIGHT; j++)
    {
        const int level = 255 - 16 * j;
        for (int i = 0; i < 8; i++)
        {
            // The masks keep the bits a 5-6-5 pixel can hold, in place for the shifts below. In
            // band 1 the level is 239: red 0xE8, green 0xEC and blue 0x1D pack to 0xEF7D for the
            // white bar.
            const int red = (rgb[i].r * level) & 0xF8;
            const int green = (rgb[i].g * level) & 0xFC;
            const int blue = (rgb[i].b * level) >> 3;
            _DrawRect(pPixel, _BAR_WIDTH * i, _BAND_HEIGHT * j, _BAR_WIDTH, _BAND_HEIGHT,
                      (unsigned short)(red << 8 | green << 3 | blue));
        }
    }
}

static void _ShowPattern(int nMessage, int x)
{
    switch (nMessage)
    {
        case MESS_ENTER:
            // A zero x leaves the handler of an earlier enter in place, so there is still a screen
            // to go back to.
            if (x)
                _pOldHandler = (mess_Handler_t)(intptr_t)x;
            _nPictureType = _monitor.pBody[_monitor.nCurrentLine].nUser;
            break;
        case MESS_DRAW:
            // One painted cell covers the whole screen; the other cells draw nothing.
            menuutil_ScrollRegionSetMax(0);
            menuutil_ClearWithChar(0);
            // The painters take the pixel address they receive as the top left corner of the
            // screen, so the cell that carries the callback must be the one at 0, 0.
            textlib_PosSet(0, 0);
            textlib_CallbackSet(_nPictureType, _nPictureType == 0   ? _NTSCRamps
                                               : _nPictureType == 1 ? _Convergence
                                                                    : _Purity);
            break;
        case MESS_INPUT:
            if (x == BUTTONLIB_EVENT_UP || x == BUTTONLIB_EVENT_DOWN)
            {
                int line = _monitor.nCurrentLine + (x == BUTTONLIB_EVENT_UP ? -2 : 2);
                line = line < 0 ? _LAST_PATTERN_LINE : line > _LAST_PATTERN_LINE ? 0 : line;
                // The menu's own cursor moves along, because the next press counts from it.
                menuutil_SetCurrentLine(&_monitor, line);
                _nPictureType = _monitor.pBody[line].nUser;
                mess_QueueAdd(MESS_DRAW, 0);
            }
            else if ((x == BUTTONLIB_EVENT_SELECT || x == BUTTONLIB_EVENT_BACK) && _pOldHandler)
                mess_HandlerSet(_pOldHandler);
            break;
        default:
            break;
    }
}

void menu_monitor(int nMessage, int x)
{
    menu_Screen(&_monitor, nMessage, x);
}
