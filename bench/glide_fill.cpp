// Benchmark of the software 3D board's fill rate at 512x400, by kind of drawing and thread count.
//
// Fill rate of the software 3D board at 512x400 (flat, Gouraud, blended, fogged, textured with bilinear
// filtering, fog and blending, on one, two and four drawing threads), a grid of mid-sized textured
// triangles with state changes between them, smoke (large translucent particle cards over a depth-tested
// scene) and the small-triangle rate. Every frame ends with a swap.
#include "platform/glide/glide.h"
#include "platform/glide/glidesim.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{

enum Mode
{
    FLAT,
    GOURAUD,
    BLENDED,
    FOGGED,
    GOURAUD_FOG_BLEND,
    GENERAL_COMBINE,
    TEXTURED,  // the mesh default: texture x iterated + iterated alpha, texture alpha; bilinear, one unit
    TRILINEAR, // the same from a chain split over both units, blended by the LOD fraction
};

// A 256x256 chain of ARGB4444 checks, each level its own tint, alpha 0xC..0xF.
std::vector<FxU16> Chain()
{
    std::vector<FxU16> chain;
    for (int side = 256, level = 0; side >= 1; side /= 2, ++level)
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
            {
                const int check = ((x >> 3) ^ (y >> 3)) & 1;
                chain.push_back((FxU16)(0xC000 | (check ? 0xF00 : 0x400) | ((level * 2) << 4) | (x & 15)));
            }
    return chain;
}

void SetTexture(Mode mode)
{
    static const std::vector<FxU16> chain = Chain();
    GrTexInfo info = {GR_LOD_1, GR_LOD_256, GR_ASPECT_1x1, GR_TEXFMT_ARGB_4444, (void*)chain.data()};
    const FxU32 masks[2] = {GR_MIPMAPLEVELMASK_EVEN, GR_MIPMAPLEVELMASK_ODD};
    for (GrChipID_t tmu = 0; tmu < 2; ++tmu)
    {
        const FxU32 mask = mode == TRILINEAR ? masks[tmu] : GR_MIPMAPLEVELMASK_BOTH;
        grTexDownloadMipMap(tmu, 0, mask, &info);
        grTexSource(tmu, 0, mask, &info);
        grTexFilterMode(tmu, GR_TEXTUREFILTER_BILINEAR, GR_TEXTUREFILTER_BILINEAR);
        grTexMipMapMode(tmu, mode == TRILINEAR ? GR_MIPMAP_NEAREST : GR_MIPMAP_DISABLE, mode == TRILINEAR);
        grTexLodBiasValue(tmu, -0.8f);
    }
    if (mode == TRILINEAR)
        grTexCombine(GR_TMU0, GR_COMBINE_FUNCTION_BLEND, GR_COMBINE_FACTOR_LOD_FRACTION,
                     GR_COMBINE_FUNCTION_BLEND, GR_COMBINE_FACTOR_LOD_FRACTION, FXFALSE, FXFALSE);
    grColorCombine(GR_COMBINE_FUNCTION_SCALE_OTHER_ADD_LOCAL_ALPHA, GR_COMBINE_FACTOR_LOCAL,
                   GR_COMBINE_LOCAL_ITERATED, GR_COMBINE_OTHER_TEXTURE, FXFALSE);
    grAlphaCombine(GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_ONE, GR_COMBINE_LOCAL_NONE,
                   GR_COMBINE_OTHER_TEXTURE, FXFALSE);
}

void OpenBoard()
{
    glidesim_Reset();
    grGlideInit();
    sst1VideoTimingStruct_Voodoo2 timing = {};
    timing.xDimension = 512;
    timing.yDimension = 400;
    grSstVidMode(0, &timing);
    grSstWinOpen(0, GR_RESOLUTION_512x384, GR_REFRESH_60Hz, GR_COLORFORMAT_ARGB, GR_ORIGIN_LOWER_LEFT, 2, 1);
    grDepthBufferMode(GR_DEPTHBUFFER_WBUFFER);
    grDepthBufferFunction(GR_CMP_LEQUAL);
    grDepthMask(FXTRUE);
    grDitherMode(GR_DITHER_4x4);
    grBufferClear(0xFF203040, 0, 0xFFFF);
}

void SetMode(Mode mode)
{
    const GrCombineLocal_t local = mode == FLAT ? GR_COMBINE_LOCAL_CONSTANT : GR_COMBINE_LOCAL_ITERATED;
    grColorCombine(GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_NONE, local, GR_COMBINE_OTHER_NONE, FXFALSE);
    grAlphaCombine(GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_NONE, local, GR_COMBINE_OTHER_NONE, FXFALSE);
    grConstantColorValue(0xFF8040C0);
    if (mode == GENERAL_COMBINE) // the untextured mesh default: constant x iterated + iterated alpha
        grColorCombine(GR_COMBINE_FUNCTION_SCALE_OTHER_ADD_LOCAL_ALPHA, GR_COMBINE_FACTOR_LOCAL,
                       GR_COMBINE_LOCAL_ITERATED, GR_COMBINE_OTHER_CONSTANT, FXFALSE);
    const bool textured = mode == TEXTURED || mode == TRILINEAR;
    if (textured)
        SetTexture(mode);
    if (mode == BLENDED || mode == GOURAUD_FOG_BLEND || textured)
    {
        grAlphaBlendFunction(GR_BLEND_SRC_ALPHA, GR_BLEND_ONE_MINUS_SRC_ALPHA, GR_BLEND_ONE, GR_BLEND_ZERO);
        grDepthMask(FXFALSE);
    }
    if (mode == FOGGED || mode == GOURAUD_FOG_BLEND || textured)
    {
        GrFog_t table[GR_FOG_TABLE_SIZE];
        for (int i = 0; i < GR_FOG_TABLE_SIZE; ++i)
            table[i] = (GrFog_t)(i * 4);
        grFogTable(table);
        grFogColorValue(0x8090A0);
        grFogMode(GR_FOG_WITH_TABLE);
    }
}

// A vertex; s and t (256 units) are stored as s/w and t/w for both units.
GrVertex Vtx(float x, float y, float oow, float r, float g, float b, float a, float s = 0, float t = 0)
{
    GrVertex v = {};
    v.x = x, v.y = y, v.oow = oow, v.r = r, v.g = g, v.b = b, v.a = a;
    for (GrTmuVertex& u : v.tmuvtx)
        u.sow = s * oow, u.tow = t * oow;
    return v;
}

// The screen as two triangles receding into the distance, the texture repeating over them; drawn on
// `threads` threads.
void BM_FullScreen(benchmark::State& state, Mode mode)
{
    OpenBoard();
    SetMode(mode);
    glidesim_SetDrawThreads((int)state.range(0));
    GrVertex a = Vtx(0, 0, 0.9f, 255, 0, 0, 200, 0, 0), b = Vtx(512, 0, 0.5f, 0, 255, 0, 100, 1024, 0);
    GrVertex c = Vtx(512, 400, 0.01f, 0, 0, 255, 50, 1024, 2048);
    GrVertex d = Vtx(0, 400, 0.05f, 255, 255, 255, 150, 0, 2048);
    for (auto _ : state)
    {
        grDrawTriangle(&a, &b, &c);
        grDrawTriangle(&a, &c, &d);
        grBufferSwap(0);
    }
    benchmark::DoNotOptimize(glidesim_ReadPixel(GR_BUFFER_FRONTBUFFER, 100, 100));
    const double pixels = 512.0 * 400.0 * (double)state.iterations();
    state.counters["Mpix/s"] = benchmark::Counter(pixels / 1e6, benchmark::Counter::kIsRate);
    glidesim_SetDrawThreads(1);
}

// Four 128x128 ARGB4444 textures of their own patterns, one after another in unit 0's memory.
void LoadGridTextures()
{
    std::vector<FxU16> texels(128 * 128);
    const GrTexInfo info = {GR_LOD_128, GR_LOD_128, GR_ASPECT_1x1, GR_TEXFMT_ARGB_4444, texels.data()};
    for (int k = 0; k < 4; ++k)
    {
        for (int y = 0; y < 128; ++y)
            for (int x = 0; x < 128; ++x)
                texels[y * 128 + x] =
                    (FxU16)(0xC000 | ((x >> (k + 2)) ^ (y >> 3)) * 0x123 % 0x1000 | (k << 12));
        GrTexInfo download = info;
        grTexDownloadMipMap(GR_TMU0, (FxU32)k * 128 * 128 * 2, GR_MIPMAPLEVELMASK_BOTH, &download);
    }
}

// A frame of the screen tiled by squares of `rows` rows (rows 0..383), two textured triangles each, in
// perspective; every square takes the next of four textures, and every other one is alpha-blended over
// the frame without depth writes while the rest are opaque and write depth. Drawn on `threads` threads.
void BM_Grid(benchmark::State& state)
{
    const int threads = (int)state.range(0), side = (int)state.range(1);
    OpenBoard();
    SetMode(TEXTURED);
    LoadGridTextures();
    glidesim_SetDrawThreads(threads);
    GrTexInfo info = {GR_LOD_128, GR_LOD_128, GR_ASPECT_1x1, GR_TEXFMT_ARGB_4444, nullptr};
    const int columns = 512 / side, lines = 384 / side;
    std::vector<GrVertex> v;
    for (int j = 0; j < lines; ++j)
        for (int i = 0; i < columns; ++i)
        {
            const float x0 = (float)(i * side), y0 = (float)(j * side), x1 = x0 + side, y1 = y0 + side;
            const float near = 0.9f - 0.8f * y0 / 400, far = 0.9f - 0.8f * y1 / 400;
            const float tint = (float)((i * 37 + j * 91) % 200);
            v.push_back(Vtx(x0, y0, near, 255, tint, 80, 220, 0, 0));
            v.push_back(Vtx(x1, y0, near, tint, 255, 80, 120, 256, 0));
            v.push_back(Vtx(x1, y1, far, 80, tint, 255, 60, 256, 256));
            v.push_back(Vtx(x0, y1, far, 255, 255, tint, 180, 0, 256));
        }
    for (auto _ : state)
    {
        for (int k = 0; k < columns * lines; ++k)
        {
            grTexSource(GR_TMU0, (FxU32)(k % 4) * 128 * 128 * 2, GR_MIPMAPLEVELMASK_BOTH, &info);
            if (k % 2)
                grAlphaBlendFunction(GR_BLEND_SRC_ALPHA, GR_BLEND_ONE_MINUS_SRC_ALPHA, GR_BLEND_ONE,
                                     GR_BLEND_ZERO);
            else
                grAlphaBlendFunction(GR_BLEND_ONE, GR_BLEND_ZERO, GR_BLEND_ONE, GR_BLEND_ZERO);
            grDepthMask(k % 2 ? FXFALSE : FXTRUE);
            const GrVertex* q = &v[4 * (size_t)k];
            grDrawTriangle(&q[0], &q[1], &q[2]);
            grDrawTriangle(&q[0], &q[2], &q[3]);
        }
        grBufferSwap(0);
    }
    benchmark::DoNotOptimize(glidesim_ReadPixel(GR_BUFFER_FRONTBUFFER, 100, 100));
    const double pixels = (double)columns * lines * side * side * (double)state.iterations();
    state.counters["Mpix/s"] = benchmark::Counter(pixels / 1e6, benchmark::Counter::kIsRate);
    state.counters["tri"] = 2.0 * columns * lines;
    glidesim_SetDrawThreads(1);
}

// A particle's 32x32 ARGB4444 puff, as the race's smoke and dust cards: a grey glow whose alpha falls from
// about two thirds at the middle to 0 well inside the sides, clear in the corners.
void LoadPuffTexture()
{
    std::vector<FxU16> texels(32 * 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
        {
            const float dx = (x + 0.5f) / 32 - 0.5f, dy = (y + 0.5f) / 32 - 0.5f;
            const float r = std::min(1.0f, 2 * std::sqrt(dx * dx + dy * dy)), glow = (1 - r) * (1 - r);
            const int a = (int)std::lround(0.7f * glow * 15), c = (int)std::lround((0.5f + 0.5f * glow) * 15);
            texels[(size_t)(y * 32 + x)] = (FxU16)(a << 12 | c << 8 | c << 4 | c);
        }
    GrTexInfo info = {GR_LOD_32, GR_LOD_32, GR_ASPECT_1x1, GR_TEXFMT_ARGB_4444, texels.data()};
    grTexDownloadMipMap(GR_TMU0, 0, GR_MIPMAPLEVELMASK_BOTH, &info);
    grTexSource(GR_TMU0, 0, GR_MIPMAPLEVELMASK_BOTH, &info);
    grTexFilterMode(GR_TMU0, GR_TEXTUREFILTER_BILINEAR, GR_TEXTUREFILTER_BILINEAR);
    grTexClampMode(GR_TMU0, GR_TEXTURECLAMP_CLAMP, GR_TEXTURECLAMP_CLAMP);
    grTexMipMapMode(GR_TMU0, GR_MIPMAP_DISABLE, FXFALSE);
}

// Smoke: camera-facing cards of the puff, 100 to 250 pixels a side, covering the screen about three times
// over a receding ground already in the depth buffer (mostly behind them, as the smoke about the player's
// truck), in the particles' state (texture x iterated colour and alpha, alpha test from 1, alpha blend, depth
// test without writes, no fog); dithered (argument 1) as cards drawn at once, or not (0) as the translucent
// queue draws them. Mpix/s counts the cards' pixels.
void BM_Smoke(benchmark::State& state)
{
    OpenBoard();
    SetMode(GOURAUD);
    GrVertex a = Vtx(0, 0, 0.5f, 90, 110, 60, 255), b = Vtx(512, 0, 0.5f, 90, 110, 60, 255);
    GrVertex c = Vtx(512, 400, 0.02f, 60, 80, 40, 255), d = Vtx(0, 400, 0.02f, 60, 80, 40, 255);
    grDrawTriangle(&a, &b, &c);
    grDrawTriangle(&a, &c, &d);
    grBufferSwap(0);
    LoadPuffTexture();
    grColorCombine(GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_LOCAL, GR_COMBINE_LOCAL_ITERATED,
                   GR_COMBINE_OTHER_TEXTURE, FXFALSE);
    grAlphaCombine(GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_LOCAL, GR_COMBINE_LOCAL_ITERATED,
                   GR_COMBINE_OTHER_TEXTURE, FXFALSE);
    grAlphaTestFunction(GR_CMP_GEQUAL);
    grAlphaTestReferenceValue(1);
    grAlphaBlendFunction(GR_BLEND_SRC_ALPHA, GR_BLEND_ONE_MINUS_SRC_ALPHA, GR_BLEND_ZERO, GR_BLEND_ZERO);
    grDepthMask(FXFALSE);
    grDitherMode(state.range(0) ? GR_DITHER_4x4 : GR_DITHER_DISABLE);
    std::vector<GrVertex> v;
    double area = 0;
    for (int k = 0; k < 24; ++k)
    {
        const float side = (float)(100 + (k * 37) % 151), x = (float)((k * 173) % 512) - side / 3;
        const float y = (float)((k * 101) % 400) - side / 3, oow = 0.3f + 0.05f * (float)(k % 10);
        const float grey = (float)(120 + (k * 29) % 100), alpha = (float)(60 + (k * 53) % 160);
        v.push_back(Vtx(x, y, oow, grey, grey, grey, alpha, 0, 0));
        v.push_back(Vtx(x + side, y, oow, grey, grey, grey, alpha, 256, 0));
        v.push_back(Vtx(x + side, y + side, oow, grey, grey, grey, alpha * 0.7f, 256, 256));
        v.push_back(Vtx(x, y + side, oow, grey, grey, grey, alpha * 0.7f, 0, 256));
        const float w = std::min(x + side, 512.0f) - std::max(x, 0.0f),
                    h = std::min(y + side, 400.0f) - std::max(y, 0.0f);
        area += (double)std::max(w, 0.0f) * (double)std::max(h, 0.0f);
    }
    for (auto _ : state)
    {
        for (size_t k = 0; k < v.size(); k += 4)
        {
            grDrawTriangle(&v[k], &v[k + 1], &v[k + 2]);
            grDrawTriangle(&v[k], &v[k + 2], &v[k + 3]);
        }
        grBufferSwap(0);
    }
    benchmark::DoNotOptimize(glidesim_ReadPixel(GR_BUFFER_FRONTBUFFER, 100, 100));
    state.counters["Mpix/s"] =
        benchmark::Counter(area * (double)state.iterations() / 1e6, benchmark::Counter::kIsRate);
    state.counters["cover"] = area / (512.0 * 400.0);
}

// Triangles of about 32 pixels (8 x 8 right triangles) spread over the screen, Gouraud with depth.
void BM_SmallTriangles(benchmark::State& state)
{
    OpenBoard();
    SetMode(GOURAUD);
    std::vector<GrVertex> v;
    for (int y = 0; y + 8 <= 400; y += 9)
        for (int x = 0; x + 8 <= 512; x += 9)
        {
            const float fx = x + 0.25f, fy = y + 0.5f;
            v.push_back(Vtx(fx, fy, 0.5f, 255, 0, 0, 255));
            v.push_back(Vtx(fx + 8, fy, 0.4f, 0, 255, 0, 255));
            v.push_back(Vtx(fx, fy + 8, 0.3f, 0, 0, 255, 255));
        }
    const size_t n = v.size() / 3;
    for (auto _ : state)
    {
        for (size_t i = 0; i < n; ++i)
            grDrawTriangle(&v[3 * i], &v[3 * i + 1], &v[3 * i + 2]);
        grBufferSwap(0);
    }
    state.counters["Mtri/s"] =
        benchmark::Counter((double)n * (double)state.iterations() / 1e6, benchmark::Counter::kIsRate);
}

BENCHMARK_CAPTURE(BM_FullScreen, flat, FLAT)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_FullScreen, gouraud, GOURAUD)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_FullScreen, blended, BLENDED)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_FullScreen, fogged, FOGGED)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_FullScreen, gouraud_fog_blend, GOURAUD_FOG_BLEND)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_FullScreen, general_combine, GENERAL_COMBINE)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
// Argument: drawing threads.
BENCHMARK_CAPTURE(BM_FullScreen, textured_bilinear_fog_blend, TEXTURED)
    ->ArgName("threads")
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_FullScreen, trilinear_two_units_fog_blend, TRILINEAR)
    ->ArgName("threads")
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_Grid)
    ->Name("grid")
    ->ArgNames({"threads", "rows"})
    ->ArgsProduct({{1, 2, 4}, {32, 64}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_Smoke)
    ->Name("smoke")
    ->ArgName("dither")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_SmallTriangles)->Unit(benchmark::kMillisecond);

} // namespace
