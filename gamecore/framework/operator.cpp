// Operator settings: the record's types and defaults, its two files on D:, and the volume modes.
#include "gamecore/framework/operator.h"

#include "console/nvram2.h"
#include "gamecore/framework/coins.h"
#include "gamecore/framework/stringtab.h"
#include "vornt/sound/dsound.h"
#include "vornt/sound/sound.h"

#include <cstring>

// Keeps the operator's adjustments in one global record, backed by two file copies. A read starts
// from the built-in defaults, lays a stored copy over them, limits the values that could do harm
// and lastly applies the unit override; when no copy can be used, the defaults are written back.
// Start-up must declare the record types before that read, and must read before it applies the
// language and volume, which come from the record. Writing stays off until a read has begun. A
// mode flag decides which of two stored volumes the volume functions work on.
#define OPERATOR_MAX_PERCENT 100   // volumes and steering force
#define OPERATOR_MAX_BONUS_SECS 10 // bonus start and checkpoint times
#define OPERATOR_NUM_UNITS 4       // linked cabinets
#define OPERATOR_NUM_CONTINENTS 7  // the six preset continents and the custom entry

// The stored record sizes.
static_assert(sizeof(OperatorSettings_s) == 456 && sizeof(PricingInfo_t) == 92 &&
              sizeof(OperatorSettingsTrack_s) == 12);

OperatorSettings_s OperatorSettings;
const char* const Operator_pszLanguageNames[OPERATOR_NUM_LANGUAGES] = {"ENGLISH ", "DEUTSCH ", "FRANCAIS",
                                                                       "ITALIANO", "ESPANOL "};

static const char Operator_szFile1[] = "Oper1.nvr";
static const char Operator_szFile2[] = "Oper2.nvr";

static OperatorSettings_s Operator_Defaults;
static int Operator_bDefaultsBuilt;
static int Operator_bTypesDeclared;
// While this is 0, operator_Write returns without touching the files, so a record that has not
// been read yet cannot replace stored settings.
static int Operator_bWriteEnabled;
static int Operator_nCurVolMode; // 0 attract, 1 game

// Lists the members of OperatorSettings_s in declaration order. Array entries also give an element
// type and count: "Pric" and "OTrk" are the names declared in Operator_aTypes, so a rename must be
// made in both places.
static const Nvram2FieldDef_t Operator_aOperFields[] = {
    NVRAM2_FIELD(OperatorSettings_s, NVRAM2_TYPE_INT, nVersionId, 3),
    NVRAM2_FIELD(OperatorSettings_s, NVRAM2_TYPE_INT, nLanguage, 3),
    NVRAM2_FIELD(OperatorSettings_s, NVRAM2_TYPE_INT, nFreePlay, 1),
    NVRAM2_ARRAY(OperatorSettings_s, PricingInfo, 1, "Pric", 1),
    NVRAM2_FIELD(OperatorSettings_s, NVRAM2_TYPE_INT, nFFBTension, 1),
    NVRAM2_ARRAY(OperatorSettings_s, anAnalogMin, 1, "_int", 3),
    NVRAM2_ARRAY(OperatorSettings_s, anAnalogCenter, 1, "_int", 3),
    NVRAM2_ARRAY(OperatorSettings_s, anAnalogMax, 1, "_int", 3),
    NVRAM2_FIELD(OperatorSettings_s, NVRAM2_TYPE_INT, nMasterVolume, 1),
    NVRAM2_FIELD(OperatorSettings_s, NVRAM2_TYPE_INT, nAttractVolume, 1),
    NVRAM2_FIELD(OperatorSettings_s, NVRAM2_TYPE_INT, nMinVolume, 1),
    NVRAM2_FIELD(OperatorSettings_s, NVRAM2_TYPE_BOOL, bNetDisabled, 1),
    NVRAM2_FIELD(OperatorSettings_s, NVRAM2_TYPE_INT, nNetUnitId, 1),
    NVRAM2_FIELD(OperatorSettings_s, NVRAM2_TYPE_BOOL, bFreeRaceForFirstPlace, 1),
    NVRAM2_FIELD(OperatorSettings_s, NVRAM2_TYPE_INT, nLinkFreeRaceForFirstPlace, 1),
    NVRAM2_FIELD(OperatorSettings_s, NVRAM2_TYPE_BOOL, bShowMilesPerHour, 1),
    NVRAM2_FIELD(OperatorSettings_s, NVRAM2_TYPE_INT, nFreePlayTargetPercentage, 1),
    NVRAM2_FIELD(OperatorSettings_s, NVRAM2_TYPE_INT, nBonusStartTime, 1),
    NVRAM2_FIELD(OperatorSettings_s, NVRAM2_TYPE_INT, nBonusCheckpointTime, 1),
    NVRAM2_FIELD(OperatorSettings_s, NVRAM2_TYPE_BOOL, bAdultMode, 1),
    NVRAM2_FIELD(OperatorSettings_s, NVRAM2_TYPE_BOOL, bUnlockAll, 2),
    NVRAM2_ARRAY(OperatorSettings_s, aTrackSettings, 1, "OTrk", RACE_NUM_TRACKS),
    NVRAM2_ARRAY(OperatorSettings_s, anDebugInt, 1, "_int", 8),
};

static const Nvram2FieldDef_t Operator_aTrackFields[] = {
    NVRAM2_FIELD(OperatorSettingsTrack_s, NVRAM2_TYPE_INT, nBaseDifficulty, 1),
    NVRAM2_FIELD(OperatorSettingsTrack_s, NVRAM2_TYPE_INT, nBonusStartTime, 1),
    NVRAM2_FIELD(OperatorSettingsTrack_s, NVRAM2_TYPE_INT, nBonusCheckpointTime, 1),
};

static const Nvram2FieldDef_t Operator_aPricingFields[] = {
    NVRAM2_FIELD(PricingInfo_t, NVRAM2_TYPE_BOOL, bCustomPricingOn, 1),
    NVRAM2_FIELD(PricingInfo_t, NVRAM2_TYPE_INT, nCP_LeftUnits, 1),
    NVRAM2_FIELD(PricingInfo_t, NVRAM2_TYPE_INT, nCP_RightUnits, 1),
    NVRAM2_FIELD(PricingInfo_t, NVRAM2_TYPE_INT, nCP_CenterUnits, 1),
    NVRAM2_FIELD(PricingInfo_t, NVRAM2_TYPE_INT, nCP_ExtraUnits, 1),
    NVRAM2_FIELD(PricingInfo_t, NVRAM2_TYPE_INT, nCP_DBVUnits, 1),
    NVRAM2_FIELD(PricingInfo_t, NVRAM2_TYPE_INT, nCP_UnitsPerCredit, 1),
    NVRAM2_FIELD(PricingInfo_t, NVRAM2_TYPE_INT, nCP_UnitsPerBonus, 1),
    NVRAM2_FIELD(PricingInfo_t, NVRAM2_TYPE_INT, nCP_MinUnits, 1),
    NVRAM2_FIELD(PricingInfo_t, NVRAM2_TYPE_INT, nCP_CreditsToStart, 1),
    NVRAM2_FIELD(PricingInfo_t, NVRAM2_TYPE_INT, nCP_CreditsToContinue, 1),
    NVRAM2_FIELD(PricingInfo_t, NVRAM2_TYPE_INT, nCP_MaxCredits, 1),
    NVRAM2_FIELD(PricingInfo_t, NVRAM2_TYPE_INT, nCP_CoinsPerBill, 1),
    NVRAM2_FIELD(PricingInfo_t, NVRAM2_TYPE_INT, nCP_ShowCreditFractions, 1),
    NVRAM2_FIELD(PricingInfo_t, NVRAM2_TYPE_INT, nCP_LeftCoinCount, 1),
    NVRAM2_FIELD(PricingInfo_t, NVRAM2_TYPE_INT, nCP_RightCoinCount, 1),
    NVRAM2_FIELD(PricingInfo_t, NVRAM2_TYPE_INT, nCP_CenterCoinCount, 1),
    NVRAM2_FIELD(PricingInfo_t, NVRAM2_TYPE_INT, nCP_ExtraCoinCount, 1),
    NVRAM2_FIELD(PricingInfo_t, NVRAM2_TYPE_INT, nCP_DBVCoinCount, 1),
    NVRAM2_FIELD(PricingInfo_t, NVRAM2_TYPE_INT, nCP_Currency, 1),
    NVRAM2_FIELD(PricingInfo_t, NVRAM2_TYPE_INT, nContinentCode, 1),
    NVRAM2_FIELD(PricingInfo_t, NVRAM2_TYPE_INT, nCountryCode, 1),
    NVRAM2_FIELD(PricingInfo_t, NVRAM2_TYPE_INT, nTableIndex, 1),
};

// "Oper" is the name that the read and write calls pass to select the whole record; the other two
// types are parts of it.
static const Nvram2TypeDef_t Operator_aTypes[] = {
    {"Oper", OPERATOR_VERSION_ID, sizeof(OperatorSettings_s), Operator_aOperFields,
     NVRAM2_COUNT(Operator_aOperFields)},
    {"OTrk", 1, sizeof(OperatorSettingsTrack_s), Operator_aTrackFields, NVRAM2_COUNT(Operator_aTrackFields)},
    {"Pric", 1, sizeof(PricingInfo_t), Operator_aPricingFields, NVRAM2_COUNT(Operator_aPricingFields)},
};

// Builds the defaults on the first call and hands out the same record afterwards; callers copy
// from it and must not change it.
static const OperatorSettings_s* _GetDefaults(void)
{
    if (Operator_bDefaultsBuilt)
        return &Operator_Defaults;
    OperatorSettings_s* p = &Operator_Defaults;
    // Whatever is not set below stays 0: language English, free play off, custom pricing off, unit
    // 0 and no bonus times.
    memset(p, 0, sizeof *p);
    p->nVersionId = OPERATOR_VERSION_ID;
    // With continent and country left at 0, this selects entry 2 of the first country's presets.
    p->PricingInfo.nTableIndex = 2;
    p->nFFBTension = 60;
    // The order is wheel, throttle, brake. The wheel rests at 128 between its ends, while a
    // pedal's centre equals its minimum because it moves only one way from rest.
    static const unsigned aMin[3] = {25, 100, 100}, aCenter[3] = {128, 100, 100}, aMax[3] = {230, 175, 175};
    memcpy(p->anAnalogMin, aMin, sizeof aMin);
    memcpy(p->anAnalogCenter, aCenter, sizeof aCenter);
    memcpy(p->anAnalogMax, aMax, sizeof aMax);
    p->nMasterVolume = 60;
    p->nAttractVolume = 50;
    p->nMinVolume = 20;
    p->bFreeRaceForFirstPlace = 1;
    p->bShowMilesPerHour = 1;
    p->nFreePlayTargetPercentage = 10;
    p->bAdultMode = 1;
    for (OperatorSettingsTrack_s& track : p->aTrackSettings)
        track.nBaseDifficulty = 20;
    Operator_bDefaultsBuilt = 1;
    return p;
}

// The comparison is unsigned, so a stored bit pattern of -1 counts as 4294967295 and also comes
// down to max.
static void _ClampMax(unsigned* pValue, unsigned max)
{
    if (*pValue > max)
        *pValue = max;
}

// A stored pricing must neither point outside the preset table nor make coins that never become credits.
static void _ClampPricing(PricingInfo_t* p, const PricingInfo_t* pDefaults)
{
    // The order of the tests matters: the continent is checked before it is used to look up its
    // countries, and the country before its table entries.
    if (p->nContinentCode >= OPERATOR_NUM_CONTINENTS ||
        p->nCountryCode >= (unsigned)coins_GetNumCountryCodesSupported(p->nContinentCode) ||
        p->nTableIndex >= (unsigned)coins_GetNumTableEntriesForACountry(p->nContinentCode, p->nCountryCode))
    {
        // All three are replaced together, because a country or table index has meaning only
        // within the continent it belongs to.
        p->nContinentCode = pDefaults->nContinentCode;
        p->nCountryCode = pDefaults->nCountryCode;
        p->nTableIndex = pDefaults->nTableIndex;
    }
    // Continent 6, the custom entry, uses the custom values even when bCustomPricingOn is 0. This
    // runs after the reset above, so an invalid continent such as 9 has already become the default
    // preset.
    int bCustomInUse = p->bCustomPricingOn || p->nContinentCode >= OPERATOR_NUM_CONTINENTS - 1;
    if (bCustomInUse && p->nCP_UnitsPerCredit <= 0)
        p->nCP_UnitsPerCredit = 1;
}

// Settings read from a file are limited to what the menus can set where a value beyond it would break the
// game: table indexes, the unit number, volumes and steering force past full scale, bonus times that
// would overrun the race clock, and the pricing.
static void _ClampSettings(OperatorSettings_s* p)
{
    const OperatorSettings_s* pDefaults = _GetDefaults();
    // An index out of range returns to the default instead of the nearest limit: 7 becomes 0,
    // English, and not 4, Spanish. The unit number below is handled in the same way.
    if (p->nLanguage >= OPERATOR_NUM_LANGUAGES)
        p->nLanguage = pDefaults->nLanguage;
    if (p->nNetUnitId >= OPERATOR_NUM_UNITS)
        p->nNetUnitId = pDefaults->nNetUnitId;
    _ClampMax(&p->nFFBTension, OPERATOR_MAX_PERCENT);
    _ClampMax(&p->nMasterVolume, OPERATOR_MAX_PERCENT);
    _ClampMax(&p->nAttractVolume, OPERATOR_MAX_PERCENT);
    _ClampMax(&p->nMinVolume, OPERATOR_MAX_PERCENT);
    // Bonus times are in seconds, so a stored 15 becomes 10; the per-track times get the same
    // limit.
    _ClampMax(&p->nBonusStartTime, OPERATOR_MAX_BONUS_SECS);
    _ClampMax(&p->nBonusCheckpointTime, OPERATOR_MAX_BONUS_SECS);
    for (OperatorSettingsTrack_s& track : p->aTrackSettings)
    {
        _ClampMax(&track.nBonusStartTime, OPERATOR_MAX_BONUS_SECS);
        _ClampMax(&track.nBonusCheckpointTime, OPERATOR_MAX_BONUS_SECS);
    }
    _ClampPricing(&p->PricingInfo, &pDefaults->PricingInfo);
}

int operator_ModuleInit(void)
{
    // The types are declared once, but the rest runs on every call, so calling this again reloads
    // the settings from the files.
    if (!Operator_bTypesDeclared)
    {
        nvram2_ModuleInit();
        nvram2_AddTypes(Operator_aTypes, NVRAM2_COUNT(Operator_aTypes));
        Operator_bTypesDeclared = 1;
    }
    Operator_bWriteEnabled = 0;
    operator_Read(); // leaves a language of 0..4
    operator_SetLanguage(OperatorSettings.nLanguage);
    // Cleared after the read, so a stored 1 does not outlast start-up.
    OperatorSettings.bNetDisabled = 0;
    // Needs the settings already read, since it sends the stored attract volume to the sound
    // driver.
    operator_SetVolumeMode(0);
    return 1;
}

int Operator_nUnitOverride = -1;

// Reads the settings as operator_Read describes, without the unit override.
static int _ReadSettings(void)
{
    operator_RestoreDefaults();
    // Must come before the read, because both fallback paths below call operator_Write, which
    // would otherwise do nothing.
    Operator_bWriteEnabled = 1;
    if (!nvram2_ReadCopies(Operator_szFile1, Operator_szFile2, "Oper", &OperatorSettings))
    {
        // Restored a second time so that nothing a failed read left in the record reaches the
        // files.
        operator_RestoreDefaults();
        operator_Write();
        return 0;
    }
    // A copy was read here, so the result is 1 even though its contents are dropped for the
    // defaults.
    if (OperatorSettings.nVersionId != OPERATOR_VERSION_ID)
    {
        operator_RestoreDefaults();
        operator_Write();
        return 1;
    }
    // Corrects only the record in memory; the files keep their old values until the next
    // operator_Write.
    _ClampSettings(&OperatorSettings);
    return 1;
}

int operator_Read(void)
{
    int result = _ReadSettings();
    // Applied after the fallback writes, so those store the default unit. A later operator_Write
    // stores the whole record, this unit included. Values outside 0..3 are ignored.
    if (Operator_nUnitOverride >= 0 && Operator_nUnitOverride < OPERATOR_NUM_UNITS)
        OperatorSettings.nNetUnitId = (unsigned)Operator_nUnitOverride;
    return result;
}

int operator_Write(void)
{
    if (!Operator_bWriteEnabled)
        return 0;
    return nvram2_WriteCopies(Operator_szFile1, Operator_szFile2, "Oper", &OperatorSettings) > 0;
}

void operator_RestoreDefaults(void)
{
    // Changes only the record: the string table and sound driver keep their present state until
    // operator_SetLanguage and operator_SetVolumeMode are called.
    OperatorSettings = *_GetDefaults();
}

unsigned operator_SetLanguage(unsigned language)
{
    // Taken before the change, so a caller can switch the language for a while and put it back
    // with the returned value.
    unsigned previous = OperatorSettings.nLanguage;
    if (language < OPERATOR_NUM_LANGUAGES)
    {
        OperatorSettings.nLanguage = language;
        stringtab_SetLanguage(language);
    }
    return previous;
}

void operator_SetVolumeMode(int mode)
{
    Operator_nCurVolMode = (mode == 1);
    // Scales percent to the driver's 0..48 and drops the fraction: 60 percent gives 28.8, sent as
    // 28.
    dsound_SetMasterVol((int)(operator_GetCurVolume() * 0.01f * 48.0f));
}

unsigned operator_GetCurVolume(void)
{
    return Operator_nCurVolMode ? OperatorSettings.nMasterVolume : OperatorSettings.nAttractVolume;
}

void operator_SetCurVolume(unsigned volume)
{
    // With a minimum of 20, a request for 5 stores 20. The attract volume has no such floor and
    // may go to 0.
    if (Operator_nCurVolMode)
        OperatorSettings.nMasterVolume =
            volume > OperatorSettings.nMinVolume ? volume : OperatorSettings.nMinVolume;
    else
        OperatorSettings.nAttractVolume = volume;
    // Passing the present mode again leaves it unchanged and sends the new volume to the driver.
    operator_SetVolumeMode(Operator_nCurVolMode);
    sound_SetMasterVolumeScaler(1.0f);
}
