// The sound test: an endless tone on the front speakers or the seat speaker until a button is pressed.
#include "menus/menu.h"

#include "buttonlib/buttonlib.h"
#include "menus/menusound.h"
#include "menus/mess.h"

static void _PlayBeep(int nMessage, int x);

// nUser: the speaker channel, 0 front (left output), 1 seat (right output).
// clang-format off
static menuutil_BodyLine_t _aSoundLines[] = {
    {MENUUTIL_SUBMENU, "BEEP FRONT SPEAKER", _PlayBeep, Mt_execute, NULL, 0, 0, 0},
    {MENUUTIL_GAP, NULL, NULL, NULL, NULL, 0, 0, 0},
    {MENUUTIL_SUBMENU, "BEEP SEAT SPEAKER", _PlayBeep, Mt_execute, NULL, 1, 0, 0},
    {MENUUTIL_GAP, NULL, NULL, NULL, NULL, 0, 0, 0},
    {MENUUTIL_RETURN, "RETURN TO PREVIOUS MENU", NULL, Mt_return, NULL, 0, 0, 0},
    {MENUUTIL_END, NULL, NULL, NULL, NULL, 0, 0, 0},
};
// clang-format on

static menuutil_Header_t _sound = {"SOUND TEST", _aSoundLines, 999, NULL, NULL};
static mess_Handler_t _PrevHandler;

// The tone of the current line, ended by any button event; the screen is not repainted meanwhile.
static void _PlayBeep(int nMessage, int x)
{
    if (nMessage == MESS_ENTER)
    {
        _PrevHandler = (mess_Handler_t)(intptr_t)x;
        menusound_SpeakerTest(_sound.pBody[_sound.nCurrentLine].nUser);
    }
    else if (nMessage == MESS_INPUT && x >= BUTTONLIB_EVENT_UP && x <= BUTTONLIB_EVENT_BACK && _PrevHandler)
        mess_HandlerSet(_PrevHandler);
    else if (nMessage == MESS_LEAVE)
        menusound_SpeakerTestEnd();
}

void menu_sound(int nMessage, int x)
{
    menu_Screen(&_sound, nMessage, x);
}
