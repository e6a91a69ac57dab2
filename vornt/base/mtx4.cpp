// 4x4 affine matrices with row vectors, as animation data carries them.
#include "vornt/base/xfm.h"

// out = v.x row0 + v.y row1 + v.z row2, plus row 3 when withTranslation.
static Vec3_t* _Transform(Vec3_t* out, const Mtx4_t* m, const Vec3_t* v, bool withTranslation)
{
    float x = v->p[0];
    float y = v->p[1];
    float z = v->p[2];
    for (int c = 0; c < 3; c++)
    {
        out->p[c] = x * m->m[0][c] + y * m->m[1][c] + z * m->m[2][c];
        if (withTranslation)
            out->p[c] += m->m[3][c];
    }
    return out;
}

// Rows i and j (first three columns) become (c row_i + s row_j, c row_j - s row_i).
static Mtx4_t* _TurnRows(Mtx4_t* m, int i, int j, int angle)
{
    float c = xmath_cos(angle);
    float s = xmath_sin(angle);
    for (int k = 0; k < 3; k++)
    {
        float ri = m->m[i][k];
        float rj = m->m[j][k];
        m->m[i][k] = c * ri + s * rj;
        m->m[j][k] = c * rj - s * ri;
    }
    return m;
}

Mtx4_t* mtx4_Identity(Mtx4_t* m)
{
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 4; c++)
            m->m[r][c] = r == c ? 1.0f : 0.0f;
    return m;
}

Mtx4_t* mtx4_CopyTranspose(Mtx4_t* dst, const Mtx4_t* src)
{
    const Mtx4_t in = *src;
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 3; c++)
            dst->m[r][c] = in.m[c][r];
    return dst;
}

Mtx4_t* mtx4_MultAffine(Mtx4_t* out, const Mtx4_t* a, const Mtx4_t* b)
{
    Mtx4_t r;
    for (int k = 0; k < 3; k++)
    {
        for (int c = 0; c < 3; c++)
            r.m[k][c] = b->m[k][0] * a->m[0][c] + b->m[k][1] * a->m[1][c] + b->m[k][2] * a->m[2][c];
        r.m[k][3] = 0.0f;
    }
    // A's translation carried through B's 3x3, plus B's translation.
    for (int c = 0; c < 3; c++)
        r.m[3][c] = a->m[3][0] * b->m[0][c] + a->m[3][1] * b->m[1][c] + a->m[3][2] * b->m[2][c] + b->m[3][c];
    r.m[3][3] = 1.0f;
    *out = r;
    return out;
}

Vec3_t* mtx4_CalcPointTimesMatrix(Vec3_t* out, const Mtx4_t* m, const Vec3_t* p)
{
    return _Transform(out, m, p, true);
}

Vec3_t* mtx4_CalcVecTimesMatrix(Vec3_t* out, const Mtx4_t* m, const Vec3_t* v)
{
    return _Transform(out, m, v, false);
}

Vec3_t* mtx4_PointTimesMatrix(Vec3_t* p, const Mtx4_t* m)
{
    return _Transform(p, m, p, true);
}

Vec3_t* mtx4_VecTimesMatrix(Vec3_t* v, const Mtx4_t* m)
{
    return _Transform(v, m, v, false);
}

Mtx4_t* mtx4_AppendRotationX(Mtx4_t* m, int angle)
{
    return _TurnRows(m, 1, 2, angle);
}

Mtx4_t* mtx4_AppendRotationY(Mtx4_t* m, int angle)
{
    // Turning about Y takes row 0 toward -row 2: the pair runs (2, 0).
    return _TurnRows(m, 2, 0, angle);
}

Mtx4_t* mtx4_AppendRotationZ(Mtx4_t* m, int angle)
{
    return _TurnRows(m, 0, 1, angle);
}
