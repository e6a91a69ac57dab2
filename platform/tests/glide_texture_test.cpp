// Tests of the software 3D board's texturing.
//
// Software 3D board texturing: every format texel by texel, point and bilinear sampling with wrap and
// clamp, mip levels by level of detail, the split chain's blend, perspective, the texture combines of two
// units, alpha-controlled lighting, memory and downloads, state save and restore.
#include "platform/tests/glide_fixture.h"

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace
{

std::vector<std::string> ConsoleLines;

void _KeepConsoleLine(const char* pszText)
{
    ConsoleLines.push_back(pszText);
}

class GlideTexture : public GlideBoardTest
{
  public:
    void SetUp() override
    {
        GlideBoardTest::SetUp();
        ConsoleLines.clear();
        GlideWaits_t waits = {};
        waits.pfnConsole = _KeepConsoleLine;
        glidesim_SetWaits(&waits);
    }

    struct Probe
    {
        int x, y;
        FxU32 argb; // the texture colour expected there
    };
    // Checks the texture colour entering the colour combine at each probe pixel exactly: the pixel is
    // drawn under an alpha test EQUAL to its alpha, and dropped by a chroma key of its RGB.
    template <typename Draw>
    static void ExpectTexels(Draw draw, const std::vector<Probe>& probes, const char* what)
    {
        grColorCombine(GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_NONE, GR_COMBINE_LOCAL_CONSTANT,
                       GR_COMBINE_OTHER_TEXTURE, FXFALSE);
        grAlphaCombine(GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_ONE, GR_COMBINE_LOCAL_NONE,
                       GR_COMBINE_OTHER_TEXTURE, FXFALSE);
        grConstantColorValue(0xFFFFFFFF);
        for (const Probe& pr : probes)
        {
            grClipWindow(pr.x, pr.y, pr.x + 1, pr.y + 1);
            grBufferClear(0, 0, 0xFFFF);
            grAlphaTestFunction(GR_CMP_EQUAL);
            grAlphaTestReferenceValue((GrAlpha_t)(pr.argb >> 24));
            draw();
            EXPECT_EQ(0xFFFF, Px(pr.x, pr.y)) << what << ": alpha at " << pr.x << "," << pr.y
                                              << " is not that of 0x" << std::hex << pr.argb;
            grAlphaTestFunction(GR_CMP_ALWAYS);
            grBufferClear(0, 0, 0xFFFF);
            grChromakeyValue(pr.argb);
            grChromakeyMode(GR_CHROMAKEY_ENABLE);
            draw();
            grChromakeyMode(GR_CHROMAKEY_DISABLE);
            EXPECT_EQ(0, Px(pr.x, pr.y)) << what << ": colour at " << pr.x << "," << pr.y
                                         << " is not that of 0x" << std::hex << pr.argb;
        }
        grClipWindow(0, 0, 512, 400);
    }
    // One pixel at (x, y) sampling exactly (s, t).
    static void SampleAt(int x, int y, float s, float t)
    {
        TexRect((float)x, (float)y, (float)(x + 1), (float)(y + 1), s, t, s, t);
    }
    static GrTexInfo Info(GrLOD_t large, GrLOD_t small, GrAspectRatio_t aspect, GrTextureFormat_t format)
    {
        return GrTexInfo{small, large, aspect, format, nullptr};
    }
    static FxU32 Gray(int v)
    {
        return 0xFF000000u | (FxU32)v * 0x010101u;
    }
};

TEST_F(GlideTexture, EveryFormatDecodesTexelByTexel)
{
    FxU32 palette[256];
    for (int i = 0; i < 256; ++i)
        palette[i] = 0x7F000000u | (FxU32)i;
    palette[0] = 0x7F010203, palette[1] = 0x00123456, palette[200] = 0x80ABCDEF;
    grTexDownloadTable(GR_TMU0, GR_TEXTABLE_PALETTE, palette);
    const FxU32 magenta = 0xFFFF00FF;
    struct Case
    {
        GrTextureFormat_t format;
        FxU16 raw[4];
        FxU32 argb[4];
    } cases[] = {
        {GR_TEXFMT_RGB_332, {0xE0, 0x1C, 0x03, 0x49}, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFF494955}},
        {GR_TEXFMT_ALPHA_8, {0x00, 0x80, 0xFF, 0x3C}, {0x00000000, 0x80808080, 0xFFFFFFFF, 0x3C3C3C3C}},
        {GR_TEXFMT_INTENSITY_8, {0x00, 0x12, 0xFF, 0x80}, {0xFF000000, 0xFF121212, 0xFFFFFFFF, 0xFF808080}},
        {GR_TEXFMT_ALPHA_INTENSITY_44, {0x4F, 0xF0, 0x8A, 0x00}, {0x44FFFFFF, 0xFF000000, 0x88AAAAAA, 0}},
        {GR_TEXFMT_P_8, {0, 1, 200, 255}, {0xFF010203, 0xFF123456, 0xFFABCDEF, 0xFF0000FF}},
        {GR_TEXFMT_ARGB_8332,
         {0x80E0, 0x0003, 0xFF49, 0x7F1C},
         {0x80FF0000, 0x000000FF, 0xFF494955, 0x7F00FF00}},
        {GR_TEXFMT_RGB_565,
         {0xF800, 0x07E0, 0x001F, 0x8410},
         {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFF848284}},
        {GR_TEXFMT_ARGB_1555,
         {0xFC00, 0x7C00, 0x83E0, 0x0421},
         {0xFFFF0000, 0x00FF0000, 0xFF00FF00, 0x00080808}},
        {GR_TEXFMT_ARGB_4444,
         {0xF00F, 0x1234, 0x0F00, 0xABCD},
         {0xFF0000FF, 0x11223344, 0x00FF0000, 0xAABBCCDD}},
        {GR_TEXFMT_ALPHA_INTENSITY_88,
         {0x80FF, 0x1234, 0xFF00, 0x0080},
         {0x80FFFFFF, 0x12343434, 0xFF000000, 0x00808080}},
        {GR_TEXFMT_AP_88, {0x8001, 0xFFC8, 0x0000, 0x3CFF}, {0x80123456, 0xFFABCDEF, 0x00010203, 0x3C0000FF}},
        {GR_TEXFMT_YIQ_422, {0x00, 0x55, 0xAA, 0xFF}, {magenta, magenta, magenta, magenta}},
        {GR_TEXFMT_AYIQ_8422, {0x0000, 0x1234, 0x8000, 0xFFFF}, {magenta, magenta, magenta, magenta}},
    };
    FxU32 address = 0;
    for (const Case& c : cases)
    {
        // A 4x1 texture at 1 texel per pixel: texel k at pixel (10 + k, 10).
        FxU8 data[8];
        const bool wide = c.format >= GR_TEXFMT_ARGB_8332;
        for (int k = 0; k < 4; ++k)
        {
            if (wide)
                memcpy(data + 2 * k, &c.raw[k], 2);
            else
                data[k] = (FxU8)c.raw[k];
        }
        LoadTexture(GR_TMU0, address, Info(GR_LOD_4, GR_LOD_4, GR_ASPECT_4x1, c.format), data);
        address += 8;
        std::vector<Probe> probes;
        for (int k = 0; k < 4; ++k)
            probes.push_back({10 + k, 10, c.argb[k]});
        ExpectTexels([] { TexRect(10, 10, 14, 11, 0, 32, 256, 32); }, probes,
                     ("format " + std::to_string(c.format)).c_str());
    }
    // The unsupported formats said so on the console.
    int unsupported = 0;
    for (const std::string& line : ConsoleLines)
        unsupported += line.find("not supported") != std::string::npos;
    EXPECT_EQ(2, unsupported);
}

TEST_F(GlideTexture, PointAndBilinearSamplingWrapOrClampEachAxis)
{
    // A 4x4 intensity texture, texel (i, j) = 20 + 60 i + 7 j; 64 units per texel.
    FxU8 texels[16];
    auto V = [](int i, int j) { return 20 + 60 * i + 7 * j; };
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i)
            texels[j * 4 + i] = (FxU8)V(i, j);
    LoadTexture(GR_TMU0, 0, Info(GR_LOD_4, GR_LOD_4, GR_ASPECT_1x1, GR_TEXFMT_INTENSITY_8), texels);
    auto lerp = [](int a, int b, int f) { return (a * (256 - f) + b * f) >> 8; };
    struct Case
    {
        float u, v; // texel units
        GrTextureFilterMode_t filter;
        GrTextureClampMode_t sClamp, tClamp;
        int expected;
    } cases[] = {
        {0.5f, 0.5f, GR_TEXTUREFILTER_POINT_SAMPLED, GR_TEXTURECLAMP_WRAP, GR_TEXTURECLAMP_WRAP, V(0, 0)},
        {3.99f, 2.5f, GR_TEXTUREFILTER_POINT_SAMPLED, GR_TEXTURECLAMP_WRAP, GR_TEXTURECLAMP_WRAP, V(3, 2)},
        {4.5f, 0.5f, GR_TEXTUREFILTER_POINT_SAMPLED, GR_TEXTURECLAMP_WRAP, GR_TEXTURECLAMP_WRAP, V(0, 0)},
        {4.5f, 0.5f, GR_TEXTUREFILTER_POINT_SAMPLED, GR_TEXTURECLAMP_CLAMP, GR_TEXTURECLAMP_WRAP, V(3, 0)},
        {-0.5f, 1.5f, GR_TEXTUREFILTER_POINT_SAMPLED, GR_TEXTURECLAMP_WRAP, GR_TEXTURECLAMP_CLAMP, V(3, 1)},
        {-0.5f, 1.5f, GR_TEXTUREFILTER_POINT_SAMPLED, GR_TEXTURECLAMP_CLAMP, GR_TEXTURECLAMP_WRAP, V(0, 1)},
        {0.5f, 5.5f, GR_TEXTUREFILTER_POINT_SAMPLED, GR_TEXTURECLAMP_CLAMP, GR_TEXTURECLAMP_WRAP, V(0, 1)},
        {0.5f, 5.5f, GR_TEXTUREFILTER_POINT_SAMPLED, GR_TEXTURECLAMP_WRAP, GR_TEXTURECLAMP_CLAMP, V(0, 3)},
        {-8.5f, -0.5f, GR_TEXTUREFILTER_POINT_SAMPLED, GR_TEXTURECLAMP_WRAP, GR_TEXTURECLAMP_WRAP, V(3, 3)},
        // Bilinear: texel centres exact, weights of 8 bits in between.
        {1.5f, 2.5f, GR_TEXTUREFILTER_BILINEAR, GR_TEXTURECLAMP_WRAP, GR_TEXTURECLAMP_WRAP, V(1, 2)},
        {1.0f, 0.5f, GR_TEXTUREFILTER_BILINEAR, GR_TEXTURECLAMP_WRAP, GR_TEXTURECLAMP_WRAP,
         lerp(V(0, 0), V(1, 0), 128)},
        {1.25f, 1.75f, GR_TEXTUREFILTER_BILINEAR, GR_TEXTURECLAMP_WRAP, GR_TEXTURECLAMP_WRAP,
         lerp(lerp(V(0, 1), V(1, 1), 192), lerp(V(0, 2), V(1, 2), 192), 64)},
        {0.25f, 0.5f, GR_TEXTUREFILTER_BILINEAR, GR_TEXTURECLAMP_WRAP, GR_TEXTURECLAMP_WRAP,
         lerp(V(3, 0), V(0, 0), 192)},
        {0.25f, 0.5f, GR_TEXTUREFILTER_BILINEAR, GR_TEXTURECLAMP_CLAMP, GR_TEXTURECLAMP_WRAP, V(0, 0)},
        {4.0f, 3.75f, GR_TEXTUREFILTER_BILINEAR, GR_TEXTURECLAMP_WRAP, GR_TEXTURECLAMP_CLAMP,
         lerp(V(3, 3), V(0, 3), 128)},
        {4.0f, 3.75f, GR_TEXTUREFILTER_BILINEAR, GR_TEXTURECLAMP_CLAMP, GR_TEXTURECLAMP_WRAP,
         lerp(V(3, 3), V(3, 0), 64)},
    };
    for (const Case& c : cases)
    {
        grTexFilterMode(GR_TMU0, c.filter, c.filter);
        grTexClampMode(GR_TMU0, c.sClamp, c.tClamp);
        const std::string what = "u " + std::to_string(c.u) + " v " + std::to_string(c.v) + " filter " +
                                 std::to_string(c.filter) + " clamp " + std::to_string(c.sClamp) +
                                 std::to_string(c.tClamp);
        ExpectTexels([&] { SampleAt(30, 30, c.u * 64, c.v * 64); }, {{30, 30, Gray(c.expected)}},
                     what.c_str());
    }
}

TEST_F(GlideTexture, TexelsInLanesAreThoseOfTheOnePixelPath)
{
    // A 16x16 texture of scattered texels, bilinear, drawn over perspective quads whose coordinates run
    // past its edges (every lane position meets a wrapped or held neighbour) with each clamp mode. The
    // unit's combine "local" fetches four pixels at a time; the same result through the general texture
    // combine (other x 0 + local) fetches one pixel at a time. The pictures match.
    FxU16 texels[16 * 16];
    for (int k = 0; k < 16 * 16; ++k)
        texels[k] = (FxU16)(k * 40503u >> 3);
    LoadTexture(GR_TMU0, 0, Info(GR_LOD_16, GR_LOD_16, GR_ASPECT_1x1, GR_TEXFMT_ARGB_4444), texels);
    TextureColor();
    grTexFilterMode(GR_TMU0, GR_TEXTUREFILTER_BILINEAR, GR_TEXTUREFILTER_BILINEAR);
    std::vector<FxU16> pictures[2];
    for (int pass = 0; pass < 2; ++pass)
    {
        if (pass)
            grTexCombine(GR_TMU0, GR_COMBINE_FUNCTION_SCALE_OTHER_ADD_LOCAL, GR_COMBINE_FACTOR_ZERO,
                         GR_COMBINE_FUNCTION_SCALE_OTHER_ADD_LOCAL, GR_COMBINE_FACTOR_ZERO, FXFALSE, FXFALSE);
        else
            grTexCombine(GR_TMU0, GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_NONE,
                         GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_NONE, FXFALSE, FXFALSE);
        grBufferClear(0, 0, 0xFFFF);
        const GrTextureClampMode_t modes[2] = {GR_TEXTURECLAMP_WRAP, GR_TEXTURECLAMP_CLAMP};
        for (int k = 0; k < 4; ++k)
        {
            grTexClampMode(GR_TMU0, modes[k & 1], modes[k >> 1]);
            const float x = 10.0f + 125 * (float)k;
            GrVertex a = TexVtx(x, 20, -300, -170, 0.9f), b = TexVtx(x + 117, 31, 700, -40, 0.2f);
            GrVertex c = TexVtx(x + 101, 380, 530, 900, 0.05f), d = TexVtx(x + 3, 366, -90, 610, 0.6f);
            grDrawTriangle(&a, &b, &c);
            grDrawTriangle(&a, &c, &d);
        }
        for (int y = 0; y < 400; ++y)
            for (int x = 0; x < 512; ++x)
                pictures[pass].push_back(Px(x, y));
    }
    EXPECT_TRUE(pictures[0] == pictures[1]);
}

TEST_F(GlideTexture, TextureForAlphaAloneInLanesGivesThePixelsOfTheGeneralPath)
{
    // The colour combine "local" (iterated or constant colour) with the texture feeding the alpha combine
    // alone: texture alpha less local alpha, texture alpha, texture alpha x local alpha, or local alpha.
    // Over overlapping perspective quads of varying colour and alpha, point sampled, bilinear or mipmapped,
    // with or without fog, alpha blend, additive blend, alpha test and chroma key, depth-tested: drawn in
    // lanes, and through the general path with the same colour written as (texture - local) x 0 + local.
    // The pictures match.
    std::vector<FxU16> chain;
    for (int side = 32; side >= 1; side /= 2)
        for (int k = 0; k < side * side; ++k)
            chain.push_back(k % 7 == 3 ? (FxU16)0xF0F0 : (FxU16)((k + side) * 40503u >> 3));
    LoadTexture(GR_TMU0, 0, Info(GR_LOD_32, GR_LOD_1, GR_ASPECT_1x1, GR_TEXFMT_ARGB_4444), chain.data());
    GrFog_t table[GR_FOG_TABLE_SIZE];
    for (int e = 0; e < GR_FOG_TABLE_SIZE; ++e)
        table[e] = (GrFog_t)(e * 3);
    grFogTable(table);
    grFogColorValue(0x406080);
    grConstantColorValue(0x70C06030);
    grDitherMode(GR_DITHER_4x4);
    enum Fetch
    {
        kPoint,
        kBilinear,
        kMipmap
    };
    struct Case
    {
        GrCombineFunction_t acFunction;
        GrCombineFactor_t acFactor;
        GrCombineOther_t acOther;
        GrCombineLocal_t local; // of both combines
        Fetch fetch;
        GrAlphaBlendFnc_t sf, df;
        bool fog, chromakey;
        GrCmpFnc_t alphaTest;
    };
    const GrCombineFunction_t kSub = GR_COMBINE_FUNCTION_SCALE_OTHER_MINUS_LOCAL;
    const GrCombineFunction_t kScale = GR_COMBINE_FUNCTION_SCALE_OTHER;
    const GrCombineFunction_t kLocal = GR_COMBINE_FUNCTION_LOCAL;
    const GrCombineLocal_t kIter = GR_COMBINE_LOCAL_ITERATED, kConst = GR_COMBINE_LOCAL_CONSTANT;
    const GrCombineOther_t kTex = GR_COMBINE_OTHER_TEXTURE;
    const GrCombineFactor_t kOne = GR_COMBINE_FACTOR_ONE, kLocalAlpha = GR_COMBINE_FACTOR_LOCAL_ALPHA;
    const GrAlphaBlendFnc_t kSrcA = GR_BLEND_SRC_ALPHA, kInvA = GR_BLEND_ONE_MINUS_SRC_ALPHA;
    const Case cases[] = {
        {kSub, kOne, kTex, kIter, kBilinear, kSrcA, kInvA, true, false, GR_CMP_GEQUAL},
        {kSub, kOne, kTex, kIter, kPoint, kSrcA, kInvA, false, true, GR_CMP_ALWAYS},
        {kSub, kOne, kTex, kIter, kMipmap, kSrcA, kInvA, true, false, GR_CMP_ALWAYS},
        {kSub, kOne, kTex, kConst, kBilinear, GR_BLEND_ONE, GR_BLEND_ZERO, false, false, GR_CMP_GREATER},
        {kSub, kOne, kTex, kIter, kBilinear, GR_BLEND_ONE, GR_BLEND_ONE, true, true, GR_CMP_ALWAYS},
        {kScale, kOne, kTex, kIter, kPoint, kSrcA, kInvA, true, false, GR_CMP_GEQUAL},
        {kScale, kLocalAlpha, kTex, kIter, kMipmap, kSrcA, kInvA, false, true, GR_CMP_ALWAYS},
        {kLocal, GR_COMBINE_FACTOR_NONE, kTex, kConst, kBilinear, GR_BLEND_ONE, GR_BLEND_ZERO, true, true,
         GR_CMP_ALWAYS},
    };
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> pos(-20.0f, 530.0f), oow(0.02f, 1.0f), st(-900.0f, 900.0f);
    std::uniform_int_distribution<int> colour(0, 255);
    std::vector<GrVertex> v;
    for (int i = 0; i < 3 * 60; ++i)
        v.push_back(TexVtx(pos(rng), pos(rng) * 0.75f, st(rng), st(rng), oow(rng),
                           (FxU32)colour(rng) << 24 | (FxU32)colour(rng) << 16 | (FxU32)colour(rng) << 8 |
                               (FxU32)colour(rng)));
    for (const Case& c : cases)
    {
        grTexFilterMode(GR_TMU0,
                        c.fetch == kPoint ? GR_TEXTUREFILTER_POINT_SAMPLED : GR_TEXTUREFILTER_BILINEAR,
                        c.fetch == kPoint ? GR_TEXTUREFILTER_POINT_SAMPLED : GR_TEXTUREFILTER_BILINEAR);
        grTexMipMapMode(GR_TMU0, c.fetch == kMipmap ? GR_MIPMAP_NEAREST : GR_MIPMAP_DISABLE, FXFALSE);
        grAlphaCombine(c.acFunction, c.acFactor, c.local, c.acOther, FXFALSE);
        grAlphaBlendFunction(c.sf, c.df, GR_BLEND_ONE, GR_BLEND_ZERO);
        grFogMode(c.fog ? GR_FOG_WITH_TABLE : GR_FOG_DISABLE);
        grChromakeyValue(0x00FF00);
        grChromakeyMode(c.chromakey ? GR_CHROMAKEY_ENABLE : GR_CHROMAKEY_DISABLE);
        grAlphaTestFunction(c.alphaTest);
        grAlphaTestReferenceValue(40);
        std::vector<FxU16> pictures[2];
        for (int pass = 0; pass < 2; ++pass)
        {
            grColorCombine(pass ? GR_COMBINE_FUNCTION_SCALE_OTHER_MINUS_LOCAL_ADD_LOCAL : kLocal,
                           GR_COMBINE_FACTOR_ZERO, c.local, kTex, FXFALSE);
            WBuffer(GR_CMP_LEQUAL);
            grBufferClear(0xFF102030, 0, 0xFFFF);
            for (size_t i = 0; i < v.size(); i += 3)
                grDrawTriangle(&v[i], &v[i + 1], &v[i + 2]);
            for (int y = 0; y < 400; ++y)
                for (int x = 0; x < 512; ++x)
                    pictures[pass].push_back(Px(x, y));
        }
        EXPECT_TRUE(pictures[0] == pictures[1]) << "case " << &c - cases;
    }
    grFogMode(GR_FOG_DISABLE);
    grChromakeyMode(GR_CHROMAKEY_DISABLE);
    grAlphaTestFunction(GR_CMP_ALWAYS);
}

TEST_F(GlideTexture, ASplitChainReadAlikeGivesThePixelsOfItsUnitsReadApart)
{
    // A 32x32 chain split over the units (even levels on one, odd ones on the other, both ways round),
    // bilinear, blended by the LOD fraction or its complement, over receding quads whose coordinates run
    // past the edges, with each clamp mode and several biases. Both units reading one coordinate set take
    // the level of detail once for both; with unit 1 told to read its own (equal) coordinates each unit
    // takes its own. The pictures match.
    std::vector<FxU16> chain;
    for (int side = 32; side >= 1; side /= 2)
        for (int k = 0; k < side * side; ++k)
            chain.push_back((FxU16)((k + side) * 40503u >> 3));
    const GrTexInfo info = Info(GR_LOD_32, GR_LOD_1, GR_ASPECT_1x1, GR_TEXFMT_ARGB_4444);
    TextureColor();
    const GrTextureClampMode_t modes[2] = {GR_TEXTURECLAMP_WRAP, GR_TEXTURECLAMP_CLAMP};
    std::vector<FxU16> pictures[2];
    for (int pass = 0; pass < 2; ++pass)
    {
        grHints(GR_HINT_STWHINT, pass ? GR_STWHINT_ST_DIFF_TMU1 : 0);
        grBufferClear(0, 0, 0xFFFF);
        for (int k = 0; k < 8; ++k)
        {
            const FxU32 masks[2] = {GR_MIPMAPLEVELMASK_EVEN, GR_MIPMAPLEVELMASK_ODD};
            for (GrChipID_t tmu = 0; tmu < 2; ++tmu)
            {
                LoadTexture(tmu, 0, info, chain.data(), masks[tmu ^ (k & 1)]);
                grTexFilterMode(tmu, GR_TEXTUREFILTER_BILINEAR, GR_TEXTUREFILTER_BILINEAR);
                grTexMipMapMode(tmu, GR_MIPMAP_NEAREST, FXTRUE);
                grTexClampMode(tmu, modes[k >> 1 & 1], modes[k >> 2]);
                grTexLodBiasValue(tmu, -1.5f + 0.4f * (float)k);
            }
            const int bOneMinus = k % 3 == 1;
            grTexCombine(GR_TMU0, GR_COMBINE_FUNCTION_BLEND, GR_COMBINE_FACTOR_LOD_FRACTION,
                         GR_COMBINE_FUNCTION_BLEND, GR_COMBINE_FACTOR_LOD_FRACTION, FXFALSE, FXFALSE);
            if (bOneMinus)
                grTexCombine(GR_TMU0, GR_COMBINE_FUNCTION_BLEND, GR_COMBINE_FACTOR_ONE_MINUS_LOD_FRACTION,
                             GR_COMBINE_FUNCTION_BLEND, GR_COMBINE_FACTOR_ONE_MINUS_LOD_FRACTION, FXFALSE,
                             FXFALSE);
            const float x = 4.0f + 63 * (float)k;
            GrVertex a = TexVtx(x, 10, -70, -40, 0.9f), b = TexVtx(x + 58, 14, 90, -30, 0.5f);
            GrVertex c = TexVtx(x + 50, 390, 400, 2600, 0.004f), d = TexVtx(x + 2, 385, -300, 2500, 0.01f);
            grDrawTriangle(&a, &b, &c);
            grDrawTriangle(&a, &c, &d);
        }
        for (int y = 0; y < 400; ++y)
            for (int x = 0; x < 512; ++x)
                pictures[pass].push_back(Px(x, y));
    }
    grHints(GR_HINT_STWHINT, 0);
    EXPECT_TRUE(pictures[0] == pictures[1]);
}

// Length in 256 units per pixel whose level of detail is lod on the board's log2 scale: the squared
// footprint's exponent and mantissa give 2 lod, a little above the exact fraction.
double FootprintForLod(double lod)
{
    const double twice = 2 * lod, e = std::floor(twice);
    return std::sqrt((1.0 + (twice - e) + 1e-5) * std::ldexp(1.0, (int)e));
}

// An 8x8 chain (levels 5 to 8) drawn on a 16x16 square at `footprint` units per pixel.
void DrawAtFootprint(double footprint)
{
    const float span = (float)(16 * footprint);
    GlideBoardTest::TexRect(40, 40, 56, 56, 0, 0, span, span);
}

TEST_F(GlideTexture, MipLevelsFollowTheLevelOfDetail)
{
    // Each level one colour: 8x8 red, 4x4 green, 2x2 blue, 1x1 yellow.
    const FxU16 colours[4] = {0xF800, 0x07E0, 0x001F, 0xFFE0};
    std::vector<FxU16> chain;
    for (int level = 0, side = 8; level < 4; ++level, side /= 2)
        chain.insert(chain.end(), side * side, colours[level]);
    LoadTexture(GR_TMU0, 0, Info(GR_LOD_8, GR_LOD_1, GR_ASPECT_1x1, GR_TEXFMT_RGB_565), chain.data());
    TextureColor();
    struct Case
    {
        double lod;
        float bias;
        GrMipMapMode_t mode;
        int level; // 0 = the 8x8 level
    } cases[] = {
        {5, 0, GR_MIPMAP_NEAREST, 0},     {6, 0, GR_MIPMAP_NEAREST, 1},        {7, 0, GR_MIPMAP_NEAREST, 2},
        {8, 0, GR_MIPMAP_NEAREST, 3},     {10, 0, GR_MIPMAP_NEAREST, 3},       {3, 0, GR_MIPMAP_NEAREST, 0},
        {6.25, 0, GR_MIPMAP_NEAREST, 1},  {6.75, 0, GR_MIPMAP_NEAREST, 2},     {6, 1, GR_MIPMAP_NEAREST, 2},
        {6, -0.8f, GR_MIPMAP_NEAREST, 0}, {6.75, -0.5f, GR_MIPMAP_NEAREST, 1}, {8, 0, GR_MIPMAP_DISABLE, 0},
    };
    for (const Case& c : cases)
    {
        grTexMipMapMode(GR_TMU0, c.mode, FXFALSE);
        grTexLodBiasValue(GR_TMU0, c.bias);
        grBufferClear(0, 0, 0xFFFF);
        DrawAtFootprint(FootprintForLod(c.lod));
        for (int y = 41; y < 56; y += 7)
            for (int x = 41; x < 56; x += 7)
                ASSERT_EQ(colours[c.level], Px(x, y))
                    << "lod " << c.lod << " bias " << c.bias << " mode " << c.mode << " at " << x << "," << y;
    }
}

TEST_F(GlideTexture, AChainSplitOverTwoUnitsBlendsItsLevelsByTheLodFraction)
{
    // Intensity per level: 8x8 (odd code 5) 40, 4x4 (6) 100, 2x2 (7) 200, 1x1 (8) 250.
    const int values[4] = {40, 100, 200, 250};
    std::vector<FxU8> chain;
    for (int level = 0, side = 8; level < 4; ++level, side /= 2)
        chain.insert(chain.end(), side * side, (FxU8)values[level]);
    const GrTexInfo info = Info(GR_LOD_8, GR_LOD_1, GR_ASPECT_1x1, GR_TEXFMT_INTENSITY_8);
    struct Layout
    {
        FxU32 unit0Mask, unit1Mask;
        GrCombineFactor_t factor;
    } layouts[] = {
        {GR_MIPMAPLEVELMASK_EVEN, GR_MIPMAPLEVELMASK_ODD, GR_COMBINE_FACTOR_LOD_FRACTION},
        {GR_MIPMAPLEVELMASK_ODD, GR_MIPMAPLEVELMASK_EVEN, GR_COMBINE_FACTOR_ONE_MINUS_LOD_FRACTION},
    };
    struct Case
    {
        double lod;
        int expected; // 8-bit weights: the odd level's weight f (or 255 - f) scales by (w + (w >> 7)) / 256
    } cases[] = {
        {6.25, 125}, {6.75, 175}, {7.25, 212}, {5.25, 55}, {4, 40}, {9, 250}, {6, 100}, {7, 200},
    };
    for (const Layout& l : layouts)
    {
        LoadTexture(GR_TMU0, 0x1000, info, chain.data(), l.unit0Mask);
        LoadTexture(GR_TMU1, 0x2000, info, chain.data(), l.unit1Mask);
        for (GrChipID_t tmu : {GR_TMU0, GR_TMU1})
        {
            grTexMipMapMode(tmu, GR_MIPMAP_NEAREST, FXTRUE);
            grTexFilterMode(tmu, GR_TEXTUREFILTER_BILINEAR, GR_TEXTUREFILTER_BILINEAR);
        }
        grTexCombine(GR_TMU0, GR_COMBINE_FUNCTION_BLEND, l.factor, GR_COMBINE_FUNCTION_BLEND, l.factor,
                     FXFALSE, FXFALSE);
        for (const Case& c : cases)
            ExpectTexels(
                [&] { DrawAtFootprint(FootprintForLod(c.lod)); }, {{48, 48, Gray(c.expected)}},
                ("split lod " + std::to_string(c.lod) + " unit 0 mask " + std::to_string(l.unit0Mask))
                    .c_str());
    }
}

TEST_F(GlideTexture, PerspectiveCoordinatesMatchTheProjectedTexel)
{
    // 16x16 texels of distinct 565 colours, point sampled: each pixel shows the texel its centre maps to.
    std::vector<FxU16> texels(256);
    for (int j = 0; j < 16; ++j)
        for (int i = 0; i < 16; ++i)
            texels[j * 16 + i] = (FxU16)((i * 2) << 11 | (j * 4) << 5 | ((i + j) & 31));
    LoadTexture(GR_TMU0, 0, Info(GR_LOD_16, GR_LOD_16, GR_ASPECT_1x1, GR_TEXFMT_RGB_565), texels.data());
    TextureColor();
    // A floor receding from near (oow 1) to far (oow 0.1), the texture repeating three times over it.
    GrVertex v[3] = {TexVtx(20, 10, 0, 0, 1.0f), TexVtx(300, 10, 768, 0, 1.0f),
                     TexVtx(200, 190, 768, 768, 0.1f)};
    grDrawTriangle(&v[0], &v[1], &v[2]);
    int checked = 0;
    for (int y = 10; y < 190; ++y)
        for (int x = 20; x < 300; ++x)
        {
            // Barycentric weights of the pixel centre, then s = (s/w) / (1/w) per the plane interpolation.
            const double px = x + 0.5, py = y + 0.5;
            const double d = (v[1].y - v[2].y) * (v[0].x - v[2].x) + (v[2].x - v[1].x) * (v[0].y - v[2].y);
            const double l0 = ((v[1].y - v[2].y) * (px - v[2].x) + (v[2].x - v[1].x) * (py - v[2].y)) / d;
            const double l1 = ((v[2].y - v[0].y) * (px - v[2].x) + (v[0].x - v[2].x) * (py - v[2].y)) / d;
            const double l2 = 1 - l0 - l1;
            if (l0 < 0.01 || l1 < 0.01 || l2 < 0.01)
                continue;
            auto at = [&](double a, double b, double c) { return l0 * a + l1 * b + l2 * c; };
            const double oow = at(v[0].oow, v[1].oow, v[2].oow);
            const double u = at(v[0].tmuvtx[0].sow, v[1].tmuvtx[0].sow, v[2].tmuvtx[0].sow) / oow / 16;
            const double t = at(v[0].tmuvtx[0].tow, v[1].tmuvtx[0].tow, v[2].tmuvtx[0].tow) / oow / 16;
            if (std::fabs(u - std::round(u)) < 0.02 || std::fabs(t - std::round(t)) < 0.02)
                continue; // too close to a texel edge to call
            const int i = (int)std::floor(u) & 15, j = (int)std::floor(t) & 15;
            ASSERT_EQ(texels[j * 16 + i], Px(x, y))
                << "pixel " << x << "," << y << " texel " << u << "," << t;
            ++checked;
        }
    EXPECT_GT(checked, 15000);
}

TEST_F(GlideTexture, TwoUnitsCombineThroughTheTextureCombine)
{
    // Unit 0: a=0x88 r=0xFF g=0x88 b=0x44; unit 1 (two texels, 128 units each): a=0x44 r=0x44 g=0x88 b=0
    // and a=0xFF r=0 g=0 b=0xFF.
    const FxU16 t0 = 0x8F84, t1[2] = {0x4480, 0xF00F};
    LoadTexture(GR_TMU0, 0, Info(GR_LOD_1, GR_LOD_1, GR_ASPECT_1x1, GR_TEXFMT_ARGB_4444), &t0);
    LoadTexture(GR_TMU1, 0, Info(GR_LOD_2, GR_LOD_2, GR_ASPECT_2x1, GR_TEXFMT_ARGB_4444), t1);
    struct Case
    {
        GrCombineFunction_t rgbFunction;
        GrCombineFactor_t rgbFactor;
        GrCombineFunction_t alphaFunction;
        GrCombineFactor_t alphaFactor;
        FxU32 expected;
    } cases[] = {
        {GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_NONE, GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_NONE,
         0x88FF8844},
        // Pass unit 1 through.
        {GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_ONE, GR_COMBINE_FUNCTION_SCALE_OTHER,
         GR_COMBINE_FACTOR_ONE, 0x44448800},
        // Product of the colours, sum of the alphas.
        {GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_LOCAL, GR_COMBINE_FUNCTION_SCALE_OTHER_ADD_LOCAL,
         GR_COMBINE_FACTOR_ONE, 0xCC444800},
        // Other minus local, clamped at zero; alpha local alpha scaled by other alpha.
        {GR_COMBINE_FUNCTION_SCALE_OTHER_MINUS_LOCAL, GR_COMBINE_FACTOR_ONE, GR_COMBINE_FUNCTION_SCALE_OTHER,
         GR_COMBINE_FACTOR_LOCAL_ALPHA, 0x24000000},
    };
    for (const Case& c : cases)
    {
        grTexCombine(GR_TMU0, c.rgbFunction, c.rgbFactor, c.alphaFunction, c.alphaFactor, FXFALSE, FXFALSE);
        ExpectTexels([] { SampleAt(20, 20, 64, 64); }, {{20, 20, c.expected}},
                     ("texture combine " + std::to_string(c.rgbFunction)).c_str());
    }

    // The hint gives unit 1 its own coordinates: tmuvtx[1] picks unit 1's second texel.
    grTexCombine(GR_TMU0, GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_ONE,
                 GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_ONE, FXFALSE, FXFALSE);
    auto draw = []
    {
        GrVertex v[4] = {TexVtx(20, 20, 64, 64), TexVtx(21, 20, 64, 64), TexVtx(21, 21, 64, 64),
                         TexVtx(20, 21, 64, 64)};
        for (GrVertex& x : v)
            x.tmuvtx[1].sow = 192;
        grDrawTriangle(&v[0], &v[1], &v[2]);
        grDrawTriangle(&v[0], &v[2], &v[3]);
    };
    ExpectTexels(draw, {{20, 20, 0x44448800}}, "unit 1 on unit 0's coordinates");
    grHints(GR_HINT_STWHINT, GR_STWHINT_ST_DIFF_TMU1);
    ExpectTexels(draw, {{20, 20, 0xFF0000FF}}, "unit 1 on its own coordinates");
    grHints(GR_HINT_STWHINT, 0);
    ExpectTexels(draw, {{20, 20, 0x44448800}}, "hint cleared");
}

TEST_F(GlideTexture, DetailControlBlendsTheUnitsByItsAmount)
{
    // The tyre blur: unit 0 blends its texel towards unit 1's by the detail factor, capped at the amount.
    const FxU16 sharp = 0xF000, blurred = 0xF0F0; // opaque black, opaque green
    LoadTexture(GR_TMU0, 0, Info(GR_LOD_1, GR_LOD_1, GR_ASPECT_1x1, GR_TEXFMT_ARGB_4444), &sharp);
    LoadTexture(GR_TMU1, 0, Info(GR_LOD_1, GR_LOD_1, GR_ASPECT_1x1, GR_TEXFMT_ARGB_4444), &blurred);
    grTexCombine(GR_TMU0, GR_COMBINE_FUNCTION_BLEND, GR_COMBINE_FACTOR_DETAIL_FACTOR,
                 GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_ONE, FXFALSE, FXFALSE);
    struct Case
    {
        float amount;
        int green;
    } cases[] = {{0.0f, 0}, {0.5f, 0xFF * 129 >> 8}, {0.25f, 0xFF * 64 >> 8}, {1.0f, 0xFF}};
    for (const Case& c : cases)
    {
        grTexDetailControl(GR_TMU0, 31, 7, c.amount);
        ExpectTexels([] { SampleAt(20, 20, 128, 128); }, {{20, 20, 0xFF000000u | (FxU32)c.green << 8}},
                     ("blur " + std::to_string(c.amount)).c_str());
    }
    // The engine's default control (bias 0, scale 0) gives no detail on a minified texture.
    grTexDetailControl(GR_TMU0, 0, 0, 1.0f);
    ExpectTexels([] { TexRect(20, 20, 21, 21, 0, 0, 1024, 1024); }, {{20, 20, 0xFF000000}},
                 "default control");
}

TEST_F(GlideTexture, TextureAlphaControlsTheLocalColour)
{
    // Texel 0 alpha clear, texel 1 alpha set; the colour combine shows its local colour.
    const FxU16 texels[2] = {0x7C00, 0xFC00};
    LoadTexture(GR_TMU0, 0, Info(GR_LOD_2, GR_LOD_2, GR_ASPECT_2x1, GR_TEXFMT_ARGB_1555), texels);
    grColorCombine(GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_NONE, GR_COMBINE_LOCAL_ITERATED,
                   GR_COMBINE_OTHER_TEXTURE, FXFALSE);
    grConstantColorValue(0xFF0000FF);
    auto draw = []
    {
        GrVertex a = TexVtx(10, 10, 0, 64, 1, 0xFF00FF00), b = TexVtx(12, 10, 256, 64, 1, 0xFF00FF00);
        GrVertex c = TexVtx(12, 11, 256, 64, 1, 0xFF00FF00), d = TexVtx(10, 11, 0, 64, 1, 0xFF00FF00);
        grDrawTriangle(&a, &b, &c);
        grDrawTriangle(&a, &c, &d);
    };
    draw();
    EXPECT_EQ(0x07E0, Px(10, 10));
    EXPECT_EQ(0x07E0, Px(11, 10));
    grAlphaControlsITRGBLighting(FXTRUE);
    draw();
    EXPECT_EQ(0x07E0, Px(10, 10)); // alpha bit clear: iterated
    EXPECT_EQ(0x001F, Px(11, 10)); // alpha bit set: constant
}

TEST_F(GlideTexture, MemoryAddressesAndSizes)
{
    EXPECT_EQ(0u, grTexMinAddress(GR_TMU0));
    EXPECT_EQ(4u << 20, grTexMaxAddress(GR_TMU0));
    EXPECT_EQ(4u << 20, grTexMaxAddress(GR_TMU1));
    struct Case
    {
        GrTexInfo info;
        FxU32 evenOdd, bytes;
    } cases[] = {
        {Info(GR_LOD_256, GR_LOD_1, GR_ASPECT_1x1, GR_TEXFMT_RGB_565), GR_MIPMAPLEVELMASK_BOTH, 2 * 87381},
        {Info(GR_LOD_256, GR_LOD_256, GR_ASPECT_1x1, GR_TEXFMT_P_8), GR_MIPMAPLEVELMASK_BOTH, 65536},
        {Info(GR_LOD_256, GR_LOD_8, GR_ASPECT_8x1, GR_TEXFMT_INTENSITY_8), GR_MIPMAPLEVELMASK_BOTH, 10920},
        {Info(GR_LOD_256, GR_LOD_8, GR_ASPECT_8x1, GR_TEXFMT_INTENSITY_8), GR_MIPMAPLEVELMASK_EVEN, 8736},
        {Info(GR_LOD_256, GR_LOD_8, GR_ASPECT_8x1, GR_TEXFMT_INTENSITY_8), GR_MIPMAPLEVELMASK_ODD, 2184},
        {Info(GR_LOD_8, GR_LOD_1, GR_ASPECT_1x8, GR_TEXFMT_ALPHA_8), GR_MIPMAPLEVELMASK_BOTH, 15},
        {Info(GR_LOD_2, GR_LOD_1, GR_ASPECT_2x1, GR_TEXFMT_ARGB_1555), GR_MIPMAPLEVELMASK_BOTH, 6},
        {Info(GR_LOD_8, GR_LOD_16, GR_ASPECT_1x1, GR_TEXFMT_RGB_565), GR_MIPMAPLEVELMASK_BOTH, 0},
    };
    for (Case& c : cases)
        EXPECT_EQ(c.bytes, grTexTextureMemRequired(c.evenOdd, &c.info))
            << "lod " << c.info.largeLod << ".." << c.info.smallLod << " aspect " << c.info.aspectRatio
            << " mask " << c.evenOdd;

    // A board with one 2 MB unit.
    GrHwConfiguration hw;
    glidesim_DefaultHardware(&hw);
    hw.SSTs[0].sstBoard.VoodooConfig.nTexelfx = 1;
    hw.SSTs[0].sstBoard.VoodooConfig.tmuConfig[0].tmuRam = 2;
    glidesim_SetHardware(&hw);
    EXPECT_EQ(2u << 20, grTexMaxAddress(GR_TMU0));
    EXPECT_EQ(0u, grTexMaxAddress(GR_TMU1));
}

TEST_F(GlideTexture, DownloadsReplaceWhatIsDrawnAndStayInsideMemory)
{
    FxU8 texels[4] = {10, 20, 30, 40};
    const GrTexInfo info = Info(GR_LOD_4, GR_LOD_4, GR_ASPECT_4x1, GR_TEXFMT_P_8);
    FxU32 palette[256] = {};
    for (int i = 0; i < 256; ++i)
        palette[i] = 0xFF000000u | (FxU32)i << 8;
    grTexDownloadTable(GR_TMU0, GR_TEXTABLE_PALETTE, palette);
    LoadTexture(GR_TMU0, 0x100, info, texels);
    auto draw = [] { TexRect(10, 10, 14, 11, 0, 32, 256, 32); };
    ExpectTexels(draw, {{12, 10, 0xFF001E00}}, "first download");

    // New texels over the same bytes, then a new palette.
    texels[2] = 77;
    GrTexInfo again = info;
    again.data = texels;
    grTexDownloadMipMap(GR_TMU0, 0x100, GR_MIPMAPLEVELMASK_BOTH, &again);
    ExpectTexels(draw, {{12, 10, 0xFF004D00}}, "second download");
    palette[77] = 0x00ABCDEF;
    grTexDownloadTable(GR_TMU0, GR_TEXTABLE_PALETTE, palette);
    ExpectTexels(draw, {{12, 10, 0xFFABCDEF}}, "new palette");

    // A download that would pass the end of memory stores nothing; sourcing past the end samples white.
    const FxU32 end = grTexMaxAddress(GR_TMU0);
    again.data = texels;
    grTexDownloadMipMap(GR_TMU0, end - 2, GR_MIPMAPLEVELMASK_BOTH, &again);
    grTexSource(GR_TMU0, end - 2, GR_MIPMAPLEVELMASK_BOTH, &again);
    ExpectTexels(draw, {{12, 10, 0xFFFFFFFF}}, "past the end");
    ASSERT_EQ(2u, ConsoleLines.size());
    EXPECT_NE(std::string::npos, ConsoleLines[0].find("past the end"));
    EXPECT_NE(std::string::npos, ConsoleLines[1].find("outside"));
}

// The game switches palettes between the triangles of a frame: each triangle keeps the palette it was drawn
// with, whether drawn at once or queued for drawing threads (enough of them for the workers to draw some
// behind the caller), a palette seen before brings its colours back, and downloading the palette in use
// again changes nothing.
TEST_F(GlideTexture, EachTriangleKeepsThePaletteItWasDrawnWith)
{
    const FxU8 texels[4] = {7, 7, 7, 7};
    const FxU32 colours[3] = {0xFFF80000, 0xFF00FC00, 0xFF0000F8};
    const FxU16 expected[3] = {0xF800, 0x07E0, 0x001F};
    grDitherMode(GR_DITHER_DISABLE);
    TextureColor();
    for (int threads : {1, 3})
    {
        glidesim_SetDrawThreads(threads);
        grBufferClear(0, 0, 0xFFFF);
        LoadTexture(GR_TMU0, 0, Info(GR_LOD_4, GR_LOD_4, GR_ASPECT_4x1, GR_TEXFMT_P_8), texels);
        for (int k = 0; k < 8; ++k)
        {
            FxU32 palette[256] = {};
            palette[7] = colours[k % 3];
            grTexDownloadTable(GR_TMU0, GR_TEXTABLE_PALETTE, palette);
            grTexDownloadTable(GR_TMU0, GR_TEXTABLE_PALETTE, palette);
            for (int row = 0; row < 32; ++row)
                TexRect((float)(k * 8), (float)(10 + row), (float)(k * 8 + 8), (float)(11 + row), 0, 0, 256,
                        0);
        }
        for (int k = 0; k < 8; ++k)
            for (int row : {0, 31})
                EXPECT_EQ(expected[k % 3], Px(k * 8 + 4, 10 + row))
                    << "rectangle " << k << ", row " << row << ", " << threads << " threads";
    }
    glidesim_SetDrawThreads(1);
}

TEST_F(GlideTexture, StateSaveAndRestoreAndTheHelperCombines)
{
    const FxU16 texel = 0xF800;
    LoadTexture(GR_TMU0, 0, Info(GR_LOD_1, GR_LOD_1, GR_ASPECT_1x1, GR_TEXFMT_RGB_565), &texel);
    TextureColor();
    GrState saved;
    grGlideGetState(&saved);

    // The console's lock set-up: iterated colour, texture combine zero.
    guColorCombineFunction(GR_COLORCOMBINE_ITRGB);
    guTexCombineFunction(GR_TMU0, GR_TEXTURECOMBINE_ZERO);
    grClipWindow(0, 0, 10, 10);
    Rect(20, 20, 21, 21, 1.0f, 0xFF00FF00);
    EXPECT_EQ(0, Px(20, 20)); // outside the clip window
    Rect(5, 5, 6, 6, 1.0f, 0xFF00FF00);
    EXPECT_EQ(0x07E0, Px(5, 5));
    guColorCombineFunction(GR_COLORCOMBINE_DECAL_TEXTURE);
    Rect(6, 6, 7, 7);
    EXPECT_EQ(0, Px(6, 6)); // the texture combine gives zero

    grGlideSetState(&saved);
    TexRect(20, 20, 21, 21, 128, 128, 128, 128);
    EXPECT_EQ(0xF800, Px(20, 20));
}

} // namespace
