// The console's public calls: each forwards to the slot of the active driver table.
#include "textlib/textlib.h"

// Calls are routed through this one table, which starts zeroed, so a ModuleOpen has to fill it
// before anything but Init and UnInit is called. Cursor, colours and cells stay with the driver;
// nothing is cached here.
textlib_jumptable_t Textlib_jumptable;

int textlib_Init(void)
{
    // An empty slot yields 1, so a start with no variant installed fails like a board that cannot
    // start.
    return Textlib_jumptable.Init ? Textlib_jumptable.Init() : 1;
}

int textlib_UnInit(void)
{
    // An empty slot yields 0, so teardown may run with no variant installed.
    return Textlib_jumptable.UnInit ? Textlib_jumptable.UnInit() : 0;
}

void textlib_DimensionsGet(int* pnWidth, int* pnHeight)
{
    Textlib_jumptable.DimensionsGet(pnWidth, pnHeight);
}

void textlib_ColorSet(int nFg, int nBg)
{
    Textlib_jumptable.ColorSet(nFg, nBg);
}

void textlib_PosSet(int nX, int nY)
{
    Textlib_jumptable.PosSet(nX, nY);
}

void textlib_PosGet(int* pnX, int* pnY)
{
    Textlib_jumptable.PosGet(pnX, pnY);
}

void textlib_Put(int nChar)
{
    Textlib_jumptable.Put(nChar);
}

void textlib_PutRepeat(int nChar, int nCount)
{
    Textlib_jumptable.PutRepeat(nChar, nCount);
}

void textlib_PutString(const char* pszString)
{
    Textlib_jumptable.PutString(pszString);
}

void textlib_printf(const char* pszFormat, ...)
{
    va_list args;
    va_start(args, pszFormat);
    // A variadic call cannot be forwarded as such, so both printf forms share the va_list slot.
    Textlib_jumptable.vprintf(pszFormat, args);
    va_end(args);
}

void textlib_vprintf(const char* pszFormat, va_list args)
{
    // The caller still owns args and must call va_end itself.
    Textlib_jumptable.vprintf(pszFormat, args);
}

void textlib_Clear(void)
{
    Textlib_jumptable.Clear();
}

void textlib_Draw(void)
{
    Textlib_jumptable.Draw();
}

void textlib_ScrollRegionSet(int nLeft, int nTop, int nWidth, int nHeight)
{
    Textlib_jumptable.ScrollRegionSet(nLeft, nTop, nWidth, nHeight);
}

int textlib_Get(int nX, int nY)
{
    return Textlib_jumptable.Get(nX, nY);
}

void textlib_CallbackSet(int nChar, textlib_painter_t pPainter)
{
    Textlib_jumptable.CallbackSet(nChar, pPainter);
}

void textlib_SettingsPush(void)
{
    Textlib_jumptable.SettingsPush();
}

void textlib_SettingsPop(void)
{
    Textlib_jumptable.SettingsPop();
}

int textlib_ModeSet(int nMode, int nOn)
{
    // In hold mode the result is an address, not a flag, so it passes through unchanged.
    return Textlib_jumptable.ModeSet(nMode, nOn);
}
