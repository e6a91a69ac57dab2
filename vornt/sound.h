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
#define SOUND_FLAG_DEBUG_SPHERE 0x0100
#define SOUND_FLAG_HALF_OCTAVE 0x0200
#define SOUND_FLAG_BOTH_RADII 0x0800    // distance against the sum of the sound's and the microphone's radius
#define SOUND_FLAG_VALUES_KEPT 0x1000   // positional, but volume, pan and distance are left as they are
#define SOUND_FLAG_DISTANCE_ONLY 0x2000 // positional, only the distance is updated
#define SOUND_FLAG_PRI_BY_NEARNESS 0x4000
#define SOUND_FLAG_OWN_PAN 0x8000
#define SOUND_FLAG_NO_FALLOFF 0x10000 // exempt from the fall-off by place in the list

// nInternalFlags, kept by the manager.
#define SOUND_INT_POOL 0x0002
#define SOUND_INT_HAS_VOICE 0x0004
#define SOUND_INT_ENDED 0x0008
#define SOUND_INT_MODIFIER_DONE 0x0020 // during the callback for a modifier that has just run out
#define SOUND_INT_PAIRED 0x0040        // member of a constant-power pair
#define SOUND_INT_PAIR_LEADER 0x0080
#define SOUND_INT_STOP_DONE 0x0100
#define SOUND_INT_ASLEEP 0x0800
#define SOUND_INT_STARTING 0x1000
#define SOUND_INT_IN_FRAME_CALLBACK 0x2000
#define SOUND_INT_SLEEP_KILLED 0x4000

#define SOUND_MODIFIER_POOL_SIZE 64
#define SOUND_MODIFIER_FADE 0          // the only modifier type: a volume fade
#define SOUND_MODIFIER_STOP_AT_END 0x1 // modifier flag: stop the sound when the fade ends

#define SOUND_NUM_PROFILES 7
#define SOUND_NUM_CATEGORIES 7
#define SOUND_SYSINFO_DEBUG_SPHERES 0x100

struct Sound_s;
typedef int (*SoundCallbackFunc_t)(struct Sound_s* sound);

// The listener. Only position, radius, facing and the biases are set by callers; sound_SetMicrophone
// derives the rest.
typedef struct SoundMicrophone_s
{
    Vec3_t Position; // feet
    float fRadius;   // positional sounds fall silent at this distance
    float fFacingX;  // unit vector of the horizontal direction it faces
    float fFacingZ;
    float fFwdBias;   // volume bias for sounds straight ahead
    float fRearBias;  // and straight behind
    float fOoRadius;  // 1 / radius
    float fRadius2;   // radius squared
    float fOoRadius2; // 1 / radius squared
} SoundMicrophone_t;

// A volume fade attached to one sound (pool of 64).
typedef struct SoundModifier_s
{
    uint32_t nType;  // SOUND_MODIFIER_FADE
    uint32_t nFlags; // SOUND_MODIFIER_STOP_AT_END
    float fValue;    // the fade's current volume
    float fDelta;    // change per frame
    int32_t nFramesLeft;
    Link_t link;
} SoundModifier_t;

// A volume profile: volumes at full scale and at scale 0, the default microphone and debugging flags.
typedef struct SoundSysinfo_s
{
    char szName[32];
    // [0] main volume, [1..7] categories 0..6, [8] main floor, [9..15] category floors, [16] spare.
    uint8_t aVolume[17];
    float fMicRadius;   // radius of the default microphone
    float fMicFwdBias;  // front bias of the current microphone
    float fMicRearBias; // rear bias of the current microphone
    uint32_t nFlags;    // SOUND_SYSINFO_DEBUG_SPHERES
} SoundSysinfo_t;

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
Sound_t* sound_PlayEZ(uint32_t sampleId, int volume, int pitch, int priority, int loops,
                      const Vec3_t* position);
// Resets the EZ defaults.
void sound_SetEZToDefaults(void);
// Lists the sound (copy: a pool copy) asleep; it gets a channel at the next sound_Work. Null when refused.
Sound_t* sound_Play(Sound_t* sound, int copy);
// Stops the sound, calls its callback once and returns a pool record to the pool; a second stop is ignored.
void sound_StopSound(Sound_t* sound);
// Takes the sound's voice away; it stays listed, asleep.
void sound_Sleep(Sound_t* sound);
// Stops every sound sharing a bit with mask: with frames > 0 a sound holding a voice fades out over that
// many frames first (at once when no modifier is free). 0.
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

// Microphone and fades --------------------------------------------------------------------------------------
extern SoundMicrophone_t* Sound_pCurrentMicrophone;
extern SoundMicrophone_t Sound_DefaultMicrophone; // follows the camera while it is current
// Derives the microphone's inverse and squared radius, sets its biases to 0.2 and -0.2 and makes it current;
// the previous microphone (null when the module is off).
SoundMicrophone_t* sound_SetMicrophone(SoundMicrophone_t* mic);
// The current microphone (null when the module is off).
SoundMicrophone_t* sound_GetMicrophone(void);
// Fades the sound's volume from its current volume to target over frames (at least 1); the new modifier,
// or null when none is free. Set SOUND_MODIFIER_STOP_AT_END on it to stop the sound at the end.
SoundModifier_t* sound_Fade(Sound_t* sound, float target, int frames);
// The sound's first modifier of that type, or null.
SoundModifier_t* sound_GetModifier(Sound_t* sound, uint32_t type);
// Detaches the modifier and returns it to the pool; with finish a fade's value becomes the base volume.
void sound_KillModifier(Sound_t* sound, SoundModifier_t* modifier, int finish);
// Pairs leader and partner for a constant-power cross-fade at blend 0..255 (the leader carries it).
void sound_CPC(float blend, Sound_t* leader, Sound_t* partner);

// Volume profiles -------------------------------------------------------------------------------------------
extern SoundSysinfo_t Sound_aSysinfoProfile[SOUND_NUM_PROFILES];
// The rows a sound profile's tagged record is read through.
extern const GameTagTemplateField_t __SoundSysinfoReadWriteTemplate[];
extern SoundSysinfo_t sound_SysInfo; // the current profile, its volumes scaled
// Loads profile i from "D_SOUNDSYS" + digit i for i = 0..6, the default profile in place of each that fails;
// the number that failed (0 when the module is off).
int sound_LoadAllSysinfo(void);
// Reads one profile object into profile: profile, or null when the object is missing or not a complete,
// in-range profile (also when the module is off).
SoundSysinfo_t* sound_LoadSysinfo(const char* objectName, SoundSysinfo_t* profile);
// Makes profile n (0..6) current with its volumes scaled by the master-volume scaler; the previous number
// (-1: none; 0 when the module is off). An n outside 0..6 changes nothing and returns the current number.
int sound_SetSysinfoProfile(int n);
// Sets the master-volume scaler (held to 0..1) and recomputes the current main volume; the previous scaler
// (0 when the module is off).
float sound_SetMasterVolumeScaler(float scale);
// Volume 0..255 of category 0..6 of the current profile; the current main volume.
int sound_GetCategoryVolume(int category);
int sound_GetMainVolume(void);

// Inside the manager ----------------------------------------------------------------------------------------
// 1 when the module is started and enabled.
int sound_IsOn(void);
// Squared distance from the microphone to a position; the microphone's 1 / radius squared.
float sound_DistanceToMicrophone2(const Vec3_t* position);
float sound_MicrophoneOoRadius2(void);
// A volume as a byte: truncated and held to 0..255.
uint8_t sound_VolumeByte(float v);
// This frame's volume, pan and pitch of a sound holding a voice: -1 stop it, 0 set them on its voice, 1 a
// pair member whose voice is already set.
int sound_ComputeValues(Sound_t* sound);
// Empties the modifiers into their pool and puts the default microphone back, current.
void sound_ResetValues(void);
// Moves the default microphone to the camera, when it is current and a camera is set up.
void sound_UpdateDefaultMicrophone(void);
// Frees every modifier of the sound and unpairs it.
void sound_ReleaseValues(Sound_t* sound);
// The default profile current, none selected, scaler 1.
void sound_ResetSysinfo(void);
