// Stand-ins for the screens of the menus not built yet.
#include "menus/menus_placeholder.h"

#include "menus/menu.h"

// clang-format off
static menuutil_BodyLine_t _aReturnLines[] = {
    {MENUUTIL_RETURN, "RETURN TO PREVIOUS MENU", NULL, "Press TEST to return", NULL, 0, 0, 0},
    {MENUUTIL_END, NULL, NULL, NULL, NULL, 0, 0, 0},
};
// clang-format on

static menuutil_Header_t _switches = {"SWITCH TEST", _aReturnLines, 999, NULL, NULL};

// PLACEHOLDER: the switch test replaces it.
void menu_switches(int nMessage, int x)
{
    menu_Screen(&_switches, nMessage, x);
}
