// Voices and sound buffers over the audio driver.
#pragma once

// Starts the buffer layer and the audio driver: 0 on success, -1 when already started, -2 for more than
// 8192 buffers, -3 when the driver fails.
int dsound_InitDS(int buffers, int sampleRate, int flags);
// Releases the buffer layer and closes the driver: 0, or -1 when it was not started.
int dsound_UnInitDS(void);
// Sets both master volumes of the driver from a level 0..48; returns 0.
int dsound_SetMasterVol(int level);
