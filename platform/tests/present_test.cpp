// Tests of the presenter without a display: picture shots and input mapping.
//
// The presenter without a display: PNG shots of every Nth frame or of the last, and the window's keys and
// controller mapped onto the I/O board's inputs (fed as SDL events, no window needed).
#include "platform/host/keys.h"
#include "testsupport/lowtest.h"
#include "platform/host/present.h"
#include "platform/host/present_internal.h"

#include "platform/glide/glidesim.h"
#include "testsupport/temproot.h"

#include <gtest/gtest.h>
#include <png.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace
{

// The centre pixel and the bottom-left pixel (top row first) of a PNG, as 0xRRGGBB; -1 when unreadable.
struct PngPixels
{
    long centre = -1, bottomLeft = -1;
};
PngPixels ReadPng(const std::string& path)
{
    PngPixels out;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f)
        return out;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (!setjmp(png_jmpbuf(png)))
    {
        png_init_io(png, f);
        png_read_info(png, info);
        const int width = (int)png_get_image_width(png, info), height = (int)png_get_image_height(png, info);
        std::vector<png_byte> row(png_get_rowbytes(png, info));
        for (int y = 0; y < height; ++y)
        {
            png_read_row(png, row.data(), nullptr);
            auto at = [&](int x)
            { return (long)row[3 * x] << 16 | (long)row[3 * x + 1] << 8 | row[3 * x + 2]; };
            if (y == height / 2)
                out.centre = at(width / 2);
            if (y == height - 1)
                out.bottomLeft = at(0);
        }
    }
    png_destroy_read_struct(&png, &info, nullptr);
    fclose(f);
    return out;
}

// An 8-bit grey as the 565 frame holds it and a PNG shows it (the top bits repeated below).
long Grey565(int v)
{
    const int r = (v >> 3) << 3 | v >> 5, g = (v >> 2) << 2 | v >> 6;
    return (long)r << 16 | (long)g << 8 | r;
}

class PresenterShots : public LowTest
{
  protected:
    void SetUp() override
    {
        glidesim_Reset();
        grGlideInit();
        ASSERT_TRUE(grSstWinOpen(0, GR_RESOLUTION_512x384, GR_REFRESH_60Hz, GR_COLORFORMAT_ARGB,
                                 GR_ORIGIN_LOWER_LEFT, 2, 1));
        grDitherMode(GR_DITHER_DISABLE);
        shots = root.path() + "/shots/run1";
    }
    void TearDown() override
    {
        plat_PresenterClose();
        glidesim_Reset();
    }
    // Frame n: the screen in grey level 40 n, a red pixel at the bottom-left.
    static void ShowFrame(int n)
    {
        grClipWindow(0, 0, 512, 400);
        const FxU32 grey = (FxU32)(40 * n) * 0x010101u;
        grBufferClear(0xFF000000u | grey, 0, 0xFFFF);
        grClipWindow(0, 0, 1, 1);
        grBufferClear(0xFFFF0000u, 0, 0xFFFF);
        grBufferSwap(0);
    }
    std::string Shot(int n) const
    {
        char name[32];
        snprintf(name, sizeof(name), "/frame-%06d.png", n);
        return shots + name;
    }
    TempRoot root;
    std::string shots;
};

TEST_F(PresenterShots, EveryNthFrameAndTheLastAreWrittenTopRowFirst)
{
    ASSERT_EQ(0, plat_PresenterOpen(1, shots.c_str(), 2));
    for (int n = 1; n <= 5; ++n)
        ShowFrame(n);
    EXPECT_EQ(5, plat_PresenterFrames());
    plat_PresenterClose();
    for (int n = 1; n <= 5; ++n)
        EXPECT_EQ(n % 2 == 0 || n == 5, std::filesystem::exists(Shot(n))) << "frame " << n << ", 5 the last";
    EXPECT_EQ(Shot(5), plat_PresenterLastShot());
    const PngPixels p = ReadPng(Shot(4));
    EXPECT_EQ(Grey565(160), p.centre);
    EXPECT_EQ(0xFF0000, p.bottomLeft);
}

TEST_F(PresenterShots, TheLastFrameIsWrittenWhenThePresenterCloses)
{
    ASSERT_EQ(0, plat_PresenterOpen(1, shots.c_str(), 0));
    for (int n = 1; n <= 3; ++n)
        ShowFrame(n);
    EXPECT_FALSE(std::filesystem::exists(Shot(3)));
    ShowFrame(4);
    plat_PresenterClose();
    EXPECT_FALSE(std::filesystem::exists(Shot(3)));
    EXPECT_EQ(Shot(4), plat_PresenterLastShot());
    const PngPixels p = ReadPng(Shot(4));
    EXPECT_EQ(Grey565(160), p.centre);
    EXPECT_EQ(0xFF0000, p.bottomLeft);

    // Closed, the board's frames go nowhere; a folder that cannot be made fails the open.
    ShowFrame(5);
    EXPECT_FALSE(std::filesystem::exists(Shot(5)));
    const std::string file = root.path() + "/a-file";
    fclose(fopen(file.c_str(), "w"));
    EXPECT_EQ(-1, plat_PresenterOpen(1, (file + "/shots").c_str(), 0));
}

// A power-off closes the presenter while the game thread is still drawing: the drawing goes on untouched
// (nothing flushes or switches the board under it) and the frame shown last before the close is written.
TEST_F(PresenterShots, ClosingWhileAnotherThreadDrawsLeavesItsDrawingAlone)
{
    ASSERT_EQ(0, plat_PresenterOpen(1, shots.c_str(), 0));
    plat_PresenterDrawShotsOnly(1);
    glidesim_SetDrawThreads(4);
    grColorCombine(GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_NONE, GR_COMBINE_LOCAL_ITERATED,
                   GR_COMBINE_OTHER_NONE, FXFALSE);
    std::atomic<bool> stop{false};
    std::atomic<int> drawn{0};
    std::thread game(
        [&]
        {
            for (int n = 1; !stop; n = n % 6 + 1, ++drawn)
            {
                grClipWindow(0, 0, 512, 384);
                for (int k = 0; k < 40; ++k)
                {
                    GrVertex a = {}, b = {}, c = {};
                    a.x = 0, a.y = (float)k, b.x = 511, b.y = 100.0f + k, c.x = (float)(k * 12), c.y = 383;
                    a.oow = b.oow = c.oow = 1;
                    a.r = 255, b.g = 255, c.b = (float)(n * 40);
                    grDrawTriangle(&a, &b, &c);
                }
                ShowFrame(n);
            }
        });
    while (drawn < 20)
        std::this_thread::yield();
    plat_PresenterClose();
    const long shown = plat_PresenterFrames();
    const int atClose = drawn;
    while (drawn < atClose + 20)
        std::this_thread::yield();
    stop = true;
    game.join();
    EXPECT_EQ(shown, plat_PresenterFrames()) << "frames after the close go nowhere";
    EXPECT_FALSE(std::string(plat_PresenterLastShot()).empty());
}

// Records what the controls send to the I/O board.
std::vector<std::string> Sent;
void _Press(uint32_t bits)
{
    Sent.push_back("press " + std::to_string(bits));
}
void _Release(uint32_t bits)
{
    Sent.push_back("release " + std::to_string(bits));
}
void _Analog(int channel, int value)
{
    Sent.push_back("analog " + std::to_string(channel) + " " + std::to_string(value));
}
void _Coin(int slot)
{
    Sent.push_back("coin " + std::to_string(slot));
}

class PresenterControls : public LowTest
{
  protected:
    void SetUp() override
    {
        const PlatInputSink_t sink = {_Press, _Release, _Analog, _Coin};
        plat_InputSetSink(&sink);
        present_InputReset();
        present_InputStep(); // the resting wheel and pedals
        Sent.clear();
    }
    void TearDown() override
    {
        present_InputReset();
        plat_InputSetSink(nullptr);
        plat_InputSetWheelHold(nullptr);
    }
    static int Key(SDL_Keycode key, bool down, bool repeat = false)
    {
        SDL_Event e = {};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.keysym.sym = key;
        e.key.repeat = repeat;
        return present_InputEvent(&e);
    }
    static void Button(SDL_GameControllerButton button, bool down)
    {
        SDL_Event e = {};
        e.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
        e.cbutton.button = (Uint8)button;
        present_InputEvent(&e);
    }
    static void Axis(SDL_GameControllerAxis axis, int value)
    {
        SDL_Event e = {};
        e.type = SDL_CONTROLLERAXISMOTION;
        e.caxis.axis = (Uint8)axis;
        e.caxis.value = (Sint16)value;
        present_InputEvent(&e);
    }
    // What one frame sends.
    static std::vector<std::string> Step()
    {
        Sent.clear();
        present_InputStep();
        return Sent;
    }
};

using Calls = std::vector<std::string>;

TEST_F(PresenterControls, KeysHoldTheCabinetSwitchesAndDropCoins)
{
    struct Case
    {
        SDL_Keycode key;
        Calls down, up;
    } cases[] = {
        {SDLK_RETURN, {"press 2048"}, {"release 2048"}},
        {SDLK_SPACE, {"press 4096"}, {"release 4096"}},
        {SDLK_1, {"press 256"}, {"release 256"}},
        {SDLK_2, {"press 512"}, {"release 512"}},
        {SDLK_3, {"press 1024"}, {"release 1024"}},
        {SDLK_F1, {"press 16"}, {"release 16"}},
        {SDLK_F2, {"press 128"}, {"release 128"}},
        {SDLK_MINUS, {"press 32"}, {"release 32"}},
        {SDLK_EQUALS, {"press 64"}, {"release 64"}},
        {SDLK_5, {"coin 0"}, {}},
        {SDLK_9, {"coin 4"}, {}},
        {SDLK_q, {}, {}},
    };
    for (const Case& c : cases)
    {
        Sent.clear();
        EXPECT_EQ(0, Key(c.key, true));
        Key(c.key, true, true); // the key's auto-repeat changes nothing
        present_InputStep();
        EXPECT_EQ(c.down, Sent) << SDL_GetKeyName(c.key);
        Key(c.key, false);
        EXPECT_EQ(c.up, Step()) << SDL_GetKeyName(c.key);
    }
    EXPECT_EQ(1, Key(SDLK_ESCAPE, true)); // asks for the power-off
}

TEST_F(PresenterControls, WhileTheKeySourceIsOpenKeysGoThereAsDosCodes)
{
    plat_KeysOpen();
    const struct
    {
        SDL_Keycode key;
        std::vector<int> codes;
    } cases[] = {
        {SDLK_ESCAPE, {27}},       {SDLK_RETURN, {13}},           {SDLK_t, {'t'}},
        {SDLK_1, {'1'}},           {SDLK_F1, {0xE0, 0x3B}},       {SDLK_F10, {0xE0, 0x44}},
        {SDLK_F11, {0xE0, 0x85}},  {SDLK_F12, {0xE0, 0x86}},      {SDLK_UP, {0xE0, 0x48}},
        {SDLK_DOWN, {0xE0, 0x50}}, {SDLK_PAGEDOWN, {0xE0, 0x51}}, {SDLK_LSHIFT, {}},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(0, Key(c.key, true)) << SDL_GetKeyName(c.key); // Escape does not power off now
        Key(c.key, false);
        std::vector<int> codes;
        while (plat_KeysHit())
            codes.push_back(plat_KeysGet());
        EXPECT_EQ(c.codes, codes) << SDL_GetKeyName(c.key);
        EXPECT_TRUE(Step().empty()) << SDL_GetKeyName(c.key); // nothing reaches the board
    }
    plat_KeysClose();
    EXPECT_EQ(0, Key(SDLK_RETURN, true));
    EXPECT_FALSE(plat_KeysHit());
    EXPECT_EQ(Calls{"press 2048"}, Step());
    Key(SDLK_RETURN, false);
    EXPECT_EQ(1, Key(SDLK_ESCAPE, true));
}

TEST_F(PresenterControls, KeysMoveTheWheelAndPedalsOverAFewFrames)
{
    Key(SDLK_LEFT, true);
    Key(SDLK_UP, true);
    EXPECT_EQ((Calls{"analog 0 96", "analog 1 64"}), Step());
    EXPECT_EQ((Calls{"analog 0 64", "analog 1 128"}), Step());
    EXPECT_EQ((Calls{"analog 0 32", "analog 1 192"}), Step());
    EXPECT_EQ((Calls{"analog 0 0", "analog 1 255"}), Step());
    EXPECT_EQ(Calls{}, Step()); // held at the ends
    Key(SDLK_LEFT, false);
    Key(SDLK_RIGHT, true);
    Key(SDLK_UP, false);
    Key(SDLK_DOWN, true);
    for (int frame = 0; frame < 7; ++frame)
        Step();
    EXPECT_EQ((Calls{"analog 0 255"}), Step()); // right lock after eight frames
    Key(SDLK_RIGHT, false);
    Key(SDLK_DOWN, false);
    for (int frame = 0; frame < 3; ++frame)
        Step();
    EXPECT_EQ((Calls{"analog 0 128", "analog 2 0"}), Step());
}

TEST_F(PresenterControls, AControllerSteersAndSharesSwitchesWithTheKeyboard)
{
    Axis(SDL_CONTROLLER_AXIS_LEFTX, -32768);
    Axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
    Axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 16384);
    EXPECT_EQ((Calls{"analog 0 0", "analog 1 255", "analog 2 128"}), Step());
    Axis(SDL_CONTROLLER_AXIS_LEFTX, 0);
    EXPECT_EQ((Calls{"analog 0 128"}), Step());

    // Start held by both: pressed once, released when the last lets go.
    Button(SDL_CONTROLLER_BUTTON_A, true);
    Key(SDLK_RETURN, true);
    EXPECT_EQ((Calls{"press 2048"}), Step());
    Button(SDL_CONTROLLER_BUTTON_A, false);
    EXPECT_EQ(Calls{}, Step());
    Key(SDLK_RETURN, false);
    EXPECT_EQ((Calls{"release 2048"}), Step());
    Sent.clear();
    Button(SDL_CONTROLLER_BUTTON_BACK, true); // a coin at once
    EXPECT_EQ((Calls{"coin 0"}), Sent);
    Button(SDL_CONTROLLER_BUTTON_GUIDE, true);
    EXPECT_EQ((Calls{"press 128"}), Step());
}

TEST_F(PresenterControls, TheGearLeverStaysWhereKeysAndTheControllerPutIt)
{
    // At rest the lever stands in position 1 (switch 0x2000), as the cabinet's stands in a gear.
    present_InputReset();
    EXPECT_EQ((Calls{"analog 0 128", "analog 1 0", "analog 2 0", "press 8192"}), Step());
    const struct
    {
        bool bKey;
        int nWhich; // a key, or a controller button
        Calls moved;
    } moves[] = {
        {true, SDLK_d, {"press 32768", "release 8192"}},  // to 3
        {true, SDLK_d, {}},                               // already there
        {true, SDLK_s, {"press 16384", "release 32768"}}, // to 2
        {true, SDLK_a, {"press 8192", "release 16384"}},  // to 1
        {false, SDL_CONTROLLER_BUTTON_DPAD_LEFT, {}},     // no lower position
        {false, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, {"press 16384", "release 8192"}},
        {false, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, {"press 32768", "release 16384"}},
        {false, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, {}}, // no higher position
        {false, SDL_CONTROLLER_BUTTON_DPAD_LEFT, {"press 16384", "release 32768"}},
    };
    for (const auto& m : moves)
    {
        if (m.bKey)
            Key(m.nWhich, true);
        else
            Button((SDL_GameControllerButton)m.nWhich, true);
        EXPECT_EQ(m.moved, Step()) << m.nWhich;
        if (m.bKey)
            Key(m.nWhich, false);
        else
            Button((SDL_GameControllerButton)m.nWhich, false);
        EXPECT_EQ(Calls{}, Step()) << "released, the lever stays: " << m.nWhich;
    }
}

// A motor that holds the wheel at analog value PresenterHoldAt, as the game's servo does at a detent; the
// wheel as the game reads it is the value last sent.
int PresenterHoldAt = -1, PresenterWheelSent = 128;
int _PresenterHold(float* pfPull, float* pfDetent)
{
    if (PresenterHoldAt < 0)
        return 0;
    *pfPull = (float)(PresenterHoldAt - PresenterWheelSent) / 256.0f;
    *pfDetent = (float)PresenterHoldAt / 256.0f;
    return 1;
}

TEST_F(PresenterControls, AWheelLetGoRestsWhereItsMotorHoldsIt)
{
    plat_InputSetWheelHold(_PresenterHold);
    auto wheel = []
    {
        for (const std::string& c : Step())
            if (c.rfind("analog 0 ", 0) == 0)
                PresenterWheelSent = std::stoi(c.substr(9));
        return PresenterWheelSent;
    };
    // Held by the motor, a key turns the wheel 8 a frame; let go, it turns to where the motor holds it (the
    // servo moves its hold as the wheel passes the detents) and stays.
    PresenterHoldAt = 128;
    Key(SDLK_RIGHT, true);
    for (int want : {136, 144, 152, 160})
        EXPECT_EQ(want, wheel());
    Key(SDLK_RIGHT, false);
    PresenterHoldAt = 170; // the detent of the choice the wheel reached
    for (int i = 0; i < 12; i++)
        wheel();
    EXPECT_NEAR(170, PresenterWheelSent, 1);
    for (int i = 0; i < 5; i++)
        wheel();
    EXPECT_NEAR(170, PresenterWheelSent, 1) << "it stays";
    // The motor lets go (a race): the wheel springs back to its centre, and keys turn it at full speed.
    PresenterHoldAt = -1;
    for (int i = 0; i < 3; i++)
        wheel();
    EXPECT_EQ(128, PresenterWheelSent);
    Key(SDLK_LEFT, true);
    EXPECT_EQ(96, wheel());
    Key(SDLK_LEFT, false);
}

TEST(PresenterWindow, OpensAtTheLargestWholeMultipleOfTheBoardThatFits)
{
    const struct
    {
        int dw, dh, w, h;
    } cases[] = {
        {1024, 768, 512, 400},    {1024, 800, 1024, 800}, {1920, 1080, 1024, 800}, {2560, 1400, 1536, 1200},
        {3840, 2160, 2560, 2000}, {400, 300, 512, 400}, // smaller than the board: the board's own size
    };
    for (const auto& c : cases)
    {
        int w = 0, h = 0;
        present_WindowSize(c.dw, c.dh, &w, &h);
        EXPECT_EQ(c.w, w) << c.dw << "x" << c.dh;
        EXPECT_EQ(c.h, h) << c.dw << "x" << c.dh;
    }
}

TEST(PresenterHelp, ListsEveryControl)
{
    const std::string help = plat_PresenterKeyHelp();
    for (const char* line : {"  Left",    "steer left",
                             "  Enter",   "start button",
                             "  Space",   "nitro button",
                             "  5",       "coin in slot 1",
                             "  F2",      "test switch (operator menus)",
                             "  F1",      "service credit switch",
                             "  -",       "volume down",
                             "  Escape",  "pad left stick",
                             "  A",       "gear lever to 1",
                             "  D",       "gear lever to 3",
                             "pad right", "gear lever up a position"})
        EXPECT_NE(std::string::npos, help.find(line)) << line;
}

} // namespace
