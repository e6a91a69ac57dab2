// Tests of the keyboard button driver fed by scripted key presses.
//
// The keyboard button driver fed from the DOS-style key source: key events, held bits, the shifter and the
// simulated pots.
#include "buttonlib/buttonlib.h"
#include "testsupport/lowtest.h"
#include "platform/host/keys.h"

#include <gtest/gtest.h>

#include <vector>

class KeyboardTest : public LowTest
{
  protected:
    void SetUp() override
    {
        buttonlib_kb_ModuleOpen();
        ASSERT_EQ(0, buttonlib_Init());
    }
    void TearDown() override
    {
        buttonlib_UnInit();
    }
    // One frame; the events read until the first 0, as the menus read them.
    static std::vector<int> Frame()
    {
        buttonlib_Work();
        std::vector<int> events;
        while (int e = buttonlib_EventGet())
            events.push_back(e);
        return events;
    }
    // The snapshot, exchanged with the default calibration.
    static buttonlib_info_t Info()
    {
        buttonlib_info_t info = {};
        for (buttonlib_pot_t& pot : info.aPot)
            pot = {0, 0, 10, 128, 245, 128, 0};
        buttonlib_InfoUpdate(&info);
        return info;
    }
};

TEST_F(KeyboardTest, StartsInFirstGearWithTheSourceOpen)
{
    EXPECT_TRUE(plat_KeysIsOpen());
    EXPECT_EQ(BUTTONLIB_SHIFT_1, buttonlib_ButtonGet());
    Frame();
    EXPECT_EQ(BUTTONLIB_SHIFT_1, buttonlib_ButtonGet());
    buttonlib_UnInit();
    EXPECT_FALSE(plat_KeysIsOpen());
}

TEST_F(KeyboardTest, KeysQueueTheirEvents)
{
    const struct
    {
        const char* name;
        int code, extended;
        std::vector<std::vector<int>> frames; // events per frame read, each frame ending at a 0
    } cases[] = {
        {"Esc leaves", PLAT_KEY_ESC, 0, {{BUTTONLIB_EVENT_LEAVE}}},
        {"F1 toggles the advanced mode", PLAT_KEY_F1, 1, {{BUTTONLIB_EVENT_ADVANCED}}},
        {"F2 dumps the screen", PLAT_KEY_F1 + 1, 1, {{BUTTONLIB_EVENT_DUMP}}},
        {"t selects", 't', 0, {{BUTTONLIB_EVENT_KEY | 't', 2, BUTTONLIB_EVENT_SELECT}}},
        {"Enter selects", PLAT_KEY_ENTER, 0, {{BUTTONLIB_EVENT_KEY | 13, BUTTONLIB_EVENT_SELECT}}},
        {"up arrow", PLAT_KEY_UP, 1, {{BUTTONLIB_EVENT_KEY | 0xE048, 1, BUTTONLIB_EVENT_UP}}},
        // The down arrow's bit number is 0, which ends the frame's reading: its event comes a frame later.
        {"down arrow", PLAT_KEY_DOWN, 1, {{BUTTONLIB_EVENT_KEY | 0xE050}, {BUTTONLIB_EVENT_DOWN}}},
        {"any other key", 'q', 0, {{BUTTONLIB_EVENT_KEY | 'q'}}},
    };
    for (const auto& c : cases)
    {
        plat_KeysPush(c.code, c.extended);
        for (const auto& want : c.frames)
            EXPECT_EQ(want, Frame()) << c.name;
        EXPECT_TRUE(Frame().empty()) << c.name;
    }
}

TEST_F(KeyboardTest, AKeyHoldsItsButtonFor14Frames)
{
    plat_KeysPush('c', 0);
    int held = 0;
    for (int f = 0; f < 30; f++)
    {
        Frame();
        if (buttonlib_ButtonGet() & BUTTONLIB_CREDIT)
        {
            EXPECT_EQ(held, f) << "held frames run together from the press";
            held++;
        }
    }
    EXPECT_EQ(14, held);
}

TEST_F(KeyboardTest, FunctionKeysWorkTheShifter)
{
    const struct
    {
        int key;
        unsigned bits;
    } cases[] = {{PLAT_KEY_F1 + 9, BUTTONLIB_SHIFT_2},
                 {PLAT_KEY_F11, BUTTONLIB_SHIFT_3},
                 {PLAT_KEY_F12, BUTTONLIB_NEUTRAL},
                 {PLAT_KEY_F1 + 8, BUTTONLIB_SHIFT_1}};
    for (const auto& c : cases)
    {
        plat_KeysPush(c.key, 1);
        EXPECT_TRUE(Frame().empty());
        EXPECT_EQ(c.bits, buttonlib_ButtonGet()) << std::hex << c.key;
    }
}

TEST_F(KeyboardTest, PotsArePushedAndDriftBack)
{
    Frame();
    const int rest = Info().aPot[0].raw;
    EXPECT_NEAR(128, rest, 8);
    plat_KeysPush(PLAT_KEY_F1 + 5, 1); // F6: wheel up
    Frame();
    EXPECT_NEAR(rest + 50, Info().aPot[0].raw, 12);
    for (int f = 0; f < 4; f++)
        Frame();
    EXPECT_NEAR(rest + 50, Info().aPot[0].raw, 12) << "still pushed";
    for (int f = 0; f < 20; f++)
        Frame();
    EXPECT_NEAR(128, Info().aPot[0].raw, 6) << "back at rest";
    // The gas pedal rests at the bottom and stays within 10..245.
    for (int f = 0; f < 10; f++)
    {
        Frame();
        EXPECT_GE(Info().aPot[1].raw, 10);
        EXPECT_LE(Info().aPot[1].val, 5);
    }
    for (int i = 0; i < 8; i++)
    {
        plat_KeysPush(PLAT_KEY_F1 + 6, 1); // F7: gas
        Frame();
    }
    EXPECT_LE(Info().aPot[1].raw, 245);
    EXPECT_GT(Info().aPot[1].val, 200);
}

TEST_F(KeyboardTest, EepromOfFiftyZeroBytes)
{
    EXPECT_EQ(0, buttonlib_GetEeprom(0));
    EXPECT_EQ(0, buttonlib_GetEeprom(49));
    EXPECT_EQ(-1, buttonlib_GetEeprom(50));
    EXPECT_EQ(-1, buttonlib_GetEeprom(-1));
    EXPECT_EQ(0, buttonlib_IncrementCounter(0));
}
