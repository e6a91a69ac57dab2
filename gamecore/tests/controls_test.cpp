// The controls latch on the simulated board's I/O ticks, and the per-frame check of the cabinet switches.
#include "gamecore/framework/coins.h"
#include "gamecore/framework/controls.h"

#include "console/ledpanel.h"
#include "console/tests/controls_board_fixture.h"
#include "gamecore/game/gameloop.h"
#include "gamecore/race/ffbnew.h"
#include "testsupport/calltrace.h"
#include "testsupport/call_order.h"

#include <algorithm>
#include <string>
#include <vector>

namespace
{
// Runs the controls module against the simulated board. Inputs set on the board reach the latched
// state, and outputs reach the board, only when I/O ticks are stepped, so tests step before they
// read. Calls are recorded through the trace hook for Count.
class Controls : public ControlsBoardTest
{
  protected:
    // The board has to be up before the module starts. The kill flag and the force hook are
    // globals that an earlier test may have left set.
    void SetUp() override
    {
        ControlsBoardTest::SetUp();
        RecordedCalls.clear();
        Calltrace_pHook = RecordCall;
        Gameloop_bKill = 0;
        Controls_Hooks.pfnDoFFB = nullptr; // the game's own force, without the effects of an earlier test
        ASSERT_EQ(1, controls_ModuleInit());
    }
    // Takes things down in the reverse order: the module closes while the board and the trace hook
    // still exist.
    void TearDown() override
    {
        controls_ModuleClose();
        Calltrace_pHook = nullptr;
        ControlsBoardTest::TearDown();
    }
    static int Count(const std::string& call)
    {
        return (int)std::count(RecordedCalls.begin(), RecordedCalls.end(), call);
    }
    // Holds buttons on the board for the ticks of a pattern (one entry a tick), then releases them; returns
    // the press edges latched meanwhile.
    static int EdgesOf(const std::vector<uint32_t>& pattern, uint32_t bit)
    {
        int edges = 0;
        for (uint32_t buttons : pattern)
        {
            // Release and press happen with no tick between them, so a button held over two
            // entries is never seen as released.
            iob_Release(0xFFFFFFFFu);
            iob_Press(buttons);
            Step();
            // The click clears the edge, so each tick adds at most one.
            edges += controls_Click(&Controls_InputState.nEdges, bit) != 0;
        }
        iob_Release(0xFFFFFFFFu);
        Step();
        edges += controls_Click(&Controls_InputState.nEdges, bit) != 0;
        return edges;
    }
};

TEST_F(Controls, BoardInputsLatchThroughTheDeadZonesAndLimits)
{
    // A pedal loses 0.125 at the bottom and the rest is stretched by 1 / 0.75 and cut at 1: raw
    // 230 gives (0.902 - 0.125) / 0.75 = 1.036, latched as 1. The wheel is centred on 127, with
    // 128 steps to the right and 127 to the left, and a dead zone of 0.025: raw 191 gives (64 /
    // 128 - 0.025) / 0.95 = 0.5.
    const float pedal = 1.0f / 0.75f;
    struct Case
    {
        int wheel, throttle, brake;
        float fWheel, fThrottle, fBrake;
    } cases[] = {
        {127, 0, 0, 0.0f, 0.0f, 0.0f},
        {130, 20, 31, 0.0f, 0.0f, 0.0f}, // inside the zones: wheel 0.023, pedals 0.078 and 0.122
        {191, 64, 128, 0.5f, (64.0f / 255.0f - 0.125f) * pedal, (128.0f / 255.0f - 0.125f) * pedal},
        {255, 255, 255, 1.0f, 1.0f, 1.0f},
        {0, 230, 0, -1.0f, 1.0f, 0.0f},
        {63, 0, 0, (-64.0f / 127.0f + 0.025f) / 0.95f, 0.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        SetInputs(c.wheel, c.throttle, c.brake);
        SCOPED_TRACE(std::to_string(c.wheel) + "/" + std::to_string(c.throttle) + "/" +
                     std::to_string(c.brake));
        EXPECT_NEAR(c.fWheel, Controls_RawState.fWheel, 1e-6);
        EXPECT_NEAR(c.fThrottle, Controls_RawState.fThrottle, 1e-6);
        EXPECT_NEAR(c.fBrake, Controls_RawState.fBrake, 1e-6);
    }
}

TEST_F(Controls, TheSmoothedStateMovesAwayFromTheOldValueByAFactorOf055)
{
    SetInputs(255, 255, 0);
    // The reset takes the smoothed state back to 0 while the board keeps its inputs, so the next
    // ticks show the approach from the start.
    controls_Reset();
    Step();
    EXPECT_NEAR(0.55f, Controls_InputState.fWheel, 1e-6);
    EXPECT_NEAR(0.55f, Controls_InputState.fThrottle, 1e-6);
    Step();
    // Each tick leaves 0.45 of the remaining distance: 0.55 after one, 0.7975 after two.
    EXPECT_NEAR(1.0f - 0.45f * 0.45f, Controls_InputState.fWheel, 1e-6);
    EXPECT_FLOAT_EQ(0.0f, Controls_InputState.fBrake);
}

TEST_F(Controls, AButtonPressCountsOnceAndOnlyAfterTwoReleasedTicks)
{
    const uint32_t B = 0x800;
    struct Case
    {
        std::vector<uint32_t> pattern;
        int edges;
    } cases[] = {
        {{B, B, B, B, B}, 1},
        {{B}, 1},
        {{B, 0, B}, 1},
        {{B, 0, 0, B}, 2},
        {{B, 0, 0, B, 0, B, B}, 2},
        {{0x400}, 0},
        {{B, 0, 0, 0, B, 0, 0, B}, 3},
    };
    for (const Case& c : cases)
    {
        // EdgesOf ends with a single released tick, too few to arm the button again. These ticks
        // arm it, and the click drops edges left from the case before.
        Step(3);
        controls_Click(&Controls_InputState.nEdges, 0xFFFFFFFFu);
        EXPECT_EQ(c.edges, EdgesOf(c.pattern, B)) << c.pattern.size();
    }
    // Switch byte 0 bit 0 latches as 0x8000.
    iob_Press(0x1);
    Step(2);
    // The mask also takes in bit 0, to show that the switch does not appear at its board position
    // as well.
    EXPECT_EQ(CONTROLS_SWITCH0_BIT0, Controls_InputState.nButtons & (CONTROLS_SWITCH0_BIT0 | 1u));
    EXPECT_EQ(CONTROLS_SWITCH0_BIT0, controls_Click(&Controls_InputState.nEdges, 0xFFFFu));
    EXPECT_EQ(0u, controls_Click(&Controls_InputState.nEdges, 0xFFFFu)) << "a click clears what it returns";
}

TEST_F(Controls, TheThrottleButtonTurnsOnAbove06AndOffBelow04)
{
    // Latched throttle = (raw / 255 - 0.125) / 0.75.
    struct Case
    {
        int raw;
        int pressed;
    } cases[] = {
        {0, 0}, {100, 0}, {140, 0}, {150, 1}, {130, 1}, {110, 1}, {100, 0}, {140, 0}, {255, 1},
    };
    // The cases run in order and each starts from the button state of the last. Raw 140 latches as
    // 0.565 and stays off, 150 as 0.618 turns on, 110 as 0.409 stays on, and 100 as 0.356 turns
    // off.
    for (const Case& c : cases)
    {
        SetInputs(127, c.raw, 0);
        EXPECT_EQ(c.pressed, (Controls_InputState.nButtons & CONTROLS_THROTTLE_PRESSED) != 0) << c.raw;
    }
    // Nothing has taken the edges so far, so the two presses above are left as one bit.
    EXPECT_EQ(CONTROLS_THROTTLE_PRESSED, controls_Click(&Controls_InputState.nEdges, CONTROLS_START));
}

TEST_F(Controls, TheLatchWorkIsNestedAndStopsAtClose)
{
    SetInputs(127, 0, 0);
    EXPECT_EQ(0, controls_Enable60HzThread(0));
    EXPECT_EQ(0, controls_Enable60HzThread(0));
    // Two disables need two enables; the first still reports the latch as off.
    EXPECT_EQ(0, controls_Enable60HzThread(1));
    uint32_t strobes = controls_strobeCount;
    SetInputs(255, 0, 0);
    EXPECT_FLOAT_EQ(0.0f, Controls_RawState.fWheel);
    // The strobe count goes on rising, so the board's ticks continue while only the latching is
    // held back.
    EXPECT_EQ(strobes + 2, controls_strobeCount.load());
    EXPECT_EQ(1, controls_Enable60HzThread(1));
    EXPECT_EQ(1, controls_Enable60HzThread(1)) << "extra enables do not bank";
    EXPECT_EQ(1, controls_Is60HzThreadEnabled());
    Step();
    EXPECT_FLOAT_EQ(1.0f, Controls_RawState.fWheel);

    feedback_ModuleInit(); // the force feedback hands the controls its reset
    ffbnew_CurHitVal = -0.5f;
    // Closing runs the force feedback's reset, which clears the hit value, and ends the latching,
    // so the wheel keeps 1 and not the -1 of raw 0. TearDown closes the module a second time,
    // which it has to accept.
    controls_ModuleClose();
    EXPECT_EQ(0.0f, ffbnew_CurHitVal.load());
    SetInputs(0, 0, 0);
    EXPECT_FLOAT_EQ(1.0f, Controls_RawState.fWheel);
}

TEST_F(Controls, TheMenusSwitchOnTheBoardSetsTheKillFlagAndSkipsTheRestOfTheCheck)
{
    operator_SetVolumeMode(0);
    OperatorSettings.nAttractVolume = 50;
    controls_CheckControls();
    EXPECT_EQ(0, Gameloop_bKill);

    // All three buttons are down in the same check, so an unchanged volume and no credit call show
    // that the menus switch is handled first and ends it.
    SetInputs(127, 0, 0, CONTROLS_MENUS | CONTROLS_VOLUME_UP | CONTROLS_SERVICE);
    controls_CheckControls();
    EXPECT_EQ(1, Gameloop_bKill);
    EXPECT_EQ(1, Controls_bQuitApp.load());
    EXPECT_EQ(50u, OperatorSettings.nAttractVolume);
    EXPECT_EQ(0, Count("coins_AwardAServiceCredit"));
}

TEST_F(Controls, VolumeButtonsStepByFourEveryThirdFrameWithinTheirLimits)
{
    operator_SetVolumeMode(0);
    struct Case
    {
        unsigned start;
        uint32_t buttons;
        int frames;
        unsigned end;
    } cases[] = {
        {50, CONTROLS_VOLUME_UP, 1, 54},
        {50, CONTROLS_VOLUME_UP, 3, 54},
        {50, CONTROLS_VOLUME_UP, 4, 58},
        {98, CONTROLS_VOLUME_UP, 9, 100},
        {50, CONTROLS_VOLUME_DOWN, 7, 38},
        {3, CONTROLS_VOLUME_DOWN, 4, 3},
        {6, CONTROLS_VOLUME_DOWN, 7, 2},
        {50, 0, 5, 50},
        {50, CONTROLS_VOLUME_UP | CONTROLS_VOLUME_DOWN, 4, 58}, // up wins
    };
    // A held button steps on frames 1, 4, 7 and so on, so 4 frames make two steps. The limits
    // differ: up is cut at 100 (98 becomes 100), while a down step that would pass 0 is not taken
    // (3 stays 3, 6 stops at 2).
    for (const Case& c : cases)
    {
        // The reset starts the repeat count afresh, so the first frame of each case steps at once.
        controls_Reset();
        OperatorSettings.nAttractVolume = c.start;
        // Written straight into the raw buttons; no tick is stepped in the loop, so the board does
        // not overwrite it.
        Controldriver_nRawButtons = c.buttons;
        for (int i = 0; i < c.frames; i++)
            controls_CheckControls();
        EXPECT_EQ(c.end, OperatorSettings.nAttractVolume) << c.start << " " << c.buttons << " " << c.frames;
    }
    Controldriver_nRawButtons = 0;
}

TEST_F(Controls, TheServiceButtonGivesOneCreditPerPress)
{
    const uint32_t frames[] = {
        CONTROLS_SERVICE, CONTROLS_SERVICE, CONTROLS_SERVICE, 0, CONTROLS_SERVICE, 0, 0};
    coins_RestoreCreditInfo(0, 0, 0); // below the pricing's ceiling, whatever credits earlier tests left
    int before = coins_GetCurrentFullCredits();
    // Three held frames give one credit. Here one released frame is enough to arm the button
    // again, unlike the two ticks that the latched edges need.
    for (uint32_t raw : frames)
    {
        Controldriver_nRawButtons = raw;
        controls_CheckControls();
    }
    EXPECT_EQ(before + 2, coins_GetCurrentFullCredits());
    Controldriver_nRawButtons = 0;
}

TEST_F(Controls, ForceLightsAndTheLedPanelSetByTheGameShowOnTheBoard)
{
    OperatorSettings.nFFBTension = 60;
    struct Force
    {
        float force;
        int dac;
    } forces[] = {{0.5f, 0xDA}, {-1.0f, 0x4C}, {1.0f, 0xB4}, {0.0f, 0x00}};
    // The byte is the negated force times 127 times the tension in percent, in two's complement.
    // At 60, -1 gives 76 or 0x4C, 1 gives -76 or 0xB4, and 0.5 gives -38 or 0xDA.
    for (const Force& f : forces)
    {
        controls_SetSteeringFeedback(f.force);
        Step(2);
        EXPECT_EQ(f.dac, iob_GetDac(0)) << f.force;
    }
    OperatorSettings.nFFBTension = 100;
    controls_SetSteeringFeedback(-1.0f);
    Step(2);
    EXPECT_EQ(0x7F, iob_GetDac(0));
    controls_Reset();
    Step(2);
    EXPECT_EQ(0, iob_GetDac(0)) << "a mode reset releases the wheel";

    controls_TurnLightsOn(0x10);
    controls_TurnLightsOn(0x08);
    controls_TurnLightsOff(0x08);
    Step(2);
    EXPECT_EQ(0x01, iob_GetLamp(0));
    EXPECT_EQ(0x01, iob_GetLamp(1));
    controls_TurnAllLightsOff();
    Step(2);
    EXPECT_EQ(0, iob_GetLamp(0));

    controls_LedPanelArcSet(0.5f);
    controls_LedPanelDigitsIntegerSet(42, 0);
    Step(2);
    // The panel bytes are active low: a 0 bit is a lit segment and 0xFF is dark. For 42, byte 5
    // holds the 4, byte 4 the 2, and byte 6 stays dark without a leading zero.
    EXPECT_EQ(0xC0, iob_GetLed(1));
    EXPECT_EQ(0xFF, iob_GetLed(3));
    // The complement is taken as an int, so it is masked back to one byte.
    EXPECT_EQ((unsigned)~0x66 & 0xFF, (unsigned)iob_GetLed(5));
    EXPECT_EQ((unsigned)~0x5B & 0xFF, (unsigned)iob_GetLed(4));
    EXPECT_EQ(0xFF, iob_GetLed(6));
    controls_LedPanelDigitsClear();
    Step(2);
    EXPECT_EQ(0xFF, iob_GetLed(4));
    EXPECT_EQ(0xC0, iob_GetLed(1)) << "clearing the digits leaves the arc";
    controls_LedPanelArcSet(1.0f);
    controls_LedPanelDigitsIntegerSet(8, 1);
    // Arc and digits are both set just before, so the dark bytes below come from the reset.
    controls_LedPanelReset();
    Step(2);
    for (int led = 1; led < 7; led++)
        EXPECT_EQ(0xFF, iob_GetLed(led)) << led;
    EXPECT_EQ(LEDPANEL_MODE_CLEAR, ledpanel_ModeGet());
}
} // namespace
