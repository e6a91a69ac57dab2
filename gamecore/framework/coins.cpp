// Coins and credits: coin drops become credits by the pricing in use, mirrored into the critical audits.
#include "gamecore/framework/coins.h"

#include "console/controldriver.h"
#include "gamecore/framework/audits.h"
#include "vornt/sound/sound.h"

#include <atomic>
#include <cstring>

// The critical audits keep each count in one EEPROM byte, so no count may pass this.
#define COINS_BYTE_LIMIT 255

// Must be initialised before coins_ModuleInit runs, because that already enters it.
CRITICAL_SECTION Coins_CriticalSection;

// The credit state, guarded by Coins_CriticalSection (the plain getters read it without the lock).
typedef struct
{
    int nCredits;
    int nBonusCredits;
    // Units left over after the last conversion into credits.
    int nPartialUnits;
    // Counted apart from nPartialUnits: each coin's units go into both, and each is reduced by its
    // own price.
    int nBonusUnits;
    // Set by a coin drop; cleared when it is read or when credits are spent.
    int bCoinsDeposited;
    int bGameInProgress;
    pricing_t Pricing;
} CoinsState_t;

static CoinsState_t Coins_State;
static PricingInfo_t Coins_DefaultPricingInfo;
// Set by the coin callback on the I/O thread, cleared by the frame's coin sound on main2.
static std::atomic<int> Coins_bPlaySound;

// The nineteen values a custom pricing holds, in the order of both records.
static int PricingInfo_t::*const Coins_apCustomFields[19] = {
    &PricingInfo_t::nCP_LeftUnits,
    &PricingInfo_t::nCP_RightUnits,
    &PricingInfo_t::nCP_CenterUnits,
    &PricingInfo_t::nCP_ExtraUnits,
    &PricingInfo_t::nCP_DBVUnits,
    &PricingInfo_t::nCP_UnitsPerCredit,
    &PricingInfo_t::nCP_UnitsPerBonus,
    &PricingInfo_t::nCP_MinUnits,
    &PricingInfo_t::nCP_CreditsToStart,
    &PricingInfo_t::nCP_CreditsToContinue,
    &PricingInfo_t::nCP_MaxCredits,
    &PricingInfo_t::nCP_CoinsPerBill,
    &PricingInfo_t::nCP_ShowCreditFractions,
    &PricingInfo_t::nCP_LeftCoinCount,
    &PricingInfo_t::nCP_RightCoinCount,
    &PricingInfo_t::nCP_CenterCoinCount,
    &PricingInfo_t::nCP_ExtraCoinCount,
    &PricingInfo_t::nCP_DBVCoinCount,
    &PricingInfo_t::nCP_Currency,
};
// Entry i must name the same value as entry i of Coins_apCustomFields, since the copy loops pair
// them by index. A swapped pair would still compile and would silently exchange two settings.
static int pricing_t::*const Coins_apPricingFields[19] = {
    &pricing_t::left_units,
    &pricing_t::right_units,
    &pricing_t::center_units,
    &pricing_t::extra_units,
    &pricing_t::dbv_units,
    &pricing_t::units_per_credit,
    &pricing_t::units_per_bonus,
    &pricing_t::min_units,
    &pricing_t::credits_to_start,
    &pricing_t::credits_to_continue,
    &pricing_t::max_credits,
    &pricing_t::coins_per_bill,
    &pricing_t::show_credit_fractions,
    &pricing_t::left_coin_count,
    &pricing_t::right_coin_count,
    &pricing_t::center_coin_count,
    &pricing_t::extra_coin_count,
    &pricing_t::dbv_coin_count,
    &pricing_t::currency,
};
// Units and counter pulses of a coin per slot: left, right, center, extra, bill validator.
static int pricing_t::*const Coins_apSlotUnits[COINS_NUM_SLOTS] = {
    &pricing_t::left_units,  &pricing_t::right_units, &pricing_t::center_units,
    &pricing_t::extra_units, &pricing_t::dbv_units,
};
// Pulses are kept apart from units because they can differ: in "AUSTRIA 1" a coin in slot 0 earns
// 1 unit but gives 5 pulses.
static int pricing_t::*const Coins_apSlotPulses[COINS_NUM_SLOTS] = {
    &pricing_t::left_coin_count,  &pricing_t::right_coin_count, &pricing_t::center_coin_count,
    &pricing_t::extra_coin_count, &pricing_t::dbv_coin_count,
};

// Callers hold Coins_CriticalSection, so the four values belong to the same moment. Units toward a
// bonus are not among them.
static void _WriteCriticalAudits(void)
{
    audits_SetCriticalData(Coins_State.nCredits, Coins_State.nPartialUnits, Coins_State.nBonusCredits,
                           Coins_State.bGameInProgress);
}

int coins_ModuleInit(void)
{
    coins_SetPricingInfoDefaults(&Coins_DefaultPricingInfo);
    // The I/O thread's coin callback may be running: the state is cleared under its lock.
    EnterCriticalSection(&Coins_CriticalSection);
    memset(&Coins_State, 0, sizeof Coins_State);
    LeaveCriticalSection(&Coins_CriticalSection);
    // Has to follow the memset, which also wipes the pricing, and to precede the callback: under
    // an all-zero pricing a coin would earn no units.
    coins_InitCurrentPricingConfiguration(&Coins_DefaultPricingInfo);
    controldriver_CoinCallbackSet(coins_CoinDrop);
    Coins_bPlaySound = 0;
    return 1;
}

void coins_SetPricingInfoDefaults(PricingInfo_t* pInfo)
{
    // The index counts from 0, so 2 is the third USA preset. The result is used without a null
    // check, so this entry must stay in the table.
    const pricing_t* p = coins_GetTableEntry(0, 0, 2); // "USA 3"
    pInfo->bCustomPricingOn = 0;
    for (int i = 0; i < 19; i++)
        pInfo->*Coins_apCustomFields[i] = p->*Coins_apPricingFields[i];
    pInfo->nContinentCode = 0;
    pInfo->nCountryCode = 0;
    pInfo->nTableIndex = 9; // "USA 10"
}

void coins_GetCustomPricing(const PricingInfo_t* pInfo, pricing_t* pPricing)
{
    for (int i = 0; i < 19; i++)
        pPricing->*Coins_apPricingFields[i] = pInfo->*Coins_apCustomFields[i];
    pPricing->game_info = 0;
    pPricing->adjustment_info = 0;
    pPricing->title = "CUSTOM";
}

void coins_InitCurrentPricingConfiguration(const PricingInfo_t* pInfo)
{
    pricing_t pricing;
    const pricing_t* pPreset = 0;
    // pPreset stays null when custom pricing is on, and also when the selection is out of range,
    // such as index 14 for the USA's 14 presets. Both cases fall back to the custom values.
    if (!pInfo->bCustomPricingOn)
        pPreset = coins_GetTableEntry(pInfo->nContinentCode, pInfo->nCountryCode, pInfo->nTableIndex);
    if (pPreset)
        coins_CopyPricingStruct(&pricing, pPreset);
    else
        coins_GetCustomPricing(pInfo, &pricing);
    // The conversion of units into credits needs a positive price; a broken setting costs one unit a credit
    // rather than hanging the coin callback.
    if (pricing.units_per_credit <= 0)
        pricing.units_per_credit = 1;
    EnterCriticalSection(&Coins_CriticalSection);
    // The pricing is built in a local and copied in one go under the lock, so a coin drop sees
    // either the old or the new one, never a mix. Credits and units already counted are kept.
    Coins_State.Pricing = pricing;
    LeaveCriticalSection(&Coins_CriticalSection);
}

const pricing_t* coins_GetCurrentPricing(void)
{
    // This points at the live state, not at a copy, so its contents change with the next
    // coins_InitCurrentPricingConfiguration.
    return &Coins_State.Pricing;
}

void coins_CopyPricingStruct(pricing_t* pDest, const pricing_t* pSrc)
{
    *pDest = *pSrc;
}

void coins_CapCredits(void)
{
    int max = Coins_State.Pricing.max_credits;
    if (max <= 0 || max > COINS_BYTE_LIMIT)
        max = COINS_BYTE_LIMIT;
    // A total exactly at the limit passes, and leftover units survive.
    if (Coins_State.nCredits + Coins_State.nBonusCredits <= max)
        return;
    // Bonus credits give way first: with a limit of 32, 30 plain and 4 bonus credits become 30 and
    // 2, while 33 and 1 become 32 and 0.
    if (Coins_State.nCredits < max)
        Coins_State.nBonusCredits = max - Coins_State.nCredits;
    else
    {
        Coins_State.nCredits = max;
        Coins_State.nBonusCredits = 0;
    }
    Coins_State.nPartialUnits = 0;
    Coins_State.nBonusUnits = 0;
}

void coins_CoinDrop(int slot)
{
    EnterCriticalSection(&Coins_CriticalSection);
    const pricing_t* p = &Coins_State.Pricing;
    // An unknown slot counts as the left one, which also keeps the index within the two slot
    // tables.
    if (slot < 0 || slot >= COINS_NUM_SLOTS)
        slot = 0;
    int units = p->*Coins_apSlotUnits[slot];
    int pulses = p->*Coins_apSlotPulses[slot];
    audits_LogACoinDroppedInSlot(slot);

    Coins_State.nPartialUnits += units;
    Coins_State.nBonusUnits += units;
    Coins_bPlaySound = 1;

    // Guards the division below; the price is zero between the memset in coins_ModuleInit and the
    // setting of the pricing.
    int upc = p->units_per_credit > 0 ? p->units_per_credit : 1;
    int credits = 0;
    // The minimum is tested against the leftover units at each coin, not just the first. "USA 5"
    // has 3 units a coin, 4 a credit and a minimum of 6: coin one gives nothing, coin two 1 credit
    // with 2 units left, coin three nothing at 5 units, coin four 2 credits from 8. The bonus at
    // 12 units makes 4 credits for 4 coins.
    if (Coins_State.nPartialUnits >= p->min_units && Coins_State.nPartialUnits >= upc)
    {
        credits = Coins_State.nPartialUnits / upc;
        Coins_State.nPartialUnits -= credits * upc;
    }
    int bonus = 0;
    // Zero means no bonus and must not reach the division. In "USA 12" four quarters give 4 / 2 =
    // 2 credits and 4 / 4 = 1 bonus credit.
    if (p->units_per_bonus > 0)
    {
        bonus = Coins_State.nBonusUnits / p->units_per_bonus;
        Coins_State.nBonusUnits -= bonus * p->units_per_bonus;
    }
    Coins_State.nCredits += credits;
    Coins_State.nBonusCredits += bonus;
    Coins_State.bCoinsDeposited = 1;
    // Capping comes before the audit write so that the stored counts fit their byte.
    coins_CapCredits();

    if (pulses > 0)
        controldriver_CoinCounterAddTo(0, pulses);
    _WriteCriticalAudits();
    LeaveCriticalSection(&Coins_CriticalSection);
}

int coins_UseCredits(int n)
{
    int ok = 0;
    EnterCriticalSection(&Coins_CriticalSection);
    // The check and the subtraction share one lock, so no coin drop can change the counts between
    // them.
    if (Coins_State.nCredits + Coins_State.nBonusCredits >= n)
    {
        Coins_State.nCredits -= n;
        if (Coins_State.nCredits < 0)
        {
            // nCredits is negative here and carries the shortfall: spending 3 from 1 plain and 3
            // bonus credits gives -2, leaving 0 and 1.
            Coins_State.nBonusCredits += Coins_State.nCredits;
            Coins_State.nCredits = 0;
        }
        // Coins that came in before this purchase are no longer reported by
        // coins_HaveAnyCoinsBeenDeposited.
        Coins_State.bCoinsDeposited = 0;
        Coins_State.bGameInProgress = 1;
        _WriteCriticalAudits();
        ok = 1;
    }
    LeaveCriticalSection(&Coins_CriticalSection);
    return ok;
}

void coins_RestoreCreditInfo(int credits, int partialCredits, int bonusCredits)
{
    EnterCriticalSection(&Coins_CriticalSection);
    Coins_State.nCredits = credits;
    Coins_State.nPartialUnits = partialCredits;
    Coins_State.nBonusCredits = bonusCredits;
    // The limit comes from the pricing in use, so that must be set before credits are restored.
    coins_CapCredits();
    LeaveCriticalSection(&Coins_CriticalSection);
}

void coins_SetGameInProgress(int flag)
{
    EnterCriticalSection(&Coins_CriticalSection);
    if (flag != Coins_State.bGameInProgress)
    {
        Coins_State.bGameInProgress = flag;
        _WriteCriticalAudits();
    }
    LeaveCriticalSection(&Coins_CriticalSection);
}

void coins_AwardAServiceCredit(void)
{
    EnterCriticalSection(&Coins_CriticalSection);
    // Only a plain credit is added; the coins-deposited flag and the coin sound stay untouched, as
    // no coin came in.
    Coins_State.nCredits++;
    coins_CapCredits();
    audits_LogAServiceCredit();
    LeaveCriticalSection(&Coins_CriticalSection);
}

int coins_HaveAnyCoinsBeenDeposited(void)
{
    EnterCriticalSection(&Coins_CriticalSection);
    int deposited = Coins_State.bCoinsDeposited;
    // Reading and clearing under one lock keeps a coin that arrives meanwhile from being lost; it
    // is reported by the next call.
    Coins_State.bCoinsDeposited = 0;
    LeaveCriticalSection(&Coins_CriticalSection);
    return deposited;
}

int coins_CreditsToStart(void)
{
    return Coins_State.Pricing.credits_to_start;
}

int coins_CreditsToContinue(void)
{
    return Coins_State.Pricing.credits_to_continue;
}

int coins_GetCurrentFullCredits(void)
{
    return Coins_State.nCredits + Coins_State.nBonusCredits;
}

void coins_GetCurrentPartialCreditsFraction(int* pUnits, int* pUnitsPerCredit)
{
    // The units can exceed the price when a minimum applies: "USA 5" stands at 5 units of 4 after
    // three coins.
    if (pUnits)
        *pUnits = Coins_State.nPartialUnits;
    if (pUnitsPerCredit)
        *pUnitsPerCredit = Coins_State.Pricing.units_per_credit;
}

int coins_GetShowFractionsSetting(void)
{
    return Coins_State.Pricing.show_credit_fractions == 1;
}

void coins_PlaySound(void)
{
    // The exchange tests and clears in one step, so a coin landing just afterwards is kept for the
    // next call. Several coins between two calls give one sound.
    if (!Coins_bPlaySound.exchange(0))
        return;
    // The coin sound's record: sample, flags, any channel, no callback, priority 255, home pitch 128 and
    // volume 255, category 5, its own group, one pass, and half a second of waiting for a channel at most.
    static Sound_t coinSound;
    memset(&coinSound, 0, sizeof coinSound);
    coinSound.nSampleId = 0x6E67FF6F;
    coinSound.nFlags = 8;
    coinSound.nEligibleChannelMask = 0xFFFFFFFFu;
    coinSound.nPriority = 255;
    coinSound.nHomePitch = 128;
    coinSound.nHomeVolume = 255;
    coinSound.nSysvolCategory = 5;
    coinSound.nSoundGroupMask = (int32_t)0x80000000u;
    coinSound.nLoops = 1;
    coinSound.fMaxSleepTime = 0.5f;
    // The mask is changed for this one play and then put back, so other sounds keep the previous
    // setting.
    int oldMask = sound_SetBlockMask(-1);
    sound_Play(&coinSound, 1);
    sound_SetBlockMask(oldMask);
}
