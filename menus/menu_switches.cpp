// The switch tests: the buttons, shifter and pots shown as the menus read them.
//
// The switch tests: every button, the shifter and the pots as the menus read them, cooked or raw; the
// operator leaves by pressing TEST three times with the same other buttons held.
#include "menus/menu.h"

#include "buttonlib/buttonlib.h"
#include "menus/mess.h"
#include "textlib/textlib.h"

#include <cstdio>

#define _TEST_PRESSES 3
#define _TABLE_COLUMN 2
#define _TABLE_ROW 10
#define _GATE_COLUMN 33

// The state of one switch-test screen.
typedef struct
{
    mess_Handler_t _PrevHandler;
    int _nTestButtonCount;
    unsigned _nTestButtonPattern;
} _SwitchState_t;

// One button on the switch test: its cooked bit, its cell offsets, its label and colours.
typedef struct
{
    int nBit, nX, nY;
    const char* pszLabel;
    int nOffColor, nOnColor;
} _DrawRow_t;

// clang-format off
static const _DrawRow_t _DrawTable[] = {
    {3,  0,  0, "  CREDIT  ",    0xF800, 0x001F},
    {1,  0,  1, " VOL DOWN ",    0xF800, 0x001F},
    {0,  0,  2, "  VOL UP  ",    0xF800, 0x001F},
    {2,  0,  3, "   TEST   ",    0xF800, 0x001F},
    {4,  15, 0, "   SLAM CAM  ", 0xF800, 0x001F},
    {5,  15, 1, "  CHASE CAM  ", 0xFC00, 0x001F},
    {6,  15, 2, " CHOPPER CAM ", 0xFFE0, 0x001F},
    {7,  15, 3, "    START    ", 0x07E0, 0x001F},
    {11, 15, 4, "    NITRO    ", 0xF800, 0x001F},
    {8,  30, 0, " 1 ",           0xFFFF, 0x001F},
    {9,  34, 4, " 2 ",           0xFFFF, 0x001F},
    {10, 34, 0, " 3 ",           0xFFFF, 0x001F},
    {26, 33, 2, "N",             0xFFFF, 0x001F},
    {-1, 0,  0, NULL,            0,      0},
};
// clang-format on

// The shifter gate beneath the gear labels, rows 11-13 from column 33.
static const char* const _apszGate[] = {"\xB3   \xB3", "\xC0\xC4N\xC4\xB4", "    \xB3"};

static _SwitchState_t _switches;
static _SwitchState_t _raw;

static void _DipSwitches(void)
{
    textlib_ColorSet(MENUUTIL_GREY, MENUUTIL_BLACK);
    textlib_printf("DIP Switches\n");
    textlib_printf("    LEFT: %02x,  RIGHT: %02x\n", (Menuutil_Settings.nDipValue >> 8) & 0xFF,
                   Menuutil_Settings.nDipValue & 0xFF);
}

static void _ReturnHelp(const _SwitchState_t* s)
{
    if (!s->_PrevHandler)
        return;
    char szHelp[64];
    const int left = _TEST_PRESSES - s->_nTestButtonCount;
    snprintf(szHelp, sizeof szHelp, "Press TEST %i time%s to return to previous menu", left,
             s->_nTestButtonCount == 2 ? "" : "s");
    menuutil_DrawMessage(szHelp);
}

// Counts TEST presses made with the same buttons held; any change of the held buttons starts again.
static void _Input(_SwitchState_t* s, int e)
{
    mess_QueueAdd(MESS_DRAW, 0);
    const unsigned bits = buttonlib_ButtonGet();
    if (e == BUTTONLIB_EVENT_SELECT)
    {
        if (s->_nTestButtonCount == 0)
        {
            s->_nTestButtonPattern = bits;
            s->_nTestButtonCount = 1;
        }
        else if (bits == s->_nTestButtonPattern)
        {
            if (++s->_nTestButtonCount >= _TEST_PRESSES)
            {
                s->_nTestButtonCount = 0;
                if (s->_PrevHandler)
                    mess_HandlerSet(s->_PrevHandler);
            }
        }
        else
            s->_nTestButtonCount = 0;
    }
    else if (s->_nTestButtonCount > 0 && bits != s->_nTestButtonPattern)
        s->_nTestButtonCount = 0;
}

// The messages both switch tests handle alike; 1 when the message was one of them.
static int _Common(_SwitchState_t* s, const char* pszTitle, int nMessage, int x)
{
    switch (nMessage)
    {
        case MESS_ENTER:
            s->_PrevHandler = (mess_Handler_t)(intptr_t)x;
            menuutil_Title(pszTitle);
            menuutil_PaintStandardBackground();
            s->_nTestButtonCount = 0;
            return 1;
        case MESS_LEAVE:
            Menuutil_Buttons.aPot[0].feedback = 0;
            return 1;
        case MESS_INPUT:
            _Input(s, x);
            return 1;
        default:
            return 0;
    }
}

static void _DrawSwitches(void)
{
    textlib_ColorSet(MENUUTIL_GREY, MENUUTIL_BLACK);
    for (int r = 0; r < 3; r++)
    {
        textlib_PosSet(_GATE_COLUMN, 11 + r);
        textlib_PutString(_apszGate[r]);
    }
    const unsigned bits = Menuutil_Buttons.nBits;
    for (const _DrawRow_t* p = _DrawTable; p->nBit >= 0; p++)
    {
        const int bOn = (bits >> p->nBit) & 1;
        textlib_PosSet(_TABLE_COLUMN + p->nX, _TABLE_ROW + p->nY);
        textlib_ColorSet(bOn ? p->nOnColor : p->nOffColor, bOn ? MENUUTIL_WHITE : MENUUTIL_BLACK);
        textlib_PutString(p->pszLabel);
    }
    textlib_PosSet(2, 18);
    menu_switches_DrawAnalogGauges(0);
    _DipSwitches();
    _ReturnHelp(&_switches);
}

void menu_switches(int nMessage, int x)
{
    if (_Common(&_switches, "SWITCH TEST", nMessage, x))
        return;
    if (nMessage == MESS_DRAW)
        _DrawSwitches();
    else if (nMessage == MESS_TICK)
    {
        menuutil_PollDipSwitchesSlowly();
        mess_QueueAdd(MESS_DRAW, 0);
    }
}

static void _DrawRaw(void)
{
    textlib_PosSet(2, 10);
    textlib_ColorSet(MENUUTIL_GREY, MENUUTIL_BLACK);
    textlib_printf("Raw Bits: %08x\n", Menuutil_Buttons.nRawBits);
    textlib_printf("Bits:     %08x\n", Menuutil_Buttons.nBits);
    textlib_printf("\n");
    for (int n = 0; n < BUTTONLIB_NUM_POTS; n++)
    {
        const buttonlib_pot_t* p = &Menuutil_Buttons.aPot[n];
        textlib_printf("Pot[%i]: %4i\n", n, p->val);
        textlib_printf("   raw: %4i\n", p->raw);
        textlib_printf(" range: %4i -%4i -%4i\n", p->min, p->center, p->max);
        textlib_printf("   ffb: %4i\n", p->feedback);
        textlib_printf("\n");
    }
    menuutil_PollDipSwitchesSlowly();
    _DipSwitches();
    _ReturnHelp(&_raw);
}

void menu_switches_raw(int nMessage, int x)
{
    if (_Common(&_raw, "RAW SWITCH TEST", nMessage, x))
        return;
    if (nMessage == MESS_DRAW)
        _DrawRaw();
    else if (nMessage == MESS_TICK)
        mess_QueueAdd(MESS_DRAW, 0);
}
