// Sounds, channels and volume profiles of the sound manager.
#pragma once

#include <cstdint>

// Sets the master volume scaler; returns the previous one.
float sound_SetMasterVolumeScaler(float scale);

// A sound to play: sample id, flags and the mixing values the sound module reads.
typedef struct
{
    uint32_t nSampleId;
    uint32_t nFlags;
    int32_t nLoops;
    int32_t nDelay;
    uint16_t nVolume;
    uint16_t nPan;
    uint8_t nPitch;
    uint8_t nChannel;
    uint32_t nStartMask;
    uint16_t nCount;
    uint32_t aReserved[4];
    float fVolume;
} SoundDesc_t;

// Replaces the mask of sound groups kept silent; returns the old mask.
int sound_SetBlockMask(int mask);
// Starts a sound at a priority; nonzero when it plays.
int sound_Play(const SoundDesc_t* pDesc, int priority);
