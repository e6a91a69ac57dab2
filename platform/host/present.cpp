// The presenter of the 3D board's frames: a window or none, and PNG shots of every Nth frame or the last.
#include "platform/host/present.h"
#include "platform/host/present_internal.h"

#include "platform/glide/glidesim.h"

#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

static struct _Presenter_s
{
    std::mutex lock;
    int bOpen = 0, bWindow = 0;
    int bShotsOnly = 0; // only the frames written are filled
    std::string shotsDir;
    long nShotEvery = 0;
    long nFrames = 0;  // frames shown
    long nSwapped = 0; // frames swapped: a frame is shown once the board has drawn it, perhaps after the swap
    std::vector<FxU16>
        last; // the last frame when it is not written yet, rows top first, for the shot at close
    int lastWidth = 0, lastHeight = 0;
    std::string lastShot; // the file of the last picture written
} _presenter;

static void _WriteShot(const FxU16* pPixels, int nWidth, int nHeight, int nStride, int nOrigin)
{
    char name[32];
    snprintf(name, sizeof(name), "/frame-%06ld.png", _presenter.nFrames);
    const std::string path = _presenter.shotsDir + name;
    if (glidesim_WritePngFrame(path.c_str(), pPixels, nWidth, nHeight, nStride, nOrigin) != 0)
        fprintf(stderr, "presenter: cannot write %s\n", path.c_str());
    else
        _presenter.lastShot = path;
}

// Whether the frame shown as number n is written as a picture at the cadence.
static bool _ShotDue(long n)
{
    return !_presenter.shotsDir.empty() && _presenter.nShotEvery > 0 && n % _presenter.nShotEvery == 0;
}

// Whether only the frames written are filled: headless, with a cadence.
static bool _ShotsOnly(void)
{
    return _presenter.bShotsOnly && !_presenter.bWindow && _presenter.nShotEvery > 0;
}

// The board fills the next frame unless only the pictures are drawn and it is not one of them.
static void _FillNextFrame(void)
{
    glidesim_SetFill(!_ShotsOnly() || _ShotDue(_presenter.nSwapped + 1));
}

// At every swap, before the next frame's first triangle: whether that frame is filled.
static void _Swapped(void)
{
    std::lock_guard<std::mutex> guard(_presenter.lock);
    if (!_presenter.bOpen)
        return;
    ++_presenter.nSwapped;
    _FillNextFrame();
}

static void _Present(const FxU16* pPixels, int nWidth, int nHeight, int nStride, int nOrigin)
{
    std::lock_guard<std::mutex> guard(_presenter.lock);
    if (!_presenter.bOpen)
        return;
    ++_presenter.nFrames;
    const bool filled = !_ShotsOnly() || _ShotDue(_presenter.nFrames);
    if (_ShotDue(_presenter.nFrames))
    {
        _WriteShot(pPixels, nWidth, nHeight, nStride, nOrigin);
        _presenter.last.clear();
    }
    else if (!_presenter.shotsDir.empty() && filled)
    {
        // Kept for the shot at close: a run ends with its last frame written.
        _presenter.last.resize((size_t)nWidth * nHeight);
        for (int y = 0; y < nHeight; ++y)
        {
            const FxU16* src =
                pPixels + (size_t)(nOrigin == GR_ORIGIN_LOWER_LEFT ? nHeight - 1 - y : y) * nStride;
            std::copy(src, src + nWidth, _presenter.last.begin() + (ptrdiff_t)y * nWidth);
        }
        _presenter.lastWidth = nWidth, _presenter.lastHeight = nHeight;
    }
    if (_presenter.bWindow)
        present_WindowShow(pPixels, nWidth, nHeight, nStride, nOrigin);
}

int plat_PresenterOpen(int bHeadless, const char* pszShotsDir, long nShotEvery)
{
    plat_PresenterClose();
    std::lock_guard<std::mutex> guard(_presenter.lock);
    const std::string dir = pszShotsDir ? pszShotsDir : "";
    if (!dir.empty())
    {
        std::error_code error;
        std::filesystem::create_directories(dir, error);
        if (!std::filesystem::is_directory(dir, error))
            return -1;
    }
    if (!bHeadless && present_WindowOpen() != 0)
        return -1;
    _presenter.bOpen = 1, _presenter.bWindow = !bHeadless;
    _presenter.shotsDir = dir;
    _presenter.nShotEvery = nShotEvery > 0 ? nShotEvery : 0;
    _presenter.nFrames = _presenter.nSwapped = 0;
    _presenter.bShotsOnly = 0;
    _presenter.last.clear();
    _presenter.lastShot.clear();
    present_InputReset();
    glidesim_SetFill(1);
    glidesim_SetPresenter(_Present);
    glidesim_SetSwapHook(_Swapped);
    return 0;
}

void plat_PresenterDrawShotsOnly(int bOn)
{
    std::lock_guard<std::mutex> guard(_presenter.lock);
    _presenter.bShotsOnly = bOn != 0;
    _FillNextFrame();
}

void plat_PresenterClose(void)
{
    glidesim_FinishFrames(); // the frame swapped last shown, once the drawing threads have drawn it
    std::lock_guard<std::mutex> guard(_presenter.lock);
    if (!_presenter.bOpen)
        return;
    // The game thread may still be drawing (a power-off stops it where it is): the board is left alone,
    // and its later frames find the presenter closed.
    if (!_presenter.last.empty())
        _WriteShot(_presenter.last.data(), _presenter.lastWidth, _presenter.lastHeight, _presenter.lastWidth,
                   GR_ORIGIN_UPPER_LEFT);
    _presenter.last.clear();
    if (_presenter.bWindow)
    {
        present_InputReset();
        present_WindowClose();
    }
    _presenter.bOpen = _presenter.bWindow = 0;
}

const char* plat_PresenterLastShot(void)
{
    std::lock_guard<std::mutex> guard(_presenter.lock);
    return _presenter.lastShot.c_str();
}

long plat_PresenterFrames(void)
{
    std::lock_guard<std::mutex> guard(_presenter.lock);
    return _presenter.nFrames;
}

const char* plat_PresenterKeyHelp(void)
{
    return present_InputHelp();
}

int plat_PresenterWindowPixel(int x, int y, uint32_t* pRgb)
{
    std::lock_guard<std::mutex> guard(_presenter.lock);
    return _presenter.bWindow ? present_WindowPixel(x, y, pRgb) : -1;
}
