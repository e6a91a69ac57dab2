// Menu sounds played on the audio driver: the click, the test tone and the music samples.
//
// Menu sounds on the audio driver: a decaying 441 Hz click, a 441 Hz test tone, and three music samples
// read from the data archive with the minimal reader (a one-period sine when one cannot be read).
#include "menus/menusound.h"

#include "vornt/base/xmath.h"
#include "gamecore/framework/operator.h"
#include "menus/menuutil.h"
#include "menus/minir2.h"
#include "ymf/audiolib.h"

#include <cmath>
#include <cstring>

#define _SINE_SAMPLES 50
#define _SINE_PEAK 16383
#define _BEEP_SAMPLES 2500
#define _BEEP_FALL 0.0004 // amplitude lost per sample: full to nothing over the click
#define _CLICK_RATE 22050
#define _MUSIC_RATE 44100
#define _GAIN_FULL 65280 // the gain of volume 100
#define _MASTER_VOLUME 0x4000
#define _VOICE_CLICK 0
#define _VOICE_TEST 3
#define _LOOP_FOREVER 0
#define _COUNT_BYTES 4 // an "S" object may begin with its samples' byte count
#define _COUNT_SLACK 8 // ... when that count is within this of the object's size

typedef struct
{
    const char* pszName;
    int bLoaded;
    minir2_Entry R2Entry;
    void* pBuf;
    const short* pSamples; // what plays: the object's samples, or the sine
    long nSamples;
} _GameSound_t;

void (*Menusound_pfnDriverOpen)(void) = audiolib_ymf_ModuleOpen;

static short Sine441[_SINE_SAMPLES];
static short _aBeepBuf[_BEEP_SAMPLES];
static audiolib_Attr_t _aSound[4];
static audiolib_Cookie_t _aCookie[4] = {-1, -1, -1, -1};
static int _nButtonVolume;
static int _bVolumeTestOn;
static int _nVolumeTestID;
static int _bDriverOn; // the driver started: a stopped one is left alone
static _GameSound_t _GameSound[MENUSOUND_NUM_GAME_SOUNDS] = {
    {"SW_SELECT--", 0, {}, NULL, NULL, 0},
    {"SL_STADIUM3", 0, {}, NULL, NULL, 0},
    {"SDODGE_2---", 0, {}, NULL, NULL, 0},
};
static const char* const _apszArchive[] = {"c:\\pz3.r2", "c:\\trelvan3.r2", "c:\\trelvan2.r2"};

static int _Gain(void)
{
    return _nButtonVolume * _GAIN_FULL / 100;
}

// Where a loaded object's samples begin: after a leading byte count that matches the object's size.
static void _FindSamples(_GameSound_t* s)
{
    const unsigned size = s->R2Entry.nBytes;
    const unsigned char* data = (const unsigned char*)s->pBuf;
    unsigned count = size;
    unsigned skip = 0;
    if ((s->pszName[0] == 'S' || s->pszName[0] == 's') && size >= _COUNT_BYTES)
    {
        const unsigned word =
            (unsigned)data[0] | (unsigned)data[1] << 8 | (unsigned)data[2] << 16 | (unsigned)data[3] << 24;
        if (word <= size - _COUNT_BYTES && size - word <= _COUNT_SLACK)
        {
            count = word;
            skip = _COUNT_BYTES;
        }
    }
    s->pSamples = (const short*)(data + skip);
    s->nSamples = (long)(count / 2);
}

static void _LoadGameSound(_GameSound_t* s)
{
    s->bLoaded = 0;
    if (minir2_DirLookup(s->pszName, &s->R2Entry) != 0 || s->R2Entry.nBytes > (unsigned)0x7FFFFFFF)
        return;
    s->pBuf = menuutil_HeapAlloc((int)s->R2Entry.nBytes);
    if (!s->pBuf || minir2_Load(s->pBuf, &s->R2Entry) != 0)
        return;
    _FindSamples(s);
    s->bLoaded = s->nSamples > 0;
}

void menusound_Init(void)
{
    Menusound_pfnDriverOpen();
    _bDriverOn = audiolib_Init() == 0;
    _nButtonVolume = (int)OperatorSettings.nMasterVolume;
    if (_bDriverOn)
        audiolib_MasterVolumeSet(_MASTER_VOLUME, _MASTER_VOLUME);
    _bVolumeTestOn = 0;
    for (audiolib_Cookie_t& c : _aCookie)
        c = -1;

    for (int k = 0; k < _SINE_SAMPLES; k++)
        Sine441[k] = (short)(_SINE_PEAK * xmath_dsin(2.0 * M_PI * k / _SINE_SAMPLES));
    for (int i = 0; i < _BEEP_SAMPLES; i++)
        _aBeepBuf[i] = (short)(Sine441[i % _SINE_SAMPLES] * ((_BEEP_SAMPLES - i) * _BEEP_FALL));

    int opened = 0;
    for (const char* name : _apszArchive)
        if (minir2_Open(name) == 0)
        {
            opened = 1;
            break;
        }
    for (_GameSound_t& s : _GameSound)
    {
        s.bLoaded = 0;
        if (opened)
            _LoadGameSound(&s);
        if (!s.bLoaded)
        {
            s.pSamples = Sine441;
            s.nSamples = _SINE_SAMPLES;
        }
    }
}

void menusound_Term(void)
{
    if (_bDriverOn)
        audiolib_UnInit();
    _bDriverOn = 0;
    _bVolumeTestOn = 0;
    minir2_Close();
    for (_GameSound_t& s : _GameSound)
    {
        s.bLoaded = 0;
        s.pBuf = NULL;
    }
}

// Starts voice n on its record from the first sample.
static int _Start(int n)
{
    _aCookie[n] = audiolib_AllocateSound(&_aSound[n]);
    _aSound[n].isPlaying = 1;
    return audiolib_SetSampleAttr(_aCookie[n], &_aSound[n], AUDIOLIB_ATTR_PLAYING);
}

static void _Free(int n)
{
    audiolib_DeAllocateSound(_aCookie[n]);
    _aCookie[n] = -1;
}

// A record: rate, gains, samples and loop count.
static void _Set(int n, int rate, int left, int right, const short* samples, long count, int loops)
{
    audiolib_Attr_t* a = &_aSound[n];
    memset(a, 0, sizeof *a);
    a->rate = rate;
    a->volLeft = left;
    a->volRight = right;
    a->soundStart = (void*)samples;
    a->numSamples = count;
    a->loopCount = loops;
}

void menusound_Play(int nButtonId)
{
    (void)nButtonId;
    if (!_bDriverOn)
        return;
    _Free(_VOICE_CLICK);
    _Set(_VOICE_CLICK, _CLICK_RATE, _Gain(), _Gain(), _aBeepBuf, _BEEP_SAMPLES, 1);
    audiolib_Attr_t* a = &_aSound[_VOICE_CLICK];
    _aCookie[_VOICE_CLICK] = audiolib_AllocateSound(a);
    a->isPlaying = 0;
    audiolib_SetSampleAttr(_aCookie[_VOICE_CLICK], a, AUDIOLIB_ATTR_PLAYING);
    a->curSample = 0;
    audiolib_SetSampleAttr(_aCookie[_VOICE_CLICK], a, AUDIOLIB_ATTR_POSITION);
    a->isPlaying = 1;
    audiolib_SetSampleAttr(_aCookie[_VOICE_CLICK], a, AUDIOLIB_ATTR_PLAYING);
}

void menusound_SpeakerTest(int nChannel)
{
    if (!_bDriverOn)
        return;
    _Set(_VOICE_TEST, _CLICK_RATE, nChannel == 0 ? _Gain() : 0, nChannel == 1 ? _Gain() : 0, Sine441,
         _SINE_SAMPLES, _LOOP_FOREVER);
    _Start(_VOICE_TEST);
}

void menusound_SpeakerTestEnd(void)
{
    if (_bDriverOn)
        _Free(_VOICE_TEST);
}

int menusound_VolumeTest(int nID, int nVolume)
{
    if (!_bDriverOn || nID < 0 || nID >= MENUSOUND_NUM_GAME_SOUNDS)
        return 1;
    int result;
    if (_bVolumeTestOn && _nVolumeTestID == nID)
    {
        _aSound[_VOICE_TEST].volLeft = _aSound[_VOICE_TEST].volRight = nVolume;
        result = audiolib_SetSampleAttr(_aCookie[_VOICE_TEST], &_aSound[_VOICE_TEST], AUDIOLIB_ATTR_VOLUME);
    }
    else
    {
        if (_bVolumeTestOn)
            menusound_VolumeTestEnd();
        const _GameSound_t* s = &_GameSound[nID];
        _Set(_VOICE_TEST, _MUSIC_RATE, nVolume, nVolume, s->pSamples, s->nSamples, _LOOP_FOREVER);
        result = _Start(_VOICE_TEST);
    }
    _nVolumeTestID = nID;
    _bVolumeTestOn = 1;
    return result;
}

void menusound_VolumeTestEnd(void)
{
    _bVolumeTestOn = 0;
    if (_bDriverOn)
        _Free(_VOICE_TEST);
}

void menusound_SetButtonVolume(int nVolume)
{
    _nButtonVolume = nVolume;
}
