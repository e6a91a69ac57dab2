// Where the sound chip's mixed output goes: SDL2 audio for a person, a WAV file for tests, or nowhere.
#pragma once

#include <cstdint>

#define PLAT_SOUND_RATE 48000 // stereo sample pairs per second

// Chooses the output: "sdl", "wav:FILE" (a host path) or "none", closing the one open before. Returns 0,
// or -1 for an unknown choice or an output that cannot open (nothing is open then).
int plat_SoundOutOpen(const char* choice);
// Sends count stereo sample pairs, left first: left feeds the cabinet's front speakers, right the seat
// speaker. Without an open output they go nowhere.
void plat_SoundOutWrite(const int16_t* frames, int count);
// Closes the output; a WAV file gets its final sizes.
void plat_SoundOutClose(void);
// Whether samples written now go anywhere: false when no output is open or the open one discards them.
bool plat_SoundOutHeard(void);
// A sound of its own that a device adds to every count stereo pairs written from now on (the PC speaker);
// null removes it. It runs under the output's lock and must not write to the output.
typedef void (*PlatSoundMix_t)(int16_t* frames, int count);
// Installs the device's own sound (null removes it).
void plat_SoundOutSetMix(PlatSoundMix_t pfnMix);

// One output's operations, filled by its open function.
typedef struct PlatSoundOut_s
{
    void (*write)(const int16_t* frames, int count);
    void (*close)(void);
} PlatSoundOut_t;

// The outputs, beside each other: each opens with the text after "name:" (may be empty) and fills out;
// 0 on success.
// Discards the sound.
int plat_SoundOutOpenNone(const char* arg, PlatSoundOut_t* out);
// Writes the sound into the WAV file named by arg.
int plat_SoundOutOpenWav(const char* arg, PlatSoundOut_t* out);
// Plays the sound through SDL's default audio device.
int plat_SoundOutOpenSdl(const char* arg, PlatSoundOut_t* out);
