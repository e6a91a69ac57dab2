// Coins and the credit gate: pricing cases, the credit limit, spending, restore, free play, the preset table.
#include "gamecore/framework/coins.h"

#include "testsupport/lowtest.h"
#include "gamecore/framework/audits.h"
#include "gamecore/framework/controls.h"
#include "gamecore/framework/money.h"
#include "gamecore/framework/operator.h"
#include "platform/clock/clock.h"
#include "testsupport/temproot.h"
#include "vornt/base/xclib.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{

class CoinsTest : public LowTest
{
  protected:
    void SetUp() override
    {
        InitializeCriticalSection(&Coins_CriticalSection);
        xclib_SetSecsPerCycle(1.0f / PLAT_TIMESTAMP_HZ);
        audits_ModuleInit();
        audits_RestoreDefaults();
        operator_RestoreDefaults();
        coins_ModuleInit();
        Controls_InputState.nEdges = 0;
    }
    void TearDown() override
    {
        DeleteCriticalSection(&Coins_CriticalSection);
    }
    // Selects a preset by title; fails the test when there is none.
    static void UsePreset(const char* title)
    {
        for (unsigned continent = 0; continent < 6; continent++)
            for (unsigned country = 0; country < (unsigned)coins_GetNumCountryCodesSupported(continent);
                 country++)
                for (unsigned i = 0; i < (unsigned)coins_GetNumTableEntriesForACountry(continent, country);
                     i++)
                    if (!strcmp(coins_GetTableEntry(continent, country, i)->title, title))
                    {
                        PricingInfo_t info;
                        coins_SetPricingInfoDefaults(&info);
                        info.nContinentCode = continent;
                        info.nCountryCode = country;
                        info.nTableIndex = i;
                        coins_InitCurrentPricingConfiguration(&info);
                        return;
                    }
        FAIL() << title;
    }
    static std::vector<int> Critical()
    {
        const AuditsCritical_t* p = audits_GetCriticalData(0, 0.0f);
        if (!p)
            return {};
        return {p->nNumCredits, p->nNumPartialCredits, p->nNumBonusCredits, p->bGameInProgress};
    }
    TempRoot root;
};

struct PricingCase
{
    const char* pricing;
    int startCredits; // restored before the coins
    std::vector<int> slots;
    int credits, bonus, partial;
};

TEST_F(CoinsTest, CoinsBecomeCreditsByThePricingInUse)
{
    const PricingCase cases[] = {
        {"USA 5", 0, {0}, 0, 0, 3},                     // below the minimum
        {"USA 5", 0, {0, 1}, 1, 0, 2},                  // minimum reached: one credit, two units left
        {"USA 5", 0, {0, 1, 0}, 1, 0, 5},               // 5 units, still below the minimum
        {"USA 5", 0, {0, 1, 0, 1}, 3, 1, 0},            // four coins: 3 credits and the bonus credit
        {"USA 3", 0, {4}, 4, 0, 0},                     // a bill is four credits
        {"USA 3", 0, {7}, 1, 0, 0},                     // an unknown slot counts as the left one
        {"USA 3", 31, {4}, 32, 0, 0},                   // the limit: the rest of the bill is lost
        {"USA 3", 32, {0}, 32, 0, 0},                   // a coin over the limit earns nothing
        {"U.K. 1 ECA", 0, {1, 3, 3, 3, 3, 3}, 2, 1, 0}, // 50p then five 10p: 2 credits + a bonus at L1.00
        {"U.K. 1 ECA", 0, {0, 0}, 4, 2, 0},             // L1 + L1: 4 credits, 2 bonus
        {"USA ECA", 0, {2, 3, 2}, 1, 0, 0},             // 10c + 5c + 10c = one quarter
        {"AUSTRIA 1", 0, {1, 0}, 3, 0, 0},
    };
    for (const PricingCase& c : cases)
    {
        SCOPED_TRACE(std::string(c.pricing) + " after " + std::to_string(c.slots.size()) + " coins");
        coins_ModuleInit();
        UsePreset(c.pricing);
        coins_RestoreCreditInfo(c.startCredits, 0, 0);
        for (int slot : c.slots)
            coins_CoinDrop(slot);
        int partial = -1, upc = -1;
        coins_GetCurrentPartialCreditsFraction(&partial, &upc);
        EXPECT_EQ(c.credits + c.bonus, coins_GetCurrentFullCredits());
        EXPECT_EQ(partial, c.partial);
        EXPECT_EQ(upc, coins_GetCurrentPricing()->units_per_credit);
        EXPECT_EQ((std::vector<int>{c.credits, c.partial, c.bonus, 0}), Critical());
        EXPECT_EQ(1, coins_HaveAnyCoinsBeenDeposited());
        EXPECT_EQ(0, coins_HaveAnyCoinsBeenDeposited());
    }
}

// The I/O thread's coin callback may hold the coins lock while the module starts again: the start waits for
// it before it clears the credits.
TEST_F(CoinsTest, TheModuleStartClearsTheCreditsUnderTheCoinsLock)
{
    plat_ClockInit(PLATCLOCK_MANUAL);
    coins_RestoreCreditInfo(5, 0, 0);
    EnterCriticalSection(&Coins_CriticalSection);
    HANDLE starter = (HANDLE)_beginthread([](void*) { coins_ModuleInit(); }, 0, nullptr);
    plat_ClockAdvanceNs(0);
    EXPECT_EQ(5, coins_GetCurrentFullCredits()) << "cleared while the lock was held";
    LeaveCriticalSection(&Coins_CriticalSection);
    plat_ClockAdvanceNs(0);
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(starter, 0));
    EXPECT_EQ(0, coins_GetCurrentFullCredits());
    CloseHandle(starter);
}

// The audits' module start makes the coins lock before it asks the I/O thread for the critical audits, and
// the start-up cycle's later initialisation keeps it, even while the I/O thread holds it.
TEST_F(CoinsTest, TheCoinsLockOutlivesTheStartUpCyclesInitialisation)
{
    plat_ClockInit(PLATCLOCK_MANUAL);
    DeleteCriticalSection(&Coins_CriticalSection);
    audits_ModuleInit();
    EXPECT_NE(nullptr, Coins_CriticalSection.pImpl);
    EnterCriticalSection(&Coins_CriticalSection);
    InitializeCriticalSection(&Coins_CriticalSection); // main2, late
    BOOL tried = TRUE;
    HANDLE trier = (HANDLE)_beginthread(
        [](void* p) { *(BOOL*)p = TryEnterCriticalSection(&Coins_CriticalSection); }, 0, &tried);
    plat_ClockAdvanceNs(0);
    EXPECT_FALSE(tried);
    LeaveCriticalSection(&Coins_CriticalSection);
    CloseHandle(trier);
}

TEST_F(CoinsTest, EveryCoinIsAuditedAndFlagsTheSound)
{
    UsePreset("USA 3");
    coins_RestoreCreditInfo(32, 0, 0);
    unsigned before[5];
    memcpy(before, Audits.SystemStats.nCoinCount, sizeof before);
    for (int slot : {0, 1, 2, 3, 4, 9})
        coins_CoinDrop(slot);
    EXPECT_EQ(before[0] + 2, Audits.SystemStats.nCoinCount[0]); // the over-the-limit coin is still audited
    for (int slot = 1; slot < 5; slot++)
        EXPECT_EQ(before[slot] + 1, Audits.SystemStats.nCoinCount[slot]);
    EXPECT_EQ(32, coins_GetCurrentFullCredits());
}

TEST_F(CoinsTest, SpendingTakesBonusCreditsAfterThePlainOnesAndWritesTheCriticalAudits)
{
    coins_RestoreCreditInfo(1, 3, 2);
    EXPECT_EQ(0, coins_UseCredits(4));
    EXPECT_EQ(3, coins_GetCurrentFullCredits());
    EXPECT_EQ(1, coins_UseCredits(2));
    EXPECT_EQ((std::vector<int>{0, 3, 1, 1}), Critical());
    coins_SetGameInProgress(0);
    EXPECT_EQ((std::vector<int>{0, 3, 1, 0}), Critical());
}

TEST_F(CoinsTest, RestoreKeepsBonusCreditsAndAppliesTheLimit)
{
    coins_RestoreCreditInfo(5, 2, 3);
    EXPECT_EQ(8, coins_GetCurrentFullCredits());
    coins_RestoreCreditInfo(30, 2, 5); // over the 32 of "USA 10": the bonus is cut, the units lost
    EXPECT_EQ(32, coins_GetCurrentFullCredits());
    int partial = -1;
    coins_GetCurrentPartialCreditsFraction(&partial, nullptr);
    EXPECT_EQ(0, partial);
}

TEST_F(CoinsTest, ServiceCreditIsAuditedAndLimited)
{
    unsigned before = Audits.SystemStats.nServiceCredits;
    coins_AwardAServiceCredit();
    EXPECT_EQ(1, coins_GetCurrentFullCredits());
    EXPECT_EQ(before + 1, Audits.SystemStats.nServiceCredits);
}

TEST_F(CoinsTest, CustomPricingAndItsInvalidValues)
{
    PricingInfo_t info;
    coins_SetPricingInfoDefaults(&info);
    info.bCustomPricingOn = 1;
    info.nCP_UnitsPerCredit = 2;
    coins_InitCurrentPricingConfiguration(&info);
    EXPECT_STREQ("CUSTOM", coins_GetCurrentPricing()->title);
    coins_CoinDrop(0);
    EXPECT_EQ(0, coins_GetCurrentFullCredits());
    coins_CoinDrop(1);
    EXPECT_EQ(1, coins_GetCurrentFullCredits());

    // Zero or negative units per credit would never finish converting: one unit buys a credit instead.
    for (int upc : {0, -3})
    {
        info.nCP_UnitsPerCredit = upc;
        coins_InitCurrentPricingConfiguration(&info);
        coins_RestoreCreditInfo(0, 0, 0);
        coins_CoinDrop(4);
        EXPECT_EQ(4, coins_GetCurrentFullCredits()) << upc;
    }

    // No limit of its own: the credits still stop at what an EEPROM byte holds.
    info.nCP_UnitsPerCredit = 1;
    info.nCP_MaxCredits = 0;
    info.nCP_DBVUnits = 100;
    coins_InitCurrentPricingConfiguration(&info);
    coins_RestoreCreditInfo(200, 0, 0);
    coins_CoinDrop(4);
    EXPECT_EQ(255, coins_GetCurrentFullCredits());
    EXPECT_EQ(255, Critical()[0]);
}

TEST_F(CoinsTest, PresetTableShapeAndDefaults)
{
    EXPECT_EQ(6, coins_GetNumberOfContinents());
    const int countries[] = {2, 1, 8, 7, 1, 2, 1, 0};
    int total = 0;
    for (unsigned c = 0; c < 8; c++)
    {
        EXPECT_EQ(countries[c], coins_GetNumCountryCodesSupported(c)) << c;
        for (unsigned k = 0; c < 6 && k < (unsigned)countries[c]; k++)
        {
            int n = coins_GetNumTableEntriesForACountry(c, k);
            total += n;
            ASSERT_NE(nullptr, coins_GetCountryString(c, k));
            for (int i = 0; i < n; i++)
            {
                const pricing_t* p = coins_GetTableEntry(c, k, i);
                EXPECT_EQ(32, p->max_credits) << p->title;
                EXPECT_GT(p->units_per_credit, 0) << p->title;
                EXPECT_GT(p->credits_to_start, 0) << p->title;
            }
            EXPECT_EQ(nullptr, coins_GetTableEntry(c, k, n));
        }
    }
    EXPECT_EQ(COINS_NUM_PRESETS, total);
    EXPECT_EQ(1, coins_GetNumTableEntriesForACountry(6, 0));
    EXPECT_EQ(0, coins_GetNumTableEntriesForACountry(0, 2));
    EXPECT_EQ(nullptr, coins_GetContinentString(6));
    EXPECT_EQ(nullptr, coins_GetCountryString(1, 1));
    EXPECT_STREQ("EUROPE I2Z", coins_GetContinentString(3));
    EXPECT_STREQ("UNITED KINGDOM", coins_GetCountryString(3, 6));
    EXPECT_STREQ("U.K. 8 ECA", coins_GetTableEntry(3, 6, 7)->title);
    EXPECT_STREQ("NEW ZEALAND 2", coins_GetTableEntry(5, 1, 1)->title);

    PricingInfo_t info;
    coins_SetPricingInfoDefaults(&info);
    EXPECT_EQ(0, info.bCustomPricingOn);
    EXPECT_EQ(1, info.nCP_UnitsPerCredit);
    EXPECT_EQ(4, info.nCP_DBVUnits);
    EXPECT_EQ(9u, info.nTableIndex);
    coins_InitCurrentPricingConfiguration(&info);
    EXPECT_STREQ("USA 10", coins_GetCurrentPricing()->title);
    EXPECT_EQ(3, coins_CreditsToStart());
    EXPECT_EQ(0, coins_GetShowFractionsSetting());
}

// The credit gate in attract mode.
class MoneyTest : public CoinsTest
{
  protected:
    static void PressStart()
    {
        Controls_InputState.nEdges |= 0x800u;
    }
};

TEST_F(MoneyTest, AStartPressSpendsTheCreditsOfTheOffer)
{
    OperatorSettings.PricingInfo.nTableIndex = 3; // "USA 4": two credits to start and to continue
    money_ModuleInit();
    EXPECT_EQ(0, money_GetFreePlay());
    EXPECT_EQ(0, money_Monitor()); // no press
    coins_CoinDrop(0);
    EXPECT_EQ(1u, money_CreditsMissing());
    PressStart();
    EXPECT_EQ(0, money_Monitor());
    EXPECT_EQ(0, money_Monitor()); // the press was consumed
    coins_CoinDrop(1);
    EXPECT_EQ(0u, money_CreditsMissing());
    PressStart();
    EXPECT_EQ(1, money_Monitor());
    EXPECT_EQ(0, coins_GetCurrentFullCredits());
    EXPECT_EQ((std::vector<int>{0, 0, 0, 1}), Critical());

    // A press made while the offer switches to a continue is discarded.
    coins_RestoreCreditInfo(2, 0, 0);
    PressStart();
    money_SetInfoContinue();
    EXPECT_EQ(0, money_Monitor());
    EXPECT_EQ(2, coins_GetCurrentFullCredits());
}

TEST_F(MoneyTest, FreePlayLetsEveryPressThroughAndLogsAFreeCredit)
{
    OperatorSettings.nFreePlay = OPERATOR_FREE_PLAY_MARKER;
    money_ModuleInit();
    ASSERT_EQ(1, money_GetFreePlay());
    coins_RestoreCreditInfo(1, 0, 0);
    unsigned before = Audits.SystemStats.nFreeCredits;
    for (int i = 0; i < 2; i++)
    {
        Controls_InputState.nEdges |= 0x1000000u; // the throttle pressed as a button
        EXPECT_EQ(1, money_Monitor());
    }
    EXPECT_EQ(before + 2, Audits.SystemStats.nFreeCredits);
    EXPECT_EQ(1, coins_GetCurrentFullCredits());
}

} // namespace
