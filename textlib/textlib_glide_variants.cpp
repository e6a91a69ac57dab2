// The text console's two start-up variants on the 3D board.
//
// The console's two start-up variants on the 3D board: the cabinet's embedded 512 x 400 screen and a
// 512 x 384 development window.
#include "textlib/textlib_glide.h"

#include "platform/glide/glide.h"

#define _WIDTH_CELLS 64
#define _TNT_ROWS 50   // 400 pixels
#define _WIN32_ROWS 48 // 384 pixels
#define _SCREEN_WIDTH 512

// The cabinet monitor's video timing, installed before the embedded variant opens its screen.
static const sst1VideoTimingStruct_Voodoo2 _cabinetTiming = {
    23, 640, 3, 430, 111, 27, 512, 400, 60, 0, 104, 16, 25, 0, 1, 16.55f, 33.11f,
};

// Starts the board (reusing a screen of the right size that is already open) and sizes the console.
static int _Init(int nRows, int bCabinetTiming)
{
    if (textlib_glide_IsInit())
        return 0;
    grGlideInit();
    GrHwConfiguration hw;
    if (!grSstQueryHardware(&hw))
        return 1;
    grSstSelect(0);
    GrState state;
    grGlideGetState(&state);
    const int height = nRows * 8;
    if (grSstScreenWidth() != _SCREEN_WIDTH || (int)grSstScreenHeight() != height)
    {
        if (bCabinetTiming)
            grSstVidMode(0, &_cabinetTiming);
        // The timing decides the size: with the cabinet's the screen really is 512 x 400.
        if (!grSstWinOpen(0, GR_RESOLUTION_512x384, GR_REFRESH_60Hz, GR_COLORFORMAT_ARGB,
                          GR_ORIGIN_LOWER_LEFT, 2, 1))
            return 1;
    }
    textlib_glide_SetScreenSize(_WIDTH_CELLS, nRows, TEXTLIB_GLIDE_SPAN);
    return 0;
}

static int _UnInit(void)
{
    textlib_glide_Free();
    return 0;
}

static int _TntInit(void)
{
    return _Init(_TNT_ROWS, 1);
}

static int _Win32Init(void)
{
    return _Init(_WIN32_ROWS, 0);
}

void textlib_glide_tnt_ModuleOpen(void)
{
    textlib_glide_SetJumpTable();
    Textlib_jumptable.Init = _TntInit;
    Textlib_jumptable.UnInit = _UnInit;
}

void textlib_glide_win32_ModuleOpen(void)
{
    textlib_glide_SetJumpTable();
    Textlib_jumptable.Init = _Win32Init;
    Textlib_jumptable.UnInit = _UnInit;
}
