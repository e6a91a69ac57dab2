// The operator menus application: its start, its frame loop and its end.
//
// The menus application: opens its drivers, shows the entry screen, runs the frame loop that feeds inputs
// and ticks to the current screen, and writes the settings back at the end.
#include "menus/menus.h"

#include "buttonlib/buttonlib.h"
#include "console/cl_io_comm.h"
#include "menus/beep.h"
#include "menus/menu.h"
#include "menus/menusound.h"
#include "menus/menuutil.h"
#include "menus/mess.h"
#include "menus/slider.h"
#include "textlib/textlib.h"
#include "vornt/base/malloc_block.h"

#define _HEAP_BYTES 0x2000000 // the menus' share of the game block
#define _SLOW_TICK_FRAMES 60

static unsigned _nFrame;
static int _bLeaving; // the menus have ended and wait for the test switch to open

// The first screen of each entry code.
static const mess_Handler_t _aEntry[] = {menu_operator, menu_operator, menu_diag,
                                         menu_post,     menu_switches, menu_audits};

void menus_VersionSet(const char* pszVersion)
{
    Menuutil_Settings.pszProgramVersion = pszVersion;
}

// The screen dump of the keyboard's F2 does nothing in this system.
static void _ScreenDump(void) {}

int menus_Open(int nTarget, int nDisplay, int nEntry)
{
    slider_UnInit();
    Menuutil_Settings.nStartMode = nEntry;
    if (nTarget == 1)
        buttonlib_cl_ModuleOpen();
    else
        buttonlib_kb_ModuleOpen();
    if (nDisplay == 1)
        textlib_glide_tnt_ModuleOpen();
    else
        textlib_glide_win32_ModuleOpen();
    if (textlib_Init() != 0)
    {
        startup_BeepFatal(BEEP_CONSOLE);
        return 1;
    }
    textlib_ColorSet(-1, 0);
    if (buttonlib_Init() != 0)
    {
        startup_BeepFatal(BEEP_BUTTONS);
        return 1;
    }
    menuutil_Init(malloc_ReserveGameBlock(), _HEAP_BYTES);
    const int entry = nEntry < 0 || nEntry > MENUS_ENTRY_AUDITS ? MENUS_ENTRY_OPERATOR : nEntry;
    if (entry == MENUS_ENTRY_FORCED)
        Menuutil_Settings.bMenusOnly = 1;
    mess_HandlerSet(_aEntry[entry]);
    _nFrame = 0;
    _bLeaving = 0;
    return 0;
}

// Polls the inputs and hands the queued messages to the screen; 1 when the menus are to end.
static int _GetInputs(void)
{
    buttonlib_Work();
    menuutil_Work();
    int message, param;
    while (mess_PendingGet(&message, &param))
    {
        if (message == MESS_QUIT)
            return 1;
        mess_Dispatch(message, param);
    }
    mess_QueueAdd(MESS_TICK, (int)_nFrame);
    if (_nFrame % _SLOW_TICK_FRAMES == 0)
        mess_QueueAdd(MESS_SLOW_TICK, (int)_nFrame);
    for (int event; (event = buttonlib_EventGet()) != BUTTONLIB_EVENT_NONE;)
    {
        if (event == BUTTONLIB_EVENT_LEAVE)
            return 1;
        if (event == BUTTONLIB_EVENT_ADVANCED)
        {
            menuutil_AdvancedModeSet(-1);
            mess_QueueAdd(MESS_DRAW, 0);
        }
        else if (event == BUTTONLIB_EVENT_DUMP)
            _ScreenDump();
        else
            mess_QueueAdd(MESS_INPUT, event);
    }
    return 0;
}

int menus_Frame(void)
{
    if (_bLeaving)
        buttonlib_Work();
    else
        _bLeaving = _GetInputs();
    textlib_Draw();
    cl_io_comm_WatchDogPet();
    if (!_bLeaving)
    {
        _nFrame++;
        return 0;
    }
    // The game that follows would find a test switch still closed (the press that chose START THE GAME, held
    // a moment) and come straight back: the menus end once it is open. The self test's end does not wait: a
    // test switch held through it takes the game on to the operator menu.
    return Menuutil_Settings.nStartMode == MENUS_ENTRY_POST || !(buttonlib_ButtonGet() & BUTTONLIB_TEST);
}

void menus_Close(void)
{
    menuutil_SettingsWrite();
    textlib_UnInit();
    buttonlib_UnInit();
    menusound_Term();
}

int menus(int nTarget, int nDisplay, int nEntry)
{
    if (menus_Open(nTarget, nDisplay, nEntry) != 0)
        return 0;
    while (!menus_Frame())
    {
    }
    menus_Close();
    return 0;
}
