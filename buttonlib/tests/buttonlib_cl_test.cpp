// Tests of the I/O-board button driver against a scripted board.
//
// The I/O-board button driver under a scripted board: cooked bits, events and their repeats, the hidden
// sequence, pots, lamps, dials, force, coins, counters and the EEPROM.
#include "buttonlib/buttonlib_internal.h"
#include "testsupport/lowtest.h"
#include "testsupport/scripted_board.h"

#include <gtest/gtest.h>

#include <vector>

// The table as the program starts, before any driver is opened.
static const buttonlib_jump_table_t kDefaultTable = Buttonlib_jump_table;

class ButtonsTest : public LowTest
{
  protected:
    ScriptedBoard board;
    void SetUp() override
    {
        buttonlib_cl_ModuleOpen();
        ASSERT_EQ(0, buttonlib_Init());
        buttonlib_Work(); // the first frame after the start makes no events
    }
    void TearDown() override
    {
        buttonlib_UnInit();
    }
    // One frame with the given raw switches; returns the events it queued.
    std::vector<int> Frame(unsigned raw)
    {
        board.nButtons = raw;
        buttonlib_Work();
        std::vector<int> events;
        while (int e = buttonlib_EventGet())
            events.push_back(e);
        return events;
    }
};

TEST(ButtonsDefault, BeforeADriverIsOpenedTheStartFails)
{
    const buttonlib_jump_table_t saved = Buttonlib_jump_table;
    Buttonlib_jump_table = kDefaultTable;
    testing::internal::CaptureStderr();
    EXPECT_EQ(1, buttonlib_Init());
    EXPECT_EQ("Buttonlib_jump default init func\n", testing::internal::GetCapturedStderr());
    Buttonlib_jump_table = saved;
}

TEST(ButtonsStart, ALinkThatDoesNotStartFailsTheDriver)
{
    ScriptedBoard board;
    board.bLinkStarts = 0;
    buttonlib_cl_ModuleOpen();
    EXPECT_EQ(1, buttonlib_Init());
    board.bLinkStarts = 1;
    EXPECT_EQ(0, buttonlib_Init());
    EXPECT_EQ(1, board.bCommOn);
    EXPECT_EQ(0, buttonlib_UnInit());
    EXPECT_EQ(1, board.nCloses);
}

TEST_F(ButtonsTest, RawSwitchesBecomeCookedBits)
{
    const struct
    {
        unsigned raw, cooked;
    } cases[] = {
        {0x40, BUTTONLIB_VOL_UP | BUTTONLIB_NEUTRAL},
        {0x20, BUTTONLIB_VOL_DOWN | BUTTONLIB_NEUTRAL},
        {0x80, BUTTONLIB_TEST | BUTTONLIB_NEUTRAL},
        {0x10, BUTTONLIB_CREDIT | BUTTONLIB_NEUTRAL},
        {0x100, BUTTONLIB_SLAM_CAM | BUTTONLIB_NEUTRAL},
        {0x200, BUTTONLIB_CHASE_CAM | BUTTONLIB_NEUTRAL},
        {0x400, BUTTONLIB_CHOPPER_CAM | BUTTONLIB_NEUTRAL},
        {0x800, BUTTONLIB_START | BUTTONLIB_NEUTRAL},
        {0x1000, BUTTONLIB_NITRO | BUTTONLIB_NEUTRAL},
        {0x2000, BUTTONLIB_SHIFT_1},
        {0x4000, BUTTONLIB_SHIFT_2},
        {0x8000, BUTTONLIB_SHIFT_3},
        {0x0000000F, BUTTONLIB_NEUTRAL}, // dropped
        {0xFFFF0000, BUTTONLIB_NEUTRAL}, // dropped
        {0, BUTTONLIB_NEUTRAL},
    };
    for (const auto& c : cases)
    {
        Frame(c.raw);
        EXPECT_EQ(c.cooked, buttonlib_ButtonGet()) << std::hex << c.raw;
        buttonlib_info_t info = {};
        buttonlib_InfoUpdate(&info);
        EXPECT_EQ(c.raw, info.nRawBits);
        Frame(0);
    }
}

TEST_F(ButtonsTest, HeldButtonsRepeatAfter30FramesThenEvery4th)
{
    const struct
    {
        const char* name;
        unsigned raw;
        int event;
        bool repeats;
    } cases[] = {
        {"VOL UP", 0x40, 28, true},        {"VOL DOWN", 0x20, 27, true},  {"TEST", 0x80, 29, false},
        {"CREDIT", 0x10, 30, false},       {"SLAM CAM", 0x100, 27, true}, {"CHASE CAM", 0x200, 28, true},
        {"CHOPPER CAM", 0x400, 29, false}, {"START", 0x800, 30, false},
    };
    for (const auto& c : cases)
    {
        // Frame 0 is the press; the button is held through frame 44 and let go.
        std::vector<int> frames;
        for (int f = 0; f <= 44; f++)
            for (int e : Frame(c.raw))
            {
                EXPECT_EQ(c.event, e) << c.name;
                frames.push_back(f);
            }
        const std::vector<int> want = c.repeats ? std::vector<int>{0, 30, 34, 38, 42} : std::vector<int>{0};
        EXPECT_EQ(want, frames) << c.name;
        EXPECT_TRUE(Frame(0).empty()) << c.name;
    }
}

TEST_F(ButtonsTest, AButtonHeldAtTheStartMakesNoEventUntilPressedAgain)
{
    buttonlib_UnInit();
    board.nButtons = 0x80;
    ASSERT_EQ(0, buttonlib_Init());
    EXPECT_TRUE(Frame(0x80).empty()); // the first frame only takes the bits
    EXPECT_TRUE(Frame(0x80).empty());
    EXPECT_TRUE(Frame(0).empty());
    EXPECT_EQ(std::vector<int>{29}, Frame(0x80));
}

TEST_F(ButtonsTest, TwoButtonsTogetherQueueInTableOrder)
{
    EXPECT_EQ((std::vector<int>{27, 28}), Frame(0x40 | 0x20)); // VOL DOWN's entry comes first
}

// The hidden sequence in raw switches: the cooked states 0, 32, 96, 128, 48, 64, 80, 32, 160.
static const unsigned kSequence[] = {0, 0x200, 0x600, 0x800, 0x300, 0x400, 0x500, 0x200, 0xA00};

TEST_F(ButtonsTest, HiddenSequenceTogglesTheAdvancedMode)
{
    std::vector<int> events;
    for (int step = 0; step < 9; step++)
    {
        SCOPED_TRACE(step);
        for (int repeat = 0; repeat < (step < 8 ? 2 : 1);
             repeat++) // each state held two frames, the last one
        {
            const std::vector<int> e = Frame(kSequence[step]);
            events.insert(events.end(), e.begin(), e.end());
            const unsigned buttons = buttonlib_ButtonGet() & 0xFF;
            if (step <= 1)
                EXPECT_EQ(kSequence[step] >> 4, buttons) << "the first two states still act";
            else
                EXPECT_EQ(0u, buttons) << "blanked from the third state on";
        }
    }
    // CHASE CAM of the second state acted (down); the end of the sequence queued the toggle once.
    EXPECT_EQ((std::vector<int>{BUTTONLIB_EVENT_DOWN, BUTTONLIB_EVENT_ADVANCED}), events);
    // Afterwards the buttons act again.
    Frame(0);
    EXPECT_EQ(std::vector<int>{30}, Frame(0x800));
}

TEST_F(ButtonsTest, ABrokenSequenceGivesTheButtonsBack)
{
    Frame(0x200);
    Frame(0x600);
    Frame(0x800);
    EXPECT_EQ(0u, buttonlib_ButtonGet() & 0xFF);
    Frame(0x100); // not the next state: back to the start, the bits pass
    EXPECT_EQ(BUTTONLIB_SLAM_CAM, buttonlib_ButtonGet() & 0xFF);
    // Starting over from the beginning still works.
    for (unsigned raw : kSequence)
        Frame(raw);
    EXPECT_EQ(0u, buttonlib_ButtonGet() & 0xFF);
}

TEST(ButtonsPots, CookingTable)
{
    const struct
    {
        int pot, raw, min, center, max, val;
    } cases[] = {
        {0, 128, 10, 128, 245, 128}, // the centre is exactly the middle
        {0, 10, 10, 128, 245, 0},
        {0, 5, 10, 128, 245, 0},
        {0, 245, 10, 128, 245, 255},
        {0, 250, 10, 128, 245, 255},
        {0, 69, 10, 128, 245, 64},
        {0, 186, 10, 128, 245, 191},
        {0, 11, 10, 128, 245, 2},
        {0, 244, 10, 128, 245, 254},
        {1, 10, 10, 128, 245, 0},
        {1, 245, 10, 128, 245, 255},
        {1, 127, 10, 128, 245, 126},
        {2, 9, 10, 128, 245, 0},
        {2, 246, 10, 128, 245, 255},
        // Degenerate calibrations never divide by zero.
        {0, 100, 100, 100, 100, 128},
        {0, 99, 100, 100, 100, 0},
        {0, 101, 100, 100, 100, 255},
        {0, 50, 100, 100, 200, 0},
        {0, 150, 100, 200, 200, 64},
        {0, 250, 100, 200, 200, 255},
        {0, 120, 200, 100, 50, 0},
        {1, 100, 100, 0, 100, 0},
        {1, 101, 100, 0, 100, 255},
        {2, 150, 200, 0, 100, 0},
    };
    for (const auto& c : cases)
    {
        buttonlib_pot_t pot = {0, c.raw, c.min, c.center, c.max, 0, 0};
        EXPECT_EQ(c.val, buttonlib_CookPot(c.pot, &pot))
            << "pot " << c.pot << " raw " << c.raw << " cal " << c.min << "/" << c.center << "/" << c.max;
    }
}

TEST_F(ButtonsTest, SnapshotExchangeDrivesLampsDialsAndForce)
{
    buttonlib_info_t info = {};
    for (buttonlib_pot_t& pot : info.aPot)
        pot = {0, 0, 10, 128, 245, 128, 0};
    info.nLights = BUTTONLIB_LAMP_LEADER_UPPER | BUTTONLIB_LAMP_START | BUTTONLIB_LAMP_NITRO;
    info.nTachometer = 0x1234;
    info.nSpeedometer = 0xABCDEF12;
    info.aPot[0].feedback = -64;
    info.aPot[1].min = 0;
    info.aPot[1].max = 200;
    buttonlib_InfoUpdate(&info);
    board.afAnalog[1] = 100.9f;
    board.nLamps = 0x7F;
    Frame(0);
    EXPECT_EQ(0x20u | 0x10u | 0x08u, board.nLamps);
    EXPECT_EQ((0x12u << 24) | (0x34u << 8), board.nLedA);
    EXPECT_EQ(0xCDEF12u, board.nLedB);
    EXPECT_FLOAT_EQ(-0.5f, board.fForce);
    buttonlib_InfoUpdate(&info);
    EXPECT_EQ(100, info.aPot[1].raw); // truncated
    EXPECT_EQ(127, info.aPot[1].val); // with the caller's calibration
}

TEST_F(ButtonsTest, CoinsAreCountedPerSlot)
{
    board.coins = {0, 4, 4, 2, 7, -1};
    Frame(0);
    buttonlib_info_t info = {};
    buttonlib_InfoUpdate(&info);
    EXPECT_EQ(1u, info.anCoinCount[0]);
    EXPECT_EQ(0u, info.anCoinCount[1]);
    EXPECT_EQ(1u, info.anCoinCount[2]);
    EXPECT_EQ(2u, info.anCoinCount[4]);
}

TEST_F(ButtonsTest, EepromAndCounters)
{
    board.eeprom[0] = 0xA5;
    board.failingAddresses = {3};
    EXPECT_EQ(0xA5, buttonlib_GetEeprom(0));
    EXPECT_EQ(0, buttonlib_GetEeprom(1));
    EXPECT_EQ(-1, buttonlib_GetEeprom(3));
    EXPECT_EQ(0, buttonlib_IncrementCounter(2));
    EXPECT_EQ(std::vector<int>{2}, board.counterPulses);
}

TEST_F(ButtonsTest, NullSnapshotDoesNothing)
{
    EXPECT_EQ(0, buttonlib_InfoUpdate(nullptr));
}

TEST(ButtonsQueue, AFullQueueDropsNewEvents)
{
    buttonlib_queue_t queue;
    buttonlib_QueueClear(&queue);
    for (int i = 1; i <= 300; i++)
        buttonlib_QueueAdd(&queue, i);
    for (int i = 1; i <= 255; i++)
        ASSERT_EQ(i, buttonlib_QueueGet(&queue));
    EXPECT_EQ(0, buttonlib_QueueGet(&queue));
    // The indices wrap: the queue keeps working past its end.
    for (int round = 0; round < 3; round++)
    {
        for (int i = 0; i < 200; i++)
            buttonlib_QueueAdd(&queue, 1000 + i);
        for (int i = 0; i < 200; i++)
            ASSERT_EQ(1000 + i, buttonlib_QueueGet(&queue));
    }
}
