// The force-feedback adjustment screen: the wheel's centring tension.
//
// The force-feedback adjustment: the wheel pulls to the centre in proportion to the tension, which VOL- and
// VOL+ change, with the tension and the force shown as bars.
#include "menus/menu.h"

#include "buttonlib/buttonlib.h"
#include "gamecore/framework/operator.h"
#include "menus/mess.h"
#include "textlib/textlib.h"

#define _WHEEL 0
#define _TENSION_STEP 4
#define _TENSION_MAX 100
#define _BAR_PIXELS 256
#define _GRAPH_PIXELS 263
#define _ROWS 8
#define _KNOB_PIXELS 8
// Pixels are 16 bits wide, so half the line's bytes is the step in pixels from one row to the one
// below it.
#define _STRIDE (TEXTLIB_LINE_BYTES / 2)

static void _AdjustForceScale(int nMessage, int x);

// clang-format off
static menuutil_BodyLine_t _aForceLines[] = {
    {MENUUTIL_GAP, NULL, NULL, NULL, NULL, 0, 0, 0},
    {MENUUTIL_SUBMENU, "INTENSITY ", _AdjustForceScale, Mt_change_value, NULL, 0, 0, 0},
    {MENUUTIL_GAP, NULL, NULL, NULL, NULL, 0, 0, 0},
    {MENUUTIL_GAP, NULL, NULL, NULL, NULL, 0, 0, 0},
    {MENUUTIL_RETURN, "RETURN TO PREVIOUS MENU", NULL, Mt_return, NULL, 0, 0, 0},
    {MENUUTIL_END, NULL, NULL, NULL, NULL, 0, 0, 0},
};
// clang-format on

static menuutil_Header_t _force = {"FORCE FEEDBACK ADJUSTMENT", _aForceLines, 999, NULL, NULL};

static int _bEditing;
// The tension as it stood when editing began. Editing writes straight into OperatorSettings, so
// cancelling needs this copy.
static unsigned _nSavedTension;
// The handler to go back to when editing ends, received as x with MESS_ENTER.
static mess_Handler_t _PrevHandler;
// Hands the colour from _DrawGauges to _TensionPainter, whose parameters have no room for it.
static int _nBoxColor;

// The pull grows with the distance from 128, where it is zero, and its sign gives the direction.
// With nVal 28 and tension 50 it is 100 * 50 / 100 = 50. The result is held to -128..127: nVal 0
// at tension 100 would give 128 and becomes 127.
int menu_forcefeedback_Force(int nVal, int nTension)
{
    const int force = (128 - nVal) * nTension / 100;
    return force < -128 ? -128 : force > 127 ? 127 : force;
}

// The tension bar: the first nFFBTension pixels of 256 in the box colour.
static void _TensionPainter(int x, int y, int nChar, unsigned short* pPixel)
{
    (void)x;
    (void)y;
    (void)nChar;
    // Pixels beyond the tension are written as 0, so a bar that gets shorter wipes out its former
    // end.
    for (int r = 0; r < _ROWS; r++)
        for (int c = 0; c < _BAR_PIXELS; c++)
            pPixel[r * _STRIDE + c] = c < (int)OperatorSettings.nFFBTension ? (unsigned short)_nBoxColor : 0;
}

// The force as a red bar from the left (pulling one way) or the right (the other), with the wheel's position.
static void _GraphPainter(int x, int y, int nChar, unsigned short* pPixel)
{
    (void)x;
    (void)y;
    (void)nChar;
    const int force = Menuutil_Buttons.aPot[_WHEEL].feedback;
    const int val = Menuutil_Buttons.aPot[_WHEEL].val;
    for (int r = 0; r < _ROWS; r++)
        for (int c = 0; c < _GRAPH_PIXELS; c++)
        {
            // Force 50 lights columns 0 to 49, while force -50 lights 212 to 262. Zero lights
            // none.
            const int bForce = force >= 0 ? c < force : c >= _GRAPH_PIXELS - 1 + force;
            // The knob starts at the wheel's value and is 8 pixels wide, so at 255 it ends on
            // column 262, the last of the 263.
            const int bKnob = r >= 1 && r <= 6 && c >= val && c < val + _KNOB_PIXELS;
            // The knob is tested first and stays visible where the force bar runs beneath it.
            pPixel[r * _STRIDE + c] = bKnob ? MENUUTIL_GREEN : bForce ? MENUUTIL_RED : 0;
        }
}

// Sets the centring force from the wheel's position and paints the tension and the force.
static void _DrawGauges(void)
{
    // Drawing also drives the wheel: the force is worked out afresh here on each call, and before
    // the painting because _GraphPainter reads it back from feedback.
    buttonlib_pot_t* wheel = &Menuutil_Buttons.aPot[_WHEEL];
    wheel->feedback = menu_forcefeedback_Force(wheel->val, (int)OperatorSettings.nFFBTension);

    textlib_SettingsPush();
    // Must be set before the painter runs. Green marks the value as being edited.
    _nBoxColor = _bEditing ? MENUUTIL_GREEN : MENUUTIL_GREY;
    textlib_ColorSet(_nBoxColor, MENUUTIL_BLACK);
    menuutil_DrawBox(21, 11, 13, 1, 0);
    // Callback 0 is used for both bars, this painter now and _GraphPainter below, so each is set
    // just before its own characters are put.
    textlib_CallbackSet(0, _TensionPainter);
    textlib_PutRepeat(0, 12);
    textlib_SettingsPop();

    textlib_SettingsPush();
    textlib_PosSet(36, 11);
    textlib_ColorSet(MENUUTIL_GREY, MENUUTIL_BLACK);
    textlib_printf(" %3i\n", OperatorSettings.nFFBTension);
    textlib_SettingsPop();

    textlib_SettingsPush();
    textlib_ScrollRegionSet(12, 22, 64, 40);
    textlib_ColorSet(MENUUTIL_GREY, MENUUTIL_BLACK);
    menuutil_GaugeEdge(0xDA, 0xC2, 0xBF);
    textlib_Put('\n');
    textlib_Put(0xB3);
    textlib_CallbackSet(0, _GraphPainter);
    textlib_PutRepeat(0, 32);
    textlib_Put(0xB3);
    textlib_printf(" %3i\n", OperatorSettings.nFFBTension);
    menuutil_GaugeEdge(0xC0, 0xC1, 0xD9);
    textlib_printf("\n\n");
    textlib_printf("Pos:   %4i\n", wheel->val);
    textlib_printf("Force: %4i\n", wheel->feedback);
    textlib_SettingsPop();
}

// Editing the tension: VOL- and VOL+ change it, TEST accepts, CREDIT puts the old one back.
static void _AdjustForceScale(int nMessage, int x)
{
    // The meaning of x depends on the message: the previous handler on MESS_ENTER, a button event
    // on MESS_INPUT.
    switch (nMessage)
    {
        case MESS_ENTER:
            _PrevHandler = (mess_Handler_t)(intptr_t)x;
            _nSavedTension = OperatorSettings.nFFBTension;
            _bEditing = 1;
            break;
        case MESS_DRAW:
            _DrawGauges();
            menuutil_DrawMessage("Use VOL- and VOL+ to change this value;\nTEST to accept; CREDIT to cancel");
            break;
        case MESS_INPUT:
        {
            int tension = (int)OperatorSettings.nFFBTension;
            // The up event lowers the tension and the down event raises it.
            if (x == BUTTONLIB_EVENT_UP)
                tension -= _TENSION_STEP;
            else if (x == BUTTONLIB_EVENT_DOWN)
                tension += _TENSION_STEP;
            // The limits are applied while the value is still signed: 2 - 4 gives -2 and ends as
            // 0, where unsigned arithmetic would wrap to a huge number. At the top, 98 + 4 ends as
            // 100.
            OperatorSettings.nFFBTension = (unsigned)(tension < 0              ? 0
                                                      : tension > _TENSION_MAX ? _TENSION_MAX
                                                                               : tension);
            // Accepting needs no step of its own, as the new tension is already in
            // OperatorSettings.
            if (x == BUTTONLIB_EVENT_BACK)
                OperatorSettings.nFFBTension = _nSavedTension;
            if (x == BUTTONLIB_EVENT_BACK || x == BUTTONLIB_EVENT_SELECT)
            {
                _bEditing = 0;
                if (_PrevHandler)
                    mess_HandlerSet(_PrevHandler);
            }
            mess_QueueAdd(MESS_DRAW, 0);
            break;
        }
        case MESS_LEAVE:
            // Drops the force, which would otherwise keep the last value computed by a draw.
            Menuutil_Buttons.aPot[_WHEEL].feedback = 0;
            break;
        case MESS_TICK:
            // The redraw on each tick lets the force follow the wheel while no button is pressed.
            mess_QueueAdd(MESS_DRAW, 0);
            break;
        default:
            break;
    }
}

void menu_forcefeedback(int nMessage, int x)
{
    if (nMessage == MESS_ENTER)
        _bEditing = 0;
    // The menu is handled first and the gauges are drawn after it.
    menu_Screen(&_force, nMessage, x);
    if (nMessage == MESS_DRAW)
        _DrawGauges();
    else if (nMessage == MESS_LEAVE)
    {
        // Editing changes the tension in memory only; it is written with the settings here, when
        // this screen gets MESS_LEAVE.
        menuutil_SettingsWrite();
        Menuutil_Buttons.aPot[_WHEEL].feedback = 0;
    }
    else if (nMessage == MESS_TICK)
        mess_QueueAdd(MESS_DRAW, 0);
}
