// Stand-in for the sound manager's master volume scaler until the sound manager exists.
#include "vornt/sound.h"

#include "vornt/trace_placeholder.h"

// PLACEHOLDER: the sound manager recomputes the current main volume of its volume profile from the scaler.
static float Placeholder_fScaler = 1.0f;

float sound_SetMasterVolumeScaler(float scale)
{
    float previous = Placeholder_fScaler;
    Placeholder_fScaler = scale;
    return previous;
}

// PLACEHOLDER: the sound manager keeps the block mask and plays the sample.
static int Placeholder_nBlockMask;

int sound_SetBlockMask(int mask)
{
    int old = Placeholder_nBlockMask;
    Placeholder_nBlockMask = mask;
    return old;
}

int sound_Play(const SoundDesc_t* pDesc, int priority)
{
    return placeholder_Trace("sound_Play(0x%08X,%d)", (unsigned)pDesc->nSampleId, priority);
}
