// Tests that coins on the simulated board reach credits, counters and the EEPROM's audits.
//
// Coins on the simulated board in simulated time: credits, mechanical counter pulses and the critical audits
// in the EEPROM, through a host restart and a power cycle.
#include "console/tests/cl_io_fixture.h"

#include "gamecore/framework/coins.h"

namespace
{

class CoinsOnTheBoard : public IoThreadTest
{
  protected:
    // The host starts, reads the critical audits and restores the credits as the main loop does.
    void StartGame()
    {
        ASSERT_EQ(1, cl_io_comm_InitClIoAndCreateBackgroundThread());
        cl_io_comm_EnableComm(1);
        audits_ReadCritical();
        const AuditsCritical_t* c = audits_GetCriticalData(1, 3.0f);
        ASSERT_NE(nullptr, c);
        coins_ModuleInit();
        PricingInfo_t info;
        coins_SetPricingInfoDefaults(&info);
        info.nTableIndex = 4; // "USA 5": a minimum, a bonus every four coins
        coins_InitCurrentPricingConfiguration(&info);
        coins_RestoreCreditInfo(c->nNumCredits, c->nNumPartialCredits, c->nNumBonusCredits);
    }
    static void Play(int frames)
    {
        for (int i = 0; i < frames; i++)
        {
            cl_io_comm_WatchDogPet();
            Sleep(33);
        }
    }
    static Image Stored()
    {
        Image image = EepromImage();
        return Image(image.begin() + 4, image.end());
    }
};

TEST_F(CoinsOnTheBoard, CreditsCountersAndTheEepromAgreeAcrossRestarts)
{
    StartGame();
    ASSERT_STREQ("USA 5", coins_GetCurrentPricing()->title);
    for (int slot : {0, 1, 0, 1, 4}) // four quarters and a dollar bill
        coins_CoinDrop(slot);
    EXPECT_EQ(8, coins_GetCurrentFullCredits()); // 6 credits and 2 bonus credits
    Play(30);
    EXPECT_EQ(8u, iob_GetMechCounter(0)); // every slot pulses counter 0
    EXPECT_EQ(0u, iob_GetMechCounter(1));
    EXPECT_EQ((Image{6, 0, 2, 0}), Stored());
    EXPECT_EQ((Image{6, 0, 2, 0}), Critical());

    // The host alone restarts: every credit comes back, bonus credits included.
    RestartHost();
    StartGame();
    EXPECT_EQ(8, coins_GetCurrentFullCredits());

    // A start spends three credits (plain ones first); then the power goes.
    ASSERT_EQ(1, coins_UseCredits(3));
    Play(15);
    EXPECT_EQ((Image{3, 0, 2, 1}), Stored());
    RestartHost();
    iob_PowerCycle();
    StartGame();
    EXPECT_EQ(5, coins_GetCurrentFullCredits());
    EXPECT_EQ(8u, iob_GetMechCounter(0));
}

// The board loses power at every 8 ms after a coin, up to 96 ms, while the host runs on: the EEPROM's block
// may be half written (it fails its check) or not yet written (it is older). The game's next read of the
// critical audits keeps the host's credits, and they reach the EEPROM again.
TEST_F(CoinsOnTheBoard, CreditsSurviveABoardPowerCycleAtAnyMomentAfterACoin)
{
    StartGame();
    for (int i = 0; i < 29; i++)
        coins_CoinDrop(0);
    Play(30);
    const int before = coins_GetCurrentFullCredits();
    ASSERT_GT(before, 20);
    for (int k = 0; k <= 12; k++)
    {
        SCOPED_TRACE(8 * k);
        coins_CoinDrop(0);
        const int credits = coins_GetCurrentFullCredits();
        const Image held = Critical();
        ASSERT_EQ(4u, held.size());
        cl_io_comm_WatchDogPet();
        Sleep(8 * k);
        iob_PowerCycle();
        Play(10);
        audits_ReadCritical(); // as the audits' module start asks again
        ASSERT_NE(nullptr, audits_GetCriticalData(1, 3.0f));
        EXPECT_EQ(held, Critical());
        EXPECT_EQ(credits, coins_GetCurrentFullCredits());
        Play(15);
        EXPECT_EQ(held, Stored());
    }
}
} // namespace
