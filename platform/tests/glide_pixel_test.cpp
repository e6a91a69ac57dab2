// Tests of the software 3D board's untextured drawing, pixel by pixel.
//
// Software 3D board drawing: coverage and fill rule, depth, bias, combine, alpha test, chroma key, blend,
// fog, dither, colour mask and clip window, with pixel values the Glide semantics fix.
#include "platform/glide/glide_internal.h"
#include "platform/tests/glide_fixture.h"

#include <cmath>
#include <random>
#include <vector>

namespace
{

using GlidePixel = GlideBoardTest;

// Whether each compare function passes a value less than, equal to and greater than the one it tests.
struct CompareCase
{
    GrCmpFnc_t function;
    bool less, equal, greater;
};
const CompareCase kCompareCases[] = {
    {GR_CMP_NEVER, false, false, false},  {GR_CMP_LESS, true, false, false},
    {GR_CMP_EQUAL, false, true, false},   {GR_CMP_LEQUAL, true, true, false},
    {GR_CMP_GREATER, false, false, true}, {GR_CMP_NOTEQUAL, true, false, true},
    {GR_CMP_GEQUAL, false, true, true},   {GR_CMP_ALWAYS, true, true, true},
};

// Additive blending of red 8 per draw: the red field counts how often each pixel was drawn.
static void CountDraws()
{
    grColorCombine(GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_NONE, GR_COMBINE_LOCAL_CONSTANT,
                   GR_COMBINE_OTHER_NONE, FXFALSE);
    grConstantColorValue(0xFF080000);
    grAlphaBlendFunction(GR_BLEND_ONE, GR_BLEND_ONE, GR_BLEND_ONE, GR_BLEND_ZERO);
    grBufferClear(0, 0, 0xFFFF);
}

TEST_F(GlidePixel, CoversPixelCentresInsideWithHalfOpenEdges)
{
    struct Case
    {
        float x0, y0, x1, y1;
        int px0, py0, px1, py1; // covered pixels, max exclusive
    } cases[] = {
        {0, 0, 4, 4, 0, 0, 4, 4},                         // edges between pixels
        {0.5f, 0.5f, 2.5f, 2.5f, 0, 0, 2, 2},             // edges through centres: left and bottom in
        {10.0625f, 20, 12.9375f, 21, 10, 20, 13, 21},     // centres 10.5, 11.5, 12.5 inside
        {3.5625f, 3.5625f, 3.9375f, 3.9375f, 0, 0, 0, 0}, // misses every centre
    };
    for (const Case& c : cases)
    {
        CountDraws();
        Rect(c.x0, c.y0, c.x1, c.y1);
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 30; ++x)
            {
                const bool inside = x >= c.px0 && x < c.px1 && y >= c.py0 && y < c.py1;
                ASSERT_EQ(RgbAt(x, y).r, inside ? 1 : 0)
                    << "rect " << c.x0 << "," << c.y0 << " pixel " << x << "," << y;
            }
    }
}

// With filling off, triangles, lines and clears leave both buffers as they were; on again, they fill.
TEST_F(GlidePixel, FillOffLeavesTheBuffersAsTheyWere)
{
    for (int threads : {1, 4})
    {
        glidesim_SetDrawThreads(threads);
        CountDraws();
        Rect(0, 0, 8, 8);
        glidesim_SetFill(0);
        Rect(0, 0, 16, 16);
        const GrVertex a = Vtx(0, 20), b = Vtx(30, 20);
        grDrawLine(&a, &b);
        grBufferClear(0xFFFFFFFF, 0, 0x1234);
        glidesim_SetFill(1);
        EXPECT_EQ(1, RgbAt(4, 4).r) << threads;
        EXPECT_EQ(0, RgbAt(12, 12).r) << threads;
        EXPECT_EQ(0, RgbAt(10, 20).r) << threads;
        EXPECT_EQ(0xFFFF, Depth(12, 12)) << threads;
        Rect(0, 0, 16, 16);
        EXPECT_EQ(2, RgbAt(4, 4).r) << threads;
        EXPECT_EQ(1, RgbAt(12, 12).r) << threads;
    }
}

TEST_F(GlidePixel, TrianglesSharingEdgesDrawEachPixelOnce)
{
    // A jittered grid of 1/16-snapped vertices, each cell split into two triangles with varying
    // diagonals and windings; inside the grid every pixel must be drawn exactly once.
    std::mt19937 rng(1234);
    std::uniform_int_distribution<int> jitter(-40, 40);
    const int n = 8, cell = 12;
    float vx[n + 1][n + 1], vy[n + 1][n + 1];
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i)
        {
            const bool border = i == 0 || j == 0 || i == n || j == n;
            vx[j][i] = 20 + i * cell + (border ? 0 : jitter(rng) / 16.0f);
            vy[j][i] = 20 + j * cell + (border ? 0 : jitter(rng) / 16.0f);
        }
    // Some vertices exactly on pixel centres and shared horizontal edges.
    vx[3][3] = 56.5f, vy[3][3] = 56.5f;
    vy[5][2] = vy[5][3] = vy[5][4] = 80.5f;
    CountDraws();
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
        {
            GrVertex a = Vtx(vx[j][i], vy[j][i]), b = Vtx(vx[j][i + 1], vy[j][i + 1]);
            GrVertex c = Vtx(vx[j + 1][i + 1], vy[j + 1][i + 1]), d = Vtx(vx[j + 1][i], vy[j + 1][i]);
            if ((i + j) % 2)
            {
                grDrawTriangle(&a, &b, &c);
                grDrawTriangle(&c, &d, &a);
            }
            else
            {
                grDrawTriangle(&a, &b, &d);
                grDrawTriangle(&b, &d, &c); // reversed winding
            }
        }
    for (int y = 0; y < 130; ++y)
        for (int x = 0; x < 130; ++x)
        {
            const bool inside = x >= 20 && x < 20 + n * cell && y >= 20 && y < 20 + n * cell;
            ASSERT_EQ(RgbAt(x, y).r, inside ? 1 : 0) << "pixel " << x << "," << y;
        }
}

TEST_F(GlidePixel, FansAndSliversShareEdgesExactly)
{
    // A fan of thin triangles around a centre that is not on the pixel grid.
    CountDraws();
    const float cx = 100.3125f, cy = 100.6875f;
    const int spokes = 37;
    std::vector<GrVertex> rim;
    for (int k = 0; k < spokes; ++k)
    {
        const double t = 2 * M_PI * k / spokes;
        rim.push_back(Vtx(std::round((cx + 60 * std::cos(t)) * 16) / 16,
                          std::round((cy + 45 * std::sin(t)) * 16) / 16));
    }
    GrVertex centre = Vtx(cx, cy);
    for (int k = 0; k < spokes; ++k)
        grDrawTriangle(&centre, &rim[k], &rim[(k + 1) % spokes]);
    int drawn = 0;
    for (int y = 40; y < 160; ++y)
        for (int x = 30; x < 170; ++x)
        {
            const int count = RgbAt(x, y).r;
            ASSERT_LE(count, 1) << "pixel " << x << "," << y;
            drawn += count;
        }
    EXPECT_GT(drawn, 7000); // the ellipse-like polygon is about 8,400 pixels
}

TEST_F(GlidePixel, CullModeDropsOneWinding)
{
    GrVertex a = Vtx(0, 0), b = Vtx(8, 0), c = Vtx(0, 8); // positive area
    struct Case
    {
        GrCullMode_t mode;
        bool ccwDrawn, cwDrawn;
    } cases[] = {
        {GR_CULL_DISABLE, true, true}, {GR_CULL_NEGATIVE, true, false}, {GR_CULL_POSITIVE, false, true}};
    for (const Case& c0 : cases)
    {
        grCullMode(c0.mode);
        CountDraws();
        grDrawTriangle(&a, &b, &c);
        EXPECT_EQ(RgbAt(1, 1).r, c0.ccwDrawn ? 1 : 0) << c0.mode;
        CountDraws();
        grDrawTriangle(&a, &c, &b);
        EXPECT_EQ(RgbAt(1, 1).r, c0.cwDrawn ? 1 : 0) << c0.mode;
    }
}

TEST_F(GlidePixel, LinesCoverOnePixelAcrossWithoutTheEndPixel)
{
    CountDraws();
    GrVertex a = Vtx(2.5f, 5.5f), b = Vtx(9.5f, 5.5f), c = Vtx(20.5f, 2.5f), d = Vtx(20.5f, 7.5f);
    grDrawLine(&a, &b);
    grDrawLine(&c, &d);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 25; ++x)
        {
            const bool on = (y == 5 && x >= 2 && x < 9) || (x == 20 && y >= 2 && y < 7);
            ASSERT_EQ(RgbAt(x, y).r, on ? 1 : 0) << x << "," << y;
        }
}

TEST_F(GlidePixel, WBufferWordsGrowWithDistance)
{
    WBuffer(GR_CMP_ALWAYS);
    struct Case
    {
        float oow;
        FxU16 depth;
    } cases[] = {
        {1.0f, 0x0000},  {0.5f, 0x0FFF},       {0.25f, 0x1FFF},        {0.375f, 0x17FF},
        {0.75f, 0x07FF}, {1.0f / 256, 0x7FFF}, {1.0f / 65536, 0xFFFF}, {0.000001f, 0xFFFF},
    };
    for (const Case& c : cases)
    {
        Rect(0, 0, 4, 4, c.oow);
        EXPECT_EQ(Depth(1, 1), c.depth) << "oow " << c.oow;
    }
}

TEST_F(GlidePixel, DepthFunctionsCompareNewAgainstStored)
{
    // The stored surface is at oow 0.5; the new one nearer (1.0, less), equal, or farther (0.25, greater).
    const float newOow[3] = {1.0f, 0.5f, 0.25f};
    for (const CompareCase& c : kCompareCases)
        for (int k = 0; k < 3; ++k)
        {
            WBuffer(GR_CMP_ALWAYS);
            ConstantColor(0xFF0000FF);
            Rect(0, 0, 4, 4, 0.5f);
            grDepthBufferFunction(c.function);
            ConstantColor(0xFFFF0000);
            Rect(0, 0, 4, 4, newOow[k]);
            const bool expected = k == 0 ? c.less : k == 1 ? c.equal : c.greater;
            EXPECT_EQ(RgbAt(2, 2), expected ? (Rgb{31, 0, 0}) : (Rgb{0, 0, 31}))
                << c.function << " case " << k;
            EXPECT_EQ(Depth(2, 2), expected ? (k == 0 ? 0x0000 : k == 1 ? 0x0FFF : 0x1FFF) : 0x0FFF);
        }
}

TEST_F(GlidePixel, DepthMaskOffTestsWithoutWriting)
{
    WBuffer(GR_CMP_LEQUAL);
    Rect(0, 0, 4, 4, 0.5f);
    grDepthMask(FXFALSE);
    ConstantColor(0xFF00FF00);
    Rect(0, 0, 4, 4, 1.0f);
    EXPECT_EQ(RgbAt(1, 1), (Rgb{0, 63, 0}));
    EXPECT_EQ(Depth(1, 1), 0x0FFF);
}

TEST_F(GlidePixel, DepthBiasShiftsTheStoredAndComparedValue)
{
    // Against a surface at oow 0.25 (0x1FFF) with LESS; oow 0.24987793 is 0x2003, four steps behind.
    struct Case
    {
        int bias;
        float oow;
        bool drawn;
        FxU16 written; // depth after the draw
    } cases[] = {
        {0, 0.24987793f, false, 0x1FFF}, {-4, 0.24987793f, false, 0x1FFF}, {-5, 0.24987793f, true, 0x1FFE},
        {-5, 0.25f, true, 0x1FFA},       {5, 0.25f, false, 0x1FFF},        {-100, 1.0f, true, 0x0000},
    };
    for (const Case& c : cases)
    {
        grDepthBiasLevel(0);
        WBuffer(GR_CMP_ALWAYS);
        ConstantColor(0xFF000000);
        Rect(0, 0, 4, 4, 0.25f);
        grDepthBufferFunction(GR_CMP_LESS);
        grDepthBiasLevel((FxI16)c.bias);
        ConstantColor(0xFFFF0000);
        Rect(0, 0, 4, 4, c.oow);
        EXPECT_EQ(RgbAt(1, 1).r, c.drawn ? 31 : 0) << "bias " << c.bias << " oow " << c.oow;
        EXPECT_EQ(Depth(1, 1), c.written) << "bias " << c.bias << " oow " << c.oow;
    }
    // A positive bias past the far end clamps to 0xFFFF.
    grDepthBiasLevel(0x7FFF);
    WBuffer(GR_CMP_ALWAYS);
    Rect(0, 0, 4, 4, 0.001f);
    EXPECT_EQ(Depth(1, 1), 0xFFFF);
}

// The combined alpha, found with the alpha test: GEQUAL ref passes, GEQUAL ref + 1 fails.
static bool AlphaIs(int alpha, void (*draw)())
{
    bool pass = true;
    for (int ref = alpha; ref <= alpha + 1 && ref <= 255; ++ref)
    {
        grAlphaTestFunction(GR_CMP_GEQUAL);
        grAlphaTestReferenceValue((GrAlpha_t)ref);
        grBufferClear(0, 0, 0xFFFF);
        draw();
        const bool drawn = GlideBoardTest::Px(1, 1) != 0;
        pass = pass && drawn == (ref == alpha);
    }
    grAlphaTestFunction(GR_CMP_ALWAYS);
    return pass;
}

TEST_F(GlidePixel, ColorCombineFunctions)
{
    // Constant colour (a 128, 200, 100, 0); iterated colour (a 64, 100, 50, 250).
    grConstantColorValue(0x80C86400);
    grAlphaCombine(GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_NONE, GR_COMBINE_LOCAL_ITERATED,
                   GR_COMBINE_OTHER_NONE, FXFALSE);
    struct Case
    {
        int function, factor, local, other, invert;
        int r, g, b; // 8-bit result
    } cases[] = {
        {GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_NONE, GR_COMBINE_LOCAL_CONSTANT,
         GR_COMBINE_OTHER_ITERATED, 0, 200, 100, 0},
        {GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_ONE, GR_COMBINE_LOCAL_ITERATED,
         GR_COMBINE_OTHER_CONSTANT, 0, 200, 100, 0},
        {GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_LOCAL_ALPHA, GR_COMBINE_LOCAL_ITERATED,
         GR_COMBINE_OTHER_CONSTANT, 0, 50, 25, 0},
        {GR_COMBINE_FUNCTION_SCALE_OTHER_ADD_LOCAL_ALPHA, GR_COMBINE_FACTOR_LOCAL, GR_COMBINE_LOCAL_ITERATED,
         GR_COMBINE_OTHER_CONSTANT, 0, 142, 83, 64},
        {GR_COMBINE_FUNCTION_BLEND, GR_COMBINE_FACTOR_ONE_MINUS_LOCAL_ALPHA, GR_COMBINE_LOCAL_ITERATED,
         GR_COMBINE_OTHER_CONSTANT, 0, 175, 87, 62},
        {GR_COMBINE_FUNCTION_SCALE_MINUS_LOCAL_ADD_LOCAL, GR_COMBINE_FACTOR_LOCAL_ALPHA,
         GR_COMBINE_LOCAL_ITERATED, GR_COMBINE_OTHER_CONSTANT, 0, 75, 37, 187},
        {GR_COMBINE_FUNCTION_SCALE_OTHER_MINUS_LOCAL, GR_COMBINE_FACTOR_ONE, GR_COMBINE_LOCAL_ITERATED,
         GR_COMBINE_OTHER_CONSTANT, 0, 100, 50, 0}, // negative clamps to 0
        {GR_COMBINE_FUNCTION_SCALE_OTHER_ADD_LOCAL, GR_COMBINE_FACTOR_ONE, GR_COMBINE_LOCAL_ITERATED,
         GR_COMBINE_OTHER_CONSTANT, 0, 255, 150, 250}, // sum clamps to 255
        {GR_COMBINE_FUNCTION_ZERO, GR_COMBINE_FACTOR_NONE, GR_COMBINE_LOCAL_ITERATED,
         GR_COMBINE_OTHER_CONSTANT, 1, 255, 255, 255},
        {GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_NONE, GR_COMBINE_LOCAL_ITERATED,
         GR_COMBINE_OTHER_CONSTANT, 1, 155, 205, 5},
        {GR_COMBINE_FUNCTION_LOCAL_ALPHA, GR_COMBINE_FACTOR_NONE, GR_COMBINE_LOCAL_ITERATED,
         GR_COMBINE_OTHER_CONSTANT, 0, 64, 64, 64},
    };
    for (const Case& c : cases)
    {
        grColorCombine(c.function, c.factor, c.local, c.other, c.invert);
        Rect(0, 0, 4, 4, 1.0f, 0x406432FA);
        EXPECT_EQ(RgbAt(1, 1), (Rgb{c.r >> 3, c.g >> 2, c.b >> 3}))
            << "function " << c.function << " factor " << c.factor << " invert " << c.invert;
    }
}

static void DrawIteratedAlpha64()
{
    GlideBoardTest::Rect(0, 0, 4, 4, 1.0f, 0x40FFFFFF);
}

TEST_F(GlidePixel, AlphaCombineFunctions)
{
    grConstantColorValue(0x80FFFFFF);
    grColorCombine(GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_NONE, GR_COMBINE_LOCAL_CONSTANT,
                   GR_COMBINE_OTHER_NONE, FXFALSE);
    struct Case
    {
        int function, factor, local, other, invert;
        int alpha;
    } cases[] = {
        {GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_ONE, 0, GR_COMBINE_OTHER_CONSTANT, 0, 128},
        {GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_ONE, 0, GR_COMBINE_OTHER_CONSTANT, 1, 127},
        {GR_COMBINE_FUNCTION_ZERO, GR_COMBINE_FACTOR_ONE, 0, GR_COMBINE_OTHER_ITERATED, 1, 255},
        {GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_ONE, GR_COMBINE_LOCAL_ITERATED,
         GR_COMBINE_OTHER_CONSTANT, 0, 64},
        {GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_LOCAL, GR_COMBINE_LOCAL_ITERATED,
         GR_COMBINE_OTHER_CONSTANT, 0, 32},
        {GR_COMBINE_FUNCTION_SCALE_OTHER_MINUS_LOCAL, GR_COMBINE_FACTOR_ONE, GR_COMBINE_LOCAL_ITERATED,
         GR_COMBINE_OTHER_CONSTANT, 0, 64},
        {GR_COMBINE_FUNCTION_SCALE_OTHER_ADD_LOCAL, GR_COMBINE_FACTOR_ONE, GR_COMBINE_LOCAL_CONSTANT,
         GR_COMBINE_OTHER_ITERATED, 0, 192},
    };
    for (const Case& c : cases)
    {
        grAlphaCombine(c.function, c.factor, c.local, c.other, c.invert);
        EXPECT_TRUE(AlphaIs(c.alpha, DrawIteratedAlpha64))
            << "function " << c.function << " invert " << c.invert;
    }
}

TEST_F(GlidePixel, AlphaTestComparesCombinedAlphaWithReference)
{
    const FxU32 alphas[3] = {99, 100, 101};
    // Constant alpha (decided once per triangle) and iterated alpha (per pixel) must agree.
    for (int iterated = 0; iterated < 2; ++iterated)
        for (const CompareCase& c : kCompareCases)
            for (int k = 0; k < 3; ++k)
            {
                grBufferClear(0, 0, 0xFFFF);
                ConstantColor(alphas[k] << 24 | 0xFFFFFF);
                if (iterated)
                    grAlphaCombine(GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_NONE,
                                   GR_COMBINE_LOCAL_ITERATED, GR_COMBINE_OTHER_NONE, FXFALSE);
                grAlphaTestFunction(c.function);
                grAlphaTestReferenceValue(100);
                Rect(0, 0, 4, 4, 1.0f, alphas[k] << 24 | 0xFFFFFF);
                const bool expected = k == 0 ? c.less : k == 1 ? c.equal : c.greater;
                EXPECT_EQ(Px(1, 1) != 0, expected)
                    << "function " << c.function << " alpha " << alphas[k] << " iterated " << iterated;
            }
}

TEST_F(GlidePixel, AlphaTestFailureWritesNoDepth)
{
    WBuffer(GR_CMP_ALWAYS);
    ConstantColor(0x10FFFFFF);
    grAlphaTestFunction(GR_CMP_GEQUAL);
    grAlphaTestReferenceValue(16);
    Rect(0, 0, 4, 4, 1.0f, 0x0FFFFFFF);
    EXPECT_EQ(Px(1, 1), 0xFFFF);
    EXPECT_EQ(Depth(1, 1), 0x0000);
    ConstantColor(0x0FFF0000);
    Rect(0, 0, 4, 4, 0.5f);
    EXPECT_EQ(Px(1, 1), 0xFFFF);
    EXPECT_EQ(Depth(1, 1), 0x0000);
}

TEST_F(GlidePixel, ChromaKeyDropsPixelsWhoseOtherColourMatches)
{
    grChromakeyValue(0x00102030);
    grChromakeyMode(GR_CHROMAKEY_ENABLE);
    // Iterated colour as "other": compared per pixel.
    grColorCombine(GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_ONE, GR_COMBINE_LOCAL_NONE,
                   GR_COMBINE_OTHER_ITERATED, FXFALSE);
    Rect(0, 0, 4, 4, 1.0f, 0xFF102030);
    EXPECT_EQ(Px(1, 1), 0);
    Rect(0, 0, 4, 4, 1.0f, 0xFF102031); // blue differs by one: drawn, although 5-6-5 cannot show it
    EXPECT_EQ(RgbAt(1, 1), (Rgb{2, 8, 6}));
    // Constant "other": decided once for the whole triangle; alpha is not compared.
    grBufferClear(0, 0, 0xFFFF);
    grColorCombine(GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_ONE, GR_COMBINE_LOCAL_NONE,
                   GR_COMBINE_OTHER_CONSTANT, FXFALSE);
    grConstantColorValue(0x77102030);
    Rect(0, 0, 4, 4);
    EXPECT_EQ(Px(1, 1), 0);
    grChromakeyMode(GR_CHROMAKEY_DISABLE);
    Rect(0, 0, 4, 4);
    EXPECT_EQ(RgbAt(1, 1), (Rgb{2, 8, 6}));
}

TEST_F(GlidePixel, BlendFactors)
{
    // Source (255, 255, 0) with alpha 128 over destination (0, 255, 255); no alpha buffer, so the
    // destination alpha is 255. The general pipeline (a combine it does not shortcut) must agree.
    struct Case
    {
        int sf, df;
        Rgb result;
    } cases[] = {
        {GR_BLEND_ONE, GR_BLEND_ZERO, {31, 63, 0}},
        {GR_BLEND_SRC_ALPHA, GR_BLEND_ONE_MINUS_SRC_ALPHA, {16, 63, 15}},
        {GR_BLEND_ONE, GR_BLEND_ONE, {31, 63, 31}},
        {GR_BLEND_ZERO, GR_BLEND_SRC_COLOR, {0, 63, 0}},
        {GR_BLEND_DST_COLOR, GR_BLEND_ZERO, {0, 63, 0}},
        {GR_BLEND_ONE_MINUS_DST_COLOR, GR_BLEND_ZERO, {31, 0, 0}},
        {GR_BLEND_ZERO, GR_BLEND_ONE_MINUS_SRC_COLOR, {0, 0, 31}},
        {GR_BLEND_DST_ALPHA, GR_BLEND_ONE_MINUS_DST_ALPHA, {31, 63, 0}},
        {GR_BLEND_ALPHA_SATURATE, GR_BLEND_ONE, {0, 63, 31}},
        {GR_BLEND_ZERO, GR_BLEND_PREFOG_COLOR, {0, 63, 0}},
        {GR_BLEND_ZERO, GR_BLEND_ONE, {0, 63, 31}},
        {GR_BLEND_SRC_ALPHA, GR_BLEND_ZERO, {16, 32, 0}},
    };
    for (int general = 0; general < 2; ++general)
        for (const Case& c : cases)
        {
            grAlphaBlendFunction(GR_BLEND_ONE, GR_BLEND_ZERO, GR_BLEND_ONE, GR_BLEND_ZERO);
            grBufferClear(0xFF00FFFF, 0, 0xFFFF);
            grConstantColorValue(0x80FFFF00);
            if (general)
                grColorCombine(GR_COMBINE_FUNCTION_SCALE_OTHER_ADD_LOCAL, GR_COMBINE_FACTOR_ZERO,
                               GR_COMBINE_LOCAL_CONSTANT, GR_COMBINE_OTHER_ITERATED, FXFALSE);
            else
                grColorCombine(GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_NONE, GR_COMBINE_LOCAL_CONSTANT,
                               GR_COMBINE_OTHER_NONE, FXFALSE);
            grAlphaCombine(GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_NONE, GR_COMBINE_LOCAL_CONSTANT,
                           GR_COMBINE_OTHER_NONE, FXFALSE);
            grAlphaBlendFunction(c.sf, c.df, GR_BLEND_ONE, GR_BLEND_ZERO);
            Rect(0, 0, 4, 4);
            EXPECT_EQ(RgbAt(1, 1), c.result) << "sf " << c.sf << " df " << c.df << " general " << general;
        }
}

// Fog amount (0..255) seen on a black surface fogged towards white at oow.
static int FogAt(float oow)
{
    GlideBoardTest::Rect(0, 0, 4, 4, oow, 0xFF000000);
    return GlideBoardTest::RgbAt(1, 1).g; // 6 bits
}

static float WOfFogIndex(int i)
{
    return std::ldexp(1.0f, 3 + i / 4) / (8 - i % 4);
}

TEST_F(GlidePixel, FogTableLevelsAtTheirDistancesAndInBetween)
{
    GrFog_t table[GR_FOG_TABLE_SIZE] = {};
    table[32] = 255;
    grFogTable(table);
    grFogColorValue(0xFFFFFF);
    grFogMode(GR_FOG_WITH_TABLE);
    struct Case
    {
        float oow;
        int lo, hi; // 6-bit green expected
    } cases[] = {
        {1.0f / WOfFogIndex(31), 0, 0},
        {1.0f / WOfFogIndex(32), 62, 63},
        {1.0f / WOfFogIndex(33), 0, 0},
        {(1.0f / WOfFogIndex(32) + 1.0f / WOfFogIndex(33)) / 2, 31, 32}, // halfway: half the level
        {1.0f, 0, 0},
    };
    for (const Case& c : cases)
    {
        const int g = FogAt(c.oow);
        EXPECT_GE(g, c.lo) << "oow " << c.oow;
        EXPECT_LE(g, c.hi) << "oow " << c.oow;
    }
    // Level 0 at w = 1 and the last level beyond the far end.
    table[0] = 128;
    table[63] = 255;
    grFogTable(table);
    EXPECT_EQ(FogAt(1.0f), 128 >> 2);
    EXPECT_EQ(FogAt(1.0f / 65536), 63);
    grFogMode(GR_FOG_DISABLE);
    EXPECT_EQ(FogAt(1.0f / WOfFogIndex(32)), 0);
}

TEST_F(GlidePixel, FogComesBeforeTheBlend)
{
    GrFog_t table[GR_FOG_TABLE_SIZE];
    for (int i = 0; i < GR_FOG_TABLE_SIZE; ++i)
        table[i] = 255;
    grFogTable(table);
    grFogColorValue(0x0000FF);
    grFogMode(GR_FOG_WITH_TABLE);
    grBufferClear(0xFFFF0000, 0, 0xFFFF);
    ConstantColor(0x0000FF00); // alpha 0: the source, fogged or not, contributes nothing
    grAlphaBlendFunction(GR_BLEND_SRC_ALPHA, GR_BLEND_ONE_MINUS_SRC_ALPHA, GR_BLEND_ONE, GR_BLEND_ZERO);
    Rect(0, 0, 4, 4, 0.5f);
    EXPECT_EQ(RgbAt(1, 1), (Rgb{31, 0, 0}));
    ConstantColor(0xFF00FF00); // opaque: all fog colour
    Rect(0, 0, 4, 4, 0.5f);
    EXPECT_EQ(RgbAt(1, 1), (Rgb{0, 0, 31}));
}

TEST_F(GlidePixel, GouraudIteratesLinearlyAcrossTheTriangle)
{
    // Red from 0 at x = 0 to 255 at x = 256 along a wide rectangle: pixel x has 0.5 + x.
    GrVertex a = Vtx(0, 0, 1, 0xFF000000), b = Vtx(256, 0, 1, 0xFFFF0000), c = Vtx(256, 4, 1, 0xFFFF0000),
             d = Vtx(0, 4, 1, 0xFF000000);
    grDrawTriangle(&a, &b, &c);
    grDrawTriangle(&a, &c, &d);
    for (int x = 0; x < 256; x += 17)
        EXPECT_EQ(RgbAt(x, 1).r, (int)((x + 0.5f) * 255 / 256) >> 3) << x;
}

TEST_F(GlidePixel, DitherKeepsExtremesAndAveragesMidValues)
{
    grDitherMode(GR_DITHER_4x4);
    ConstantColor(0xFF000000 | 100 << 16 | 255 << 8);
    Rect(0, 0, 8, 8);
    int sum = 0;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
        {
            sum += RgbAt(x, y).r;
            EXPECT_EQ(RgbAt(x, y).g, 63);
            EXPECT_EQ(RgbAt(x, y).b, 0);
            EXPECT_EQ(Px(x, y), Px(x + 4, y + 4)); // the pattern repeats every four pixels
        }
    EXPECT_NEAR(sum / 16.0, 100 * 31 / 255.0, 0.1);
    grDitherMode(GR_DITHER_DISABLE);
    Rect(0, 0, 8, 8);
    EXPECT_EQ(RgbAt(0, 0).r, 100 >> 3);
}

TEST_F(GlidePixel, ColorMaskOffWritesDepthOnly)
{
    WBuffer(GR_CMP_ALWAYS);
    grColorMask(FXFALSE, FXFALSE);
    Rect(0, 0, 4, 4, 0.5f);
    EXPECT_EQ(Px(1, 1), 0);
    EXPECT_EQ(Depth(1, 1), 0x0FFF);
}

TEST_F(GlidePixel, ClipWindowIsHalfOpenForDrawingAndClearing)
{
    grClipWindow(10, 20, 30, 40);
    Rect(0, 0, 512, 400);
    grClipWindow(100, 100, 110, 105);
    grBufferClear(0xFF0000FF, 0, 0x1234);
    struct Case
    {
        int x, y;
        FxU16 pixel;
    } cases[] = {{9, 25, 0},         {10, 25, 0xFFFF},   {29, 25, 0xFFFF}, {30, 25, 0},
                 {15, 19, 0},        {15, 20, 0xFFFF},   {15, 39, 0xFFFF}, {15, 40, 0},
                 {100, 100, 0x001F}, {109, 104, 0x001F}, {110, 104, 0},    {105, 105, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(Px(c.x, c.y), c.pixel) << c.x << "," << c.y;
    EXPECT_EQ(Depth(100, 100), 0xFFFF); // depth writes are off by default
    grDepthMask(FXTRUE);
    grBufferClear(0xFF0000FF, 0, 0x1234);
    EXPECT_EQ(Depth(100, 100), 0x1234);
    EXPECT_EQ(Depth(99, 100), 0xFFFF);
}

// A frame is often cleared twice with nothing drawn between; a clear after anything that wrote the buffers
// clears again, on one thread and with the triangles queued for several.
TEST_F(GlidePixel, AClearAfterAnythingWroteTheBuffersClearsAgain)
{
    struct Case
    {
        const char* what;
        void (*write)(void);
    } cases[] = {
        {"a triangle", [] { Rect(0, 0, 8, 8, 0.5f, 0xFFFF0000); }},
        {"a written lock",
         []
         {
             GrLfbInfo_t info = {};
             info.size = sizeof(info);
             ASSERT_TRUE(grLfbLock(GR_LFB_WRITE_ONLY, GR_BUFFER_BACKBUFFER, GR_LFBWRITEMODE_565,
                                   GR_ORIGIN_UPPER_LEFT, FXFALSE, &info));
             ((FxU16*)info.lfbPtr)[4 * info.strideInBytes / 2 + 4] = 0xF800;
             grLfbUnlock(GR_LFB_WRITE_ONLY, GR_BUFFER_BACKBUFFER);
         }},
        {"a triangle, then two swaps",
         []
         {
             Rect(0, 0, 8, 8, 0.5f, 0xFFFF0000);
             grBufferSwap(0);
             grBufferSwap(0);
         }},
    };
    grDepthMask(FXTRUE);
    for (int threads : {1, 2})
        for (const Case& c : cases)
        {
            glidesim_SetDrawThreads(threads);
            grBufferClear(0xFF0000FF, 0, 0x1234);
            grBufferClear(0xFF0000FF, 0, 0x1234);
            c.write();
            grBufferClear(0xFF0000FF, 0, 0x1234);
            EXPECT_EQ(0x001F, Px(4, 4)) << c.what << ", " << threads << " threads";
            EXPECT_EQ(0x1234, Depth(4, 4)) << c.what << ", " << threads << " threads";
        }
    glidesim_SetDrawThreads(1);
}

TEST(GlideDither, EightLanesGiveTheTablesPixelsForEveryValueAndPosition)
{
    glide_InitTables();
    for (int mode : {GR_DITHER_DISABLE, GR_DITHER_2x2, GR_DITHER_4x4})
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                for (int v = 0; v < 256; ++v)
                {
                    FxU16 r[8], g[8], b[8], out[8];
                    for (int k = 0; k < 8; ++k) // every lane sees every value of each channel
                        r[k] = (FxU16)((v + 32 * k) & 255), g[k] = (FxU16)((v * 7 + k) & 255),
                        b[k] = (FxU16)((255 - v + 9 * k) & 255);
                    glide_Dither8(mode, x, y, r, g, b, out);
                    for (int k = 0; k < 8; ++k)
                    {
                        const int px = (x + k) & 3;
                        const FxU16 expected =
                            (FxU16)(Glide_dither5[mode][y][px][r[k]] << 11 |
                                    Glide_dither6[mode][y][px][g[k]] << 5 | Glide_dither5[mode][y][px][b[k]]);
                        ASSERT_EQ(expected, out[k])
                            << "mode " << mode << " at " << x + k << "," << y << " value " << v;
                    }
                }
}

// The colour and depth words of the whole screen, row by row.
static std::vector<FxU16> ScreenWords()
{
    std::vector<FxU16> words;
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 512; ++x)
            words.push_back(GlideBoardTest::Px(x, y)), words.push_back(GlideBoardTest::Depth(x, y));
    return words;
}

TEST_F(GlidePixel, RowsSetUpTogetherGiveThePixelsOfTheOnePixelPath)
{
    // Gouraud triangles without fog, blending or alpha test have their rows set up together and drawn
    // eight lanes at a time (two short rows in one set of lanes); with an alpha test that always passes the
    // same triangles are drawn span by span, one pixel at a time. Triangles of every size over the screen
    // and past its edges, colours inside and beyond 0..255 (held in range row by row), oow from far away
    // up to and past 1 (and so far past it that w leaves the range its rows are set up in doubles),
    // depth tests and writes, all dither modes: the pictures match, and match the stored ones.
    struct Case
    {
        float minSize, maxSize, minColor, maxColor, minOow, maxOow;
        uint32_t checksum; // FNV-1a of the colour and depth words
    };
    const Case cases[] = {{0.3f, 18.0f, 0, 255, 0.01f, 1.0f, 0xe4fb3f1b},
                          {0.3f, 6.0f, -60, 320, 0.01f, 1.0f, 0x68b83a4f},
                          {10.0f, 300.0f, 0, 255, 0.01f, 1.0f, 0x18de43fe},
                          {2.0f, 40.0f, -200, 500, 0.01f, 1.6f, 0xa525a2ee},
                          {1.0f, 30.0f, 0, 255, 0.00001f, 0.02f, 0x663dbf2b},
                          {0.5f, 12.0f, -100, 400, 2.0f, 40.0f, 0x96872ba1}};
    std::mt19937 rng(7);
    for (const Case& cs : cases)
    {
        std::uniform_real_distribution<float> pos(-8.0f, 520.0f), size(cs.minSize, cs.maxSize);
        std::uniform_real_distribution<float> oow(cs.minOow, cs.maxOow), c(cs.minColor, cs.maxColor);
        std::vector<GrVertex> v;
        for (int i = 0; i < 600; ++i)
        {
            const float x = pos(rng), y = pos(rng) * 0.75f, w = size(rng), h = size(rng);
            const float corners[3][2] = {{x, y}, {x + w, y + h * 0.3f}, {x + w * 0.2f, y + h}};
            for (const auto& at : corners)
            {
                GrVertex vtx = Vtx(at[0], at[1], oow(rng));
                vtx.r = c(rng), vtx.g = c(rng), vtx.b = c(rng), vtx.a = c(rng);
                v.push_back(vtx);
            }
        }
        grColorCombine(GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_NONE, GR_COMBINE_LOCAL_ITERATED,
                       GR_COMBINE_OTHER_NONE, FXFALSE);
        grAlphaCombine(GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_NONE, GR_COMBINE_LOCAL_ITERATED,
                       GR_COMBINE_OTHER_NONE, FXFALSE);
        grAlphaTestReferenceValue(0);
        std::vector<FxU16> pictures[2];
        for (int pass = 0; pass < 2; ++pass)
        {
            grAlphaTestFunction(pass ? GR_CMP_GEQUAL : GR_CMP_ALWAYS);
            WBuffer(GR_CMP_LEQUAL);
            grBufferClear(0xFF102030, 0, 0x8000);
            for (size_t i = 0, k = 0; i < v.size(); i += 3, ++k)
            {
                grDepthBufferFunction(k % 3 ? GR_CMP_LEQUAL : GR_CMP_GREATER);
                grDepthMask(k % 4 != 1);
                grDitherMode((GrDitherMode_t)(k % 3));
                grDepthBufferMode(k % 5 == 4 ? GR_DEPTHBUFFER_DISABLE : GR_DEPTHBUFFER_WBUFFER);
                grDrawTriangle(&v[i], &v[i + 1], &v[i + 2]);
            }
            pictures[pass] = ScreenWords();
        }
        EXPECT_TRUE(pictures[0] == pictures[1]) << "case " << &cs - cases;
        uint32_t hash = 0x811C9DC5u;
        for (FxU16 word : pictures[0])
            hash = ((hash ^ (word & 0xFF)) * 0x01000193u ^ (word >> 8)) * 0x01000193u;
        EXPECT_EQ(cs.checksum, hash) << "case " << &cs - cases;
    }
}

TEST_F(GlidePixel, ConstantOtherInputInLanesGivesThePixelsOfTheGeneralPath)
{
    // The untextured mesh default (constant x iterated + iterated alpha, and the other shapes with the
    // constant colour as the other input), fogged, alpha-blended, depth-tested, over Gouraud triangles:
    // with the alpha combine "local" the spans take eight lanes, with the same alpha and local alpha as
    // "one x other" (both iterated) the general per-pixel path. The pictures match.
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> pos(-20.0f, 530.0f), oow(0.01f, 1.0f);
    std::uniform_int_distribution<int> c(0, 255);
    std::vector<GrVertex> v;
    for (int i = 0; i < 3 * 80; ++i)
        v.push_back(Vtx(pos(rng), pos(rng) * 0.75f, oow(rng),
                        (FxU32)c(rng) << 24 | (FxU32)c(rng) << 16 | (FxU32)c(rng) << 8 | (FxU32)c(rng)));
    struct Shape
    {
        GrCombineFunction_t function;
        GrCombineFactor_t factor;
    };
    const Shape shapes[] = {{GR_COMBINE_FUNCTION_SCALE_OTHER_ADD_LOCAL_ALPHA, GR_COMBINE_FACTOR_LOCAL},
                            {GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_LOCAL},
                            {GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_ONE},
                            {GR_COMBINE_FUNCTION_SCALE_OTHER_ADD_LOCAL, GR_COMBINE_FACTOR_ONE}};
    grFogMode(GR_FOG_WITH_TABLE);
    grFogColorValue(0x406080);
    GrFog_t table[GR_FOG_TABLE_SIZE];
    for (int e = 0; e < GR_FOG_TABLE_SIZE; ++e)
        table[e] = (GrFog_t)(e * 3);
    grFogTable(table);
    grConstantColorValue(0x80C06030);
    grDitherMode(GR_DITHER_4x4);
    std::vector<FxU16> pictures[2];
    for (int pass = 0; pass < 2; ++pass)
    {
        if (pass)
            grAlphaCombine(GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_ONE, GR_COMBINE_LOCAL_ITERATED,
                           GR_COMBINE_OTHER_ITERATED, FXFALSE);
        else
            grAlphaCombine(GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_NONE, GR_COMBINE_LOCAL_ITERATED,
                           GR_COMBINE_OTHER_NONE, FXFALSE);
        WBuffer(GR_CMP_LEQUAL);
        grBufferClear(0xFF102030, 0, 0xFFFF);
        for (size_t i = 0, k = 0; i < v.size(); i += 3, ++k)
        {
            const Shape& shape = shapes[k % 4];
            grColorCombine(shape.function, shape.factor, GR_COMBINE_LOCAL_ITERATED, GR_COMBINE_OTHER_CONSTANT,
                           FXFALSE);
            grAlphaBlendFunction(k % 3 ? GR_BLEND_SRC_ALPHA : GR_BLEND_ONE,
                                 k % 3 ? GR_BLEND_ONE_MINUS_SRC_ALPHA : GR_BLEND_ZERO, GR_BLEND_ONE,
                                 GR_BLEND_ZERO);
            grDepthMask(k % 2);
            grDrawTriangle(&v[i], &v[i + 1], &v[i + 2]);
        }
        pictures[pass] = ScreenWords();
    }
    EXPECT_TRUE(pictures[0] == pictures[1]);
}

TEST_F(GlidePixel, DrawingInRowBandsOrOnThreadsGivesTheSamePicture)
{
    // Random Gouraud, fogged or plain, blended, depth-tested triangles, large and small, with state changes
    // between them (blend, fog, depth function and writes, clip window, fog table, dither, a clear and a
    // read-back in the middle), drawn whole, split into row bands, and on two, four and eight threads (whose
    // bands have 32, 16 and 8 rows).
    grFogMode(GR_FOG_WITH_TABLE);
    grFogColorValue(0x406080);
    WBuffer(GR_CMP_LEQUAL);
    std::mt19937 rng(99);
    std::uniform_int_distribution<int> px(-40 * 16, 560 * 16), py(-40 * 16, 440 * 16), c(0, 255);
    std::uniform_real_distribution<float> oow(0.001f, 1.0f);
    std::vector<GrVertex> v;
    std::uniform_int_distribution<int> near(-12 * 16, 12 * 16);
    for (int i = 0; i < 120; ++i)
    {
        const int x = px(rng), y = py(rng);
        for (int k = 0; k < 3; ++k) // every other triangle small
        {
            const int vx = k == 0  ? x
                           : i % 2 ? px(rng)
                                   : x + near(rng),
                      vy = k == 0  ? y
                           : i % 2 ? py(rng)
                                   : y + near(rng);
            v.push_back(Vtx(vx / 16.0f, vy / 16.0f, oow(rng),
                            (FxU32)c(rng) << 24 | (FxU32)c(rng) << 16 | (FxU32)c(rng) << 8 | (FxU32)c(rng)));
        }
    }
    struct Split
    {
        int bands, threads;
    };
    const Split splits[] = {{1, 1}, {2, 1}, {3, 1}, {7, 1}, {1, 2}, {1, 4}, {3, 4}, {1, 8}};
    std::vector<FxU16> reference;
    for (const Split& split : splits)
    {
        glidesim_SetRowBands(split.bands);
        glidesim_SetDrawThreads(split.threads);
        grClipWindow(0, 0, 512, 400);
        grBufferClear(0xFF102030, 0, 0xFFFF);
        GrFog_t table[GR_FOG_TABLE_SIZE];
        std::vector<FxU16> picture;
        for (size_t i = 0, k = 0; i < v.size(); i += 3, ++k)
        {
            if (k % 7 == 0) // a new fog table while earlier triangles may still wait to be drawn
            {
                for (int e = 0; e < GR_FOG_TABLE_SIZE; ++e)
                    table[e] = (GrFog_t)std::min(255, e * (int)(2 + k % 5));
                grFogTable(table);
            }
            grAlphaBlendFunction(k % 3 ? GR_BLEND_SRC_ALPHA : GR_BLEND_ONE,
                                 k % 3 ? GR_BLEND_ONE_MINUS_SRC_ALPHA : GR_BLEND_ZERO, GR_BLEND_ONE,
                                 GR_BLEND_ZERO);
            grFogMode(k % 2 ? GR_FOG_WITH_TABLE : GR_FOG_DISABLE);
            grDepthBufferFunction(k % 4 == 3 ? GR_CMP_GREATER : GR_CMP_LEQUAL);
            grDepthMask(k % 5 != 2);
            grDitherMode(k % 2 ? GR_DITHER_4x4 : GR_DITHER_2x2);
            if (k % 11 == 5)
                grClipWindow(30 + (FxU32)k, 20, 480, 390 - (FxU32)k);
            if (k % 11 == 9)
                grClipWindow(0, 0, 512, 400);
            if (k == 30) // a read-back and a clear of part of the screen half way
            {
                picture.push_back(Px(256, 200));
                grClipWindow(100, 100, 300, 250);
                grBufferClear(0xFF405060, 0, 0x8000);
            }
            grDrawTriangle(&v[i], &v[i + 1], &v[i + 2]);
        }
        const std::vector<FxU16> words = ScreenWords();
        picture.insert(picture.end(), words.begin(), words.end());
        if (&split == splits)
            reference = picture;
        else
            EXPECT_TRUE(picture == reference) << split.bands << " bands, " << split.threads << " threads";
    }
}

} // namespace
