// Tests of the developer slider facility: keys, limits, registration, the overlay and its painter.
#include "gamecore/framework/gameslid.h"
#include "testsupport/lowtest.h"
#include "menus/slider.h"
#include "platform/glide/glidesim.h"
#include "platform/host/keys.h"
#include "textlib/textlib.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <vector>

namespace
{

char g_szFormat[] = "%d";
char g_szFloatFormat[] = "%.2f";

class SliderTest : public LowTest
{
  protected:
    void SetUp() override
    {
        glidesim_Reset();
        textlib_glide_tnt_ModuleOpen();
        plat_KeysClose();
        // Emptied before slider_Init, so that hooks found afterwards can only come from that call.
        Gameslid_Hooks = GameslidHooks_t{};
        ASSERT_EQ(0, slider_Init());
    }
    void TearDown() override
    {
        // Comes before textlib_UnInit, since it still has to turn the overlay mode of textlib off.
        slider_UnInit();
        slider_ResetAll(0);
        plat_KeysClose();
        textlib_UnInit();
        glidesim_Reset();
    }
    // Queues the keys (codes above 0xFF as 0xE0 and the scan code) and runs one slider_Work.
    static int Keys(std::vector<int> keys)
    {
        // The low byte is the code itself, and the second argument tells whether it is an extended
        // key.
        for (int k : keys)
            plat_KeysPush(k & 0xFF, k > 0xFF);
        // One call handles all the waiting keys and returns the last of them, or 0 when there was
        // none.
        return slider_Work();
    }
};

TEST_F(SliderTest, CursorKeysWrapAndPageKeysJumpToTheEnds)
{
    struct Case
    {
        std::vector<int> keys;
        // The index, from 0 to 3, of the slider that should be highlighted once the keys are
        // handled.
        int nHighlighted;
    };
    const Case cases[] = {
        {{}, 0},
        {{SLIDER_KEY_UP}, 3},
        {{SLIDER_KEY_DOWN}, 1},
        {{SLIDER_KEY_PAGE_DOWN}, 3},
        {{SLIDER_KEY_PAGE_DOWN, SLIDER_KEY_DOWN}, 0},
        {{SLIDER_KEY_DOWN, SLIDER_KEY_DOWN, SLIDER_KEY_PAGE_UP}, 0},
        {{SLIDER_KEY_UP, SLIDER_KEY_UP}, 2},
    };
    for (const Case& c : cases)
    {
        int a[4] = {};
        slider_ResetAll(1);
        for (int& v : a)
            ASSERT_EQ(0, slider_AddInt(&v, g_szFormat, 0, 100, 1));
        std::vector<int> keys = c.keys;
        // The highlight is read indirectly: a final step to the right raises only the highlighted
        // value from 0 to 1. Two UP keys, for example, go from 0 to 3 and then 2, so a[2] becomes
        // 1.
        keys.push_back(SLIDER_KEY_RIGHT);
        EXPECT_EQ(SLIDER_KEY_RIGHT, Keys(keys));
        for (int i = 0; i < 4; i++)
            EXPECT_EQ(i == c.nHighlighted ? 1 : 0, a[i])
                << "slider " << i << " after " << c.keys.size() << " keys";
    }
}

TEST_F(SliderTest, ValuesMoveInStepsWithinTheirLimits)
{
    struct Case
    {
        int nType; // 0 int, 1 float, 2 byte
        float fStart, fMin, fMax, fStep;
        int nKey;
        float fExpected;
    };
    // The limits are applied after the step and not before: 7 - 3 = 4 is within -5 to 5 and stays,
    // whereas limiting 7 to 5 first would give 2. With CTRL ten steps are taken at once, so -4 -
    // 30 ends at the minimum of -5.
    const Case cases[] = {
        {2, 250, 0, 255, 10, SLIDER_KEY_RIGHT, 255},        // byte over its max stops at it
        {2, 5, 0, 255, 10, SLIDER_KEY_LEFT, 0},             // byte below 0 goes to its min
        {2, 200, 0, 255, 1, SLIDER_KEY_CTRL_RIGHT, 210},    // ten steps
        {2, 100, 0, 255, 1, SLIDER_KEY_CTRL_LEFT, 90},      //
        {0, 7, -5, 5, 3, SLIDER_KEY_LEFT, 4},               // an int outside its limits is clamped on change
        {0, -4, -5, 5, 3, SLIDER_KEY_CTRL_LEFT, -5},        //
        {0, 3, -5, 5, 3, SLIDER_KEY_CTRL_RIGHT, 5},         //
        {1, 1, 0, 1, 0.25f, SLIDER_KEY_RIGHT, 1},           // a float at its max stays there
        {1, 0.5f, 0, 1, 0.25f, SLIDER_KEY_LEFT, 0.25f},     //
        {1, NAN, -1, 1, 0.25f, SLIDER_KEY_RIGHT, -1},       // not a number becomes the min
        {1, -0.5f, -1, 1, 0.25f, SLIDER_KEY_CTRL_LEFT, -1}, //
    };
    for (const Case& c : cases)
    {
        slider_ResetAll(1);
        // Only the slider's own type is converted: a float case may start at NaN.
        int n = c.nType == 0 ? (int)c.fStart : 0;
        float f = c.fStart;
        // Goes through unsigned char, since 250 and 200 do not fit a signed char. The result is
        // read back the same way below.
        char b = c.nType == 2 ? (char)(unsigned char)(int)c.fStart : 0;
        if (c.nType == 0)
            slider_AddInt(&n, g_szFormat, (int)c.fMin, (int)c.fMax, (int)c.fStep);
        else if (c.nType == 1)
            slider_AddFloat(&f, g_szFloatFormat, c.fMin, c.fMax, c.fStep);
        else
            slider_AddChar(&b, g_szFormat, (int)c.fMin, (int)c.fMax, (int)c.fStep);
        Keys({c.nKey});
        const float got = c.nType == 0 ? (float)n : c.nType == 1 ? f : (float)(unsigned char)b;
        EXPECT_FLOAT_EQ(c.fExpected, got) << "type " << c.nType << " from " << c.fStart << " key " << c.nKey;
    }
}

TEST_F(SliderTest, AWholeValueNearTheLimitsOfAnIntDoesNotOverflow)
{
    slider_ResetAll(0);
    // Ten steps of 1000 would go far past INT_MAX, so the sum must be limited without first being
    // formed in an int.
    int n = INT_MAX - 5;
    slider_AddInt(&n, g_szFormat, INT_MIN, INT_MAX, 1000);
    Keys({SLIDER_KEY_CTRL_RIGHT});
    EXPECT_EQ(INT_MAX, n);
    // The slider holds the address of n, so a value written here directly is what the next key
    // starts from.
    n = INT_MIN + 5;
    Keys({SLIDER_KEY_CTRL_LEFT});
    EXPECT_EQ(INT_MIN, n);
}

TEST_F(SliderTest, TheFortyFirstSliderIsRefused)
{
    // One element more than can be registered, so that the refused slider has a variable that must
    // stay 0.
    int a[SLIDER_MAX + 1] = {};
    for (int i = 0; i < SLIDER_MAX; i++)
        ASSERT_EQ(0, slider_AddInt(&a[i], g_szFormat, 0, 10, 1));
    EXPECT_EQ(1, slider_AddInt(&a[SLIDER_MAX], g_szFormat, 0, 10, 1));
    Keys({SLIDER_KEY_PAGE_DOWN, SLIDER_KEY_RIGHT});
    EXPECT_EQ(1, a[SLIDER_MAX - 1]) << "the last registered slider is the 40th";
    EXPECT_EQ(0, a[SLIDER_MAX]);
}

TEST_F(SliderTest, BlankTogglesTheOverlayAndHiddenSlidersStillChange)
{
    int n = 0;
    slider_AddInt(&n, g_szFormat, 0, 10, 1);
    // The overlay starts hidden, yet the key on the next line still changes the value.
    EXPECT_EQ(0, slider_IsActive());
    EXPECT_EQ(SLIDER_KEY_RIGHT, Keys({SLIDER_KEY_RIGHT}));
    EXPECT_EQ(1, n);
    Keys({SLIDER_KEY_TOGGLE});
    EXPECT_EQ(1, slider_IsActive());
    Keys({SLIDER_KEY_TOGGLE, 'x'});
    EXPECT_EQ(0, slider_IsActive());
    EXPECT_EQ(0, slider_Work()) << "no key waiting";
}

TEST_F(SliderTest, CursorAndValueKeysOnAnEmptyListDoNothing)
{
    // With no sliders the highlight must stay at the first position. If UP or PAGE DOWN moved it,
    // the slider added below would not react to the key.
    EXPECT_EQ(SLIDER_KEY_RIGHT, Keys({SLIDER_KEY_UP, SLIDER_KEY_DOWN, SLIDER_KEY_PAGE_DOWN, SLIDER_KEY_LEFT,
                                      SLIDER_KEY_RIGHT}));
    int n = 0;
    slider_AddInt(&n, g_szFormat, 0, 10, 1);
    Keys({SLIDER_KEY_RIGHT});
    EXPECT_EQ(1, n) << "the first added slider is highlighted";
}

TEST_F(SliderTest, InitFillsTheGamePagesHooks)
{
    // Compares addresses, so each hook has to lead to the slider function itself.
    EXPECT_EQ(slider_ResetAll, Gameslid_Hooks.pfnResetAll);
    EXPECT_EQ(slider_AddChar, Gameslid_Hooks.pfnAddChar);
    EXPECT_EQ(slider_AddFloat, Gameslid_Hooks.pfnAddFloat);
    EXPECT_EQ(slider_SetMessageString, Gameslid_Hooks.pfnSetMessageString);
    EXPECT_EQ(slider_IsActive, Gameslid_Hooks.pfnIsActive);
}

TEST_F(SliderTest, InitTurnsOverlayModeOnAndUnInitTurnsItOff)
{
    // textlib_ModeSet returns the previous setting, so setting the value that is expected reads
    // the mode without changing it.
    EXPECT_EQ(1, textlib_ModeSet(TEXTLIB_MODE_OVERLAY, 1)) << "on after slider_Init";
    // TearDown calls slider_UnInit again after this, so a second call has to be harmless.
    slider_UnInit();
    EXPECT_EQ(0, textlib_ModeSet(TEXTLIB_MODE_OVERLAY, 0));
}

// The overlay's rows and the pixels its painter puts into a cell.
class SliderDrawTest : public SliderTest
{
  protected:
    // Pixels in one line of the buffer: a pixel is 16 bits, so half the number of bytes.
    static const int kStride = TEXTLIB_LINE_BYTES / 2;
    // 16 lines filled with 0x1234, a value that marks pixels the painter has not touched.
    std::vector<unsigned short> pixels = std::vector<unsigned short>(kStride * 16, 0x1234);

    // Paints slider i's cell (column 4 of its row) into a scratch buffer; false when it has no painter.
    bool Paint(int i)
    {
        textlib_cell_t cell = {};
        if (!textlib_glide_CellGet(4, 3 + 2 * i, &cell) || !cell.pCallback)
            return false;
        cell.pCallback(4, 3 + 2 * i, cell.nChar, &pixels[kStride * 4 + 8]);
        return true;
    }
    // Coordinates count from the cell's origin, so x may go down to -8 and y down to -4.
    unsigned short At(int x, int y) const
    {
        return pixels[kStride * (4 + y) + 8 + x];
    }
    // Packs a grey level into 5 bits red, 6 green and 5 blue: 64 gives 8, 16 and 8, which is
    // 0x4208, and 255 gives 0xFFFF.
    static unsigned short Grey(int c)
    {
        return (unsigned short)(((c / 8) << 11) | ((c / 4) << 5) | (c / 8));
    }
};

TEST_F(SliderDrawTest, RowsCarryTheMarkerTheValueAndTheMessage)
{
    int n = 42;
    // 200 is negative in a signed char, so the row shows 200 only if the value is read as
    // unsigned.
    char b = (char)200;
    float f = 0.5f;
    char byteFormat[] = "%3d - Engine";
    char message[] = "Attract";
    // After slider_ResetAll(1) the overlay is showing, so no toggle key is needed before
    // slider_Draw.
    slider_ResetAll(1);
    slider_AddInt(&n, g_szFormat, 0, 100, 1);
    slider_AddChar(&b, byteFormat, 0, 255, 1);
    slider_AddFloat(&f, g_szFloatFormat, 0, 1, 0.1f);
    slider_SetMessageString(message);
    Keys({SLIDER_KEY_DOWN});
    slider_Draw();
    int w = 0, h = 0;
    textlib_DimensionsGet(&w, &h);
    EXPECT_EQ(0, textlib_Get(2, 3));
    EXPECT_EQ('*', textlib_Get(2, 5)) << "the highlighted second row";
    EXPECT_EQ(0, textlib_Get(2, 7));
    auto text = [](int x, int y, int len)
    {
        std::string s;
        for (int i = 0; i < len; i++)
            s += (char)textlib_Get(x + i, y);
        return s;
    };
    // Each slider takes two rows, at 3, 5 and 7, with its value text from column 26 on. The
    // message stands three rows above the bottom of the screen.
    EXPECT_EQ("42", text(26, 3, 2));
    EXPECT_EQ("200 - Engine", text(26, 5, 12));
    EXPECT_EQ("0.50", text(26, 7, 4));
    EXPECT_EQ("Attract", text(2, h - 3, 7));
}

TEST_F(SliderDrawTest, NothingIsDrawnWhileHidden)
{
    int n = 1;
    slider_AddInt(&n, g_szFormat, 0, 10, 1);
    textlib_PutString("game");
    slider_Draw();
    // The text that was there before must survive a draw of the hidden overlay.
    EXPECT_EQ('g', textlib_Get(0, 0));
}

TEST_F(SliderDrawTest, ThePainterPutsTheKnobAlongTheTrack)
{
    int n = 50;
    int m = 100;
    slider_ResetAll(1);
    slider_AddInt(&n, g_szFormat, 0, 100, 1);
    slider_AddInt(&m, g_szFormat, 0, 50, 1); // outside its limits: knob at the left end
    slider_Draw();
    ASSERT_TRUE(Paint(0));
    EXPECT_EQ(Grey(64), At(4, 3)) << "highlighted track";
    // The track is 160 pixels long, so 50 in a range of 0 to 100 puts the knob at 80.
    EXPECT_EQ(Grey(255), At(80, 0)) << "knob at 80 of 160";
    EXPECT_EQ(Grey(0), At(79, -1)) << "knob shadow";
    // Ten pixels to the right of the knob and above the track nothing may be painted.
    EXPECT_EQ(0x1234, At(90, -1));
    // Wiped, so that the first slider's pixels cannot pass for those of the second.
    std::fill(pixels.begin(), pixels.end(), 0x1234);
    ASSERT_TRUE(Paint(1));
    EXPECT_EQ(Grey(128), At(0, 0));
    EXPECT_EQ(Grey(0), At(100, 3)) << "track of a row not highlighted";
}

TEST_F(SliderDrawTest, ASliderWithoutARangeDrawsNothing)
{
    int n = 5;
    float f = 1.0f;
    slider_ResetAll(1);
    // An empty range, and the reversed one from 10 to 0 below, give no length to divide by, so no
    // knob position exists.
    slider_AddInt(&n, g_szFormat, 5, 5, 1);
    slider_AddFloat(&f, g_szFloatFormat, 1.0f, 1.0f, 0.1f);
    slider_AddInt(&n, g_szFormat, 10, 0, 1);
    slider_Draw();
    for (int i = 0; i < 3; i++)
    {
        // The cell still has its painter, which has to return without touching a pixel.
        ASSERT_TRUE(Paint(i)) << i;
        for (unsigned short p : pixels)
            ASSERT_EQ(0x1234, p) << "slider " << i;
    }
    EXPECT_EQ('5', textlib_Get(26, 3)) << "the value text is still shown";
}

TEST_F(SliderDrawTest, AWideRangeDoesNotOverflowTheKnobPosition)
{
    // The range from INT_MIN to INT_MAX is 2^32 - 1 wide, which an int cannot hold, so the
    // position has to be worked out in a wider type.
    int n = INT_MAX;
    slider_ResetAll(1);
    slider_AddInt(&n, g_szFormat, INT_MIN, INT_MAX, 1);
    slider_Draw();
    ASSERT_TRUE(Paint(0));
    EXPECT_EQ(Grey(255), At(160, 0)) << "knob at the right end";
}

} // namespace
