// The lamp test on the scripted board: the lamps and dials the board receives and the gas mapping.
#include "menus/menu.h"
#include "menus/tests/menus_fixture.h"

namespace
{

// Checks both outputs of the gas mapping. The speedometer word holds three seven-segment digits,
// hundreds from bit 16, tens from bit 8 and units from bit 0, with leading zeros lit: 9 shows as
// 009. Values outside the range are held, -5 to 000 and 1000 to 999. The tachometer lights bars
// upward from bit 0, seven of them at 128 and all thirteen at 255.
TEST(LampGasMapping, GasLightsBarsFromTheFirstAndShowsThreeDigits)
{
    const unsigned zero = 0x3F, one = 0x06, two = 0x5B, five = 0x6D, eight = 0x7F, nine = 0x67;
    const struct
    {
        int gas;
        unsigned tachometer, speedometer;
    } cases[] = {
        {0, 0, zero << 16 | zero << 8 | zero},         {-5, 0, zero << 16 | zero << 8 | zero},
        {9, 0, zero << 16 | zero << 8 | nine},         {10, 0x1, zero << 16 | one << 8 | zero},
        {128, 0x7F, one << 16 | two << 8 | eight},     {255, 0x1FFF, two << 16 | five << 8 | five},
        {1000, 0x1FFF, nine << 16 | nine << 8 | nine},
    };
    for (const auto& c : cases)
    {
        // Filled with junk first, so a case that expects 0 passes only if the function really
        // writes its outputs.
        unsigned t = 0xDEAD, s = 0xBEEF;
        menu_lamps_MapGas(c.gas, &t, &s);
        EXPECT_EQ(c.tachometer, t) << c.gas;
        EXPECT_EQ(c.speedometer, s) << c.gas;
    }
}

// Compares the menu's own words in Menuutil_Buttons with what the board receives. The bit layouts
// of the two differ, so a value from one side can't be used to check the other directly.
class LampTest : public MenusTest
{
  protected:
    void OpenLampTest(int advanced = 0)
    {
        menuutil_AdvancedModeSet(advanced);
        Open(2);
        ASSERT_TRUE(ChooseLine("LAMP TEST"));
        ASSERT_TRUE(screen_Find("LAMP TEST"));
    }
    static std::string State(int row)
    {
        // Three characters, so the lit state reads as "ON " with a trailing blank.
        return screen_Row(row).substr(22, 3);
    }
};

TEST_F(LampTest, EachLineTogglesItsLampOnTheBoard)
{
    OpenLampTest();
    EXPECT_EQ("off", State(14));
    ASSERT_TRUE(ChooseLine("SLAM CAM"));
    Frame();
    EXPECT_EQ(4u, Menuutil_Buttons.nLights);
    EXPECT_NE(0u, board.nLamps);
    EXPECT_EQ("ON ", State(14));
    EXPECT_EQ(MENUUTIL_GREEN, screen_Fg(22, 14));
    const unsigned slam = board.nLamps;
    ASSERT_TRUE(ChooseLine("NITRO"));
    Frame();
    // 68 is 64 for NITRO plus the 4 of SLAM CAM: a toggle must leave the other bits as they are.
    EXPECT_EQ(68u, Menuutil_Buttons.nLights);
    EXPECT_NE(slam, board.nLamps) << "a second lamp lit beside the first";
    // The cursor is still on NITRO, so this press turns it off; choosing SLAM CAM again then
    // leaves no lamp lit.
    ASSERT_FALSE(Press(ScriptedBoard::kTest));
    ASSERT_TRUE(ChooseLine("SLAM CAM"));
    Frame();
    EXPECT_EQ(0u, board.nLamps);
}

TEST_F(LampTest, DialLinesStepThroughSingleBarsAndSegments)
{
    OpenLampTest();
    ASSERT_TRUE(ChooseLine("TACHOMETER"));
    // Choosing the line lit bar 1; this press moves the single bit on to bar 2.
    ASSERT_FALSE(Press(ScriptedBoard::kTest));
    EXPECT_EQ(2u, Menuutil_Buttons.nTachometer);
    Frame();
    EXPECT_EQ(0x200u, board.nLedA) << "bar 2 on the board";
    // Column 22 is bar 1, dark again, and column 23 is bar 2, now lit.
    EXPECT_EQ(MENUUTIL_DARK_GREY, screen_Fg(22, 24));
    EXPECT_EQ(0x87E0, screen_Fg(23, 24));
    // Puts the dial on its 13th and last bar, bit 12, which saves eleven presses.
    Menuutil_Buttons.nTachometer = 0x1000;
    ASSERT_FALSE(Press(ScriptedBoard::kTest));
    EXPECT_EQ(1u, Menuutil_Buttons.nTachometer) << "after the 13th bar the first again";

    ASSERT_TRUE(ChooseLine("SPEEDOMETER"));
    Frame();
    EXPECT_EQ(1u, board.nLedB);
    // Bit 23 is the last of the three digit bytes, so the next step has to wrap to bit 0.
    Menuutil_Buttons.nSpeedometer = 0x800000;
    ASSERT_FALSE(Press(ScriptedBoard::kTest));
    EXPECT_EQ(1u, Menuutil_Buttons.nSpeedometer);

    ASSERT_TRUE(ChooseLine("ALL LIGHTS"));
    Frame();
    EXPECT_EQ(0xFFFFFFu, board.nLedB);
    // The thirteen tachometer bits are split on the board: the low eight go to bits 8 to 15 and
    // the high five to bits 24 to 28.
    EXPECT_EQ(0x1F00FF00u, board.nLedA);
    ASSERT_TRUE(ChooseLine("TACHOMETER"));
    EXPECT_EQ(1u, Menuutil_Buttons.nTachometer) << "all bits set: the first press gives 1";
}

TEST_F(LampTest, LeavingTurnsEverythingOff)
{
    OpenLampTest();
    ASSERT_TRUE(ChooseLine("ALL LIGHTS"));
    Frame();
    EXPECT_NE(0u, board.nLamps);
    ASSERT_TRUE(ChooseLine("RETURN TO PREVIOUS MENU"));
    Frame();
    EXPECT_TRUE(screen_Find("DIAGNOSTICS MENU"));
    EXPECT_EQ(0u, board.nLamps);
    EXPECT_EQ(0u, board.nLedA);
    EXPECT_EQ(0u, board.nLedB);
    // A second visit: if the ALL LIGHTS state outlived the first one, this choice would switch the
    // lamps off.
    ASSERT_TRUE(ChooseLine("LAMP TEST"));
    ASSERT_TRUE(ChooseLine("ALL LIGHTS"));
    Frame();
    EXPECT_NE(0u, board.nLamps) << "ALL LIGHTS starts off again on each visit";
}

TEST_F(LampTest, MapGasFollowsThePedalWhileItsLineIsCurrent)
{
    OpenLampTest(1);
    board.afAnalog[1] = 255;
    ASSERT_TRUE(MoveToLine("MAP GAS TO LEDS"));
    for (int i = 0; i < 20; i++)
        Frame(); // the pedal's reading settles; the board gets each frame's dials on the next
    // Expected values come from the pedal reading the menu now holds, passed through the same
    // mapping, so they need no fixed number.
    unsigned t = 0, s = 0;
    menu_lamps_MapGas(Menuutil_Buttons.aPot[1].val, &t, &s);
    EXPECT_NE(0u, t);
    EXPECT_EQ(t, Menuutil_Buttons.nTachometer);
    EXPECT_EQ(s, board.nLedB);
    EXPECT_EQ(((t & 0x1F00) << 16) | ((t & 0xFF) << 8), board.nLedA);
    ASSERT_FALSE(Press(ScriptedBoard::kVolUp));
    Frame();
    EXPECT_EQ(0u, board.nLedA) << "the dials go dark when the cursor leaves";
    EXPECT_EQ(0u, board.nLedB);
}

} // namespace
