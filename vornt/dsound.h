// Voices and sound buffers over the audio driver.
#pragma once

// Sets both master volumes of the driver from a level 0..48; returns 0.
int dsound_SetMasterVol(int level);
