// Operator settings: the one record of every adjustment the operator makes, kept in "Oper1.nvr"/"Oper2.nvr".
#pragma once

#include "gamecore/framework/race.h"

#define OPERATOR_NUM_LANGUAGES 5
#define OPERATOR_VERSION_ID 3

// The value of nFreePlay that turns free play on; any other value leaves it off. The credit gate and the
// race's free-race mark use the same value.
#define OPERATOR_FREE_PLAY_MARKER 0x46524545u

// The operator's coin pricing: custom values, or a preset chosen by continent, country and table index.
typedef struct
{
    int bCustomPricingOn;
    int nCP_LeftUnits;
    int nCP_RightUnits;
    int nCP_CenterUnits;
    int nCP_ExtraUnits;
    int nCP_DBVUnits;
    int nCP_UnitsPerCredit;
    int nCP_UnitsPerBonus;
    int nCP_MinUnits;
    int nCP_CreditsToStart;
    int nCP_CreditsToContinue;
    int nCP_MaxCredits;
    int nCP_CoinsPerBill;
    int nCP_ShowCreditFractions;
    int nCP_LeftCoinCount;
    int nCP_RightCoinCount;
    int nCP_CenterCoinCount;
    int nCP_ExtraCoinCount;
    int nCP_DBVCoinCount;
    int nCP_Currency;
    unsigned nContinentCode;
    unsigned nCountryCode;
    unsigned nTableIndex;
} PricingInfo_t;

// Adjustments of one track.
struct OperatorSettingsTrack_s
{
    unsigned nBaseDifficulty;
    unsigned nBonusStartTime;
    unsigned nBonusCheckpointTime;
};

struct OperatorSettings_s
{
    unsigned nVersionId;
    unsigned nLanguage; // 0 English, 1 German, 2 French, 3 Italian, 4 Spanish
    unsigned nFreePlay; // OPERATOR_FREE_PLAY_MARKER = free play
    PricingInfo_t PricingInfo;
    unsigned nFFBTension;
    unsigned anAnalogMin[3]; // wheel, throttle, brake
    unsigned anAnalogCenter[3];
    unsigned anAnalogMax[3];
    unsigned nMasterVolume; // percent
    unsigned nAttractVolume;
    unsigned nMinVolume;
    int bNetDisabled;
    unsigned nNetUnitId;
    int bFreeRaceForFirstPlace;
    unsigned nLinkFreeRaceForFirstPlace;
    int bShowMilesPerHour;
    unsigned nFreePlayTargetPercentage;
    unsigned nBonusStartTime;
    unsigned nBonusCheckpointTime;
    int bAdultMode;
    int bUnlockAll;
    OperatorSettingsTrack_s aTrackSettings[RACE_NUM_TRACKS];
    int anDebugInt[8];
};

extern OperatorSettings_s OperatorSettings;
// The linked-play unit every read of the settings takes in place of the stored one (the cabinet program's
// --unit); -1: the stored unit.
extern int Operator_nUnitOverride;
// The language names shown by the menus, index = nLanguage.
extern const char* const Operator_pszLanguageNames[OPERATOR_NUM_LANGUAGES];

// Declares the record types on the first call; every call reads the settings, applies the language, clears
// bNetDisabled and selects the attract volume. Returns 1.
int operator_ModuleInit(void);
// Reads the first good copy over the defaults, else the second; with neither (or a wrong version id) the
// defaults are used and both copies written. Returns 0 when no copy could be read, else 1.
int operator_Read(void);
// Writes both copies; 1 when at least one was written, 0 before a read or when both fail.
int operator_Write(void);
// Copies the built-in defaults into OperatorSettings (nothing is written).
void operator_RestoreDefaults(void);
// Stores and applies a language below 5 (others change nothing); returns the previous language.
unsigned operator_SetLanguage(unsigned language);
// Mode 1 selects the game volume, any other the attract volume, and sets the sound driver's master volume.
void operator_SetVolumeMode(int mode);
// The volume of the current mode, percent.
unsigned operator_GetCurVolume(void);
// Stores the volume of the current mode (the game volume never below nMinVolume) and applies it.
void operator_SetCurVolume(unsigned volume);
