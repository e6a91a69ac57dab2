// Poses: a position with rotation rows, and the moves of points and vectors between model and world.
//
// Poses (position plus rotation rows): building, moving points and vectors between model and world,
// and turning a pose into a transform record.
#include "vornt/base/vecmath.h"
#include "vornt/base/xfm.h"

// Converts points and vectors between model and world space with a pose of rotation rows and a
// position. Going to world space rotates first and then adds the position; going to model space
// subtracts the position first and then applies the transposed rotation, which undoes the rotation
// only while the rows are orthonormal. The functions return their output pointer so that calls can
// be nested.
Orient_t* orient_Copy(Orient_t* dst, const Orient_t* src)
{
    *dst = *src;
    return dst;
}

Orient_t* orient_ZeroRot(Orient_t* o)
{
    mtx3_Identity(&o->Rot);
    return o;
}

Orient_t* orient_ZeroPos(Orient_t* o)
{
    vec3_Zero(&o->Pos);
    return o;
}

Orient_t* orient_ZeroRotAndPos(Orient_t* o)
{
    return orient_ZeroPos(orient_ZeroRot(o));
}

Orient_t* orient_BuildRotY(Orient_t* o, int angle)
{
    mtx3_SO_BuildRotY(&o->Rot, angle);
    return o;
}

Orient_t* orient_BuildRotYXZ(Orient_t* o, int yAngle, int xAngle, int zAngle)
{
    mtx3_SO_BuildRotYXZ(&o->Rot, yAngle, xAngle, zAngle);
    return o;
}

Vec3_t* orient_TransformModelVecToWorldspace(Vec3_t* out, const Vec3_t* v, const Orient_t* o)
{
    return mtx3_Multi3x3TimesVec3(out, &o->Rot, v);
}

// out must not be the pose's own Pos, because the rotated point is stored in out before Pos is
// read.
Vec3_t* orient_TransformModelPointToWorldspace(Vec3_t* out, const Vec3_t* p, const Orient_t* o)
{
    return vec3_Add(mtx3_Multi3x3TimesVec3(out, &o->Rot, p), &o->Pos);
}

Vec3_t* orient_TransformWorldVecToModelspace(Vec3_t* out, const Vec3_t* v, const Orient_t* o)
{
    return mtx3_MultiTranspose3x3TimesVec3(out, &o->Rot, v);
}

Vec3_t* orient_TransformWorldPointToModelspace(Vec3_t* out, const Vec3_t* p, const Orient_t* o)
{
    Vec3_t d;
    return mtx3_MultiTranspose3x3TimesVec3(out, &o->Rot, vec3_CalcSub(&d, p, &o->Pos));
}

Vec3_t* orient_TransformScaledModelPointToWorldspace(Vec3_t* out, const Vec3_t* p, float scale,
                                                     const Orient_t* o)
{
    return vec3_Add(vec3_Scale1(mtx3_Multi3x3TimesVec3(out, &o->Rot, p), scale), &o->Pos);
}

// The scale multiplies here too, so undoing a scaled model-to-world move takes the reciprocal.
// With an unturned pose at x = 10 and scale 2, model x = 3 lands at 16, and (16 - 10) * 0.5 gives
// 3 again.
Vec3_t* orient_TransformScaledWorldPointToModelspace(Vec3_t* out, const Vec3_t* p, float scale,
                                                     const Orient_t* o)
{
    Vec3_t d;
    vec3_Scale1(vec3_CalcSub(&d, p, &o->Pos), scale);
    return mtx3_MultiTranspose3x3TimesVec3(out, &o->Rot, &d);
}

Xfm_t* orient_BuildXfm(Xfm_t* xfm, const Orient_t* o)
{
    for (int r = 0; r < 3; r++)
    {
        for (int c = 0; c < 3; c++)
        {
            xfm->fwd[r][c] = o->Rot.m[r][c];
            xfm->inv[r][c] = o->Rot.m[c][r];
        }
        xfm->fwd[3][r] = o->Pos.p[r];
    }
    Vec3_t t;
    // The inverse must take the position to the origin, so its translation is the back-rotated
    // position, negated: an unturned pose at (5, 0, 0) gives (-5, 0, 0).
    mtx3_MultiTranspose3x3TimesVec3(&t, &o->Rot, &o->Pos);
    for (int r = 0; r < 3; r++)
        xfm->inv[3][r] = -t.p[r];
    xfm->fScale = 1.0f;
    xfm->fInvScale = 1.0f;
    xfm->type = XFM_TYPE_GENERAL;
    return xfm;
}
