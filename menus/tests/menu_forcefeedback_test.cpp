// Tests of the force-feedback adjustment on the scripted board.
//
// The force-feedback adjustment on the scripted board: the centring force, the tension editor and the
// force the board receives.
#include "gamecore/framework/operator.h"
#include "menus/menu.h"
#include "menus/tests/menus_fixture.h"

namespace
{

// The expected numbers follow (128 - val) * tension / 100, cut toward zero and held to 127. For
// val 200 at tension 50 that is -72 * 50 / 100 = -36; for val 0 at tension 4 it is 5.12, so 5.
TEST(ForceFormula, PullsToTheCentreInProportionToTheTension)
{
    const struct
    {
        int val, tension, force;
    } cases[] = {
        {0, 0, 0},        {255, 0, 0},   {0, 100, 127},                 // 128 held to 127
        {255, 100, -127}, {128, 100, 0}, {64, 50, 32},  {200, 50, -36}, // toward zero
        {129, 99, 0},     {127, 99, 0},  {0, 4, 5},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.force, menu_forcefeedback_Force(c.val, c.tension)) << c.val << " at " << c.tension;
}

class ForceFeedback : public MenusTest
{
  protected:
    void OpenForceFeedback(unsigned tension)
    {
        menuutil_AdvancedModeSet(1);
        Open(0);
        OperatorSettings.nFFBTension = tension; // after the settings were read at the open
        ASSERT_TRUE(ChooseLine("FORCE FEEDBACK ADJUSTMENT"));
        ASSERT_TRUE(screen_Find("INTENSITY"));
    }
};

// Turns the wheel to both ends and checks the sign of the force: positive below the centre,
// negative above it, and zero after leaving.
TEST_F(ForceFeedback, TheWheelPullsBackWhileTheScreenIsShown)
{
    OpenForceFeedback(100);
    board.afAnalog[0] = 0;
    for (int i = 0; i < 4; i++)
        Frame();
    // The expected force is worked out from the reading the menu holds after four frames, not from
    // the raw 0, so the check does not depend on how far that reading has settled.
    const int val = Menuutil_Buttons.aPot[0].val;
    EXPECT_EQ(menu_forcefeedback_Force(val, 100), Menuutil_Buttons.aPot[0].feedback);
    EXPECT_GT(board.fForce, 0.0f) << "the board pulls toward the centre";
    board.afAnalog[0] = 255;
    for (int i = 0; i < 4; i++)
        Frame();
    EXPECT_LT(board.fForce, 0.0f);
    ASSERT_TRUE(ChooseLine("RETURN TO PREVIOUS MENU"));
    Frame();
    EXPECT_EQ(0.0f, board.fForce) << "no force once the screen is left";
}

TEST_F(ForceFeedback, TheEditorStepsByFourWithinItsLimitsAndCreditCancels)
{
    OpenForceFeedback(50);
    ASSERT_TRUE(ChooseLine("INTENSITY"));
    EXPECT_TRUE(screen_Find("TEST to accept; CREDIT to cancel"));
    // The editor changes the live setting at each step, 50 + 4 = 54, so CREDIT has to put the old
    // value back.
    ASSERT_FALSE(Press(ScriptedBoard::kVolUp));
    EXPECT_EQ(54u, OperatorSettings.nFFBTension);
    ASSERT_FALSE(Press(ScriptedBoard::kCredit));
    EXPECT_EQ(50u, OperatorSettings.nFFBTension);

    ASSERT_TRUE(ChooseLine("INTENSITY"));
    // From 50, twelve steps reach 98 and the thirteenth would give 102, which must be held to 100;
    // the last two presses must leave it there.
    for (int i = 0; i < 15; i++)
        ASSERT_FALSE(Press(ScriptedBoard::kVolUp));
    EXPECT_EQ(100u, OperatorSettings.nFFBTension);
    ASSERT_FALSE(Press(ScriptedBoard::kTest));
    EXPECT_EQ(100u, OperatorSettings.nFFBTension) << "accepted";
    EXPECT_TRUE(screen_Row(11).find("100") != std::string::npos);

    ASSERT_TRUE(ChooseLine("INTENSITY"));
    // From 100, twenty-five steps reach 0 exactly. The five presses more must not take the value
    // below it.
    for (int i = 0; i < 30; i++)
        ASSERT_FALSE(Press(ScriptedBoard::kVolDown));
    EXPECT_EQ(0u, OperatorSettings.nFFBTension);
    ASSERT_FALSE(Press(ScriptedBoard::kTest));
    // One frame more, so that the feedback is worked out again with the new tension.
    Frame();
    EXPECT_EQ(0, Menuutil_Buttons.aPot[0].feedback) << "no tension, no force";
}

} // namespace
