// Stand-in for the operator menus until they exist.
#include "menus/menus.h"

#include "console/cl_io_comm.h"
#include "platform/win32/win32.h"

#define PLACEHOLDER_MENU_MS 500

static const char* Placeholder_pszVersion = "";

// PLACEHOLDER: the menu system runs until the operator leaves it, petting the I/O thread's watchdog once a
// frame; the stand-in shows nothing for half a second.
int menus(int boardButtons, int textConsole, int mode)
{
    (void)boardButtons;
    (void)textConsole;
    (void)mode;
    cl_io_comm_WatchDogPet();
    Sleep(PLACEHOLDER_MENU_MS);
    return 0;
}

// PLACEHOLDER: the menus show the version text on their screens.
void menus_VersionSet(const char* text)
{
    Placeholder_pszVersion = text;
}
