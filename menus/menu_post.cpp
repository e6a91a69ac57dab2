// The power-on self test: the cabinet's subsystems tested one per frame before the game starts.
//
// The power-on self test: one subsystem test per frame, each on its own line, then the menus are left so
// that the game starts; a graphics failure keeps the screen up until power-off.
#include "menus/menu.h"

#include "textlib/textlib.h"

#define _FIRST_ROW 10
#define _COLUMN 6
// _TestComplete returns 0 for calls with nTick 0 to 4 and finishes on the sixth call.
#define _STEPS_TO_COMPLETE 5

// The values index _anColor, so both must keep the same order. _WAITING must stay 0, since
// menu_post resets nMode to 0.
enum
{
    _WAITING,
    _RUNNING,
    _PASSED,
    _FAILED,
};

typedef struct _TestInfo_s
{
    const char* pszLabel;
    // _Work calls this with bWork set and _Draw with bDraw set; _Draw ignores the result.
    int (*Func)(struct _TestInfo_s* pInfo, int bWork, int bDraw); // non-zero when its step is done
    int nMode;
    int nTick;
    int nUser;
} _TestInfo_s;

static mess_Handler_t _pPrevHandler;
// Index into _aTestInfo; -1 means that no test has been started yet.
static int _nTest;
static int _bCompletedAll;
static int _bFatalError;
static const int _anColor[] = {MENUUTIL_GREY, MENUUTIL_WHITE, MENUUTIL_GREEN, MENUUTIL_RED};

// A failure still returns 1, so the remaining tests run. _bFatalError then stops menu_post from
// leaving the screen.
static int _TestGraphics(_TestInfo_s* pInfo, int bWork, int bDraw)
{
    if (bWork)
    {
        if (textlib_Init() != 0)
        {
            pInfo->nMode = _FAILED;
            _bFatalError = 1;
        }
        else
            pInfo->nMode = _PASSED;
    }
    if (bDraw)
        textlib_PutString("QUERYING GRAPHICS");
    return 1;
}

static int _TestAudio(_TestInfo_s* pInfo, int bWork, int bDraw)
{
    if (bWork)
        pInfo->nMode = _PASSED;
    if (bDraw)
        textlib_PutString("QUERYING AUDIO");
    return 1;
}

// The I/O board and the video output: nothing to query, they pass.
static int _TestPasses(_TestInfo_s* pInfo, int bWork, int)
{
    if (bWork)
        pInfo->nMode = _PASSED;
    return 1;
}

// Looks at neither flag, so calls from _Draw count as well as those from _Work. This step never
// gets _PASSED and stays _RUNNING, so _Draw keeps calling it and the closing text is printed again
// on each repaint.
static int _TestComplete(_TestInfo_s* pInfo, int, int)
{
    if (pInfo->nTick++ < _STEPS_TO_COMPLETE)
        return 0;
    textlib_ColorSet(MENUUTIL_GREY, MENUUTIL_BLACK);
    textlib_PutString("\n\nTESTS COMPLETED\n");
    _bCompletedAll = 1;
    return 1;
}

// clang-format off
static _TestInfo_s _aTestInfo[] = {
    {"GRAPHICS SUBSYSTEM", _TestGraphics, 0, 0, 0},
    {"AUDIO SUBSYSTEM", _TestAudio, 0, 0, 0},
    {"I/O SUBSYSTEM", _TestPasses, 0, 0, 0},
    {"VIDEO SUBSYSTEM", _TestPasses, 0, 0, 0},
    {"", _TestComplete, 0, 0, 0},
    {NULL, NULL, 0, 0, 0},
};
// clang-format on

static void _Work(void)
{
    if (_nTest >= 0 && _bCompletedAll)
        return;
    _TestInfo_s* test = _nTest >= 0 ? &_aTestInfo[_nTest] : NULL;
    if (test && !test->pszLabel)
        return;
    // The first call has no test yet and only marks test 0 as running, so it can be shown before
    // its work begins. Call 2 then does the graphics, call 3 the audio, and so on. A step that
    // returns 0 is called again on the next tick.
    if (!test || test->Func(test, 1, 0))
    {
        _nTest++;
        if (_aTestInfo[_nTest].pszLabel)
            _aTestInfo[_nTest].nMode = _RUNNING;
    }
}

static void _Draw(void)
{
    menuutil_Title("POWER-ON SELF TEST");
    menuutil_PaintStandardBackground();
    for (int i = 0; _aTestInfo[i].pszLabel; i++)
    {
        _TestInfo_s* test = &_aTestInfo[i];
        textlib_PosSet(_COLUMN, _FIRST_ROW + 2 * i);
        textlib_ColorSet(_anColor[test->nMode], MENUUTIL_BLACK);
        textlib_printf("%-20s  ", test->pszLabel);
        if (test->nMode == _FAILED)
            textlib_PutString("FAILED");
        else if (test->nMode == _PASSED)
            textlib_PutString("PASSED");
        else if (test->nMode == _RUNNING)
            test->Func(test, 0, 1);
    }
}

void menu_post(int nMessage, int x)
{
    switch (nMessage)
    {
        case MESS_ENTER:
            _pPrevHandler = (mess_Handler_t)(intptr_t)x;
            _bFatalError = _bCompletedAll = 0;
            // The table is static and keeps its last results, so each enter has to clear modes and
            // tick counts as well.
            _nTest = -1;
            for (_TestInfo_s* test = _aTestInfo; test->pszLabel; test++)
                test->nMode = test->nTick = 0;
            return;
        case MESS_DRAW:
            _Draw();
            return;
        case MESS_INPUT:
            mess_QueueAdd(MESS_DRAW, 0);
            // A button ends the test early: the next tick leaves, unless a fatal error was noted.
            if (x == BUTTONLIB_EVENT_SELECT || x == BUTTONLIB_EVENT_BACK)
                _bCompletedAll = 1;
            return;
        case MESS_TICK:
            _Work();
            // With a fatal error this is never true, so the screen goes on being repainted.
            // Otherwise control returns to the handler that entered, or MESS_QUIT is queued if
            // there was none.
            if (_bCompletedAll && !_bFatalError)
            {
                if (_pPrevHandler)
                    mess_HandlerSet(_pPrevHandler);
                else
                    mess_QueueAdd(MESS_QUIT, 0);
            }
            mess_QueueAdd(MESS_DRAW, 0);
            return;
        default:
            return;
    }
}
