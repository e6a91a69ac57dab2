// Sounds, channels and volume profiles of the sound manager.
#pragma once

#include "platform/sys/ref32.h"
#include "vornt/sound/dsound.h"
#include "vornt/base/linklist.h"
#include "vornt/base/objcheck.h"
#include "vornt/sound/sample.h"
#include "vornt/base/xmath.h"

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

// An emitter: a placed source that starts its sounds by itself (212 bytes, kept inside world data).
#define SOUND_EMITTER_MAX_SOUNDS 10
#define SOUND_EMITTER_SIZE 212
// nFlags of an emitter.
#define SOUND_EMITTER_ACTIVE 0x002 // inactive emitters are skipped
#define SOUND_EMITTER_RANDOM_LOOPS 0x008
#define SOUND_EMITTER_RANDOM_ENTRY 0x010 // else the entries in turn
#define SOUND_EMITTER_RANDOM_VOLUME 0x020
#define SOUND_EMITTER_RANDOM_PITCH 0x040
#define SOUND_EMITTER_RANDOM_DELAY 0x080
#define SOUND_EMITTER_RETIRE 0x400      // retired after nDieAfterNSounds sounds
#define SOUND_EMITTER_POSITIONAL 0x1800 // either bit: sounds only while the microphone is in range
// nInternalFlags of an emitter.
#define SOUND_EMITTER_INT_CAME_INTO_VIEW 0x4 // set by the world drawing, cleared by every work pass
#define SOUND_EMITTER_INT_IN_RANGE 0x8
// What every emitted sound adds: priority by nearness, distance against both radii, per-frame callback.
#define SOUND_EMITTER_SOUND_FLAGS 0x4810
#define SOUND_EMITTER_GROUP 0x8000 // added to the EZ group mask of emitted sounds

// One sound an emitter can start.
typedef struct SoundEmitterEntry_s
{
    uint32_t nSampleId;
    uint32_t nFlags; // the sound's nFlags
    uint8_t nVolume;
    uint8_t nPitch;
    uint8_t nLoops;
    uint8_t nMaxDopplerBend;
} SoundEmitterEntry_t;

struct SoundEmitter_s;
typedef int (*SoundEmitterCallback_t)(struct SoundEmitter_s* emitter);

typedef struct SoundEmitter_s
{
    uint32_t nFlags;
    uint32_t nId;
    uint32_t nEligibleChannelMask; // cut to channels 6..18 when emitting
    uint16_t nNumSounds;           // entries used in aSound, 1..10
    int16_t nDelayBetweenSounds;   // works between the end of one sound and the next
    uint8_t nPriority;
    uint8_t nSysvolCategory;
    uint16_t nDieAfterNSounds;
    ref32_t<void> pUserData;
    float fRadius;                               // hearing radius of its sounds, and its range
    ref32fn_t<SoundEmitterCallback_t> pCallback; // the owner's; the manager never calls it
    SoundEmitterEntry_t aSound[SOUND_EMITTER_MAX_SOUNDS];
    Vec3_t Position_LS; // in the owner's frame
    Vec3_t Position_WS; // in the world, kept by the owner
    ref32_t<Sound_t> pCurrentSound;
    uint32_t nInternalFlags;
    uint16_t nCurrentSoundIndex; // the last entry used in turn
    int16_t nCounter;            // works left before the next sound
    uint16_t nSoundsPlayed;
    uint16_t nReserved2;
    uint8_t aHistory[4];
    float fOoRadius;
    float fOoRadius2;
    Link_t link;
} SoundEmitter_t;
typedef SoundEmitter_t WorldSoundEmitter_t;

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

// What the sound manager calls in the 3D engine above it; the meshes fill it at their module start, and a
// null member does nothing.
typedef struct
{
    // Draws a sphere of the radius and 16-bit colour at a world position (the debugging aid of the profiles).
    void (*pfnDrawSphere)(const Vec3_t* centre, float radius, uint16_t colour);
} SoundHooks_t;

extern SoundHooks_t Sound_Hooks;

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
// 1 when the channels holding sounds are exactly the voice layer's slots holding voices; 1 while the check
// is suspended.
int sound_CheckCurrentPlayList(void);
// Set while a voice plays outside the sound manager (the credits' music): the play-list check is suspended.
extern int Sound_bSuspendCheckCurrentPlaylist;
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
// Ends the constant-power pair the sound belongs to, for both members: each sets its own voice again.
void sound_EndCPC(Sound_t* sound);

// Volume profiles -------------------------------------------------------------------------------------------
extern SoundSysinfo_t Sound_aSysinfoProfile[SOUND_NUM_PROFILES];
// The rows a sound profile's tagged record is read through.
extern const GameTagTemplateField_t Sound_aSysinfoReadWriteTemplate[];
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
// Volume 0..255 of category 0..6 of the current profile.
int sound_GetCategoryVolume(int category);
// The current profile's main volume 0..255.
int sound_GetMainVolume(void);

// Emitters --------------------------------------------------------------------------------------------------
// Works count emitters: positional ones start a sound when the microphone comes into range and stop it when
// it leaves, the others start their next sound after their delay; retires those that have played out. 0.
int sound_WorkEmitters(SoundEmitter_t* emitters, int count);
// For an array about to disappear: each emitter leaves its range and lets go of its sound, which fades out
// (10 to 100 frames) when louder than 32 and stops at once otherwise. 0.
int sound_EmitterListDying(SoundEmitter_t* emitters, int count);
// For a world about to be detached: sound_EmitterListDying on the block's emitters, each sector's and each
// instance's object sound emitters, so that no sound is left calling back into the world's memory.
void sound_WorldEmittersDying(struct WorldBlock_s* block);
// Stops the emitter's sound when it holds a voice and takes the emitter out of work. 0.
int sound_RemoveEmitter(SoundEmitter_t* emitter);
// The emitter's sound when it is still one of the manager's listed sounds, else null.
Sound_t* sound_GetEmitterSound(SoundEmitter_t* emitter);
// 1 when the count emitters at emitters (already known to lie in the object) each name 10 entries or fewer;
// else 0 with the refusal printed, what naming the array.
int sound_CheckEmitters(const ObjCheck_t* check, const SoundEmitter_t* emitters, uint32_t count,
                        const char* what);
// 1 when the emitters of the world block at check (the block's, each sector's and each instance's object
// sound emitters) lie inside the object and name 10 entries or fewer each; else 0 with the refusal printed.
int sound_CheckWorldEmitters(const ObjCheck_t* check, const struct WorldBlock_s* block);

// Inside the manager ----------------------------------------------------------------------------------------
// 1 when the module is started and enabled.
int sound_IsOn(void);
// 1 when sound is a record of the sound pool that is listed (played and not yet stopped).
int sound_IsListedPoolRecord(const Sound_t* sound);
// Squared distance from the microphone to a position.
float sound_DistanceToMicrophone2(const Vec3_t* position);
// The microphone's 1 / radius squared.
float sound_MicrophoneOoRadius2(void);
// The microphone's radius squared.
float sound_MicrophoneRadius2(void);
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

static_assert(sizeof(SoundEmitterEntry_t) == 12, "an emitter entry is 12 bytes");
static_assert(sizeof(SoundEmitter_t) == SOUND_EMITTER_SIZE, "an emitter is 212 bytes");
static_assert(__builtin_offsetof(SoundEmitter_t, aSound) == 32, "an emitter's entries sit at 32");
static_assert(__builtin_offsetof(SoundEmitter_t, Position_WS) == 164, "an emitter's world position at 164");
static_assert(__builtin_offsetof(SoundEmitter_t, nCounter) == 186, "an emitter's counter at 186");
