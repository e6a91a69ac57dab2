// Stand-in for the racer tags until the racer module draws them.
#include "gamecore/race/racertag_placeholder.h"

// PLACEHOLDER: no tags are drawn meanwhile.
void racer_DrawAllRacerTags(void* process)
{
    (void)process;
}
