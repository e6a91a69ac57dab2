// Stand-in for the sound manager until it exists.
#include "vornt/sound.h"

int sound_bEnabled;

// PLACEHOLDER: the sound manager recomputes the current main volume of its volume profile from the scaler.
static float Placeholder_fScaler = 1.0f;

float sound_SetMasterVolumeScaler(float scale)
{
    float previous = Placeholder_fScaler;
    Placeholder_fScaler = scale;
    return previous;
}

// PLACEHOLDER: the sound manager's enabled flag gates every play.
void sound_Enable(int flag)
{
    sound_bEnabled = flag;
}

// PLACEHOLDER: the sound manager loads the volume profiles from the record files.
int sound_LoadAllSysinfo(void)
{
    return 0;
}
