// The coin tests on the scripted board: counts since the last clear and the mechanical counter's pulses.
#include "menus/tests/menus_fixture.h"

namespace
{

// Coins are fed through board.coins, frames let the menu count them, and Shown reads the result
// back from the table on the console.
class CoinTests : public MenusTest
{
  protected:
    void OpenCoinTests()
    {
        menuutil_AdvancedModeSet(1);
        Open(2);
        ASSERT_TRUE(ChooseLine("COIN TESTS"));
        ASSERT_TRUE(screen_Find("COIN TESTS"));
    }
    // The count shown for the slot.
    static int Shown(int slot)
    {
        // Slot 3, for example, is on row 27. The number in columns 4 to 11 is checked first, so
        // that a shifted table fails here and does not hand over another slot's count.
        const std::string row = screen_Row(24 + slot);
        EXPECT_EQ(std::to_string(slot), row.substr(4, 8).substr(row.substr(4, 8).find_first_not_of(' ')));
        return std::stoi(row.substr(14, 5));
    }
};

TEST_F(CoinTests, CountsStartAtTheEnterAndAfterEachClear)
{
    OpenCoinTests();
    EXPECT_EQ("  Coin Slot  Count", screen_Row(22).substr(2, 18));
    board.coins = {1, 1, 3};
    Frame();
    Frame();
    EXPECT_EQ(2, Shown(1));
    ASSERT_TRUE(ChooseLine("RETURN TO PREVIOUS MENU"));
    ASSERT_TRUE(ChooseLine("COIN TESTS"));
    for (int slot = 0; slot < 5; slot++)
        EXPECT_EQ(0, Shown(slot)) << "coins before the enter are not shown";

    // One coin in slot 0, two in slot 3 and one in slot 4, hence the expected 1, 0, 0, 2, 1.
    board.coins = {0, 3, 3, 4};
    Frame();
    Frame();
    const int expected[5] = {1, 0, 0, 2, 1};
    for (int slot = 0; slot < 5; slot++)
        EXPECT_EQ(expected[slot], Shown(slot)) << slot;

    ASSERT_TRUE(ChooseLine("CLEAR CURRENT COIN TOTALS"));
    Frame();
    for (int slot = 0; slot < 5; slot++)
        EXPECT_EQ(0, Shown(slot)) << slot;
    // Counting coins and clearing the totals must leave the mechanical counter alone.
    EXPECT_TRUE(board.counterPulses.empty());
}

TEST_F(CoinTests, TheCounterLinePulsesCounterZeroOncePerPress)
{
    OpenCoinTests();
    ASSERT_TRUE(ChooseLine("INCREMENT MECHANICAL COUNTER"));
    // The 0 is the number of the counter, not a count: one entry stands for one pulse. Choosing
    // the line already presses it once, and the cursor stays there for the second press.
    EXPECT_EQ(std::vector<int>{0}, board.counterPulses);
    ASSERT_FALSE(Press(ScriptedBoard::kTest));
    EXPECT_EQ((std::vector<int>{0, 0}), board.counterPulses);
    ASSERT_TRUE(ChooseLine("RETURN TO PREVIOUS MENU"));
    EXPECT_TRUE(screen_Find("DIAGNOSTICS MENU"));
}

} // namespace
