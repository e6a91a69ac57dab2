// Coins, credits and the built-in pricing presets.
#pragma once

#include "gamecore/framework/operator.h"
#include "platform/win32/win32.h"

#define COINS_NUM_SLOTS 5 // left, right, center, extra, bill validator
#define COINS_NUM_CONTINENTS 6
#define COINS_NUM_PRESETS 85

// One pricing: the presets and the pricing in use. The first nineteen fields follow PricingInfo_t's order.
typedef struct
{
    int left_units, right_units, center_units, extra_units, dbv_units; // units earned by a coin in slot 0..4
    int units_per_credit;
    int units_per_bonus; // 0 = no bonus
    int min_units;       // units needed before the first credit is given
    int credits_to_start;
    int credits_to_continue;
    int max_credits; // 0 = no limit of its own (the EEPROM byte still limits it)
    int coins_per_bill;
    int show_credit_fractions; // 1 = show
    // mechanical-counter pulses per coin of slot 0..4
    int left_coin_count, right_coin_count, center_coin_count, extra_coin_count, dbv_coin_count;
    int currency;
    const char* game_info;       // pricing description, lines separated by '\n'
    const char* title;           // short title
    const char* adjustment_info; // coin value per slot, separated by tabs
} pricing_t;

// Guards the credit counters between the coin callback on the I/O thread and the game; made by the audits'
// module start, before it asks the I/O thread for the critical audits.
extern CRITICAL_SECTION Coins_CriticalSection;

// Module table row "COINS": default pricing in use, credit state cleared under the coins lock, coin callback
// installed; returns 1.
int coins_ModuleInit(void);
// Custom pricing off with the values of "USA 3"; the preset selected is "USA 10".
void coins_SetPricingInfoDefaults(PricingInfo_t* pInfo);
// The nineteen custom values of the settings as one pricing titled "CUSTOM" (no texts besides the title).
void coins_GetCustomPricing(const PricingInfo_t* pInfo, pricing_t* pPricing);
// Makes the operator's pricing the one in use; an invalid units-per-credit becomes 1.
void coins_InitCurrentPricingConfiguration(const PricingInfo_t* pInfo);
// The pricing in use (read only).
const pricing_t* coins_GetCurrentPricing(void);

// Number of continents with pricing presets: 6.
int coins_GetNumberOfContinents(void);
// Number of countries of a continent (0..5) with pricing presets; 1 for continent 6, 0 above.
int coins_GetNumCountryCodesSupported(unsigned continent);
// Number of pricing presets of a country; 1 for a continent of 6 or more, 0 for an unknown country.
int coins_GetNumTableEntriesForACountry(unsigned continent, unsigned country);
// The preset, or NULL when continent, country or index is out of range.
const pricing_t* coins_GetTableEntry(unsigned continent, unsigned country, unsigned index);
// Continent name, NULL above 5.
const char* coins_GetContinentString(unsigned continent);
// Country name, NULL when out of range.
const char* coins_GetCountryString(unsigned continent, unsigned country);
// Copies one pricing.
void coins_CopyPricingStruct(pricing_t* pDest, const pricing_t* pSrc);

// Coin callback (I/O thread): audits the coin, converts units into credits, pulses the counter, writes the
// critical audits.
void coins_CoinDrop(int slot);
// Spends n credits (bonus credits after the plain ones), marks a game in progress; 0 and no change if short.
int coins_UseCredits(int n);
// Restores the credits kept in the EEPROM at game start, then applies the credit limit.
void coins_RestoreCreditInfo(int credits, int partialCredits, int bonusCredits);
// Stores the game-in-progress flag; writes the critical audits when it changes.
void coins_SetGameInProgress(int flag);
// Adds one credit for the service button and audits it.
void coins_AwardAServiceCredit(void);
// Returns and clears the coins-deposited flag.
int coins_HaveAnyCoinsBeenDeposited(void);
// The credits the operator's pricing asks to start a game.
int coins_CreditsToStart(void);
// The credits the operator's pricing asks to continue a game.
int coins_CreditsToContinue(void);
// Credits plus bonus credits.
int coins_GetCurrentFullCredits(void);
// Units toward the next credit and the units a credit costs; either pointer may be NULL.
void coins_GetCurrentPartialCreditsFraction(int* pUnits, int* pUnitsPerCredit);
// 1 when the pricing in use shows credit fractions.
int coins_GetShowFractionsSetting(void);
// Once per frame on main2: plays the coin sound when a coin arrived since the last call.
void coins_PlaySound(void);
// Applies the credit limit; the units of a coin that overflows it are lost. Call under the lock.
void coins_CapCredits(void);
