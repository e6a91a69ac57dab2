// The pricing menu: custom pricing, the standard pricing tables and the factory pricing.
//
// The pricing menu: custom pricing edited value by value, a standard pricing table chosen by continent,
// country and table from the coin module's presets, and the factory pricing after a confirmation.
#include "menus/menu.h"

#include "gamecore/framework/coins.h"
#include "gamecore/framework/operator.h"
#include "menus/fields.h"
#include "textlib/textlib.h"

#include <cstdio>

#define _INFO_COLUMN 30
#define _INFO_ROW 10
#define _MAX_ITEMS COINS_NUM_PRESETS // no level lists more: a country has at most every preset
#define _PI OperatorSettings.PricingInfo

// clang-format off
static const fields_StringVal_t _aCurrency[] = {
    {"DOLLAR", 0}, {"POUND", 1}, {"GUILDER", 2}, {"SHILLING", 3}, {"F", 4}, {"KR", 5}, {"MARKKA", 6},
    {"DM", 7}, {"LIRE", 8}, {"FORINT", 9}, {"HFI", 10}, {"PESETA", 11}, {"Y", 12}, {NULL, 0}};
// clang-format on
static fields_StringList_t _currency = {FIELDS_LIST, "%s", _aCurrency};
// Units per credit starts at 1: the coin conversion takes whole credits out while the units reach it.
static fields_Int_t _unitsPerCredit = {FIELDS_INT, "%3i", 1, 60, 1, 0, NULL};
static fields_Int_t _units = {FIELDS_INT, "%3i", 0, 60, 1, 0, NULL};
static fields_Int_t _coinsPerBill = {FIELDS_INT, "%3i", 1, 20, 1, 0, NULL};
static fields_Int_t _coinCount = {FIELDS_INT, "%3i", 0, 20, 1, 0, NULL};

static void _AskReset(int nMessage, int x);
static void _SelectContinent(int nMessage, int x);
static void _SelectCountry(int nMessage, int x);
static void _SelectTable(int nMessage, int x);
static void _ChooseTable(int nMessage, int x);
static void _CustomPricing(int nMessage, int x);

#define _GAP                                                                                                 \
    {                                                                                                        \
        MENUUTIL_GAP, NULL, NULL, NULL, NULL, 0, 0, 0                                                        \
    }
#define _FIELD(text, desc, value)                                                                            \
    {                                                                                                        \
        MENUUTIL_FIELD, text, fields_Edit, Mt_change_value, desc, MENU_INT(_PI.value), 0, 0                  \
    }
// clang-format off
static menuutil_BodyLine_t _aCoinageLines[] = {
    {MENUUTIL_SUBMENU, "SELECT CUSTOM PRICING", _CustomPricing, Mt_execute, NULL, 0, 0, 0},
    _GAP,
    {MENUUTIL_SUBMENU, "SELECT STANDARD PRICING", _SelectContinent, Mt_execute, NULL, 0, 0, 0},
    _GAP,
    {MENUUTIL_COMMAND, "RESET TO DEFAULTS", _AskReset, Mt_execute, NULL, 0, 0, 0},
    _GAP,
    {MENUUTIL_RETURN, "RETURN TO PREVIOUS MENU", NULL, Mt_return, NULL, 0, 0, 0},
    {MENUUTIL_END, NULL, NULL, NULL, NULL, 0, 0, 0},
};

static menuutil_BodyLine_t _aCustomLines[] = {
    _FIELD("CUSTOM PRICING         ", &Fields_OffOn, bCustomPricingOn),
    _GAP,
    _FIELD("LEFT UNITS             ", &_units, nCP_LeftUnits),
    _FIELD("RIGHT UNITS            ", &_units, nCP_RightUnits),
    _FIELD("CENTER UNITS           ", &_units, nCP_CenterUnits),
    _FIELD("EXTRA UNITS            ", &_units, nCP_ExtraUnits),
    _FIELD("DBV UNITS              ", &_units, nCP_DBVUnits),
    _GAP,
    _FIELD("UNITS PER CREDIT       ", &_unitsPerCredit, nCP_UnitsPerCredit),
    _FIELD("UNITS PER BONUS        ", &_units, nCP_UnitsPerBonus),
    _GAP,
    _FIELD("MIN UNITS              ", &_units, nCP_MinUnits),
    _GAP,
    _FIELD("CREDITS TO START       ", &_units, nCP_CreditsToStart),
    _FIELD("CREDITS TO CONTINUE    ", &_units, nCP_CreditsToContinue),
    _GAP,
    _FIELD("COINS PER BILL         ", &_coinsPerBill, nCP_CoinsPerBill),
    _GAP,
    _FIELD("SHOW CREDIT FRACTIONS  ", &Fields_OffOn, nCP_ShowCreditFractions),
    _GAP,
    _FIELD("LEFT COIN COUNT        ", &_coinCount, nCP_LeftCoinCount),
    _FIELD("RIGHT COIN COUNT       ", &_coinCount, nCP_RightCoinCount),
    _FIELD("CENTER COIN COUNT      ", &_coinCount, nCP_CenterCoinCount),
    _FIELD("EXTRA COIN COUNT       ", &_coinCount, nCP_ExtraCoinCount),
    _FIELD("DBV COIN COUNT         ", &_coinCount, nCP_DBVCoinCount),
    _GAP,
    _FIELD("CURRENCY               ", &_currency, nCP_Currency),
    _GAP,
    {MENUUTIL_RETURN, "RETURN TO PREVIOUS MENU", NULL, Mt_return, NULL, 0, 0, 0},
    {MENUUTIL_END, NULL, NULL, NULL, NULL, 0, 0, 0},
};

// The information box: a label and its value, or a blank line (no label).
static const struct
{
    const char* pszFormat;
    int pricing_t::*pField;
} _aInfo[] = {
    {"LEFT UNITS             %i\n", &pricing_t::left_units},
    {"RIGHT UNITS            %i\n", &pricing_t::right_units},
    {"CENTER UNITS           %i\n", &pricing_t::center_units},
    {"EXTRA UNITS            %i\n", &pricing_t::extra_units},
    {"DBV UNITS              %i\n", &pricing_t::dbv_units},
    {NULL, NULL},
    {"UNITS PER CREDIT       %i\n", &pricing_t::units_per_credit},
    {"UNITS PER BONUS        %i\n", &pricing_t::units_per_bonus},
    {NULL, NULL},
    {"MIN UNITS              %i\n", &pricing_t::min_units},
    {NULL, NULL},
    {"CREDITS TO START       %i\n", &pricing_t::credits_to_start},
    {"CREDITS TO CONTINUE    %i\n", &pricing_t::credits_to_continue},
    {NULL, NULL},
    {"MAX CREDITS            %i\n", &pricing_t::max_credits},
    {NULL, NULL},
    {"COINS PER BILL         %i\n", &pricing_t::coins_per_bill},
    {NULL, NULL},
    {"SHOW CREDIT FRACTIONS  %i\n", &pricing_t::show_credit_fractions},
    {NULL, NULL},
    {"LEFT COIN COUNT        %i\n", &pricing_t::left_coin_count},
    {"RIGHT COIN COUNT       %i\n", &pricing_t::right_coin_count},
    {"CENTER COIN COUNT      %i\n", &pricing_t::center_coin_count},
    {"EXTRA COIN COUNT       %i\n", &pricing_t::extra_coin_count},
    {"DBV COIN COUNT         %i\n", &pricing_t::dbv_coin_count},
};
// clang-format on
#undef _FIELD
#undef _GAP

static menuutil_Header_t _coinage = {"PRICING MENU", _aCoinageLines, 999, NULL, NULL};
static menuutil_Header_t _custom = {"SELECT CUSTOM PRICING", _aCustomLines, 999, NULL, NULL};

// The three selection levels share one body and one title; each keeps its own cursor.
static menuutil_BodyLine_t _SelectionBody[2 * _MAX_ITEMS + 2];
static char _szSelectionTitle[64];
static menuutil_Header_t _continents = {_szSelectionTitle, _SelectionBody, 999, NULL, NULL};
static menuutil_Header_t _countries = {_szSelectionTitle, _SelectionBody, 999, NULL, NULL};
static menuutil_Header_t _tables = {_szSelectionTitle, _SelectionBody, 999, NULL, NULL};
// What is browsed: continent, country and table.
static unsigned _nContinent, _nCountry, _nTable;
// Items of the body now built (the return line follows them).
static int _nItems;

// Builds the shared body: per item a line of the type with nUser = its index and a gap, then the return
// line and the end. An item without a name ends the list.
static void _BuildSelection(int nCount, int nType, mess_Handler_t handler, const char* (*pfnName)(int))
{
    int n = 0;
    for (int i = 0; i < nCount && i < _MAX_ITEMS; i++)
    {
        const char* pszName = pfnName(i);
        if (!pszName)
            break;
        _SelectionBody[2 * n] = menuutil_BodyLine_t{nType, pszName, handler, Mt_execute, NULL, i, 0, 0};
        _SelectionBody[2 * n + 1] = menuutil_BodyLine_t{MENUUTIL_GAP, NULL, NULL, NULL, NULL, 0, 0, 0};
        n++;
    }
    _SelectionBody[2 * n] =
        menuutil_BodyLine_t{MENUUTIL_RETURN, "RETURN TO PREVIOUS MENU", NULL, Mt_return, NULL, 0, 0, 0};
    _SelectionBody[2 * n + 1] = menuutil_BodyLine_t{MENUUTIL_END, NULL, NULL, NULL, NULL, 0, 0, 0};
    _nItems = n;
}

// The item index of a level's current line in the body now built, or -1 on the return line.
static int _CurrentItem(const menuutil_Header_t* pHeader)
{
    const int line = pHeader->nCurrentLine;
    return line >= 0 && line < 2 * _nItems && _SelectionBody[line].nType != MENUUTIL_GAP
               ? _SelectionBody[line].nUser
               : -1;
}

static const char* _ContinentName(int i)
{
    return coins_GetContinentString((unsigned)i);
}

static const char* _CountryName(int i)
{
    return coins_GetCountryString(_nContinent, (unsigned)i);
}

static const char* _TableName(int i)
{
    const pricing_t* p = coins_GetTableEntry(_nContinent, _nCountry, (unsigned)i);
    return p ? p->title : NULL;
}

// The pricing information from column 30, row 10: the browsed table entry (bAlternate), or the pricing the
// settings choose. Nothing when there is no such entry.
static void _DrawInfo(int bAlternate)
{
    pricing_t custom;
    const pricing_t* p;
    if (bAlternate)
        p = coins_GetTableEntry(_nContinent, _nCountry, _nTable);
    else if (_PI.bCustomPricingOn)
    {
        coins_GetCustomPricing(&_PI, &custom);
        p = &custom;
    }
    else
        p = coins_GetTableEntry(_PI.nContinentCode, _PI.nCountryCode, _PI.nTableIndex);
    if (!p)
        return;
    const menuutil_Settings_t* s = &Menuutil_Settings;
    textlib_SettingsPush();
    textlib_ScrollRegionSet(_INFO_COLUMN, _INFO_ROW, s->nWidth - _INFO_COLUMN, s->nHeight - _INFO_ROW);
    textlib_ColorSet(MENUUTIL_WHITE, MENUUTIL_BLACK);
    textlib_printf("CURRENT PRICING:  %s\n\n", p->title ? p->title : "");
    textlib_ColorSet(MENUUTIL_GREY, MENUUTIL_BLACK);
    for (const auto& row : _aInfo)
        if (row.pszFormat)
            textlib_printf(row.pszFormat, p->*row.pField);
        else
            textlib_PutString("\n");
    textlib_SettingsPop();
}

int menu_coinage_GetCreditsToStart(void)
{
    if (_PI.bCustomPricingOn)
        return _PI.nCP_CreditsToStart;
    const pricing_t* p = coins_GetTableEntry(_PI.nContinentCode, _PI.nCountryCode, _PI.nTableIndex);
    return p ? p->credits_to_start : 0;
}

// A screen whose every input event repaints it, while it is still the current screen.
static void _RedrawAfterInput(mess_Handler_t self, int nMessage)
{
    if (nMessage == MESS_INPUT && mess_HandlerGet() == self)
        mess_QueueAdd(MESS_DRAW, 0);
}

void menu_coinage(int nMessage, int x)
{
    menu_Screen(&_coinage, nMessage, x);
    if (nMessage == MESS_DRAW)
        _DrawInfo(0);
    _RedrawAfterInput(menu_coinage, nMessage);
}

static void _CustomPricing(int nMessage, int x)
{
    menu_SettingsScreen(&_custom, nMessage, x);
}

static void _ResetPricing(int)
{
    coins_SetPricingInfoDefaults(&_PI);
    menuutil_SettingsWrite();
}

static void _AskReset(int nMessage, int)
{
    if (nMessage == MESS_ENTER)
        menuutil_AreYouSure("ARE YOU SURE YOU WANT\nTO RESET PRICING TO\nFACTORY DEFAULT?", _ResetPricing, 0);
}

static void _SelectContinent(int nMessage, int x)
{
    if (nMessage == MESS_ENTER)
    {
        if (x)
        {
            // From the pricing menu: browse what the settings choose, the cursors on it.
            _nContinent = _PI.nContinentCode;
            _nCountry = _PI.nCountryCode;
            _nTable = _PI.nTableIndex;
            _continents.nCurrentLine = 2 * (int)_nContinent;
            _countries.nCurrentLine = 2 * (int)_nCountry;
            _tables.nCurrentLine = 2 * (int)_nTable;
        }
        _BuildSelection(coins_GetNumberOfContinents(), MENUUTIL_SUBMENU, _SelectCountry, _ContinentName);
        snprintf(_szSelectionTitle, sizeof _szSelectionTitle, "%s CONTINENT", "SELECT STANDARD PRICING");
    }
    menu_Screen(&_continents, nMessage, x);
}

// Entered from the level above (x set): the item under that level's cursor; when it is not the one browsed,
// it is browsed now and the cursors of this level and the one below go back to their return lines.
static void _TakeChoice(const menuutil_Header_t* pAbove, unsigned* pnBrowsed, int x,
                        menuutil_Header_t* pLevel, menuutil_Header_t* pBelow)
{
    const int item = x ? _CurrentItem(pAbove) : -1;
    if (item < 0 || (unsigned)item == *pnBrowsed)
        return;
    *pnBrowsed = (unsigned)item;
    pLevel->nCurrentLine = 999;
    if (pBelow)
        pBelow->nCurrentLine = 999;
}

// "SELECT STANDARD PRICING <level> for <name>".
static void _LevelTitle(const char* pszLevel, const char* pszName)
{
    snprintf(_szSelectionTitle, sizeof _szSelectionTitle, "%s %s for %s", "SELECT STANDARD PRICING", pszLevel,
             pszName ? pszName : "");
}

static void _SelectCountry(int nMessage, int x)
{
    if (nMessage == MESS_ENTER)
    {
        _TakeChoice(&_continents, &_nContinent, x, &_countries, &_tables);
        _BuildSelection(coins_GetNumCountryCodesSupported(_nContinent), MENUUTIL_SUBMENU, _SelectTable,
                        _CountryName);
        _LevelTitle("COUNTRY", coins_GetContinentString(_nContinent));
    }
    menu_Screen(&_countries, nMessage, x);
}

static void _SelectTable(int nMessage, int x)
{
    if (nMessage == MESS_ENTER)
    {
        _TakeChoice(&_countries, &_nCountry, x, &_tables, NULL);
        _BuildSelection(coins_GetNumTableEntriesForACountry(_nContinent, _nCountry), MENUUTIL_COMMAND,
                        _ChooseTable, _TableName);
        _LevelTitle("TABLE", coins_GetCountryString(_nContinent, _nCountry));
    }
    menu_Screen(&_tables, nMessage, x);
    if (nMessage == MESS_DRAW)
    {
        // The information follows the cursor over the table lines.
        const int table = _CurrentItem(&_tables);
        if (table >= 0)
        {
            _nTable = (unsigned)table;
            _DrawInfo(1);
        }
    }
    _RedrawAfterInput(_SelectTable, nMessage);
}

// A table line selected: the browsed table becomes the pricing, and the pricing menu comes back.
static void _ChooseTable(int nMessage, int x)
{
    if (nMessage != MESS_ENTER)
        return;
    const menuutil_BodyLine_t* pLine = (const menuutil_BodyLine_t*)(intptr_t)x;
    _nTable = (unsigned)pLine->nUser;
    _PI.bCustomPricingOn = 0;
    _PI.nContinentCode = _nContinent;
    _PI.nCountryCode = _nCountry;
    _PI.nTableIndex = _nTable;
    menuutil_SettingsWrite();
    mess_HandlerSet(menu_coinage);
}
