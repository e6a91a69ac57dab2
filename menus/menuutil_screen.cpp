// The menu framework's screens: the standard layout, line tables, messages and the yes/no box.
//
// The menu framework's screens: the standard background with its logos and information box, the title
// bar, painting lines and moving the cursor over a table of lines, the standard message handling, and the
// yes/no confirmation box.
#include "menus/menuutil.h"

#include "gamecore/framework/operator.h"
#include "menus/menu.h"
#include "menus/menusound.h"
#include "textlib/textlib.h"

#include <cstddef>
#include <cstdint>

// Runs a screen from its table of lines: menuutil_AutoHandler takes each message and settles the
// current line, paints the rows, moves the cursor, acts on a select or passes ticks to a live
// line. The cursor is kept in the table itself, as nCurrentLine in the header and bIsCurrent in
// the lines, so a screen opened again comes back to its line. The yes/no box is a message handler
// of its own that takes over from the screen and hands control back after the answer.
#define _TITLE_LEFT 1
#define _TITLE_WIDTH 62
#define _INFO_LEFT 20
#define _INFO_TOP 2
#define _INFO_WIDTH 26
#define _INFO_HEIGHT 4
#define _LOGO_TOP 1
#define _LOGO_ROWS 5
#define _LEFT_LOGO_COLUMN 2
#define _LEFT_LOGO_CELLS 10 // 80 x 40 pixels
#define _RIGHT_LOGO_COLUMN 46
#define _RIGHT_LOGO_CELLS 16 // 128 x 40 pixels
#define _LOGO_HEIGHT 40
// Console pixels take two bytes each, so this is the step from one pixel row to the next.
#define _LINE_PIXELS (TEXTLIB_LINE_BYTES / 2)

// The two logos, 5-6-5 pixels row after row, made on first use.
static unsigned short _aLeftLogo[_LEFT_LOGO_CELLS * 8 * _LOGO_HEIGHT];
static unsigned short _aRightLogo[_RIGHT_LOGO_CELLS * 8 * _LOGO_HEIGHT];

// A framed plate shading from deep red to orange, with a dark road band across its lower third.
static void _MakeLogo(unsigned short* pPixels, int nWidth)
{
    for (int y = 0; y < _LOGO_HEIGHT; y++)
        for (int x = 0; x < nWidth; x++)
        {
            unsigned short p;
            // The frame is two pixels wide and the band covers rows 26-33. Only its row 30 carries
            // yellow, in dashes of six pixels: x 12-17 is yellow, x 18-23 dark. Elsewhere green
            // rises with y, which turns the red to orange.
            if (x < 2 || y < 2 || x >= nWidth - 2 || y >= _LOGO_HEIGHT - 2)
                p = MENUUTIL_WHITE;
            else if (y >= 26 && y < 34)
                p = (x / 6 + y / 4) % 2 && y == 30 ? MENUUTIL_YELLOW : 0x2104;
            else
                p = (unsigned short)((31 << 11) | ((y * 40 / _LOGO_HEIGHT) << 5));
            pPixels[y * nWidth + x] = p;
        }
}

// Cell painter of the logos: index 0 the left picture, 1 the right one, copied from the cell's pixel on.
static void _PaintLogo(int, int, int nChar, unsigned short* pPixel)
{
    static int bMade;
    if (!bMade)
    {
        _MakeLogo(_aLeftLogo, _LEFT_LOGO_CELLS * 8);
        _MakeLogo(_aRightLogo, _RIGHT_LOGO_CELLS * 8);
        bMade = 1;
    }
    const int width = (nChar ? _RIGHT_LOGO_CELLS : _LEFT_LOGO_CELLS) * 8;
    const unsigned short* pSrc = nChar ? _aRightLogo : _aLeftLogo;
    // Rows lie _LINE_PIXELS apart on the console but width apart in the picture. Nothing is
    // clipped, so the logo has to fit: the right one ends at column 61 of 64.
    for (int y = 0; y < _LOGO_HEIGHT; y++)
        for (int x = 0; x < width; x++)
            pPixel[y * _LINE_PIXELS + x] = pSrc[y * width + x];
}

void menuutil_PaintTitle(void)
{
    textlib_SettingsPush();
    // The title rows 6-8 lie above the body region, which starts at row 10.
    menuutil_ScrollRegionSetMax(0);
    textlib_ColorSet(MENUUTIL_WHITE, MENUUTIL_BLACK);
    textlib_PosSet(_TITLE_LEFT, 6);
    textlib_PutRepeat(0xDC, _TITLE_WIDTH);
    textlib_ColorSet(MENUUTIL_BLUE, MENUUTIL_WHITE);
    textlib_PosSet(_TITLE_LEFT, 7);
    // The whole bar is blanked before the text, so a shorter title leaves nothing of a longer one.
    textlib_PutRepeat(' ', _TITLE_WIDTH);
    textlib_PosSet(_TITLE_LEFT + 1, 7);
    textlib_PutString(Menuutil_Settings.szTitle);
    textlib_ColorSet(MENUUTIL_WHITE, MENUUTIL_BLACK);
    textlib_PosSet(_TITLE_LEFT, 8);
    textlib_PutRepeat(0xDF, _TITLE_WIDTH);
    textlib_SettingsPop();
}

// Does not save or restore the console settings: the grey colour and the body region it ends with
// are what the lines are then painted in.
void menuutil_PaintStandardBackground(void)
{
    const menuutil_Settings_t* s = &Menuutil_Settings;
    textlib_ColorSet(MENUUTIL_GREY, MENUUTIL_BLACK);
    textlib_Clear();
    menuutil_PaintTitle();
    // The logo areas are first filled with character 0; then one callback on the top left cell of
    // each paints the whole picture.
    for (int y = _LOGO_TOP; y < _LOGO_TOP + _LOGO_ROWS; y++)
    {
        textlib_PosSet(_LEFT_LOGO_COLUMN, y);
        textlib_PutRepeat(0, _LEFT_LOGO_CELLS);
        textlib_PosSet(_RIGHT_LOGO_COLUMN, y);
        textlib_PutRepeat(0, _RIGHT_LOGO_CELLS);
    }
    textlib_PosSet(_LEFT_LOGO_COLUMN, _LOGO_TOP);
    textlib_CallbackSet(0, _PaintLogo);
    textlib_PosSet(_RIGHT_LOGO_COLUMN, _LOGO_TOP);
    textlib_CallbackSet(1, _PaintLogo);

    // With linked play on, the text fills all four rows of this region, so the version line ends
    // without a newline.
    textlib_ScrollRegionSet(_INFO_LEFT, _INFO_TOP, _INFO_WIDTH, _INFO_HEIGHT);
    if (OperatorSettings.nFreePlay == OPERATOR_FREE_PLAY_MARKER)
        textlib_PutString("FREE PLAY\n");
    else
    {
        const int credits = menu_coinage_GetCreditsToStart();
        textlib_printf("%i CREDIT%s TO START\n", credits, credits == 1 ? "" : "S");
    }
    if (OperatorSettings.bNetDisabled)
        textlib_PutString("linked play off\n");
    else
    {
        // An override of 0 or more wins over the stored unit. Units count from 0 inside and from 1
        // on the screen.
        const int unit =
            Operator_nUnitOverride >= 0 ? Operator_nUnitOverride : (int)OperatorSettings.nNetUnitId;
        textlib_printf("LINKED PLAY ENABLED\nUNIT ID (1-4): %i\n", unit + 1);
    }
    textlib_printf("Code Version: %i.%i.%i", 1, 4, 6);

    // Leaves a margin of two columns on each side: a 64 x 50 console gives 60 x 40 cells from row
    // 10.
    textlib_ScrollRegionSet(MENUUTIL_LINE_COLUMN, MENUUTIL_FIRST_LINE_ROW, s->nWidth - 4,
                            s->nHeight - MENUUTIL_FIRST_LINE_ROW);
    textlib_ColorSet(MENUUTIL_GREY, MENUUTIL_BLACK);
}

// Lines -------------------------------------------------------------------------------------------

// The type a line counts as: a submenu or command without a handler is a disabled line.
static int _EffectiveType(const menuutil_BodyLine_t* pLine)
{
    if ((pLine->nType == MENUUTIL_SUBMENU || pLine->nType == MENUUTIL_COMMAND) && !pLine->pNewHandler)
        return MENUUTIL_DISABLED;
    return pLine->nType;
}

// Field and live lines can hold the cursor even without a handler, which is why the code that
// calls them tests pNewHandler first.
int menuutil_LineIsSelectable(const menuutil_BodyLine_t* pLine)
{
    switch (_EffectiveType(pLine))
    {
        case MENUUTIL_SUBMENU:
        case MENUUTIL_RETURN:
        case MENUUTIL_FIELD:
        case MENUUTIL_COMMAND:
        case MENUUTIL_LIVE:
            return 1;
        default:
            return 0;
    }
}

// Counted afresh on each use, because switching the advanced mode changes where the list ends.
static int _LineCount(const menuutil_Header_t* pHeader)
{
    int n = 0;
    while (!menuutil_LineTypeIsEnd(&pHeader->pBody[n]))
        n++;
    return n;
}

static void _Call(menuutil_BodyLine_t* pLine, int nMessage)
{
    // The line's address travels in the int parameter of the message, and the handler casts it
    // back.
    pLine->pNewHandler(nMessage, (int)(intptr_t)pLine);
}

static void _PaintLine(menuutil_Header_t* pHeader, int index)
{
    menuutil_BodyLine_t* line = &pHeader->pBody[index];
    const int type = _EffectiveType(line);
    int colour;
    // Labels end up in the same dark grey as disabled lines; only a selectable line can turn
    // green.
    if (type == MENUUTIL_DISABLED)
        colour = MENUUTIL_DARK_GREY;
    else if (type == MENUUTIL_ADVANCED || type == MENUUTIL_GAP)
        colour = MENUUTIL_GREY;
    else if (menuutil_LineIsSelectable(line))
        colour = line->bIsCurrent ? MENUUTIL_GREEN : MENUUTIL_GREY;
    else
        colour = MENUUTIL_DARK_GREY;
    textlib_ColorSet(colour, MENUUTIL_BLACK);
    textlib_PosSet(MENUUTIL_LINE_COLUMN, MENUUTIL_FIRST_LINE_ROW + index);
    // A non-zero result means the callback has painted the row, and everything below is skipped,
    // the help message included.
    if (pHeader->DrawCallback && pHeader->DrawCallback(line))
        return;
    // A field's handler paints the row itself, in place of the marker and text.
    if (line->nType == MENUUTIL_FIELD && line->pNewHandler)
        _Call(line, MESS_DRAW);
    else
    {
        textlib_Put(line->bIsCurrent ? MENUUTIL_POINTER : ' ');
        textlib_Put(' ');
        if (type != MENUUTIL_ADVANCED && type != MENUUTIL_GAP && line->pszText)
            textlib_PutString(line->pszText);
    }
    // A live line adds its own drawing after the marker and text are out.
    if (line->nType == MENUUTIL_LIVE && line->pNewHandler)
        _Call(line, MESS_DRAW);
    if (line->bIsCurrent)
        menuutil_DrawMessage(line->pszMessage);
}

// Looks for the next selectable line in direction nDir, wrapping at both ends and giving up after
// one full round.
static void _MoveCurrentLine(menuutil_Header_t* pHeader, int nDir)
{
    const int count = _LineCount(pHeader);
    if (count <= 0)
        return;
    const int old = pHeader->nCurrentLine;
    int index = old;
    for (int tries = 0; tries < count; tries++)
    {
        index = ((index + nDir) % count + count) % count;
        if (menuutil_LineIsSelectable(&pHeader->pBody[index]))
            break;
    }
    // When no other line can be selected, nothing is repainted and no handler is called.
    if (index == old || !menuutil_LineIsSelectable(&pHeader->pBody[index]))
        return;
    // The old index can lie outside the list, for instance after the advanced mode was turned off;
    // then there is no line to leave.
    menuutil_BodyLine_t* from = old >= 0 && old < count ? &pHeader->pBody[old] : NULL;
    menuutil_BodyLine_t* to = &pHeader->pBody[index];
    if (from)
        from->bIsCurrent = 0;
    to->bIsCurrent = 1;
    pHeader->nCurrentLine = index;
    // The flags are already changed, so the old row loses its marker and the new one brings its
    // help message. Live handlers hear of the move only after both rows are painted, the line left
    // before the line entered.
    if (from)
        _PaintLine(pHeader, old);
    _PaintLine(pHeader, index);
    if (from && from->nType == MENUUTIL_LIVE && from->pNewHandler)
        _Call(from, MESS_LEAVE);
    if (to->nType == MENUUTIL_LIVE && to->pNewHandler)
        _Call(to, MESS_ENTER);
}

void menuutil_SetCurrentLine(menuutil_Header_t* pHeader, int nNewLine)
{
    const int count = _LineCount(pHeader);
    if (count <= 0)
        return;
    // The starting value 999 becomes the last line: 5 in a list of 6.
    nNewLine = nNewLine < 0 ? 0 : nNewLine >= count ? count - 1 : nNewLine;
    pHeader->nCurrentLine = nNewLine;
    // Searches forward and wraps, so a label at the end leads to the first selectable line from
    // the top. This move also paints rows and may call live handlers.
    if (!menuutil_LineIsSelectable(&pHeader->pBody[nNewLine]))
        _MoveCurrentLine(pHeader, 1);
    // Rewrites every flag, so that exactly one line is marked whatever the table held before.
    for (int i = 0; i < count; i++)
        pHeader->pBody[i].bIsCurrent = i == pHeader->nCurrentLine;
}

// Select on the current line.
static void _Select(menuutil_Header_t* pHeader)
{
    menuutil_BodyLine_t* line = &pHeader->pBody[pHeader->nCurrentLine];
    const int type = line->nType;
    if (type == MENUUTIL_FIELD && line->pNewHandler)
    {
        // The editor takes over the messages from the screen. The queue is emptied first so that
        // messages meant for the screen do not reach it, and MESS_ENTER passes the screen's
        // handler as the place to return to.
        _PaintLine(pHeader, pHeader->nCurrentLine);
        mess_QueueClear();
        mess_Handler_t screen = mess_HandlerSetRaw(line->pNewHandler);
        line->pNewHandler(MESS_ENTER, (int)(intptr_t)screen);
    }
    else if ((type == MENUUTIL_COMMAND || type == MENUUTIL_LIVE) && line->pNewHandler)
        _Call(line, MESS_ENTER);
    else if (type == MENUUTIL_RETURN)
    {
        // The entry screen has nothing to go back to, so it clears the title, repaints the
        // background and queues MESS_QUIT to end the menus.
        if (pHeader->pPrevHandler)
            mess_HandlerSet(pHeader->pPrevHandler);
        else
        {
            menuutil_Title(NULL);
            menuutil_PaintStandardBackground();
            mess_QueueAdd(MESS_QUIT, 0);
        }
    }
    else if (line->pNewHandler)
        mess_HandlerPush(line->pNewHandler);
}

int menuutil_AutoHandler(menuutil_Header_t* pHeader, int nMessage, int x)
{
    const int count = _LineCount(pHeader);
    switch (nMessage)
    {
        case MESS_ENTER:
            // A zero parameter keeps the previous handler stored earlier.
            if (x)
                pHeader->pPrevHandler = (mess_Handler_t)(intptr_t)x;
            menuutil_SetCurrentLine(pHeader, pHeader->nCurrentLine);
            menuutil_Title(pHeader->pszTitle);
            return 0;
        case MESS_DRAW:
            menuutil_PaintTitle();
            // Settled again before painting, as the list may have changed length since MESS_ENTER.
            menuutil_SetCurrentLine(pHeader, pHeader->nCurrentLine);
            for (int i = 0; i < count; i++)
                _PaintLine(pHeader, i);
            return 0;
        case MESS_INPUT:
            if (x == BUTTONLIB_EVENT_UP)
                _MoveCurrentLine(pHeader, -1);
            else if (x == BUTTONLIB_EVENT_DOWN)
                _MoveCurrentLine(pHeader, 1);
            else if (x == BUTTONLIB_EVENT_SELECT && count > 0)
                _Select(pHeader);
            else if (x == BUTTONLIB_EVENT_BACK && pHeader->pPrevHandler)
                mess_HandlerSet(pHeader->pPrevHandler);
            // Clicks after every input, also one that changed nothing, such as BACK on the entry
            // screen.
            menusound_Play(0);
            return 0;
        case MESS_TICK:
        case MESS_SLOW_TICK:
            // Only the current line hears ticks, and the index may still be 999 before the first
            // MESS_ENTER.
            if (count > 0 && pHeader->nCurrentLine >= 0 && pHeader->nCurrentLine < count)
            {
                menuutil_BodyLine_t* line = &pHeader->pBody[pHeader->nCurrentLine];
                if (line->nType == MENUUTIL_LIVE && line->pNewHandler)
                    _Call(line, nMessage);
            }
            return 0;
        default:
            return nMessage;
    }
}

// The yes/no box ------------------------------------------------------------------------------------

void menuutil_DrawDialogBox(void)
{
    // Colours and region are neither saved nor restored here; that is left to the caller, as
    // _RuSureHandler does on MESS_ENTER and MESS_LEAVE.
    menuutil_ScrollRegionSetMax(0);
    for (int y = 16; y <= 25; y++)
    {
        textlib_PosSet(19, y);
        textlib_PutRepeat(' ', 26);
    }
    textlib_ScrollRegionSet(21, 16, 22, 10);
}

typedef struct
{
    // Only the pointer is kept, so the text must stay valid until the box closes.
    const char* str;
    void (*func)(int);
    int x;
} ru_sure_data_t;

// Static, because the handler reads it from a queued message after menuutil_AreYouSure has
// returned. There is one record, so a second question overwrites the first.
static ru_sure_data_t _ruSure;
static const ru_sure_data_t* _pRuSure;
static mess_Handler_t _pRuSurePrev;
static int _bYes;

static void _PaintAnswers(void)
{
    const struct
    {
        int row;
        const char* text;
        int bYes;
    } answers[] = {{22, "YES", 1}, {24, "NO", 0}};
    for (const auto& a : answers)
    {
        // Both rows are rewritten each time, so the marker and the green move together. White on
        // box blue is set again at the end for the text that follows.
        const int chosen = _bYes == a.bYes;
        textlib_ColorSet(chosen ? MENUUTIL_GREEN : MENUUTIL_GREY, MENUUTIL_BOX_BLUE);
        textlib_PosSet(21, a.row);
        textlib_printf("%c %s", chosen ? MENUUTIL_POINTER : ' ', a.text);
    }
    textlib_ColorSet(MENUUTIL_WHITE, MENUUTIL_BOX_BLUE);
}

// Expects MESS_ENTER, MESS_CONFIRM_DATA and MESS_DRAW in this order, then inputs, and MESS_LEAVE
// last.
static void _RuSureHandler(int nMessage, int nParam)
{
    switch (nMessage)
    {
        case MESS_ENTER:
            // Paired with the pop on MESS_LEAVE, which gives the screen its colours and scroll
            // region back.
            textlib_SettingsPush();
            textlib_ColorSet(MENUUTIL_WHITE, MENUUTIL_BOX_BLUE);
            _pRuSurePrev = (mess_Handler_t)(intptr_t)nParam;
            // Starts on NO, so TEST pressed straight away does not run the function.
            _bYes = 0;
            break;
        case MESS_CONFIRM_DATA:
            _pRuSure = (const ru_sure_data_t*)(intptr_t)nParam;
            break;
        case MESS_DRAW:
            menuutil_DrawDialogBox();
            textlib_PutString("\n");
            if (_pRuSure && _pRuSure->str)
                textlib_PutString(_pRuSure->str);
            _PaintAnswers();
            menuutil_DrawMessage("Use VOL- and VOL+ to select;\nTEST to accept; CREDIT to cancel");
            break;
        case MESS_INPUT:
            // With two answers, up and down do the same thing.
            if (nParam == BUTTONLIB_EVENT_UP || nParam == BUTTONLIB_EVENT_DOWN)
            {
                _bYes = !_bYes;
                _PaintAnswers();
            }
            else if (nParam == BUTTONLIB_EVENT_SELECT)
            {
                // The function runs while the box is still the current handler; the earlier screen
                // is set afterwards, whichever answer was chosen.
                if (_bYes && _pRuSure && _pRuSure->func)
                    _pRuSure->func(_pRuSure->x);
                mess_HandlerSet(_pRuSurePrev);
            }
            else if (nParam == BUTTONLIB_EVENT_BACK)
                mess_HandlerSet(_pRuSurePrev);
            break;
        case MESS_LEAVE:
            textlib_SettingsPop();
            break;
        default:
            break;
    }
}

// Returns at once, before the operator has answered, so work that depends on a YES belongs in
// func.
void menuutil_AreYouSure(const char* pszString, void (*func)(int), int x)
{
    // Swapped first, to learn the handler to return to and so that the queued messages reach the
    // box.
    mess_Handler_t previous = mess_HandlerSetRaw(_RuSureHandler);
    _ruSure = ru_sure_data_t{pszString, func, x};
    mess_QueueAdd(MESS_ENTER, (int)(intptr_t)previous);
    mess_QueueAdd(MESS_CONFIRM_DATA, (int)(intptr_t)&_ruSure);
    mess_QueueAdd(MESS_DRAW, 0);
}
