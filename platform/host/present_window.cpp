// The cabinet's SDL2 window, which shows each frame of the 3D board and passes on the window's events.
//
// The cabinet's window through SDL2: each frame of the 3D board scaled to fill the window with its aspect
// kept (black bars beside or above it), then the window's events handed to the controls.
#include "platform/host/present_internal.h"
#include "platform/sys/sys.h"

#include <algorithm>
#include <cstring>

static SDL_Window* _pWindow;
static SDL_Surface* _pFrame;       // the frame in the window surface's pixel format
static uint32_t _aToWindow[65536]; // 565 pixel to that format
static uint32_t _lutFormat;        // the format the table is for (0: none yet)

#define _BOARD_WIDTH 512
#define _BOARD_HEIGHT 400

void present_WindowSize(int nDisplayWidth, int nDisplayHeight, int* pnWidth, int* pnHeight)
{
    const int k = std::max(1, std::min(nDisplayWidth / _BOARD_WIDTH, nDisplayHeight / _BOARD_HEIGHT));
    *pnWidth = k * _BOARD_WIDTH;
    *pnHeight = k * _BOARD_HEIGHT;
}

int present_WindowOpen(void)
{
    // The window's own pixels go straight to the display (no OpenGL texture behind them).
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return -1;
    // Without a reachable display SDL falls back to drivers that show nothing: no window then.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || strcmp(driver, "offscreen") == 0 || strcmp(driver, "dummy") == 0)
    {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return -1;
    }
    // A window cut off by the screen's edge hides the picture's bottom: open at a size that fits.
    SDL_Rect usable = {0, 0, 2 * _BOARD_WIDTH, 2 * _BOARD_HEIGHT};
    SDL_GetDisplayUsableBounds(0, &usable);
    int width, height;
    present_WindowSize(usable.w, usable.h, &width, &height);
    _pWindow = SDL_CreateWindow("Trelvane", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                SDL_WINDOW_RESIZABLE);
    if (!_pWindow)
    {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return -1;
    }
    SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER); // without controllers the keyboard still drives
    return 0;
}

void present_WindowClose(void)
{
    if (!_pWindow)
        return;
    SDL_FreeSurface(_pFrame);
    SDL_DestroyWindow(_pWindow);
    _pFrame = nullptr, _pWindow = nullptr, _lutFormat = 0;
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// Copies the frame into _pFrame, top row first, in the window's format.
static int _Convert(const SDL_Surface* pWindowSurface, const FxU16* pPixels, int nWidth, int nHeight,
                    int nStride, int nOrigin)
{
    const uint32_t format = pWindowSurface->format->format;
    if (!_pFrame || _pFrame->w != nWidth || _pFrame->h != nHeight || _pFrame->format->format != format)
    {
        SDL_FreeSurface(_pFrame);
        _pFrame = SDL_CreateRGBSurfaceWithFormat(0, nWidth, nHeight, 32, format);
        if (!_pFrame || _pFrame->format->BytesPerPixel != 4)
        {
            SDL_FreeSurface(_pFrame);
            _pFrame = SDL_CreateRGBSurfaceWithFormat(0, nWidth, nHeight, 32, SDL_PIXELFORMAT_RGB888);
        }
        if (!_pFrame)
            return -1;
    }
    if (_lutFormat != _pFrame->format->format)
    {
        for (int p = 0; p < 65536; ++p)
            _aToWindow[p] = SDL_MapRGB(_pFrame->format, (Uint8)((p >> 11) << 3 | (p >> 13)),
                                       (Uint8)(((p >> 5) & 63) << 2 | ((p >> 9) & 3)),
                                       (Uint8)((p & 31) << 3 | ((p >> 2) & 7)));
        _lutFormat = _pFrame->format->format;
    }
    for (int y = 0; y < nHeight; ++y)
    {
        const FxU16* src =
            pPixels + (size_t)(nOrigin == GR_ORIGIN_LOWER_LEFT ? nHeight - 1 - y : y) * nStride;
        uint32_t* dst = (uint32_t*)((uint8_t*)_pFrame->pixels + (size_t)y * _pFrame->pitch);
        for (int x = 0; x < nWidth; ++x)
            dst[x] = _aToWindow[src[x]];
    }
    return 0;
}

void present_WindowShow(const FxU16* pPixels, int nWidth, int nHeight, int nStride, int nOrigin)
{
    SDL_Surface* pSurface = _pWindow ? SDL_GetWindowSurface(_pWindow) : nullptr;
    if (pSurface && _Convert(pSurface, pPixels, nWidth, nHeight, nStride, nOrigin) == 0)
    {
        const double scale = std::min((double)pSurface->w / nWidth, (double)pSurface->h / nHeight);
        SDL_Rect dst;
        dst.w = std::max(1, (int)(nWidth * scale)), dst.h = std::max(1, (int)(nHeight * scale));
        dst.x = (pSurface->w - dst.w) / 2, dst.y = (pSurface->h - dst.h) / 2;
        SDL_FillRect(pSurface, nullptr, SDL_MapRGB(pSurface->format, 0, 0, 0));
        SDL_BlitScaled(_pFrame, nullptr, pSurface, &dst);
        SDL_UpdateWindowSurface(_pWindow);
    }
    SDL_Event event;
    while (SDL_PollEvent(&event))
        if (event.type == SDL_QUIT || present_InputEvent(&event))
            plat_RequestPowerOff();
    present_InputStep();
}

int present_WindowPixel(int x, int y, uint32_t* pRgb)
{
    SDL_Surface* pSurface = _pWindow ? SDL_GetWindowSurface(_pWindow) : nullptr;
    if (!pSurface || x < 0 || y < 0 || x >= pSurface->w || y >= pSurface->h)
        return -1;
    SDL_LockSurface(pSurface);
    const uint8_t* row = (const uint8_t*)pSurface->pixels + (size_t)y * pSurface->pitch;
    uint32_t pixel = 0;
    memcpy(&pixel, row + x * pSurface->format->BytesPerPixel, pSurface->format->BytesPerPixel);
    SDL_UnlockSurface(pSurface);
    Uint8 r, g, b;
    SDL_GetRGB(pixel, pSurface->format, &r, &g, &b);
    *pRgb = (uint32_t)r << 16 | (uint32_t)g << 8 | b;
    return 0;
}

SDL_Window* present_Window(void)
{
    return _pWindow;
}
