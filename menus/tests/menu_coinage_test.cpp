// Tests of the pricing menu driven by scripted buttons.
//
// The pricing menu driven by scripted buttons and read back from the console: custom pricing, the standard
// tables by continent, country and table with the information that follows the cursor, backing out, the
// factory pricing, and the pricing in use after a change.
#include "gamecore/framework/coins.h"
#include "gamecore/framework/operator.h"
#include "menus/menu.h"
#include "menus/tests/menus_fixture.h"

#include <cstring>

namespace
{
using B = ScriptedBoard;

// Fixture that compares three views of one pricing: the live OperatorSettings, a fresh read of the
// stored settings, and the text on the console. A test enters with OpenPricing, presses buttons,
// then checks the views against each other. Shown and ShownTitle depend on the layout of the
// information box, so moving a label or a value column on the screen means changing them too.
class Pricing : public MenusTest
{
  protected:
    // The stored settings as a fresh read finds them; the live ones stay as they are.
    static PricingInfo_t Stored()
    {
        // The read goes through the same global that the menu edits, so the live settings are
        // copied first and put back at the end. Without this a call in the middle of a test would
        // replace edits not yet stored.
        const OperatorSettings_s live = OperatorSettings;
        // Defaults go in before the read, so that a live value the read does not fill cannot pass
        // for a stored one.
        operator_RestoreDefaults();
        operator_ModuleInit();
        const PricingInfo_t stored = OperatorSettings.PricingInfo;
        OperatorSettings = live;
        return stored;
    }
    void OpenPricing()
    {
        Open(0);
        ASSERT_TRUE(Choose("ADJUSTMENTS MENU"));
        ASSERT_TRUE(Choose("PRICING MENU"));
        ASSERT_TRUE(screen_Find("SELECT STANDARD PRICING"));
    }
    // The value the information box (from column 30, row 10) shows for a label, or -1.
    static int Shown(const std::string& label)
    {
        // The first row whose text at column 30 begins with the label is taken. The number is read
        // from column 53; stoi skips the blanks before it and stops at the first character that is
        // no digit.
        for (int y = MENUUTIL_FIRST_LINE_ROW; y < 50; y++)
            if (screen_Row(y).compare(30, label.size(), label) == 0)
                return std::stoi(screen_Row(y).substr(30 + 23));
        return -1;
    }
    static std::string ShownTitle()
    {
        int x, y;
        if (!screen_Find("CURRENT PRICING:  ", &x, &y))
            return "";
        // 18 is the length of the searched text with its two trailing blanks, so the title begins
        // right after it.
        std::string s = screen_Row(y).substr(x + 18);
        // On a row with nothing but blanks after the label, find_last_not_of gives npos, and npos
        // + 1 wraps to 0: the result is the empty string.
        return s.substr(0, s.find_last_not_of(' ') + 1);
    }
};

// Switches custom pricing on, edits two of its values, then checks what was stored and what the
// pricing menu and the coin counting make of it.
TEST_F(Pricing, CustomPricingIsEditedInTheSettingsAndAUnitAlwaysCostsSomething)
{
    OpenPricing();
    ASSERT_TRUE(ChooseLine("SELECT CUSTOM PRICING"));
    ASSERT_TRUE(ChooseLine("CUSTOM PRICING"));
    EXPECT_FALSE(Press(B::kVolUp));
    EXPECT_FALSE(Press(B::kTest));
    EXPECT_EQ(1, OperatorSettings.PricingInfo.bCustomPricingOn);

    ASSERT_TRUE(ChooseLine("UNITS PER CREDIT"));
    // Seventy steps down are there to run into the lower limit, which must hold at 1. One step up
    // from there then gives exactly 2, which also shows that the surplus presses were not saved
    // up.
    for (int i = 0; i < 70; i++)
        ASSERT_FALSE(Press(B::kVolDown));
    EXPECT_EQ(1, OperatorSettings.PricingInfo.nCP_UnitsPerCredit) << "no price of 0 units";
    EXPECT_FALSE(Press(B::kVolUp));
    EXPECT_FALSE(Press(B::kTest));
    EXPECT_EQ(2, OperatorSettings.PricingInfo.nCP_UnitsPerCredit);

    ASSERT_TRUE(ChooseLine("CREDITS TO START"));
    // Read instead of assumed, so the checks below hold whatever value the settings start with.
    const int before = OperatorSettings.PricingInfo.nCP_CreditsToStart;
    EXPECT_FALSE(Press(B::kVolUp));
    EXPECT_FALSE(Press(B::kCredit)) << "CREDIT cancels the edit";
    EXPECT_EQ(before, OperatorSettings.PricingInfo.nCP_CreditsToStart);
    // The second edit must start from the restored value: two steps up give before + 2, while a
    // leftover from the cancelled edit would give before + 3.
    ASSERT_TRUE(ChooseLine("CREDITS TO START"));
    EXPECT_FALSE(Press(B::kVolUp));
    EXPECT_FALSE(Press(B::kVolUp));
    EXPECT_FALSE(Press(B::kTest));

    EXPECT_FALSE(Press(B::kCredit)) << "back to the pricing menu, which writes nothing itself";
    // Read while the pricing menu is up and before it is left, so the edits must already have been
    // written on the way out of the custom screen.
    const PricingInfo_t stored = Stored();
    EXPECT_EQ(1, stored.bCustomPricingOn);
    EXPECT_EQ(2, stored.nCP_UnitsPerCredit);
    EXPECT_EQ(before + 2, stored.nCP_CreditsToStart);
    EXPECT_EQ(before + 2, menu_coinage_GetCreditsToStart());
    EXPECT_EQ("CUSTOM", ShownTitle());
    EXPECT_EQ(2, Shown("UNITS PER CREDIT"));
    EXPECT_TRUE(screen_Find(std::to_string(before + 2) + " CREDITS TO START")) << "the standard background";
    EXPECT_STREQ("CUSTOM", coins_GetCurrentPricing()->title) << "the next coin is counted by it";
    EXPECT_EQ(2, coins_GetCurrentPricing()->units_per_credit);
}

// Walks down the three levels, continent, country and table, and accepts the second table. The
// expected titles and numbers come from the coins tables themselves, so a changed price table does
// not break the test.
TEST_F(Pricing, ATableChosenByContinentAndCountryReplacesCustomPricingAndTheInformationFollowsTheCursor)
{
    // A country of another continent than the default's with two tables or more.
    unsigned continent = 0, country = 0;
    // continent doubles as the "found" flag of both loops. That works because the search starts at
    // 1, so 0 can only mean that nothing was found, which the assertion after the loops catches.
    for (unsigned c = 1; c < (unsigned)coins_GetNumberOfContinents() && !continent; c++)
        for (unsigned k = 0; k < (unsigned)coins_GetNumCountryCodesSupported(c) && !continent; k++)
            if (coins_GetNumTableEntriesForACountry(c, k) >= 2)
            {
                continent = c;
                country = k;
            }
    ASSERT_NE(0u, continent);
    const pricing_t* first = coins_GetTableEntry(continent, country, 0);
    const pricing_t* second = coins_GetTableEntry(continent, country, 1);
    OpenPricing();
    // Set in the live settings only, so that accepting a table has something to switch off: the
    // stored flag is expected to be 0 afterwards.
    OperatorSettings.PricingInfo.bCustomPricingOn = 1;

    ASSERT_TRUE(ChooseLine("SELECT STANDARD PRICING"));
    EXPECT_TRUE(screen_Find("SELECT STANDARD PRICING CONTINENT"));
    ASSERT_TRUE(ChooseLine(coins_GetContinentString(continent)));
    EXPECT_TRUE(screen_Find(std::string("SELECT STANDARD PRICING COUNTRY for ") +
                            coins_GetContinentString(continent)));
    ASSERT_TRUE(ChooseLine(coins_GetCountryString(continent, country)));
    EXPECT_TRUE(screen_Find(std::string("SELECT STANDARD PRICING TABLE for ") +
                            coins_GetCountryString(continent, country)));
    EXPECT_EQ("", ShownTitle()) << "the cursor starts on the return line";

    ASSERT_TRUE(MoveToLine(first->title));
    EXPECT_EQ(first->title, ShownTitle());
    EXPECT_EQ(first->credits_to_start, Shown("CREDITS TO START"));
    // VOL UP moves the cursor one line down to the second table; the box must change before
    // anything is accepted.
    EXPECT_FALSE(Press(B::kVolUp));
    EXPECT_EQ(second->title, ShownTitle());
    EXPECT_EQ(second->units_per_credit, Shown("UNITS PER CREDIT"));
    EXPECT_EQ(second->dbv_coin_count, Shown("DBV COIN COUNT"));

    EXPECT_FALSE(Press(B::kTest));
    EXPECT_TRUE(screen_Find("RESET TO DEFAULTS")) << "straight back to the pricing menu";
    const PricingInfo_t stored = Stored();
    EXPECT_EQ(0, stored.bCustomPricingOn);
    EXPECT_EQ(continent, stored.nContinentCode);
    EXPECT_EQ(country, stored.nCountryCode);
    EXPECT_EQ(1u, stored.nTableIndex);
    EXPECT_EQ(second->title, ShownTitle()) << "the pricing menu shows the pricing in use";
    EXPECT_EQ(second->credits_to_start, menu_coinage_GetCreditsToStart());
    EXPECT_STREQ(second->title, coins_GetCurrentPricing()->title);

    // Entered again, the levels start at the chosen table.
    ASSERT_TRUE(ChooseLine("SELECT STANDARD PRICING"));
    // The two TEST presses take the continent and the country under the cursor without moving it.
    // The title of the second table then shows that the cursor of the third level was placed too.
    EXPECT_FALSE(Press(B::kTest));
    EXPECT_FALSE(Press(B::kTest));
    EXPECT_EQ(second->title, ShownTitle());
}

// Moves one line down on each level to browse a table, then leaves by CREDIT.
TEST_F(Pricing, BackingOutOfTheTablesWithCreditChangesNothing)
{
    OpenPricing();
    const PricingInfo_t before = OperatorSettings.PricingInfo;
    ASSERT_TRUE(ChooseLine("SELECT STANDARD PRICING"));
    EXPECT_FALSE(Press(B::kVolUp));
    EXPECT_FALSE(Press(B::kTest));
    EXPECT_FALSE(Press(B::kVolUp));
    EXPECT_FALSE(Press(B::kTest));
    EXPECT_FALSE(Press(B::kVolUp));
    EXPECT_NE("", ShownTitle()) << "browsing a table";
    // One CREDIT per level: from the tables to the countries, to the continents, to the pricing
    // menu.
    for (int i = 0; i < 3; i++)
        EXPECT_FALSE(Press(B::kCredit));
    EXPECT_TRUE(screen_Find("RESET TO DEFAULTS"));
    // The whole struct is compared, so a change to any field shows, not just to the three codes of
    // the table.
    EXPECT_EQ(0, memcmp(&before, &OperatorSettings.PricingInfo, sizeof before));
    const PricingInfo_t stored = Stored();
    EXPECT_EQ(0, memcmp(&before, &stored, sizeof before));
}

TEST_F(Pricing, ResetToDefaultsAsksFirst)
{
    OpenPricing();
    // Marks put straight into the live settings: the 7 must survive the answer NO, and after YES
    // the whole struct must equal the defaults.
    OperatorSettings.PricingInfo.bCustomPricingOn = 1;
    OperatorSettings.PricingInfo.nCP_CreditsToStart = 7;
    ASSERT_TRUE(ChooseLine("RESET TO DEFAULTS"));
    EXPECT_TRUE(screen_Find("FACTORY DEFAULT?"));
    EXPECT_FALSE(Press(B::kTest)) << "NO is chosen at first";
    EXPECT_EQ(7, OperatorSettings.PricingInfo.nCP_CreditsToStart);
    ASSERT_TRUE(ChooseLine("RESET TO DEFAULTS"));
    // VOL UP moves from NO to YES, and TEST then confirms.
    EXPECT_FALSE(Press(B::kVolUp));
    EXPECT_FALSE(Press(B::kTest));
    PricingInfo_t defaults;
    coins_SetPricingInfoDefaults(&defaults);
    EXPECT_EQ(0, memcmp(&defaults, &OperatorSettings.PricingInfo, sizeof defaults));
    const PricingInfo_t stored = Stored();
    EXPECT_EQ(0, memcmp(&defaults, &stored, sizeof defaults));
}

// Calls menu_coinage_GetCreditsToStart directly on the live settings, without opening a menu.
TEST_F(Pricing, CreditsToStartComeFromCustomPricingOrTheChosenTable)
{
    PricingInfo_t& p = OperatorSettings.PricingInfo;
    const pricing_t* entry = coins_GetTableEntry(0, 0, 0);
    ASSERT_NE(nullptr, entry);
    const struct
    {
        int custom;
        unsigned continent, country, table;
        int expected;
    } cases[] = {
        {1, 0, 0, 0, 5},                       // custom: its own value
        {0, 0, 0, 0, entry->credits_to_start}, // a table
        {0, 0, 0, 999, 0},                     // no such table
        {0, 99, 0, 0, 0},                      // no such continent
    };
    for (const auto& c : cases)
    {
        p.bCustomPricingOn = c.custom;
        // The custom value stays 5 in every case, so a failed table lookup that fell back to it
        // would give 5 where 0 is expected.
        p.nCP_CreditsToStart = 5;
        p.nContinentCode = c.continent;
        p.nCountryCode = c.country;
        p.nTableIndex = c.table;
        EXPECT_EQ(c.expected, menu_coinage_GetCreditsToStart()) << c.custom << " " << c.table;
    }
}
} // namespace
