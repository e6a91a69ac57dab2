// The movie player, which shows a movie file's pictures and plays its sound.
//
// Movie player: interleaved picture and sound streams read ahead from a movie file, shown as four textures
// and played from a three-second sound ring on voice slot 31.
#pragma once

#include <cstdint>

typedef struct TexDef_s TexDef_t;
typedef struct dsound_Cookie_s dsound_Cookie_t;

#define MVPLAYER_MAX_STREAMS 8
#define MVPLAYER_MAX_BLOCKS 4096
#define MVPLAYER_DEFAULT_RING 819200
#define MVPLAYER_HEADER_BYTES 20
#define MVPLAYER_DESCRIPTOR_BYTES 28
#define MVPLAYER_MAX_BLOCK0 0x30400 // a picture stream's block 0
#define MVPLAYER_PCM_BLOCK0 176400  // two seconds of 16-bit mono at 44100 Hz
#define MVPLAYER_PCM_THIRD 88200    // one second: a third of the sound ring
#define MVPLAYER_WAIT_MS 2000       // a wait for data longer than this closes the movie
#define MVPLAYER_SOUND_SLOT 31
#define MVPLAYER_NOT_STARTED (-1000) // mvplayer_PerFrameWork: open but not started
// Open codes beyond the file's own: a block size or a set-up size that is not a multiple of 4.
#define MVPLAYER_E_UNALIGNED (-19)

// Receives each 16-bit picture or piece: width, height, bytes per pixel (2) and the pixels.
typedef void (*MvplayerVideoCB_t)(int width, int height, int bytesPerPixel, const void* pixels);

// One stream of the open movie, kept apart from the file's descriptor bytes.
typedef struct MvplayerStream_s
{
    uint32_t nTag;          // the four tag bytes as a little-endian word
    int nDecoder;           // index in mvplayer_decodeInfo, or -1: its blocks are skipped
    uint32_t nBlocks;       // blocks of the stream
    uint32_t nSetupBytes;   // size of its set-up data
    const uint8_t* pSetup;  // its set-up data (system memory), or null when empty
    const uint32_t* pSizes; // its block sizes, inside mvplayer_blockSizes
} MvplayerStream_t;

// A decoder: its tag and its operations on a stream (0 for success).
typedef struct mvplayer_DecodeInfo_s
{
    char szTag[4];
    int (*pfnInit)(MvplayerStream_t* stream, uint32_t block0Bytes);
    int (*pfnStart)(MvplayerStream_t* stream, uint32_t blockBytes, int flag);
    int (*pfnDecodeBlock)(MvplayerStream_t* stream, int blockBytes);
    int (*pfnUninit)(MvplayerStream_t* stream, int flag);
} mvplayer_DecodeInfo_t;

#define MVPLAYER_NUM_DECODERS 4
extern const mvplayer_DecodeInfo_t mvplayer_decodeInfo[MVPLAYER_NUM_DECODERS];

extern int mvplayer_inMovie;         // 0 closed, 1 open, 2 playing
extern int mvplayer_inStart;         // inside mvplayer_Start
extern int mvplayer_curFrame;        // -1 after the open
extern uint32_t mvplayer_headerSize; // bytes read by the open before the blocks
extern void* mvplayer_LoadedData;    // the read-ahead ring
extern MvplayerVideoCB_t mvplayer_VidCB;
extern int mvplayer_OldTimeSlice;
extern int mvplayer_OldTimePeriod;
extern int mvplayer_nStreams;
extern MvplayerStream_t mvplayer_blockInfo[MVPLAYER_MAX_STREAMS];
extern uint32_t mvplayer_blockSizes[MVPLAYER_MAX_BLOCKS];
extern TexDef_t* mvplayer_images[4];        // "t_mv8Bit_90" .. "t_mv8Bit_93"
extern uint32_t mvplayer_palette[256];      // the 8-bit pictures' palette
extern uint8_t* mvplayer_tempImage;         // the pictures' work memory: the last piece unpacked at its start
extern dsound_Cookie_t* mvplayer_PCMCookie; // the sound's voice, or null
extern int mvplayer_blockCount;             // sound blocks counted since the start
extern float mvplayer_fVolume;              // the movie's volume and pan, applied when its sound starts
extern float mvplayer_fPan;

// Starts the LZO library; 1.
int mvplayer_ModuleInit(void);
// Not in a movie, not starting, no sound voice; volume and pan back to 255 and 127.5.
void mvplayer_Reset(void);
// Opens a movie (ringSize <= 0: the default ring; else rounded up to 4): 0, or a negative code. A movie
// already open is closed first; a failure leaves nothing open and system memory at its mark.
int mvplayer_OpenMovie(const char* fileName, int ringSize, MvplayerVideoCB_t videoCallback);
// Shows frame 0 and starts the sound: 0; -1 already playing; -2 nothing open; or the frame step's code.
int mvplayer_Start(void);
// One frame: MVPLAYER_NOT_STARTED when open but not started, 0 when finished, else the frame step's code.
int mvplayer_PerFrameWork(void);
// The frame step: the next block of every stream (wait: not used, always waits); 0 or a negative code that
// has closed the movie.
int mvplayer_PerFrameWorkBlocking(int wait);
// 1 when nothing is open, or when every byte of the file has been read and taken; else 0.
int mvplayer_IsFinished(void);
// Ends the decoders, closes the stream and restores the kernel's time slice and timer period.
void mvplayer_CloseMovie(void);
// Movie volume 0..255 (kept, and applied now when the sound plays): 0; -1 below 0; -2 above 255.
int mvplayer_SetMovieVol(int volume);
// Movie pan 0..255, as the volume.
int mvplayer_SetMoviePan(int pan);

// The decoders (the table's entries).
// Sets up the 8-bit palettised picture decoder for a 512 x 384 stream: 0, negative when refused.
int mvplayer_8BitPalDecoderInit(MvplayerStream_t* stream, uint32_t block0Bytes);
// Starts the 8-bit picture stream: with flag 0 draws the first picture; 0, negative on a failure.
int mvplayer_8BitPalDecoderStart(MvplayerStream_t* stream, uint32_t blockBytes, int flag);
// Reads an 8-bit picture block of blockBytes and draws it: 0, -1 on a short read, -2 on a failed draw.
int mvplayer_8BitPalDecodeBlock(MvplayerStream_t* stream, int blockBytes);
// Ends the 8-bit picture decoder; 0.
int mvplayer_8BitPalDecoderUninit(MvplayerStream_t* stream, int flag);
// Sets up the 16-bit picture decoder (other sizes than 512 x 384 go to the video callback): 0, negative when
// refused.
int mvplayer_16BitDecoderInit(MvplayerStream_t* stream, uint32_t block0Bytes);
// Starts the 16-bit picture stream: with flag 0 decodes the first picture; 0, negative on a failure.
int mvplayer_16BitDecoderStart(MvplayerStream_t* stream, uint32_t blockBytes, int flag);
// Reads a 16-bit picture block of blockBytes and draws it or hands it to the video callback: 0, negative on a
// failure.
int mvplayer_16BitDecodeBlock(MvplayerStream_t* stream, int blockBytes);
// Ends the 16-bit picture decoder; 0.
int mvplayer_16BitDecoderUninit(MvplayerStream_t* stream, int flag);
// Sets up the sound ring and its first block for the movie's sound: 0, negative when refused or out of
// memory.
int mvplayer_16BitPCMDecoderInit(MvplayerStream_t* stream, uint32_t block0Bytes);
// Starts the sound ring on voice slot 31 at the movie's volume and pan: 0, negative when refused or no voice.
int mvplayer_16BitPCMDecoderStart(MvplayerStream_t* stream, uint32_t blockBytes, int flag);
// Writes a sound block of blockBytes into the ring's next third: 0, -1 for a size out of range or a short
// read.
int mvplayer_16BitPCMDecodeBlock(MvplayerStream_t* stream, int blockBytes);
// Stops the sound ring and frees its voice and buffer; 0.
int mvplayer_16BitPCMDecoderUninit(MvplayerStream_t* stream, int flag);

// Reads count bytes of the movie (a multiple of 4) into destination (null: dropped), waiting for the
// streaming thread at most MVPLAYER_WAIT_MS without progress; the bytes read (fewer: a time-out or an
// error).
uint32_t mvplayer_Read(void* destination, uint32_t count);
// Bytes of the movie taken so far.
uint32_t mvplayer_BytesTaken(void);
