// The scripted storm of the storm track.
//
// The scripted storm of Tunnel Vision: a schedule of timed events that move the weather levels toward new
// values, handed to the weather and the sky every frame, with wind, thunder and rain sounds by the storm's
// state.
#pragma once

#include "vornt/base/linklist.h"
#include "vornt/sound/sound.h"

#include <cstdint>

#define TVISION_NUM_EVENTS 32
#define TVISION_NUM_DEBRIS 17
#define TVISION_NUM_PARAMS 12

// Which values an event drives.
#define TVISION_FLAG_AMBIENT 0x1
#define TVISION_FLAG_SECTOR_WIND 0x2
#define TVISION_FLAG_TURBULENCE 0x4
#define TVISION_FLAG_LIGHTNING 0x8
#define TVISION_FLAG_RAIN 0x10
#define TVISION_FLAG_FOG 0x20
#define TVISION_FLAG_DEBRIS 0x80
#define TVISION_FLAG_CLOUDINESS 0x100

// Samples of the storm.
#define TVISION_SAMPLE_WIND1 0xD3E151F9u
#define TVISION_SAMPLE_WIND2 0x0F1A142Au
#define TVISION_SAMPLE_CRASH1 0xFFE89DBFu
#define TVISION_SAMPLE_CRASH2 0x82CCD5DCu
#define TVISION_SAMPLE_RAIN 0x309B63B8u

// Event states.
#define TVISION_WAITING 0
#define TVISION_RUNNING 1
#define TVISION_FINISHED 2

// The storm's twelve values, in this order.
typedef struct StormParameters_s
{
    float fSectorWind, fObjectWind, fRain, fCloudiness, fDebris, fTurbulence, fFog, fLightning;
    float fAmbientRed, fAmbientGreen, fAmbientBlue, fAmbientIntensity;
} StormParameters_t;

typedef struct StormEvent_s
{
    StormParameters_t Params;
    int32_t nIdentifier;
    uint32_t nFlags; // TVISION_FLAG_*
    int32_t nState;
    float fStartTime;
    float fDuration;
    Link_t Link;
} StormEvent_t;

extern float Tvision_fTimeElapsed;
extern int Tvision_nIdentifier;
extern StormParameters_t Tvision_Current, Tvision_Dest, Tvision_Delta;
extern LinkRoot_t Tvision_EventQueue;
extern Sound_t *Tvision_pWindSound, *Tvision_pCrashSound, *Tvision_pRainSound;
extern const char* const Tvision_apDebrisTable[TVISION_NUM_DEBRIS];
// Where the schedule's offsets in [-1, 1) and the sound actions' chances in [0, 1) come from (the plain
// generator, so linked cabinets differ on purpose); tests replace them.
extern float (*Tvision_pfnRandomSigned)(void);
// Where the sound actions' chances in [0, 1) come from; tests replace it.
extern float (*Tvision_pfnRandomFloat)(void);

// Starts a storm sound (sample, volume 0..255, loops, 0 for ever) with the storm's callback: the sound, or
// NULL when refused. The sound manager meanwhile; tests replace it.
extern Sound_t* (*Tvision_pfnLaunch)(uint32_t sample, int volume, int loops);

// tvision_Reset; 1.
int tvision_ModuleInit(void);
// The schedule rebuilt (its previous events back to the pool first), the defaults, time 0, no sounds.
void tvision_Reset(void);
// One storm frame (tracks 0 and 9): debris on the first, time, stepping, the hand-over, events and sounds.
void tvision_Work(void);
// The end of a storm sound clears its handle; 0.
int tvision_SoundCallback(Sound_t* sound);
