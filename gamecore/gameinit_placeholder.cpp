// Stand-in for the game's module tables and game start until they exist.
#include "gamecore/gameinit.h"

uint16_t Game_nSelectFlags;
int Game_nSelectTrack;
int Game_nSelectTruck;
int Game_bSelectManual;

// PLACEHOLDER: the module table starts the fifty game modules in order.
int gameinit_ModuleInit(void)
{
    return 1;
}

// PLACEHOLDER: the close list writes the settings, audits and high scores and closes the modules.
void gameinit_ModuleClose(void)
{
}

// PLACEHOLDER: the game start launches attract mode or a development race.
int game_StartButtonPushed(int start)
{
    (void)start;
    return 1;
}
