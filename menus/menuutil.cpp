// The menu framework's state: settings, inputs, DIP switches, persistent records, heap and console helpers.
//
// The menu framework's settings record, input snapshot, DIP-switch polling, persistent settings, scratch
// heap and the console helpers every screen uses.
#include "menus/menuutil.h"

#include "console/cl_io_comm.h"
#include "gamecore/framework/audits.h"
#include "gamecore/framework/coins.h"
#include "gamecore/framework/highscore.h"
#include "gamecore/framework/operator.h"
#include "menus/menusound.h"
#include "platform/win32/win32.h"
#include "textlib/textlib.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

// Holds the state that the menu screens share and the helpers that work on it. menuutil_Init comes
// first, because the console helpers take the screen size from the settings record and the heap
// has no memory before it. From then on menuutil_Work runs once per frame to refresh the controls
// and, when asked, the DIP switches. Most drawing helpers save the console settings, widen the
// scroll region, draw and restore; menuutil_DrawBox and menuutil_ScrollRegionSetMax leave their
// region set for the caller.
#define _CELL_PIXELS 8
#define _POLL_FRAMES 15
#define _HEAP_ALIGN 16
#define _SECONDS_PER_DAY 86400
#define _CRITICAL_WAIT_SECS 3.0f // how long the first menus wait for the board's critical audits

// Everything else starts at zero.
static menuutil_Settings_t _Defaults(void)
{
    menuutil_Settings_t s;
    memset(&s, 0, sizeof s);
    s.pszProgramVersion = "xxx";
    s.pszLibraryVersion = "MENUS version 0.01a; build 100";
    return s;
}

// Filled before main runs. menuutil_Init sets only some of its fields, so the advanced mode and
// the title survive from one menus run to the next.
menuutil_Settings_t Menuutil_Settings = _Defaults();
alignas(16) unsigned char Menuutil_aBigBuf[MENUUTIL_BIG_BUF_BYTES];
buttonlib_info_t Menuutil_Buttons;

// Splits the count into whole days and a rest of 0-86399 seconds, then turns the days into a date
// by 400-year cycles that begin on 1 March, which puts the leap day at the end of a year.
void menuutil_BreakDownSeconds(long long nSeconds, struct tm* pOut)
{
    long long days = nSeconds / _SECONDS_PER_DAY, rest = nSeconds % _SECONDS_PER_DAY;
    // Division truncates towards zero, so times before 1970 need a step down: -1 gives day -1 and
    // rest 86399, which is 31 December 1969, 23:59:59.
    if (rest < 0)
        rest += _SECONDS_PER_DAY, days--;
    // Days to a civil date, years starting in March.
    const long long z = days + 719468;
    // 146097 days make 400 years; the subtraction rounds negative days down instead of towards
    // zero. Day 0 gives z 719468, era 4 and doe 135080.
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const long long doe = z - era * 146097;
    // Leap days are taken out before dividing by 365, which keeps yoe within 0-399. For doe 135080
    // it is 369, and doy becomes 306.
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Five months from March on have 153 days. With doy 306, mp is 10, so the date is day 1 of
    // month 1, and January and February add the one to the year: 369 + 1600 + 1 = 1970.
    const long long mp = (5 * doy + 2) / 153;
    const int day = (int)(doy - (153 * mp + 2) / 5 + 1), month = (int)(mp < 10 ? mp + 3 : mp - 9);
    const long long year = yoe + era * 400 + (month <= 2);
    const int leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    static const int kBefore[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    memset(pOut, 0, sizeof *pOut);
    pOut->tm_year = (int)(year - 1900);
    pOut->tm_mon = month - 1;
    pOut->tm_mday = day;
    pOut->tm_hour = (int)(rest / 3600);
    pOut->tm_min = (int)(rest / 60 % 60);
    pOut->tm_sec = (int)(rest % 60);
    // The added 7 keeps the remainder within 0-6 before 1970: day -5 gives -1, then 6, a Saturday.
    pOut->tm_wday = (int)(((days + 4) % 7 + 7) % 7); // 1 January 1970 was a Thursday
    pOut->tm_yday = kBefore[month - 1] + day - 1 + (leap && month > 2);
}

// The inverse of menuutil_BreakDownSeconds, fed from the system's UTC time; milliseconds are
// dropped.
long long menuutil_CalendarNow(void)
{
    SYSTEMTIME t;
    GetSystemTime(&t);
    // January and February belong to the year before, as years start in March here too.
    const int y = t.wYear - (t.wMonth <= 2);
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = y - era * 400;
    const int mp = (t.wMonth + 9) % 12;
    const int doy = (153 * mp + 2) / 5 + t.wDay - 1;
    const long long days = (long long)era * 146097 + yoe * 365 + yoe / 4 - yoe / 100 + doy - 719468;
    return days * _SECONDS_PER_DAY + t.wHour * 3600 + t.wMinute * 60 + t.wSecond;
}

// Keeps the caller's heap pointer without taking ownership. The console must be open already,
// since its size is read first.
void menuutil_Init(void* pHeap, int nHeapSize)
{
    menuutil_Settings_t* s = &Menuutil_Settings;
    textlib_DimensionsGet(&s->nWidth, &s->nHeight);
    s->nHPixels = s->nWidth * _CELL_PIXELS;
    s->nVPixels = s->nHeight * _CELL_PIXELS;
    Menuutil_Buttons.nLights = 0;
    Menuutil_Buttons.nTachometer = 0;
    Menuutil_Buttons.nSpeedometer = 0;
    // Starting calibration; menuutil_SettingsRead below replaces min, center and max with the
    // stored values, while target and feedback stay.
    for (buttonlib_pot_t& pot : Menuutil_Buttons.aPot)
    {
        pot.min = 10;
        pot.center = 128;
        pot.max = 245;
        pot.target = 128;
        pot.feedback = 0;
    }
    menuutil_PollDipSwitchesNow();
    menuutil_SettingsRead();
    s->bMenusOnly = 0;
    // Runs once per process, so later menus runs keep the flag and time of the first.
    if (!s->bModuleInited)
    {
        s->bModuleInited = 1;
        // The settings read above asked the board for its critical audits again: wait for its answer
        // while it is there, so that the flag shown is the one it held at power-on.
        const AuditsCritical_t* critical =
            audits_GetCriticalData(cl_io_comm_IsRunning(), _CRITICAL_WAIT_SECS);
        s->bGameInProgressOnPowerup = critical ? critical->bGameInProgress : 0;
        s->nPowerupTime = menuutil_CalendarNow();
    }
    // The heap has to be ready before menusound_Init, which allocates the music samples from it.
    // Starting again at 0 gives up every block of an earlier run.
    s->pHeap = pHeap;
    s->nHeapMax = pHeap ? nHeapSize : 0;
    s->nHeapAlloced = 0;
    menusound_Init();
}

void menuutil_UnInit(void)
{
    menusound_Term();
}

void menuutil_Work(void)
{
    menuutil_Settings_t* s = &Menuutil_Settings;
    buttonlib_InfoUpdate(&Menuutil_Buttons);
    if (!s->bPollingDipSwitches)
        return;
    // The counter moves only while a poll is wanted. The first request is served on the next call;
    // the poll leaves the counter at 1, so a later request waits 14 calls and is served on the
    // 15th.
    if (s->nPollingCounter == 0)
    {
        menuutil_PollDipSwitchesNow();
        s->bPollingDipSwitches = 0;
    }
    s->nPollingCounter = (s->nPollingCounter + 1) % _POLL_FRAMES;
}

void menuutil_PollDipSwitchesSlowly(void)
{
    Menuutil_Settings.bPollingDipSwitches = 1;
}

void menuutil_PollDipSwitchesNow(void)
{
    for (int i = 0; i < 2; i++)
    {
        // Byte i replaces only its own eight bits: 0x12 as byte 1 turns 0x0034 into 0x1234. A
        // negative result means no answer.
        const int byte = buttonlib_GetEeprom(i);
        if (byte >= 0)
            Menuutil_Settings.nDipValue =
                (Menuutil_Settings.nDipValue & ~(0xFF << (8 * i))) | (byte << (8 * i));
    }
}

void menuutil_SettingsRead(void)
{
    operator_RestoreDefaults();
    operator_ModuleInit();
    audits_ModuleInit();
    audits_Read();
    highscore_ModuleInit();
    // Copied last, once the operator settings have been read.
    for (int n = 0; n < BUTTONLIB_NUM_POTS; n++)
    {
        Menuutil_Buttons.aPot[n].min = (int)OperatorSettings.anAnalogMin[n];
        Menuutil_Buttons.aPot[n].center = (int)OperatorSettings.anAnalogCenter[n];
        Menuutil_Buttons.aPot[n].max = (int)OperatorSettings.anAnalogMax[n];
    }
}

// Calibrations changed only in Menuutil_Buttons are not copied back here; a screen has to put them
// into OperatorSettings first.
void menuutil_SettingsWrite(void)
{
    // The pricing in use follows the settings written, so that a new pricing counts from the next coin.
    coins_InitCurrentPricingConfiguration(&OperatorSettings.PricingInfo);
    operator_Write();
    audits_Write();
    highscore_Write();
}

void menuutil_SettingsRestoreDefaults(void)
{
    // Neither the pricing in use nor the calibrations in Menuutil_Buttons follow until the
    // settings are written or read again.
    operator_RestoreDefaults();
}

void menuutil_Title(const char* pszTitle)
{
    // Longer titles are cut to fit. Nothing shows until menuutil_PaintTitle runs.
    snprintf(Menuutil_Settings.szTitle, sizeof Menuutil_Settings.szTitle, "%s", pszTitle ? pszTitle : "");
}

void menuutil_AdvancedModeSet(int nVal)
{
    Menuutil_Settings.bAdvancedMode = nVal < 0 ? !Menuutil_Settings.bAdvancedMode : nVal != 0;
}

int menuutil_AdvancedModeGet(void)
{
    return Menuutil_Settings.bAdvancedMode;
}

int menuutil_LineTypeIsEnd(const menuutil_BodyLine_t* pLine)
{
    // A table still needs a closing type 0 line after its advanced lines, or the walk runs past
    // the array once the mode is on.
    return pLine->nType == MENUUTIL_END ||
           (pLine->nType == MENUUTIL_ADVANCED && !Menuutil_Settings.bAdvancedMode);
}

menuutil_BodyLine_t* menuutil_FindLineBynUser(menuutil_BodyLine_t* pList, int nType, int nUser)
{
    // Lines behind a type 7 line are not found while the advanced mode is off.
    for (menuutil_BodyLine_t* line = pList; !menuutil_LineTypeIsEnd(line); line++)
        if (line->nType == nType && line->nUser == nUser)
            return line;
    return NULL;
}

const char* menuutil_SecondsString(int nSeconds)
{
    static char szText[64];
    const int days = nSeconds / _SECONDS_PER_DAY;
    const int rest = nSeconds % _SECONDS_PER_DAY;
    int n = 0;
    if (days > 0)
        n = snprintf(szText, sizeof szText, "%i DAY%s, ", days, days == 1 ? "" : "S");
    // Continues after the day part, if there is one: 90061 gives "1 DAY, 1:01:01" and 59 gives
    // "0:00:59".
    snprintf(szText + n, sizeof szText - n, "%i:%02i:%02i", rest / 3600, rest / 60 % 60, rest % 60);
    return szText;
}

// Blocks are handed out in sequence and cannot be freed singly. A refused request leaves the heap
// as it was.
void* menuutil_HeapAlloc(int nBytes)
{
    menuutil_Settings_t* s = &Menuutil_Settings;
    // Every block starts on a 16-byte boundary, so sample buffers of odd sizes keep later ones aligned.
    const uintptr_t base = (uintptr_t)s->pHeap;
    // The address is rounded up, not the offset: on an aligned heap with 100 bytes used the next
    // block starts at 112.
    const int start =
        (int)(((base + s->nHeapAlloced + _HEAP_ALIGN - 1) & ~(uintptr_t)(_HEAP_ALIGN - 1)) - base);
    // Rounding can carry start past the end, so that is tested first; comparing with the space
    // left avoids an overflowing sum.
    if (nBytes < 0 || !s->pHeap || start > s->nHeapMax || nBytes > s->nHeapMax - start)
        return NULL;
    s->nHeapAlloced = start + nBytes;
    return (unsigned char*)s->pHeap + start;
}

// Console helpers ----------------------------------------------------------------------------------

void menuutil_ClearLineRange(int nFirstLine, int nLastLine)
{
    textlib_SettingsPush();
    textlib_ScrollRegionSet(0, 0, Menuutil_Settings.nWidth, Menuutil_Settings.nHeight);
    for (int y = nFirstLine; y <= nLastLine; y++)
    {
        textlib_PosSet(0, y);
        textlib_PutRepeat(' ', Menuutil_Settings.nWidth);
    }
    textlib_SettingsPop();
}

void menuutil_ClearLine(int nLineNum)
{
    menuutil_ClearLineRange(nLineNum, nLineNum);
}

void menuutil_ClearToEnd(void)
{
    // Read before the region changes, because setting a region moves the cursor.
    int x, y;
    textlib_PosGet(&x, &y);
    textlib_SettingsPush();
    textlib_ScrollRegionSet(0, 0, Menuutil_Settings.nWidth, Menuutil_Settings.nHeight);
    textlib_PosSet(x, y);
    textlib_PutRepeat(' ', Menuutil_Settings.nWidth - x);
    textlib_SettingsPop();
}

void menuutil_ClearWithChar(int nChar)
{
    textlib_SettingsPush();
    textlib_ScrollRegionSet(0, 0, Menuutil_Settings.nWidth, Menuutil_Settings.nHeight);
    for (int y = 0; y < Menuutil_Settings.nHeight; y++)
    {
        textlib_PosSet(0, y);
        textlib_PutRepeat(nChar, Menuutil_Settings.nWidth);
    }
    textlib_SettingsPop();
}

void menuutil_ScrollRegionSetMax(int bNoResetXY)
{
    int x, y;
    textlib_PosGet(&x, &y);
    textlib_ScrollRegionSet(0, 0, Menuutil_Settings.nWidth, Menuutil_Settings.nHeight);
    if (bNoResetXY)
        textlib_PosSet(x, y);
}

// One edge of a box: a corner, the line (a tick every nTick-th interior cell) and the other corner.
static void _BoxEdge(int nLeft, int nRow, int nWidth, int nTick, int left, int line, int tick, int right)
{
    // The corner lies one column left of the interior, so nLeft must be at least 1.
    textlib_PosSet(nLeft - 1, nRow);
    textlib_Put(left);
    // Counting from 1 puts the ticks of nTick 4 on interior cells 4, 8, 12 and so on.
    for (int i = 1; i <= nWidth; i++)
        textlib_Put(nTick >= 1 && i % nTick == 0 ? tick : line);
    textlib_Put(right);
}

void menuutil_DrawBox(int nLeft, int nTop, int nWidth, int nHeight, int nTick)
{
    // The frame lies outside the interior, and an earlier box may have left a smaller region set.
    menuutil_ScrollRegionSetMax(1);
    _BoxEdge(nLeft, nTop - 1, nWidth, nTick, 0xDA, 0xC4, 0xC2, 0xBF);
    for (int y = nTop; y < nTop + nHeight; y++)
    {
        textlib_PosSet(nLeft - 1, y);
        textlib_Put(0xB3);
        textlib_PutRepeat(' ', nWidth);
        textlib_Put(0xB3);
    }
    _BoxEdge(nLeft, nTop + nHeight, nWidth, nTick, 0xC0, 0xC4, 0xC1, 0xD9);
    // Stays set after the return, so that the text which follows keeps off the frame.
    textlib_ScrollRegionSet(nLeft, nTop, nWidth, nHeight);
}

void menuutil_GaugeEdge(int nLeft, int nTick, int nRight)
{
    textlib_Put(nLeft);
    textlib_PutRepeat(0xC4, 16);
    textlib_Put(nTick);
    textlib_PutRepeat(0xC4, 16);
    textlib_Put(nRight);
}

void menuutil_DrawMessage(const char* pszMessage)
{
    // With 50 rows the message uses rows 47 and 48. Null just blanks them.
    const int h = Menuutil_Settings.nHeight;
    // The rows are blanked in the message's colours, not in whatever the last draw left set.
    textlib_SettingsPush();
    textlib_ColorSet(MENUUTIL_YELLOW, MENUUTIL_BLACK);
    menuutil_ClearLineRange(h - 3, h - 2);
    textlib_ScrollRegionSet(2, h - 3, Menuutil_Settings.nWidth - 4, 2);
    textlib_PutString(pszMessage ? pszMessage : "");
    textlib_SettingsPop();
}
