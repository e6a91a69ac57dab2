// The voice layer: sound buffers and 32 voice slots over the audio driver.
//
// Voices and sound buffers: the game's sound buffers, 32 playable voice slots ("cookies") over the audio
// driver, and the game's volume, pan and pitch turned into the driver's gains and rates.
#pragma once

#include "ymf/audiolib.h"

#include <cstdint>

#define DSOUND_MAX_BUFFERS 8192
#define DSOUND_NUM_COOKIES 32
#define DSOUND_COOKIE_SLOT_31 (-12345) // asks GetPlayableCookie for slot 31

// One sound buffer: signed 16-bit samples the layer points at but does not own.
typedef struct dsound_BufferMap_s
{
    void* pData; // null: empty entry
    int nBytes;
    int bStereo; // 0 or 1
    int nRate;   // samples per second
    int nShift;  // 1 mono, 2 stereo: samples = bytes >> nShift
} dsound_BufferMap_t;

// A playable voice slot: one buffer bound to one driver voice, with the game's pan and pitch.
typedef struct dsound_Cookie_s
{
    audiolib_Cookie_t nVoice; // -1: none
    int nPan;                 // 0..255
    int nPitch;               // 0..511
    int nBufferIndex;         // -1: slot free
    intptr_t nUserData;       // the sound manager's sample id
} dsound_Cookie_t;

extern dsound_BufferMap_t dsound_bufferMap[DSOUND_MAX_BUFFERS];
extern int dsound_numDSBufMaps;
extern dsound_Cookie_t dsound_dsCookies[DSOUND_NUM_COOKIES];
extern float dsound_cfTab[256];      // sin(i/256 × pi/2): the cross-fade curve
extern float dsound_pitchMap12[256]; // one octave each way around entry 127
extern float dsound_pitchMap6[256];  // half an octave each way
extern int dsound_isInited;

// Every call returns -1 while the layer is not started, unless said otherwise.

// Starts the layer and the DS-1 driver with count buffer entries: 0; -1 already started; -2 count above
// 8192; -3 the driver did not start. rate and flags are not used.
int dsound_InitDS(int count, int rate, int flags);
// Stops the driver; buffers and cookies stay as they are until the next start. 0.
int dsound_UnInitDS(void);

// Points buffer entry index at data (formatFlag not used): 0; -2 for an index outside the entries.
int dsound_AllocateSoundBuffer(void* data, int byteSize, int rate, int formatFlag, int stereo, int index);
// Empties a buffer entry: 0; -2 when already empty.
int dsound_DeallocateSoundBuffer(int index);
// Copies sampleCount samples from source into the buffer at firstSample: 0; -2 empty entry; -3 when
// they would not fit (nothing is copied).
int dsound_FillBufferData(int index, int firstSample, int sampleCount, const void* source);
// The buffer's length in samples.
int dsound_GetBufferNumSamples(int index);

// Binds a buffer to a cookie slot with a new silent driver voice (slot -12345: slot 31; another negative
// slot: the first free one); null when no slot or driver voice can be had or the layer is stopped.
dsound_Cookie_t* dsound_GetPlayableCookie(int bufferIndex, int slot);
// Stops and frees the cookie's voice and frees the slot. 0.
int dsound_ReleasePlayableCookie(dsound_Cookie_t* cookie);
// Stores the caller's data in the cookie: 0; -1 when the layer is stopped or cookie is null.
int dsound_SetCookieData(dsound_Cookie_t* cookie, intptr_t data);
// Bit i set for every slot i holding a driver voice. 0.
int dsound_GetAllocatedMask(uint32_t* maskOut);
// Volume 0..255, pan 0 (left, front speakers) ..255 (right, seat speaker), pitch 0..255 (127.5: the
// buffer's rate) through the one-octave table; negative values keep the current setting. 0.
int dsound_SetCookieAttrs(dsound_Cookie_t* cookie, float volume, float pan, float pitch);
// The same through the half-octave pitch table.
int dsound_SetCookieAttrs2(dsound_Cookie_t* cookie, float volume, float pan, float pitch);
// Plays from sample 0, loops times (0: for ever). 0.
int dsound_PlayCookie(dsound_Cookie_t* cookie, int loops);
// Stops the cookie's voice: 0; -1 without a bound buffer.
int dsound_StopCookie(dsound_Cookie_t* cookie);
// Moves the voice's play position to sample: 0; -1 without a bound buffer.
int dsound_SetCookiePos(dsound_Cookie_t* cookie, int sample);
// The voice's play position in samples.
int dsound_GetCookiePos(dsound_Cookie_t* cookie);
// Later passes restart at sample: 0; -2 below 256; -3 above the buffer's length minus 256.
int dsound_SetCookieLoopPoint(dsound_Cookie_t* cookie, int sample);
// Passes still to play: 32767 for ever, 0 when playing once, else loop count minus passes made.
int dsound_GetCookieLoopsLeft(dsound_Cookie_t* cookie);
// 1 while the voice plays, 0 when not, -1 without a voice.
int dsound_IsCookiePLaying(dsound_Cookie_t* cookie);
// Volume (the louder gain / 256), pan, pitch and the buffer's rate; with useDriverRate the pitch output
// gets the voice's current driver rate instead. Outputs may be null. 0.
int dsound_GetCookieAttrs(dsound_Cookie_t* cookie, int* volumeOut, int* panOut, int* pitchOut, int* rateOut,
                          int useDriverRate);
// Both master volumes of the driver to v × 256 + 255 (the operator's 0..48). 0.
int dsound_SetMasterVol(int v);
// Constant-power cross-fade: A gets volume × curve[blend], B volume × curve[255 - blend]. 0.
int dsound_ConstantPowerCookies(int volume, int blend, dsound_Cookie_t* cookieA, dsound_Cookie_t* cookieB);
