// The message queue and handler switching: the exact messages of each switch and the queue's limits.
#include "testsupport/lowtest.h"
#include "menus/tests/menus_fixture.h"

using Log = std::vector<std::string>;

class MessTest : public LowTest
{
  protected:
    void SetUp() override
    {
        // The raw switch sends no messages, so a handler left from before is dropped without being
        // called.
        mess_HandlerSetRaw(nullptr);
        mess_QueueClear();
        Received().clear();
    }
    void TearDown() override
    {
        mess_HandlerSetRaw(nullptr);
    }
    // Writes a handler's address the way it shows up in the log, narrowed to the int of a message
    // parameter.
    static std::string Ptr(mess_Handler_t h)
    {
        return std::to_string((int)(intptr_t)h);
    }
};

TEST_F(MessTest, SetPushAndSetRawSendTheirMessages)
{
    // Log entries read recorder, message, parameter. Message 1 enters with 0 after a set or the
    // old handler after a push, message 2 follows with 1, and message 3 leaves with 0 on a set or
    // 1 on a push.
    EXPECT_EQ(nullptr, mess_HandlerSet(Recorder<1>));
    EXPECT_EQ((Log{"R1:1,0", "R1:2,1"}), Received());
    Received().clear();

    EXPECT_EQ(Recorder<1>, mess_HandlerPush(Recorder<2>));
    EXPECT_EQ((Log{"R1:3,1", "R2:1," + Ptr(Recorder<1>), "R2:2,1"}), Received());
    Received().clear();

    EXPECT_EQ(Recorder<2>, mess_HandlerSet(Recorder<1>));
    EXPECT_EQ((Log{"R2:3,0", "R1:1,0", "R1:2,1"}), Received());
    Received().clear();

    EXPECT_EQ(Recorder<1>, mess_HandlerSetRaw(Recorder<3>));
    EXPECT_TRUE(Received().empty());
    EXPECT_EQ(Recorder<3>, mess_HandlerGet());
    mess_Dispatch(4, 29);
    EXPECT_EQ((Log{"R3:4,29"}), Received());
    Received().clear();

    EXPECT_EQ(Recorder<3>, mess_HandlerSet(nullptr)); // no new handler: only the leave
    EXPECT_EQ((Log{"R3:3,0"}), Received());
    mess_Dispatch(4, 29); // nobody to receive it
}

TEST_F(MessTest, EverySwitchClearsTheQueue)
{
    for (mess_Handler_t (*sw)(mess_Handler_t) : {mess_HandlerSet, mess_HandlerPush, mess_HandlerSetRaw})
    {
        mess_QueueAdd(7, 1);
        mess_QueueAdd(4, 28);
        sw(Recorder<1>);
        int m, p;
        // The queue is empty even after a set or push, because messages 1 to 3 go straight to the
        // handlers.
        EXPECT_EQ(0, mess_PendingGet(&m, &p));
    }
}

TEST_F(MessTest, TwoSwitchesInOneFrameDeliverOnlyWhatCameAfterTheLast)
{
    mess_HandlerSet(Recorder<1>);
    mess_QueueAdd(4, 27);
    mess_HandlerSet(Recorder<2>);
    mess_QueueAdd(4, 28);
    mess_HandlerSet(Recorder<1>);
    mess_QueueAdd(4, 29);
    // Removes the enter and leave messages, so only queued ones are compared.
    Received().clear();
    int m, p;
    while (mess_PendingGet(&m, &p))
        mess_Dispatch(m, p);
    EXPECT_EQ((Log{"R1:4,29"}), Received());
}

TEST_F(MessTest, QueueKeepsOrderAndRefusesWhenFull)
{
    // 99 entries, 0 to 98, are accepted and the remaining 51 dropped. The negated parameter shows
    // that each pair stays together.
    for (int i = 0; i < 150; i++)
        mess_QueueAdd(i, -i);
    int m, p, n = 0;
    while (mess_PendingGet(&m, &p))
    {
        ASSERT_EQ(n, m);
        ASSERT_EQ(-n, p);
        n++;
    }
    EXPECT_EQ(MESS_QUEUE - 1, n);           // the 100th add did not make the queue look empty
    for (int round = 0; round < 5; round++) // the indices wrap
    {
        for (int i = 0; i < 70; i++)
            mess_QueueAdd(round, i);
        for (int i = 0; i < 70; i++)
        {
            ASSERT_EQ(1, mess_PendingGet(&m, &p));
            ASSERT_EQ(i, p);
        }
    }
}
