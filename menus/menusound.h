// Menu sounds: the input click, the sound test's tone and the volume screen's music.
//
// Menu sounds: the click after every input event, the sound test's endless tone and the volume screen's
// looping music samples, through the audio driver table.
#pragma once

#define MENUSOUND_NUM_GAME_SOUNDS 3 // music samples taken from the data archive

// Opens the audio driver and the data archive, computes the click and loads the music samples into the
// menus' scratch heap; a sample that cannot be had plays a sine tone instead.
void menusound_Init(void);
// Closes the audio driver and the archive; the samples go with the scratch heap.
void menusound_Term(void);
// The click (the id is ignored); a new click cuts the one before.
void menusound_Play(int nButtonId);
// The sound test's endless 441 Hz tone on channel 0 (front, left output) or 1 (seat, right output).
void menusound_SpeakerTest(int nChannel);
// Stops the sound test's tone and frees its voice (nothing while the driver is closed).
void menusound_SpeakerTestEnd(void);
// Plays music sample nID (0-2) in a loop at the driver gain nVolume (0-65535); the same sample again only
// changes the gain, another one restarts from its start. Returns the driver's result (1 for an unknown id).
int menusound_VolumeTest(int nID, int nVolume);
// Stops the volume test's music sample; the next menusound_VolumeTest starts its sample from the start.
void menusound_VolumeTestEnd(void);
// The click's volume, 0-100.
void menusound_SetButtonVolume(int nVolume);

// Installs the audio driver the menus use (the DS-1 driver; tests install their own).
extern void (*Menusound_pfnDriverOpen)(void);
