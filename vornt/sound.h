// Sounds, channels and volume profiles of the sound manager.
#pragma once

// The sound system's enabled flag (set from the host settings at every game start).
extern int sound_bEnabled;

// Sets the master volume scaler; returns the previous one.
float sound_SetMasterVolumeScaler(float scale);
// Sets the sound system's enabled flag.
void sound_Enable(int flag);
// Loads the stored volume profiles (defaults for those that cannot be loaded); returns how many got
// defaults, 0 when sound is off.
int sound_LoadAllSysinfo(void);
