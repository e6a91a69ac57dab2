// Tests of the beep codes on the recording PC speaker.
//
// Timed on the simulated clock; a driver that fails to start beeps its code.
#include "menus/beep.h"
#include "testsupport/lowtest.h"
#include "menus/menus.h"
#include "platform/clock/clock.h"
#include "platform/glide/glidesim.h"
#include "platform/hw/speaker.h"
#include "testsupport/scripted_board.h"
#include "textlib/textlib.h"

#include <gtest/gtest.h>

#include <vector>

// (Hz, ms) steps: each change of the speaker and how long it lasted until the next.
typedef std::vector<std::pair<int, int>> Steps;

class BeepTest : public LowTest
{
  protected:
    void SetUp() override
    {
        plat_ClockInit(PLATCLOCK_SIMULATED);
        plat_SpeakerStart();
    }
    void TearDown() override
    {
        plat_SpeakerStop();
        Startup_pfnFatalStop = nullptr;
        textlib_UnInit();
        glidesim_Reset();
    }
    static Steps Played()
    {
        Steps steps;
        const std::vector<PlatSpeakerChange_t> c = plat_SpeakerChanges();
        for (size_t i = 0; i + 1 < c.size(); i++)
            steps.push_back({c[i].nHertz, (int)((c[i + 1].nAtNs - c[i].nAtNs) / 1000000)});
        if (!c.empty())
            steps.push_back({c.back().nHertz, -1}); // the last state lasts
        return steps;
    }
    static int StopAfterTwo(int repeats)
    {
        return repeats >= 2;
    }
};

static const int kTone = 1193180 / (1193180 / 880);
static const int kLow = 1193180 / (1193180 / 660);

TEST_F(BeepTest, HappyBeep)
{
    startup_BeepHappy();
    // The silence of 500 ms is the speaker switched off before the last step, so it is not a change.
    EXPECT_EQ((Steps{{kLow, 25}, {kTone, 100}, {0, -1}}), Played());
}

TEST_F(BeepTest, FatalCodesRepeatUntilTheSeamEndsThem)
{
    const struct
    {
        int code;
        Steps once;
    } cases[] = {
        {1, {{kTone, 250}, {0, 150}, {kTone, 250}, {0, 150}, {kTone, 250}, {0, 500}}},
        {2, {{kTone, 250}, {0, 150}, {kTone, 250}, {0, 150}, {kTone, 250}, {0, 150}, {kTone, 250}, {0, 500}}},
        {7, {{kTone, 500}, {0, 500}}},
    };
    Startup_pfnFatalStop = StopAfterTwo;
    for (const auto& c : cases)
    {
        plat_SpeakerClearChanges();
        startup_BeepFatal(c.code);
        Steps want = c.once;
        want.insert(want.end(), c.once.begin(), c.once.end());
        want.back().second = -1;
        EXPECT_EQ(want, Played()) << "code " << c.code;
    }
}

TEST_F(BeepTest, FrequencyOutOfRangeSwitchesOff)
{
    for (int hertz : {0, -5, 1193181})
    {
        beep(880);
        beep(hertz);
        EXPECT_EQ(0, plat_SpeakerHertz()) << hertz;
    }
    beep(1193180); // period 1
    EXPECT_EQ(1193180, plat_SpeakerHertz());
    beep_off();
    EXPECT_EQ(0, plat_SpeakerHertz());
}

TEST_F(BeepTest, ConsoleThatCannotStartBeepsFour)
{
    glidesim_Reset();
    glidesim_SetHardware(nullptr);
    Startup_pfnFatalStop = [](int) { return 1; };
    EXPECT_EQ(1, menus_Open(1, 1, 0));
    const Steps played = Played();
    int beeps = 0;
    for (const auto& s : played)
        beeps += s.first == kTone;
    EXPECT_EQ(4, beeps);
}

TEST_F(BeepTest, ButtonsThatCannotStartBeepThree)
{
    glidesim_Reset();
    ScriptedBoard board;
    board.bLinkStarts = 0;
    Startup_pfnFatalStop = [](int) { return 1; };
    EXPECT_EQ(1, menus_Open(1, 1, 0));
    int beeps = 0;
    for (const auto& s : Played())
        beeps += s.first == kTone;
    EXPECT_EQ(3, beeps);
}
