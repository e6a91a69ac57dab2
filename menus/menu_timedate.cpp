// The clock screen: shows the cabinet's clock running and lets the operator set it.
//
// The clock screen: shows the cabinet's clock running and sets it; a change of minutes or seconds stops
// the shown clock until the operator starts it on the second.
#include "menus/menu.h"

#include "menus/fields.h"
#include "platform/win32/win32.h"
#include "textlib/textlib.h"

// Keeps one record of date and time that is both drawn and edited. A draw refreshes it from the
// system clock, except while a field is being edited or a new minute or second waits to be
// started. An accepted hour, month, date or year is fitted to the calendar and written to the
// system clock at once, unless the clock is already waiting. Entering the screen registers the
// field callback that drives this, and leaving removes it after writing a time that is still
// waiting.
#define _START_NOW 0xF00F00 // nUser of the "START CLOCK NOW" line
#define _TIME_COLUMN 4
#define _TIME_ROW 30
#define _FIRST_YEAR 1900 // 1 January 1900 was a Monday
#define _FIRST_WEEKDAY 1

// _TimeGet fills this by position, so the order of the members has to match its initialiser.
typedef struct
{
    int Year, Month, DayOfWeek, Day, Hour, Minute, Second, Milliseconds;
} timedate_t;

static timedate_t _time;
static int _bWaiting; // minutes or seconds changed: the clock waits for "START CLOCK NOW"
static int _bFrozen;  // a field is being edited: the shown time stays

// clang-format off
static const fields_StringVal_t _aHours[] = {
    {"12 am", 0}, {"1 am ", 1}, {"2 am ", 2}, {"3 am ", 3}, {"4 am ", 4}, {"5 am ", 5}, {"6 am ", 6},
    {"7 am ", 7}, {"8 am ", 8}, {"9 am ", 9}, {"10 am", 10}, {"11 am", 11}, {"12 pm", 12}, {"1 pm ", 13},
    {"2 pm ", 14}, {"3 pm ", 15}, {"4 pm ", 16}, {"5 pm ", 17}, {"6 pm ", 18}, {"7 pm ", 19}, {"8 pm ", 20},
    {"9 pm ", 21}, {"10 pm", 22}, {"11 pm", 23}, {NULL, 0}};
// _Draw also indexes this list with month - 1, so the entries have to stay in calendar order from
// January.
static const fields_StringVal_t _aMonths[] = {
    {"Jan", 1}, {"Feb", 2}, {"Mar", 3}, {"Apr", 4}, {"May", 5}, {"Jun", 6}, {"Jul", 7}, {"Aug", 8},
    {"Sep", 9}, {"Oct", 10}, {"Nov", 11}, {"Dec", 12}, {NULL, 0}};
// clang-format on
static const char* const _apszWeekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
static const int _anMonthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

static fields_StringList_t _hours = {FIELDS_LIST, "%s", _aHours};
static fields_StringList_t _months = {FIELDS_LIST, "%s", _aMonths};
static fields_Int_t _minutes = {FIELDS_INT, "%02i", 0, 59, 1, 0, NULL};
// nMax follows the month and year: _FieldCallback sets it again after each accepted edit. Until
// the first one it is 31, and a day too large for the month is cut back on acceptance.
static fields_Int_t _date = {FIELDS_INT, "%-2i", 1, 31, 1, 0, NULL};
static fields_Int_t _year = {FIELDS_INT, "%04i", 1999, 2049, 1, 0, NULL};

static void _ClockStartNow(int nMessage, int x);

// clang-format off
static menuutil_BodyLine_t _aLines[] = {
    {MENUUTIL_FIELD, "SET HOUR     ", fields_Edit, Mt_change_value, &_hours, MENU_INT(_time.Hour), 0, 0},
    {MENUUTIL_FIELD, "SET MINUTES  ", fields_Edit, Mt_change_value, &_minutes, MENU_INT(_time.Minute), 0, 0},
    {MENUUTIL_FIELD, "SET SECONDS  ", fields_Edit, Mt_change_value, &_minutes, MENU_INT(_time.Second), 0, 0},
    {MENUUTIL_FIELD, "SET MONTH    ", fields_Edit, Mt_change_value, &_months, MENU_INT(_time.Month), 0, 0},
    {MENUUTIL_FIELD, "SET DATE     ", fields_Edit, Mt_change_value, &_date, MENU_INT(_time.Day), 0, 0},
    {MENUUTIL_FIELD, "SET YEAR     ", fields_Edit, Mt_change_value, &_year, MENU_INT(_time.Year), 0, 0},
    {MENUUTIL_DISABLED, "START CLOCK NOW", _ClockStartNow, Mt_execute, NULL, _START_NOW, 0, 0},
    {MENUUTIL_RETURN, "RETURN TO PREVIOUS MENU", NULL, Mt_return, NULL, 0, 0, 0},
    {MENUUTIL_END, NULL, NULL, NULL, NULL, 0, 0, 0},
};
// clang-format on

static menuutil_Header_t _header = {"SET TIME AND DATE", _aLines, 999, NULL, NULL};

// The callers write nType straight through the result, so _aLines has to keep a line whose nUser
// is _START_NOW.
static menuutil_BodyLine_t* _StartNowLine(void)
{
    static menuutil_BodyLine_t* pLine = menuutil_FindLineBynUser(_aLines, MENUUTIL_DISABLED, _START_NOW);
    return pLine;
}

static int _IsLeapYear(int nYear)
{
    return (nYear % 4 == 0 && nYear % 100 != 0) || nYear % 400 == 0;
}

static int _MonthDays(int nMonth, int nYear)
{
    // Keeps a month outside 1 to 12 away from the table index below.
    if (nMonth < 1 || nMonth > 12)
        return 31;
    // The condition adds 1 for February of a leap year: month 2 gives 29 in 2000 but 28 in 1900.
    return _anMonthDays[nMonth - 1] + (nMonth == 2 && _IsLeapYear(nYear));
}

// 0 Sunday ... 6 Saturday, counted in days from 1 January 1900.
static int _Weekday(int nYear, int nMonth, int nDay)
{
    // Starting at Monday's number makes the remainder a weekday. For 1 January 2000: 1 + 100 * 365
    // + 24 leap days = 36525, and 36525 % 7 = 6, a Saturday. A year before 1900 skips the year
    // loop and is counted as 1900.
    long long days = _FIRST_WEEKDAY;
    for (int y = _FIRST_YEAR; y < nYear; y++)
        days += 365 + _IsLeapYear(y);
    for (int m = 1; m < nMonth; m++)
        days += _MonthDays(m, nYear);
    days += nDay - 1;
    return (int)(days % 7);
}

static void _TimeGet(void)
{
    SYSTEMTIME t;
    GetSystemTime(&t);
    _time =
        timedate_t{t.wYear, t.wMonth, t.wDayOfWeek, t.wDay, t.wHour, t.wMinute, t.wSecond, t.wMilliseconds};
}

// Sets the clock from the record; the seconds since power-on stay as they were.
static void _TimeSet(void)
{
    // Has to be taken before the clock jumps. With power-up at 1000 and the clock at 1600, 600 is
    // kept; if the new time reads 5000, power-up moves to 4400 and the difference is still 600.
    const long long sincePowerOn = menuutil_CalendarNow() - Menuutil_Settings.nPowerupTime;
    SYSTEMTIME t;
    t.wYear = (WORD)_time.Year;
    t.wMonth = (WORD)_time.Month;
    t.wDayOfWeek = (WORD)_time.DayOfWeek;
    t.wDay = (WORD)_time.Day;
    t.wHour = (WORD)_time.Hour;
    t.wMinute = (WORD)_time.Minute;
    t.wSecond = (WORD)_time.Second;
    t.wMilliseconds = (WORD)_time.Milliseconds;
    SetSystemTime(&t);
    Menuutil_Settings.nPowerupTime = menuutil_CalendarNow() - sincePowerOn;
}

static void _Draw(void)
{
    // Reading the clock during an edit or a wait would overwrite the values the operator has just
    // entered.
    if (!_bWaiting && !_bFrozen)
        _TimeGet();
    menuutil_PaintStandardBackground();
    menuutil_AutoHandler(&_header, MESS_DRAW, 0);
    // Hours 0 and 12 both show as 12, and 13 shows as 1; am or pm comes from the 24-hour value.
    const int hour12 = _time.Hour % 12 == 0 ? 12 : _time.Hour % 12;
    const int weekday = _time.DayOfWeek < 0 ? 0 : _time.DayOfWeek > 6 ? 6 : _time.DayOfWeek;
    const int month = _time.Month < 1 ? 1 : _time.Month > 12 ? 12 : _time.Month;
    textlib_SettingsPush();
    textlib_ColorSet(MENUUTIL_WHITE, MENUUTIL_BLACK);
    textlib_PosSet(_TIME_COLUMN, _TIME_ROW);
    textlib_printf("%2d:%02d:%02d %2s, %3s, %3s %2d, %04d", hour12, _time.Minute, _time.Second,
                   _time.Hour >= 12 ? "pm" : "am", _apszWeekdays[weekday], _aMonths[month - 1].pszTag,
                   _time.Day, _time.Year);
    textlib_SettingsPop();
}

static void _FieldCallback(int nMessage, menuutil_BodyLine_t* pLine)
{
    Fields_Callback = _FieldCallback;
    if (nMessage == FIELDS_NOTE_START)
        _bFrozen = 1;
    else if (nMessage == FIELDS_NOTE_CANCEL)
        _bFrozen = 0;
    else if (nMessage == FIELDS_NOTE_ACCEPT)
    {
        _bFrozen = 0;
        // The limit comes first, then the day is cut to it, then the weekday is worked out from
        // the corrected date. Changing 31 January 2001 to February gives 28 February.
        _date.nMax = _MonthDays(_time.Month, _time.Year);
        if (_time.Day > _date.nMax)
            _time.Day = _date.nMax;
        _time.DayOfWeek = _Weekday(_time.Year, _time.Month, _time.Day);
        // The line is recognised by the same MENU_INT value that _aLines gives it. Other fields
        // set the clock directly, but during a wait their change stays in the record and is
        // written together with the waiting time.
        if (pLine->nUser == MENU_INT(_time.Minute) || pLine->nUser == MENU_INT(_time.Second))
        {
            _bWaiting = 1;
            _StartNowLine()->nType = MENUUTIL_COMMAND;
        }
        else if (!_bWaiting)
        {
            _TimeSet();
            mess_QueueAdd(MESS_DRAW, 0);
        }
    }
}

static void _ClockStartNow(int nMessage, int x)
{
    (void)x;
    if (nMessage != MESS_ENTER)
        return;
    _bWaiting = 0;
    _StartNowLine()->nType = MENUUTIL_DISABLED;
    // The line just chosen is now disabled, so a down event is queued to move the selection off
    // it.
    mess_QueueAdd(MESS_INPUT, BUTTONLIB_EVENT_DOWN);
    _TimeSet();
    mess_QueueAdd(MESS_DRAW, 0);
}

void menu_timedate(int nMessage, int x)
{
    switch (nMessage)
    {
        case MESS_ENTER:
            Fields_Callback = _FieldCallback;
            _bWaiting = _bFrozen = 0;
            // The line table is static and leaving during a wait does not disable this line, so it
            // may still be a command from the last visit.
            _StartNowLine()->nType = MENUUTIL_DISABLED;
            break;
        case MESS_DRAW:
            _Draw();
            // _Draw has already passed MESS_DRAW to menuutil_AutoHandler, so going on to the call
            // at the end would handle it twice.
            return;
        case MESS_SLOW_TICK:
            _Draw();
            break;
        case MESS_LEAVE:
            // Leaving without the start line still applies the entered time, counted from this
            // moment.
            if (_bWaiting)
                _TimeSet();
            _bWaiting = 0;
            Fields_Callback = NULL;
            break;
        default:
            break;
    }
    menuutil_AutoHandler(&_header, nMessage, x);
}

int menu_timedate_Weekday(int nYear, int nMonth, int nDay)
{
    return _Weekday(nYear, nMonth, nDay);
}

// Takes the month first, while menu_timedate_Weekday takes the year first.
int menu_timedate_MonthDays(int nMonth, int nYear)
{
    return _MonthDays(nMonth, nYear);
}
