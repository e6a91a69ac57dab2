// Three-component vectors: arithmetic, cross products, lengths and the normalisers.
#include "vornt/base/vecmath.h"

#include <cmath>
#include <cstring>

// Builds vector results component by component, mostly through vec3_Set, whose arguments are
// computed before it stores anything; that is why the in-place forms can pass one vector as both
// source and destination. The normalisers share _Normalise, which reports a zero vector by
// returning 0 without writing, and each caller then supplies its own fallback direction. No state
// is kept between calls.
static float _LengthSquared(const Vec3_t* v)
{
    return v->p[0] * v->p[0] + v->p[1] * v->p[1] + v->p[2] * v->p[2];
}

// Only a squared length whose bits are all zero counts as a zero vector.
static bool _IsZeroBits(float f)
{
    // Squares too small for a float also end up here: components of 1e-23 square to about 1e-46,
    // which rounds to 0, so such a vector counts as zero.
    uint32_t bits;
    memcpy(&bits, &f, sizeof bits);
    return bits == 0;
}

// dst = src * (1 / length) and returns the length, or leaves dst alone and returns 0 for a zero vector.
static float _Normalise(Vec3_t* dst, const Vec3_t* src)
{
    float sq = _LengthSquared(src);
    if (_IsZeroBits(sq))
        return 0.0f;
    float mag = xmath_sqrt(sq);
    // The length is already taken from src, so dst may be the same vector.
    vec3_CalcScale1(dst, src, 1.0f / mag);
    return mag;
}

static bool _IsExactlyZero(const Vec3_t* v)
{
    return v->p[0] == 0.0f && v->p[1] == 0.0f && v->p[2] == 0.0f;
}

Vec3_t* vec3_Zero(Vec3_t* v)
{
    return vec3_Set(v, 0.0f, 0.0f, 0.0f);
}

Vec3_t* vec3_Copy(Vec3_t* dst, const Vec3_t* src)
{
    *dst = *src;
    return dst;
}

Vec3_t* vec3_Set(Vec3_t* v, float x, float y, float z)
{
    v->p[0] = x;
    v->p[1] = y;
    v->p[2] = z;
    return v;
}

Vec3_t* vec3_CalcSum(Vec3_t* dst, const Vec3_t* a, const Vec3_t* b)
{
    return vec3_Set(dst, a->p[0] + b->p[0], a->p[1] + b->p[1], a->p[2] + b->p[2]);
}

Vec3_t* vec3_CalcSub(Vec3_t* dst, const Vec3_t* a, const Vec3_t* b)
{
    return vec3_Set(dst, a->p[0] - b->p[0], a->p[1] - b->p[1], a->p[2] - b->p[2]);
}

Vec3_t* vec3_CalcNeg(Vec3_t* dst, const Vec3_t* src)
{
    return vec3_Set(dst, -src->p[0], -src->p[1], -src->p[2]);
}

Vec3_t* vec3_CalcScale1(Vec3_t* dst, const Vec3_t* src, float s)
{
    return vec3_Set(dst, src->p[0] * s, src->p[1] * s, src->p[2] * s);
}

Vec3_t* vec3_CalcCross(Vec3_t* dst, const Vec3_t* a, const Vec3_t* b)
{
    // Components are stored one at a time while a and b are still being read, so a shared dst
    // would spoil the later lines. (1, 0, 0) x (0, 1, 0) gives (0, 0, 1).
    dst->p[0] = a->p[1] * b->p[2] - b->p[1] * a->p[2];
    dst->p[1] = a->p[2] * b->p[0] - b->p[2] * a->p[0];
    dst->p[2] = b->p[1] * a->p[0] - a->p[1] * b->p[0];
    return dst;
}

Vec3_t* vec3_CalcUnitCross(Vec3_t* dst, const Vec3_t* a, const Vec3_t* b)
{
    // The local product lets dst be a or b here, unlike in vec3_CalcCross.
    Vec3_t cross;
    vec3_CalcCross(&cross, a, b);
    return vec3_CalcUnit(dst, &cross);
}

float vec3_CalcMag(const Vec3_t* v)
{
    return xmath_sqrt(_LengthSquared(v));
}

float vec3_CalcDist(const Vec3_t* a, const Vec3_t* b)
{
    Vec3_t d;
    return vec3_CalcMag(vec3_CalcSub(&d, a, b));
}

Vec3_t* vec3_Add(Vec3_t* a, const Vec3_t* b)
{
    return vec3_CalcSum(a, a, b);
}

Vec3_t* vec3_Sub(Vec3_t* a, const Vec3_t* b)
{
    return vec3_CalcSub(a, a, b);
}

Vec3_t* vec3_Neg(Vec3_t* v)
{
    return vec3_CalcNeg(v, v);
}

Vec3_t* vec3_Pos(Vec3_t* v)
{
    return vec3_Set(v, std::fabs(v->p[0]), std::fabs(v->p[1]), std::fabs(v->p[2]));
}

Vec3_t* vec3_Scale1(Vec3_t* v, float s)
{
    return vec3_CalcScale1(v, v, s);
}

Vec3_t* vec3_Scale3(Vec3_t* v, float sx, float sy, float sz)
{
    return vec3_Set(v, v->p[0] * sx, v->p[1] * sy, v->p[2] * sz);
}

int vec3_Compare(const Vec3_t* a, const Vec3_t* b)
{
    return a->p[0] == b->p[0] && a->p[1] == b->p[1] && a->p[2] == b->p[2];
}

int vec3_FuzzyCompare(const Vec3_t* a, const Vec3_t* b, float tol)
{
    // The test is strict, so a tol of 0 rejects even identical vectors, and a NaN component fails
    // too.
    return std::fabs(a->p[0] - b->p[0]) < tol && std::fabs(a->p[1] - b->p[1]) < tol &&
           std::fabs(a->p[2] - b->p[2]) < tol;
}

Vec3_t* vec3_CalcUnit(Vec3_t* dst, const Vec3_t* src)
{
    if (_Normalise(dst, src) == 0.0f)
        vec3_Set(dst, 1.0f, 0.0f, 0.0f);
    return dst;
}

Vec3_t* vec3_CalcUnitDefY(Vec3_t* dst, const Vec3_t* src)
{
    if (_Normalise(dst, src) == 0.0f)
        vec3_Set(dst, 0.0f, 1.0f, 0.0f);
    return dst;
}

float vec3_CalcUnitRetMag(Vec3_t* dst, const Vec3_t* src)
{
    float mag = _Normalise(dst, src);
    if (mag == 0.0f)
        vec3_Set(dst, 1.0f, 0.0f, 0.0f);
    return mag;
}

Vec3_t* vec3_CalcSafeUnit(Vec3_t* dst, const Vec3_t* src, float x, float y, float z)
{
    // The second test covers a squared length that overflows, as with a component of 1e20: if its
    // root is infinite, the scale factor is 0 and finite components all become 0.
    if (_Normalise(dst, src) == 0.0f || _IsExactlyZero(dst))
        vec3_Set(dst, x, y, z);
    return dst;
}

Vec3_t* vec3_Unit(Vec3_t* v)
{
    return vec3_CalcUnit(v, v);
}

float vec3_UnitRetMag(Vec3_t* v)
{
    float mag = _Normalise(v, v);
    if (mag == 0.0f)
    {
        vec3_Set(v, 1.0f, 0.0f, 0.0f);
        // Returns the length of the substituted axis, so the result can be divided by, but it does
        // not reveal that v was zero; vec3_CalcUnitRetMag returns 0 there.
        return 1.0f;
    }
    return mag;
}

Vec3_t* vec3_SafeUnit(Vec3_t* v, float x, float y, float z)
{
    return vec3_CalcSafeUnit(v, v, x, y, z);
}
