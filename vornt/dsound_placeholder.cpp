// Stand-in for the voice layer until it exists.
#include "vornt/dsound.h"

// PLACEHOLDER: the voice layer starts and stops the audio driver; the stand-in only keeps the started state.
static int Placeholder_bStarted;

int dsound_InitDS(int buffers, int sampleRate, int flags)
{
    (void)sampleRate;
    (void)flags;
    if (Placeholder_bStarted)
        return -1;
    if (buffers > 8192)
        return -2;
    Placeholder_bStarted = 1;
    return 0;
}

int dsound_UnInitDS(void)
{
    if (!Placeholder_bStarted)
        return -1;
    Placeholder_bStarted = 0;
    return 0;
}

// PLACEHOLDER: the voice layer sets the audio driver's two master volumes to level * 256 + 255.
int dsound_SetMasterVol(int level)
{
    (void)level;
    return 0;
}
