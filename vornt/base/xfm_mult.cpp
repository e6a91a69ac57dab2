// Multiplies transform records, with a product specialised for each pair of transform types.
//
// The sixteen transform products, one per pair of type codes, each leaving out the terms its operand
// types make zero or identity. Every routine gives the record the general product would give.
#include "vornt/base/xfm.h"

typedef float Rows3_t[3];

// out = L * R on 3x3 blocks: row k of out = sum over j of L[k][j] * row j of R.
static void _Mul33(Rows3_t* out, const Rows3_t* L, const Rows3_t* R)
{
    for (int k = 0; k < 3; k++)
        for (int c = 0; c < 3; c++)
            out[k][c] = L[k][0] * R[0][c] + L[k][1] * R[1][c] + L[k][2] * R[2][c];
}

// out = v * M (+ t when t is not NULL).
static void _RowTimes33(float* out, const float* v, const Rows3_t* M, const float* t)
{
    for (int c = 0; c < 3; c++)
    {
        out[c] = v[0] * M[0][c] + v[1] * M[1][c] + v[2] * M[2][c];
        if (t)
            out[c] += t[c];
    }
}

static void _Copy33(Rows3_t* out, const Rows3_t* M)
{
    for (int k = 0; k < 3; k++)
        for (int c = 0; c < 3; c++)
            out[k][c] = M[k][c];
}

// out = M * s, element by element.
static void _Scale33(Rows3_t* out, const Rows3_t* M, float s)
{
    for (int k = 0; k < 3; k++)
        for (int c = 0; c < 3; c++)
            out[k][c] = M[k][c] * s;
}

static void _Diag33(Rows3_t* out, float s)
{
    for (int k = 0; k < 3; k++)
        for (int c = 0; c < 3; c++)
            out[k][c] = k == c ? s : 0.0f;
}

static void _SetRow(float* out, const float* v)
{
    for (int c = 0; c < 3; c++)
        out[c] = v[c];
}

static void _AddRow(float* out, const float* u, const float* v)
{
    for (int c = 0; c < 3; c++)
        out[c] = u[c] + v[c];
}

static void _ScaleRow(float* out, const float* v, float s)
{
    for (int c = 0; c < 3; c++)
        out[c] = v[c] * s;
}

static void _ZeroRow(float* out)
{
    for (int c = 0; c < 3; c++)
        out[c] = 0.0f;
}

static Xfm_t* _Finish(Xfm_t* dst, const Xfm_t* a, const Xfm_t* b, uint32_t type)
{
    dst->fScale = a->fScale * b->fScale;
    dst->fInvScale = a->fInvScale * b->fInvScale;
    dst->type = type;
    return dst;
}

// Forward scale s and inverse scale r of a uniform-scale record.
#define S(x) ((x)->fwd[0][0])
#define R(x) ((x)->inv[0][0])

// General with general: dst forward = B3 * A3, b.t * A3 + a.t; inverse = Ai * Bi, a.ti * Bi + b.ti.
static Xfm_t* _Mult00(Xfm_t* dst, const Xfm_t* a, const Xfm_t* b)
{
    _Mul33(dst->fwd, b->fwd, a->fwd);
    _RowTimes33(dst->fwd[3], b->fwd[3], a->fwd, a->fwd[3]);
    _Mul33(dst->inv, a->inv, b->inv);
    _RowTimes33(dst->inv[3], a->inv[3], b->inv, b->inv[3]);
    return _Finish(dst, a, b, XFM_TYPE_GENERAL);
}

static Xfm_t* _Mult01(Xfm_t* dst, const Xfm_t* a, const Xfm_t* b)
{
    _Copy33(dst->fwd, a->fwd);
    _RowTimes33(dst->fwd[3], b->fwd[3], a->fwd, a->fwd[3]);
    _Copy33(dst->inv, a->inv);
    _AddRow(dst->inv[3], a->inv[3], b->inv[3]);
    return _Finish(dst, a, b, XFM_TYPE_GENERAL);
}

static Xfm_t* _Mult02(Xfm_t* dst, const Xfm_t* a, const Xfm_t* b)
{
    _Mul33(dst->fwd, b->fwd, a->fwd);
    _SetRow(dst->fwd[3], a->fwd[3]);
    _Mul33(dst->inv, a->inv, b->inv);
    _RowTimes33(dst->inv[3], a->inv[3], b->inv, nullptr);
    return _Finish(dst, a, b, XFM_TYPE_GENERAL);
}

static Xfm_t* _Mult03(Xfm_t* dst, const Xfm_t* a, const Xfm_t* b)
{
    _Scale33(dst->fwd, a->fwd, S(b));
    _SetRow(dst->fwd[3], a->fwd[3]);
    _Scale33(dst->inv, a->inv, R(b));
    _ScaleRow(dst->inv[3], a->inv[3], R(b));
    return _Finish(dst, a, b, XFM_TYPE_GENERAL);
}

static Xfm_t* _Mult10(Xfm_t* dst, const Xfm_t* a, const Xfm_t* b)
{
    _Copy33(dst->fwd, b->fwd);
    _AddRow(dst->fwd[3], b->fwd[3], a->fwd[3]);
    _Copy33(dst->inv, b->inv);
    _RowTimes33(dst->inv[3], a->inv[3], b->inv, b->inv[3]);
    return _Finish(dst, a, b, XFM_TYPE_GENERAL);
}

// Two translations simply add.
static Xfm_t* _Mult11(Xfm_t* dst, const Xfm_t* a, const Xfm_t* b)
{
    _Diag33(dst->fwd, 1.0f);
    _AddRow(dst->fwd[3], b->fwd[3], a->fwd[3]);
    _Diag33(dst->inv, 1.0f);
    _AddRow(dst->inv[3], a->inv[3], b->inv[3]);
    return _Finish(dst, a, b, XFM_TYPE_XLAT);
}

static Xfm_t* _Mult12(Xfm_t* dst, const Xfm_t* a, const Xfm_t* b)
{
    _Copy33(dst->fwd, b->fwd);
    _SetRow(dst->fwd[3], a->fwd[3]);
    _Copy33(dst->inv, b->inv);
    _RowTimes33(dst->inv[3], a->inv[3], b->inv, nullptr);
    return _Finish(dst, a, b, XFM_TYPE_GENERAL);
}

static Xfm_t* _Mult13(Xfm_t* dst, const Xfm_t* a, const Xfm_t* b)
{
    _Diag33(dst->fwd, S(b));
    _SetRow(dst->fwd[3], a->fwd[3]);
    _Diag33(dst->inv, R(b));
    _ScaleRow(dst->inv[3], a->inv[3], R(b));
    return _Finish(dst, a, b, XFM_TYPE_GENERAL);
}

static Xfm_t* _Mult20(Xfm_t* dst, const Xfm_t* a, const Xfm_t* b)
{
    _Mul33(dst->fwd, b->fwd, a->fwd);
    _RowTimes33(dst->fwd[3], b->fwd[3], a->fwd, nullptr);
    _Mul33(dst->inv, a->inv, b->inv);
    _SetRow(dst->inv[3], b->inv[3]);
    return _Finish(dst, a, b, XFM_TYPE_GENERAL);
}

static Xfm_t* _Mult21(Xfm_t* dst, const Xfm_t* a, const Xfm_t* b)
{
    _Copy33(dst->fwd, a->fwd);
    _RowTimes33(dst->fwd[3], b->fwd[3], a->fwd, nullptr);
    _Copy33(dst->inv, a->inv);
    _SetRow(dst->inv[3], b->inv[3]);
    return _Finish(dst, a, b, XFM_TYPE_GENERAL);
}

static Xfm_t* _Mult22(Xfm_t* dst, const Xfm_t* a, const Xfm_t* b)
{
    _Mul33(dst->fwd, b->fwd, a->fwd);
    _ZeroRow(dst->fwd[3]);
    _Mul33(dst->inv, a->inv, b->inv);
    _ZeroRow(dst->inv[3]);
    return _Finish(dst, a, b, XFM_TYPE_NOXLAT);
}

static Xfm_t* _Mult23(Xfm_t* dst, const Xfm_t* a, const Xfm_t* b)
{
    _Scale33(dst->fwd, a->fwd, S(b));
    _ZeroRow(dst->fwd[3]);
    _Scale33(dst->inv, a->inv, R(b));
    _ZeroRow(dst->inv[3]);
    return _Finish(dst, a, b, XFM_TYPE_NOXLAT);
}

static Xfm_t* _Mult30(Xfm_t* dst, const Xfm_t* a, const Xfm_t* b)
{
    _Scale33(dst->fwd, b->fwd, S(a));
    _ScaleRow(dst->fwd[3], b->fwd[3], S(a));
    _Scale33(dst->inv, b->inv, R(a));
    _SetRow(dst->inv[3], b->inv[3]);
    return _Finish(dst, a, b, XFM_TYPE_GENERAL);
}

static Xfm_t* _Mult31(Xfm_t* dst, const Xfm_t* a, const Xfm_t* b)
{
    _Diag33(dst->fwd, S(a));
    _ScaleRow(dst->fwd[3], b->fwd[3], S(a));
    _Diag33(dst->inv, R(a));
    _SetRow(dst->inv[3], b->inv[3]);
    return _Finish(dst, a, b, XFM_TYPE_GENERAL);
}

static Xfm_t* _Mult32(Xfm_t* dst, const Xfm_t* a, const Xfm_t* b)
{
    _Scale33(dst->fwd, b->fwd, S(a));
    _ZeroRow(dst->fwd[3]);
    _Scale33(dst->inv, b->inv, R(a));
    _ZeroRow(dst->inv[3]);
    return _Finish(dst, a, b, XFM_TYPE_NOXLAT);
}

// Two uniform scales: the product on the forward diagonal, the reciprocal product on the inverse.
static Xfm_t* _Mult33(Xfm_t* dst, const Xfm_t* a, const Xfm_t* b)
{
    _Diag33(dst->fwd, S(b) * S(a));
    _ZeroRow(dst->fwd[3]);
    _Diag33(dst->inv, R(a) * R(b));
    _ZeroRow(dst->inv[3]);
    return _Finish(dst, a, b, XFM_TYPE_SCALE);
}

#undef S
#undef R

const XfmMultFcn_t xfm_MultTable[16] = {
    _Mult00, _Mult01, _Mult02, _Mult03, _Mult10, _Mult11, _Mult12, _Mult13,
    _Mult20, _Mult21, _Mult22, _Mult23, _Mult30, _Mult31, _Mult32, _Mult33,
};
