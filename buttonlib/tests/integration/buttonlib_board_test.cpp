// Tests of the I/O-board button driver running on the real I/O thread against the simulated board.
//
// The I/O-board button driver on the cabinet's own I/O thread and control driver, with the simulated board
// behind the serial line: a press on the board becomes a menu event, a coin is counted.
#include "buttonlib/buttonlib.h"
#include "console/controldriver.h"
#include "console/tests/cl_io_fixture.h"

#include <vector>

class ButtonsOnBoardTest : public IoThreadTest
{
  protected:
    void SetUp() override
    {
        IoThreadTest::SetUp();
        buttonlib_cl_ModuleOpen();
        ASSERT_EQ(0, buttonlib_Init());
    }
    void TearDown() override
    {
        buttonlib_UnInit();
        controldriver_CoinCallbackSet(nullptr);
        IoThreadTest::TearDown();
    }
    // n menu frames of 1/60 s, each petting the I/O thread as the menus do; returns the events queued.
    static std::vector<int> Frames(int n)
    {
        std::vector<int> events;
        for (int i = 0; i < n; i++)
        {
            buttonlib_Work();
            for (int e; (e = buttonlib_EventGet()) != 0;)
                events.push_back(e);
            cl_io_comm_WatchDogPet();
            Sleep(16);
        }
        return events;
    }
};

TEST_F(ButtonsOnBoardTest, APressOnTheBoardIsAMenuEvent)
{
    EXPECT_TRUE(Frames(10).empty());
    iob_Press(0x80); // TEST
    EXPECT_EQ(std::vector<int>{29}, Frames(10));
    EXPECT_EQ(BUTTONLIB_TEST | BUTTONLIB_NEUTRAL, buttonlib_ButtonGet());
    iob_Release(0x80);
    Frames(5);
    EXPECT_EQ(BUTTONLIB_NEUTRAL, buttonlib_ButtonGet());
}

TEST_F(ButtonsOnBoardTest, ACoinIsCountedInItsSlot)
{
    Frames(5);
    iob_InsertCoin(2);
    Frames(20);
    buttonlib_info_t info = {};
    for (buttonlib_pot_t& pot : info.aPot)
        pot = {0, 0, 10, 128, 245, 128, 0};
    buttonlib_InfoUpdate(&info);
    EXPECT_EQ(1u, info.anCoinCount[2]);
    EXPECT_EQ(0u, info.anCoinCount[0]);
}
