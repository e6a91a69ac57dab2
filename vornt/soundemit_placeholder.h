// Stand-in header of the sound emitters until their module exists: the emitter record and the two calls the
// world makes on a sector's or an object's emitters.
#pragma once

#include "vornt/linklist.h"
#include "vornt/xmath.h"

#include <cstdint>

struct Sound_s;
struct SoundEmitter_s;
typedef int (*SoundEmitterCallback_t)(struct SoundEmitter_s* emitter);

#define SOUNDEMIT_NUM_SOUNDS 10
#define SOUNDEMIT_INT_IN_VIEW 0x4 // internal flag: the emitter's sector came into view

// One sound of an emitter's list.
typedef struct SoundEmitterSound_s
{
    uint32_t nSampleId;
    uint32_t nFlags;
    uint8_t nVolume, nPitch, nLoops, nMaxDopplerBend;
} SoundEmitterSound_t;

// A placed source that starts sounds by itself (212 bytes).
typedef struct SoundEmitter_s
{
    uint32_t nFlags;
    uint32_t nId;
    uint32_t nEligibleChannelMask;
    uint16_t nNumSounds;
    int16_t nDelayBetweenSounds;
    uint8_t nPriority;
    uint8_t nSysvolCategory;
    uint16_t nDieAfterNSounds;
    void* pUserData;
    float fRadius;
    SoundEmitterCallback_t pCallback;
    SoundEmitterSound_t aSound[SOUNDEMIT_NUM_SOUNDS];
    Vec3_t Position_LS;
    Vec3_t Position_WS;
    struct Sound_s* pCurrentSound;
    uint32_t nInternalFlags;
    uint16_t nCurrentSoundIndex;
    int16_t nCounter;
    uint16_t nSoundsPlayed;
    uint16_t nReserved2;
    uint8_t aHistory[4];
    float fOoRadius, fOoRadius2;
    Link_t Link;
} SoundEmitter_t;

static_assert(sizeof(SoundEmitter_t) == 212, "a sound emitter is 212 bytes");

// Works count consecutive emitters once; 0.
int sound_WorkEmitters(SoundEmitter_t* emitters, int count);
// Lets the sounds of count consecutive emitters die away (their array is about to go); 0.
int sound_EmitterListDying(SoundEmitter_t* emitters, int count);
