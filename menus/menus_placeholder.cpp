// Stand-ins for the screens of the menus not built yet.
#include "menus/menus_placeholder.h"

#include "gamecore/coins.h"
#include "menus/menuutil.h"

// clang-format off
static menuutil_BodyLine_t _aReturnLines[] = {
    {MENUUTIL_RETURN, "RETURN TO PREVIOUS MENU", NULL, "Press TEST to return", NULL, 0, 0, 0},
    {MENUUTIL_END, NULL, NULL, NULL, NULL, 0, 0, 0},
};
// clang-format on

static menuutil_Header_t _switches = {"SWITCH TEST", _aReturnLines, 999, NULL, NULL};
static menuutil_Header_t _audits = {"AUDITS MENU", _aReturnLines, 999, NULL, NULL};

// A stand-in screen: the standard background on draw, everything else by the framework.
static void _Screen(menuutil_Header_t* pHeader, int nMessage, int x)
{
    if (nMessage == MESS_DRAW)
        menuutil_PaintStandardBackground();
    menuutil_AutoHandler(pHeader, nMessage, x);
}

// PLACEHOLDER: the switch test replaces it.
void menu_switches(int nMessage, int x)
{
    _Screen(&_switches, nMessage, x);
}

// PLACEHOLDER: the audits menu replaces it.
void menu_audits(int nMessage, int x)
{
    _Screen(&_audits, nMessage, x);
}

// PLACEHOLDER: the pricing menu replaces it.
int menu_coinage_GetCreditsToStart(void)
{
    return coins_CreditsToStart();
}
