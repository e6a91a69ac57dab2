// Two-component vector math on the track plane.
//
// Two-component vectors on the track plane: normalising, 16-bit rotation, bounding circle and
// segment crossing tests.
#include "vornt/base/vecmath.h"

#include <cmath>

#define VEC2_FUZZY_TOLERANCE 0.0001f
#define VEC2_FUZZY_EXTENT 1.01f
#define VEC2_COLLINEAR_LIMIT 1e-15f

// dst = src * (1 / length) and returns the length; leaves dst alone and returns 0 for a zero length.
static float _Normalise(Vec2_t* dst, const Vec2_t* src)
{
    float mag = vec2_CalcMag(src);
    if (mag == 0.0f)
        return 0.0f;
    vec2_CalcScale1(dst, src, 1.0f / mag);
    return mag;
}

static float _DistSquared(const Vec2_t* a, const Vec2_t* b)
{
    float dx = a->p[0] - b->p[0];
    float dy = a->p[1] - b->p[1];
    return dx * dx + dy * dy;
}

Vec2_t* vec2_Set(Vec2_t* v, float x, float y)
{
    v->p[0] = x;
    v->p[1] = y;
    return v;
}

Vec2_t* vec2_CalcUnit(Vec2_t* dst, const Vec2_t* src)
{
    if (_Normalise(dst, src) == 0.0f)
        vec2_Set(dst, 0.0f, 1.0f);
    return dst;
}

Vec2_t* vec2_CalcSafeUnit(Vec2_t* dst, const Vec2_t* src, float x, float y)
{
    if (_Normalise(dst, src) == 0.0f || (dst->p[0] == 0.0f && dst->p[1] == 0.0f))
        vec2_Set(dst, x, y);
    return dst;
}

Vec2_t* vec2_Unit(Vec2_t* v)
{
    return vec2_CalcUnit(v, v);
}

float vec2_CalcDist(const Vec2_t* a, const Vec2_t* b)
{
    return xmath_sqrt(_DistSquared(a, b));
}

float vec2_CalcMag(const Vec2_t* v)
{
    return xmath_sqrt(v->p[0] * v->p[0] + v->p[1] * v->p[1]);
}

Vec2_t* vec2_CalcDiff(Vec2_t* dst, const Vec2_t* a, const Vec2_t* b)
{
    return vec2_Set(dst, a->p[0] - b->p[0], a->p[1] - b->p[1]);
}

Vec2_t* vec2_CalcScale1(Vec2_t* dst, const Vec2_t* src, float s)
{
    return vec2_Set(dst, src->p[0] * s, src->p[1] * s);
}

Vec2_t* vec2_Sub(Vec2_t* a, const Vec2_t* b)
{
    return vec2_CalcDiff(a, a, b);
}

Vec2_t* vec2_Scale1(Vec2_t* v, float s)
{
    return vec2_CalcScale1(v, v, s);
}

Vec2_t* vec2_CalcRotationBradians(Vec2_t* dst, const Vec2_t* src, int angle)
{
    float c = xmath_cos(angle);
    float s = xmath_sin(angle);
    float x = src->p[0];
    float y = src->p[1];
    return vec2_Set(dst, c * x + s * y, c * y - s * x);
}

Vec2_t* vec2_RotateBradians(Vec2_t* v, int angle)
{
    return vec2_CalcRotationBradians(v, v, angle);
}

int vec2_FuzzyCompareFloat(float a, float b, float tol)
{
    return std::fabs(a - b) < tol;
}

void vec2_CalcBoundingCircle(int n, const Vec2_t* points, float* radius, Vec2_t* centre)
{
    if (n <= 0)
    {
        *radius = 0.0f;
        vec2_Set(centre, 0.0f, 0.0f);
        return;
    }

    // The farthest pair; the first pair found wins ties. One point pairs with itself.
    float best = -1.0f;
    int first = 0;
    int second = 0;
    for (int i = 1; i < n; i++)
    {
        for (int j = 0; j < i; j++)
        {
            float d = _DistSquared(&points[j], &points[i]);
            if (d > best)
            {
                best = d;
                first = j;
                second = i;
            }
        }
    }

    vec2_Set(centre, (points[first].p[0] + points[second].p[0]) * 0.5f,
             (points[first].p[1] + points[second].p[1]) * 0.5f);
    float r2 = best * 0.25f;
    for (int i = 0; i < n; i++)
    {
        float d = _DistSquared(&points[i], centre);
        if (d > r2)
            r2 = d;
    }
    *radius = xmath_sqrt(r2);
}

// a < b; in the fuzzy test a value within the tolerance of its limit is never outside.
static bool _Less(float a, float b, bool fuzzy)
{
    return a < b && !(fuzzy && vec2_FuzzyCompareFloat(a, b, VEC2_FUZZY_TOLERANCE));
}

// Whether the parameter numerator v lies outside 0..f (whichever sign f has).
static bool _OutsideParam(float v, float f, bool fuzzy)
{
    if (f > 0.0f)
        return _Less(v, 0.0f, fuzzy) || _Less(f, v, fuzzy);
    return _Less(0.0f, v, fuzzy) || _Less(v, f, fuzzy);
}

static int _SegmentsIntersect(const Vec2_t* p1, const Vec2_t* p2, const Vec2_t* p3, const Vec2_t* p4,
                              Vec2_t* out, bool fuzzy)
{
    float A[2] = {p2->p[0] - p1->p[0], p2->p[1] - p1->p[1]};
    float B[2] = {p3->p[0] - p4->p[0], p3->p[1] - p4->p[1]};

    // Bounding boxes apart on either axis: no crossing.
    for (int k = 0; k < 2; k++)
    {
        float end = fuzzy ? p1->p[k] + A[k] * VEC2_FUZZY_EXTENT : p2->p[k];
        float lo = p1->p[k] < end ? p1->p[k] : end;
        float hi = p1->p[k] < end ? end : p1->p[k];
        if (B[k] > 0.0f)
        {
            if (hi < p4->p[k] || p3->p[k] < lo)
                return 1;
        }
        else if (hi < p3->p[k] || p4->p[k] < lo)
            return 1;
    }

    float C[2] = {p1->p[0] - p3->p[0], p1->p[1] - p3->p[1]};
    float d = B[1] * C[0] - B[0] * C[1];
    float f = A[1] * B[0] - A[0] * B[1];
    if (_OutsideParam(d, f, fuzzy))
        return 1;
    float e = A[0] * C[1] - A[1] * C[0];
    if (_OutsideParam(e, f, fuzzy))
        return 1;

    if (f >= -VEC2_COLLINEAR_LIMIT && f <= VEC2_COLLINEAR_LIMIT)
        return 2;

    if (out)
    {
        // The crossing lies d / f of the way along the first segment.
        for (int k = 0; k < 2; k++)
            out->p[k] = p1->p[k] + d * A[k] / f;
    }
    return 0;
}

int vec2_DoLineSegmentsIntersect(const Vec2_t* p1, const Vec2_t* p2, const Vec2_t* p3, const Vec2_t* p4,
                                 Vec2_t* out)
{
    return _SegmentsIntersect(p1, p2, p3, p4, out, false);
}

int vec2_DoLineSegmentsIntersectFuzzy(const Vec2_t* p1, const Vec2_t* p2, const Vec2_t* p3, const Vec2_t* p4,
                                      Vec2_t* out)
{
    return _SegmentsIntersect(p1, p2, p3, p4, out, true);
}

// 2-D cross product of (b - a) and (c - a): which side of the line a-b the point c lies on.
static float _Side(const Vec2_t* a, const Vec2_t* b, const Vec2_t* c)
{
    float ux = b->p[0] - a->p[0];
    float uy = b->p[1] - a->p[1];
    return ux * (c->p[1] - a->p[1]) - uy * (c->p[0] - a->p[0]);
}

int vec2_DoPerpendicularLinesIntersect(const Vec2_t* a1, const Vec2_t* a2, const Vec2_t* b1, const Vec2_t* b2)
{
    // Opposite sides on both lines; an exact zero counts as positive.
    if ((_Side(a1, a2, b1) < 0.0f) == (_Side(a1, a2, b2) < 0.0f))
        return 0;
    if ((_Side(b1, b2, a1) < 0.0f) == (_Side(b1, b2, a2) < 0.0f))
        return 0;
    return 1;
}
