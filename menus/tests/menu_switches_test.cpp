// The switch tests on the scripted board: the buttons shown, the raw words, and the three-TEST exit.
#include "menus/menu.h"
#include "menus/tests/menus_fixture.h"

namespace
{

// Opens a switch test from the diagnostics menu and presses TEST while a chosen set of other
// buttons stays down, because the way out depends on that set being the same each time.
class SwitchTest : public MenusTest
{
  protected:
    void OpenFromDiagnostics(const char* line)
    {
        menuutil_AdvancedModeSet(1);
        Open(2);
        ASSERT_TRUE(ChooseLine(line));
    }
    // A TEST press while the other buttons stay held; 1 when the menus ended.
    int TestWith(unsigned held)
    {
        // The frame before TEST shows it released, so the next one is a fresh press; two frames
        // without it follow. The first nonzero result ends the chain.
        return Frame(held) || Frame(held | ScriptedBoard::kTest) || Frame(held) || Frame(held);
    }
};

// CREDIT is held all along, which also shows that CREDIT alone does not leave these screens. After
// two of the three presses the text counts down to a singular "1 time".
TEST_F(SwitchTest, ThreeTestPressesWithTheSameButtonsHeldLeave)
{
    for (const char* line : {"SWITCH TEST", "RAW SWITCH TEST"})
    {
        SCOPED_TRACE(line);
        OpenFromDiagnostics(line);
        EXPECT_TRUE(screen_Find("Press TEST 3 times to return to previous menu"));
        const unsigned credit = ScriptedBoard::kCredit;
        ASSERT_FALSE(TestWith(credit));
        ASSERT_FALSE(TestWith(credit));
        EXPECT_TRUE(screen_Find("Press TEST 1 time to return to previous menu"));
        ASSERT_FALSE(TestWith(credit));
        EXPECT_TRUE(screen_Find("DIAGNOSTICS MENU"));
        EXPECT_EQ(menu_diag, mess_HandlerGet()) << "left";
        // Closed by hand so that the second screen starts from freshly opened menus; open is
        // cleared to match.
        menus_Close();
        open = false;
    }
}

// The mismatch at the second press brings the count back to three, and that press itself does not
// count as a first one. One press and then VOL UP start it again, so three more are needed: with
// the earlier press still counted, the second of them would already leave.
TEST_F(SwitchTest, OtherButtonsBetweenTheTestPressesStartTheCountAgain)
{
    OpenFromDiagnostics("SWITCH TEST");
    ASSERT_FALSE(TestWith(ScriptedBoard::kCredit));
    ASSERT_FALSE(TestWith(0)) << "different buttons held at the second press";
    EXPECT_TRUE(screen_Find("Press TEST 3 times"));
    ASSERT_FALSE(TestWith(0));
    for (unsigned held : {ScriptedBoard::kVolUp, ScriptedBoard::kVolUp, ScriptedBoard::kVolUp, 0u})
        ASSERT_FALSE(Frame(held)) << "VOL UP held until its event arrives";
    EXPECT_TRUE(screen_Find("Press TEST 3 times"));
    ASSERT_FALSE(TestWith(0));
    ASSERT_FALSE(TestWith(0));
    EXPECT_TRUE(screen_Find("SWITCH TEST"));
    ASSERT_FALSE(TestWith(0));
    EXPECT_TRUE(screen_Find("DIAGNOSTICS MENU"));
}

// Opened as the first screen there is no menu to go back to. Four presses are one more than the
// way out takes elsewhere.
TEST_F(SwitchTest, AsTheEntryScreenItShowsNoExitAndStays)
{
    Open(4);
    EXPECT_TRUE(screen_Find("SWITCH TEST"));
    EXPECT_FALSE(screen_Find("Press TEST"));
    for (int i = 0; i < 4; i++)
        ASSERT_FALSE(TestWith(0));
    EXPECT_TRUE(screen_Find("SWITCH TEST"));
}

// A held button is drawn blue on white, an idle one red on black; VOL DOWN is the idle one for
// comparison.
TEST_F(SwitchTest, HeldButtonsLightTheirLabels)
{
    OpenFromDiagnostics("SWITCH TEST");
    Frame(ScriptedBoard::kCredit);
    Frame(ScriptedBoard::kCredit);
    int x = 0, y = 0;
    ASSERT_TRUE(screen_Find("  CREDIT  ", &x, &y));
    EXPECT_EQ(2, x);
    EXPECT_EQ(10, y);
    EXPECT_EQ(MENUUTIL_BLUE, screen_Fg(x, y));
    EXPECT_EQ(MENUUTIL_WHITE, screen_Bg(x, y));
    ASSERT_TRUE(screen_Find(" VOL DOWN ", &x, &y));
    EXPECT_EQ(MENUUTIL_RED, screen_Fg(x, y));
    EXPECT_EQ(MENUUTIL_BLACK, screen_Bg(x, y));
    EXPECT_TRUE(screen_Find("WHEEL"));
    EXPECT_TRUE(screen_Find("DIP Switches"));
}

TEST_F(SwitchTest, TheRawTestShowsTheSwitchWordAndThePots)
{
    OpenFromDiagnostics("RAW SWITCH TEST");
    board.afAnalog[1] = 77;
    Frame(ScriptedBoard::kCredit);
    Frame(ScriptedBoard::kCredit);
    char word[32];
    // The expected text is built from the menu's own word. The check of the CREDIT bit that
    // follows keeps a word without the held button from passing.
    snprintf(word, sizeof word, "Raw Bits: %08x", Menuutil_Buttons.nRawBits);
    EXPECT_NE(0u, Menuutil_Buttons.nRawBits & ScriptedBoard::kCredit);
    EXPECT_TRUE(screen_Find(word)) << word;
    EXPECT_TRUE(screen_Find("   raw:   77"));
}

} // namespace
