// Quaternions: products, conversion to and from rotation matrices, rotators and interpolation.
#include "vornt/base/vecmath.h"

// Works on quaternions stored as x, y, z, w, and on rotators, which use the same four floats for
// an axis and an angle in radians. A rotator is first turned into a quaternion and then multiplied
// onto the left of an existing one. The matrix conversions expect unit quaternions and do not
// normalize, so results that may have drifted in length go through quat_Unit first.
#define QUAT_MIN_LENGTH 1e-15f

static float _Dot4(const Quat_t* a, const Quat_t* b)
{
    return a->p[0] * b->p[0] + a->p[1] * b->p[1] + a->p[2] * b->p[2] + a->p[3] * b->p[3];
}

static Quat_t* _Set(Quat_t* q, float x, float y, float z, float w)
{
    q->p[0] = x;
    q->p[1] = y;
    q->p[2] = z;
    q->p[3] = w;
    return q;
}

Quat_t* quat_Copy(Quat_t* dst, const Quat_t* src)
{
    *dst = *src;
    return dst;
}

Quat_t* quat_Unit(Quat_t* q)
{
    float len = xmath_sqrt(_Dot4(q, q));
    // A length this small has no usable direction; the identity is returned instead of dividing by
    // it.
    if (len <= QUAT_MIN_LENGTH)
        return _Set(q, 0.0f, 0.0f, 0.0f, 1.0f);
    return _Set(q, q->p[0] / len, q->p[1] / len, q->p[2] / len, q->p[3] / len);
}

// out must be neither a nor b: its x, y, z are written before the w line reads the inputs' vector
// parts again.
Quat_t* quat_CalcMultiply(Quat_t* out, const Quat_t* a, const Quat_t* b)
{
    const Vec3_t* av = (const Vec3_t*)a->p;
    const Vec3_t* bv = (const Vec3_t*)b->p;
    float aw = a->p[3];
    float bw = b->p[3];
    Vec3_t v;
    vec3_CalcCross(&v, av, bv);
    for (int i = 0; i < 3; i++)
        out->p[i] = v.p[i] + bv->p[i] * aw + av->p[i] * bw;
    out->p[3] = aw * bw - (av->p[0] * bv->p[0] + av->p[1] * bv->p[1] + av->p[2] * bv->p[2]);
    return out;
}

Mtx3_t* quat_QuatToMatrix3(Mtx3_t* m, const Quat_t* q)
{
    float x = q->p[0];
    float y = q->p[1];
    float z = q->p[2];
    float w = q->p[3];
    vec3_Set((Vec3_t*)m->m[0], 1.0f - 2.0f * y * y - 2.0f * z * z, 2.0f * x * y + 2.0f * z * w,
             2.0f * x * z - 2.0f * y * w);
    vec3_Set((Vec3_t*)m->m[1], 2.0f * x * y - 2.0f * z * w, 1.0f - 2.0f * x * x - 2.0f * z * z,
             2.0f * y * z + 2.0f * x * w);
    vec3_Set((Vec3_t*)m->m[2], 2.0f * x * z + 2.0f * y * w, 2.0f * y * z - 2.0f * x * w,
             1.0f - 2.0f * x * x - 2.0f * y * y);
    return m;
}

// Gives the third row of quat_QuatToMatrix3 without building the other two.
Vec3_t* quat_QuatToAxisZ(Vec3_t* out, const Quat_t* q)
{
    float x = q->p[0];
    float y = q->p[1];
    float z = q->p[2];
    float w = q->p[3];
    return vec3_Set(out, 2.0f * (x * z + w * y), 2.0f * (y * z - w * x), 1.0f - 2.0f * (x * x + y * y));
}

Quat_t* quat_Matrix3ToQuat(Quat_t* q, const Mtx3_t* mtx)
{
    const float(*m)[3] = mtx->m;
    float trace = m[0][0] + m[1][1] + m[2][2];
    // Here s is twice w and at least 1, so the divisions stay well conditioned.
    if (trace >= 0.0f)
    {
        float s = xmath_sqrt(trace + 1.0f);
        return _Set(q, (m[1][2] - m[2][1]) * 0.5f / s, (m[2][0] - m[0][2]) * 0.5f / s,
                    (m[0][1] - m[1][0]) * 0.5f / s, s / 2.0f);
    }

    // With a negative trace w is small, so the largest diagonal element picks the component to
    // divide by. A half turn about x has the diagonal 1, -1, -1: i is 0, s is sqrt(1 + 2 + 1) = 2
    // and x becomes 1.
    int i = m[1][1] > m[0][0] ? 1 : 0;
    if (m[2][2] > m[i][i])
        i = 2;
    if (i == 0)
    {
        float s = xmath_sqrt(m[0][0] - (m[1][1] + m[2][2]) + 1.0f);
        return _Set(q, s / 2.0f, (m[0][1] + m[1][0]) * 0.5f / s, (m[0][2] + m[2][0]) * 0.5f / s,
                    (m[1][2] - m[2][1]) * 0.5f / s);
    }
    if (i == 1)
    {
        float s = xmath_sqrt(m[1][1] - (m[0][0] + m[2][2]) + 1.0f);
        return _Set(q, (m[0][1] + m[1][0]) * 0.5f / s, s / 2.0f, (m[1][2] + m[2][1]) * 0.5f / s,
                    (m[2][0] - m[0][2]) * 0.5f / s);
    }
    float s = xmath_sqrt(m[2][2] - (m[0][0] + m[1][1]) + 1.0f);
    return _Set(q, (m[0][2] + m[2][0]) * 0.5f / s, (m[1][2] + m[2][1]) * 0.5f / s, s / 2.0f,
                (m[0][1] - m[1][0]) * 0.5f / s);
}

Quat_t* quat_ZeroRotator(Quat_t* r)
{
    return _Set(r, 0.0f, 0.0f, 0.0f, 0.0f);
}

Quat_t* quat_BuildQuatFromRotSource(Quat_t* q, const Quat_t* rotator)
{
    // The angle becomes whole angle units before halving, and the shift drops an odd unit: 5 gives
    // 2. The axis must have unit length for a unit result, while an all-zero rotator yields the
    // identity.
    int full = xmath_Trunc(0.5f + rotator->p[3] * XMATH_RADIANS_TO_ANGLE);
    int half = full >> 1;
    float s = xmath_sin(half);
    return _Set(q, rotator->p[0] * s, rotator->p[1] * s, rotator->p[2] * s, xmath_cos(half));
}

Quat_t* quat_BuildRotatedQuat(Quat_t* out, const Quat_t* q, const Quat_t* rotator)
{
    Quat_t r;
    return quat_CalcMultiply(out, quat_BuildQuatFromRotSource(&r, rotator), q);
}

Quat_t* quat_RotateQuat(Quat_t* q, const Quat_t* rotator)
{
    // The product cannot be written over its own input, so q is copied first.
    Quat_t in = *q;
    return quat_BuildRotatedQuat(q, &in, rotator);
}

Quat_t* quat_LinearInterpolate(Quat_t* out, const Quat_t* a, const Quat_t* b, float t)
{
    // q and -q are the same rotation, so b is negated when it lies on the far side, which blends
    // along the shorter way. The result is not normalized.
    float sb = _Dot4(a, b) < 0.0f ? -t : t;
    float sa = 1.0f - t;
    for (int i = 0; i < 4; i++)
        out->p[i] = sa * a->p[i] + sb * b->p[i];
    return out;
}
