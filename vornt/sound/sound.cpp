// Sound manager: sounds ordered by priority in one active list, 20 channels given out once per frame.
#include "vornt/sound/sound.h"

#include "platform/clock/clock.h"
#include "platform/win32/win32.h"
#include "vornt/base/xclib.h"
#include "vornt/base/xfm.h"

#include <cfloat>
#include <cstddef>
#include <cstring>

// Shares a fixed set of channels among sounds kept in one list, ordered by adjusted priority.
// sound_Play enters a sound asleep; its voice starts later, in the pass sound_Work makes once per
// frame. That pass stops finished sounds, updates the playing ones and gives channels to waiting
// sounds near the head, putting lower ones to sleep. Sleeping sounds stay listed without a voice,
// while stopped ones leave the list and pool records return to the pool. sound_ModuleInit must run
// first, since it makes the lock the play, stop and work calls enter; callbacks run inside that
// lock.
#define SOUND_DEBUG_SPHERE_SCALE 0.05f // sphere radius per unit of volume
#define SOUND_DEBUG_SPHERE_COLOUR 0xFF00

int sound_bEnabled = 1;
int Sound_bModuleInitialized;
int Sound_bSuspendCheckCurrentPlaylist;
int Sound_PlayEZDefaultGroupMask = 1;
SoundCallbackFunc_t sound_PlayEZ_pCallbackFunc;
void* sound_PlayEZ_pUserData;
int sound_PlayEZ_nUserData;
int sound_PlayEZ_nSoundGroupMask = 1;
int sound_PlayEZ_SysvolCategory = 4;
// Bit c admits the sound to channel c. Bits 0 to 5 and bit 19 are clear here, so of the 20
// channels this leaves 6 to 18.
uint32_t sound_PlayEZ_DefaultChannelMask = 0xfff7ffc0u;
float sound_PlayEZ_fMaxSleepTime = 0.5f;
// The sound holding each channel, or null. Set in _Start and cleared in _DropVoice; the channel
// number is also the voice slot number.
Sound_t* Sound_apChannel[SOUND_NUM_CHANNELS];
SoundHooks_t Sound_Hooks;

// The free pool and the active list use the same link field, so a record can be in one of them at
// a time.
static Sound_t Sound_pool[SOUND_POOL_SIZE];
static LinkRoot_t Sound_freePool;
static LinkRoot_t Sound_activeList;
// Set bits let a group play and clear bits block it, so -1 lets every group through.
static int Sound_nBlockMask = -1;
// Seconds, moved on by sound_UpdateTimer; sleep times are measured against it.
static float Sound_fClock;
static uint64_t Sound_nLastStamp;
static int Sound_bSleepKill;
static float Sound_fSleepScaler = 1.0f;
static CRITICAL_SECTION _Sound_CS;
static int Sound_bLockMade;

int sound_IsOn(void)
{
    return sound_bEnabled && Sound_bModuleInitialized;
}

int sound_IsListedPoolRecord(const Sound_t* sound)
{
    uintptr_t at = (uintptr_t)sound, first = (uintptr_t)Sound_pool;
    // The address is checked before the record is read, and the remainder test turns down pointers
    // into the middle of a record. A 1 tells that the record is in use, not that it still holds
    // the sound the caller once started.
    if (at < first || at >= (uintptr_t)(Sound_pool + SOUND_POOL_SIZE) || (at - first) % sizeof(Sound_t))
        return 0;
    // A record handed out carries the pool bit; stopping it marks it done before it goes back.
    return (sound->nInternalFlags & (SOUND_INT_POOL | SOUND_INT_STOP_DONE)) == SOUND_INT_POOL;
}

int sound_ModuleInit(void)
{
    // Both switches go off, so sound_Enable(1) alone does not make sound_IsOn true again.
    if (!dsound_isInited)
    {
        Sound_bModuleInitialized = 0;
        sound_bEnabled = 0;
        return 1;
    }
    sound_ResetSysinfo();
    Sound_bModuleInitialized = 1;
    sound_Reset();
    // A critical section must not be initialised twice, and this call may be repeated.
    if (!Sound_bLockMade)
    {
        InitializeCriticalSection(&_Sound_CS);
        Sound_bLockMade = 1;
    }
    return 1;
}

void sound_Reset(void)
{
    memset(Sound_apChannel, 0, sizeof Sound_apChannel);
    memset(Sound_pool, 0, sizeof Sound_pool);
    linklist_InitRoot(&Sound_freePool, offsetof(Sound_t, link));
    linklist_InitRoot(&Sound_activeList, offsetof(Sound_t, link));
    linklist_InitPool(&Sound_freePool, Sound_pool, sizeof(Sound_t), SOUND_POOL_SIZE);
    sound_ResetValues();
    // Set before sound_SetEZToDefaults below, which copies it into the mask sound_PlayEZ uses.
    Sound_PlayEZDefaultGroupMask = 1;
    Sound_fSleepScaler = 1.0f;
    sound_SetMasterVolumeScaler(1.0f);
    Sound_fClock = 0.0f;
    // Without a fresh stamp the first timer update would add all the time since the previous one.
    Sound_nLastStamp = plat_ReadTimeStamp();
    Sound_bSleepKill = 0;
    Sound_nBlockMask = -1;
    sound_SetEZToDefaults();
}

void sound_Enable(int on)
{
    sound_bEnabled = on;
}

// These globals act as extra arguments to sound_PlayEZ. A caller that changes them affects later
// calls too, until the defaults are put back here.
void sound_SetEZToDefaults(void)
{
    sound_PlayEZ_pCallbackFunc = nullptr;
    sound_PlayEZ_pUserData = nullptr;
    sound_PlayEZ_nUserData = 0;
    sound_PlayEZ_nSoundGroupMask = Sound_PlayEZDefaultGroupMask;
    sound_PlayEZ_SysvolCategory = 4;
    sound_PlayEZ_DefaultChannelMask = 0xfff7ffc0u;
    sound_PlayEZ_fMaxSleepTime = 0.5f;
}

// Returns a pool record to the pool; the caller's own records are only forgotten.
static void _Release(Sound_t* s)
{
    // Callers hold the lock, because the pool is shared.
    if (s->nInternalFlags & SOUND_INT_POOL)
        linklist_AddTail(&Sound_freePool, s);
}

// Builds a pool record from the arguments and the sound_PlayEZ globals, then plays it in place.
// Values are cut to their fields: a volume of 256 becomes 0, and a priority keeps its low 8 bits.
Sound_t* sound_PlayEZ(uint32_t sampleId, int volume, int pitch, int priority, int loops,
                      const Vec3_t* position)
{
    if (!sound_IsOn() || !(sound_PlayEZ_nSoundGroupMask & Sound_nBlockMask))
        return nullptr;
    EnterCriticalSection(&_Sound_CS);
    Sound_t* s = (Sound_t*)linklist_RemoveHead(&Sound_freePool);
    if (s)
    {
        memset(s, 0, sizeof *s);
        s->nSampleId = sampleId;
        s->nHomeVolume = (uint8_t)volume;
        s->nHomePitch = (uint16_t)pitch;
        s->nPriority = (uint16_t)(priority & 0xFF);
        s->nLoops = (uint16_t)loops;
        s->nMaxDopplerBend = 8;
        s->pCallback = sound_PlayEZ_pCallbackFunc;
        s->pUserData = sound_PlayEZ_pUserData;
        s->nUserData = sound_PlayEZ_nUserData;
        s->nSoundGroupMask = sound_PlayEZ_nSoundGroupMask;
        s->nSysvolCategory = (uint8_t)sound_PlayEZ_SysvolCategory;
        s->nEligibleChannelMask = sound_PlayEZ_DefaultChannelMask;
        s->fMaxSleepTime = sound_PlayEZ_fMaxSleepTime;
        // The next two values are 1/100 and 1/100², so all three must change together.
        s->fRadius = 100.0f;
        s->fOoRadius = 0.01f;
        s->fOoRadius2 = 0.0001f;
        // sound_Play keeps this bit and clears the others; without it the record would not return
        // to the pool.
        s->nInternalFlags = SOUND_INT_POOL;
        if (position)
        {
            s->Position = *position;
            s->nFlags = 0x4065;
        }
    }
    LeaveCriticalSection(&_Sound_CS);
    if (!s)
        return nullptr;
    Sound_t* played = sound_Play(s, 0);
    // A refusal, for instance because the sample is not loaded, leaves the record in neither list,
    // so it goes back to the pool here.
    if (!played)
    {
        EnterCriticalSection(&_Sound_CS);
        _Release(s);
        LeaveCriticalSection(&_Sound_CS);
    }
    return played;
}

// The adjusted priority: the base priority scaled by volume and by nearness when the flags ask.
static uint8_t _AdjustedPriority(Sound_t* s)
{
    // Each factor runs to 255 and adds 8 to the shift, which brings the product back to the
    // priority's scale: priority 200 at volume 128 gives 25600 >> 8 = 100. Without flags the base
    // priority is returned unchanged.
    unsigned p = s->nPriority;
    int shift = 0;
    if (s->nFlags & SOUND_FLAG_PRI_BY_VOLUME)
    {
        p *= s->nHomeVolume;
        shift += 8;
    }
    if (s->nFlags & SOUND_FLAG_PRI_BY_NEARNESS)
    {
        // Nearness 1 at the microphone falling to 0 at its radius, steeply only near the edge.
        float a = 1.0f;
        if (s->nFlags & SOUND_FLAG_POSITIONAL)
        {
            s->fDistance = sound_DistanceToMicrophone2(&s->Position);
            // At t = 0.5 the nearness is 0.75 and the factor 191, so priority 200 becomes 149.
            // From t = 1 on the factor is 0. A sound without a position keeps nearness 1.
            float t = s->fDistance * sound_MicrophoneOoRadius2();
            t = t < 1.0f ? t : 1.0f;
            a = 1.0f - t * t;
            a = a > 0.0f ? (a < 1.0f ? a : 1.0f) : 0.0f;
        }
        p *= (unsigned)(int)(255.0f * a);
        shift += 8;
    }
    return (uint8_t)(p >> shift);
}

// Inserts by adjusted priority: ahead of the first lower one; at an equal one, ahead of it only when it
// yields to newer sounds.
static void _Insert(Sound_t* s)
{
    // The first equal entry decides. In a list of 200, 100, 100, 50 a new 100 goes between the two
    // equal ones, or ahead of both if the first of them yields.
    for (Sound_t* o = (Sound_t*)linklist_GetHead(&Sound_activeList); o;
         o = (Sound_t*)linklist_GetNext(&Sound_activeList, o))
    {
        if (o->nAdjustedPriority < s->nAdjustedPriority)
        {
            linklist_AddRel(&Sound_activeList, o, s, -1);
            return;
        }
        if (o->nAdjustedPriority == s->nAdjustedPriority)
        {
            linklist_AddRel(&Sound_activeList, o, s, (o->nFlags & SOUND_FLAG_YIELD_TO_NEWER) ? -1 : 1);
            return;
        }
    }
    // Reached when the list is empty or every entry ranks higher.
    linklist_AddTail(&Sound_activeList, s);
}

Sound_t* sound_Play(Sound_t* sound, int copy)
{
    if (!sound_IsOn() || !sound)
        return nullptr;
    EnterCriticalSection(&_Sound_CS);
    Sound_t* s = nullptr;
    Sample_t* sample = sample_GetSampleById(sound->nSampleId);
    // A sample of length 0, such as one whose buffer set-up failed, is refused; the length is a
    // divisor below.
    if ((sound->nSoundGroupMask & Sound_nBlockMask) && sample && sample->nNumSamples > 0)
    {
        if (copy)
        {
            s = (Sound_t*)linklist_RemoveHead(&Sound_freePool);
            if (s)
            {
                *s = *sound;
                // The copy starts with clean state, whatever flags the caller's record carried.
                s->nInternalFlags = SOUND_INT_POOL;
            }
        }
        else
        {
            s = sound;
            // Played in place, the record itself is linked into the list and must stay valid until
            // the sound is stopped. Keeping the pool bit lets a sound_PlayEZ record find its way
            // back.
            s->nInternalFlags &= SOUND_INT_POOL;
        }
    }
    if (s)
    {
        s->link = Link_t{};
        s->pSample = sample;
        // Computed once, when the sound enters the list; the channel pass does not work it out
        // again.
        s->nAdjustedPriority = _AdjustedPriority(s);
        float pass = sample_CalcTotalTime(sample, s->nHomePitch);
        // Seconds per sample at the home pitch: 1/22050 for a 22050 Hz sample at pitch 127.
        // sound_PercentComplete uses it to turn samples into time.
        s->fOoSampleRateAtThisPitch = pass / (float)sample->nNumSamples;
        // Endless sounds have no total time (their remaining time is a fixed 10000 s).
        s->fTotalTime = s->nLoops != 0 ? pass * s->nLoops : 0.0f;
        s->fOoTotalTime = s->fTotalTime > 0.0f ? 1.0f / s->fTotalTime : 0.0f;
        s->nPan = 128;
        s->pCookie = nullptr;
        s->fDistance = FLT_MAX;
        s->fVolume = s->nHomeVolume;
        s->fPitch = s->nHomePitch;
        s->nChannelAssigned = 0;
        s->nLoopCounter = 0;
        s->nPosition = 0;
        linklist_InitRoot(&s->Modifiers, offsetof(SoundModifier_t, link));
        // Drops bits for channels that do not exist.
        s->nEligibleChannelMask &= SOUND_CHANNEL_BITS;
        _Insert(s);
        // A new sound counts as asleep, so the next channel pass treats it like any other waiting
        // sound, and its wait counts towards the sleep limit.
        s->nInternalFlags =
            (s->nInternalFlags & ~(SOUND_INT_HAS_VOICE | SOUND_INT_STOP_DONE)) | SOUND_INT_ASLEEP;
        s->fTimeSoundPutToSleepAt = Sound_fClock;
    }
    LeaveCriticalSection(&_Sound_CS);
    return s;
}

// Gives up the sound's voice and channel.
static void _DropVoice(Sound_t* s)
{
    // The sound must have a voice and the caller must hold the lock. The voice lets go of the
    // buffer before the usage count falls, since a count of 0 allows sample_Remove to empty that
    // buffer.
    dsound_StopCookie(s->pCookie);
    dsound_ReleasePlayableCookie(s->pCookie);
    sample_Disuse(s->pSample);
    if (Sound_apChannel[s->nChannelAssigned] == s)
        Sound_apChannel[s->nChannelAssigned] = nullptr;
    s->pCookie = nullptr;
    s->nInternalFlags &= ~SOUND_INT_HAS_VOICE;
}

void sound_StopSound(Sound_t* sound)
{
    // A second stop does nothing, which keeps a record from entering the pool twice.
    if (!sound_IsOn() || !sound || (sound->nInternalFlags & SOUND_INT_STOP_DONE))
        return;
    EnterCriticalSection(&_Sound_CS);
    if (sound->nInternalFlags & SOUND_INT_HAS_VOICE)
        _DropVoice(sound);
    sound->nInternalFlags |= SOUND_INT_ENDED;
    // Runs while the record is still intact and marked as ended; once released, it may be given to
    // another sound.
    if (sound->pCallback)
        sound->pCallback(sound);
    sound->nInternalFlags |= SOUND_INT_STOP_DONE;
    linklist_Remove(&Sound_activeList, sound);
    sound_ReleaseValues(sound);
    _Release(sound);
    LeaveCriticalSection(&_Sound_CS);
}

void sound_Sleep(Sound_t* sound)
{
    if (!sound_IsOn() || !sound || !(sound->nInternalFlags & SOUND_INT_HAS_VOICE))
        return;
    EnterCriticalSection(&_Sound_CS);
    // The position has to be read before _DropVoice gives the cookie away; an error result counts
    // as 0.
    int pos = dsound_GetCookiePos(sound->pCookie);
    sound->nPosition = pos > 0 ? pos : 0;
    _DropVoice(sound);
    // Starts the wait that sleep kill measures.
    sound->fTimeSoundPutToSleepAt = sound_UpdateTimer();
    sound->nInternalFlags |= SOUND_INT_ASLEEP;
    if (sound->pCallback)
        sound->pCallback(sound);
    LeaveCriticalSection(&_Sound_CS);
}

int sound_KillSoundsByGroupMask(int mask, int frames)
{
    if (!sound_IsOn())
        return 0;
    EnterCriticalSection(&_Sound_CS);
    Sound_t* next;
    for (Sound_t* s = (Sound_t*)linklist_GetHead(&Sound_activeList); s; s = next)
    {
        // Fetched first because stopping the sound unlinks it.
        next = (Sound_t*)linklist_GetNext(&Sound_activeList, s);
        if (!(s->nSoundGroupMask & mask))
            continue;
        // A sound without a voice is not heard, so there is nothing to fade: it stops at once.
        if (frames > 0 && (s->nInternalFlags & SOUND_INT_HAS_VOICE))
        {
            // A sound being faded stays listed and keeps its voice for now; if no modifier could
            // be had, it is stopped at once.
            SoundModifier_t* fade = sound_Fade(s, 0.0f, frames);
            if (fade)
            {
                fade->nFlags |= SOUND_MODIFIER_STOP_AT_END;
                continue;
            }
        }
        sound_StopSound(s);
    }
    LeaveCriticalSection(&_Sound_CS);
    return 0;
}

int sound_SetBlockMask(int mask)
{
    // The old mask is returned so that a caller can put it back. Sounds already listed play on, as
    // the mask is tested when a sound is started.
    int previous = Sound_nBlockMask;
    Sound_nBlockMask = mask;
    return previous;
}

// The voice's volume: the sound's volume through its category and the main volume.
static float _VoiceVolume(const Sound_t* s)
{
    // Categories 0 to 6 have a volume of their own, and higher numbers use the main volume alone.
    // Each volume counts as a fraction of 256: 200 with both at 128 gives 50.
    if (s->nSysvolCategory <= 6)
        return s->fVolume * (float)sound_GetCategoryVolume(s->nSysvolCategory) *
               (float)sound_GetMainVolume() / 65536.0f;
    return s->fVolume * (float)sound_GetMainVolume() / 256.0f;
}

static void _SetVoice(Sound_t* s)
{
    if (s->nFlags & SOUND_FLAG_HALF_OCTAVE)
        dsound_SetCookieAttrs2(s->pCookie, _VoiceVolume(s), s->nPan, s->fPitch);
    else
        dsound_SetCookieAttrs(s->pCookie, _VoiceVolume(s), s->nPan, s->fPitch);
}

// Debugging aid: a sphere at the sound, its size by the volume, when the profile or the sound asks for it
// and a camera is set up.
static void _DrawDebugSphere(const Sound_t* s)
{
    // At volume 200 the sphere's radius is 10.
    if (((sound_SysInfo.nFlags & SOUND_SYSINFO_DEBUG_SPHERES) || (s->nFlags & SOUND_FLAG_DEBUG_SPHERE)) &&
        Xfm_pStackTop && Sound_Hooks.pfnDrawSphere)
        Sound_Hooks.pfnDrawSphere(&s->Position, SOUND_DEBUG_SPHERE_SCALE * s->fVolume,
                                  SOUND_DEBUG_SPHERE_COLOUR);
}

// Starts the sound on channel c: 0, or -1 when no voice could be had (it keeps waiting).
static int _Start(Sound_t* s, int c)
{
    // The channel number is passed as the slot, which is what lets sound_CheckCurrentPlayList
    // compare the two masks.
    dsound_Cookie_t* cookie = dsound_GetPlayableCookie(s->pSample->nDsoundId, c);
    if (!cookie)
        return -1;
    s->pCookie = cookie;
    s->nInternalFlags |= SOUND_INT_HAS_VOICE;
    sample_Use(s->pSample);
    dsound_SetCookieData(cookie, (intptr_t)s->nSampleId);
    s->nChannelAssigned = (uint16_t)c;
    Sound_apChannel[c] = s;
    // Stays set through the first computation of values and the callback, so both can tell a start
    // from a later update.
    s->nInternalFlags |= SOUND_INT_STARTING;
    int values = sound_ComputeValues(s);
    // The sound is already over. It counts as started, so the caller gives this channel to no
    // other candidate in this pass.
    if (values < 0)
    {
        s->nInternalFlags &= ~SOUND_INT_STARTING;
        sound_StopSound(s);
        return 0;
    }
    if (values > 0)
        dsound_SetCookieAttrs(cookie, 0.0f, 128.0f, 128.0f); // a pair member comes in silent
    else
        _SetVoice(s);
    dsound_SetCookiePos(cookie, s->nPosition);
    dsound_PlayCookie(cookie, s->nLoops ? s->nLoops : 32767);
    // The loop point applies from the second pass on, so a sound played once does not need it.
    if (s->nLoops != 1 && (s->pSample->nFlags & SAMPLE_FLAG_LOOP))
        dsound_SetCookieLoopPoint(cookie, (int)s->pSample->nSampleToLoopTo);
    // Cleared before the callback, which then sees an awake sound that is just starting.
    s->nInternalFlags &= ~SOUND_INT_ASLEEP;
    if (s->pCallback)
        s->pCallback(s);
    s->nInternalFlags &= ~SOUND_INT_STARTING;
    return 0;
}

// Gives the channels to the highest-placed sounds.
static void _WorkChannels(void)
{
    int freeList[2 * SOUND_NUM_CHANNELS];
    int nFree = 0;
    // Listed before ended sounds are stopped, so a channel they free below is first offered in the
    // next pass.
    for (int c = 0; c < SOUND_NUM_CHANNELS; c++)
        if (!Sound_apChannel[c])
            freeList[nFree++] = c;

    // Stop sounds whose voice ended and, with sleep kill on, long sleepers far down the list.
    Sound_t* next;
    int n = 0;
    for (Sound_t* s = (Sound_t*)linklist_GetHead(&Sound_activeList); s; s = next, n++)
    {
        next = (Sound_t*)linklist_GetNext(&Sound_activeList, s);
        s->nPositionInQueue = (uint16_t)n;
        // The playing test gives -1 without a driver voice, which does not count as ended.
        int ended = (s->nInternalFlags & SOUND_INT_HAS_VOICE) && !dsound_IsCookiePLaying(s->pCookie);
        // Applies from place 20 on, counting from 0. With a limit of 0.5 s and a scaler of 2, a
        // sound goes after more than 1 s asleep.
        int sleptOut = Sound_bSleepKill && n >= SOUND_NUM_CHANNELS &&
                       (s->nInternalFlags & SOUND_INT_ASLEEP) &&
                       Sound_fClock - s->fTimeSoundPutToSleepAt > s->fMaxSleepTime * Sound_fSleepScaler;
        // Set before the stop so that the callback can see the reason.
        if (sleptOut)
            s->nInternalFlags |= SOUND_INT_SLEEP_KILLED;
        if (ended || sleptOut)
        {
            sound_StopSound(s);
            // Cancels the loop's step, so the next sound takes over the place of the one just
            // removed.
            n--;
        }
    }

    Sound_t* candidates[SOUND_NUM_CHANNELS];
    int nCandidates = 0;
    n = 0;
    for (Sound_t* s = (Sound_t*)linklist_GetHead(&Sound_activeList); s; s = next, n++)
    {
        next = (Sound_t*)linklist_GetNext(&Sound_activeList, s);
        if (s->nInternalFlags & SOUND_INT_HAS_VOICE)
        {
            // A voice too far down merely offers its channel; it plays on unless a candidate takes
            // it. Sounds flagged to keep their voice are exempt and go on being updated.
            if (n >= SOUND_NUM_CHANNELS && !(s->nFlags & SOUND_FLAG_KEEP_VOICE))
                freeList[nFree++] = s->nChannelAssigned;
            else
            {
                int values = sound_ComputeValues(s);
                _DrawDebugSphere(s);
                if (values < 0)
                {
                    // Marked here and stopped later, either by the candidate that takes the
                    // channel or by the last loop.
                    s->nInternalFlags |= SOUND_INT_ENDED;
                    freeList[nFree++] = s->nChannelAssigned;
                }
                else if (values == 0)
                    _SetVoice(s);
            }
        }
        else if (n < SOUND_NUM_CHANNELS && nCandidates < SOUND_NUM_CHANNELS)
            candidates[nCandidates++] = s;
    }

    // Candidates are in list order, so the highest-placed one has first choice of the channels.
    for (int i = 0; i < nCandidates; i++)
    {
        Sound_t* s = candidates[i];
        for (int f = 0; f < nFree; f++)
        {
            int c = freeList[f];
            // An entry of -1 was taken by an earlier candidate.
            if (c < 0 || !(s->nEligibleChannelMask & (1u << c)))
                continue;
            Sound_t* holder = Sound_apChannel[c];
            if (holder)
            {
                // The holder must give up its slot before _Start asks for it. An ended sound
                // leaves for good, while one pushed out goes to sleep and stays listed.
                if (holder->nInternalFlags & SOUND_INT_ENDED)
                    sound_StopSound(holder);
                else
                    sound_Sleep(holder);
            }
            // If no voice could be had, the channel stays on offer to later candidates, and this
            // sound waits for the next pass.
            if (_Start(s, c) == 0)
                freeList[f] = -1;
            break;
        }
    }
    // Ended sounds whose channel nobody took are stopped here; other voices that offered theirs
    // keep playing.
    for (int f = 0; f < nFree; f++)
    {
        Sound_t* holder = freeList[f] >= 0 ? Sound_apChannel[freeList[f]] : nullptr;
        if (holder && (holder->nInternalFlags & SOUND_INT_ENDED))
            sound_StopSound(holder);
    }
}

void sound_Work(void)
{
    if (!sound_IsOn())
        return;
    EnterCriticalSection(&_Sound_CS);
    if (!Sound_pCurrentMicrophone)
        Sound_pCurrentMicrophone = &Sound_DefaultMicrophone;
    sound_UpdateDefaultMicrophone();
    // The clock has to move before the pass, which compares sleep times with it.
    sound_UpdateTimer();
    // The pass reads and sets several attributes of every voice: under one hold of the driver's
    // interrupts, not one per call.
    int hold = audiolib_HoldBatch();
    _WorkChannels();
    audiolib_ReleaseBatch(hold);
    LeaveCriticalSection(&_Sound_CS);
}

float sound_PercentComplete(Sound_t* sound, float* secondsPlayedOut)
{
    if (!sound)
        return 1.0f;
    if (!(sound->nInternalFlags & SOUND_INT_HAS_VOICE))
        return 0.0f;
    // An endless sound keeps this fixed time; as its fOoTotalTime is 0, the function returns 0.
    float remaining = 10000.0f;
    if (sound->nLoops != 0)
    {
        int left = dsound_GetCookieLoopsLeft(sound->pCookie);
        // The current pass comes on top of those left: in a single pass over 1000 samples,
        // position 250 leaves 750.
        float samples = (float)(left + 1) * (float)sound->pSample->nNumSamples -
                        (float)dsound_GetCookiePos(sound->pCookie);
        remaining = samples * sound->fOoSampleRateAtThisPitch;
    }
    if (secondsPlayedOut)
        *secondsPlayedOut = sound->fTotalTime - remaining;
    return remaining * sound->fOoTotalTime;
}

void sound_EnableSleepKill(int on)
{
    float now = sound_UpdateTimer();
    // Restarting every sound's sleep time keeps the time spent asleep while the kill was off from
    // counting.
    if (on)
        for (Sound_t* s = (Sound_t*)linklist_GetHead(&Sound_activeList); s;
             s = (Sound_t*)linklist_GetNext(&Sound_activeList, s))
            s->fTimeSoundPutToSleepAt = now;
    Sound_bSleepKill = on;
}

float sound_SetMaxSleepTimeScaler(float scale)
{
    float previous = Sound_fSleepScaler;
    Sound_fSleepScaler = scale;
    return previous;
}

float sound_UpdateTimer(void)
{
    uint64_t now = plat_ReadTimeStamp();
    // A stamp that is not ahead adds nothing, so the clock cannot run backwards and the unsigned
    // difference cannot wrap.
    if (now > Sound_nLastStamp)
        Sound_fClock += (float)((double)(now - Sound_nLastStamp) / (double)PLAT_TIMESTAMP_HZ);
    Sound_nLastStamp = now;
    return Sound_fClock;
}

float sound_CheckHiResTimer(void)
{
    // Seconds straight from the time stamp, without touching the manager's own clock.
    return (float)((double)plat_ReadTimeStamp() / (double)PLAT_TIMESTAMP_HZ);
}

int sound_CheckCurrentPlayList(void)
{
    if (!sound_IsOn() || Sound_bSuspendCheckCurrentPlaylist)
        return 1;
    // Compares the channels that hold a sound with the slots that hold a driver voice. Slot and
    // channel numbers agree, so a difference means a voice without a listed owner or the reverse.
    uint32_t held = 0;
    for (int c = 0; c < SOUND_NUM_CHANNELS; c++)
        if (Sound_apChannel[c])
            held |= 1u << c;
    uint32_t voices = 0;
    dsound_GetAllocatedMask(&voices);
    return held == voices;
}

Sound_t* sound_GetListed(int n)
{
    // Entry 0 is the highest-placed sound; a negative n also gives the head, and an n past the end
    // gives null.
    Sound_t* s = (Sound_t*)linklist_GetHead(&Sound_activeList);
    while (s && n-- > 0)
        s = (Sound_t*)linklist_GetNext(&Sound_activeList, s);
    return s;
}
