// Calibration on the scripted board: centring, ranging, storing, and refusing ranges that cannot be used.
#include "gamecore/framework/operator.h"
#include "menus/tests/menus_fixture.h"

namespace
{

class Calibration : public MenusTest
{
  protected:
    // One row each for wheel, gas and brake, holding minimum, centre and maximum as they were
    // before calibrating.
    unsigned before[3][3];

    // The settings are copied after Open, so that only changes made by the calibration count. A
    // failed ASSERT in this helper leaves the helper, not the calling test.
    void OpenCalibration()
    {
        Open(0);
        for (int n = 0; n < 3; n++)
        {
            before[n][0] = OperatorSettings.anAnalogMin[n];
            before[n][1] = OperatorSettings.anAnalogCenter[n];
            before[n][2] = OperatorSettings.anAnalogMax[n];
        }
        ASSERT_TRUE(ChooseLine("CALIBRATE STEERING, GAS AND BRAKE"));
        ASSERT_TRUE(screen_Find("PRESS TEST TO BEGIN CALIBRATION"));
    }
    // Holds the readings for three frames so that the menus take them in before the next press.
    void Pots(float wheel, float gas, float brake)
    {
        board.afAnalog[0] = wheel;
        board.afAnalog[1] = gas;
        board.afAnalog[2] = brake;
        for (int i = 0; i < 3; i++)
            Frame();
    }
    // Centres at rest, then sweeps the wheel to both sides and the pedals to the given readings.
    void Calibrate(float gasFull, float brakeFull)
    {
        // The first TEST begins, the second takes the resting readings as centres and the third
        // ends the sweep. The extremes must be collected along the way, since everything is back
        // at rest by the last press.
        Pots(128, 20, 30);
        ASSERT_FALSE(Press(ScriptedBoard::kTest));
        Pots(128, 20, 30);
        ASSERT_FALSE(Press(ScriptedBoard::kTest));
        Pots(10, gasFull, brakeFull);
        Pots(250, 20, 30);
        Pots(128, 20, 30);
        ASSERT_FALSE(Press(ScriptedBoard::kTest));
    }
    void ExpectSettingsUnchanged()
    {
        for (int n = 0; n < 3; n++)
        {
            EXPECT_EQ(before[n][0], OperatorSettings.anAnalogMin[n]) << n;
            EXPECT_EQ(before[n][1], OperatorSettings.anAnalogCenter[n]) << n;
            EXPECT_EQ(before[n][2], OperatorSettings.anAnalogMax[n]) << n;
        }
    }
};

TEST_F(Calibration, AFullSweepIsStoredWithTheMargins)
{
    OpenCalibration();
    Calibrate(240, 200);
    EXPECT_TRUE(screen_Find("OPERATOR MENU")) << "back to the menu";
    // Both ends move in by 5: the wheel's 10 and 250 become 15 and 245, the gas's 20 and 240
    // become 25 and 235. A pedal's centre is its unshifted rest, so it lies below its minimum.
    const unsigned expected[3][3] = {{15, 128, 245}, {25, 20, 235}, {35, 30, 195}};
    for (int n = 0; n < 3; n++)
    {
        EXPECT_EQ(expected[n][0], OperatorSettings.anAnalogMin[n]) << n;
        EXPECT_EQ(expected[n][1], OperatorSettings.anAnalogCenter[n]) << n;
        EXPECT_EQ(expected[n][2], OperatorSettings.anAnalogMax[n]) << n;
        // The pots in use must take the new range at once, not only the stored settings.
        EXPECT_EQ((int)expected[n][2], Menuutil_Buttons.aPot[n].max) << n;
    }
}

// The brake stays at 30, so margins of 5 would put its minimum at 35 and its maximum at 25. One
// bad control refuses the whole set, although wheel and gas were swept properly.
TEST_F(Calibration, AnEmptyRangeIsRefusedAndTheOldValuesStay)
{
    OpenCalibration();
    const buttonlib_pot_t brake = Menuutil_Buttons.aPot[2];
    Calibrate(240, 30); // the brake never pressed
    ExpectSettingsUnchanged();
    EXPECT_TRUE(screen_Find("OLD CALIBRATION KEPT"));
    EXPECT_TRUE(screen_Find("PRESS TEST TO BEGIN CALIBRATION")) << "the screen stays";
    EXPECT_EQ(brake.min, Menuutil_Buttons.aPot[2].min);
    EXPECT_EQ(brake.max, Menuutil_Buttons.aPot[2].max);
}

// Both pedals get a full range here, so the wheel resting at 128 is the sole reason to refuse.
TEST_F(Calibration, AWheelThatNeverTurnedIsRefused)
{
    OpenCalibration();
    Pots(128, 20, 30);
    ASSERT_FALSE(Press(ScriptedBoard::kTest));
    ASSERT_FALSE(Press(ScriptedBoard::kTest));
    Pots(128, 240, 200);
    ASSERT_FALSE(Press(ScriptedBoard::kTest));
    ExpectSettingsUnchanged();
    EXPECT_TRUE(screen_Find("OLD CALIBRATION KEPT"));
}

// CREDIT in the second step returns to the first, and there it leaves for the operator menu. The
// settings are compared after both presses, since neither may store the readings taken so far.
TEST_F(Calibration, CreditStepsBackAndLeavesFromTheFirstStepWithoutChanges)
{
    OpenCalibration();
    Pots(60, 20, 30);
    ASSERT_FALSE(Press(ScriptedBoard::kTest));
    Pots(60, 20, 30);
    ASSERT_FALSE(Press(ScriptedBoard::kCredit));
    ExpectSettingsUnchanged();
    EXPECT_TRUE(screen_Find("PRESS TEST TO BEGIN CALIBRATION"));
    ASSERT_FALSE(Press(ScriptedBoard::kCredit));
    EXPECT_TRUE(screen_Find("OPERATOR MENU"));
    ExpectSettingsUnchanged();
}

} // namespace
