// Movie writer: movie files with generated pictures and sound, and damaged variants for the player's tests.
//
// Movie writer: movie files of interleaved picture and sound streams with generated pictures and sound, and
// the damaged variants the player must refuse.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum OmfKind_e
{
    OMF_PICTURE16, // "VCB2": 16-bit ARGB 1555 pictures (another size than 512 x 384: raw pictures)
    OMF_PICTURE8,  // "VRB1": 8-bit palettised pictures
    OMF_SOUND,     // "1DUA": 16-bit mono sound at 44100 Hz
    OMF_OTHER,     // a tag no decoder knows, with blocks of filler
};

// Damage on request; each names what the player must answer.
enum OmfFault_e
{
    OMF_FAULT_NONE,
    OMF_FAULT_MAGIC,            // -4
    OMF_FAULT_VERSION,          // version 2: -4
    OMF_FAULT_STREAMS9,         // nine streams: -5
    OMF_FAULT_BLOCKS4097,       // 4097 blocks in all: -8
    OMF_FAULT_SETUP6,           // a set-up size of 6: -12
    OMF_FAULT_BLOCK_OVER_RING,  // a block 4 bytes over the default ring: -16
    OMF_FAULT_TRAILING_BYTE,    // one byte more than the table says: -17
    OMF_FAULT_SOUND_BLOCK0,     // a sound block 0 of 176,404 bytes: -18
    OMF_FAULT_PIECE_OVER_HALF,  // frame 1's first piece larger than the work memory's half: frame step -2
    OMF_FAULT_TRUNCATED_LZO,    // frame 1's first piece cut short: frame step -2
    OMF_FAULT_UNALIGNED_BLOCK,  // frame 1's picture block 4k + 2 bytes: refused at open
    OMF_FAULT_SHORT_SETUP,      // a picture stream without set-up data: -18
    OMF_FAULT_PIECE_PAST_BLOCK, // frame 1's picture block 4 bytes shorter than its pieces: frame step -2
};

typedef struct OmfStreamSpec_s
{
    OmfKind_e kind;
    int width = 512; // pictures
    int height = 384;
    int setupBytes = -1; // -1: 4 for pictures, 0 for sound; more is zero-filled
    int blocks = -1;     // -1: one per frame
} OmfStreamSpec_t;

// Pictures and sound of a movie's own in place of the test patterns; a null function keeps its pattern.
typedef struct OmfContent_s
{
    uint16_t (*pfnPixel16)(int x, int y, int frame); // ARGB 1555
    uint8_t (*pfnIndex8)(int x, int y, int frame);
    uint32_t (*pfnPalette)(int index, int frame); // 0x00RRGGBB
    int16_t (*pfnSample)(uint32_t n);             // sample n at 44100 Hz
} OmfContent_t;

typedef struct OmfMovieSpec_s
{
    std::vector<OmfStreamSpec_t> streams;
    int frames = 75;
    int pictureEvery = 1; // a new picture every so many frames (and at the last); the others are empty
    bool tone = false;    // sound: a 440 Hz tone rather than the test ramp
    int padPictures = 0;  // bytes of filler (a multiple of 4) after each picture's pieces, inside its block
    OmfFault_e fault = OMF_FAULT_NONE;
    const OmfContent_t* content = nullptr; // null: the test patterns
} OmfMovieSpec_t;

// The movie file's bytes.
std::vector<uint8_t> omfwrite_Movie(const OmfMovieSpec_t& spec);
// Writes the movie to path; true on success.
bool omfwrite_File(const std::string& path, const OmfMovieSpec_t& spec);

// The generated content, a pattern of 32-pixel blocks that moves with the frame.
// Picture frame's 16-bit pixel at (x, y): the top bit set, the blocks' column plus the frame in red, the
// blocks' row in green, the frame in blue.
uint16_t omfwrite_Pixel16(int x, int y, int frame);
// Picture frame's 8-bit palette index at (x, y): the blocks' column and row plus the frame, modulo 256.
uint8_t omfwrite_Index8(int x, int y, int frame);
// Entry index of picture frame's palette as 0x00RRGGBB.
uint32_t omfwrite_Palette(int index, int frame);
// Piece 0..3 of picture f unpacked (rows of 256 pixels; 16-bit pixels little-endian), of the content's
// pictures when given.
std::vector<uint8_t> omfwrite_Piece(int bits, int frame, int piece, const OmfContent_t* content = nullptr);
// Whether frame f of the movie carries a new picture.
bool omfwrite_HasPicture(const OmfMovieSpec_t& spec, int frame);
// The picture shown at frame f: the last frame that carried one.
int omfwrite_PictureAt(const OmfMovieSpec_t& spec, int frame);
// Sample n of the sound (the ramp repeats every 16384 samples; the tone is a sine).
int16_t omfwrite_Sample(uint32_t n, bool tone);
// The frame that carries sound block k (k >= 1): one second, from second k + 1 on.
int omfwrite_SoundFrame(int k);
// Seconds of sound written for the movie (its frames / 30 + 2).
int omfwrite_SoundSeconds(const OmfMovieSpec_t& spec);
