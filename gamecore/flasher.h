// HUD flashers: a 60-tick toggle and three flash rates.
#pragma once

// Advances the flashers by ticks of 1/60 s.
void flasher_Update(int ticks);
