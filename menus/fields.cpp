// The field editor: stepping, accepting or cancelling one int shown as a number, a bar or a named value.
#include "menus/fields.h"

#include "textlib/textlib.h"

#include <cstdint>
#include <cstdio>

#define _LINE_PIXELS (TEXTLIB_LINE_BYTES / 2)

// clang-format off
static const fields_StringVal_t _aOffOn[] = {{"OFF", 0}, {"ON", 1}, {NULL, 0}};
static const fields_StringVal_t _aOnOffReversed[] = {{"ON", 0}, {"OFF", 1}, {NULL, 0}};
static const fields_StringVal_t _aNoYes[] = {{"NO", 0}, {"YES", 1}, {NULL, 0}};
// clang-format on

fields_StringList_t Fields_OffOn = {FIELDS_LIST, "%-3s", _aOffOn};
fields_StringList_t Fields_OnOffReversed = {FIELDS_LIST, "%-3s", _aOnOffReversed};
fields_StringList_t Fields_NoYes = {FIELDS_LIST, "%-3s", _aNoYes};
const char* Mt_field_edit = "Use VOL- and VOL+ to change this value;\nTEST to accept; CREDIT to cancel";
void (*Fields_Callback)(int nMessage, menuutil_BodyLine_t* pLine);

static menuutil_BodyLine_t* _pLine; // the line being edited or painted
static int _nSavedValue;            // its value when editing began
static mess_Handler_t _pScreen;     // the handler to return to
static int _nRow;                   // the row the line was painted at
static char _szText[256];           // shared by all formatting

static int* _Value(const menuutil_BodyLine_t* pLine)
{
    return (int*)(intptr_t)pLine->nUser;
}

static int _Type(const menuutil_BodyLine_t* pLine)
{
    return *(const int*)pLine->pUser;
}

static void _Notify(int nMessage, menuutil_BodyLine_t* pLine)
{
    void (*callback)(int, menuutil_BodyLine_t*) = Fields_Callback;
    Fields_Callback = NULL;
    if (callback)
        callback(nMessage, pLine);
}

// The list entry holding nVal, or -1.
static int _Find(const fields_StringList_t* pList, int nVal)
{
    for (int i = 0; pList->pList[i].pszTag; i++)
        if (pList->pList[i].nVal == nVal)
            return i;
    return -1;
}

const char* fields_GetStringFromList(int nVal, const fields_StringList_t* pStringList)
{
    const int i = _Find(pStringList, nVal);
    if (i < 0)
        snprintf(_szText, sizeof _szText, "<INVALID: %i>", nVal);
    else
        snprintf(_szText, sizeof _szText, pStringList->pszFormat, pStringList->pList[i].pszTag);
    return _szText;
}

static void _PickNextFieldValue(menuutil_BodyLine_t* pLine, int nInc)
{
    int* value = _Value(pLine);
    const int type = _Type(pLine);
    if (type == FIELDS_INT || type == FIELDS_INT_BAR)
    {
        const fields_Int_t* f = (const fields_Int_t*)pLine->pUser;
        long long v = (long long)*value + (long long)nInc * f->nIncrement;
        *value = (int)(v < f->nMin ? f->nMin : v > f->nMax ? f->nMax : v);
        return;
    }
    if (type != FIELDS_LIST)
        return;
    const fields_StringList_t* list = (const fields_StringList_t*)pLine->pUser;
    int count = 0;
    while (list->pList[count].pszTag)
        count++;
    if (count == 0)
        return;
    const int i = _Find(list, *value);
    const int next = i < 0 ? (nInc > 0 ? 0 : count - 1) : ((i + nInc) % count + count) % count;
    *value = list->pList[next].nVal;
}

// The shown text; *pbInvalid set when the value cannot be shown.
static const char* _GetFieldString(const menuutil_BodyLine_t* pLine, int* pbInvalid)
{
    const int value = *_Value(pLine);
    const int type = _Type(pLine);
    *pbInvalid = 0;
    if (type == FIELDS_INT || type == FIELDS_INT_BAR)
    {
        const fields_Int_t* f = (const fields_Int_t*)pLine->pUser;
        snprintf(_szText, sizeof _szText, f->pszFormat, value + f->nAddThis);
        return _szText;
    }
    if (type == FIELDS_LIST && _Find((const fields_StringList_t*)pLine->pUser, value) >= 0)
        return fields_GetStringFromList(value, (const fields_StringList_t*)pLine->pUser);
    *pbInvalid = 1;
    snprintf(_szText, sizeof _szText, "<INVALID: %i>", value);
    return _szText;
}

// Bar painter: the first cell of the bar; its character is the field's line, which tells the fill.
static void _PaintBar(int x, int y, int nChar, unsigned short* pPixel)
{
    const menuutil_BodyLine_t* line = (const menuutil_BodyLine_t*)(intptr_t)nChar;
    const fields_Int_t* f = (const fields_Int_t*)line->pUser;
    const int width = (f->nMax + 7) / 8;
    const int pixels = width * 8;
    // An empty range draws an empty bar; the fill never leaves the box.
    long long fill = f->nMax > 0 ? ((long long)*_Value(line) * pixels + f->nMax / 2) / f->nMax : 0;
    fill = fill < 0 ? 0 : fill > pixels ? pixels : fill;
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < pixels; x++)
            pPixel[y * _LINE_PIXELS + x] = x < fill ? MENUUTIL_GREEN : MENUUTIL_BLACK;
    // Re-arm: the bar follows the value on every frame.
    textlib_SettingsPush();
    textlib_PosSet(x, y);
    textlib_CallbackSet(nChar, _PaintBar);
    textlib_SettingsPop();
}

static void _DrawSlider(menuutil_BodyLine_t* pLine)
{
    const fields_Int_t* f = (const fields_Int_t*)pLine->pUser;
    const int width = f->nMax > 0 ? (f->nMax + 7) / 8 : 1;
    int x, y;
    textlib_PosGet(&x, &y);
    textlib_SettingsPush();
    menuutil_DrawBox(x + 1, y, width, 1, 0);
    textlib_PosSet(x + 1, y);
    textlib_PutRepeat(0, width);
    textlib_PosSet(x + 1, y);
    textlib_CallbackSet((int)(intptr_t)pLine, _PaintBar);
    textlib_SettingsPop();
    textlib_PosSet(x + width + 3, y);
}

static void _DrawLine(menuutil_BodyLine_t* pLine, int bEditing)
{
    const int type = _Type(pLine);
    const int current = pLine->bIsCurrent;
    const fields_Int_t* f = (const fields_Int_t*)pLine->pUser;
    int x, y;
    textlib_PosGet(&x, &y);
    if ((type == FIELDS_INT || type == FIELDS_INT_BAR) && f->PosCallback)
        f->PosCallback(pLine);
    else
    {
        // The row is blanked black: the last draw left the edited value's blue set.
        textlib_ColorSet(MENUUTIL_GREY, MENUUTIL_BLACK);
        menuutil_ClearLine(y);
        textlib_PosSet(MENUUTIL_LINE_COLUMN, y);
    }
    int valueColour = MENUUTIL_WHITE;
    if (pLine->pszText)
    {
        textlib_ColorSet(current ? MENUUTIL_GREEN : MENUUTIL_GREY, MENUUTIL_BLACK);
        textlib_printf("%c %s ", current && !bEditing ? MENUUTIL_POINTER : ' ', pLine->pszText);
        textlib_ColorSet(MENUUTIL_GREEN, MENUUTIL_BLACK);
        textlib_printf("%c ", current && bEditing ? MENUUTIL_POINTER : ' ');
    }
    else
    {
        textlib_ColorSet(current ? MENUUTIL_GREEN : MENUUTIL_GREY, MENUUTIL_BLACK);
        textlib_printf("%c ", current ? MENUUTIL_POINTER : ' ');
        if (current && !bEditing)
            valueColour = MENUUTIL_GREEN;
    }
    if (type == FIELDS_INT_BAR)
    {
        textlib_ColorSet(bEditing ? MENUUTIL_GREEN : MENUUTIL_GREY, MENUUTIL_BLACK);
        _DrawSlider(pLine);
    }
    int bInvalid;
    const char* text = _GetFieldString(pLine, &bInvalid);
    // While it is edited the whole shown text stands on blue, the blanks its format pads it with among it.
    textlib_ColorSet(bInvalid ? MENUUTIL_RED : valueColour, bEditing ? MENUUTIL_BLUE : MENUUTIL_BLACK);
    textlib_printf("%s", text);
}

// Back to the screen without messages, which then redraws.
static void _Return(void)
{
    mess_HandlerSetRaw(_pScreen);
    mess_Dispatch(MESS_DRAW, 0);
}

// Redraws the edited line at its row.
static void _Redraw(int bEditing)
{
    textlib_PosSet(MENUUTIL_LINE_COLUMN, _nRow);
    _DrawLine(_pLine, bEditing);
}

void fields_Edit(int nMessage, int x)
{
    switch (nMessage)
    {
        case MESS_DRAW:
            if (!x)
                return;
            _pLine = (menuutil_BodyLine_t*)(intptr_t)x;
            textlib_PosGet(NULL, &_nRow);
            _DrawLine(_pLine, 0);
            return;
        case MESS_ENTER:
            if (!_pLine)
                return;
            _pScreen = (mess_Handler_t)(intptr_t)x;
            _nSavedValue = *_Value(_pLine);
            _Notify(FIELDS_NOTE_START, _pLine);
            _Redraw(1);
            menuutil_DrawMessage(Mt_field_edit);
            return;
        case MESS_INPUT:
            if (!_pLine)
                return;
            if (x == BUTTONLIB_EVENT_UP || x == BUTTONLIB_EVENT_DOWN)
            {
                _PickNextFieldValue(_pLine, x == BUTTONLIB_EVENT_UP ? -1 : 1);
                _Redraw(1);
                _Notify(FIELDS_NOTE_STEP, _pLine);
            }
            else if (x == BUTTONLIB_EVENT_SELECT)
            {
                _Notify(FIELDS_NOTE_ACCEPT, _pLine);
                _Return();
            }
            else if (x == BUTTONLIB_EVENT_BACK)
            {
                *_Value(_pLine) = _nSavedValue;
                _Notify(FIELDS_NOTE_CANCEL, _pLine);
                _Return();
            }
            return;
        default:
            return;
    }
}
