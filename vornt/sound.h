// Sounds, channels and volume profiles of the sound manager.
#pragma once

#include "vornt/dsound.h"
#include "vornt/linklist.h"
#include "vornt/sample.h"
#include "vornt/xmath.h"

#include <cstdint>

#define SOUND_NUM_CHANNELS 20
#define SOUND_POOL_SIZE 256
#define SOUND_CHANNEL_BITS 0xFFFFF

// nFlags, set by callers.
#define SOUND_FLAG_POSITIONAL 0x0001
#define SOUND_FLAG_DOPPLER 0x0004
#define SOUND_FLAG_KEEP_VOICE 0x0008 // distances squared; keeps its voice at place 20 and below
#define SOUND_FLAG_FRAME_CALLBACK 0x0010
#define SOUND_FLAG_PRI_BY_VOLUME 0x0020
#define SOUND_FLAG_YIELD_TO_NEWER 0x0040
#define SOUND_FLAG_HALF_OCTAVE 0x0200
#define SOUND_FLAG_PRI_BY_NEARNESS 0x4000
#define SOUND_FLAG_OWN_PAN 0x8000

// nInternalFlags, kept by the manager.
#define SOUND_INT_POOL 0x0002
#define SOUND_INT_HAS_VOICE 0x0004
#define SOUND_INT_ENDED 0x0008
#define SOUND_INT_STOP_DONE 0x0100
#define SOUND_INT_ASLEEP 0x0800
#define SOUND_INT_STARTING 0x1000
#define SOUND_INT_IN_FRAME_CALLBACK 0x2000
#define SOUND_INT_SLEEP_KILLED 0x4000

struct Sound_s;
typedef int (*SoundCallbackFunc_t)(struct Sound_s* sound);

// One sound in the active list or the pool.
typedef struct Sound_s
{
    uint32_t nSampleId;
    uint32_t nFlags;
    uint32_t nEligibleChannelMask; // bit i: channel i may be used (low 20 bits)
    SoundCallbackFunc_t pCallback;
    uint16_t nPriority;
    uint16_t nHomePitch; // 127.5: the sample's own rate
    uint8_t nHomeVolume;
    uint8_t nSysvolCategory; // 0..6; 7 and above: main volume only
    int32_t nSoundGroupMask;
    uint16_t nLoops; // 0: for ever
    uint16_t nMaxDopplerBend;
    void* pUserData;
    int32_t nUserData;
    float fRadius;
    float fMaxSleepTime;
    Vec3_t Position;
    float fVolume;
    float fPitch;
    uint8_t nPan;
    uint8_t nAdjustedPriority;
    uint16_t nPositionInQueue;
    uint16_t nLoopCounter;
    uint16_t nChannelAssigned;
    int32_t nPosition; // sample position saved when put to sleep
    Sample_t* pSample;
    dsound_Cookie_t* pCookie;
    uint32_t nInternalFlags;
    float fTotalTime;
    float fOoTotalTime;
    float fDistance;
    Link_t link;
    float fOoSampleRateAtThisPitch;
    LinkRoot_t Modifiers;
    struct Sound_s* pCPCData;
    float fCPCData;
    struct Sound_s* pNextSound;
    struct Sound_s* pPrevSound;
    float fOoRadius;
    float fOoRadius2;
    float fTimeSoundPutToSleepAt;
} Sound_t;

extern int sound_bEnabled;
extern int Sound_bModuleInitialized;
extern int Sound_PlayEZDefaultGroupMask;
// Defaults sound_PlayEZ gives a new sound; callers set them just before and reset them afterwards.
extern SoundCallbackFunc_t sound_PlayEZ_pCallbackFunc;
extern void* sound_PlayEZ_pUserData;
extern int sound_PlayEZ_nUserData;
extern int sound_PlayEZ_nSoundGroupMask;
extern int sound_PlayEZ_SysvolCategory;
extern uint32_t sound_PlayEZ_DefaultChannelMask;
extern float sound_PlayEZ_fMaxSleepTime;
// The sound on each channel (null: free).
extern Sound_t* Sound_apChannel[SOUND_NUM_CHANNELS];

// Starts the manager (off, still 1, when the voice layer is not started). 1.
int sound_ModuleInit(void);
// Empties the channels, pools and list and restores every default.
void sound_Reset(void);
// Turns the whole manager on or off.
void sound_Enable(int on);
// Plays a sample with the EZ defaults (position non-null: positional): the sound, or null when refused.
Sound_t* sound_PlayEZ(uint32_t sampleId, int volume, int pitch, int priority, int loops, const Vec3_t* position);
// Resets the EZ defaults.
void sound_SetEZToDefaults(void);
// Lists the sound (copy: a pool copy) asleep; it gets a channel at the next sound_Work. Null when refused.
Sound_t* sound_Play(Sound_t* sound, int copy);
// Stops the sound, calls its callback once and returns a pool record to the pool; a second stop is ignored.
void sound_StopSound(Sound_t* sound);
// Takes the sound's voice away; it stays listed, asleep.
void sound_Sleep(Sound_t* sound);
// Stops every sound sharing a bit with mask (fades are not built: frames are ignored). 0.
int sound_KillSoundsByGroupMask(int mask, int frames);
// Sets the mask a new sound's groups must meet; the previous mask.
int sound_SetBlockMask(int mask);
// The frame step: advances the sound clock and gives the channels to the highest-placed sounds.
void sound_Work(void);
// Fraction still to play (0 without a channel, 1 for null); secondsPlayedOut receives the seconds played.
float sound_PercentComplete(Sound_t* sound, float* secondsPlayedOut);
// Turns killing long sleepers on or off.
void sound_EnableSleepKill(int on);
// Sets the scaler of every sound's sleep limit; the previous one.
float sound_SetMaxSleepTimeScaler(float scale);
// The sound clock in seconds after adding the time since the last call.
float sound_UpdateTimer(void);
// Seconds of the processor's time-stamp counter.
float sound_CheckHiResTimer(void);
// 1 when the channels holding sounds are exactly the voice layer's slots holding voices.
int sound_CheckCurrentPlayList(void);
// The sound at place n of the active list, or null (for tests and diagnostics).
Sound_t* sound_GetListed(int n);
// Sets the master volume scaler; returns the previous one.
float sound_SetMasterVolumeScaler(float scale);
// Volume 0..255 of a profile category and the main volume (volume profiles).
int sound_GetCategoryVolume(int category);
int sound_GetMainVolume(void);
// Loads the stored volume profiles (defaults for those that cannot be loaded); returns how many got
// defaults, 0 when sound is off.
int sound_LoadAllSysinfo(void);
