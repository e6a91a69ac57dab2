// 3x3 rotation matrices with rows as axes: products, inverse, rotations, re-orthogonalisation and frames.
#include "vornt/base/vecmath.h"

#include <cmath>

// Builds and combines 3x3 matrices whose rows are the local axes in parent coordinates. A vector
// therefore goes from local to parent as the sum of the rows weighted by its components, and comes
// back through dot products with the rows while these are orthonormal. The angle and direction
// builders write such rows, except mtx3_BuildFromYZVec, which stores its axes as columns. No state
// is kept between calls, but output may share storage with input only where the input is copied
// first.
static const Mtx3_t _Identity3 = {{{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}}};

// The result points into the matrix, so a vector call that writes to it changes the row in place.
static Vec3_t* _Row(Mtx3_t* m, int r)
{
    return (Vec3_t*)m->m[r];
}

static const Vec3_t* _Row(const Mtx3_t* m, int r)
{
    return (const Vec3_t*)m->m[r];
}

static float _Dot(const Vec3_t* a, const Vec3_t* b)
{
    return a->p[0] * b->p[0] + a->p[1] * b->p[1] + a->p[2] * b->p[2];
}

// An angle in 0..0x10000 folded to -0x8000..0x7FFF.
static int _Signed(int angle)
{
    // A full turn is 0x10000, so 0xC000 becomes -0x4000 and 0x10000 becomes 0.
    return angle >= 0x8000 ? angle - 0x10000 : angle;
}

Mtx3_t* mtx3_Identity(Mtx3_t* m)
{
    *m = _Identity3;
    return m;
}

Mtx3_t* mtx3_SO_ZeroRot(Mtx3_t* m)
{
    return mtx3_Identity(m);
}

Mtx3_t* mtx3_Copy(Mtx3_t* dst, const Mtx3_t* src)
{
    *dst = *src;
    return dst;
}

Mtx3_t* mtx3_Add3x3Plus3x3(Mtx3_t* a, const Mtx3_t* b)
{
    for (int r = 0; r < 3; r++)
        vec3_Add(_Row(a, r), _Row(b, r));
    return a;
}

// Applies b first, then a. out may be b, since each row is read before it is written, but not a,
// whose rows are all needed until the last pass.
Mtx3_t* mtx3_Multi3x3Times3x3(Mtx3_t* out, const Mtx3_t* a, const Mtx3_t* b)
{
    // Row r of the product is row r of b taken from a's frame into a's parent.
    for (int r = 0; r < 3; r++)
        mtx3_Multi3x3TimesVec3(_Row(out, r), a, _Row(b, r));
    return out;
}

// Transpose of b times a in row-vector order: a vector goes through b's transpose first, then
// through a. out must be neither input, as each element written would still be read later.
Mtx3_t* mtx3_Multi3x3TimesTranspose3x3(Mtx3_t* out, const Mtx3_t* a, const Mtx3_t* b)
{
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 3; c++)
            out->m[r][c] = b->m[0][r] * a->m[0][c] + b->m[1][r] * a->m[1][c] + b->m[2][r] * a->m[2][c];
    return out;
}

Vec3_t* mtx3_Multi3x3TimesVec3(Vec3_t* out, const Mtx3_t* m, const Vec3_t* v)
{
    // Reading all three components first lets out be the same vector as v.
    float x = v->p[0];
    float y = v->p[1];
    float z = v->p[2];
    for (int c = 0; c < 3; c++)
        out->p[c] = x * m->m[0][c] + y * m->m[1][c] + z * m->m[2][c];
    return out;
}

Vec3_t* mtx3_MultiTranspose3x3TimesVec3(Vec3_t* out, const Mtx3_t* m, const Vec3_t* v)
{
    Vec3_t in = *v;
    for (int r = 0; r < 3; r++)
        out->p[r] = _Dot(_Row(m, r), &in);
    return out;
}

Mtx3_t* mtx3_BuildInverse(Mtx3_t* dst, const Mtx3_t* src)
{
    // The copy lets dst be src.
    const Mtx3_t s = *src;
    const float(*m)[3] = s.m;
    // These three cofactors serve twice: they give the determinant and, scaled, the first column
    // of the inverse.
    float c00 = m[1][1] * m[2][2] - m[1][2] * m[2][1];
    float c01 = m[1][2] * m[2][0] - m[1][0] * m[2][2];
    float c02 = m[1][0] * m[2][1] - m[1][1] * m[2][0];
    // src must have a non-zero determinant; nothing here tests for it.
    float r = 1.0f / (m[0][0] * c00 + m[0][1] * c01 + m[0][2] * c02);

    dst->m[0][0] = c00 * r;
    dst->m[0][1] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) * r;
    dst->m[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) * r;
    dst->m[1][0] = c01 * r;
    dst->m[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) * r;
    dst->m[1][2] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) * r;
    dst->m[2][0] = c02 * r;
    dst->m[2][1] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) * r;
    dst->m[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) * r;
    return dst;
}

// A positive angle turns Y toward Z: after a quarter turn row 1 is (0, 0, 1) and row 2 is (0, -1,
// 0).
Mtx3_t* mtx3_SO_BuildRotX(Mtx3_t* m, int angle)
{
    float c = xmath_cos(angle);
    float s = xmath_sin(angle);
    vec3_Set(_Row(m, 0), 1.0f, 0.0f, 0.0f);
    vec3_Set(_Row(m, 1), 0.0f, c, s);
    vec3_Set(_Row(m, 2), 0.0f, -s, c);
    return m;
}

Mtx3_t* mtx3_SO_BuildRotY(Mtx3_t* m, int angle)
{
    float c = xmath_cos(angle);
    float s = xmath_sin(angle);
    vec3_Set(_Row(m, 0), c, 0.0f, -s);
    vec3_Set(_Row(m, 1), 0.0f, 1.0f, 0.0f);
    vec3_Set(_Row(m, 2), s, 0.0f, c);
    return m;
}

// The product written out: a vector is turned about Z first, then X, then Y.
Mtx3_t* mtx3_SO_BuildRotYXZ(Mtx3_t* m, int yAngle, int xAngle, int zAngle)
{
    float cy = xmath_cos(yAngle);
    float sy = xmath_sin(yAngle);
    float cx = xmath_cos(xAngle);
    float sx = xmath_sin(xAngle);
    float cz = xmath_cos(zAngle);
    float sz = xmath_sin(zAngle);
    vec3_Set(_Row(m, 0), cz * cy + sz * sx * sy, sz * cx, cy * sz * sx - cz * sy);
    vec3_Set(_Row(m, 1), sy * cz * sx - cy * sz, cz * cx, cy * cz * sx + sz * sy);
    vec3_Set(_Row(m, 2), sy * cx, -sx, cy * cx);
    return m;
}

// Gram-Schmidt: row 0 keeps its direction, and rows 1 and 2 give way. The rows must be linearly
// independent, or a division by zero length follows.
Mtx3_t* mtx3_SO_ReOrthogonalize(Mtx3_t* m)
{
    Vec3_t* row0 = _Row(m, 0);
    Vec3_t* row1 = _Row(m, 1);
    Vec3_t* row2 = _Row(m, 2);
    const Vec3_t row1In = *row1;
    const Vec3_t row2In = *row2;
    Vec3_t t;

    // Take row 0's direction out of rows 1 and 2, then row 1's out of row 2.
    float a = 1.0f / _Dot(row0, row0);
    // With row 0 (2, 0, 0) and row 1 (1, 1, 0), a is 0.25 and the factor 0.5, which leaves row 1
    // as (0, 1, 0).
    vec3_Sub(row1, vec3_CalcScale1(&t, row0, _Dot(&row1In, row0) * a));
    vec3_Sub(row2, vec3_CalcScale1(&t, row0, _Dot(&row2In, row0) * a));
    float h = 1.0f / _Dot(row1, row1);
    vec3_Sub(row2, vec3_CalcScale1(&t, row1, _Dot(&row2In, row1) * h));

    // a is one over the squared length, so its root is the scale to unit length.
    vec3_Scale1(row0, xmath_sqrt(a));
    vec3_Scale1(row1, xmath_sqrt(h));
    vec3_Unit(row2);
    return m;
}

int mtx3_GetPitch(const Mtx3_t* m)
{
    // Exact for a turn about X alone; roll shrinks m[1][1] and skews the result.
    return _Signed(xmath_atan(-m->m[2][1], m->m[1][1]));
}

int mtx3_GetRoll(const Mtx3_t* m)
{
    // In a YXZ matrix both terms carry the cosine of the X angle, which cancels while it is
    // positive.
    return _Signed(xmath_atan(m->m[0][1], m->m[1][1]));
}

Mtx3_t* mtx3_BuildLocalToWorldFromZVec(Mtx3_t* m, const Vec3_t* v)
{
    static const Vec3_t xAxis = {{1.0f, 0.0f, 0.0f}};
    static const Vec3_t yAxis = {{0.0f, 1.0f, 0.0f}};
    Vec3_t* row0 = _Row(m, 0);
    Vec3_t* row1 = _Row(m, 1);
    Vec3_t* z = _Row(m, 2);

    vec3_CalcUnit(z, v);
    // Within about 11 degrees of vertical, the cross product with up becomes too short to give a
    // steady X.
    if (std::fabs(z->p[1]) > 0.98f)
    {
        // Nearly vertical: build X from the world X axis instead of up.
        vec3_CalcUnitCross(row1, z, &xAxis);
        vec3_CalcCross(row0, row1, z);
    }
    else
    {
        // X comes out square to world up, so the frame has no roll.
        vec3_CalcUnitCross(row0, &yAxis, z);
        vec3_CalcCross(row1, z, row0);
    }
    return m;
}

Mtx3_t* mtx3_BuildLocalToWorldFromUnitUpVec(Mtx3_t* m, const Vec3_t* up)
{
    static const Vec3_t zAxis = {{0.0f, 0.0f, 1.0f}};
    Vec3_t upIn = *up;
    *_Row(m, 1) = upIn;
    // up must not lie along world Z, where this cross product has no direction.
    vec3_CalcUnitCross(_Row(m, 0), &upIn, &zAxis);
    vec3_CalcCross(_Row(m, 2), _Row(m, 0), &upIn);
    return m;
}

Mtx3_t* mtx3_BuildLocalToWorldFromUnitZYVec(Mtx3_t* m, const Vec3_t* z, const Vec3_t* yHint,
                                            const Vec3_t* defaultX)
{
    Vec3_t zIn = *z;
    Vec3_t cross;
    vec3_CalcCross(&cross, yHint, &zIn);
    *_Row(m, 2) = zIn;
    // If the default is used, it must be a unit vector square to z for the rows to stay
    // orthonormal.
    vec3_CalcSafeUnit(_Row(m, 0), &cross, defaultX->p[0], defaultX->p[1], defaultX->p[2]);
    vec3_CalcCross(_Row(m, 1), &zIn, _Row(m, 0));
    return m;
}

Mtx3_t* mtx3_BuildFromYZVec(Mtx3_t* m, Vec3_t* y, const Vec3_t* zHint)
{
    // The caller's y is itself normalised, and the tests below rely on its unit length.
    vec3_CalcUnitDefY(y, y);

    Vec3_t hint = *zHint;
    if (std::fabs(_Dot(y, &hint)) > 0.9659f)
    {
        // The hint lies within about 15 degrees of y: use a direction across y with no x component
        // instead. When y has little x, (0, -y.z, y.y) is square to y and at least 0.866 long; otherwise
        // every direction without x is at least 30 degrees from y, so world up serves.
        if (std::fabs(y->p[0]) < 0.5f)
            vec3_Set(&hint, 0.0f, -y->p[2], y->p[1]);
        else
            vec3_Set(&hint, 0.0f, 1.0f, 0.0f);
    }

    Vec3_t col0;
    Vec3_t col2;
    // Only the part of the hint across y counts. For y and hint both (0, 1, 0), the replacement
    // hint is (0, 0, 1) and the result is the identity.
    vec3_CalcUnitCross(&col0, y, &hint);
    vec3_CalcCross(&col2, &col0, y);
    for (int r = 0; r < 3; r++)
    {
        m->m[r][0] = col0.p[r];
        m->m[r][1] = y->p[r];
        m->m[r][2] = col2.p[r];
    }
    return m;
}
