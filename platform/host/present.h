// The presenter, which shows the cabinet's frames to a person and takes their input.
//
// How a person sees and drives the cabinet: the 3D board's frames in a window (or headless, as PNG shots)
// and the window's keyboard and joysticks on the simulated I/O board.
#pragma once

#include <cstdint>

// Starts showing the 3D board's frames. bHeadless 0 opens a window (the front buffer scaled to fit, its
// aspect kept) that also reads the keyboard and joysticks; it needs a display. With a shots folder (NULL
// or "" for none; created when missing) frames are written there as frame-NNNNNN.png, N counting the
// frames shown from 1: every nShotEvery-th frame, and the last one when the presenter closes (with
// nShotEvery 0 only that). A presenter open before is closed first. Returns 0, or -1 when the window or the
// folder cannot be made (nothing is presented then).
int plat_PresenterOpen(int bHeadless, const char* pszShotsDir, long nShotEvery);
// Headless with a shot every Nth frame: bOn has the board fill only the frames written as pictures (the
// others are drawn without pixels, and no last frame is kept for the close), so that a run measured or
// checked by its pictures does not pay for frames nobody sees; a read of the buffers in a frame not filled
// sees the last one filled. Off (as opened): every frame is filled.
void plat_PresenterDrawShotsOnly(int bOn);
// Writes the last frame when that was asked for, closes the window and stops presenting. Any thread.
void plat_PresenterClose(void);
// The file of the last picture written since the presenter opened; "" when none was.
const char* plat_PresenterLastShot(void);
// Frames shown since the presenter opened.
long plat_PresenterFrames(void);
// The window's controls, one line per key or button ("  key   what it does"), for --help and the README.
const char* plat_PresenterKeyHelp(void);
// The colour (0x00RRGGBB) the window shows at (x, y) from its top-left corner; -1 when no window is open or
// the point lies outside it.
int plat_PresenterWindowPixel(int x, int y, uint32_t* pRgb);

// Where the window's controls go: the simulated I/O board (platform/hw/iob.h) unless replaced.
typedef struct PlatInputSink_s
{
    void (*pfnPress)(uint32_t bits);   // close switches: bits of the button word, switch byte 0 in bits 0-7
    void (*pfnRelease)(uint32_t bits); // open them again
    void (*pfnSetAnalog)(int channel, int value); // 0 wheel (0 full left), 1 gas, 2 brake; 0..255
    void (*pfnInsertCoin)(int slot);
} PlatInputSink_t;
// Sends the controls to pSink from now on; NULL: back to the I/O board.
void plat_InputSetSink(const PlatInputSink_t* pSink);
// Where the wheel's motor holds a wheel the keys let go of: 1 with the way to there (*pfPull, a fraction of
// the wheel's travel, negative to the left) and the place itself (*pfDetent, 0 full left to 1 full right),
// or 0 when the motor holds it nowhere.
typedef int (*PlatWheelHold_t)(float* pfPull, float* pfDetent);
// Asks pfnHold every frame; a held wheel turns there when no steering key turns it. Held, each press of a
// steering key turns the wheel, a quarter as fast as free, on until the motor holds it at another place (the
// next choice across the detents), however short the press; a key kept down a while longer turns it on across
// the choices. NULL: the motor never holds it (the default), and a wheel let go springs back to its centre.
void plat_InputSetWheelHold(PlatWheelHold_t pfnHold);
