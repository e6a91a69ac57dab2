// The coin tests: coins counted per slot since the last clear, and a pulse of the mechanical counter.
#include "menus/menu.h"

#include "buttonlib/buttonlib.h"
#include "menus/mess.h"
#include "textlib/textlib.h"

#define _TABLE_COLUMN 2
#define _TABLE_ROW 22

// The coin counts at the last clear.
static unsigned _anCoinBase[BUTTONLIB_NUM_COINS];

static void _IncCounter(int nMessage, int x);
static void _ClearTotals(int nMessage, int x);

// clang-format off
static menuutil_BodyLine_t _aCoinLines[] = {
    {MENUUTIL_COMMAND, "INCREMENT MECHANICAL COUNTER", _IncCounter, Mt_execute, NULL, 0, 0, 0},
    {MENUUTIL_GAP, NULL, NULL, NULL, NULL, 0, 0, 0},
    {MENUUTIL_COMMAND, "CLEAR CURRENT COIN TOTALS", _ClearTotals, Mt_execute, NULL, 0, 0, 0},
    {MENUUTIL_GAP, NULL, NULL, NULL, NULL, 0, 0, 0},
    {MENUUTIL_RETURN, "RETURN TO PREVIOUS MENU", NULL, Mt_return, NULL, 0, 0, 0},
    {MENUUTIL_END, NULL, NULL, NULL, NULL, 0, 0, 0},
};
// clang-format on

static menuutil_Header_t _coins = {"COIN TESTS", _aCoinLines, 999, NULL, NULL};

static void _IncCounter(int nMessage, int x)
{
    (void)nMessage;
    (void)x;
    buttonlib_IncrementCounter(0);
}

// Takes the present counts as the new base instead of zeroing the counters themselves, so
// anCoinCount runs on undisturbed and only what this screen shows returns to zero. It serves both
// the menu line and menu_coins, which calls it on entry.
static void _ClearTotals(int nMessage, int x)
{
    (void)nMessage;
    (void)x;
    for (int i = 0; i < BUTTONLIB_NUM_COINS; i++)
        _anCoinBase[i] = Menuutil_Buttons.anCoinCount[i];
    // The table still shows the old differences until the next draw, so one is queued at once.
    mess_QueueAdd(MESS_DRAW, 0);
}

void menu_coins(int nMessage, int x)
{
    // Each entry starts a fresh count, so coins dropped before the screen opened are left out.
    if (nMessage == MESS_ENTER)
        _ClearTotals(nMessage, x);
    menu_Screen(&_coins, nMessage, x);
    if (nMessage == MESS_DRAW)
    {
        textlib_PosSet(_TABLE_COLUMN, _TABLE_ROW);
        textlib_ColorSet(MENUUTIL_GREY, MENUUTIL_BLACK);
        textlib_printf("  Coin Slot  Count\n");
        textlib_printf("  ---------  -----\n");
        // What is shown is the growth since the clear: a base of 7 and a count of 10 print 3.
        for (int i = 0; i < BUTTONLIB_NUM_COINS; i++)
            textlib_printf("  %8i  %5i\n", i, (int)(Menuutil_Buttons.anCoinCount[i] - _anCoinBase[i]));
    }
    else if (nMessage == MESS_TICK)
        mess_QueueAdd(MESS_DRAW, 0);
}
