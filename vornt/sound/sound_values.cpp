// Works out each frame the volume, pan and pitch of every sound that holds a voice.
//
// Sound values: the microphone, volume fades, distance and direction attenuation, pan, Doppler and
// constant-power pairs, worked once a frame for every sound that holds a voice.
#include "vornt/sound/sound.h"

#include "vornt/base/xfm.h"

#include <cfloat>
#include <cmath>
#include <cstddef>

#define SOUND_FALLOFF_FIRST_PLACE 10 // places after it lose 5 % each
#define SOUND_DOPPLER_FEET_PER_FRAME 36.4f

SoundMicrophone_t* Sound_pCurrentMicrophone;
SoundMicrophone_t Sound_DefaultMicrophone;

static SoundModifier_t Sound_aModifier[SOUND_MODIFIER_POOL_SIZE];
static LinkRoot_t Sound_modifierPool;

// The inverse and squared radius; a microphone without a positive radius hears nothing away from itself.
static void _DeriveMicrophone(SoundMicrophone_t* mic)
{
    mic->fRadius2 = mic->fRadius * mic->fRadius;
    if (mic->fRadius > 0.0f && mic->fRadius2 <= FLT_MAX)
    {
        mic->fOoRadius = 1.0f / mic->fRadius;
        mic->fOoRadius2 = 1.0f / mic->fRadius2;
    }
    else
    {
        mic->fOoRadius = FLT_MAX;
        mic->fOoRadius2 = FLT_MAX;
    }
    mic->fFwdBias = 0.2f;
    mic->fRearBias = -0.2f;
}

void sound_ResetValues(void)
{
    linklist_InitRoot(&Sound_modifierPool, offsetof(SoundModifier_t, link));
    linklist_InitPool(&Sound_modifierPool, Sound_aModifier, sizeof(SoundModifier_t),
                      SOUND_MODIFIER_POOL_SIZE);
    SoundMicrophone_t* mic = &Sound_DefaultMicrophone;
    *mic = SoundMicrophone_t{};
    mic->fRadius = 800.0f;
    mic->fFacingZ = 1.0f;
    _DeriveMicrophone(mic);
    Sound_pCurrentMicrophone = mic;
}

SoundMicrophone_t* sound_SetMicrophone(SoundMicrophone_t* mic)
{
    if (!sound_IsOn())
        return nullptr;
    SoundMicrophone_t* previous = Sound_pCurrentMicrophone;
    if (mic)
        _DeriveMicrophone(mic);
    Sound_pCurrentMicrophone = mic;
    return previous;
}

SoundMicrophone_t* sound_GetMicrophone(void)
{
    return sound_IsOn() ? Sound_pCurrentMicrophone : nullptr;
}

// The microphone sounds are heard through: the current one, else the default one.
static const SoundMicrophone_t* _Microphone(void)
{
    return Sound_pCurrentMicrophone ? Sound_pCurrentMicrophone : &Sound_DefaultMicrophone;
}

float sound_DistanceToMicrophone2(const Vec3_t* position)
{
    const SoundMicrophone_t* mic = _Microphone();
    float dx = position->p[0] - mic->Position.p[0];
    float dy = position->p[1] - mic->Position.p[1];
    float dz = position->p[2] - mic->Position.p[2];
    return dx * dx + dy * dy + dz * dz;
}

float sound_MicrophoneOoRadius2(void)
{
    return _Microphone()->fOoRadius2;
}

float sound_MicrophoneRadius2(void)
{
    return _Microphone()->fRadius2;
}

void sound_UpdateDefaultMicrophone(void)
{
    SoundMicrophone_t* mic = &Sound_DefaultMicrophone;
    if (Sound_pCurrentMicrophone != mic || !Xfm_pStackTop)
        return;
    mic->fFwdBias = sound_SysInfo.fMicFwdBias;
    mic->fRearBias = sound_SysInfo.fMicRearBias;
    if (mic->fRadius != sound_SysInfo.fMicRadius)
    {
        mic->fRadius = sound_SysInfo.fMicRadius;
        sound_SetMicrophone(mic);
    }
    // The base of the stack is the camera: its inverse has the viewing direction in row 2 and the eye in
    // row 3.
    const Xfm_t* camera = &Xfm_aStack[0];
    for (int i = 0; i < 3; i++)
        mic->Position.p[i] = camera->inv[3][i];
    float fx = camera->inv[2][0];
    float fz = camera->inv[2][2];
    float length = sqrtf(fx * fx + fz * fz);
    if (length > 0.0f)
    {
        mic->fFacingX = fx / length;
        mic->fFacingZ = fz / length;
    }
}

SoundModifier_t* sound_Fade(Sound_t* sound, float target, int frames)
{
    if (!sound_IsOn() || !sound)
        return nullptr;
    SoundModifier_t* m = (SoundModifier_t*)linklist_RemoveHead(&Sound_modifierPool);
    if (!m)
        return nullptr;
    if (frames < 1)
        frames = 1;
    m->nType = SOUND_MODIFIER_FADE;
    m->nFlags = 0;
    m->fValue = sound->fVolume;
    m->nFramesLeft = frames;
    m->fDelta = (target - m->fValue) / (float)frames;
    linklist_AddTail(&sound->Modifiers, m);
    return m;
}

SoundModifier_t* sound_GetModifier(Sound_t* sound, uint32_t type)
{
    if (!sound)
        return nullptr;
    for (SoundModifier_t* m = (SoundModifier_t*)linklist_GetHead(&sound->Modifiers); m;
         m = (SoundModifier_t*)linklist_GetNext(&sound->Modifiers, m))
        if (m->nType == type)
            return m;
    return nullptr;
}

// 1 when the modifier is on the sound's list (a lone member's links are null, so the list is walked).
static int _IsAttached(Sound_t* sound, SoundModifier_t* modifier)
{
    for (SoundModifier_t* m = (SoundModifier_t*)linklist_GetHead(&sound->Modifiers); m;
         m = (SoundModifier_t*)linklist_GetNext(&sound->Modifiers, m))
        if (m == modifier)
            return 1;
    return 0;
}

uint8_t sound_VolumeByte(float v)
{
    if (!(v > 0.0f))
        return 0;
    return v >= 255.0f ? 255 : (uint8_t)(int)v;
}

void sound_KillModifier(Sound_t* sound, SoundModifier_t* modifier, int finish)
{
    if (!sound || !modifier || !_IsAttached(sound, modifier))
        return;
    if (finish && modifier->nType == SOUND_MODIFIER_FADE)
        sound->nHomeVolume = sound_VolumeByte(modifier->fValue);
    linklist_Remove(&sound->Modifiers, modifier);
    linklist_AddTail(&Sound_modifierPool, modifier);
}

void sound_CPC(float blend, Sound_t* leader, Sound_t* partner)
{
    if (!leader || !partner || leader == partner)
        return;
    leader->nInternalFlags |= SOUND_INT_PAIRED | SOUND_INT_PAIR_LEADER;
    leader->pCPCData = partner;
    leader->fCPCData = blend;
    partner->nInternalFlags = (partner->nInternalFlags | SOUND_INT_PAIRED) & ~SOUND_INT_PAIR_LEADER;
    partner->pCPCData = leader;
    partner->fCPCData = 0.0f;
}

void sound_EndCPC(Sound_t* sound)
{
    if (!sound || !(sound->nInternalFlags & SOUND_INT_PAIRED))
        return;
    Sound_t* partner = sound->pCPCData;
    if (partner && partner->pCPCData == sound)
    {
        partner->nInternalFlags &= ~(SOUND_INT_PAIRED | SOUND_INT_PAIR_LEADER);
        partner->pCPCData = nullptr;
        partner->fCPCData = 0.0f;
    }
    sound->nInternalFlags &= ~(SOUND_INT_PAIRED | SOUND_INT_PAIR_LEADER);
    sound->pCPCData = nullptr;
    sound->fCPCData = 0.0f;
}

void sound_ReleaseValues(Sound_t* sound)
{
    while (SoundModifier_t* m = (SoundModifier_t*)linklist_RemoveHead(&sound->Modifiers))
        linklist_AddTail(&Sound_modifierPool, m);
    // The partner must not keep pointing at a record that goes back to the pool.
    Sound_t* partner = sound->pCPCData;
    if ((sound->nInternalFlags & SOUND_INT_PAIRED) && partner && partner->pCPCData == sound)
        partner->pCPCData = nullptr;
    sound->pCPCData = nullptr;
}

// Runs the fades: the volume base for this frame, or -1 when a fade that stops the sound ran out.
static int _WorkModifiers(Sound_t* s, float* v)
{
    *v = s->nHomeVolume;
    SoundModifier_t* next;
    for (SoundModifier_t* m = (SoundModifier_t*)linklist_GetHead(&s->Modifiers); m; m = next)
    {
        next = (SoundModifier_t*)linklist_GetNext(&s->Modifiers, m);
        if (m->nType == SOUND_MODIFIER_FADE)
        {
            m->fValue += m->fDelta;
            *v = (float)(int)m->fValue;
        }
        if (--m->nFramesLeft > 0)
            continue;
        s->nInternalFlags |= SOUND_INT_MODIFIER_DONE;
        if (s->pCallback)
            s->pCallback(s);
        s->nInternalFlags &= ~SOUND_INT_MODIFIER_DONE;
        if (!_IsAttached(s, m))
            break; // the callback took it off itself; the rest run next frame
        next = (SoundModifier_t*)linklist_GetNext(&s->Modifiers, m);
        int stop = m->nFlags & SOUND_MODIFIER_STOP_AT_END;
        sound_KillModifier(s, m, 1);
        if (stop)
            return -1;
    }
    return 0;
}

// The volume of a positional sound from its distance and direction to the microphone, and its place.
static float _PositionalVolume(Sound_t* s, float v)
{
    const SoundMicrophone_t* mic = _Microphone();
    float dx = s->Position.p[0] - mic->Position.p[0];
    float dy = s->Position.p[1] - mic->Position.p[1];
    float dz = s->Position.p[2] - mic->Position.p[2];

    // Louder ahead of the listener, quieter behind; straight above or below counts as neither.
    float bias = 1.0f;
    float h2 = dx * dx + dz * dz;
    if (h2 > 0.0f)
    {
        float h = sqrtf(h2);
        float facing = (mic->fFacingX * dx + mic->fFacingZ * dz) / h;
        float t = (facing + 1.0f) * 0.5f;
        float b = (1.0f - t) * mic->fRearBias + t * mic->fFwdBias;
        b = b < -1.0f ? -1.0f : (b > 1.0f ? 1.0f : b);
        bias = 1.0f + b;
    }

    float d2 = dx * dx + dy * dy + dz * dz;
    float q, span;
    if (s->nFlags & SOUND_FLAG_KEEP_VOICE)
    {
        s->fDistance = d2;
        span = s->fRadius * s->fRadius + mic->fRadius2;
        q = (s->nFlags & SOUND_FLAG_BOTH_RADII) ? d2 / span : d2 * mic->fOoRadius2;
    }
    else
    {
        float d = sqrtf(d2);
        s->fDistance = d;
        span = s->fRadius + mic->fRadius;
        q = (s->nFlags & SOUND_FLAG_BOTH_RADII) ? d / span : d * mic->fOoRadius;
    }
    if ((s->nFlags & SOUND_FLAG_BOTH_RADII) && !(span > 0.0f))
        q = 1.0f; // no radius at all: silent
    float a = (q < 1.0f ? 1.0f - q : 0.0f) * bias;

    if (!(s->nFlags & SOUND_FLAG_NO_FALLOFF))
    {
        int place = s->nPositionInQueue;
        if (place >= SOUND_NUM_CHANNELS)
            a = 0.0f;
        else if (place > SOUND_FALLOFF_FIRST_PLACE)
            a *= 1.0f - (float)(place - SOUND_FALLOFF_FIRST_PLACE) * 0.05f;
    }
    float volume = a * v;
    return volume < 0.0f ? 0.0f : (volume > 255.0f ? 255.0f : volume);
}

// The Doppler bend from the change of distance since last frame: up while approaching, down while leaving.
static float _DopplerBend(const Sound_t* s, float previous)
{
    // With no distance from an earlier frame there is no motion to bend for.
    if (previous == FLT_MAX)
        return 0.0f;
    float c = (s->nFlags & SOUND_FLAG_KEEP_VOICE)
                  ? SOUND_DOPPLER_FEET_PER_FRAME * SOUND_DOPPLER_FEET_PER_FRAME
                  : SOUND_DOPPLER_FEET_PER_FRAME;
    float delta = s->fDistance - previous;
    // Approaching at the speed of sound or faster: the largest upward bend.
    float r = delta + c > 0.0f ? c / (delta + c) : 2.0f;
    if (r > 1.0f)
    {
        int bend = (int)((r - 1.0f < 1.0f ? r - 1.0f : 1.0f) * (float)s->nMaxDopplerBend);
        return (float)(bend > 127 ? 127 : bend);
    }
    if (r < 0.5f)
        r = 0.5f;
    return -(1.0f - r) * 2.0f * (float)s->nMaxDopplerBend;
}

// Sets the pair's cross-fade from the leader and each member's pan and pitch; 1.
static int _WorkPair(Sound_t* s)
{
    Sound_t* partner = s->pCPCData;
    if (!(s->nInternalFlags & SOUND_INT_HAS_VOICE) || !partner ||
        !(partner->nInternalFlags & SOUND_INT_HAS_VOICE))
        return 1;
    if (s->nInternalFlags & SOUND_INT_PAIR_LEADER)
    {
        int volume =
            (int)((float)sound_GetMainVolume() * (float)sound_GetCategoryVolume(0) * s->fVolume / 65536.0f);
        int blend = s->fCPCData > 0.0f ? (s->fCPCData < 255.0f ? (int)s->fCPCData : 255) : 0;
        dsound_ConstantPowerCookies(volume, blend, s->pCookie, partner->pCookie);
    }
    if (s->nFlags & SOUND_FLAG_HALF_OCTAVE)
        dsound_SetCookieAttrs2(s->pCookie, -1.0f, s->nPan, s->fPitch);
    else
        dsound_SetCookieAttrs(s->pCookie, -1.0f, s->nPan, s->fPitch);
    return 1;
}

int sound_ComputeValues(Sound_t* s)
{
    if ((s->nFlags & SOUND_FLAG_FRAME_CALLBACK) && s->pCallback)
    {
        s->nInternalFlags |= SOUND_INT_IN_FRAME_CALLBACK;
        int rc = s->pCallback(s);
        s->nInternalFlags &= ~SOUND_INT_IN_FRAME_CALLBACK;
        if (rc == -1 || rc == -2)
            return -1;
    }
    float v;
    if (_WorkModifiers(s, &v) < 0)
        return -1;

    float previous = s->fDistance;
    if (!(s->nFlags & SOUND_FLAG_POSITIONAL))
        s->fVolume = v;
    else if (s->nFlags & SOUND_FLAG_DISTANCE_ONLY)
        s->fDistance = sound_DistanceToMicrophone2(&s->Position);
    else if (!(s->nFlags & SOUND_FLAG_VALUES_KEPT))
        s->fVolume = _PositionalVolume(s, v);

    if (!(s->nFlags & SOUND_FLAG_OWN_PAN))
        s->nPan = 0;

    if (s->nFlags & SOUND_FLAG_POSITIONAL)
    {
        float bend = (s->nFlags & SOUND_FLAG_DOPPLER) ? _DopplerBend(s, previous) : 0.0f;
        float pitch = (float)s->nHomePitch + bend;
        s->fPitch = pitch > 0.0f ? pitch : 0.0f;
    }

    if (!(s->nInternalFlags & SOUND_INT_PAIRED))
        return 0;
    return _WorkPair(s);
}
