// Sounds, channels and volume profiles of the sound manager.
#pragma once

// Sets the master volume scaler; returns the previous one.
float sound_SetMasterVolumeScaler(float scale);
