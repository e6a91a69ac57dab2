// Developer slider pages for the sound profiles: one page per profile with its volumes and microphone.
#include "gamecore/framework/gameslid.h"

#include "vornt/sound/sound.h"

#include <cstdio>

// Binds developer sliders to the fields of one sound profile at a time. gameslid_Work takes the
// keys: the two bracket keys change the page, and _ShowPage then resets the sliders and registers
// that profile's volumes and microphone values. Another key pushes the shown profile to the sound
// system while the sliders are active. The slider facility is reached through Gameslid_Hooks,
// which must be filled before a page can appear.
#define GAMESLID_VOLUMES 17
#define GAMESLID_LABELS (GAMESLID_VOLUMES + 3)
#define GAMESLID_LABEL_SIZE 128

GameslidHooks_t Gameslid_Hooks;

static const char* const gameslid_sliderNames[GAMESLID_VOLUMES] = {
    "MainVolumeHigh", "EngineHigh", "TiresHigh",     "CollisionHigh", "MusicHigh", "AmbientHigh",
    "VoiceHigh",      "FXHigh",     "MainVolumeLow", "EngineLow",     "TiresLow",  "CollisionLow",
    "MusicLow",       "AmbientLow", "VoiceLow",      "FXLow",         "",
};

static char* const Gameslid_apszTitles[GAMESLID_PAGES] = {
    (char*)"Wrapper",      (char*)"Attract",     (char*)"Demo",     (char*)"Driver Cam",
    (char*)"Overhead Cam", (char*)"Chopper Cam", (char*)"End Game",
};

// -1 makes the first step forward land on page 0.
static int Gameslid_nPage = -1;
// Static, so that a label's text outlives the call that registers its slider.
static char Gameslid_aszLabels[GAMESLID_LABELS][GAMESLID_LABEL_SIZE];

// 1 when the slider facility has filled every hook the pages call.
static int _HooksReady(void)
{
    const GameslidHooks_t* h = &Gameslid_Hooks;
    return h->pfnResetAll && h->pfnAddChar && h->pfnAddFloat && h->pfnSetMessageString && h->pfnIsActive;
}

// Registers a float slider with the label formatted into its buffer.
static void _AddFloat(int nLabel, float* pfValue, const char* pszLabel, float fMin, float fMax, float fStep)
{
    // Copied through "%s" so that the label's own "%.f" stays unexpanded for the slider.
    snprintf(Gameslid_aszLabels[nLabel], GAMESLID_LABEL_SIZE, "%s", pszLabel);
    Gameslid_Hooks.pfnAddFloat(pfValue, Gameslid_aszLabels[nLabel], fMin, fMax, fStep);
}

static void _ShowPage(int p)
{
    // Set before the hook test, so the page number follows the keys even when no slider can be
    // shown.
    Gameslid_nPage = p;
    if (!_HooksReady())
        return;
    SoundSysinfo_t* pProfile = &Sound_aSysinfoProfile[p];
    Gameslid_Hooks.pfnResetAll(Gameslid_Hooks.pfnIsActive() ? 1 : 0);
    for (int i = 0; i < GAMESLID_VOLUMES; i++)
    {
        // The doubled percent sign comes out single, so the label is itself a format: "%3d -
        // EngineHigh" for i = 1.
        snprintf(Gameslid_aszLabels[i], GAMESLID_LABEL_SIZE, "%%3d - %s", gameslid_sliderNames[i]);
        // The slider gets the address of the profile's own volume, so an edit changes the profile
        // directly.
        Gameslid_Hooks.pfnAddChar((char*)&pProfile->aVolume[i], Gameslid_aszLabels[i], 0, 255, 1);
    }
    _AddFloat(GAMESLID_VOLUMES, &pProfile->fMicRadius, "%.f - Default Mic Radius", 0.0f, 2000.0f, 10.0f);
    _AddFloat(GAMESLID_VOLUMES + 1, &pProfile->fMicFwdBias, "%.2f - Default Mic Fwd Bias", 0.0f, 1.0f, 0.01f);
    _AddFloat(GAMESLID_VOLUMES + 2, &pProfile->fMicRearBias, "%.2f - Default Mic Rear Bias", -1.0f, 0.0f,
              0.01f);
    Gameslid_Hooks.pfnSetMessageString(Gameslid_apszTitles[p]);
}

void gameslid_Init(void)
{
    Gameslid_nPage = -1;
    if (Gameslid_Hooks.pfnResetAll)
        Gameslid_Hooks.pfnResetAll(0);
    gameslid_Work(GAMESLID_KEY_NEXT);
}

void gameslid_Work(int nKey)
{
    if (nKey == GAMESLID_KEY_NEXT)
    {
        _ShowPage(Gameslid_nPage < GAMESLID_PAGES - 1 ? Gameslid_nPage + 1 : 0);
        return;
    }
    if (nKey == GAMESLID_KEY_PREVIOUS)
    {
        _ShowPage(Gameslid_nPage > 0 ? Gameslid_nPage - 1 : GAMESLID_PAGES - 1);
        return;
    }
    if (Gameslid_nPage < 0 || !_HooksReady() || !Gameslid_Hooks.pfnIsActive())
        return;
    // Selects the shown profile to apply its values, then returns to the one in use before. With
    // page 3 shown and profile 0 in use, the calls are 3, then 0.
    const int nPrevious = sound_SetSysinfoProfile(Gameslid_nPage);
    if (nPrevious != Gameslid_nPage && nPrevious >= 0)
        sound_SetSysinfoProfile(nPrevious);
}

int gameslid_PageGet(void)
{
    return Gameslid_nPage;
}
