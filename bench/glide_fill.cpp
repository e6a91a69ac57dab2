// Fill rate of the software 3D board at 512x400 (flat, Gouraud, blended, fogged) and small-triangle rate.
#include "platform/glide/glide.h"
#include "platform/glide/glidesim.h"

#include <benchmark/benchmark.h>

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
};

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
    if (mode == BLENDED || mode == GOURAUD_FOG_BLEND)
    {
        grAlphaBlendFunction(GR_BLEND_SRC_ALPHA, GR_BLEND_ONE_MINUS_SRC_ALPHA, GR_BLEND_ONE, GR_BLEND_ZERO);
        grDepthMask(FXFALSE);
    }
    if (mode == FOGGED || mode == GOURAUD_FOG_BLEND)
    {
        GrFog_t table[GR_FOG_TABLE_SIZE];
        for (int i = 0; i < GR_FOG_TABLE_SIZE; ++i)
            table[i] = (GrFog_t)(i * 4);
        grFogTable(table);
        grFogColorValue(0x8090A0);
        grFogMode(GR_FOG_WITH_TABLE);
    }
}

GrVertex Vtx(float x, float y, float oow, float r, float g, float b, float a)
{
    GrVertex v = {};
    v.x = x, v.y = y, v.oow = oow, v.r = r, v.g = g, v.b = b, v.a = a;
    return v;
}

void BM_FullScreen(benchmark::State& state, Mode mode)
{
    OpenBoard();
    SetMode(mode);
    GrVertex a = Vtx(0, 0, 0.9f, 255, 0, 0, 200), b = Vtx(512, 0, 0.5f, 0, 255, 0, 100);
    GrVertex c = Vtx(512, 400, 0.01f, 0, 0, 255, 50), d = Vtx(0, 400, 0.05f, 255, 255, 255, 150);
    for (auto _ : state)
    {
        grDrawTriangle(&a, &b, &c);
        grDrawTriangle(&a, &c, &d);
    }
    benchmark::DoNotOptimize(glidesim_ReadPixel(GR_BUFFER_BACKBUFFER, 100, 100));
    const double pixels = 512.0 * 400.0 * (double)state.iterations();
    state.counters["Mpix/s"] = benchmark::Counter(pixels / 1e6, benchmark::Counter::kIsRate);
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
        for (size_t i = 0; i < n; ++i)
            grDrawTriangle(&v[3 * i], &v[3 * i + 1], &v[3 * i + 2]);
    state.counters["Mtri/s"] =
        benchmark::Counter((double)n * (double)state.iterations() / 1e6, benchmark::Counter::kIsRate);
}

BENCHMARK_CAPTURE(BM_FullScreen, flat, FLAT)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FullScreen, gouraud, GOURAUD)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FullScreen, blended, BLENDED)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FullScreen, fogged, FOGGED)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FullScreen, gouraud_fog_blend, GOURAUD_FOG_BLEND)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FullScreen, general_combine, GENERAL_COMBINE)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SmallTriangles)->Unit(benchmark::kMillisecond);

} // namespace
