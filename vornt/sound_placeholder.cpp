// Stand-ins for the sound manager's volume profiles until they exist.
#include "vornt/sound.h"

// PLACEHOLDER: the volume profiles recompute the current main volume from the scaler and give each
// category its volume; until then everything plays at full volume.
static float Placeholder_fScaler = 1.0f;

float sound_SetMasterVolumeScaler(float scale)
{
    float previous = Placeholder_fScaler;
    Placeholder_fScaler = scale;
    return previous;
}

int sound_GetCategoryVolume(int)
{
    return 255;
}

int sound_GetMainVolume(void)
{
    return 255;
}

// PLACEHOLDER: the volume profiles load from the data archive at every game start.
int sound_LoadAllSysinfo(void)
{
    return 0;
}
