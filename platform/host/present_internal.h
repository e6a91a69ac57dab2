// Internals shared by the presenter's files: the SDL window and the mapping of keys and joysticks.
#pragma once

#include "platform/glide/glide.h"

#include <SDL.h>

#include <cstdint>

// The window's size at opening: the largest whole multiple (at least 1) of the board's 512 x 400 that fits
// the display's usable width and height.
void present_WindowSize(int nDisplayWidth, int nDisplayHeight, int* pnWidth, int* pnHeight);
// Opens the window (and SDL's video and game-controller parts); 0, or -1 without a display.
int present_WindowOpen(void);
// Shows a frame scaled into the window with black bars, then handles the window's events.
void present_WindowShow(const FxU16* pPixels, int nWidth, int nHeight, int nStride, int nOrigin);
// Closes the window and SDL's video and game-controller parts; nothing without a window.
void present_WindowClose(void);
// The colour (0xRRGGBB) the window shows at (x, y) into pRgb: 0, or -1 without a window or outside it.
int present_WindowPixel(int x, int y, uint32_t* pRgb);
// The open window, NULL when none.
SDL_Window* present_Window(void);

// Everything released, controllers closed.
void present_InputReset(void);
// One window event: keys, controller buttons and sticks, controllers plugged in or out. Returns 1 when it
// asks for the cabinet to power off (Escape).
int present_InputEvent(const SDL_Event* pEvent);
// Once per frame shown: the keyboard's wheel and pedals move towards their keys, and whatever changed
// goes to the sink.
void present_InputStep(void);
// The key and button lines of plat_PresenterKeyHelp.
const char* present_InputHelp(void);
