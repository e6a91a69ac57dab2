// Stand-in for the HUD flashers until the HUD exists.
#include "gamecore/flasher.h"

// PLACEHOLDER: the HUD advances its toggle and its three flash rates.
void flasher_Update(int ticks)
{
    (void)ticks;
}
