// Coins, credits and the built-in pricing presets.
#pragma once

#include "platform/win32/win32.h"

// Guards the credit counters between the coin callback on the I/O thread and the game; created at start-up.
extern CRITICAL_SECTION Coins_CriticalSection;

// Number of countries of a continent (0..5) with pricing presets; 1 for continent 6, 0 above.
int coins_GetNumCountryCodesSupported(unsigned continent);
// Number of pricing presets of a country; 1 for a continent of 6 or more.
int coins_GetNumTableEntriesForACountry(unsigned continent, unsigned country);
