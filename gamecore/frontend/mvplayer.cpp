// The movie player's file checks, frame step and streaming waits.
//
// Movie player: the movie file's header, descriptors and block table checked at open, the frame step over the
// interleaved blocks, and the waits on the streaming thread.
#include "gamecore/frontend/mvplayer.h"

#include "platform/ets/ets.h"
#include "platform/sys/le.h"
#include "platform/win32/win32.h"
#include "vornt/base/sysmem.h"
#include "vornt/engine3d/tmem.h"
#include "vornt/sound/dsound.h"
#include "vornt/sound/stream.h"

#include <lzo/lzo1x.h>

#include <cstring>

// clang-format off
const mvplayer_DecodeInfo_t mvplayer_decodeInfo[MVPLAYER_NUM_DECODERS] = {
    // tag                   Init                           Start                           DecodeBlock                    Uninit
    {{'V', 'R', 'B', '1'}, mvplayer_8BitPalDecoderInit,   mvplayer_8BitPalDecoderStart,   mvplayer_8BitPalDecodeBlock,   mvplayer_8BitPalDecoderUninit},
    {{'V', 'C', 'B', '2'}, mvplayer_16BitDecoderInit,     mvplayer_16BitDecoderStart,     mvplayer_16BitDecodeBlock,     mvplayer_16BitDecoderUninit},
    {{'V', 'U', 'B', '2'}, mvplayer_16BitDecoderInit,     mvplayer_16BitDecoderStart,     mvplayer_16BitDecodeBlock,     mvplayer_16BitDecoderUninit},
    {{'1', 'D', 'U', 'A'}, mvplayer_16BitPCMDecoderInit,  mvplayer_16BitPCMDecoderStart,  mvplayer_16BitPCMDecodeBlock,  mvplayer_16BitPCMDecoderUninit},
};
// clang-format on

int mvplayer_inMovie;
// Set only during mvplayer_Start, where it makes the frame step call the decoders' Start instead
// of their DecodeBlock.
int mvplayer_inStart;
// The frame step adds 1 before using it, so -1 makes the first step frame 0.
int mvplayer_curFrame = -1;
uint32_t mvplayer_headerSize;
void* mvplayer_LoadedData;
MvplayerVideoCB_t mvplayer_VidCB;
int mvplayer_OldTimeSlice;
int mvplayer_OldTimePeriod;
int mvplayer_nStreams;
MvplayerStream_t mvplayer_blockInfo[MVPLAYER_MAX_STREAMS];
// One table for all streams; each stream's pSizes points to its own run of entries.
uint32_t mvplayer_blockSizes[MVPLAYER_MAX_BLOCKS];

// Skipped bytes count too. The open and the frame step compare it before and after a decoder call
// to learn how much of a block was used.
static uint32_t Mvplayer_nTaken; // bytes of the movie taken from the ring
static int Mvplayer_bLzoReady;

#define MVPLAYER_MAGIC_LO 0x4F5F494Cu // "LI_O"
#define MVPLAYER_MAGIC_HI 0x424C4F4Bu // "KOLB"

int mvplayer_ModuleInit(void)
{
    // The result is still 1 if LZO fails to start; mvplayer_OpenMovie calls this again and returns
    // -1 if it is still not ready.
    if (!Mvplayer_bLzoReady)
        Mvplayer_bLzoReady = lzo_init() == LZO_E_OK;
    return 1;
}

uint32_t mvplayer_BytesTaken(void)
{
    return Mvplayer_nTaken;
}

uint32_t mvplayer_Read(void* destination, uint32_t count)
{
    // Polls the ring until count bytes have come or nothing more can, so a result below count is
    // the only sign of failure. A null destination skips the bytes.
    uint32_t done = 0;
    DWORD since = GetTickCount();
    while (done < count)
    {
        uint32_t want = count - done;
        int got = stream_GetBytes(destination ? (char*)destination + done : nullptr,
                                  want > 0x7FFFFFF0u ? 0x7FFFFFF0 : (int)want);
        if (got > 0)
        {
            done += (uint32_t)got;
            Mvplayer_nTaken += (uint32_t)got;
            // Each arrival restarts the clock, so the limit is on a standstill and not on the
            // whole read.
            since = GetTickCount();
            continue;
        }
        // Nothing more can come: an error, the end of the file, or no progress for too long.
        if (got < 0 || stream_GetError() || (stream_GetNumBytesLeft() == 0 && stream_GetNumAvailBytes() == 0))
            break;
        // The unsigned difference stays right when the tick count wraps to 0.
        if (GetTickCount() - since > MVPLAYER_WAIT_MS)
            break;
    }
    return done;
}

// Finds a tag in the decoder table; -1 when none decodes it.
static int _FindDecoder(uint32_t tag)
{
    for (int i = 0; i < MVPLAYER_NUM_DECODERS; i++)
        if (le_Get32(mvplayer_decodeInfo[i].szTag) == tag)
            return i;
    return -1;
}

// Ends the decoders of streams 0..count-1 that have one.
static void _UninitStreams(int count)
{
    for (int i = 0; i < count; i++)
        if (mvplayer_blockInfo[i].nDecoder >= 0)
            mvplayer_decodeInfo[mvplayer_blockInfo[i].nDecoder].pfnUninit(&mvplayer_blockInfo[i], 0);
}

// The open's failure: the stream closed, system memory and textures back to their marks.
static int _FailOpen(int code, void* memMark, int texMark)
{
    // The stream ends first because its ring lies in the system memory released below.
    stream_UninitStream();
    tmem_obsys_ReleaseBlock(texMark, nullptr);
    sysmem_fReleaseFrame(memMark);
    mvplayer_nStreams = 0;
    mvplayer_LoadedData = nullptr;
    return code;
}

// Checks the header, descriptors, set-up data and block table; 0 or the open's code.
static int _ReadHeaders(uint32_t fileBytes, uint32_t ringBytes)
{
    uint8_t header[MVPLAYER_HEADER_BYTES];
    if (fileBytes < MVPLAYER_HEADER_BYTES)
        return -2;
    if (mvplayer_Read(header, sizeof header) != sizeof header)
        return -3;
    if (le_Get32(header) != MVPLAYER_MAGIC_LO || le_Get32(header + 4) != MVPLAYER_MAGIC_HI ||
        le_Get16(header + 8) != 1)
        return -4;
    uint32_t n = le_Get32(header + 16);
    if (n > MVPLAYER_MAX_STREAMS)
        return -5;
    // The sums are 64-bit because the counts come from the file: 32-bit ones could wrap and pass
    // the size checks.
    uint64_t used = MVPLAYER_HEADER_BYTES + (uint64_t)MVPLAYER_DESCRIPTOR_BYTES * n;
    if (fileBytes < used || (uint64_t)MVPLAYER_DESCRIPTOR_BYTES * n >= ringBytes)
        return -6;
    uint8_t desc[MVPLAYER_MAX_STREAMS][MVPLAYER_DESCRIPTOR_BYTES];
    if (n && mvplayer_Read(desc, MVPLAYER_DESCRIPTOR_BYTES * n) != MVPLAYER_DESCRIPTOR_BYTES * n)
        return -7;
    uint64_t blocks = 0, setup = 0;
    for (uint32_t i = 0; i < n; i++)
    {
        MvplayerStream_t* s = &mvplayer_blockInfo[i];
        memset(s, 0, sizeof *s);
        s->nTag = le_Get32(desc[i]);
        // No decoder yet, so _UninitStreams passes over a stream whose Init has not run.
        s->nDecoder = -1;
        s->nBlocks = le_Get32(desc[i] + 16);
        s->nSetupBytes = le_Get32(desc[i] + 24);
        blocks += s->nBlocks;
        setup += s->nSetupBytes;
    }
    mvplayer_nStreams = (int)n;
    // This must come before the table is read, since mvplayer_blockSizes has a fixed number of
    // entries.
    if (blocks > MVPLAYER_MAX_BLOCKS)
        return -8;
    if (fileBytes < used + setup)
        return -9;
    for (uint32_t i = 0; i < n; i++)
    {
        MvplayerStream_t* s = &mvplayer_blockInfo[i];
        if (s->nSetupBytes > sysmem_GetSize())
            return -10;
        if (s->nSetupBytes > ringBytes)
            return -11;
        if (s->nSetupBytes & 3)
            return -12;
        if (!s->nSetupBytes)
            continue;
        uint8_t* data = (uint8_t*)sysmem_fSafeAlloc(s->nSetupBytes);
        if (!data)
            return -10;
        if (mvplayer_Read(data, s->nSetupBytes) != s->nSetupBytes)
            return -13;
        s->pSetup = data;
    }
    used += setup;
    if (fileBytes < used + 4 * blocks)
        return -14;
    if (blocks && mvplayer_Read(mvplayer_blockSizes, (uint32_t)(4 * blocks)) != 4 * blocks)
        return -15;
    uint64_t total = used + 4 * blocks;
    int unaligned = 0;
    for (uint32_t b = 0; b < blocks; b++)
    {
        uint32_t size = le_Get32(&mvplayer_blockSizes[b]);
        mvplayer_blockSizes[b] = size;
        if (size > ringBytes)
            return -16;
        // Collects the low bits of all sizes: 8 and 6 leave 2. Testing it after the loop lets a
        // wrong total be reported first, as -17.
        unaligned |= size & 3;
        total += size;
    }
    // Headers, set-up data, table and blocks must add up to exactly the file's size.
    if (total != fileBytes)
        return -17;
    // The streaming thread hands out fewer than 4 bytes only at the end of the file: such a block would
    // leave the reader waiting.
    if (unaligned)
        return MVPLAYER_E_UNALIGNED;
    const uint32_t* sizes = mvplayer_blockSizes;
    for (uint32_t i = 0; i < n; i++)
    {
        // The table lists all sizes of stream 0, then those of stream 1: with 3 and 2 blocks,
        // stream 1 starts at entry 3. The blocks themselves come interleaved, one per stream for
        // each frame.
        mvplayer_blockInfo[i].pSizes = sizes;
        sizes += mvplayer_blockInfo[i].nBlocks;
    }
    mvplayer_headerSize = (uint32_t)(used + 4 * blocks);
    return 0;
}

// Runs each stream's Init on its block 0 (a stream without a decoder skips it); 0 or -18.
static int _InitStreams(void)
{
    for (int i = 0; i < mvplayer_nStreams; i++)
    {
        MvplayerStream_t* s = &mvplayer_blockInfo[i];
        uint32_t size = s->nBlocks ? s->pSizes[0] : 0;
        s->nDecoder = _FindDecoder(s->nTag);
        if (s->nDecoder < 0)
        {
            if (mvplayer_Read(nullptr, size) != size)
                return (_UninitStreams(i), -18);
            continue;
        }
        // Init may use less than its block but not more. Of a block of 100 bytes of which it took
        // 60, the other 40 are skipped below, so that the next stream starts at its own block.
        uint32_t before = Mvplayer_nTaken;
        int result = mvplayer_decodeInfo[s->nDecoder].pfnInit(s, size);
        uint32_t taken = Mvplayer_nTaken - before;
        if (result == 0 && taken > size)
        {
            mvplayer_decodeInfo[s->nDecoder].pfnUninit(s, 0); // it read into the next stream's block
            result = -1;
        }
        if (result != 0)
        {
            // Its Init failed or has just been undone, so only the streams before it are ended.
            s->nDecoder = -1;
            _UninitStreams(i);
            return -18;
        }
        if (taken < size && mvplayer_Read(nullptr, size - taken) != size - taken)
        {
            // This stream's Init did succeed, hence i + 1 to end it as well.
            _UninitStreams(i + 1);
            return -18;
        }
    }
    return 0;
}

int mvplayer_OpenMovie(const char* fileName, int ringSize, MvplayerVideoCB_t videoCallback)
{
    if (mvplayer_inMovie)
        mvplayer_CloseMovie();
    mvplayer_ModuleInit();
    // Both marks are taken before the first allocation, so a failed open can give back all it
    // took.
    void* memMark = sysmem_StartFrame();
    int texMark = tmem_obsys_GetBlock();
    // Rounded up to a multiple of 4: 1001 becomes 1004.
    uint32_t ringBytes = ringSize <= 0 ? MVPLAYER_DEFAULT_RING : ((uint32_t)ringSize + 3u) & ~3u;
    mvplayer_nStreams = 0;
    mvplayer_VidCB = videoCallback;
    Mvplayer_nTaken = 0;
    mvplayer_LoadedData = sysmem_fSafeAlloc(ringBytes);
    if (!mvplayer_LoadedData || !Mvplayer_bLzoReady ||
        stream_InitStream(fileName, mvplayer_LoadedData, (int)ringBytes) != 0)
        return _FailOpen(-1, memMark, texMark);
    int total = stream_GetTotalBytes();
    int result = _ReadHeaders(total < 0 ? 0 : (uint32_t)total, ringBytes);
    if (result == 0)
        result = _InitStreams();
    if (result != 0)
        return _FailOpen(result, memMark, texMark);
    // Changed only once nothing can fail any more, so _FailOpen has no timer settings to restore.
    mvplayer_OldTimeSlice = EtsGetTimeSlice();
    mvplayer_OldTimePeriod = EtsGetTimerPeriod();
    EtsSetTimeSlice(1);
    EtsSetTimerPeriod(1);
    mvplayer_curFrame = -1;
    mvplayer_inStart = 0;
    // 1 means open but not started; mvplayer_Start makes it 2.
    mvplayer_inMovie = 1;
    return 0;
}

int mvplayer_PerFrameWorkBlocking(int wait)
{
    (void)wait;
    int f = ++mvplayer_curFrame;
    for (int i = 0; i < mvplayer_nStreams && mvplayer_inMovie; i++)
    {
        MvplayerStream_t* s = &mvplayer_blockInfo[i];
        // Streams may differ in length; one that has run out adds nothing to this frame.
        if (s->nBlocks <= (uint32_t)f)
            continue;
        uint32_t size = s->pSizes[f];
        uint32_t before = Mvplayer_nTaken;
        int code = 0;
        if (s->nDecoder < 0)
        {
            // Block 0 of a stream without a decoder was skipped at the open.
            if (f > 0 && mvplayer_Read(nullptr, size) != size)
                code = -2;
        }
        else if (mvplayer_inStart)
        {
            // Block 0 was used up at the open, so Start must read nothing: any byte it took would
            // belong to frame 1.
            if (mvplayer_decodeInfo[s->nDecoder].pfnStart(s, size, 0) != 0)
                code = -3;
            else if (Mvplayer_nTaken != before)
                code = -5;
        }
        else
        {
            if (mvplayer_decodeInfo[s->nDecoder].pfnDecodeBlock(s, (int)size) != 0)
                code = -2;
            else if (Mvplayer_nTaken - before > size)
                code = -4;
            else
            {
                // What the decoder left unread is skipped to keep the next stream at its block's
                // start. A decoder that read too much has already eaten into that block, which
                // ends the movie with -4.
                uint32_t rest = size - (Mvplayer_nTaken - before);
                if (rest && mvplayer_Read(nullptr, rest) != rest)
                    code = -2;
            }
        }
        if (code)
        {
            // Every error closes the movie, so a caller that gets a negative code has nothing left
            // to close.
            mvplayer_CloseMovie();
            return code;
        }
    }
    return 0;
}

int mvplayer_Start(void)
{
    if (mvplayer_inMovie == 2)
        return -1;
    if (mvplayer_inMovie != 1)
        return -2;
    // Runs the step for frame 0, so the first mvplayer_PerFrameWork after it decodes frame 1.
    mvplayer_inStart = 1;
    int result = mvplayer_PerFrameWorkBlocking(1);
    mvplayer_inStart = 0;
    if (result == 0 && mvplayer_inMovie)
        mvplayer_inMovie = 2;
    return result;
}

int mvplayer_IsFinished(void)
{
    if (!mvplayer_inMovie)
        return 1;
    // Bytes still in the ring keep the movie going, even after a read error; it ends when they are
    // used up.
    if (stream_GetNumAvailBytes() != 0)
        return 0;
    return stream_GetNumBytesLeft() == 0 || stream_GetError() != 0;
}

int mvplayer_PerFrameWork(void)
{
    if (mvplayer_inMovie == 1)
        return MVPLAYER_NOT_STARTED;
    // A finished movie gives 0, like a good step, and stays open, so its end has to be asked
    // through mvplayer_IsFinished.
    if (mvplayer_IsFinished())
        return 0;
    return mvplayer_PerFrameWorkBlocking(1);
}

void mvplayer_CloseMovie(void)
{
    if (!mvplayer_inMovie)
        return;
    // The decoders end while the stream is still open. Calling this again does nothing, because
    // mvplayer_inMovie is then 0.
    _UninitStreams(mvplayer_nStreams);
    stream_UninitStream();
    mvplayer_inMovie = 0;
    mvplayer_inStart = 0;
    EtsSetTimeSlice(mvplayer_OldTimeSlice);
    EtsSetTimerPeriod(mvplayer_OldTimePeriod);
}

void mvplayer_Reset(void)
{
    // Only clears the state: unlike mvplayer_CloseMovie it calls no decoder and leaves the stream
    // and timer settings as they are.
    mvplayer_inMovie = 0;
    mvplayer_inStart = 0;
    mvplayer_nStreams = 0;
    mvplayer_PCMCookie = nullptr;
    mvplayer_fVolume = 255.0f;
    mvplayer_fPan = 127.5f;
}
