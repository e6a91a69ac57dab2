// Stand-in for the coins lock and the pricing preset table's shape until the coins module exists.
#include "gamecore/coins.h"

// PLACEHOLDER: the coins module owns the lock with the credit counters it guards.
CRITICAL_SECTION Coins_CriticalSection;

// PLACEHOLDER: the coins module answers these from its table of pricing presets.
static const int Placeholder_anCountries[6] = {2, 1, 8, 7, 1, 2};
static const int Placeholder_anPresets[6][8] = {
    {14, 4}, {1}, {2, 4, 1, 1, 13, 13, 8, 1}, {1, 1, 1, 2, 1, 3, 8}, {2}, {2, 2},
};

int coins_GetNumCountryCodesSupported(unsigned continent)
{
    if (continent < 6)
        return Placeholder_anCountries[continent];
    return continent == 6 ? 1 : 0;
}

int coins_GetNumTableEntriesForACountry(unsigned continent, unsigned country)
{
    if (continent >= 6)
        return 1;
    if (country >= (unsigned)Placeholder_anCountries[continent])
        return 0;
    return Placeholder_anPresets[continent][country];
}
