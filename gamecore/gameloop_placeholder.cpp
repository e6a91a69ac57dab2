// Stand-in for the main loop until it exists.
#include "gamecore/gameloop.h"

#include "console/main.h"
#include "platform/win32/win32.h"

#define PLACEHOLDER_FRAMES 30 // one second of play
#define PLACEHOLDER_FRAME_MS 33

int Gameloop_bKill;
int Gameloop_bPause;
int Gameloop_bStep;
int Gameloop_bFPS;

// PLACEHOLDER: the main loop runs the process lists 30 times a second until the kill flag is set; the
// stand-in idles one second of frames and returns as if the switch that returns to the menus was pressed.
void gameloop_Start(void)
{
    for (int frame = 0; frame < PLACEHOLDER_FRAMES && !Gameloop_bKill; frame++)
    {
        Sleep(PLACEHOLDER_FRAME_MS);
        main_CountFrame();
    }
}
