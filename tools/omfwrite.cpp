// Movie writer: packs pictures and sound into a movie file's interleaved streams.
//
// Movie writer: generated pictures packed in four LZO1X pieces, sound in one-second blocks, the streams
// interleaved block by block behind the header, descriptors, set-up data and block table.
#include "tools/omfwrite.h"

#include "vornt/base/xmath.h"
#include "platform/sys/le.h"

#include <lzo/lzo1x.h>

#include <cassert>
#include <cmath>
#include <cstdio>

namespace
{
// Sound sizes in bytes: 44,100 samples of 2 bytes make 88,200 for one second, and block 0 holds
// two seconds. The calls to Samples halve them to get sample counts.
constexpr int kPcmThird = 88200;
constexpr int kPcmBlock0 = 176400;
constexpr uint32_t kDefaultRing = 819200;
constexpr uint32_t kPieceRows[4] = {256, 256, 128, 128};

typedef std::vector<uint8_t> Bytes_t;

struct StreamData_s
{
    char tag[4];
    Bytes_t setup;
    std::vector<Bytes_t> blocks;
};

void Put32(Bytes_t* b, uint32_t v)
{
    uint8_t w[4];
    le_Put32(w, v);
    b->insert(b->end(), w, w + 4);
}

void Pad4(Bytes_t* b)
{
    while (b->size() & 3)
        b->push_back(0);
}

Bytes_t Compress(const Bytes_t& in)
{
    // The static initialiser runs lzo_init once, and outside the assert, so the library is still
    // started when asserts are compiled out.
    static bool s_bReady = lzo_init() == LZO_E_OK;
    assert(s_bReady);
    (void)s_bReady;
    std::vector<uint8_t> work(LZO1X_1_MEM_COMPRESS);
    // Room for LZO1X's worst case, in which incompressible input grows by a sixteenth plus 67
    // bytes. The compressor returns the real length in n, to which out is then trimmed.
    Bytes_t out(in.size() + in.size() / 16 + 64 + 3);
    lzo_uint n = out.size();
    lzo1x_1_compress(in.data(), in.size(), out.data(), &n, work.data());
    out.resize(n);
    return out;
}

uint16_t Pixel16(const OmfContent_t* c, int x, int y, int frame)
{
    return c && c->pfnPixel16 ? c->pfnPixel16(x, y, frame) : omfwrite_Pixel16(x, y, frame);
}

// A picture block: (palette,) the four packed sizes, the pieces padded to 4, then pad bytes of filler.
Bytes_t PictureBlock(const OmfContent_t* c, int bits, int frame, OmfFault_e fault, int pad)
{
    Bytes_t block;
    if (bits == 8)
        for (int i = 0; i < 256; i++)
            Put32(&block, c && c->pfnPalette ? c->pfnPalette(i, frame) : omfwrite_Palette(i, frame));
    Bytes_t pieces[4];
    for (int p = 0; p < 4; p++)
        pieces[p] = Compress(omfwrite_Piece(bits, frame, p, c));
    // The faults on pieces are applied before the size table is written, so the table agrees with
    // the damaged pieces.
    if (fault == OMF_FAULT_TRUNCATED_LZO)
        pieces[0].resize(pieces[0].size() - 4);
    if (fault == OMF_FAULT_PIECE_OVER_HALF)
        pieces[0].assign((bits == 8 ? 65536 : 131072) + 4, 0x11);
    // The sizes are those before padding; a reader has to round each up to a multiple of 4 to find
    // the next piece. A piece of 1,001 bytes takes up 1,004.
    for (const Bytes_t& piece : pieces)
        Put32(&block, (uint32_t)piece.size());
    for (const Bytes_t& piece : pieces)
    {
        block.insert(block.end(), piece.begin(), piece.end());
        Pad4(&block);
    }
    if (fault == OMF_FAULT_UNALIGNED_BLOCK)
        block.insert(block.end(), 2, 0);
    block.insert(block.end(), (size_t)pad, 0xEE);
    // Only the block is cut; the four sizes written above still describe the full pieces. The 4
    // bytes come out of the last piece only when pad is 0, as the filler lies at the end.
    if (fault == OMF_FAULT_PIECE_PAST_BLOCK)
        block.resize(block.size() - 4);
    return block;
}

Bytes_t RawPicture(const OmfContent_t* c, int width, int height, int frame)
{
    Bytes_t b;
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++)
        {
            uint16_t p = Pixel16(c, x, y, frame);
            b.push_back((uint8_t)p);
            b.push_back((uint8_t)(p >> 8));
        }
    return b;
}

Bytes_t Samples(const OmfContent_t* c, uint32_t first, uint32_t count, uint32_t total, bool tone)
{
    // count is in samples, so the result has twice as many bytes. From total on the samples are
    // zero, so a block reaching past the end of the sound keeps its full length.
    Bytes_t b;
    for (uint32_t n = first; n < first + count; n++)
    {
        int16_t s = n >= total ? 0 : c && c->pfnSample ? c->pfnSample(n) : omfwrite_Sample(n, tone);
        b.push_back((uint8_t)s);
        b.push_back((uint8_t)((uint16_t)s >> 8));
    }
    return b;
}

StreamData_s MakeStream(const OmfMovieSpec_t& spec, const OmfStreamSpec_t& s, bool firstPicture)
{
    StreamData_s d;
    const int blocks = s.blocks < 0 ? spec.frames : s.blocks;
    const bool picture = s.kind == OMF_PICTURE16 || s.kind == OMF_PICTURE8;
    const char* tag = s.kind == OMF_PICTURE16  ? "VCB2"
                      : s.kind == OMF_PICTURE8 ? "VRB1"
                      : s.kind == OMF_SOUND    ? "1DUA"
                                               : "XTRA";
    for (int i = 0; i < 4; i++)
        d.tag[i] = tag[i];
    int setup = s.setupBytes >= 0 ? s.setupBytes : picture ? 4 : 0;
    if (firstPicture && picture && spec.fault == OMF_FAULT_SHORT_SETUP)
        setup = 0;
    if (firstPicture && spec.fault == OMF_FAULT_SETUP6)
        setup = 6;
    d.setup.assign((size_t)setup, 0);
    if (picture && setup >= 4)
    {
        le_Put16(&d.setup[0], (uint16_t)s.width);
        le_Put16(&d.setup[2], (uint16_t)s.height);
    }
    const bool full = s.width == 512 && s.height == 384;
    const uint32_t total = (uint32_t)omfwrite_SoundSeconds(spec) * 44100u;
    for (int f = 0; f < blocks; f++)
    {
        Bytes_t b;
        if (picture && omfwrite_HasPicture(spec, f))
        {
            // Picture faults hit only frame 1 of the first picture stream, so frame 0 stays
            // intact. They need a 512 x 384 stream in which frame 1 carries a picture; raw
            // pictures ignore them.
            OmfFault_e fault = firstPicture && f == 1 ? spec.fault : OMF_FAULT_NONE;
            b = full ? PictureBlock(spec.content, s.kind == OMF_PICTURE8 ? 8 : 16, f, fault, spec.padPictures)
                     : RawPicture(spec.content, s.width, s.height, f);
        }
        else if (s.kind == OMF_SOUND && f == 0)
        {
            b = Samples(spec.content, 0, kPcmBlock0 / 2, total, spec.tone);
            if (spec.fault == OMF_FAULT_SOUND_BLOCK0)
                b.insert(b.end(), 4, 0);
        }
        else if (s.kind == OMF_SOUND && (f - 15) % 30 == 0 && f > 15)
        {
            // Block k lies at the frame omfwrite_SoundFrame gives and holds second k + 1: frame 45
            // gives k = 1 and samples 88,200 to 132,299, directly after block 0's two seconds. A
            // block that would start at or past total stays empty.
            const uint32_t k = (uint32_t)(f - 15) / 30;
            if ((k + 1) * 44100u < total)
                b = Samples(spec.content, (k + 1) * 44100u, kPcmThird / 2, total, spec.tone);
        }
        else if (s.kind == OMF_OTHER)
            b.assign((size_t)(f == 0 ? 64 : 8 + 4 * (f % 5)), (uint8_t)(0xA0 + f));
        d.blocks.push_back(b);
    }
    return d;
}
} // namespace

uint16_t omfwrite_Pixel16(int x, int y, int frame)
{
    // At (64, 32) in frame 3 the column is 2 + 3 = 5 and the row 1, giving 0x8000 + 0x1400 + 0x20
    // + 3 = 0x9423. Each of the three fields wraps at 32.
    return (uint16_t)(0x8000 | (((x >> 5) + frame) & 31) << 10 | ((y >> 5) & 31) << 5 | (frame & 31));
}

uint8_t omfwrite_Index8(int x, int y, int frame)
{
    return (uint8_t)((x / 32 + y / 32 + frame) & 255);
}

uint32_t omfwrite_Palette(int index, int frame)
{
    return (uint32_t)(((index * 7 + frame) & 255) << 16 | ((index * 3) & 255) << 8 | ((255 - index) & 255));
}

std::vector<uint8_t> omfwrite_Piece(int bits, int frame, int piece, const OmfContent_t* content)
{
    // Bit 0 of piece picks the right half, and pieces 2 and 3 start at row 256: piece 3 covers x
    // 256-511 and y 256-383.
    const int x0 = (piece & 1) * 256;
    const int y0 = piece < 2 ? 0 : 256;
    std::vector<uint8_t> b;
    for (uint32_t y = 0; y < kPieceRows[piece]; y++)
        for (int x = 0; x < 256; x++)
        {
            if (bits == 8)
                b.push_back(content && content->pfnIndex8 ? content->pfnIndex8(x0 + x, y0 + (int)y, frame)
                                                          : omfwrite_Index8(x0 + x, y0 + (int)y, frame));
            else
            {
                uint16_t p = Pixel16(content, x0 + x, y0 + (int)y, frame);
                b.push_back((uint8_t)p);
                b.push_back((uint8_t)(p >> 8));
            }
        }
    return b;
}

bool omfwrite_HasPicture(const OmfMovieSpec_t& spec, int frame)
{
    // The last frame always carries a picture. An interval of 0 or less counts as 1, which also
    // avoids a modulo by zero.
    return frame == spec.frames - 1 || frame % (spec.pictureEvery > 0 ? spec.pictureEvery : 1) == 0;
}

int omfwrite_PictureAt(const OmfMovieSpec_t& spec, int frame)
{
    while (frame > 0 && !omfwrite_HasPicture(spec, frame))
        frame--;
    return frame;
}

int16_t omfwrite_Sample(uint32_t n, bool tone)
{
    if (tone)
        return (int16_t)lrint(6000.0 * xmath_dsin(2.0 * M_PI * 440.0 * n / 44100.0));
    // The product may wrap at 32 bits without harm, since only its low 14 bits count. Values run
    // from -8,192 to 8,191.
    return (int16_t)((int)((n * 37u) & 0x3FFF) - 0x2000);
}

int omfwrite_SoundFrame(int k)
{
    return 15 + 30 * k;
}

int omfwrite_SoundSeconds(const OmfMovieSpec_t& spec)
{
    return spec.frames / 30 + 2;
}

std::vector<uint8_t> omfwrite_Movie(const OmfMovieSpec_t& spec)
{
    std::vector<StreamData_s> streams;
    bool firstPicture = true;
    for (const OmfStreamSpec_t& s : spec.streams)
    {
        const bool picture = s.kind == OMF_PICTURE16 || s.kind == OMF_PICTURE8;
        streams.push_back(MakeStream(spec, s, picture && firstPicture));
        if (picture)
            firstPicture = false;
    }
    // Sixteen bytes: the magic, version 1 as a little-endian word at offset 8 and a zero word. The
    // stream count after them makes 20, and each descriptor adds 28.
    Bytes_t file = {'L', 'I', '_', 'O', 'K', 'O', 'L', 'B', 1, 0, 0, 0, 0, 0, 0, 0};
    if (spec.fault == OMF_FAULT_MAGIC)
        file[0] = 'X';
    if (spec.fault == OMF_FAULT_VERSION)
        file[8] = 2;
    Put32(&file, spec.fault == OMF_FAULT_STREAMS9 ? 9u : (uint32_t)streams.size());
    size_t maxBlocks = 0;
    for (size_t i = 0; i < streams.size(); i++)
    {
        const StreamData_s& s = streams[i];
        file.insert(file.end(), s.tag, s.tag + 4);
        file.insert(file.end(), 12, 0);
        uint32_t count = (uint32_t)s.blocks.size();
        if (i == 0 && spec.fault == OMF_FAULT_BLOCKS4097)
            count = 4097;
        Put32(&file, count);
        Put32(&file, 0);
        Put32(&file, (uint32_t)s.setup.size());
        maxBlocks = std::max(maxBlocks, s.blocks.size());
    }
    for (const StreamData_s& s : streams)
        file.insert(file.end(), s.setup.begin(), s.setup.end());
    bool first = true;
    // The table lists the sizes stream after stream, while the data below goes frame by frame
    // through the streams. A reader must take sizes in the one order and bytes in the other.
    for (const StreamData_s& s : streams)
        for (const Bytes_t& b : s.blocks)
        {
            uint32_t size = (uint32_t)b.size();
            // Only the table entry grows; the block's bytes stay as they are.
            if (first && spec.fault == OMF_FAULT_BLOCK_OVER_RING)
                size = kDefaultRing + 4;
            first = false;
            Put32(&file, size);
        }
    for (size_t f = 0; f < maxBlocks; f++)
        for (const StreamData_s& s : streams)
            if (f < s.blocks.size())
                file.insert(file.end(), s.blocks[f].begin(), s.blocks[f].end());
    if (spec.fault == OMF_FAULT_TRAILING_BYTE)
        file.push_back(0);
    return file;
}

bool omfwrite_File(const std::string& path, const OmfMovieSpec_t& spec)
{
    const std::vector<uint8_t> bytes = omfwrite_Movie(spec);
    FILE* f = fopen(path.c_str(), "wb");
    if (!f)
        return false;
    bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose comes first in the expression, so the file is closed even after a short write, and a
    // failure to flush buffered bytes also counts. A failed write leaves the partial file in
    // place.
    return fclose(f) == 0 && ok;
}
