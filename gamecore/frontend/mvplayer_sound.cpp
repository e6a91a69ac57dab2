// The movie player's sound ring, volume and pan.
//
// Movie player's sound: 16-bit mono blocks written a third at a time into a three-second ring that voice slot
// 31 plays round and round, and the movie's volume and pan.
#include "gamecore/frontend/mvplayer.h"

#include "vornt/base/sysmem.h"
#include "vornt/sound/dsound.h"

#include <cstring>

dsound_Cookie_t* mvplayer_PCMCookie;
int mvplayer_blockCount;
float mvplayer_fVolume = 255.0f;
float mvplayer_fPan = 127.5f;
int16_t* mvplayer_PCMSound;    // the ring: buffer 0
uint8_t* mvplayer_PCMLoadData; // a block as read

#define MVPLAYER_PCM_ALLOC 529200
#define MVPLAYER_PCM_RING (3 * MVPLAYER_PCM_THIRD)
#define MVPLAYER_PCM_RATE 44100
#define MVPLAYER_PCM_THIRD_SAMPLES (MVPLAYER_PCM_THIRD / 2)

static int Mvplayer_bSoundInUse; // one sound stream per movie: it owns buffer 0 and slot 31

int mvplayer_16BitPCMDecoderInit(MvplayerStream_t* stream, uint32_t block0Bytes)
{
    (void)stream;
    if (block0Bytes != MVPLAYER_PCM_BLOCK0 || Mvplayer_bSoundInUse)
        return -1;
    void* mark = sysmem_StartFrame();
    // Zeroed, so that a third no block has reached yet plays silence.
    mvplayer_PCMSound = (int16_t*)sysmem_fSafeAllocAndZero(MVPLAYER_PCM_ALLOC);
    mvplayer_PCMLoadData = (uint8_t*)sysmem_fSafeAlloc(MVPLAYER_PCM_BLOCK0);
    if (!mvplayer_PCMSound || !mvplayer_PCMLoadData ||
        mvplayer_Read(mvplayer_PCMSound, MVPLAYER_PCM_BLOCK0) != MVPLAYER_PCM_BLOCK0)
    {
        sysmem_fReleaseFrame(mark);
        return -2;
    }
    if (dsound_AllocateSoundBuffer(mvplayer_PCMSound, MVPLAYER_PCM_RING, MVPLAYER_PCM_RATE, 0, 0, 0) != 0)
    {
        sysmem_fReleaseFrame(mark);
        return -3;
    }
    mvplayer_PCMCookie = nullptr;
    mvplayer_blockCount = 0;
    Mvplayer_bSoundInUse = 1;
    return 0;
}

int mvplayer_16BitPCMDecoderStart(MvplayerStream_t* stream, uint32_t blockBytes, int flag)
{
    (void)stream;
    (void)blockBytes;
    if (flag)
        return -1;
    mvplayer_PCMCookie = dsound_GetPlayableCookie(0, DSOUND_COOKIE_SLOT_31);
    if (!mvplayer_PCMCookie)
        return -2;
    dsound_SetCookieAttrs(mvplayer_PCMCookie, mvplayer_fVolume, mvplayer_fPan, -1.0f);
    dsound_PlayCookie(mvplayer_PCMCookie, 0);
    mvplayer_blockCount = 1;
    return 0;
}

int mvplayer_16BitPCMDecodeBlock(MvplayerStream_t* stream, int blockBytes)
{
    (void)stream;
    if (blockBytes > MVPLAYER_PCM_THIRD || blockBytes < 0)
        return -1;
    if (blockBytes == 0)
        return 0;
    const int third = (mvplayer_blockCount + 1) % 3;
    const int resume = ((third + 2) % 3) * MVPLAYER_PCM_THIRD_SAMPLES;
    int stopped = 0;
    if (mvplayer_PCMCookie)
    {
        int at = dsound_GetCookiePos(mvplayer_PCMCookie) * 2;
        if (at >= third * MVPLAYER_PCM_THIRD && at < (third + 1) * MVPLAYER_PCM_THIRD)
        {
            // The voice caught up with the writer: hold it at the start of the third before.
            dsound_StopCookie(mvplayer_PCMCookie);
            stopped = 1;
        }
    }
    if (mvplayer_Read(mvplayer_PCMLoadData, (uint32_t)blockBytes) != (uint32_t)blockBytes)
        return -1;
    // A short block leaves silence, not the older second, in the rest of its third.
    memset(mvplayer_PCMLoadData + blockBytes, 0, (size_t)(MVPLAYER_PCM_THIRD - blockBytes));
    dsound_FillBufferData(0, third * MVPLAYER_PCM_THIRD_SAMPLES, MVPLAYER_PCM_THIRD_SAMPLES,
                          mvplayer_PCMLoadData);
    if (stopped)
    {
        // Playing starts at the buffer's beginning, so the position is set after it.
        dsound_PlayCookie(mvplayer_PCMCookie, 0);
        dsound_SetCookiePos(mvplayer_PCMCookie, resume);
    }
    mvplayer_blockCount++;
    return 0;
}

int mvplayer_16BitPCMDecoderUninit(MvplayerStream_t* stream, int flag)
{
    (void)stream;
    (void)flag;
    if (mvplayer_PCMCookie)
        dsound_ReleasePlayableCookie(mvplayer_PCMCookie);
    mvplayer_PCMCookie = nullptr;
    if (Mvplayer_bSoundInUse)
        dsound_DeallocateSoundBuffer(0);
    Mvplayer_bSoundInUse = 0;
    return 0;
}

// Checks a volume or pan request; 0, -1 below 0, -2 above 255.
static int _CheckLevel(int value)
{
    return value < 0 ? -1 : value > 255 ? -2 : 0;
}

int mvplayer_SetMovieVol(int volume)
{
    int result = _CheckLevel(volume);
    if (result)
        return result;
    mvplayer_fVolume = (float)volume;
    if (mvplayer_inMovie && mvplayer_PCMCookie)
        dsound_SetCookieAttrs(mvplayer_PCMCookie, mvplayer_fVolume, -1.0f, -1.0f);
    return 0;
}

int mvplayer_SetMoviePan(int pan)
{
    int result = _CheckLevel(pan);
    if (result)
        return result;
    mvplayer_fPan = (float)pan;
    if (mvplayer_inMovie && mvplayer_PCMCookie)
        dsound_SetCookieAttrs(mvplayer_PCMCookie, -1.0f, mvplayer_fPan, -1.0f);
    return 0;
}
