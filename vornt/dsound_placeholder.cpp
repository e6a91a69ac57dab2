// Stand-in for the voice layer's master volume until the voice layer exists.
#include "vornt/dsound.h"

// PLACEHOLDER: the voice layer sets the audio driver's two master volumes to level * 256 + 255.
int dsound_SetMasterVol(int level)
{
    (void)level;
    return 0;
}
