// Stand-in for the sound manager's master volume scaler until the sound manager exists.
#include "vornt/sound.h"

// PLACEHOLDER: the sound manager recomputes the current main volume of its volume profile from the scaler.
static float Placeholder_fScaler = 1.0f;

float sound_SetMasterVolumeScaler(float scale)
{
    float previous = Placeholder_fScaler;
    Placeholder_fScaler = scale;
    return previous;
}
