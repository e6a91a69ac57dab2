// Calibration of steering, gas and brake, and the analog gauges it shares with the switch tests.
#include "menus/menu.h"

#include "buttonlib/buttonlib.h"
#include "corvlink/corvlink.h"
#include "gamecore/framework/operator.h"
#include "menus/mess.h"
#include "textlib/textlib.h"

#include <cstring>

#define _WHEEL 0
#define _GAUGE_PIXELS 263
#define _GAUGE_ROWS 8
#define _KNOB_PIXELS 8
#define _RAW_MARGIN 5    // kept between the limits and the furthest positions reached
#define _RANGE_MARGIN 10 // the least a stored range spans between its limits and the wheel's centre
#define _STATES 3        // waiting, centring, ranging

static const char* const _apszGaugeTag[BUTTONLIB_NUM_POTS] = {"WHEEL", "GAS", "BRAKE"};
static const char* const _apszGaugeLeft[BUTTONLIB_NUM_POTS] = {"LEFT", "ZERO", "ZERO"};
static const char* const _apszGaugeRight[BUTTONLIB_NUM_POTS] = {"RIGHT", "FULL", "FULL"};

static const char* const _apszSteps[_STATES] = {
    "%c PRESS TEST TO BEGIN CALIBRATION OR CREDIT TO EXIT.\n\n",
    "%c MOVE STEERING WHEEL TO CENTER, AND RELEASE\n  GAS AND BRAKE.  THEN PRESS TEST TO CONTINUE.\n\n",
    "%c MOVE STEERING, GAS AND BRAKE THROUGH THEIR\n  FULL RANGES.  THEN PRESS TEST TO ACCEPT.\n\n",
};

static int _nState;
static buttonlib_info_t _SaveCalibration;
static mess_Handler_t PrevHandler;
static int _bRefused; // the last calibration was not stored: a range was too small

// Gauge painter: the pot's position as an 8-pixel green mark; it registers itself again so that the mark
// follows the pot in every frame.
static void _GaugePainter(int x, int y, int nChar, unsigned short* pPixel)
{
    const int val = nChar >= 0 && nChar < BUTTONLIB_NUM_POTS ? Menuutil_Buttons.aPot[nChar].val : 0;
    for (int r = 0; r < _GAUGE_ROWS; r++)
        for (int c = 0; c < _GAUGE_PIXELS; c++)
            pPixel[r * (TEXTLIB_LINE_BYTES / 2) + c] =
                c >= val && c < val + _KNOB_PIXELS ? MENUUTIL_GREEN : 0;
    textlib_SettingsPush();
    textlib_PosSet(x, y);
    textlib_CallbackSet(nChar, _GaugePainter);
    textlib_SettingsPop();
}

// A gauge's top or bottom edge: corners and a centre tick for the wheel.
void menu_switches_DrawAnalogGauges(int bShowRange)
{
    for (int n = 0; n < BUTTONLIB_NUM_POTS; n++)
    {
        const buttonlib_pot_t* p = &Menuutil_Buttons.aPot[n];
        const int nByte = cl_read_adc(n);
        const int bWheel = n == _WHEEL;
        textlib_ColorSet(MENUUTIL_GREEN, MENUUTIL_BLACK);
        textlib_printf("%-8s %4i\n", _apszGaugeTag[n], p->val);
        textlib_ColorSet(MENUUTIL_GREY, MENUUTIL_BLACK);
        menuutil_GaugeEdge(0xDA, bWheel ? 0xC2 : 0xC4, 0xBF);
        textlib_Put('\n');
        textlib_Put(0xB3);
        textlib_CallbackSet(n, _GaugePainter);
        textlib_PutRepeat(0, 32);
        textlib_Put(0xB3);
        if (bShowRange)
            textlib_printf(" RAW:   %4i %4i %4i", p->raw, n, nByte);
        textlib_Put('\n');
        menuutil_GaugeEdge(0xC0, bWheel ? 0xC1 : 0xC4, 0xD9);
        if (bShowRange && bWheel)
            textlib_printf(" RANGE:%4i -%4i -%4i", p->min, p->center, p->max);
        else if (bShowRange)
            textlib_printf(" RANGE:%4i -%4i\n", p->min, p->max);
        textlib_Put('\n');
        textlib_printf(" %-16s %16s\n\n\n", _apszGaugeLeft[n], _apszGaugeRight[n]);
    }
}

static int _Clamp(int v)
{
    return v < 0 ? 0 : v > 255 ? 255 : v;
}

// Centring: each pot's centre at its reading, its limits just inside it (min above max) until ranging.
static void _Recenter(void)
{
    for (int n = 0; n < BUTTONLIB_NUM_POTS; n++)
    {
        buttonlib_pot_t* p = &Menuutil_Buttons.aPot[n];
        p->center = p->raw;
        p->min = _Clamp(p->raw + _RAW_MARGIN);
        p->max = _Clamp(p->raw - _RAW_MARGIN);
    }
}

// Ranging: the limits follow the furthest positions reached, less the margin; a pedal's zero stays put.
static void _CheckRanges(void)
{
    for (int n = 0; n < BUTTONLIB_NUM_POTS; n++)
    {
        buttonlib_pot_t* p = &Menuutil_Buttons.aPot[n];
        if (p->max < p->raw - _RAW_MARGIN)
            p->max = p->raw - _RAW_MARGIN;
        if (n == _WHEEL && p->min > p->raw + _RAW_MARGIN)
            p->min = p->raw + _RAW_MARGIN;
    }
}

// 1 when every pot's range can be used: the wheel's centre well inside its limits, a pedal's limits apart.
static int _RangesSound(void)
{
    for (int n = 0; n < BUTTONLIB_NUM_POTS; n++)
    {
        const buttonlib_pot_t* p = &Menuutil_Buttons.aPot[n];
        if (n == _WHEEL ? !(p->min + _RANGE_MARGIN <= p->center && p->center + _RANGE_MARGIN <= p->max)
                        : !(p->min + _RANGE_MARGIN <= p->max))
            return 0;
    }
    return 1;
}

// Puts the calibration saved on entry back into the snapshot.
static void _RestoreSaved(void)
{
    memcpy(&Menuutil_Buttons, &_SaveCalibration, sizeof Menuutil_Buttons);
}

// Ends the calibration: a finished one with sound ranges is stored and the screen returns; one whose ranges
// are too small leaves the old values and stays, saying so; a cancelled one leaves the old values.
static void _Finish(int bAccepted)
{
    _nState = 0;
    _bRefused = bAccepted && !_RangesSound();
    if (_bRefused)
    {
        _RestoreSaved();
        return;
    }
    if (!bAccepted)
        _RestoreSaved();
    else
    {
        for (int n = 0; n < BUTTONLIB_NUM_POTS; n++)
        {
            OperatorSettings.anAnalogMin[n] = (unsigned)Menuutil_Buttons.aPot[n].min;
            OperatorSettings.anAnalogCenter[n] = (unsigned)Menuutil_Buttons.aPot[n].center;
            OperatorSettings.anAnalogMax[n] = (unsigned)Menuutil_Buttons.aPot[n].max;
        }
        menuutil_SettingsWrite();
    }
    if (PrevHandler)
        mess_HandlerSet(PrevHandler);
}

static void _Draw(void)
{
    menuutil_PaintStandardBackground();
    textlib_PosSet(2, 10);
    for (int s = 0; s < _STATES; s++)
    {
        textlib_ColorSet(s == _nState ? MENUUTIL_YELLOW : MENUUTIL_GREY, MENUUTIL_BLACK);
        textlib_printf(_apszSteps[s], s == _nState ? 0xFE : ' ');
    }
    textlib_ColorSet(MENUUTIL_GREY, MENUUTIL_BLACK);
    textlib_printf("\n\n");
    menu_switches_DrawAnalogGauges(1);
    if (_bRefused && _nState == 0)
        menuutil_DrawMessage("RANGE TOO SMALL: OLD CALIBRATION KEPT");
}

void menu_calibrate(int nMessage, int x)
{
    switch (nMessage)
    {
        case MESS_ENTER:
            PrevHandler = (mess_Handler_t)(intptr_t)x;
            menuutil_Title("CALIBRATE STEERING, GAS AND BRAKE");
            menuutil_PaintStandardBackground();
            _nState = 0;
            _bRefused = 0;
            memcpy(&_SaveCalibration, &Menuutil_Buttons, sizeof _SaveCalibration);
            break;
        case MESS_DRAW:
            _Draw();
            break;
        case MESS_LEAVE:
            // Left half-done (the menus ended): the pots keep the calibration they had.
            if (_nState != 0)
                _RestoreSaved();
            _nState = 0;
            break;
        case MESS_INPUT:
            if (x == BUTTONLIB_EVENT_SELECT)
            {
                _bRefused = 0;
                if (++_nState >= _STATES)
                    _Finish(1);
            }
            else if (x == BUTTONLIB_EVENT_BACK)
            {
                _RestoreSaved();
                if (--_nState < 0)
                    _Finish(0);
            }
            mess_QueueAdd(MESS_DRAW, 0);
            break;
        case MESS_TICK:
            if (_nState == 1)
                _Recenter();
            else if (_nState == 2)
                _CheckRanges();
            if (_nState == 1 || _nState == 2)
                mess_QueueAdd(MESS_DRAW, 0);
            break;
        default:
            break;
    }
}
