// Tests of the control driver against the simulated board.
//
// The control driver against the simulated board: calibrated samples, buttons, coins once each, and the
// steering force, lamps and LEDs decoded back from the board.
#include "console/tests/controls_board_fixture.h"

#include <cmath>
#include <string>
#include <vector>

namespace
{
// Filled by _RecordCoin, which gets only a slot number and so has to write to a global. The list
// outlives each test, which is why SetUp clears it.
std::vector<int> CoinSlots;
void _RecordCoin(int slot)
{
    CoinSlots.push_back(slot);
}

class ControlDriver : public ControlsBoardTest
{
  protected:
    // The base SetUp has to run first: it hooks the driver to the operator settings, gives every
    // input its full range and starts the link. controldriver_ModuleInit then picks up that
    // calibration.
    void SetUp() override
    {
        ControlsBoardTest::SetUp();
        CoinSlots.clear();
        ASSERT_EQ(1, controldriver_ModuleInit());
    }
    // The state starts zeroed, so a field the driver leaves unset reads 0 instead of stack
    // garbage.
    static RawControlState_t Sample()
    {
        RawControlState_t state = {};
        controldriver_GetRawData(&state);
        return state;
    }
};

TEST_F(ControlDriver, BoardInputsArriveCalibrated)
{
    // Pedals scale as value / 255. The wheel scales separately on each side of its center 127: 191
    // gives (191 - 127) / (255 - 127) = 0.5, while 63 gives (63 - 127) / 127 = -64/127. Dividing
    // both sides by one span would miss an end stop.
    struct Case
    {
        int wheel, throttle, brake;
        float fWheel, fThrottle, fBrake;
    } cases[] = {
        {127, 0, 0, 0.0f, 0.0f, 0.0f},
        {255, 255, 255, 1.0f, 1.0f, 1.0f},
        {0, 128, 64, -1.0f, 128.0f / 255.0f, 64.0f / 255.0f},
        {191, 1, 254, 0.5f, 1.0f / 255.0f, 254.0f / 255.0f},
        {63, 0, 0, -64.0f / 127.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        SetInputs(c.wheel, c.throttle, c.brake);
        RawControlState_t s = Sample();
        SCOPED_TRACE(std::to_string(c.wheel) + "/" + std::to_string(c.throttle) + "/" +
                     std::to_string(c.brake));
        EXPECT_NEAR(c.fWheel, s.fWheel, 1e-6);
        EXPECT_NEAR(c.fThrottle, s.fThrottle, 1e-6);
        EXPECT_NEAR(c.fBrake, s.fBrake, 1e-6);
        // Input 1 is the throttle. The raw getter returns the board's count before calibration,
        // and the sample just taken also stays in Controldriver_RawData.
        EXPECT_FLOAT_EQ((float)c.throttle, controldriver_AnalogRawGet(1));
        EXPECT_FLOAT_EQ(s.fWheel, Controldriver_RawData.fWheel);
    }
}

TEST_F(ControlDriver, TheOperatorsCalibrationIsUsedAndAnUnusableOneIsIgnored)
{
    // Wheel 25 / 128 / 230, throttle 100..175; the brake's range is inverted and keeps its default 0..255.
    OperatorSettings.anAnalogMin[0] = 25;
    OperatorSettings.anAnalogCenter[0] = 128;
    OperatorSettings.anAnalogMax[0] = 230;
    OperatorSettings.anAnalogMin[1] = 100;
    OperatorSettings.anAnalogMax[1] = 175;
    OperatorSettings.anAnalogMin[2] = 200;
    OperatorSettings.anAnalogMax[2] = 100;
    // SetUp has already initialized the driver with the full ranges, so it is initialized again to
    // load the settings changed above.
    controldriver_ModuleInit();
    // Wheel 179 gives (179 - 128) / (230 - 128) = 51/102 = 0.5, and 76 gives (76 - 128) / (128 -
    // 25) = -52/103. Throttle 130 gives (130 - 100) / 75 = 0.4. Inputs beyond the range are
    // clamped: wheel 10 reads -1 and throttle 250 reads 1.
    struct Case
    {
        int wheel, throttle;
        float fWheel, fThrottle;
    } cases[] = {
        {25, 100, -1.0f, 0.0f}, {10, 50, -1.0f, 0.0f},  {128, 175, 0.0f, 1.0f},
        {230, 250, 1.0f, 1.0f}, {179, 130, 0.5f, 0.4f}, {76, 137, -52.0f / 103.0f, 37.0f / 75.0f},
    };
    for (const Case& c : cases)
    {
        SetInputs(c.wheel, c.throttle, 51);
        RawControlState_t s = Sample();
        SCOPED_TRACE(std::to_string(c.wheel) + "/" + std::to_string(c.throttle));
        EXPECT_NEAR(c.fWheel, s.fWheel, 1e-6);
        EXPECT_NEAR(c.fThrottle, s.fThrottle, 1e-6);
        // The brake is held at 51, and 51 / 255 = 0.2 holds only with the default range.
        EXPECT_NEAR(0.2f, s.fBrake, 1e-6);
    }
}

// A calibration set from the menus stays in force across samples; a reset brings back the defaults.
TEST_F(ControlDriver, CalibrationSetFromTheMenusSticks)
{
    ::testing::internal::CaptureStdout();
    SetInputs(127, 127, 0);
    EXPECT_NEAR(127.0f / 255.0f, Sample().fThrottle, 1e-6);

    // With the maximum lowered to 127, the raw 127 that read as about 0.498 becomes full throttle.
    // Repeated samples show that sampling does not restore the old range.
    EXPECT_EQ(1, controldriver_AnalogCalibrationSet(1, 0.0f, 0.0f, 127.0f));
    for (int i = 0; i < 3; i++)
        EXPECT_FLOAT_EQ(1.0f, Sample().fThrottle);
    EXPECT_FLOAT_EQ(1.0f, controldriver_AnalogGet(1));

    // Inverted ranges are refused; the calibration in use stays.
    EXPECT_EQ(0, controldriver_AnalogCalibrationSet(1, 200.0f, 150.0f, 100.0f));
    EXPECT_EQ(0, controldriver_AnalogCalibrationSet(1, 100.0f, 100.0f, 99.9f));
    // This range is in order; it is the input index 7 that is refused.
    EXPECT_EQ(0, controldriver_AnalogCalibrationSet(7, 0.0f, 0.0f, 10.0f));
    EXPECT_FLOAT_EQ(1.0f, Sample().fThrottle);

    controldriver_AnalogCalibrationReset(1);
    EXPECT_NEAR(127.0f / 255.0f, Sample().fThrottle, 1e-6);
    // Capture began at the top of the test, so this covers the accepted, the refused and the reset
    // calibration.
    EXPECT_EQ(std::string::npos, CapturedConsole().find("cksum failed"));
}

// Maximum equal to minimum makes a switch of a pedal: 0 at or below the value, 1 above it. It is taken from
// the menus and from the operator's settings alike.
TEST_F(ControlDriver, ACalibrationWithMaximumEqualToMinimumReadsAsASwitch)
{
    // The brake gets its threshold of 60 from the settings and the throttle its threshold of 100
    // from the menu call, so one loop covers both routes. At 61 only the brake is on; at 100 the
    // throttle is still off, and at 101 both are on.
    OperatorSettings.anAnalogMin[2] = 60;
    OperatorSettings.anAnalogCenter[2] = 60;
    OperatorSettings.anAnalogMax[2] = 60;
    controldriver_ModuleInit();
    EXPECT_EQ(1, controldriver_AnalogCalibrationSet(1, 100.0f, 100.0f, 100.0f));
    for (int value : {0, 59, 60, 61, 99, 100, 101, 255})
    {
        SetInputs(127, value, value);
        RawControlState_t s = Sample();
        EXPECT_FLOAT_EQ(value > 100 ? 1.0f : 0.0f, s.fThrottle) << value;
        EXPECT_FLOAT_EQ(value > 60 ? 1.0f : 0.0f, s.fBrake) << value;
    }
}

TEST_F(ControlDriver, ButtonsArriveAsClosedBitsOfSwitchBytesZeroToThree)
{
    // The masks touch each of the four bytes, with 0x1 and 0x80000000 as the two end bits.
    // SetInputs releases every button before pressing, so no mask carries over into the next.
    for (uint32_t buttons : {0u, 0x1u, 0x80u, 0x1800u, 0x00FF0000u, 0x80000000u})
    {
        SetInputs(127, 0, 0, buttons);
        EXPECT_EQ(buttons, Sample().nButtons);
        EXPECT_EQ(buttons, Controldriver_nRawButtons.load());
    }
}

TEST_F(ControlDriver, EachCoinIsReportedOnceAndCoinsBeforeStartEarnNothing)
{
    // The link keeps ticking while the driver is closed, so the board has reported this coin
    // before the driver starts again. The new start must take it as already counted.
    controldriver_ModuleClose();
    iob_InsertCoin(0);
    Step(2);
    controldriver_ModuleInit();
    controldriver_CoinCallbackSet(_RecordCoin);
    Sample();
    EXPECT_EQ(std::vector<int>{}, CoinSlots);

    // Three coins in one slot between two samples must give three callbacks, not one for a changed
    // count.
    for (int i = 0; i < 3; i++)
        iob_InsertCoin(2);
    iob_InsertCoin(4);
    Step(2);
    Sample();
    EXPECT_EQ((std::vector<int>{2, 2, 2, 4}), CoinSlots);
    Sample();
    EXPECT_EQ(4u, CoinSlots.size());
    EXPECT_EQ(5, controldriver_CoinSlotCountGet());
}

// The tick hook calls the 60 Hz callback on every tick the game petted for, until the driver closes.
int Ticks;
void _CountTick()
{
    Ticks++;
}

TEST_F(ControlDriver, TheTickHookRunsThe60HzCallbackUntilClose)
{
    Ticks = 0;
    controldriver_60HzCallbackSet(_CountTick);
    Step(5);
    EXPECT_EQ(5, Ticks);
    // Closing the driver leaves the link running: the three further ticks still succeed, but the
    // callback no longer runs.
    controldriver_ModuleClose();
    Step(3);
    EXPECT_EQ(5, Ticks);
}

TEST_F(ControlDriver, SteeringForceLampsAndLedsShowOnTheBoard)
{
    // The DAC byte is the negated force times 128 in two's complement: 0.5 gives -64 = 0xC0 and
    // -0.25 gives 32 = 0x20. Force -1 would be 128, which does not fit, so it stops at 127 = 0x7F.
    // Larger forces are clamped to the ends, and NaN gives no force.
    struct Force
    {
        float force;
        int dac;
    } forces[] = {
        {1.0f, 0x80},   {-1.0f, 0x7F}, {0.5f, 0xC0},  {0.0f, 0x00},
        {-0.25f, 0x20}, {1e30f, 0x80}, {-5.0f, 0x7F}, {NAN, 0x00},
    };
    for (const Force& f : forces)
    {
        // A raw value that no row expects goes out first, so a force that was never written would
        // show as 0x55.
        controldriver_SetSteeringFeedbackRAW(0x55);
        controldriver_SetSteeringFeedback(f.force);
        Step(2);
        EXPECT_EQ(f.dac, iob_GetDac(0)) << f.force;
    }
    // An unchanged force is not written again.
    controldriver_SetSteeringFeedback(0.5f);
    // The raw write changes the DAC without changing the force the driver remembers. The second
    // 0.5 is therefore skipped, and the board keeps 0x11 instead of 0xC0.
    controldriver_SetSteeringFeedbackRAW(0x11);
    controldriver_SetSteeringFeedback(0.5f);
    Step(2);
    EXPECT_EQ(0x11, iob_GetDac(0));

    // Rows build on one another, as nothing is cleared between them. Lights map to lamp bits out
    // of order: 0x04 gives 0x02, 0x08 adds 0x20, then 0x10 adds 0x01 while 0x04 goes off, leaving
    // 0x21. Light 0x60 adds 0xC0.
    struct Lights
    {
        unsigned on, off, lamp;
    } lights[] = {
        {0x81, 0, 0x08}, {0x02, 0, 0x0C}, {0x7F, 0, 0xEF},    {0, 0x7F, 0x00},
        {0x04, 0, 0x02}, {0x08, 0, 0x22}, {0x10, 0x04, 0x21}, {0x60, 0, 0xE1},
    };
    for (const Lights& l : lights)
    {
        controldriver_TurnLightsOn(l.on);
        controldriver_TurnLightsOff(l.off);
        Step(2);
        EXPECT_EQ((int)l.lamp, iob_GetLamp(0)) << l.on;
        EXPECT_EQ((int)l.lamp, iob_GetLamp(1)) << l.on;
        EXPECT_EQ(0, iob_GetLamp(2));
    }
    controldriver_TurnAllLightsOff();
    Step(2);
    EXPECT_EQ(0, iob_GetLamp(0));
    EXPECT_EQ(0u, controldriver_LightsGet());

    // The low byte of the first word is left 0 because LED 0 belongs to the heartbeat. The board
    // shows just the low 24 bits of the second word, so its top 0xFF is not expected there.
    controldriver_LEDsStateSet(0x12345600, 0xFFABCDEF);
    Step(2);
    EXPECT_EQ(0x12345600u, BoardLedsA());
    EXPECT_EQ(0xABCDEFu, BoardLedsB());
    // First word: 0x12345600 without 0x00345600 is 0x12000000, and 0x00000F00 is then added.
    // Second word: 0xFFABCDEF without 0xCD00 is 0xFFAB00EF, and adding 0x10 makes 0xFFAB00FF.
    controldriver_LEDsDisable(0x00345600, 0x0000CD00);
    controldriver_LEDsEnable(0x00000F00, 0x00000010);
    Step(2);
    EXPECT_EQ(0x12000F00u, BoardLedsA());
    EXPECT_EQ(0xAB00FFu, BoardLedsB());
    // Either pointer may be null when one word is wanted. The driver's copy of the second word
    // keeps the top byte that the board does not show.
    unsigned a = 0, b = 0;
    controldriver_LEDsStateGet(&a, nullptr);
    controldriver_LEDsStateGet(nullptr, &b);
    EXPECT_EQ(0x12000F00u, a);
    EXPECT_EQ(0xFFAB00FFu, b);
    // One change lights its bits, then darkens its dark bits (a bit in both ends dark), in one write.
    controldriver_LEDsChange(0x0030F000, 0x12200000, 0x00000F00, 0x0000FF01);
    // First word: 0x12000F00 with 0x0030F000 lit is 0x1230FF00, and darkening 0x12200000 leaves
    // 0x0010FF00. Bit 0x00200000 was in both masks and ends dark.
    Step(2);
    EXPECT_EQ(0x0010FF00u, BoardLedsA());
    EXPECT_EQ(0xAB00FEu, BoardLedsB());
}

TEST_F(ControlDriver, CoinCountersAdvanceOnTheBoard)
{
    controldriver_CoinCounterAddTo(1, 3);
    Step(20);
    EXPECT_EQ(3u, iob_GetMechCounter(1));
}
} // namespace
