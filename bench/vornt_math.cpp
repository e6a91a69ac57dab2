// Hot engine math: vector normalise, matrix and transform products, table sine and cosine.
#include "vornt/base/vecmath.h"
#include "vornt/base/xfm.h"

#include <benchmark/benchmark.h>

// Every input has x of at least 1 and z of at least 3, so no zero-length vector reaches the
// normalise; i = 2 gives (3, -4, 4).
static void BM_Vec3Unit(benchmark::State& state)
{
    Vec3_t v[64];
    for (int i = 0; i < 64; i++)
        vec3_Set(&v[i], 1.0f + i, -2.0f * i, 0.5f * i + 3.0f);
    Vec3_t out;
    for (auto _ : state)
    {
        // One benchmark iteration walks all 64 vectors, so the cost of the loop control is spread
        // over them and the inputs vary.
        for (const Vec3_t& in : v)
        {
            vec3_CalcUnit(&out, &in);
            benchmark::DoNotOptimize(out);
        }
    }
    // Counting 64 items per iteration makes the reported rate one of vectors, not of passes over
    // the array.
    state.SetItemsProcessed(state.iterations() * 64);
}
BENCHMARK(BM_Vec3Unit);

static void BM_Mtx3Multiply(benchmark::State& state)
{
    // Both rotations are built before the timed loop, so only the product is measured.
    Mtx3_t a, b, out;
    mtx3_SO_BuildRotYXZ(&a, 0x1234, 0x0567, 0x89AB);
    mtx3_SO_BuildRotYXZ(&b, 0x4321, 0x7650, 0xBA98);
    for (auto _ : state)
    {
        mtx3_Multi3x3Times3x3(&out, &a, &b);
        benchmark::DoNotOptimize(out);
        // DoNotOptimize keeps the result from being discarded, and ClobberMemory makes the
        // compiler finish the pending writes to memory in each iteration.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Mtx3Multiply);

static void BM_Mtx3TimesVec3(benchmark::State& state)
{
    Mtx3_t m;
    mtx3_SO_BuildRotYXZ(&m, 0x1234, 0x0567, 0x89AB);
    Vec3_t v, out;
    vec3_Set(&v, 1.0f, 2.0f, 3.0f);
    for (auto _ : state)
    {
        mtx3_Multi3x3TimesVec3(&out, &m, &v);
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Mtx3TimesVec3);

// Transform products by (a.type, b.type): the general case against the common translation-under-camera one.
static void BM_XfmMult(benchmark::State& state)
{
    Xfm_t a, b, out;
    Vec3_t t;
    vec3_Set(&t, 10.0f, -3.0f, 7.5f);
    // Argument 0 gives a rotation with a translation, any other value a translation alone; the
    // first argument shapes a, the second b.
    if (state.range(0) == 0)
        xfm_BuildRotYXZ_XlatFromVec(&a, 0x1234, 0x0F00, 0xE321, &t);
    else
        xfm_BuildXlatFromVec(&a, &t);
    if (state.range(1) == 0)
        xfm_BuildRotYXZ_XlatFromVec(&b, 0x5000, 0xF100, 0x0444, &t);
    else
        xfm_BuildXlatFromVec(&b, &t);
    for (auto _ : state)
    {
        xfm_Mult(&out, &a, &b);
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
// {0, 1} is a pure translation under a rotated transform, {1, 1} two pure translations.
BENCHMARK(BM_XfmMult)->Args({0, 0})->Args({0, 1})->Args({1, 1});

static void BM_TableSinCos(benchmark::State& state)
{
    int angle = 0;
    for (auto _ : state)
    {
        float s, c;
        xmath_sincos(angle, &s, &c);
        benchmark::DoNotOptimize(s);
        benchmark::DoNotOptimize(c);
        // The step of 291 makes successive calls ask for different angles.
        angle += 0x0123;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TableSinCos);

static void BM_Atan(benchmark::State& state)
{
    // Rising by 0.001 from -3, y passes zero after about 3000 iterations, so both signs are timed
    // in a long run.
    float y = -3.0f;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(xmath_atan(y, 2.0f));
        y += 0.001f;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Atan);
