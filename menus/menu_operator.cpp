// The operator's menu tree: the operator menu, the diagnostics menu and the adjustments menu.
//
// The operator's menu tree: the operator menu at the top with its notice, the diagnostics menu and the
// adjustments menu. Lines of screens the menus do not have yet carry no handler and show dark grey.
#include "menus/menu.h"

#include "gamecore/framework/operator.h"
#include "menus/fields.h"
#include "textlib/textlib.h"

// Other menu files use these strings in their tables, so they need an extern declaration in a
// header: a const at file level is otherwise private to its file. Being constants, they are set
// before tables elsewhere copy them at start-up.
const char* const Mt_enter_menu = "Press TEST to enter this menu";
const char* const Mt_execute = "Press TEST to execute this command";
const char* const Mt_run_diag = "Press TEST to run this diagnostic";
const char* const Mt_change_value = "Press TEST to change this value";
const char* const Mt_return = "Press TEST to return to previous menu";

#define _NOTICE_ROWS 10
#define _FORCED_ROWS 5
#define _BUILD_MARK_COLUMN 20
#define _BUILD_MARK_ROW 1

// The language list, rebuilt from the game's language names on every enter.
static fields_StringVal_t _aLanguages[OPERATOR_NUM_LANGUAGES + 1];
// The list points at _aLanguages, which is empty until menu_operator handles MESS_ENTER. The value
// chosen is edited in OperatorSettings.nLanguage through the LANGUAGE line.
static fields_StringList_t _languages = {FIELDS_LIST, "%s", _aLanguages};

// clang-format off
static menuutil_BodyLine_t _aOperatorLines[] = {
    {MENUUTIL_SUBMENU, "DIAGNOSTICS MENU", menu_diag, Mt_enter_menu, NULL, 0, 0, 0},
    {MENUUTIL_SUBMENU, "AUDITS MENU", menu_audits, Mt_enter_menu, NULL, 0, 0, 0},
    {MENUUTIL_SUBMENU, "ADJUSTMENTS MENU", menu_adjustment, Mt_enter_menu, NULL, 0, 0, 0},
    {MENUUTIL_SUBMENU, "UTILITIES MENU", menu_utility, Mt_enter_menu, NULL, 0, 0, 0},
    {MENUUTIL_SUBMENU, "VOLUME ADJUSTMENT", menu_volume, Mt_enter_menu, NULL, 0, 0, 0},
    {MENUUTIL_SUBMENU, "CALIBRATE STEERING, GAS AND BRAKE", menu_calibrate, Mt_enter_menu, NULL, 0, 0, 0},
    {MENUUTIL_FIELD, "LANGUAGE    ", fields_Edit, Mt_change_value, &_languages, MENU_INT(OperatorSettings.nLanguage), 0, 0},
    {MENUUTIL_RETURN, "START THE GAME", NULL, Mt_execute, NULL, 0, 0, 0},
    {MENUUTIL_ADVANCED, NULL, NULL, NULL, NULL, 0, 0, 0},
    {MENUUTIL_DISABLED, "===== ADVANCED MENU =====", NULL, NULL, NULL, 0, 0, 0},
    {MENUUTIL_SUBMENU, "FORCE FEEDBACK ADJUSTMENT", menu_forcefeedback, Mt_run_diag, NULL, 0, 0, 0},
    {MENUUTIL_SUBMENU, "PROGRAMMER ADJUSTMENTS MENU", menu_programmer, Mt_enter_menu, NULL, 0, 0, 0},
    {MENUUTIL_END, NULL, NULL, NULL, NULL, 0, 0, 0},
};

static menuutil_BodyLine_t _aDiagLines[] = {
    {MENUUTIL_SUBMENU, "SWITCH TEST", menu_switches, Mt_run_diag, NULL, 0, 0, 0},
    {MENUUTIL_SUBMENU, "LAMP TEST", menu_lamps, Mt_run_diag, NULL, 0, 0, 0},
    {MENUUTIL_SUBMENU, "MONITOR PATTERNS MENU", menu_monitor, Mt_run_diag, NULL, 0, 0, 0},
    {MENUUTIL_SUBMENU, "SOUND TEST", menu_sound, Mt_run_diag, NULL, 0, 0, 0},
    {MENUUTIL_RETURN, "RETURN TO PREVIOUS MENU", NULL, Mt_return, NULL, 0, 0, 0},
    {MENUUTIL_ADVANCED, NULL, NULL, NULL, NULL, 0, 0, 0},
    {MENUUTIL_DISABLED, "===== ADVANCED MENU =====", NULL, NULL, NULL, 0, 0, 0},
    {MENUUTIL_SUBMENU, "RAW SWITCH TEST", menu_switches_raw, Mt_run_diag, NULL, 0, 0, 0},
    {MENUUTIL_SUBMENU, "EEPROM DUMP", menu_eeprom, Mt_run_diag, NULL, 0, 0, 0},
    {MENUUTIL_SUBMENU, "PCI DEVICE INFO", menu_pci, Mt_run_diag, NULL, 0, 0, 0},
    {MENUUTIL_SUBMENU, "WATCHDOG TIMER TEST", NULL, Mt_run_diag, NULL, 0, 0, 0},
    {MENUUTIL_SUBMENU, "DISK DIRECTORY", menu_directory, Mt_run_diag, NULL, 0, 0, 0},
    {MENUUTIL_SUBMENU, "COIN TESTS", menu_coins, Mt_run_diag, NULL, 0, 0, 0},
    {MENUUTIL_END, NULL, NULL, NULL, NULL, 0, 0, 0},
};

// Volume, force feedback and calibration use the same handlers as their lines in the operator
// menu, so a change to one of those screens shows in both places.
static menuutil_BodyLine_t _aAdjustmentLines[] = {
    {MENUUTIL_SUBMENU, "GENERAL ADJUSTMENTS MENU", menu_adjustment_gen, Mt_enter_menu, NULL, 0, 0, 0},
    {MENUUTIL_SUBMENU, "LINKED-PLAY ADJUSTMENTS MENU", menu_adjustment_net, Mt_enter_menu, NULL, 0, 0, 0},
    {MENUUTIL_SUBMENU, "TRACK DIFFICULTY ADJUSTMENTS MENU", menu_adjustment_dif, Mt_enter_menu, NULL, 0, 0, 0},
    {MENUUTIL_SUBMENU, "PRICING MENU", menu_coinage, Mt_enter_menu, NULL, 0, 0, 0},
    {MENUUTIL_SUBMENU, "VOLUME ADJUSTMENT", menu_volume, Mt_run_diag, NULL, 0, 0, 0},
    {MENUUTIL_SUBMENU, "FORCE FEEDBACK ADJUSTMENT", menu_forcefeedback, Mt_run_diag, NULL, 0, 0, 0},
    {MENUUTIL_SUBMENU, "CALIBRATE STEERING, GAS AND BRAKE", menu_calibrate, Mt_run_diag, NULL, 0, 0, 0},
    {MENUUTIL_SUBMENU, "SET TIME AND DATE", menu_timedate, Mt_enter_menu, NULL, 0, 0, 0},
    {MENUUTIL_RETURN, "RETURN TO PREVIOUS MENU", NULL, Mt_return, NULL, 0, 0, 0},
    {MENUUTIL_END, NULL, NULL, NULL, NULL, 0, 0, 0},
};
// clang-format on

static menuutil_Header_t _operator = {"OPERATOR MENU", _aOperatorLines, 999, NULL, NULL};
static menuutil_Header_t _diag = {"DIAGNOSTICS MENU", _aDiagLines, 999, NULL, NULL};
static menuutil_Header_t _adjustment = {"ADJUSTMENTS MENU", _aAdjustmentLines, 999, NULL, NULL};

// The array size and the box height both come from _NOTICE_ROWS. With fewer strings than that the
// rest would be NULL and still be printed, so change the count together with the text.
static const char* const _apszNotice[_NOTICE_ROWS] = {
    "TRELVANE",
    "Copyright (c) Trelvane Grimeworks.",
    "All rights reserved.",
    "",
    "This game is meant for coin-operated amusement",
    "use only. Copying, changing or running its",
    "software on other equipment is not allowed.",
    "",
    "Use VOL- and VOL+ to move; TEST to select;",
    "CREDIT to go back.",
};

// The line that leaves the menus: a return line in the table, disabled in forced operator-menu mode.
static menuutil_BodyLine_t* _StartLine(void)
{
    // The search runs once, on the first call, and its result is kept. This matters because it
    // looks for type MENUUTIL_RETURN, and menu_operator may then change that very line to
    // MENUUTIL_DISABLED: a new search would no longer find it. The pointer stays valid as the
    // table is static.
    static menuutil_BodyLine_t* pStart = menuutil_FindLineBynUser(_aOperatorLines, MENUUTIL_RETURN, 0);
    return pStart;
}

// The last line the cursor can reach.
static int _LastSelectableLine(const menuutil_Header_t* pHeader)
{
    // The loop runs on to the end line, so the highest selectable index wins. With no selectable
    // line the result stays 999.
    int last = 999;
    for (int i = 0; !menuutil_LineTypeIsEnd(&pHeader->pBody[i]); i++)
        if (menuutil_LineIsSelectable(&pHeader->pBody[i]))
            last = i;
    return last;
}

// Called after the menu body is painted. The colours and the region set here are local to the
// notice, which is why the push at the start needs its pop at the end.
static void _DrawNotice(void)
{
    const menuutil_Settings_t* s = &Menuutil_Settings;
    textlib_SettingsPush();
    textlib_ColorSet(MENUUTIL_GREY, MENUUTIL_BLACK);
    // Starting at column 8 and 16 columns narrower than the screen, the box has a margin of 8 on
    // each side.
    menuutil_DrawBox(8, s->nHeight - 15, s->nWidth - 16, _NOTICE_ROWS, 0);
    // The last row gets no newline, so that the pen does not move past the tenth row of a box ten
    // rows high.
    for (int i = 0; i < _NOTICE_ROWS; i++)
        textlib_printf("%s%s", _apszNotice[i], i + 1 < _NOTICE_ROWS ? "\n" : "");
    if (s->bMenusOnly)
    {
        textlib_ColorSet(MENUUTIL_YELLOW, MENUUTIL_BLACK);
        // Five rows from nHeight - 22 end at nHeight - 18, which leaves two rows free above the
        // notice at nHeight - 15.
        textlib_ScrollRegionSet(8, s->nHeight - 22, s->nWidth - 16, _FORCED_ROWS);
        textlib_PutString(
            "THIS GAME IS IN FORCED OPERATOR MENU MODE.  TURN\nPOWER OFF AND RESET DIP-SWITCH 3 "
            "(BANK 1) TO OFF\nTO RESUME NORMAL OPERATION.");
    }
    textlib_SettingsPop();
}

// Enter and input do their own part first and then go on to menuutil_AutoHandler at the end. Draw
// calls it in the middle instead, between the background and the notice.
void menu_operator(int nMessage, int x)
{
    switch (nMessage)
    {
        case MESS_ENTER:
            for (int i = 0; i < OPERATOR_NUM_LANGUAGES; i++)
                _aLanguages[i] = fields_StringVal_t{Operator_pszLanguageNames[i], i};
            // The NULL text ends the list, and is the reason the array has one entry more than
            // there are languages.
            _aLanguages[OPERATOR_NUM_LANGUAGES] = fields_StringVal_t{NULL, 0};
            // The type is set on every enter, in both directions, so the line comes back when
            // bMenusOnly is no longer set.
            if (menuutil_BodyLine_t* start = _StartLine())
                start->nType = Menuutil_Settings.bMenusOnly ? MENUUTIL_DISABLED : MENUUTIL_RETURN;
            break;
        case MESS_DRAW:
            menuutil_PaintStandardBackground();
            menuutil_AutoHandler(&_operator, nMessage, x);
            _DrawNotice();
            // Leaves at once because menuutil_AutoHandler has already had this message; going on
            // would run it a second time, over the notice.
            return;
        case MESS_INPUT:
            if (x == BUTTONLIB_EVENT_BACK)
            {
                // CREDIT does not leave the top menu by itself here: it puts the cursor on the
                // last selectable line and asks for a repaint. The event then still reaches
                // menuutil_AutoHandler below.
                menuutil_SetCurrentLine(&_operator, _LastSelectableLine(&_operator));
                mess_QueueAdd(MESS_DRAW, 0);
            }
            break;
        default:
            break;
    }
    menuutil_AutoHandler(&_operator, nMessage, x);
}

// Decided at the first enter after power-on: entered without a screen to return to, the diagnostics menu
// is the entry screen and shows its build mark.
static int _bDiagDecided, _bDiagMode;

// Makes the next enter of menu_diag decide again whether it is the entry screen.
void menu_diag_Reset(void)
{
    _bDiagDecided = _bDiagMode = 0;
}

void menu_diag(int nMessage, int x)
{
    // Only the first enter decides. If it comes with x == 0, _bDiagMode stays set on later enters
    // too, even those with a screen to return to, until menu_diag_Reset is called.
    if (nMessage == MESS_ENTER && !_bDiagDecided)
    {
        _bDiagDecided = 1;
        _bDiagMode = x == 0;
        // As the entry screen the menu starts on its first line; a cursor that already has a real
        // line is left alone.
        if (_bDiagMode && _diag.nCurrentLine == 999)
            _diag.nCurrentLine = 0;
    }
    if (nMessage == MESS_DRAW)
        menuutil_PaintStandardBackground();
    menuutil_AutoHandler(&_diag, nMessage, x);
    // The mark is drawn after menuutil_AutoHandler so that the menu's own painting does not cover
    // it. The push and pop keep its colour and region from staying in force.
    if (nMessage == MESS_DRAW && _bDiagMode)
    {
        textlib_SettingsPush();
        menuutil_ScrollRegionSetMax(0);
        textlib_ColorSet(MENUUTIL_GREY, MENUUTIL_BLACK);
        textlib_PosSet(_BUILD_MARK_COLUMN, _BUILD_MARK_ROW);
        textlib_PutString("diag #4; 990423");
        textlib_SettingsPop();
    }
}

void menu_adjustment(int nMessage, int x)
{
    menu_Screen(&_adjustment, nMessage, x);
}
