// Voices and sound buffers over the audio driver: buffer map, cookie slots, gains, rates and cross-fades.
#include "vornt/sound/dsound.h"

#include "vornt/base/xmath.h"

#include <cmath>
#include <cstring>

// Plays sample memory supplied by the caller through the audio driver's voices. A buffer map entry
// describes the memory, and a cookie ties one driver voice to one entry and remembers its pan and
// pitch. dsound_InitDS has to succeed first; then a caller registers a buffer, takes a cookie on
// it, sets its attributes and plays it. Changes reach the driver as an attribute record with a
// mask naming the fields to apply. Cookie calls look up the buffer through _CookieBuffer, so a
// released cookie gives a failure code instead of reaching the driver.
dsound_BufferMap_t dsound_bufferMap[DSOUND_MAX_BUFFERS];
int dsound_numDSBufMaps;
dsound_Cookie_t dsound_dsCookies[DSOUND_NUM_COOKIES];
float dsound_cfTab[256];
float dsound_pitchMap12[256];
float dsound_pitchMap6[256];
int dsound_isInited;

#define PITCH_SCALE 0.99607843f // 254/255: pitch 0..255 onto table entries 0..254

// The pitch table for steps table entries per octave around entry 127 (exactly 1.0); entries below 127
// are the reciprocals of those above. Entry 255 continues the curve for interpolation at the top.
static void _BuildPitchMap(float* map, double stepsPerOctave)
{
    // Runs to 128 so that entry 255 is filled too. With 127 steps per octave, entry 254 is 2.0.
    for (int i = 0; i <= 128; i++)
        map[127 + i] = (float)xmath_dpow(2.0, i / stepsPerOctave);
    // Needs the upper half already built: entry 0 is the reciprocal of entry 254, so 0.5 when that
    // is 2.0.
    for (int i = 1; i <= 127; i++)
        map[127 - i] = 1.0f / map[127 + i];
}

static dsound_BufferMap_t* _Buffer(int index)
{
    // Also turns the -1 of a free slot into null.
    return index >= 0 && index < dsound_numDSBufMaps ? &dsound_bufferMap[index] : nullptr;
}

static int _NumSamples(const dsound_BufferMap_t* b)
{
    // A sample here covers both channels: 4096 bytes are 2048 mono samples (shift 1) or 1024
    // stereo ones (shift 2).
    return b->nBytes >> b->nShift;
}

// The cookie's buffer while the cookie holds a driver voice and the layer runs; null otherwise.
static dsound_BufferMap_t* _CookieBuffer(const dsound_Cookie_t* cookie)
{
    if (!dsound_isInited || !cookie || cookie->nVoice < 0)
        return nullptr;
    return _Buffer(cookie->nBufferIndex);
}

static void _FreeSlot(dsound_Cookie_t* c)
{
    // Both fields are reset together: nVoice tells whether there is a voice to stop, nBufferIndex
    // is what the search for a free slot looks at. The user data stays.
    c->nVoice = -1;
    c->nBufferIndex = -1;
}

int dsound_InitDS(int count, int, int)
{
    if (dsound_isInited)
        return -1;
    if (count < 0 || count > DSOUND_MAX_BUFFERS)
        return -2;
    audiolib_ymf_ModuleOpen();
    if (audiolib_Init() != 0)
        return -3;
    // A quarter sine wave: entry 0 is 0, entry 128 about 0.707, entry 255 just under 1. Entries i
    // and 255 - i have squares that add up to about 1, which keeps the power of a cross-fade
    // steady.
    for (int i = 0; i < 256; i++)
        dsound_cfTab[i] = (float)xmath_dsin(i / 256.0 * 1.570796327);
    memset(dsound_bufferMap, 0, count * sizeof dsound_bufferMap[0]);
    for (dsound_Cookie_t& c : dsound_dsCookies)
    {
        // Zeroed slots would read as holding voice 0 on buffer 0, so each is marked free
        // explicitly.
        _FreeSlot(&c);
        c.nUserData = -1;
    }
    audiolib_MasterVolumeSet(65535, 65535);
    _BuildPitchMap(dsound_pitchMap12, 127.0);
    _BuildPitchMap(dsound_pitchMap6, 254.0);
    // The count bounds every later buffer lookup; only the entries below it were cleared above.
    dsound_numDSBufMaps = count;
    dsound_isInited = 1;
    return 0;
}

int dsound_UnInitDS(void)
{
    if (!dsound_isInited)
        return -1;
    audiolib_UnInit();
    // Slots keep their old voice numbers, but cookie calls refuse them while this is 0, and the
    // next dsound_InitDS frees them.
    dsound_isInited = 0;
    return 0;
}

int dsound_AllocateSoundBuffer(void* data, int byteSize, int rate, int, int stereo, int index)
{
    if (!dsound_isInited)
        return -1;
    dsound_BufferMap_t* b = _Buffer(index);
    if (!b)
        return -2;
    // Only the pointer is stored, so the memory must stay valid while voices play from it.
    b->pData = data;
    b->nBytes = byteSize;
    b->bStereo = stereo != 0;
    b->nRate = rate;
    b->nShift = b->bStereo + 1;
    return 0;
}

int dsound_DeallocateSoundBuffer(int index)
{
    if (!dsound_isInited)
        return -1;
    dsound_BufferMap_t* b = _Buffer(index);
    if (!b || !b->pData)
        return -2;
    // Drops the pointer without freeing the memory; a null pointer makes a second call return -2.
    b->pData = nullptr;
    return 0;
}

int dsound_FillBufferData(int index, int firstSample, int sampleCount, const void* source)
{
    if (!dsound_isInited)
        return -1;
    dsound_BufferMap_t* b = _Buffer(index);
    if (!b || !b->pData)
        return -2;
    // The sum is taken in 64 bits so that large arguments cannot wrap past the test. In a
    // 1000-byte mono buffer, 100 samples from 400 end exactly at byte 1000 and fit; 101 give -3.
    if (firstSample < 0 || sampleCount < 0 ||
        (((int64_t)firstSample + sampleCount) << b->nShift) > (int64_t)b->nBytes)
        return -3;
    memcpy((char*)b->pData + ((size_t)firstSample << b->nShift), source, (size_t)sampleCount << b->nShift);
    return 0;
}

int dsound_GetBufferNumSamples(int index)
{
    if (!dsound_isInited)
        return -1;
    dsound_BufferMap_t* b = _Buffer(index);
    return b ? _NumSamples(b) : -2;
}

dsound_Cookie_t* dsound_GetPlayableCookie(int bufferIndex, int slot)
{
    if (!dsound_isInited)
        return nullptr;
    const dsound_BufferMap_t* b = _Buffer(bufferIndex);
    if (!b)
        return nullptr;
    // Tested ahead of the negative case, which asks for any free slot.
    if (slot == DSOUND_COOKIE_SLOT_31)
        slot = 31;
    else if (slot < 0)
    {
        // Stops at DSOUND_NUM_COOKIES when no slot is free, which the next test turns into null.
        for (slot = 0; slot < DSOUND_NUM_COOKIES && dsound_dsCookies[slot].nBufferIndex != -1; slot++)
            ;
    }
    if (slot >= DSOUND_NUM_COOKIES)
        return nullptr;
    dsound_Cookie_t* c = &dsound_dsCookies[slot];
    // A slot asked for by number while in use is taken over: its old voice is stopped and freed, so that
    // it neither keeps sounding nor stays allocated for good.
    if (c->nVoice >= 0)
        dsound_ReleasePlayableCookie(c);
    // A stereo buffer needs two of the driver's voices. If this or the allocation fails, the slot
    // is left free, with any earlier voice already released.
    int need = b->bStereo ? 2 : 1;
    if (AUDIOLIB_NUM_VOICES - audiolib_GetNumAllocatedSounds() < need)
        return nullptr;
    audiolib_Attr_t a = {};
    a.rate = b->nRate;
    a.volLeft = a.volRight = 65535;
    a.soundStart = b->pData;
    a.numSamples = _NumSamples(b);
    audiolib_Cookie_t voice = audiolib_AllocateSound(&a);
    if (voice == -1)
        return nullptr;
    c->nVoice = voice;
    c->nBufferIndex = bufferIndex;
    c->nPan = 127;
    c->nPitch = 127;
    return c;
}

int dsound_ReleasePlayableCookie(dsound_Cookie_t* cookie)
{
    if (!dsound_isInited || !cookie)
        return -1;
    if (cookie->nVoice >= 0)
    {
        // The stop has to come before _FreeSlot, since it finds the voice through the fields that
        // _FreeSlot clears.
        dsound_StopCookie(cookie);
        audiolib_DeAllocateSound(cookie->nVoice);
    }
    _FreeSlot(cookie);
    return 0;
}

int dsound_SetCookieData(dsound_Cookie_t* cookie, intptr_t data)
{
    if (!dsound_isInited || !cookie)
        return -1;
    cookie->nUserData = data;
    return 0;
}

int dsound_GetAllocatedMask(uint32_t* maskOut)
{
    if (!dsound_isInited)
        return -1;
    uint32_t mask = 0;
    for (int i = 0; i < DSOUND_NUM_COOKIES; i++)
        if (dsound_dsCookies[i].nVoice != -1)
            mask |= 1u << i;
    *maskOut = mask;
    return 0;
}

// Volume, pan and pitch to gains and rate (every float-to-integer conversion truncates). The louder side
// gets the whole volume, the other (256 - pan) or pan 256ths of it; pitches above the table's range play
// at its top.
static int _SetAttrs(dsound_Cookie_t* cookie, float volume, float pan, float pitch, const float* table)
{
    const dsound_BufferMap_t* b = _CookieBuffer(cookie);
    if (!b)
        return -1;
    if (volume > 255.0f)
        volume = 255.0f;
    if (pan > 255.0f)
        pan = 255.0f;
    if (pitch > 511.0f)
        pitch = 511.0f;
    audiolib_Attr_t a;
    // Reads the present gains, from which a negative volume, meaning unchanged, recovers its
    // value: a louder side of 51200 gives 200 back.
    audiolib_GetSampleAttr(cookie->nVoice, &a);
    float v;
    if (volume >= 0.0f)
    {
        a.volLeft = a.volRight = (int)(volume * 256.0f);
        v = volume;
    }
    else
        v = (float)(a.volLeft > a.volRight ? a.volLeft : a.volRight) * (1.0f / 256.0f);
    // A negative pan keeps the cookie's last one, which is applied again because the gains are
    // rebuilt on every call.
    if (pan < 0.0f)
        pan = (float)cookie->nPan;
    cookie->nPan = (int)pan;
    // For volume 200, pan 64 gives left 51200 and right 12800; pan 192 gives the reverse.
    if (pan > 127.0f)
    {
        a.volRight = (int)(v * 256.0f);
        a.volLeft = (int)((256.0f - pan) * v);
    }
    else
    {
        a.volLeft = (int)(v * 256.0f);
        a.volRight = (int)(pan * v);
    }
    // The gains are sent on every call, the rate only when a pitch of 0 or more is given.
    int mask = AUDIOLIB_ATTR_VOLUME;
    if (pitch >= 0.0f)
    {
        cookie->nPitch = (int)pitch;
        mask |= AUDIOLIB_ATTR_RATE;
        // With dsound_pitchMap12, pitch 0 plays at half the buffer's rate, 127.5 lands on entry
        // 127 for the rate itself, and 255 on entry 254 for double. Values between entries are
        // interpolated, which may read entry k + 1, at most 255.
        float p = (pitch > 255.0f ? 255.0f : pitch) * PITCH_SCALE;
        int k = (int)p;
        float f = p - (float)k;
        float rate = (float)b->nRate;
        if (f != 0.0f)
            a.rate = (int)((table[k] + f * (table[k + 1] - table[k])) * rate);
        else
            a.rate = (int)(table[k] * rate);
    }
    audiolib_SetSampleAttr(cookie->nVoice, &a, mask);
    return 0;
}

int dsound_SetCookieAttrs(dsound_Cookie_t* cookie, float volume, float pan, float pitch)
{
    return _SetAttrs(cookie, volume, pan, pitch, dsound_pitchMap12);
}

int dsound_SetCookieAttrs2(dsound_Cookie_t* cookie, float volume, float pan, float pitch)
{
    // This table covers half an octave each way, about 0.707 to 1.414 times the buffer's rate, so
    // the same pitch step bends the sound half as far.
    return _SetAttrs(cookie, volume, pan, pitch, dsound_pitchMap6);
}

// Sends one attribute change to the cookie's voice.
static int _Send(dsound_Cookie_t* cookie, const audiolib_Attr_t& a, int mask)
{
    if (!_CookieBuffer(cookie))
        return -1;
    audiolib_Attr_t copy = a;
    audiolib_SetSampleAttr(cookie->nVoice, &copy, mask);
    return 0;
}

// The cookie's voice attributes as the driver reports them; false without a voice.
static bool _Read(dsound_Cookie_t* cookie, audiolib_Attr_t* a)
{
    return _CookieBuffer(cookie) && audiolib_GetSampleAttr(cookie->nVoice, a) == 0;
}

int dsound_PlayCookie(dsound_Cookie_t* cookie, int loops)
{
    audiolib_Attr_t a = {};
    // The zeroed record rewinds the voice to sample 0 before the second call sets the loops and
    // starts it.
    if (_Send(cookie, a, AUDIOLIB_ATTR_POSITION) != 0)
        return -1;
    a.loopCount = loops;
    a.isPlaying = 1;
    return _Send(cookie, a, AUDIOLIB_ATTR_LOOPCOUNT | AUDIOLIB_ATTR_PLAYING);
}

int dsound_StopCookie(dsound_Cookie_t* cookie)
{
    audiolib_Attr_t a = {};
    // The zeroed record carries isPlaying 0. The voice stays allocated to the cookie until it is
    // released.
    return _Send(cookie, a, AUDIOLIB_ATTR_PLAYING);
}

int dsound_SetCookiePos(dsound_Cookie_t* cookie, int sample)
{
    audiolib_Attr_t a = {};
    a.curSample = sample;
    return _Send(cookie, a, AUDIOLIB_ATTR_POSITION);
}

int dsound_GetCookiePos(dsound_Cookie_t* cookie)
{
    audiolib_Attr_t a;
    return _Read(cookie, &a) ? (int)a.curSample : -1;
}

int dsound_SetCookieLoopPoint(dsound_Cookie_t* cookie, int sample)
{
    const dsound_BufferMap_t* b = _CookieBuffer(cookie);
    if (!b)
        return -1;
    // The loop start must keep 256 samples from either end: 256 to 744 in a buffer of 1000. A
    // buffer under 512 samples has no valid loop point.
    if (sample < 256)
        return -2;
    if (sample > _NumSamples(b) - 256)
        return -3;
    audiolib_Attr_t a = {};
    a.loopStart = sample;
    return _Send(cookie, a, AUDIOLIB_ATTR_LOOPSTART);
}

int dsound_GetCookieLoopsLeft(dsound_Cookie_t* cookie)
{
    audiolib_Attr_t a;
    if (!_Read(cookie, &a))
        return -1;
    // A count of 0 or less loops for ever and is reported as 32767. Otherwise a count of 5 with 2
    // loops done leaves 3.
    if (a.loopCount <= 0)
        return 32767;
    if (a.loopCount == 1)
        return 0;
    return a.loopCount - a.numLoopsSoFar;
}

int dsound_IsCookiePLaying(dsound_Cookie_t* cookie)
{
    audiolib_Attr_t a;
    return _Read(cookie, &a) ? a.isPlaying : -1;
}

int dsound_GetCookieAttrs(dsound_Cookie_t* cookie, int* volumeOut, int* panOut, int* pitchOut, int* rateOut,
                          int useDriverRate)
{
    audiolib_Attr_t a;
    if (!_Read(cookie, &a))
        return -1;
    // Takes the louder side, because pan lowers only the other one, and undoes the scaling by 256:
    // 51200 reads back as 200.
    if (volumeOut)
        *volumeOut = (a.volLeft > a.volRight ? a.volLeft : a.volRight) >> 8;
    if (panOut)
        *panOut = cookie->nPan;
    if (pitchOut)
        *pitchOut = useDriverRate ? a.rate : cookie->nPitch;
    // The buffer's own rate, whatever the pitch. The lookup cannot be null here because _Read has
    // just passed it.
    if (rateOut)
        *rateOut = _CookieBuffer(cookie)->nRate;
    return 0;
}

int dsound_SetMasterVol(int v)
{
    if (!dsound_isInited)
        return -1;
    // Maps 0..255 to 255..65535, so 255 reaches the driver's full scale but 0 is not quite
    // silence.
    audiolib_MasterVolumeSet(v * 256 + 255, v * 256 + 255);
    return 0;
}

int dsound_ConstantPowerCookies(int volume, int blend, dsound_Cookie_t* cookieA, dsound_Cookie_t* cookieB)
{
    if (!dsound_isInited)
        return -1;
    if (blend < 0)
        blend = 0;
    if (blend > 255)
        blend = 255;
    // The -1 arguments leave pan and pitch as they are. At volume 200 and blend 64, A gets 76 and
    // B 184, whose squares add up to nearly 200 squared; a higher blend favours A.
    dsound_SetCookieAttrs(cookieA, (float)(int)((float)volume * dsound_cfTab[blend]), -1.0f, -1.0f);
    dsound_SetCookieAttrs(cookieB, (float)(int)((float)volume * dsound_cfTab[255 - blend]), -1.0f, -1.0f);
    return 0;
}
