// Sound emitters placed in world data, which start their sounds by themselves, and their load check.
//
// Sound emitters: placed sources in world data that start their sounds by themselves, positional ones while
// the microphone is in range, the others one after another with a delay between them; and the check of the
// emitters a world block brings.
#include "vornt/sound/sound.h"

#include "vornt/engine3d/world.h"
#include "vornt/engine3d/worldob.h"

#include <cstdio>
#include <cstring>

#define SOUND_EMITTER_CHANNELS 0xfff7ffc0u // channels 6..18 at most
#define SOUND_EMITTER_MAX_SLEEP 0.5f
#define SOUND_DYING_QUIET 32.0f                  // a dying sound this loud or quieter stops at once
#define SOUND_DYING_FRAMES 10                    // louder ones fade over this many frames
#define SOUND_DYING_FRAMES_PER_VOLUME 0.4035874f // and this many more per unit of volume above 32

// A value spread by chance: a quarter of it plus up to three quarters more.
static int _Spread(int value)
{
    return value / 4 + (int)(xmath_RandomFloat() * (float)value * 0.75f);
}

// The entries an emitter may use: none when its count is out of range.
static int _NumSounds(const SoundEmitter_t* e)
{
    return e->nNumSounds <= SOUND_EMITTER_MAX_SOUNDS ? e->nNumSounds : 0;
}

Sound_t* sound_GetEmitterSound(SoundEmitter_t* emitter)
{
    Sound_t* s = emitter->pCurrentSound;
    // The pointer lives in world data: a record stopped, reused or wiped by a reset since, or one the data
    // came with, is no sound of this emitter any more.
    if (s && !(sound_IsListedPoolRecord(s) && s->pUserData == emitter))
        emitter->pCurrentSound = s = nullptr;
    return s;
}

// Called by the manager for each emitted sound: it follows its emitter, and the emitter forgets it once it
// has ended. A sound whose emitter let go of it (a dying array) is left alone.
static int _EmitterCallback(Sound_t* sound)
{
    SoundEmitter_t* e = (SoundEmitter_t*)sound->pUserData;
    if (!e)
        return 0;
    Sound_t* current = sound_GetEmitterSound(e);
    if (current == sound)
    {
        sound->Position = e->Position_WS;
        if (sound->nInternalFlags & SOUND_INT_ENDED)
            e->pCurrentSound = nullptr;
    }
    else if (!current && (sound->nInternalFlags & SOUND_INT_HAS_VOICE) &&
             !(sound->nInternalFlags & SOUND_INT_ENDED))
        e->pCurrentSound = sound;
    return 0;
}

// Starts the emitter's next sound: its entry in turn or by chance, spread by chance where the flags ask.
static void _Emit(SoundEmitter_t* e)
{
    int n = _NumSounds(e);
    if (n == 0)
        return;
    int entry;
    if (e->nFlags & SOUND_EMITTER_RANDOM_ENTRY)
        entry = (int)(xmath_RandomFloat() * (float)n);
    else
        entry = e->nCurrentSoundIndex + 1 < n ? e->nCurrentSoundIndex + 1 : 0;
    entry = entry < n ? entry : n - 1;
    e->nCurrentSoundIndex = (uint16_t)entry;
    const SoundEmitterEntry_t* a = &e->aSound[entry];

    Sound_t s;
    memset(&s, 0, sizeof s);
    s.nSampleId = a->nSampleId;
    s.nFlags = a->nFlags | SOUND_EMITTER_SOUND_FLAGS;
    s.nPriority = e->nPriority;
    s.nSysvolCategory = e->nSysvolCategory;
    s.fRadius = e->fRadius;
    s.fOoRadius = e->fOoRadius;
    s.fOoRadius2 = e->fOoRadius2;
    s.nEligibleChannelMask = e->nEligibleChannelMask & SOUND_EMITTER_CHANNELS;
    int pitch = a->nPitch;
    if (e->nFlags & SOUND_EMITTER_RANDOM_PITCH)
        pitch = 128 + (int)(xmath_RandomFloat() * (float)pitch) - pitch / 2;
    s.nHomePitch = (uint16_t)pitch;
    s.nHomeVolume = (uint8_t)((e->nFlags & SOUND_EMITTER_RANDOM_VOLUME) ? _Spread(a->nVolume) : a->nVolume);
    int loops = a->nLoops;
    if (e->nFlags & SOUND_EMITTER_RANDOM_LOOPS)
    {
        loops = _Spread(loops);
        loops = loops < 1 ? 1 : loops;
    }
    s.nLoops = (uint16_t)loops;
    s.nMaxDopplerBend = a->nMaxDopplerBend;
    s.Position = e->Position_WS;
    s.pUserData = e;
    s.fMaxSleepTime = SOUND_EMITTER_MAX_SLEEP;
    s.nSoundGroupMask = sound_PlayEZ_nSoundGroupMask | SOUND_EMITTER_GROUP;
    s.pCallback = _EmitterCallback;
    e->pCurrentSound = sound_Play(&s, 1);
    // Every sound started counts towards retiring.
    if (e->pCurrentSound && e->nSoundsPlayed < 0xFFFF)
        e->nSoundsPlayed++;
}

// 1 when the microphone is within the emitter's range.
static int _InRange(const SoundEmitter_t* e)
{
    return sound_DistanceToMicrophone2(&e->Position_WS) < e->fRadius * e->fRadius + sound_MicrophoneRadius2();
}

// One work of one emitter.
static void _Work(SoundEmitter_t* e)
{
    e->nInternalFlags &= ~SOUND_EMITTER_INT_CAME_INTO_VIEW;
    if (!(e->nFlags & SOUND_EMITTER_ACTIVE))
        return;
    int positional = (e->nFlags & SOUND_EMITTER_POSITIONAL) != 0;
    if (positional)
    {
        // Sounds once each time the listener comes near, and falls silent when the listener leaves.
        Sound_t* current = sound_GetEmitterSound(e);
        if (_InRange(e))
        {
            if (!current && !(e->nInternalFlags & SOUND_EMITTER_INT_IN_RANGE))
                _Emit(e);
            e->nInternalFlags |= SOUND_EMITTER_INT_IN_RANGE;
        }
        else
        {
            if (current)
                sound_StopSound(current);
            e->nInternalFlags &= ~SOUND_EMITTER_INT_IN_RANGE;
        }
    }
    if ((e->nFlags & SOUND_EMITTER_RETIRE) && e->nSoundsPlayed >= e->nDieAfterNSounds)
    {
        sound_RemoveEmitter(e);
        return;
    }
    // The delay runs only between sounds.
    if (positional || sound_GetEmitterSound(e))
        return;
    if (e->nCounter <= 0)
    {
        _Emit(e);
        int delay = e->nDelayBetweenSounds;
        e->nCounter = (int16_t)((e->nFlags & SOUND_EMITTER_RANDOM_DELAY) ? _Spread(delay) : delay);
    }
    else
        e->nCounter--;
}

int sound_WorkEmitters(SoundEmitter_t* emitters, int count)
{
    if (!sound_IsOn() || !emitters)
        return 0;
    for (int i = 0; i < count; i++)
        _Work(&emitters[i]);
    return 0;
}

int sound_EmitterListDying(SoundEmitter_t* emitters, int count)
{
    if (!sound_IsOn() || !emitters)
        return 0;
    for (int i = 0; i < count; i++)
    {
        SoundEmitter_t* e = &emitters[i];
        e->nInternalFlags &= ~SOUND_EMITTER_INT_IN_RANGE;
        Sound_t* s = sound_GetEmitterSound(e);
        e->pCurrentSound = nullptr;
        if (!s)
            continue;
        // The sound is the emitter's no more: were its callback to find the emitter again, it would make the
        // fading sound the emitter's current one and keep the emitter silent when its sector comes back.
        s->pUserData = nullptr;
        if (s->fVolume > SOUND_DYING_QUIET)
        {
            int frames =
                SOUND_DYING_FRAMES + (int)((s->fVolume - SOUND_DYING_QUIET) * SOUND_DYING_FRAMES_PER_VOLUME);
            SoundModifier_t* fade = sound_Fade(s, 0.0f, frames);
            if (fade)
            {
                fade->nFlags |= SOUND_MODIFIER_STOP_AT_END;
                continue;
            }
        }
        sound_StopSound(s);
    }
    return 0;
}

void sound_WorldEmittersDying(WorldBlock_t* b)
{
    if (!b)
        return;
    sound_EmitterListDying((SoundEmitter_t*)b->pSoundEmitters, (int)b->nSoundEmitters);
    for (uint32_t i = 0; i < b->nSectors; i++)
        sound_EmitterListDying((SoundEmitter_t*)b->pSectors[i].pSoundEmitterArray,
                               (int)b->pSectors[i].nSoundEmitters);
    for (uint32_t i = 0; i < b->nInstances; i++)
    {
        const ObjectSoundEmitters_t* os = (const ObjectSoundEmitters_t*)b->pInstances[i].pObjectSound;
        if (os)
            sound_EmitterListDying(os->pEmitters, os->nEmitters);
    }
}

int sound_RemoveEmitter(SoundEmitter_t* emitter)
{
    if (!sound_IsOn() || !emitter)
        return 0;
    Sound_t* s = sound_GetEmitterSound(emitter);
    if (s && (s->nInternalFlags & SOUND_INT_HAS_VOICE))
        sound_StopSound(s);
    // Emitters live in their owner's arrays, in no list of the manager: out of work is inactive.
    emitter->nFlags &= ~SOUND_EMITTER_ACTIVE;
    return 0;
}

int sound_CheckEmitters(const ObjCheck_t* check, const SoundEmitter_t* emitters, uint32_t count,
                        const char* what)
{
    for (uint32_t i = 0; i < count; i++)
        if (emitters[i].nNumSounds > SOUND_EMITTER_MAX_SOUNDS)
            return objcheck_Refuse(check, "%s: emitter %u names %u sounds", what, (unsigned)i,
                                   (unsigned)emitters[i].nNumSounds);
    return 1;
}

// count emitters at p inside the object, each within its number of entries; owner and index name them
// (index < 0: the block's own).
static int _CheckArray(const ObjCheck_t* check, const void* p, uint32_t count, const char* owner, long index)
{
    char name[48];
    if (index < 0)
        snprintf(name, sizeof name, "the %s's sound emitters", owner);
    else
        snprintf(name, sizeof name, "%s %ld's sound emitters", owner, index);
    if (!objcheck_InObject(check, p, count, SOUND_EMITTER_SIZE))
        return objcheck_Refuse(check, "%s: %u do not lie inside the object", name, (unsigned)count);
    return sound_CheckEmitters(check, (const SoundEmitter_t*)p, count, name);
}

int sound_CheckWorldEmitters(const ObjCheck_t* check, const WorldBlock_t* b)
{
    if (!_CheckArray(check, b->pSoundEmitters, b->nSoundEmitters, "block", -1))
        return 0;
    if (!objcheck_InObject(check, b->pSectors, b->nSectors, sizeof(WorldSector_t)) ||
        !objcheck_InObject(check, b->pInstances, b->nInstances, sizeof(WorldInstance_t)))
        return objcheck_Refuse(check, "the sectors or instances do not lie inside the object");
    for (uint32_t i = 0; i < b->nSectors; i++)
    {
        const WorldSector_t* s = &b->pSectors[i];
        if (!_CheckArray(check, s->pSoundEmitterArray, s->nSoundEmitters, "sector", (long)i))
            return 0;
    }
    for (uint32_t i = 0; i < b->nInstances; i++)
    {
        const ObjectSoundEmitters_t* os = (const ObjectSoundEmitters_t*)b->pInstances[i].pObjectSound;
        if (!os)
            continue;
        if (!objcheck_InObject(check, os, 1, sizeof(ObjectSoundEmitters_t)))
            return objcheck_Refuse(check, "instance %u's object sound does not lie inside the object",
                                   (unsigned)i);
        if (!_CheckArray(check, os->pEmitters, os->nEmitters, "instance", (long)i))
            return 0;
    }
    return 1;
}
