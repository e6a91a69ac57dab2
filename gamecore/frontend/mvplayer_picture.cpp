// The movie player's picture decoders.
//
// Movie player's picture decoders: 8-bit palettised and 16-bit pictures unpacked in four pieces into four
// textures and drawn full screen, and 16-bit pictures of other sizes handed to the video callback.
#include "gamecore/frontend/mvplayer.h"

#include "platform/glide/glide.h"
#include "platform/sys/le.h"
#include "vornt/base/sysmem.h"
#include "vornt/engine3d/material.h"
#include "vornt/engine3d/tmem.h"

#include <lzo/lzo1x.h>

#include <cstring>

TexDef_t* mvplayer_images[4];
uint32_t mvplayer_palette[256];
const uint8_t* mvplayer_palHeader;  // the 8-bit stream's set-up data
const uint8_t* mvplayer_1555Header; // the 16-bit stream's set-up data
uint8_t* mvplayer_tempImage;        // work memory: unpacked piece below, packed input above

#define MVPLAYER_PALETTE_BYTES 1024
#define MVPLAYER_SIZES_BYTES 16
#define MVPLAYER_WORK8 131072
#define MVPLAYER_WORK16 262152
#define MVPLAYER_FREE16 262144

static const char* const Mvplayer_apszImage[4] = {"t_mv8Bit_90", "t_mv8Bit_91", "t_mv8Bit_92", "t_mv8Bit_93"};
static const int Mvplayer_anPieceRows[4] = {256, 256, 128, 128};

static int Mvplayer_nBits; // the decoder in use: 8, 16, or 0 for none
static int Mvplayer_bRaw;  // 16-bit pictures of another size than 512 x 384
static uint32_t Mvplayer_nRawBytes;

// The picture's width and height from a stream's set-up data; 0 when it holds fewer than 4 bytes.
static int _Dimensions(const MvplayerStream_t* stream, unsigned* width, unsigned* height)
{
    if (stream->nSetupBytes < 4 || !stream->pSetup)
        return 0;
    *width = le_Get16(stream->pSetup);
    *height = le_Get16(stream->pSetup + 2);
    return 1;
}

static uint32_t _Padded(uint32_t n)
{
    return (n + 3u) & ~3u;
}

// Reads one 512 x 384 picture of blockBytes (palette first for 8 bits), unpacks each piece exactly and loads
// (load) or replaces its texture. 0; -1 bad data or a short read; 1 + piece when a texture failed to load.
static int _ReadPicture(uint32_t blockBytes, int load)
{
    const uint32_t bpp = Mvplayer_nBits / 8;
    const uint32_t half = (Mvplayer_nBits == 8 ? MVPLAYER_WORK8 : MVPLAYER_WORK16 - 8) / 2;
    const uint32_t head = (Mvplayer_nBits == 8 ? MVPLAYER_PALETTE_BYTES : 0) + MVPLAYER_SIZES_BYTES;
    uint8_t* unpacked = mvplayer_tempImage;
    uint8_t* packed = mvplayer_tempImage + half;
    if (blockBytes < head)
        return -1;
    uint32_t palette[256];
    if (Mvplayer_nBits == 8 && mvplayer_Read(palette, sizeof palette) != sizeof palette)
        return -1;
    uint8_t sizeBytes[MVPLAYER_SIZES_BYTES];
    if (mvplayer_Read(sizeBytes, sizeof sizeBytes) != sizeof sizeBytes)
        return -1;
    // Every piece must fit the packed half, and the pieces must lie inside the block; bytes after them are
    // the block's padding, which the player skips.
    uint32_t sizes[4];
    uint64_t total = head;
    for (int i = 0; i < 4; i++)
    {
        sizes[i] = le_Get32(sizeBytes + 4 * i);
        if (_Padded(sizes[i]) > half || sizes[i] == 0)
            return -1;
        total += _Padded(sizes[i]);
    }
    if (total > blockBytes)
        return -1;
    if (Mvplayer_nBits == 8)
    {
        for (int i = 0; i < 256; i++)
            mvplayer_palette[i] = le_Get32(&palette[i]);
        if (!load)
            for (TexDef_t* image : mvplayer_images)
                tmem_PaletteChange(image, mvplayer_palette);
    }
    for (int i = 0; i < 4; i++)
    {
        const uint32_t pieceBytes = 256u * (uint32_t)Mvplayer_anPieceRows[i] * bpp;
        if (mvplayer_Read(packed, _Padded(sizes[i])) != _Padded(sizes[i]))
            return -1;
        lzo_uint out = pieceBytes;
        if (lzo1x_decompress_safe(packed, sizes[i], unpacked, &out, nullptr) != LZO_E_OK || out != pieceBytes)
            return -1;
        if (Mvplayer_nBits == 16 && mvplayer_VidCB)
            mvplayer_VidCB(256, Mvplayer_anPieceRows[i], 2, unpacked);
        if (!load)
            tmem_Replace(mvplayer_images[i], unpacked);
        else
        {
            mvplayer_images[i] =
                tmem_LoadTexture(Mvplayer_apszImage[i], 256, (unsigned)Mvplayer_anPieceRows[i],
                                 Mvplayer_nBits == 8 ? GR_TEXFMT_P_8 : GR_TEXFMT_ARGB_1555, unpacked, -1,
                                 Mvplayer_nBits == 8 ? mvplayer_palette : nullptr);
            if (!mvplayer_images[i])
                return 1 + i;
        }
    }
    return 0;
}

static GrVertex _Vertex(float x, float y, float s, float t)
{
    GrVertex v;
    memset(&v, 0, sizeof v);
    v.x = x;
    v.y = y;
    v.r = v.g = v.b = 255.0f;
    v.a = 0.0f; // the colour combine adds the iterated alpha: 0 leaves the picture's colours (255 drew white)
    v.oow = 1.0f;
    for (GrTmuVertex& tmu : v.tmuvtx)
    {
        tmu.sow = s;
        tmu.tow = t;
        tmu.oow = 1.0f;
    }
    return v;
}

// Draws the four textures over the screen: the upper pieces from y 128 to 400, the lower from 0 to 128, each
// texture's row 0 at the top. 0, or -1 without textures.
static int _DrawPicture(void)
{
    for (TexDef_t* image : mvplayer_images)
        if (!image)
            return -1;
    material_PushState();
    material_Defaults();
    if (Mvplayer_nBits == 16)
    {
        MaterialState_t state;
        material_GetState(&state);
        state.nAlphaOther = GR_COMBINE_OTHER_TEXTURE;
        material_SetState(&state);
    }
    // clang-format off
    static const float s_aQuad[4][5] = {
        // x0     x1      y0      y1      rows
        {0.0f,   256.0f, 128.0f, 400.0f, 256.0f},
        {256.0f, 512.0f, 128.0f, 400.0f, 256.0f},
        {0.0f,   256.0f, 0.0f,   128.0f, 128.0f},
        {256.0f, 512.0f, 0.0f,   128.0f, 128.0f},
    };
    // clang-format on
    for (int i = 0; i < 4; i++)
    {
        const float* q = s_aQuad[i];
        tmem_Select(mvplayer_images[i]);
        GrVertex a = _Vertex(q[0], q[2], 0.0f, q[4]);
        GrVertex b = _Vertex(q[1], q[2], 256.0f, q[4]);
        GrVertex c = _Vertex(q[1], q[3], 256.0f, 0.0f);
        GrVertex d = _Vertex(q[0], q[3], 0.0f, 0.0f);
        grDrawTriangle(&a, &b, &c);
        grDrawTriangle(&a, &c, &d);
    }
    material_PopState(1);
    return 0;
}

// Work memory and the first picture of a 512 x 384 stream; the Init's code.
static int _InitPictures(int bits, uint32_t block0Bytes, uint32_t work, uint32_t needFree)
{
    if (sysmem_GetSize() < needFree)
        return -3;
    mvplayer_tempImage = (uint8_t*)sysmem_fSafeAllocAndZero(work);
    if (!mvplayer_tempImage)
        return bits == 8 ? -3 : -200;
    memset(mvplayer_images, 0, sizeof mvplayer_images);
    Mvplayer_nBits = bits;
    int result = _ReadPicture(block0Bytes, 1);
    if (result == 0)
        return 0;
    Mvplayer_nBits = 0;
    if (result < 0)
        return bits == 8 ? -1 : -201;
    return bits == 8 ? -4 : -2 - result; // the first texture -3 .. the fourth -6
}

int mvplayer_8BitPalDecoderInit(MvplayerStream_t* stream, uint32_t block0Bytes)
{
    unsigned width, height;
    if (block0Bytes > MVPLAYER_MAX_BLOCK0 || Mvplayer_nBits)
        return -1;
    if (!_Dimensions(stream, &width, &height) || width != 512 || height != 384)
        return -2;
    mvplayer_palHeader = stream->pSetup;
    Mvplayer_bRaw = 0;
    return _InitPictures(8, block0Bytes, MVPLAYER_WORK8, MVPLAYER_WORK8);
}

int mvplayer_16BitDecoderInit(MvplayerStream_t* stream, uint32_t block0Bytes)
{
    unsigned width, height;
    if (block0Bytes > MVPLAYER_MAX_BLOCK0 || Mvplayer_nBits)
        return -1;
    if (!_Dimensions(stream, &width, &height))
        return -2;
    mvplayer_1555Header = stream->pSetup;
    Mvplayer_bRaw = !(width == 512 && height == 384);
    if (!Mvplayer_bRaw)
        return _InitPictures(16, block0Bytes, MVPLAYER_WORK16, MVPLAYER_FREE16);
    // Another size: one raw picture per block for the video callback, read whole and in 4-byte steps.
    uint64_t raw = (uint64_t)width * height * 2;
    if (raw == 0 || (raw & 3) || raw > block0Bytes)
        return -2;
    if (raw > sysmem_GetSize())
        return -3;
    Mvplayer_nRawBytes = (uint32_t)raw;
    mvplayer_tempImage = (uint8_t*)sysmem_fSafeAlloc(Mvplayer_nRawBytes);
    if (!mvplayer_tempImage)
        return -200;
    if (mvplayer_Read(mvplayer_tempImage, Mvplayer_nRawBytes) != Mvplayer_nRawBytes)
        return -201;
    if (mvplayer_VidCB)
        mvplayer_VidCB((int)width, (int)height, 2, mvplayer_tempImage);
    Mvplayer_nBits = 16;
    return 0;
}

// A block of a 512 x 384 stream: a new picture when it has bytes, then the picture drawn.
static int _DecodePicture(int blockBytes)
{
    if (blockBytes > 0 && _ReadPicture((uint32_t)blockBytes, 0) != 0)
        return -1;
    return _DrawPicture() == 0 ? 0 : -2;
}

int mvplayer_8BitPalDecodeBlock(MvplayerStream_t* stream, int blockBytes)
{
    (void)stream;
    return _DecodePicture(blockBytes);
}

int mvplayer_16BitDecodeBlock(MvplayerStream_t* stream, int blockBytes)
{
    if (!Mvplayer_bRaw)
        return _DecodePicture(blockBytes);
    if (blockBytes <= 0)
        return 0;
    if ((uint32_t)blockBytes < Mvplayer_nRawBytes ||
        mvplayer_Read(mvplayer_tempImage, Mvplayer_nRawBytes) != Mvplayer_nRawBytes)
        return -1;
    if (mvplayer_VidCB)
    {
        unsigned width = 0, height = 0;
        _Dimensions(stream, &width, &height);
        mvplayer_VidCB((int)width, (int)height, 2, mvplayer_tempImage);
    }
    return 0;
}

int mvplayer_8BitPalDecoderStart(MvplayerStream_t* stream, uint32_t blockBytes, int flag)
{
    (void)blockBytes;
    return flag ? 0 : mvplayer_8BitPalDecodeBlock(stream, -1);
}

int mvplayer_16BitDecoderStart(MvplayerStream_t* stream, uint32_t blockBytes, int flag)
{
    (void)blockBytes;
    return flag ? 0 : mvplayer_16BitDecodeBlock(stream, -1);
}

int mvplayer_8BitPalDecoderUninit(MvplayerStream_t* stream, int flag)
{
    (void)stream;
    (void)flag;
    Mvplayer_nBits = 0;
    return 0;
}

int mvplayer_16BitDecoderUninit(MvplayerStream_t* stream, int flag)
{
    (void)stream;
    (void)flag;
    Mvplayer_nBits = 0;
    Mvplayer_bRaw = 0;
    return 0;
}
