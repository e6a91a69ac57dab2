// Table trigonometry on 16-bit angles, table look-ups and the one-instruction square root.
#include "vornt/base/xmath.h"

#include <cfloat>

// Sign and base angle per octant code of xmath_atan (bit 0: |y| > |x|, bit 1: x < 0, bit 2: y < 0).
static const struct
{
    float fSign;
    int nBase;
} Xmath_Sin90Lookup[8] = {
    {1.0f, 0},        {-1.0f, 0x4000}, {-1.0f, 0x8000}, {1.0f, 0x4000},
    {-1.0f, 0x10000}, {1.0f, 0xC000},  {1.0f, 0x8000},  {-1.0f, 0xC000},
};

// Weights of the table sample and of the next one for the four sub-steps between samples.
static const float _afFirstWeight[4] = {1.0f, 0.75f, 0.5f, 0.25f};
static const float _afNextWeight[4] = {0.0f, 0.25f, 0.5f, 0.75f};

float xmath_sqrt(float x)
{
#if defined(__SSE2__)
    return _mm_cvtss_f32(_mm_sqrt_ss(_mm_set_ss(x)));
#else
    return __builtin_sqrtf(x); // one instruction where the processor has it, correctly rounded as IEEE asks
#endif
}

float xmath_sin(int angle)
{
    int a = angle >> 2;

    int k = a & 0xFFF;
    if (angle & 0x4000)
        k = 4096 - k;
    float first = sintbl[k];
    if (angle & 0x8000)
        first = -first;

    int a1 = a + 1;
    k = a1 & 0xFFF;
    if (a1 & 0x1000)
        k = 4096 - k;
    float next = sintbl[k];
    if (a1 & 0x2000)
        next = -next;

    return first * _afFirstWeight[angle & 3] + next * _afNextWeight[angle & 3];
}

float xmath_cos(int angle)
{
    // Unsigned add: the bits above the low 16 do not matter and must not overflow.
    return xmath_sin((int)((unsigned)angle + 0x4000u));
}

void xmath_sincos(int angle, float* sinOut, float* cosOut)
{
    if (sinOut)
        *sinOut = xmath_sin(angle);
    if (cosOut)
        *cosOut = xmath_cos(angle);
}

float xmath_Trig(int angle, float* cosOut)
{
    *cosOut = xmath_cos(angle);
    return xmath_sin(angle);
}

int xmath_atan(float y, float x)
{
    int code = 0;
    if (x < 0.0f)
    {
        code += 2;
        x = -x;
    }
    if (y < 0.0f)
    {
        code += 4;
        y = -y;
    }
    if (y > x)
    {
        float t = x;
        x = y;
        y = t;
        code += 1;
    }
    if (x == 0.0f)
        return code > 3 ? 0x4000 : 0;

    float t = xmath_TableLookup_f32(Xmath_afAtanTable, y / x * 128.0f, XMATH_ATANTBL_SIZE);
    return xmath_Trunc(t * Xmath_Sin90Lookup[code].fSign) + Xmath_Sin90Lookup[code].nBase;
}

int xmath_AngleInterpolate(int a, int b, float t)
{
    int d = (int16_t)(uint16_t)((unsigned)b - (unsigned)a);
    int a16 = (int16_t)(uint16_t)a;
    return xmath_Trunc((float)d * t + (float)a16);
}

float xmath_TableLookup_f32(const float* table, float x, int n)
{
    // The clamps compare the float itself, so a NaN or a position beyond the int range never
    // becomes an index outside the table.
    if (!(x > 0.0f))
        return table[0];
    if (x >= (float)(n - 1))
        return table[n - 1];
    int i = xmath_Trunc(x);
    float frac = x - (float)i;
    return table[i] * (1.0f - frac) + table[i + 1] * frac;
}

float xmath_SmallestFloat(const float* values, int n, int* indexOut)
{
    float best = FLT_MAX;
    int index = -1;
    if (n > 0)
    {
        best = values[0];
        index = 0;
        for (int i = 1; i < n; i++)
        {
            if (values[i] < best)
            {
                best = values[i];
                index = i;
            }
        }
    }
    if (indexOut)
        *indexOut = index;
    return best;
}
