// The LED panel on the simulated board: the arc and the three characters decoded back from the LEDs.
#include "console/ledpanel.h"
#include "console/tests/controls_board_fixture.h"

#include <string>
#include <vector>

namespace
{
// Draws the arc and the three digits through the ledpanel calls and decodes what the simulated
// board then has lit. A drawing goes into the driver's two LED words, and Step runs before
// BoardArc and BoardDigits read the board. The arc shares the first word with other LEDs and the
// digits fill the low 24 bits of the second, so the arc test also checks that the rest stays as it
// was. SetUp darkens both words to give each test a known start.
class LedPanel : public ControlsBoardTest
{
  protected:
    void SetUp() override
    {
        ControlsBoardTest::SetUp();
        controldriver_LEDsStateSet(0, 0);
    }
    // Lit arc segments counted from the board, -1 when they are not a fill from the first one.
    static int BoardArc()
    {
        unsigned arc = BoardLedsA() & LEDPANEL_ARC_BITS;
        // Joins the two parts of the arc: bits 8 to 15 become 0 to 7, and bits 24 to 28 become 8
        // to 12. The full arc 0x1F00FF00 gives 0x1FFF, so n ends at 13.
        unsigned filled = (arc >> 8 & 0xFF) | (arc >> 16 & 0x1F00);
        int n = 0;
        while (filled & (1u << n))
            n++;
        return filled == (1u << n) - 1 ? n : -1;
    }
    // The segments of the left, middle and right characters on the board.
    static std::vector<int> BoardDigits()
    {
        unsigned b = BoardLedsB();
        return {(int)(b >> 16 & 0xFF), (int)(b >> 8 & 0xFF), (int)(b & 0xFF)};
    }
};

TEST_F(LedPanel, TheArcFillsValueTimesThirteenSegmentsAndLeavesTheOtherLedsAlone)
{
    controldriver_LEDsStateSet(0x000000FF, 0x00123456);
    // The product is cut to whole segments with a little slack: 0.5 gives 6.5 and lights 6, 0.074
    // gives 0.962 and still lights 1, but 0.07 gives 0.91 and lights none. Values outside 0 to 1
    // are clamped.
    struct Case
    {
        float value;
        int segments;
    } cases[] = {
        {1.0f, 13},        {0.0f, 0},         {0.5f, 6},           {1.0f / 13.0f, 1}, {0.074f, 1}, {0.07f, 0},
        {8.0f / 13.0f, 8}, {9.0f / 13.0f, 9}, {12.5f / 13.0f, 12}, {-3.0f, 0},        {7.0f, 13},
    };
    for (const Case& c : cases)
    {
        ledpanel_ArcSet(c.value);
        Step(2);
        EXPECT_EQ(c.segments, BoardArc()) << c.value;
        unsigned a = 0, b = 0;
        controldriver_LEDsStateGet(&a, &b);
        EXPECT_EQ(0xFFu, a & ~LEDPANEL_ARC_BITS) << c.value;
        EXPECT_EQ(0x123456u, b);
    }
    ledpanel_ArcSet(0.5f);
    Step(2);
    EXPECT_EQ(0x3F00u, BoardLedsA() & LEDPANEL_ARC_BITS);
    ledpanel_ArcSet(1.0f);
    Step(2);
    EXPECT_EQ(0x1F00FF00u, BoardLedsA() & LEDPANEL_ARC_BITS);
}

TEST_F(LedPanel, NumbersShowOnTheDigitsWithBlankLeadingZerosUnlessAsked)
{
    const int blank = 0, d0 = 0x3F, d1 = 0x06, d5 = 0x6D, d7 = 0x07, d9 = 0x67;
    // Numbers sit on the right and are held to 0..999: 1234 shows 999 and -5 shows 0. Only leading
    // zeros go blank, so 105 keeps its middle zero.
    struct Case
    {
        int number, leadingZeros;
        std::vector<int> digits;
    } cases[] = {
        {7, 0, {blank, blank, d7}},  {7, 1, {d0, d0, d7}},   {0, 0, {blank, blank, d0}},
        {1234, 0, {d9, d9, d9}},     {105, 0, {d1, d0, d5}}, {50, 0, {blank, d5, d0}},
        {-5, 0, {blank, blank, d0}}, {999, 1, {d9, d9, d9}},
    };
    for (const Case& c : cases)
    {
        ledpanel_DigitsIntegerSet(c.number, c.leadingZeros);
        Step(2);
        EXPECT_EQ(c.digits, BoardDigits()) << c.number << " " << c.leadingZeros;
        EXPECT_EQ(LEDPANEL_MODE_NUMBER, ledpanel_ModeGet());
    }
    ledpanel_DigitsClear();
    Step(2);
    EXPECT_EQ((std::vector<int>{0, 0, 0}), BoardDigits());
    EXPECT_EQ(LEDPANEL_MODE_CLEAR, ledpanel_ModeGet());
}

TEST_F(LedPanel, TextShowsItsFirstThreeCharactersThroughTheFonts)
{
    // Unlike numbers, text starts at the left character, and unused places on the right stay dark.
    struct Case
    {
        std::string text;
        std::vector<int> digits;
    } cases[] = {
        {"go!", {0x3D, 0x3F, 0}},    {"Hi", {0x76, 0x06, 0}},
        {"z9 x", {0x5B, 0x67, 0}},   {"", {0, 0, 0}},
        {"WAY", {0x1E, 0x77, 0x66}}, {std::string(400, 'm'), {0x27, 0x27, 0x27}}, // a long text is cut
    };
    for (const Case& c : cases)
    {
        ledpanel_DigitsStringSet(c.text.c_str(), 0);
        Step(2);
        EXPECT_EQ(c.digits, BoardDigits()) << c.text.substr(0, 8);
        EXPECT_EQ(LEDPANEL_MODE_TEXT, ledpanel_ModeGet());
    }
    // The work shows the text again over whatever else was drawn on the digits.
    ledpanel_DigitsStringSet("abc", 0);
    // Clears all 24 digit bits behind the module's back, so only a redraw from the text it
    // remembers can bring "abc" back.
    controldriver_LEDsDisable(0, 0xFFFFFF);
    ledpanel_Work();
    Step(2);
    EXPECT_EQ((std::vector<int>{0x77, 0x7F, 0x39}), BoardDigits());
}
} // namespace
