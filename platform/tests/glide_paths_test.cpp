// Tests that the software 3D board's fast pixel code draws the same pixels as its simple path.
//
// The software 3D board's fast pixel code against its simple per-pixel path: a table of triangles drawn
// under every colour and alpha combine, blend, fog, alpha test, chroma key, depth and dither mode, untextured
// and through every texture set-up (formats, filters, clamps, mip levels, a chain split over both units, the
// second unit alone or combined with the first), gives the same colour and depth words on every path.
#include "platform/tests/glide_fixture.h"

#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace
{

struct PathCombine
{
    const char* name;
    int ccFunction, ccFactor, ccLocal, ccOther, ccInvert;
    int acFunction, acFactor, acLocal, acOther, acInvert;
    int bAlphaItrgb;
};

enum
{
    IT = GR_COMBINE_LOCAL_ITERATED,
    CO = GR_COMBINE_LOCAL_CONSTANT,
    OIT = GR_COMBINE_OTHER_ITERATED,
    OTX = GR_COMBINE_OTHER_TEXTURE,
    OCO = GR_COMBINE_OTHER_CONSTANT,
};

// clang-format off
// The combines the game draws with and the shapes each fast span takes, then their neighbours.
const PathCombine kPathCombines[] = {
    // name                         colour: function, factor, local, other, invert   alpha: the same  itrgb
    {"gouraud",                     1, 0, IT, OCO, 0,                                 1, 0, IT, OCO, 0, 0},
    {"flat",                        1, 0, CO, OCO, 0,                                 1, 0, CO, OCO, 0, 0},
    {"iterated other",              3, 8, IT, OIT, 0,                                 3, 8, IT, OIT, 0, 0},
    {"mesh default",                5, 1, IT, OTX, 0,                                 3, 8, IT, OTX, 0, 0},
    {"mesh effects level",          5, 1, IT, OTX, 0,                                 3, 4, IT, OCO, 0, 0},
    {"mesh alpha-lit",              5, 1, IT, OTX, 0,                                 0, 8, IT, OTX, 1, 0},
    {"texture",                     3, 8, CO, OTX, 0,                                 3, 8, CO, OTX, 0, 0},
    {"texture x iterated",          3, 1, IT, OTX, 0,                                 3, 1, IT, OTX, 0, 0},
    {"texture x constant",          3, 1, CO, OTX, 0,                                 3, 3, CO, OTX, 0, 0},
    {"texture + iterated",          4, 8, IT, OTX, 0,                                 3, 8, IT, OTX, 0, 0},
    {"shadow",                      1, 8, IT, OTX, 0,                                 6, 8, IT, OTX, 0, 0},
    {"constant x iterated",         5, 1, IT, OCO, 0,                                 3, 8, IT, OCO, 0, 0},
    {"constant x iterated, local a",5, 1, IT, OCO, 0,                                 1, 0, IT, OCO, 0, 0},
    {"constant x iterated, plain",  3, 1, IT, OCO, 0,                                 1, 0, IT, OCO, 0, 0},
    {"constant + iterated",         4, 8, IT, OCO, 0,                                 1, 0, CO, OCO, 0, 0},
    {"constant",                    3, 8, IT, OCO, 0,                                 0, 0, IT, OCO, 1, 0},
    {"alpha from texture alone",    1, 0, IT, OTX, 0,                                 3, 1, IT, OTX, 0, 0},
    {"alpha-controlled lighting",   5, 1, IT, OTX, 0,                                 3, 8, IT, OTX, 0, 1},
    {"inverted colour",             3, 8, IT, OTX, 1,                                 3, 8, IT, OTX, 1, 0},
    {"blend by texture alpha",      7, 4, IT, OTX, 0,                                 7, 4, IT, OTX, 0, 0},
    {"local alpha added",           8, 3, CO, OTX, 0,                                 2, 0, IT, OTX, 0, 0},
    {"minus local",                 9, 10, IT, OTX, 0,                                16, 11, CO, OIT, 0, 0},
    {"other alpha factor",          3, 2, IT, OTX, 0,                                 5, 2, IT, OTX, 0, 0},
    {"one minus local",             6, 9, IT, OIT, 0,                                 6, 12, IT, OTX, 0, 0},
    {"zero inverted",               0, 0, IT, OIT, 1,                                 3, 13, IT, OTX, 0, 0},
};

struct PathPixel
{
    const char* name;
    int blendSrc, blendDst, fog, alphaTest, alphaRef, chromakey, depthMode, depthFunction, depthMask, bias,
        dither, colorMask;
};
const PathPixel kPathPixels[] = {
    // name                   blend src, dst  fog  test ref  key depth mode, function, mask, bias  dither  mask
    {"opaque",                4, 0,           0,   7,   0,   0,  2, 3, 1, 0,                        2,      1},
    {"opaque, greater",       4, 0,           0,   7,   0,   0,  2, 4, 1, 0,                        2,      1},
    {"translucent",           1, 5,           1,   6,   1,   0,  2, 3, 0, 5,                        2,      1},
    {"one-bit alpha",         1, 5,           0,   6,   250, 0,  2, 3, 1, 0,                        1,      1},
    {"fogged, test below",    4, 0,           1,   1,   128, 0,  2, 3, 1, 0,                        1,      1},
    {"additive",              4, 4,           1,   7,   0,   0,  2, 3, 0, 0,                        2,      1},
    {"modulate",              2, 0,           0,   7,   0,   0,  2, 1, 1, 0,                        0,      1},
    {"saturate and colour",   7, 15,          1,   4,   0,   0,  2, 3, 1, -20,                      2,      1},
    {"source colour",         6, 2,           1,   7,   0,   0,  2, 5, 1, 0,                        2,      1},
    {"keyed",                 1, 5,           1,   7,   0,   1,  2, 3, 1, 0,                        2,      1},
    {"no depth buffer",       4, 0,           0,   7,   0,   0,  0, 3, 1, 0,                        0,      1},
    {"depth only",            1, 5,           1,   7,   0,   0,  2, 3, 1, 0,                        2,      0},
    {"greater, biased",       1, 5,           0,   5,   64,  0,  2, 4, 1, 300,                      2,      1},
    {"greater than a quarter",1, 5,           1,   4,   64,  0,  2, 3, 1, 0,                        2,      1},
    {"always, equal test",    1, 5,           1,   2,   255, 0,  2, 7, 0, 0,                        1,      1},
    {"gequal, biased down",   4, 0,           1,   7,   0,   0,  2, 6, 1, -300,                     2,      1},
};
// clang-format on

// Texture set-ups: how the units are loaded, filtered and combined.
enum PathTexture
{
    TEX_BILINEAR_WRAP,  // unit 0, one level, bilinear, wrapping, each texture format in turn
    TEX_POINT_CLAMP,    // unit 0, one level, point sampled, clamped
    TEX_PALETTE_MIXED,  // unit 0, paletted, bilinear, wrapping along t only
    TEX_MIPMAP_NEAREST, // unit 0, a whole chain, the nearest level, bilinear
    TEX_MIPMAP_BLEND,   // unit 0, a whole chain, blended levels on one unit
    TEX_POINT_MIN,      // unit 0, a whole chain, point sampled when minified, bilinear when magnified
    TEX_SPLIT_CHAIN,    // even levels on unit 0, odd ones on unit 1, blended by the LOD fraction
    TEX_SPLIT_ODD,      // odd levels on unit 0, even ones on unit 1
    TEX_UNIT1_ALONE,    // unit 1's texel passed through unit 0
    TEX_TWO_UNITS,      // unit 1 on its own coordinates, combined with unit 0's texel
    TEX_DETAIL,         // unit 0's combine scaled by the detail factor and the LOD fraction
    TEX_SPRITE, // unit 0, a clear texture but for a blot in its middle, clamped (or wrapping): shadows
    TEX_PUFF,   // unit 0, a glow over most of the texture, clear towards its sides, clamped: smoke
    TEX_COUNT,
};

const int kFormats[] = {GR_TEXFMT_RGB_565,
                        GR_TEXFMT_ARGB_4444,
                        GR_TEXFMT_ARGB_1555,
                        GR_TEXFMT_RGB_332,
                        GR_TEXFMT_ALPHA_8,
                        GR_TEXFMT_INTENSITY_8,
                        GR_TEXFMT_P_8,
                        GR_TEXFMT_ALPHA_INTENSITY_44,
                        GR_TEXFMT_ARGB_8332,
                        GR_TEXFMT_AP_88,
                        GR_TEXFMT_ALPHA_INTENSITY_88,
                        GR_TEXFMT_YIQ_422};

class GlidePaths : public GlideBoardTest
{
  public:
    void SetUp() override
    {
        GlideBoardTest::SetUp();
        GlideWaits_t waits = {};
        waits.pfnConsole = [](const char*) {}; // the unsupported format's line
        glidesim_SetWaits(&waits);
    }

    // A chain of side 64 (aspect given) with every level's texels of its own pattern, in format.
    static std::vector<FxU8> Chain(int format, int aspect, int seed)
    {
        std::vector<FxU8> bytes;
        const int wide = format >= GR_TEXFMT_ARGB_8332;
        std::mt19937 rng((unsigned)seed);
        for (int longer = 64, level = 0; longer >= 1; longer /= 2, ++level)
        {
            const int shift = aspect < GR_ASPECT_1x1 ? GR_ASPECT_1x1 - aspect : aspect - GR_ASPECT_1x1;
            const int shorter = std::max(1, longer >> shift);
            const int w = aspect <= GR_ASPECT_1x1 ? longer : shorter,
                      h = aspect <= GR_ASPECT_1x1 ? shorter : longer;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                {
                    // Checks, ramps and noise; every fourth texel of the keyed colour, some fully clear.
                    unsigned v =
                        (unsigned)(((x >> 2) ^ (y >> 1)) * 0x9E37 + x * 0x111 + y * 0x717 + level * 0x2345);
                    if (rng() % 7 == 0)
                        v = rng();
                    if ((x + y) % 4 == 0)
                        v = wide ? 0x00FF : 0x0F;
                    if ((x ^ y) % 9 == 0)
                        v &= wide ? 0x0FFF : 0x0F;
                    bytes.push_back((FxU8)v);
                    if (wide)
                        bytes.push_back((FxU8)(v >> 8));
                }
        }
        return bytes;
    }

    static void Download(GrChipID_t tmu, FxU32 start, int format, int aspect, int largeLod, int smallLod,
                         FxU32 evenOdd, int seed)
    {
        std::vector<FxU8> chain = Chain(format, aspect, seed);
        // The chain from 64 down; the levels of largeLod..smallLod are the ones given.
        GrTexInfo full = {GR_LOD_1, GR_LOD_64, aspect, format, chain.data()};
        const FxU32 skip = grTexTextureMemRequired(GR_MIPMAPLEVELMASK_BOTH, &full) - [&]
        {
            GrTexInfo rest = {GR_LOD_1, largeLod, aspect, format, nullptr};
            return grTexTextureMemRequired(GR_MIPMAPLEVELMASK_BOTH, &rest);
        }();
        GrTexInfo info = {smallLod, largeLod, aspect, format, chain.data() + skip};
        grTexDownloadMipMap(tmu, start, evenOdd, &info);
        grTexSource(tmu, start, evenOdd, &info);
    }

    static void SetTexture(int setup, int k)
    {
        const int format = kFormats[k % (sizeof(kFormats) / sizeof(kFormats[0]))];
        const int aspect = k % 7;
        FxU32 palette[256];
        for (int i = 0; i < 256; ++i)
            palette[i] = (FxU32)(i * 0x01030507u) ^ ((FxU32)k * 0x1010101u);
        grTexDownloadTable(GR_TMU0, GR_TEXTABLE_PALETTE, palette);
        grTexDownloadTable(GR_TMU1, GR_TEXTABLE_PALETTE, palette);
        grHints(GR_HINT_STWHINT, 0);
        for (GrChipID_t tmu : {GR_TMU0, GR_TMU1})
        {
            grTexCombine(tmu, GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_NONE, GR_COMBINE_FUNCTION_LOCAL,
                         GR_COMBINE_FACTOR_NONE, FXFALSE, FXFALSE);
            grTexFilterMode(tmu, GR_TEXTUREFILTER_BILINEAR, GR_TEXTUREFILTER_BILINEAR);
            grTexMipMapMode(tmu, GR_MIPMAP_DISABLE, FXFALSE);
            grTexClampMode(tmu, GR_TEXTURECLAMP_WRAP, GR_TEXTURECLAMP_WRAP);
            grTexLodBiasValue(tmu, k % 3 ? -0.8f : 0.6f);
            grTexDetailControl(tmu, 2, 3, 0.7f);
        }
        const FxU32 both = GR_MIPMAPLEVELMASK_BOTH;
        // Unit 1 has a texture of its own in every set-up, for the combines that read it.
        Download(GR_TMU1, 0x38000, GR_TEXFMT_ARGB_1555, GR_ASPECT_2x1, GR_LOD_8, GR_LOD_8, both, k + 7);
        switch (setup)
        {
            case TEX_BILINEAR_WRAP:
                Download(GR_TMU0, 0, format, aspect, GR_LOD_64, GR_LOD_64, both, k);
                break;
            case TEX_POINT_CLAMP:
                Download(GR_TMU0, 0x1000, format, aspect, GR_LOD_32, GR_LOD_32, both, k);
                grTexFilterMode(GR_TMU0, GR_TEXTUREFILTER_POINT_SAMPLED, GR_TEXTUREFILTER_POINT_SAMPLED);
                grTexClampMode(GR_TMU0, GR_TEXTURECLAMP_CLAMP, GR_TEXTURECLAMP_CLAMP);
                break;
            case TEX_PALETTE_MIXED:
                Download(GR_TMU0, 0x2000, k % 2 ? GR_TEXFMT_P_8 : GR_TEXFMT_AP_88, aspect, GR_LOD_16,
                         GR_LOD_16, both, k);
                grTexClampMode(GR_TMU0, GR_TEXTURECLAMP_CLAMP, GR_TEXTURECLAMP_WRAP);
                break;
            case TEX_MIPMAP_NEAREST:
            case TEX_MIPMAP_BLEND:
            case TEX_POINT_MIN:
                Download(GR_TMU0, 0x4000, format, aspect, GR_LOD_64, GR_LOD_1, both, k);
                grTexMipMapMode(GR_TMU0, GR_MIPMAP_NEAREST, setup == TEX_MIPMAP_BLEND);
                if (setup == TEX_POINT_MIN)
                    grTexFilterMode(GR_TMU0, GR_TEXTUREFILTER_POINT_SAMPLED, GR_TEXTUREFILTER_BILINEAR);
                if (setup == TEX_MIPMAP_BLEND)
                    grTexCombine(GR_TMU0, GR_COMBINE_FUNCTION_SCALE_OTHER_MINUS_LOCAL_ADD_LOCAL,
                                 GR_COMBINE_FACTOR_LOD_FRACTION, GR_COMBINE_FUNCTION_LOCAL,
                                 GR_COMBINE_FACTOR_NONE, FXFALSE, FXFALSE);
                break;
            case TEX_SPLIT_CHAIN:
            case TEX_SPLIT_ODD:
            {
                const int odd = setup == TEX_SPLIT_ODD;
                Download(GR_TMU0, 0x8000, format, aspect, GR_LOD_64, GR_LOD_1,
                         odd ? GR_MIPMAPLEVELMASK_ODD : GR_MIPMAPLEVELMASK_EVEN, k);
                Download(GR_TMU1, 0x8000, format, aspect, GR_LOD_64, GR_LOD_1,
                         odd ? GR_MIPMAPLEVELMASK_EVEN : GR_MIPMAPLEVELMASK_ODD, k);
                for (GrChipID_t tmu : {GR_TMU0, GR_TMU1})
                {
                    grTexMipMapMode(tmu, GR_MIPMAP_NEAREST, FXTRUE);
                    grTexLodBiasValue(tmu, -0.8f);
                    grTexClampMode(tmu, k % 2 ? GR_TEXTURECLAMP_CLAMP : GR_TEXTURECLAMP_WRAP,
                                   GR_TEXTURECLAMP_WRAP);
                }
                const int factor =
                    odd ? GR_COMBINE_FACTOR_ONE_MINUS_LOD_FRACTION : GR_COMBINE_FACTOR_LOD_FRACTION;
                grTexCombine(GR_TMU0, GR_COMBINE_FUNCTION_BLEND, factor, GR_COMBINE_FUNCTION_BLEND, factor,
                             FXFALSE, FXFALSE);
                break;
            }
            case TEX_UNIT1_ALONE:
                Download(GR_TMU1, 0x10000, format, aspect, GR_LOD_32, GR_LOD_32, both, k);
                grTexFilterMode(GR_TMU1, k % 2 ? GR_TEXTUREFILTER_BILINEAR : GR_TEXTUREFILTER_POINT_SAMPLED,
                                GR_TEXTUREFILTER_BILINEAR);
                grTexCombine(GR_TMU0, GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_ONE,
                             GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_ONE, FXFALSE, FXFALSE);
                break;
            case TEX_TWO_UNITS:
                Download(GR_TMU0, 0x20000, format, aspect, GR_LOD_16, GR_LOD_16, both, k);
                Download(GR_TMU1, 0x20000, GR_TEXFMT_ARGB_4444, GR_ASPECT_1x1, GR_LOD_8, GR_LOD_8, both,
                         k + 1);
                grHints(GR_HINT_STWHINT, GR_STWHINT_ST_DIFF_TMU1);
                grTexCombine(GR_TMU0, GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_LOCAL,
                             GR_COMBINE_FUNCTION_SCALE_OTHER_ADD_LOCAL, GR_COMBINE_FACTOR_ONE, FXFALSE,
                             k % 2);
                break;
            case TEX_SPRITE:
            {
                // Alpha 0 but for a soft blot; colour everywhere, so that only the alpha hides it.
                std::vector<FxU16> blot(32 * 32);
                for (int y = 0; y < 32; ++y)
                    for (int x = 0; x < 32; ++x)
                    {
                        const int d = (x - 15) * (x - 15) + (y - 17) * (y - 17), a = d < 40 ? 15 - d / 3 : 0;
                        blot[(size_t)(y * 32 + x)] = (FxU16)(a << 12 | ((x * 7 + y * 3 + k) & 0xFFF));
                    }
                LoadTexture(GR_TMU0, 0x34000,
                            {GR_LOD_32, GR_LOD_32, GR_ASPECT_1x1, GR_TEXFMT_ARGB_4444, nullptr}, blot.data());
                const int clamp = k % 3 ? GR_TEXTURECLAMP_CLAMP : GR_TEXTURECLAMP_WRAP;
                grTexClampMode(GR_TMU0, clamp, k % 5 ? clamp : GR_TEXTURECLAMP_WRAP);
                if (k % 4 == 1)
                    grTexFilterMode(GR_TMU0, GR_TEXTUREFILTER_POINT_SAMPLED, GR_TEXTUREFILTER_POINT_SAMPLED);
                break;
            }
            case TEX_PUFF:
            {
                // Most blocks hold some alpha, the sides none: only whole spans beyond them fail.
                std::vector<FxU16> glow(32 * 32);
                for (int y = 0; y < 32; ++y)
                    for (int x = 0; x < 32; ++x)
                    {
                        const int d = (x - 16) * (x - 16) + (y - 15) * (y - 15),
                                  a = d < 196 ? 11 - d / 18 : 0;
                        glow[(size_t)(y * 32 + x)] = (FxU16)(a << 12 | ((x * 5 + y * 11 + k) & 0xFFF));
                    }
                LoadTexture(GR_TMU0, 0x36000,
                            {GR_LOD_32, GR_LOD_32, GR_ASPECT_1x1, GR_TEXFMT_ARGB_4444, nullptr}, glow.data());
                grTexClampMode(GR_TMU0, GR_TEXTURECLAMP_CLAMP,
                               k % 3 ? GR_TEXTURECLAMP_CLAMP : GR_TEXTURECLAMP_WRAP);
                break;
            }
            default: // TEX_DETAIL
                Download(GR_TMU0, 0x30000, format, aspect, GR_LOD_64, GR_LOD_1, both, k);
                grTexMipMapMode(GR_TMU0, GR_MIPMAP_NEAREST, FXFALSE);
                grTexCombine(GR_TMU0, GR_COMBINE_FUNCTION_SCALE_MINUS_LOCAL_ADD_LOCAL,
                             GR_COMBINE_FACTOR_DETAIL_FACTOR, GR_COMBINE_FUNCTION_LOCAL_ALPHA,
                             GR_COMBINE_FACTOR_ONE_MINUS_LOD_FRACTION, FXFALSE, FXTRUE);
                break;
        }
    }

    static void SetPixel(const PathPixel& px, int k)
    {
        grAlphaBlendFunction(px.blendSrc, px.blendDst, GR_BLEND_ONE, GR_BLEND_ZERO);
        grFogMode(px.fog ? GR_FOG_WITH_TABLE : GR_FOG_DISABLE);
        grAlphaTestFunction(px.alphaTest);
        grAlphaTestReferenceValue((GrAlpha_t)px.alphaRef);
        grChromakeyMode(px.chromakey ? GR_CHROMAKEY_ENABLE : GR_CHROMAKEY_DISABLE);
        grChromakeyValue(k % 2 ? 0x00FFFFFF : 0x00000000);
        grDepthBufferMode(px.depthMode);
        grDepthBufferFunction(px.depthFunction);
        grDepthMask(px.depthMask);
        grDepthBiasLevel((FxI16)px.bias);
        grDitherMode(px.dither);
        grColorMask(px.colorMask, FXFALSE);
    }

    // Triangles of the state: a large one in perspective, a middling one, a sliver, a magnified one and small
    // ones, vertex colours inside and past 0..255, coordinates over several repeats of the texture.
    static std::vector<GrVertex> Triangles(std::mt19937& rng)
    {
        std::uniform_real_distribution<float> pos(-40.0f, 550.0f), color(-60.0f, 320.0f),
            inRange(0.0f, 255.0f);
        std::uniform_real_distribution<float> oow(0.005f, 1.0f), st(-300.0f, 900.0f);
        std::vector<GrVertex> v;
        for (int t = 0; t < 3; ++t)
        {
            const float size = t == 0 ? 150.0f : t == 1 ? 40.0f : 12.0f;
            const float x = pos(rng), y = pos(rng) * 0.75f;
            for (int k = 0; k < 3; ++k)
            {
                std::uniform_real_distribution<float> d(-size, size);
                const bool range = rng() % 3 != 0;
                GrVertex vtx =
                    TexVtx(x + d(rng), y + d(rng) * (t == 2 ? 0.1f : 1.0f), st(rng), st(rng), oow(rng));
                vtx.r = range ? inRange(rng) : color(rng), vtx.g = range ? inRange(rng) : color(rng);
                vtx.b = range ? inRange(rng) : color(rng), vtx.a = range ? inRange(rng) : color(rng);
                vtx.tmuvtx[1].sow = vtx.tmuvtx[0].sow * 0.7f + 30.0f * vtx.oow;
                vtx.tmuvtx[1].tow = vtx.tmuvtx[0].tow * 1.3f;
                v.push_back(vtx);
            }
        }
        // A large one over about one repeat of the texture and a little beyond its sides: magnified, so that
        // eight pixels lie within a texel or two (where the alpha of a texel's neighbour decides a pixel).
        {
            std::uniform_real_distribution<float> side(-40.0f, 300.0f), near(0.3f, 1.0f);
            const float x = pos(rng), y = pos(rng) * 0.75f;
            for (int k = 0; k < 3; ++k)
            {
                std::uniform_real_distribution<float> d(-200.0f, 200.0f);
                GrVertex vtx = TexVtx(x + d(rng), y + d(rng), side(rng), side(rng), near(rng));
                vtx.r = inRange(rng), vtx.g = inRange(rng), vtx.b = inRange(rng), vtx.a = inRange(rng) * 0.1f;
                vtx.tmuvtx[1].sow = vtx.tmuvtx[0].sow;
                vtx.tmuvtx[1].tow = vtx.tmuvtx[0].tow;
                v.push_back(vtx);
            }
        }
        // Small ones, rows of eight pixels at most: one at the screen's right edge, where the row's eight
        // words pass the end of the buffer's row; one at the nearest depth, whose w reaches the top of the
        // range the rows set it up in (and passes it where it grows); one far away, whose w falls to zero.
        std::uniform_real_distribution<float> small(-4.2f, 4.2f);
        for (int t = 0; t < 8; ++t)
        {
            const float x = t == 0 ? 507.5f : pos(rng), y = pos(rng) * 0.75f;
            for (int k = 0; k < 3; ++k)
            {
                const bool range = rng() % 4 != 0;
                GrVertex vtx = TexVtx(x + small(rng), y + small(rng), st(rng), st(rng), oow(rng));
                if (t == 1 || t == 2)
                    vtx.oow = t == 1 ? 0.995f + 0.01f * (float)k : 3e-14f * (float)k;
                vtx.r = range ? inRange(rng) : color(rng), vtx.g = range ? inRange(rng) : color(rng);
                vtx.b = range ? inRange(rng) : color(rng), vtx.a = range ? inRange(rng) : color(rng);
                vtx.tmuvtx[1].sow = vtx.tmuvtx[0].sow * 0.7f;
                vtx.tmuvtx[1].tow = vtx.tmuvtx[0].tow * 1.3f;
                v.push_back(vtx);
            }
        }
        // A small right triangle whose rows hold eight pixels down to one, as a scene's distant triangles:
        // two rows of five to eight pixels share a pass, and four of four or fewer.
        const float corner[3][2] = {{200.25f, 300.5f}, {208.25f, 300.5f}, {200.25f, 308.5f}};
        for (int k = 0; k < 3; ++k)
        {
            GrVertex vtx = TexVtx(corner[k][0], corner[k][1], 10.0f * k, 20.0f * k, 0.5f - 0.1f * k);
            vtx.r = k == 0 ? 250.0f : 5.0f, vtx.g = k == 1 ? 250.0f : 5.0f, vtx.b = k == 2 ? 250.0f : 5.0f;
            vtx.a = 200.0f;
            v.push_back(vtx);
        }
        return v;
    }

    // The colour and depth words of the screen.
    static std::vector<FxU16> Words()
    {
        std::vector<FxU16> words;
        words.reserve(2 * 512 * 400);
        for (GrBuffer_t buffer : {GR_BUFFER_BACKBUFFER, GR_BUFFER_AUXBUFFER})
        {
            GrLfbInfo_t info = {};
            info.size = sizeof(info);
            EXPECT_TRUE(grLfbLock(GR_LFB_READ_ONLY, buffer, GR_LFBWRITEMODE_ANY, GR_ORIGIN_LOWER_LEFT,
                                  FXFALSE, &info));
            for (int y = 0; y < 400; ++y)
            {
                const FxU16* row = (const FxU16*)((const char*)info.lfbPtr + (size_t)y * info.strideInBytes);
                words.insert(words.end(), row, row + 512);
            }
            grLfbUnlock(GR_LFB_READ_ONLY, buffer);
        }
        return words;
    }

    static uint64_t Hash(const std::vector<FxU16>& words)
    {
        uint64_t h = 0xCBF29CE484222325u;
        for (FxU16 w : words)
            h = (h ^ w) * 0x100000001B3u;
        return h;
    }

    // Draws every state of the combine (a pixel set-up with each texture set-up, or for the sweep one each)
    // on the given path, up to and with state `last` (all: -1); returns the colour and depth words, and with
    // pHashes each state's hash of them.
    static std::vector<FxU16> DrawCombine(const PathCombine& c, int row, GlideSimPath_e path, bool bSweep,
                                          int last = -1, std::vector<uint64_t>* pHashes = nullptr)
    {
        EXPECT_TRUE(glidesim_SetPixelPath(path));
        grClipWindow(0, 0, 512, 400);
        grColorMask(FXTRUE, FXFALSE);
        grDepthMask(FXTRUE);
        grBufferClear(0xFF102030, 0, 0xC000);
        GrFog_t fog[GR_FOG_TABLE_SIZE];
        for (int e = 0; e < GR_FOG_TABLE_SIZE; ++e)
            fog[e] = (GrFog_t)std::min(255, e * (3 + row % 3));
        grFogTable(fog);
        grFogColorValue(0x00B0C0D0);
        grConstantColorValue(0x9060C0A0u ^ (FxU32)row * 0x01020304u);
        grColorCombine(c.ccFunction, c.ccFactor, c.ccLocal, c.ccOther, c.ccInvert);
        grAlphaCombine(c.acFunction, c.acFactor, c.acLocal, c.acOther, c.acInvert);
        grAlphaControlsITRGBLighting(c.bAlphaItrgb);
        std::mt19937 rng((unsigned)row * 7919u + 1);
        const int nPixels = (int)(sizeof(kPathPixels) / sizeof(kPathPixels[0]));
        for (int p = 0, state = 0; p < nPixels; ++p)
            for (int t = 0; t < TEX_COUNT; ++t, ++state)
            {
                if (bSweep && t != (p + row) % TEX_COUNT)
                    continue;
                if (last >= 0 && state > last)
                    break;
                const std::vector<GrVertex> v = Triangles(rng);
                SetTexture(t, state + row);
                SetPixel(kPathPixels[p], state);
                for (size_t i = 0; i < v.size(); i += 3)
                    grDrawTriangle(&v[i], &v[i + 1], &v[i + 2]);
                if (pHashes)
                    pHashes->push_back(Hash(Words()));
            }
        return Words();
    }

    // Where the paths part: the first state after which the pictures differ, and a pixel of it.
    static std::string FirstDifference(const PathCombine& c, int row, GlideSimPath_e path, bool bSweep)
    {
        std::vector<uint64_t> simpleHashes, fastHashes;
        DrawCombine(c, row, GLIDESIM_PATH_SIMPLE, bSweep, -1, &simpleHashes);
        DrawCombine(c, row, path, bSweep, -1, &fastHashes);
        size_t k = 0;
        while (k < simpleHashes.size() && k < fastHashes.size() && simpleHashes[k] == fastHashes[k])
            ++k;
        const int nPixels = (int)(sizeof(kPathPixels) / sizeof(kPathPixels[0]));
        int state = -1;
        for (int p = 0, s = 0, drawn = 0; p < nPixels && state < 0; ++p)
            for (int t = 0; t < TEX_COUNT; ++t, ++s)
                if (!bSweep || t == (p + row) % TEX_COUNT)
                    if (drawn++ == (int)k)
                        state = s;
        if (state < 0)
            return "no state";
        const std::vector<FxU16> simple = DrawCombine(c, row, GLIDESIM_PATH_SIMPLE, bSweep, state);
        const std::vector<FxU16> fast = DrawCombine(c, row, path, bSweep, state);
        for (size_t i = 0; i < simple.size(); ++i)
            if (simple[i] != fast[i])
            {
                const size_t px = i % (512 * 400);
                char text[200];
                snprintf(text, sizeof text,
                         "after pixels \"%s\", texture %d: at (%d, %d) %s 0x%04x, simple 0x%04x",
                         kPathPixels[state / TEX_COUNT].name, state % TEX_COUNT, (int)(px % 512),
                         (int)(px / 512), i < 512 * 400 ? "colour" : "depth", fast[i], simple[i]);
                return text;
            }
        return "no pixel";
    }

    static void Compare(const PathCombine& c, int row, bool bSweep)
    {
        const std::vector<FxU16> simple = DrawCombine(c, row, GLIDESIM_PATH_SIMPLE, bSweep);
        for (GlideSimPath_e path : {GLIDESIM_PATH_SSE2, GLIDESIM_PATH_AVX2})
        {
            if (!glidesim_SetPixelPath(path))
                continue;
            const std::vector<FxU16> fast = DrawCombine(c, row, path, bSweep);
            if (fast != simple)
                ADD_FAILURE() << "combine \"" << c.name << "\" (row " << row << ") on path " << path << ": "
                              << FirstDifference(c, row, path, bSweep);
        }
        glidesim_SetPixelPath(GLIDESIM_PATH_BEST);
    }
};

TEST_F(GlidePaths, TheGameCombinesUnderEveryPixelAndTextureModeMatchTheSimplePath)
{
    int row = 0;
    for (const PathCombine& c : kPathCombines)
        Compare(c, row++, false);
}

TEST_F(GlidePaths, EveryCombineFunctionAndFactorMatchesTheSimplePath)
{
    // Each function with each factor in the colour and then the alpha combine, the other combine plain,
    // local and other inputs and the inversion varied; a pixel set-up each with a texture set-up in turn.
    const int functions[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0x10};
    const int factors[] = {0, 1, 2, 3, 4, 5, 8, 9, 10, 11, 12, 13};
    int row = 100;
    for (int alpha = 0; alpha < 2; ++alpha)
        for (int function : functions)
            for (int factor : factors)
            {
                PathCombine c = {"sweep", 3, 8, IT, OTX, 0, 3, 8, IT, OTX, 0, 0};
                const int local = row % 2 ? IT : CO, other = row % 3 == 0 ? OIT : row % 3 == 1 ? OTX : OCO;
                const int invert = row % 5 == 0;
                if (alpha)
                    c.acFunction = function, c.acFactor = factor, c.acLocal = local, c.acOther = other,
                    c.acInvert = invert;
                else
                    c.ccFunction = function, c.ccFactor = factor, c.ccLocal = local, c.ccOther = other,
                    c.ccInvert = invert;
                Compare(c, row++, true);
            }
}

} // namespace
