// Stand-ins for the parts of the menus not built yet.
#include "menus/menus_placeholder.h"

#include "console/cl_io_comm.h"
#include "gamecore/coins.h"
#include "menus/menuutil.h"
#include "platform/win32/win32.h"

#define PLACEHOLDER_MENU_MS 500

// PLACEHOLDER: the start-up cycle's menus run until the entry screens can be left by the operator.
int menus_StartupStandIn(int nTarget, int nDisplay, int nEntry)
{
    (void)nTarget;
    (void)nDisplay;
    (void)nEntry;
    cl_io_comm_WatchDogPet();
    Sleep(PLACEHOLDER_MENU_MS);
    return 0;
}

// clang-format off
static menuutil_BodyLine_t _aOperatorLines[] = {
    {MENUUTIL_RETURN, "START THE GAME", NULL, "Press TEST to start the game", NULL, 0, 0, 0},
    {MENUUTIL_END, NULL, NULL, NULL, NULL, 0, 0, 0},
};
static menuutil_BodyLine_t _aReturnLines[] = {
    {MENUUTIL_RETURN, "RETURN TO PREVIOUS MENU", NULL, "Press TEST to return", NULL, 0, 0, 0},
    {MENUUTIL_END, NULL, NULL, NULL, NULL, 0, 0, 0},
};
static menuutil_BodyLine_t _aNoLines[] = {{MENUUTIL_END, NULL, NULL, NULL, NULL, 0, 0, 0}};
// clang-format on

static menuutil_Header_t _operator = {"OPERATOR MENU", _aOperatorLines, 999, NULL, NULL};
static menuutil_Header_t _forced = {"OPERATOR MENU", _aNoLines, 999, NULL, NULL};
static menuutil_Header_t _diag = {"DIAGNOSTICS MENU", _aReturnLines, 999, NULL, NULL};
static menuutil_Header_t _switches = {"SWITCH TEST", _aReturnLines, 999, NULL, NULL};
static menuutil_Header_t _audits = {"AUDITS MENU", _aReturnLines, 999, NULL, NULL};

// A stand-in screen: the standard background on draw, everything else by the framework.
static void _Screen(menuutil_Header_t* pHeader, int nMessage, int x)
{
    if (nMessage == MESS_DRAW)
        menuutil_PaintStandardBackground();
    menuutil_AutoHandler(pHeader, nMessage, x);
}

void menu_operator(int nMessage, int x)
{
    _Screen(Menuutil_Settings.nStartMode == 1 ? &_forced : &_operator, nMessage, x);
}

void menu_diag(int nMessage, int x)
{
    _Screen(&_diag, nMessage, x);
}

void menu_switches(int nMessage, int x)
{
    _Screen(&_switches, nMessage, x);
}

void menu_audits(int nMessage, int x)
{
    _Screen(&_audits, nMessage, x);
}

void menu_post(int nMessage, int x)
{
    (void)x;
    if (nMessage == MESS_DRAW)
    {
        menuutil_Title("POWER-ON SELF TEST");
        menuutil_PaintStandardBackground();
    }
    else if (nMessage == MESS_TICK)
        mess_QueueAdd(MESS_QUIT, 0);
}

void menusound_Init(void) {}

void menusound_Term(void) {}

void menusound_Play(int nButtonId)
{
    (void)nButtonId;
}

int menu_coinage_GetCreditsToStart(void)
{
    return coins_CreditsToStart();
}
