// The lamp test: the cabinet's lamps, tachometer and speedometer lit in turn and together.
//
// The lamp test: each lamp on its own, the tachometer bars and speedometer digits in turn, all at once,
// and the gas pedal shown on both dials.
#include "menus/menu.h"

#include "buttonlib/buttonlib.h"
#include "menus/mess.h"
#include "textlib/textlib.h"

#define _STATE_COLUMN 22
#define _STATE_ROW 10
#define _TACHOMETER_ROW 24
#define _SPEEDOMETER_ROW 25
#define _TACHOMETER_BARS 13
#define _TACHOMETER_LIMIT 0x1000u
#define _SPEEDOMETER_LIMIT 0x800000u
#define _GAS_POT 1
#define _BAR 0xFE
#define _HBAR 0xC4
#define _VBAR 0xB3
#define _LIT_GREEN 0x87E0
#define _ORANGE 0xFC00

// One cell of a dial: its character, offsets from the dial's corner and colour when lit.
typedef struct
{
    int nChar, nX, nY, nColor;
} _DialCell_t;

// clang-format off
// The tachometer: bar i is bit i.
static const _DialCell_t _aTable0[] = {
    {_BAR, 0, 0, _LIT_GREEN}, {_BAR, 1, 0, _LIT_GREEN}, {_BAR, 2, 0, _LIT_GREEN}, {_BAR, 3, 0, _LIT_GREEN},
    {_BAR, 4, 0, _LIT_GREEN}, {_BAR, 5, 0, _LIT_GREEN}, {_BAR, 6, 0, _ORANGE},    {_BAR, 7, 0, _ORANGE},
    {_BAR, 8, 0, _ORANGE},    {_BAR, 9, 0, _ORANGE},    {_BAR, 10, 0, MENUUTIL_RED}, {_BAR, 11, 0, MENUUTIL_RED},
    {_BAR, 12, 0, MENUUTIL_RED},
    {0, 0, 0, 0},
};

// The speedometer's segments a-g and the point of a digit whose left column is x.
#define _DIGIT(x)                                                                                    \
    {_HBAR, (x) + 1, 0, _LIT_GREEN}, {_VBAR, (x) + 2, 1, _LIT_GREEN}, {_VBAR, (x) + 2, 3, _LIT_GREEN}, \
    {_HBAR, (x) + 1, 4, _LIT_GREEN}, {_VBAR, (x), 3, _LIT_GREEN},     {_VBAR, (x), 1, _LIT_GREEN},     \
    {_HBAR, (x) + 1, 2, _LIT_GREEN}, {_BAR, (x) + 3, 4, _LIT_GREEN}
// Bits 0-7 the units, 8-15 the tens, 16-23 the hundreds.
static const _DialCell_t _aTable1[] = {
    _DIGIT(10), _DIGIT(5), _DIGIT(0),
    {0, 0, 0, 0},
};
// clang-format on

// Seven-segment codes of 0-9, bit 0 segment a ... bit 6 segment g.
static const unsigned anDigit[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x67};

// The lamp bits in the order of their lines.
static const unsigned _anLamp[] = {1, 2, 4, 8, 16, 32, 64};

static int _nToggle; // ALL LIGHTS is on

static void _ToggleLight(int nMessage, int x);
static void _CycleBits(int nMessage, int x);
static void _ToggleAll(int nMessage, int x);
static void _MapGas(int nMessage, int x);

#define _GAP                                                                                                 \
    {                                                                                                        \
        MENUUTIL_GAP, NULL, NULL, NULL, NULL, 0, 0, 0                                                        \
    }
// clang-format off
static menuutil_BodyLine_t _aLampLines[] = {
    {MENUUTIL_COMMAND, "LEADER UPPER", _ToggleLight, Mt_execute, NULL, 1, 0, 0}, _GAP,
    {MENUUTIL_COMMAND, "LEADER LOWER", _ToggleLight, Mt_execute, NULL, 2, 0, 0}, _GAP,
    {MENUUTIL_COMMAND, "SLAM CAM    ", _ToggleLight, Mt_execute, NULL, 4, 0, 0}, _GAP,
    {MENUUTIL_COMMAND, "CHASE CAM   ", _ToggleLight, Mt_execute, NULL, 8, 0, 0}, _GAP,
    {MENUUTIL_COMMAND, "CHOPPER CAM ", _ToggleLight, Mt_execute, NULL, 16, 0, 0}, _GAP,
    {MENUUTIL_COMMAND, "START       ", _ToggleLight, Mt_execute, NULL, 32, 0, 0}, _GAP,
    {MENUUTIL_COMMAND, "NITRO       ", _ToggleLight, Mt_execute, NULL, 64, 0, 0}, _GAP,
    {MENUUTIL_COMMAND, "TACHOMETER  ", _CycleBits, Mt_execute, NULL, 0, 0, 0}, _GAP,
    {MENUUTIL_COMMAND, "SPEEDOMETER ", _CycleBits, Mt_execute, NULL, 1, 0, 0}, _GAP, _GAP, _GAP,
    {MENUUTIL_COMMAND, "ALL LIGHTS ", _ToggleAll, Mt_execute, NULL, 0, 0, 0}, _GAP,
    {MENUUTIL_RETURN, "RETURN TO PREVIOUS MENU", NULL, Mt_return, NULL, 0, 0, 0},
    {MENUUTIL_ADVANCED, NULL, NULL, NULL, NULL, 0, 0, 0},
    {MENUUTIL_DISABLED, "===== ADVANCED MENU =====", NULL, NULL, NULL, 0, 0, 0}, _GAP,
    {MENUUTIL_LIVE, "MAP GAS TO LEDS", _MapGas, NULL, NULL, 0, 0, 0},
    {MENUUTIL_END, NULL, NULL, NULL, NULL, 0, 0, 0},
};
// clang-format on

static menuutil_Header_t _lamps = {"LAMP TEST", _aLampLines, 999, NULL, NULL};

static const menuutil_BodyLine_t* _Line(int x)
{
    return (const menuutil_BodyLine_t*)(intptr_t)x;
}

static void _ToggleLight(int nMessage, int x)
{
    (void)nMessage;
    Menuutil_Buttons.nLights ^= (unsigned)_Line(x)->nUser;
}

// Lights the next single bar or segment, from the first again after the last.
static void _CycleBits(int nMessage, int x)
{
    (void)nMessage;
    const int bSpeedometer = _Line(x)->nUser == 1;
    unsigned* pnValue = bSpeedometer ? &Menuutil_Buttons.nSpeedometer : &Menuutil_Buttons.nTachometer;
    const unsigned nLimit = bSpeedometer ? _SPEEDOMETER_LIMIT : _TACHOMETER_LIMIT;
    *pnValue = (*pnValue != 0 && *pnValue < nLimit) ? *pnValue * 2 : 1;
}

static void _ToggleAll(int nMessage, int x)
{
    (void)nMessage;
    (void)x;
    _nToggle = !_nToggle;
    const unsigned nAll = _nToggle ? 0xFFFFFFFFu : 0;
    Menuutil_Buttons.nLights = nAll;
    Menuutil_Buttons.nTachometer = nAll;
    Menuutil_Buttons.nSpeedometer = nAll;
}

void menu_lamps_MapGas(int nGas, unsigned* pnTachometer, unsigned* pnSpeedometer)
{
    int n = (nGas * _TACHOMETER_BARS + 127) / 255;
    if (n < 0)
        n = 0;
    if (n > _TACHOMETER_BARS)
        n = _TACHOMETER_BARS;
    *pnTachometer = (1u << n) - 1;
    int v = nGas < 0 ? 0 : nGas > 999 ? 999 : nGas;
    *pnSpeedometer = anDigit[v % 10] | (anDigit[v / 10 % 10] << 8) | (anDigit[v / 100] << 16);
}

static void _MapGas(int nMessage, int x)
{
    (void)x;
    if (nMessage == MESS_ENTER || nMessage == MESS_TICK)
    {
        menu_lamps_MapGas(Menuutil_Buttons.aPot[_GAS_POT].val, &Menuutil_Buttons.nTachometer,
                          &Menuutil_Buttons.nSpeedometer);
        mess_QueueAdd(MESS_DRAW, 0);
    }
    else if (nMessage == MESS_LEAVE)
    {
        Menuutil_Buttons.nTachometer = 0;
        Menuutil_Buttons.nSpeedometer = 0;
    }
}

// Prints a dial's cells from its corner, each lit in its colour when its bit is set.
static void _DrawDial(const _DialCell_t* pTable, int nRow, unsigned nBits)
{
    for (int i = 0; pTable[i].nChar; i++)
    {
        textlib_PosSet(_STATE_COLUMN + pTable[i].nX, nRow + pTable[i].nY);
        textlib_ColorSet((nBits >> i) & 1 ? pTable[i].nColor : MENUUTIL_DARK_GREY, MENUUTIL_BLACK);
        textlib_printf("%c", pTable[i].nChar);
    }
}

static void _Draw(void)
{
    textlib_SettingsPush();
    textlib_ScrollRegionSet(_STATE_COLUMN, _STATE_ROW, 40, 40);
    for (unsigned nLamp : _anLamp)
    {
        const int bOn = (Menuutil_Buttons.nLights & nLamp) != 0;
        textlib_ColorSet(bOn ? MENUUTIL_GREEN : MENUUTIL_DARK_GREY, MENUUTIL_BLACK);
        textlib_printf("%s\n\n", bOn ? "ON" : "off");
    }
    textlib_SettingsPop();
    _DrawDial(_aTable0, _TACHOMETER_ROW, Menuutil_Buttons.nTachometer);
    _DrawDial(_aTable1, _SPEEDOMETER_ROW, Menuutil_Buttons.nSpeedometer);
}

void menu_lamps(int nMessage, int x)
{
    if (nMessage == MESS_ENTER)
        _nToggle = 0;
    menu_Screen(&_lamps, nMessage, x);
    if (nMessage == MESS_DRAW)
        _Draw();
    else if (nMessage == MESS_LEAVE)
    {
        Menuutil_Buttons.nLights = 0;
        Menuutil_Buttons.nTachometer = 0;
        Menuutil_Buttons.nSpeedometer = 0;
    }
    else if (nMessage == MESS_INPUT)
        mess_QueueAdd(MESS_DRAW, 0);
}
