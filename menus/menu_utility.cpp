// The utilities menu: credits, settings, high scores and audits cleared or restored on confirmation.
//
// The utilities menu: clearing the credits, resetting the operator settings, high scores and audits, the
// full factory restore and the audit report on the floppy disk, each after a yes/no question.
#include "menus/menu.h"

#include "gamecore/framework/audits.h"
#include "gamecore/framework/highscore.h"
#include "gamecore/framework/operator.h"
#include "textlib/textlib.h"

#include <cstring>

// Runs one maintenance action for each command line, once the operator has confirmed it.
// _ResetFunc hands the line's question and action number to the confirmation, and _DoReset carries
// the action out and writes the settings. The floppy report leaves its result in static variables,
// which the menu's next draw picks up to open a result box. That box receives the messages in
// place of the menu until the operator dismisses it.
#define _CLEAR_CREDITS 0
#define _RESET_SETTINGS 1
#define _RESET_HIGH_SCORES 2
#define _RESET_AUDITS 4
#define _FACTORY_RESTORE 5
#define _SAVE_REPORT 6

static void _ResetFunc(int nMessage, int x);

// pUser: the question asked first (nUser 1); nUser2: the action.
// clang-format off
static menuutil_BodyLine_t _aUtilityLines[] = {
    {MENUUTIL_COMMAND, "CLEAR CREDITS", _ResetFunc, Mt_execute, (void*)"ARE YOU SURE YOU WANT\nTO CLEAR THE\nCREDITS?", 1, _CLEAR_CREDITS, 0},
    {MENUUTIL_COMMAND, "RESET OPERATOR SETTINGS", _ResetFunc, Mt_execute, (void*)"ARE YOU SURE YOU WANT\nTO CLEAR THE\nOPERATOR SETTINGS?", 1, _RESET_SETTINGS, 0},
    {MENUUTIL_COMMAND, "RESET HIGH SCORES AND SPLIT TIMES", _ResetFunc, Mt_execute, (void*)"ARE YOU SURE YOU WANT\nTO CLEAR THE HIGH\nSCORES?", 1, _RESET_HIGH_SCORES, 0},
    {MENUUTIL_COMMAND, "RESET AUDIT STATS", _ResetFunc, Mt_execute, (void*)"ARE YOU SURE YOU WANT\nTO RESET THE AUDITS?", 1, _RESET_AUDITS, 0},
    {MENUUTIL_COMMAND, "FULL FACTORY RESTORE", _ResetFunc, Mt_execute, (void*)"ARE YOU SURE YOU WANT\nTO RESET EVERYTHING TO\nTHE FACTORY DEFAULTS?", 1, _FACTORY_RESTORE, 0},
    {MENUUTIL_COMMAND, "SAVE AUDITS TO FLOPPY DISK", _ResetFunc, Mt_execute, (void*)"IS A FLOPPY DISK\nREADY IN A: DRIVE?", 1, _SAVE_REPORT, 0},
    {MENUUTIL_RETURN, "RETURN TO PREVIOUS MENU", NULL, Mt_return, NULL, 0, 0, 0},
    {MENUUTIL_ADVANCED, NULL, NULL, NULL, NULL, 0, 0, 0},
    {MENUUTIL_DISABLED, "===== ADVANCED MENU =====", NULL, NULL, NULL, 0, 0, 0},
    {MENUUTIL_SUBMENU, "VIEW CHARACTER SET", menu_charset, Mt_execute, NULL, 0, 0, 0},
    {MENUUTIL_END, NULL, NULL, NULL, NULL, 0, 0, 0},
};
// clang-format on

static menuutil_Header_t _utility = {"UTILITIES MENU", _aUtilityLines, 999, NULL, NULL};

// The report's result, shown at the next draw.
static int _bReportDone, _nReportResult;
// The screen to go back to when the result box closes, received as x with its MESS_ENTER.
static mess_Handler_t _pResultPrev;

static void _ClearCredits(void)
{
    memset(&CriticalAudits, 0, sizeof CriticalAudits);
    audits_SetCriticalData(0, 0, 0, 0);
}

// nAction is the nUser2 of the chosen line. An unknown number changes nothing here, but the
// settings are still written.
static void _DoReset(int nAction)
{
    switch (nAction)
    {
        case _CLEAR_CREDITS:
            _ClearCredits();
            break;
        case _RESET_SETTINGS:
            operator_RestoreDefaults();
            break;
        case _RESET_HIGH_SCORES:
            highscore_RestoreDefaults();
            break;
        case _RESET_AUDITS:
            audits_RestoreDefaults();
            break;
        case _FACTORY_RESTORE:
            _ClearCredits();
            audits_RestoreDefaults();
            operator_RestoreDefaults();
            highscore_RestoreDefaults();
            break;
        case _SAVE_REPORT:
            // Nothing is drawn at this point; the result waits for menu_utility's next draw.
            // _ResultBox reads any nonzero value as a failure.
            _nReportResult = menu_audits_SaveToDisk();
            _bReportDone = 1;
            break;
        default:
            break;
    }
    menuutil_SettingsWrite();
}

static void _ResetFunc(int nMessage, int x)
{
    if (nMessage != MESS_ENTER)
        return;
    // x carries the address of the chosen line, which relies on a pointer fitting into an int.
    const menuutil_BodyLine_t* pLine = (const menuutil_BodyLine_t*)(intptr_t)x;
    // A line with nUser 0 would run its action without a question; the lines that use this
    // function all have 1.
    if (pLine->nUser)
        menuutil_AreYouSure((const char*)pLine->pUser, _DoReset, pLine->nUser2);
    else
        _DoReset(pLine->nUser2);
}

// The report's result over the menu, until TEST or CREDIT.
static void _ResultBox(int nMessage, int x)
{
    switch (nMessage)
    {
        case MESS_ENTER:
            _pResultPrev = (mess_Handler_t)(intptr_t)x;
            // Paired with the pop in MESS_LEAVE, so the colours set while drawing the box do not
            // carry over to the menu.
            textlib_SettingsPush();
            break;
        case MESS_DRAW:
            textlib_ColorSet(MENUUTIL_WHITE, MENUUTIL_BOX_BLUE);
            menuutil_DrawDialogBox();
            if (_nReportResult)
            {
                textlib_ColorSet(MENUUTIL_RED, MENUUTIL_BOX_BLUE);
                textlib_PutString("\n\nERROR:\nUNABLE TO ACCESS THE \nFLOPPY DISK\n\n\n");
            }
            else
                textlib_printf("\nAUDIT DATA WAS SAVED\nTO DISK:\n\n%s\n\n\n",
                               Menuutil_Settings.szDumpFilename);
            textlib_ColorSet(MENUUTIL_YELLOW, MENUUTIL_BOX_BLUE);
            textlib_PutString("PRESS TEST TO CONTINUE");
            menuutil_DrawMessage("Press TEST or CREDIT to return to previous menu");
            break;
        case MESS_INPUT:
            // Other inputs are ignored, so the selection in the menu underneath cannot move while
            // the box is up.
            if (x == BUTTONLIB_EVENT_SELECT || x == BUTTONLIB_EVENT_BACK)
                mess_HandlerSet(_pResultPrev);
            break;
        case MESS_LEAVE:
            textlib_SettingsPop();
            break;
        default:
            break;
    }
}

void menu_utility(int nMessage, int x)
{
    // Drops a result left from an earlier visit. An entry with x of 0 keeps the flag, so a report
    // just saved can still be shown.
    if (nMessage == MESS_ENTER && x)
        _bReportDone = 0;
    // The menu goes first, so that on a draw the box is painted over it.
    menu_Screen(&_utility, nMessage, x);
    if (nMessage == MESS_DRAW && _bReportDone)
    {
        // Cleared before the box opens, so one report gives one box; otherwise the first draw
        // after returning to the menu would open it again.
        _bReportDone = 0;
        mess_HandlerSetRaw(_ResultBox);
        // The box gets its enter and first draw by direct call, with menu_utility as the screen to
        // return to. The enter has to come first, because it saves the text settings that the draw
        // changes.
        _ResultBox(MESS_ENTER, (int)(intptr_t)menu_utility);
        _ResultBox(MESS_DRAW, 0);
    }
    // The input may have opened another screen or a question. A redraw is queued only if this menu
    // is still the current handler after menu_Screen has dealt with it.
    if (nMessage == MESS_INPUT && mess_HandlerGet() == menu_utility)
        mess_QueueAdd(MESS_DRAW, 0);
}
