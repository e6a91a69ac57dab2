// Tests that a textured scene on the software 3D board gives the same picture however it is drawn.
//
// A textured scene on the software 3D board written as a PNG: its pixels match a stored checksum, and
// drawing in row bands or on two and four threads gives the same picture; so does a grid of textured
// squares with state changes between them.
#include "platform/glide/glide_internal.h"
#include "platform/tests/glide_fixture.h"
#include "testsupport/temproot.h"

#include <png.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{

// A receding floor (a chain split over both units, blended by the LOD fraction, fogged), a wall of a
// paletted texture clamped on t, a chroma-keyed plant, a waterfall sheet of two units on their own
// coordinates, a translucent ARGB4444 pane and a line.
void DrawScene()
{
    grBufferClear(0xFF3060A0, 0, 0xFFFF);
    grDepthBufferMode(GR_DEPTHBUFFER_WBUFFER);
    grDepthBufferFunction(GR_CMP_LEQUAL);
    grDepthMask(FXTRUE);
    grDitherMode(GR_DITHER_4x4);
    GrFog_t fog[GR_FOG_TABLE_SIZE];
    for (int i = 0; i < GR_FOG_TABLE_SIZE; ++i)
        fog[i] = (GrFog_t)std::min(255, i * i / 12);
    grFogTable(fog);
    grFogColorValue(0x00B0C0D0);
    grFogMode(GR_FOG_WITH_TABLE);

    // Floor: 64x64 RGB565 checks, each level tinted, even levels on unit 0 and odd ones on unit 1.
    std::vector<FxU16> chain;
    for (int side = 64, level = 0; side >= 1; side /= 2, ++level)
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
            {
                const int check = ((x * 8 / side) ^ (y * 8 / side)) & 1;
                chain.push_back((FxU16)(check ? 0xFFFF - level * 0x0841 : (level * 4) << 11 | 0x0200));
            }
    const GrTexInfo floorInfo = {GR_LOD_1, GR_LOD_64, GR_ASPECT_1x1, GR_TEXFMT_RGB_565, nullptr};
    GlideBoardTest::LoadTexture(GR_TMU0, 0, floorInfo, chain.data(), GR_MIPMAPLEVELMASK_EVEN);
    GlideBoardTest::LoadTexture(GR_TMU1, 0, floorInfo, chain.data(), GR_MIPMAPLEVELMASK_ODD);
    for (GrChipID_t tmu : {GR_TMU0, GR_TMU1})
    {
        grTexMipMapMode(tmu, GR_MIPMAP_NEAREST, FXTRUE);
        grTexFilterMode(tmu, GR_TEXTUREFILTER_BILINEAR, GR_TEXTUREFILTER_BILINEAR);
        grTexLodBiasValue(tmu, -0.8f);
    }
    grTexCombine(GR_TMU0, GR_COMBINE_FUNCTION_BLEND, GR_COMBINE_FACTOR_LOD_FRACTION,
                 GR_COMBINE_FUNCTION_BLEND, GR_COMBINE_FACTOR_LOD_FRACTION, FXFALSE, FXFALSE);
    grColorCombine(GR_COMBINE_FUNCTION_SCALE_OTHER_ADD_LOCAL_ALPHA, GR_COMBINE_FACTOR_LOCAL,
                   GR_COMBINE_LOCAL_ITERATED, GR_COMBINE_OTHER_TEXTURE, FXFALSE);
    grAlphaCombine(GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_ONE, GR_COMBINE_LOCAL_ITERATED,
                   GR_COMBINE_OTHER_TEXTURE, FXFALSE);
    {
        GrVertex a = GlideBoardTest::TexVtx(-200, 0, 0, 0, 1.0f, 0x10E0E0E0);
        GrVertex b = GlideBoardTest::TexVtx(712, 0, 2048, 0, 1.0f, 0x10E0E0E0);
        GrVertex c = GlideBoardTest::TexVtx(300, 250, 2048, 4096, 0.02f, 0x00606060);
        GrVertex d = GlideBoardTest::TexVtx(212, 250, 0, 4096, 0.02f, 0x00606060);
        grDrawTriangle(&a, &b, &c);
        grDrawTriangle(&a, &c, &d);
    }

    // Wall: 16x8 P8, wrapping on s, clamped on t, point sampled from unit 0 alone.
    FxU32 palette[256];
    for (int i = 0; i < 256; ++i)
        palette[i] = (FxU32)(i * 0x010203) | 0xFF000000u;
    grTexDownloadTable(GR_TMU0, GR_TEXTABLE_PALETTE, palette);
    std::vector<FxU8> wall(16 * 8);
    for (int i = 0; i < 16 * 8; ++i)
        wall[i] = (FxU8)(i * 37 + 11);
    GlideBoardTest::LoadTexture(GR_TMU0, 0x10000,
                                {GR_LOD_16, GR_LOD_16, GR_ASPECT_2x1, GR_TEXFMT_P_8, nullptr}, wall.data());
    grTexMipMapMode(GR_TMU0, GR_MIPMAP_DISABLE, FXFALSE);
    grTexFilterMode(GR_TMU0, GR_TEXTUREFILTER_POINT_SAMPLED, GR_TEXTUREFILTER_POINT_SAMPLED);
    grTexClampMode(GR_TMU0, GR_TEXTURECLAMP_WRAP, GR_TEXTURECLAMP_CLAMP);
    grTexCombine(GR_TMU0, GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_NONE, GR_COMBINE_FUNCTION_LOCAL,
                 GR_COMBINE_FACTOR_NONE, FXFALSE, FXFALSE);
    grColorCombine(GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_LOCAL, GR_COMBINE_LOCAL_ITERATED,
                   GR_COMBINE_OTHER_TEXTURE, FXFALSE);
    {
        GrVertex a = GlideBoardTest::TexVtx(20, 120, -100, -20, 0.5f, 0xFFFFFFFF);
        GrVertex b = GlideBoardTest::TexVtx(200, 140, 400, -20, 0.3f, 0xFF8080FF);
        GrVertex c = GlideBoardTest::TexVtx(200, 330, 400, 160, 0.3f, 0xFFFF8080);
        GrVertex d = GlideBoardTest::TexVtx(20, 360, -100, 160, 0.5f, 0xFFFFFFFF);
        grDrawTriangle(&a, &b, &c);
        grDrawTriangle(&a, &c, &d);
    }

    // Plant: ARGB1555 with a keyed background colour, texture x constant, bilinear.
    FxU16 plant[64];
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            plant[y * 8 + x] = std::abs(x - 3.5) < (8 - y) / 2.0 ? (FxU16)0x8200 : (FxU16)0xFC1F;
    GlideBoardTest::LoadTexture(GR_TMU0, 0x20000,
                                {GR_LOD_8, GR_LOD_8, GR_ASPECT_1x1, GR_TEXFMT_ARGB_1555, nullptr}, plant);
    grTexClampMode(GR_TMU0, GR_TEXTURECLAMP_CLAMP, GR_TEXTURECLAMP_CLAMP);
    grChromakeyValue(0xFF00FF);
    grChromakeyMode(GR_CHROMAKEY_ENABLE);
    grColorCombine(GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_LOCAL, GR_COMBINE_LOCAL_CONSTANT,
                   GR_COMBINE_OTHER_TEXTURE, FXFALSE);
    grConstantColorValue(0xFFC0FFC0);
    GlideBoardTest::TexRect(230, 40, 310, 150, 0, 0, 256, 256, 0.9f);
    grChromakeyMode(GR_CHROMAKEY_DISABLE);

    // Waterfall: the sheet's twin on unit 1 with its own coordinates; colour product, alpha sum.
    FxU16 sheet[16];
    for (int i = 0; i < 16; ++i)
        sheet[i] = (FxU16)(0x3000 | (i * 0x111 & 0x0FFF) | 0x000F);
    const GrTexInfo sheetInfo = {GR_LOD_4, GR_LOD_4, GR_ASPECT_1x1, GR_TEXFMT_ARGB_4444, nullptr};
    GlideBoardTest::LoadTexture(GR_TMU0, 0x30000, sheetInfo, sheet);
    GlideBoardTest::LoadTexture(GR_TMU1, 0x30000, sheetInfo, sheet);
    grTexFilterMode(GR_TMU1, GR_TEXTUREFILTER_BILINEAR, GR_TEXTUREFILTER_BILINEAR);
    grTexMipMapMode(GR_TMU1, GR_MIPMAP_DISABLE, FXFALSE);
    grTexClampMode(GR_TMU0, GR_TEXTURECLAMP_WRAP, GR_TEXTURECLAMP_WRAP);
    grTexCombine(GR_TMU0, GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_LOCAL,
                 GR_COMBINE_FUNCTION_SCALE_OTHER_ADD_LOCAL, GR_COMBINE_FACTOR_ONE, FXFALSE, FXFALSE);
    grHints(GR_HINT_STWHINT, GR_STWHINT_ST_DIFF_TMU1);
    grColorCombine(GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_ONE, GR_COMBINE_LOCAL_NONE,
                   GR_COMBINE_OTHER_TEXTURE, FXFALSE);
    grAlphaBlendFunction(GR_BLEND_SRC_ALPHA, GR_BLEND_ONE_MINUS_SRC_ALPHA, GR_BLEND_ONE, GR_BLEND_ZERO);
    grDepthMask(FXFALSE);
    {
        GrVertex v[4] = {GlideBoardTest::TexVtx(330, 60, 0, 0, 0.6f),
                         GlideBoardTest::TexVtx(470, 60, 512, 0, 0.6f),
                         GlideBoardTest::TexVtx(470, 380, 512, 1024, 0.6f),
                         GlideBoardTest::TexVtx(330, 380, 0, 1024, 0.6f)};
        for (int k = 0; k < 4; ++k)
            v[k].tmuvtx[1].sow = v[k].tmuvtx[0].sow * 0.5f + 40,
            v[k].tmuvtx[1].tow = v[k].tmuvtx[0].tow * 0.7f;
        grDrawTriangle(&v[0], &v[1], &v[2]);
        grDrawTriangle(&v[0], &v[2], &v[3]);
    }
    grHints(GR_HINT_STWHINT, 0);

    // Translucent pane, texture alpha x iterated alpha, then a line through the pipeline.
    grTexCombine(GR_TMU0, GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_NONE, GR_COMBINE_FUNCTION_LOCAL,
                 GR_COMBINE_FACTOR_NONE, FXFALSE, FXFALSE);
    grAlphaCombine(GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_LOCAL, GR_COMBINE_LOCAL_ITERATED,
                   GR_COMBINE_OTHER_TEXTURE, FXFALSE);
    grTexFilterMode(GR_TMU0, GR_TEXTUREFILTER_BILINEAR, GR_TEXTUREFILTER_BILINEAR);
    {
        GrVertex a = GlideBoardTest::TexVtx(100, 200, 0, 0, 0.8f, 0xFFFFFFFF);
        GrVertex b = GlideBoardTest::TexVtx(420, 230, 256, 0, 0.8f, 0x40FFFFFF);
        GrVertex c = GlideBoardTest::TexVtx(260, 390, 128, 256, 0.8f, 0xC0FFFFFF);
        grDrawTriangle(&a, &b, &c);
    }
    grFogMode(GR_FOG_DISABLE);
    grAlphaBlendFunction(GR_BLEND_ONE, GR_BLEND_ZERO, GR_BLEND_ONE, GR_BLEND_ZERO);
    grColorCombine(GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_NONE, GR_COMBINE_LOCAL_ITERATED,
                   GR_COMBINE_OTHER_NONE, FXFALSE);
    GrVertex l0 = GlideBoardTest::Vtx(10.5f, 390.5f, 1.0f, 0xFFFFFF00),
             l1 = GlideBoardTest::Vtx(500.5f, 10.5f, 1.0f, 0xFFFF0000);
    grDrawLine(&l0, &l1);
    grBufferSwap(0);
}

// FNV-1a over the RGB rows of a PNG file.
uint32_t PngChecksum(const std::string& path)
{
    FILE* f = fopen(path.c_str(), "rb");
    if (!f)
        return 0;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    uint32_t hash = 0x811C9DC5u;
    if (!setjmp(png_jmpbuf(png)))
    {
        png_init_io(png, f);
        png_read_info(png, info);
        const png_uint_32 width = png_get_image_width(png, info), height = png_get_image_height(png, info);
        std::vector<png_byte> row(png_get_rowbytes(png, info));
        for (png_uint_32 y = 0; y < height; ++y)
        {
            png_read_row(png, row.data(), nullptr);
            for (png_byte byte : row)
                hash = (hash ^ byte) * 0x01000193u;
        }
        EXPECT_EQ(512u, width);
        EXPECT_EQ(400u, height);
    }
    png_destroy_read_struct(&png, &info, nullptr);
    fclose(f);
    return hash;
}

using GlideScene = GlideBoardTest;

TEST_F(GlideScene, TexturedSceneMatchesItsStoredPicture)
{
    TempRoot root;
    const std::string path = root.path() + "/scene.png";
    glidesim_SetTrace(1);
    DrawScene();
    EXPECT_EQ(1, glidesim_TraceCount("grBufferSwap"));
    EXPECT_EQ(9, glidesim_TraceCount("grDrawTriangle"));
    EXPECT_EQ(1, glidesim_TraceCount("grDrawLine"));
    ASSERT_EQ(0, glidesim_WritePng(path.c_str()));
    EXPECT_EQ(0x70d338e7u, PngChecksum(path)) << "picture in " << path;
}

TEST_F(GlideScene, RowBandsAndDrawingThreadsGiveTheSamePicture)
{
    TempRoot root;
    const std::string plain = root.path() + "/plain.png";
    DrawScene();
    ASSERT_EQ(0, glidesim_WritePng(plain.c_str()));
    const uint32_t expected = PngChecksum(plain);
    for (int threads : {2, 4})
    {
        const std::string split = root.path() + "/split" + std::to_string(threads) + ".png";
        glidesim_SetRowBands(3);
        glidesim_SetDrawThreads(threads);
        DrawScene();
        ASSERT_EQ(0, glidesim_WritePng(split.c_str()));
        EXPECT_EQ(expected, PngChecksum(split)) << threads << " threads";
    }
}

// Four 64x64 ARGB4444 textures of their own patterns in unit 0's memory, 8 KB apart.
void LoadGridTextures(int variant)
{
    std::vector<FxU16> texels(64 * 64);
    for (int k = 0; k < 4; ++k)
    {
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                texels[y * 64 + x] =
                    (FxU16)(0x4000 * (k + 1) - 1 - ((x >> (k + 1)) ^ (y >> 2)) * (0x123 + variant));
        GrTexInfo info = {GR_LOD_64, GR_LOD_64, GR_ASPECT_1x1, GR_TEXFMT_ARGB_4444, texels.data()};
        grTexDownloadMipMap(GR_TMU0, (FxU32)k * 0x2000, GR_MIPMAPLEVELMASK_BOTH, &info);
    }
}

// The screen tiled by squares of `side` rows in perspective, two triangles each, every square with the next
// of four textures; between squares the blend, depth writes, colour combine, filter and clip window change,
// the fog table changes, the textures are downloaded anew, and part of the screen is cleared. Returns the
// colour and depth buffers with a few pixels read back and locked in the middle of it.
std::vector<FxU16> DrawGrid(int side)
{
    grBufferClear(0xFF3060A0, 0, 0xFFFF);
    grDitherMode(GR_DITHER_4x4);
    grDepthBufferMode(GR_DEPTHBUFFER_WBUFFER);
    grDepthBufferFunction(GR_CMP_LEQUAL);
    grFogColorValue(0x00B0C0D0);
    grFogMode(GR_FOG_WITH_TABLE);
    grAlphaCombine(GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_LOCAL, GR_COMBINE_LOCAL_ITERATED,
                   GR_COMBINE_OTHER_TEXTURE, FXFALSE);
    LoadGridTextures(0);
    std::vector<FxU16> out;
    const int columns = 512 / side, lines = 400 / side + 1;
    for (int j = 0, k = 0; j < lines; ++j)
        for (int i = 0; i < columns; ++i, ++k)
        {
            if (k % 9 == 0)
            {
                GrFog_t fog[GR_FOG_TABLE_SIZE];
                for (int e = 0; e < GR_FOG_TABLE_SIZE; ++e)
                    fog[e] = (GrFog_t)std::min(255, e * (k % 4 + 1) * 2);
                grFogTable(fog);
            }
            if (k == columns * lines / 2) // new texels under squares still queued; a read-back and a lock
            {
                LoadGridTextures(1);
                out.push_back(glidesim_ReadPixel(GR_BUFFER_BACKBUFFER, side / 2, side / 2));
                GrLfbInfo_t info = {};
                info.size = sizeof(info);
                EXPECT_TRUE(grLfbLock(GR_LFB_READ_ONLY, GR_BUFFER_AUXBUFFER, GR_LFBWRITEMODE_ANY,
                                      GR_ORIGIN_LOWER_LEFT, FXFALSE, &info));
                out.push_back(((const FxU16*)info.lfbPtr)[side / 2 * info.strideInBytes / 2 + side / 2]);
                grLfbUnlock(GR_LFB_READ_ONLY, GR_BUFFER_AUXBUFFER);
            }
            if (k == columns * 2 + 1)
            {
                grClipWindow((FxU32)side / 2, 0, 512, 400);
                grBufferClear(0xFF808080, 0, 0x7000);
            }
            if (k == columns * 3)
                grClipWindow(0, (FxU32)side, 512 - (FxU32)side / 3, 400);
            GrTexInfo info = {GR_LOD_64, GR_LOD_64, GR_ASPECT_1x1, GR_TEXFMT_ARGB_4444, nullptr};
            grTexSource(GR_TMU0, (FxU32)(k % 4) * 0x2000, GR_MIPMAPLEVELMASK_BOTH, &info);
            grTexFilterMode(GR_TMU0, k % 5 ? GR_TEXTUREFILTER_BILINEAR : GR_TEXTUREFILTER_POINT_SAMPLED,
                            GR_TEXTUREFILTER_BILINEAR);
            grColorCombine(
                k % 3 ? GR_COMBINE_FUNCTION_SCALE_OTHER_ADD_LOCAL_ALPHA : GR_COMBINE_FUNCTION_SCALE_OTHER,
                GR_COMBINE_FACTOR_LOCAL, GR_COMBINE_LOCAL_ITERATED, GR_COMBINE_OTHER_TEXTURE, FXFALSE);
            if (k % 2)
                grAlphaBlendFunction(GR_BLEND_SRC_ALPHA, GR_BLEND_ONE_MINUS_SRC_ALPHA, GR_BLEND_ONE,
                                     GR_BLEND_ZERO);
            else
                grAlphaBlendFunction(GR_BLEND_ONE, GR_BLEND_ZERO, GR_BLEND_ONE, GR_BLEND_ZERO);
            grDepthMask(k % 2 ? FXFALSE : FXTRUE);
            // Squares overlap their neighbours by a few pixels, so blending and depth order show.
            const float x0 = (float)(i * side) - 3.5f, y0 = (float)(j * side) - 2.25f;
            const float x1 = x0 + side + 6.0f, y1 = y0 + side + 5.0f;
            const float nearW = 0.9f - 0.8f * y0 / 400, farW = 0.9f - 0.8f * y1 / 400;
            const FxU32 tint = 0x80000000u | (FxU32)((i * 37 + j * 91) % 200) * 0x010101u;
            GrVertex a = GlideBoardTest::TexVtx(x0, y0, 0, 0, nearW, 0xFFFF8040),
                     b = GlideBoardTest::TexVtx(x1, y0, 256, 0, nearW, tint),
                     c = GlideBoardTest::TexVtx(x1, y1, 256, 256, farW, 0x4040FF80),
                     d = GlideBoardTest::TexVtx(x0, y1, 0, 256, farW, tint ^ 0x00FFFFFFu);
            grDrawTriangle(&a, &b, &c);
            grDrawTriangle(&a, &c, &d);
        }
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 512; ++x)
            out.push_back(GlideBoardTest::Px(x, y)), out.push_back(GlideBoardTest::Depth(x, y));
    return out;
}

// Three threads split the bands unevenly, and a thread that has drawn its own bands takes over another's.
// Squares of 16 rows queue enough triangles between flushes for the workers to draw behind the caller while
// it queues more, fog tables and pipes changing meanwhile.
TEST_F(GlideScene, AGridOfTexturedSquaresIsTheSameOnOneTwoThreeAndFourThreads)
{
    for (int side : {16, 32, 64})
    {
        const std::vector<FxU16> reference = DrawGrid(side);
        // The grid covers the screen: most pixels are drawn, in many colours.
        int cleared = 0;
        for (size_t i = 2; i < reference.size(); i += 2)
            cleared += reference[i] == 0x3314; // the first clear's 0x3060A0 in 565
        EXPECT_LT(cleared, 512 * 400 / 20) << side;
        for (int threads : {2, 3, 4})
        {
            glidesim_SetDrawThreads(threads);
            EXPECT_TRUE(DrawGrid(side) == reference) << side << " rows, " << threads << " threads";
            glidesim_SetDrawThreads(1);
        }
    }
}

} // namespace

namespace
{

// The frames the presenter was handed, in order.
std::vector<std::vector<FxU16>> GsShown;
void GsRecordShown(const FxU16* pPixels, int nWidth, int nHeight, int nStride, int)
{
    std::vector<FxU16> frame;
    for (int y = 0; y < nHeight; ++y)
        frame.insert(frame.end(), pPixels + (size_t)y * nStride, pPixels + (size_t)y * nStride + nWidth);
    GsShown.push_back(frame);
}

// The front buffer's pixels, read back.
std::vector<FxU16> GsFront()
{
    std::vector<FxU16> frame;
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 512; ++x)
            frame.push_back(glidesim_ReadPixel(GR_BUFFER_FRONTBUFFER, x, y));
    return frame;
}

// A second frame, unlike the scene: a clear and overlapping blended squares, swapped.
void GsDrawSquares(int shade)
{
    grBufferClear(0xFF102030u + (FxU32)shade, 0, 0xFFFF);
    grAlphaBlendFunction(GR_BLEND_SRC_ALPHA, GR_BLEND_ONE_MINUS_SRC_ALPHA, GR_BLEND_ONE, GR_BLEND_ZERO);
    grColorCombine(GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_NONE, GR_COMBINE_LOCAL_ITERATED,
                   GR_COMBINE_OTHER_NONE, FXFALSE);
    grAlphaCombine(GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_NONE, GR_COMBINE_LOCAL_ITERATED,
                   GR_COMBINE_OTHER_NONE, FXFALSE);
    for (int k = 0; k < 60; ++k)
        GlideBoardTest::Rect((float)(k * 7 % 450), (float)(k * 13 % 350), (float)(k * 7 % 450 + 60),
                             (float)(k * 13 % 350 + 50), 1.0f, 0x80000000u | (FxU32)(k * 0x0A1B2C + shade));
    grBufferSwap(0);
}

// With the drawing threads held, nothing is drawn unless the caller waits for it, so what follows does not
// depend on the threads' timing: a swap returns before its frame is drawn and the next frame is queued
// meanwhile, the frame before is shown before the next swap returns (two frames in flight at most), and a
// picture taken while the next frame is being queued is exactly the frame swapped.
TEST_F(GlideScene, ASwappedFrameIsShownOnceDrawnWhileTheNextOneIsQueued)
{
    glidesim_SetPresenter(GsRecordShown);
    GsShown.clear();
    DrawScene();
    GsDrawSquares(0);
    GsDrawSquares(5);
    ASSERT_EQ(3u, GsShown.size()) << "one thread: each frame shown within its swap";
    const std::vector<std::vector<FxU16>> reference = GsShown;
    ASSERT_NE(reference[0], reference[1]);
    ASSERT_NE(reference[1], reference[2]);

    for (int threads : {2, 4})
    {
        glidesim_SetDrawThreads(threads);
        grClipWindow(0, 0, 512, 400);
        glidesim_HoldDrawingThreads(1);
        GsShown.clear();
        DrawScene();
        EXPECT_EQ(0u, GsShown.size()) << "the swap returned before its frame was drawn";
        GsDrawSquares(0);
        ASSERT_EQ(1u, GsShown.size()) << "the scene shown before the next swap returned";
        EXPECT_TRUE(GsShown[0] == reference[0]) << threads << " threads";

        // The third frame's clear and first squares queued: the second frame is not drawn yet.
        grBufferClear(0xFF102035u, 0, 0xFFFF);
        GlideBoardTest::Rect(0, 0, 100, 100, 1.0f, 0x80FF0000u);
        EXPECT_EQ(1u, GsShown.size());
        TempRoot root;
        const std::string path = root.path() + "/second.png";
        ASSERT_EQ(0, glidesim_WritePng(path.c_str()));
        ASSERT_EQ(2u, GsShown.size()) << "the picture waited for the frame it shows";
        EXPECT_TRUE(GsShown[1] == reference[1]) << threads << " threads";
        EXPECT_TRUE(GsFront() == reference[1]) << threads << " threads";

        // The third frame ends as it does on one thread, though its start was queued behind the picture.
        GsDrawSquares(5);
        glidesim_HoldDrawingThreads(0);
        glidesim_FinishFrames();
        ASSERT_EQ(3u, GsShown.size());
        EXPECT_TRUE(GsShown[2] == reference[2]) << threads << " threads";
        glidesim_SetDrawThreads(1);
    }
}

// Squares k0 .. k1 - 1 of a frame like GsDrawSquares', blended and writing depth, neither cleared nor
// swapped.
void GsSquaresWithDepth(int k0, int k1)
{
    grAlphaBlendFunction(GR_BLEND_SRC_ALPHA, GR_BLEND_ONE_MINUS_SRC_ALPHA, GR_BLEND_ONE, GR_BLEND_ZERO);
    grColorCombine(GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_NONE, GR_COMBINE_LOCAL_ITERATED,
                   GR_COMBINE_OTHER_NONE, FXFALSE);
    grAlphaCombine(GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_NONE, GR_COMBINE_LOCAL_ITERATED,
                   GR_COMBINE_OTHER_NONE, FXFALSE);
    grDepthBufferMode(GR_DEPTHBUFFER_WBUFFER);
    grDepthBufferFunction(GR_CMP_LEQUAL);
    grDepthMask(FXTRUE);
    for (int k = k0; k < k1; ++k)
        GlideBoardTest::Rect((float)(k * 7 % 450), (float)(k * 13 % 350), (float)(k * 7 % 450 + 60),
                             (float)(k * 13 % 350 + 50), 0.2f + 0.01f * (float)k,
                             0x80000000u | (FxU32)(k * 0x0A1B2C));
}

// A read-back of a few rows in the middle of a frame (the sky's look at the depth under the sun) draws only
// what lies in those rows: the rest stays queued for the drawing threads, and both the rows read and the
// frame shown at the end are what one thread draws. Regions the board does not hold are refused.
TEST_F(GlideScene, AReadOfAFewRowsWaitsOnlyForThoseRowsAndReadsWhatOneThreadDraws)
{
    glidesim_SetPresenter(GsRecordShown);
    struct Read
    {
        std::vector<FxU16> colour, depth;
    };
    auto frame = [](Read* read)
    {
        grBufferClear(0xFF102030u, 0, 0xFFFF);
        GsSquaresWithDepth(0, 40);
        read->colour.assign(3 * 512, 0);
        read->depth.assign(1, 0);
        EXPECT_TRUE(grLfbReadRegion(GR_BUFFER_BACKBUFFER, 0, 150, 512, 3, 1024, read->colour.data()));
        EXPECT_TRUE(grLfbReadRegion(GR_BUFFER_AUXBUFFER, 300, 120, 1, 1, 2, read->depth.data()));
        const int queued = glide_Queued();
        GsSquaresWithDepth(40, 60);
        grBufferSwap(0);
        return queued;
    };
    GsShown.clear();
    Read reference;
    EXPECT_EQ(0, frame(&reference)) << "one thread draws as it goes";
    ASSERT_EQ(1u, GsShown.size());
    const std::vector<FxU16> shown = GsShown[0];
    EXPECT_NE(reference.colour[300], reference.colour[0]) << "the rows read cross a square";
    EXPECT_NE(0xFFFF, reference.depth[0]) << "a square's depth";

    for (int threads : {2, 4})
    {
        glidesim_SetDrawThreads(threads);
        grClipWindow(0, 0, 512, 400);
        glidesim_HoldDrawingThreads(1);
        GsShown.clear();
        Read read;
        EXPECT_GT(frame(&read), 20) << "the squares away from the rows read are still queued";
        EXPECT_TRUE(read.colour == reference.colour) << threads << " threads";
        EXPECT_EQ(reference.depth, read.depth) << threads << " threads";
        glidesim_HoldDrawingThreads(0);
        glidesim_FinishFrames();
        ASSERT_EQ(1u, GsShown.size());
        EXPECT_TRUE(GsShown[0] == shown) << threads << " threads";
        glidesim_SetDrawThreads(1);
    }

    FxU16 out[4];
    const struct
    {
        GrBuffer_t buffer;
        FxU32 x, y, width, height, stride;
        void* dst;
    } refused[] = {
        {GR_BUFFER_BACKBUFFER, 511, 0, 2, 1, 8, out},         // past the right edge
        {GR_BUFFER_BACKBUFFER, 0, 399, 1, 2, 8, out},         // past the last row
        {GR_BUFFER_BACKBUFFER, 0xFFFFFFFFu, 0, 2, 1, 8, out}, // wraps round
        {GR_BUFFER_BACKBUFFER, 0, 0, 4, 1, 6, out},           // rows closer than a row's pixels
        {GR_BUFFER_BACKBUFFER, 0, 0, 1, 1, 2, nullptr},       {(GrBuffer_t)7, 0, 0, 1, 1, 2, out},
    };
    for (const auto& r : refused)
        EXPECT_FALSE(grLfbReadRegion(r.buffer, r.x, r.y, r.width, r.height, r.stride, r.dst))
            << r.x << "," << r.y;
}

// Reads of rows between runs of squares over them, several in a frame (each read seals what was queued, so
// the later reads find queues sealed before them with some of their bands drawn and others not): every read
// and the frame shown are what one thread draws, with the workers held (the reads draw the rows' bands in
// turn, queue by queue) and with them drawing beside the reads.
TEST_F(GlideScene, ReadsOfRowsBetweenSquaresOverThemReadWhatOneThreadDraws)
{
    glidesim_SetPresenter(GsRecordShown);
    struct Step
    {
        int k0, k1;    // squares drawn before the read
        FxU32 y, rows; // the rows read
    };
    const Step steps[] = {
        {0, 15, 150, 3},   // one band
        {15, 40, 150, 3},  // the same band again, its earlier squares drawn
        {40, 45, 20, 1},   // another band: the earlier queues' squares over it still queued
        {45, 50, 140, 60}, // bands the earlier reads drew and bands they left
        {50, 60, 399, 1},  // the last row
    };
    auto frame = [&](std::vector<std::vector<FxU16>>* reads)
    {
        grBufferClear(0xFF102030u, 0, 0xFFFF);
        reads->clear();
        for (const Step& st : steps)
        {
            GsSquaresWithDepth(st.k0, st.k1);
            std::vector<FxU16> colour(st.rows * 512), depth(st.rows * 512);
            EXPECT_TRUE(grLfbReadRegion(GR_BUFFER_BACKBUFFER, 0, st.y, 512, st.rows, 1024, colour.data()));
            EXPECT_TRUE(grLfbReadRegion(GR_BUFFER_AUXBUFFER, 0, st.y, 512, st.rows, 1024, depth.data()));
            reads->push_back(colour);
            reads->push_back(depth);
        }
        GsSquaresWithDepth(60, 70);
        grBufferSwap(0);
    };
    GsShown.clear();
    std::vector<std::vector<FxU16>> reference;
    frame(&reference);
    ASSERT_EQ(1u, GsShown.size());
    const std::vector<FxU16> shown = GsShown[0];
    EXPECT_NE(reference[0], reference[2]) << "the later squares change the rows read again";

    for (int threads : {2, 4})
        for (int bHold : {1, 0})
        {
            glidesim_SetDrawThreads(threads);
            grClipWindow(0, 0, 512, 400);
            glidesim_HoldDrawingThreads(bHold);
            GsShown.clear();
            std::vector<std::vector<FxU16>> reads;
            frame(&reads);
            for (size_t k = 0; k < reads.size(); ++k)
                EXPECT_TRUE(reads[k] == reference[k]) << threads << " threads, held " << bHold << ", read "
                                                      << k / 2 << (k % 2 ? " depth" : " colour");
            glidesim_HoldDrawingThreads(0);
            glidesim_FinishFrames();
            ASSERT_EQ(1u, GsShown.size());
            EXPECT_TRUE(GsShown[0] == shown) << threads << " threads, held " << bHold;
            glidesim_SetDrawThreads(1);
        }
}

} // namespace

namespace
{

// What the band hook saw: every band's start and end in order, and a drawing thread held inside the first
// band it starts until the calling thread has drawn the next queue's band beside it.
struct GsBands
{
    struct Event
    {
        unsigned long long queue;
        int band, bStart, bCaller;
    };
    std::mutex lock;
    std::condition_variable changed;
    std::thread::id caller, held;
    std::vector<Event> events;
    std::vector<std::string> faults; // bands drawn out of their queues' order
    int bHoldFirst = 0;              // hold the first band a drawing thread starts
    int bHeld = 0;                   // a drawing thread is inside it
    unsigned long long heldQueue = 0;
    int heldBand = -1;
    int bBeside = 0;         // another thread started a later queue's band while it was held
    int bNeighbourDrawn = 0; // another thread drew the later queue's band next to the held one
} GsBandLog;

void GsBandHook(unsigned long long queue, int band, int bStart)
{
    GsBands& g = GsBandLog;
    std::unique_lock<std::mutex> guard(g.lock);
    const int bCaller = std::this_thread::get_id() == g.caller;
    const int bOther = g.bHeld && std::this_thread::get_id() != g.held;
    if (bStart)
        // A band starts only once the same band of every earlier queue ended, and before any later queue's.
        for (size_t k = 0; k < g.events.size(); ++k)
        {
            const GsBands::Event& e = g.events[k];
            if (e.band != band || !e.bStart || e.queue == queue)
                continue;
            bool bEnded = false;
            for (size_t m = k + 1; m < g.events.size(); ++m)
                bEnded |= g.events[m].band == band && !g.events[m].bStart && g.events[m].queue == e.queue;
            if (e.queue > queue || !bEnded)
                g.faults.push_back("band " + std::to_string(band) + " of queue " + std::to_string(queue) +
                                   " started beside or after queue " + std::to_string(e.queue) + "'s");
        }
    g.events.push_back({queue, band, bStart, bCaller});
    if (bStart && bOther && queue > g.heldQueue)
        g.bBeside = 1;
    if (!bStart && bOther && queue > g.heldQueue && (band == g.heldBand + 1 || band == g.heldBand - 1))
        g.bNeighbourDrawn = 1;
    g.changed.notify_all();
    if (bStart && !bCaller && g.bHoldFirst)
    {
        g.bHoldFirst = 0, g.bHeld = 1, g.heldQueue = queue, g.heldBand = band;
        g.held = std::this_thread::get_id();
        g.changed.notify_all();
        // Let go once another thread drew the later queue's neighbouring band and had time to go on past it
        // (one that draws the held band's own successor meanwhile is the fault recorded above); the bound
        // only keeps a broken build from hanging.
        g.changed.wait_for(guard, std::chrono::seconds(20), [&] { return g.bNeighbourDrawn != 0; });
        guard.unlock();
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        guard.lock();
        g.bHeld = 0;
    }
}

// Two queues sealed by reads of the last rows, their squares over the same bands, the drawing threads
// held: then the first band a drawing thread starts of the first queue is held, while the caller flushes.
// The others draw the first queue's other bands and, beside the held one, the second queue's bands whose
// first-queue band is drawn; the held band's successor waits for it. Every band is
// drawn in its queues' order and the pictures are what one thread draws.
TEST_F(GlideScene, ALaterQueuesBandIsDrawnBesideAnEarlierQueuesOtherBandButNeverBeforeItsOwn)
{
    auto frame = []
    {
        grBufferClear(0xFF102030u, 0, 0xFFFF);
        GsSquaresWithDepth(0, 15);
        FxU16 row[512];
        EXPECT_TRUE(grLfbReadRegion(GR_BUFFER_BACKBUFFER, 0, 399, 512, 1, 1024, row));
        GsSquaresWithDepth(15, 30);
        EXPECT_TRUE(grLfbReadRegion(GR_BUFFER_BACKBUFFER, 0, 399, 512, 1, 1024, row));
    };
    auto picture = []
    {
        std::vector<FxU16> out;
        for (int y = 0; y < 400; ++y)
            for (int x = 0; x < 512; ++x)
                out.push_back(GlideBoardTest::Px(x, y)), out.push_back(GlideBoardTest::Depth(x, y));
        return out;
    };
    frame();
    const std::vector<FxU16> reference = picture();

    for (int threads : {2, 4})
    {
        GsBands& g = GsBandLog;
        glidesim_SetDrawThreads(threads);
        grClipWindow(0, 0, 512, 400);
        g.events.clear(), g.faults.clear();
        g.caller = std::this_thread::get_id();
        g.bHoldFirst = 1, g.bHeld = 0, g.bBeside = 0, g.bNeighbourDrawn = 0, g.heldBand = -1;
        glidesim_SetBandHook(GsBandHook);
        glidesim_HoldDrawingThreads(1);
        frame();
        EXPECT_GT(glide_Queued(), 40) << "two queues sealed, their bands but the last still to draw";
        glidesim_HoldDrawingThreads(0);
        {
            std::unique_lock<std::mutex> guard(g.lock);
            g.changed.wait(guard, [&] { return g.bHeld != 0; });
        }
        EXPECT_EQ(threads, glidesim_DrawThreads());
        const std::vector<FxU16> drawn = picture(); // flushes: the caller draws beside the held thread
        glidesim_SetBandHook(nullptr);
        EXPECT_TRUE(drawn == reference) << threads << " threads";
        EXPECT_EQ(1, g.bBeside) << threads << " threads: the later queue waited for the whole earlier one";
        EXPECT_EQ(1, g.bNeighbourDrawn) << threads << " threads";
        for (const std::string& f : g.faults)
            ADD_FAILURE() << threads << " threads: " << f;
        glidesim_SetDrawThreads(1);
    }
}

} // namespace
