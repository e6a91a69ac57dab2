// Vector, matrix, quaternion and pose math for the engine.
//
// Vector, matrix, quaternion and pose math (vec3, vec2, mtx3, quat, orient): stateless, no allocation,
// no NULL checks. The destination comes first; builders return it. A destination may be a source only
// where marked in place, or for routines that read all inputs before writing (sums, differences,
// negation, scaling, normalising, vector-times-matrix); never for cross products or matrix products.
#pragma once

#include "vornt/base/xmath.h"

typedef struct Xfm_s Xfm_t;

// ---- vec3 ----

// v = (0, 0, 0).
Vec3_t* vec3_Zero(Vec3_t* v);
// dst = src.
Vec3_t* vec3_Copy(Vec3_t* dst, const Vec3_t* src);
// v = (x, y, z).
Vec3_t* vec3_Set(Vec3_t* v, float x, float y, float z);
// dst = a + b.
Vec3_t* vec3_CalcSum(Vec3_t* dst, const Vec3_t* a, const Vec3_t* b);
// dst = a - b.
Vec3_t* vec3_CalcSub(Vec3_t* dst, const Vec3_t* a, const Vec3_t* b);
// dst = -src.
Vec3_t* vec3_CalcNeg(Vec3_t* dst, const Vec3_t* src);
// dst = src * s.
Vec3_t* vec3_CalcScale1(Vec3_t* dst, const Vec3_t* src, float s);
// dst = a x b; dst must differ from a and b.
Vec3_t* vec3_CalcCross(Vec3_t* dst, const Vec3_t* a, const Vec3_t* b);
// dst = unit(a x b); a zero product gives (1, 0, 0).
Vec3_t* vec3_CalcUnitCross(Vec3_t* dst, const Vec3_t* a, const Vec3_t* b);
// Length of v.
float vec3_CalcMag(const Vec3_t* v);
// Distance from a to b.
float vec3_CalcDist(const Vec3_t* a, const Vec3_t* b);
// a += b.
Vec3_t* vec3_Add(Vec3_t* a, const Vec3_t* b);
// a -= b.
Vec3_t* vec3_Sub(Vec3_t* a, const Vec3_t* b);
// v = -v.
Vec3_t* vec3_Neg(Vec3_t* v);
// Each component replaced by its absolute value.
Vec3_t* vec3_Pos(Vec3_t* v);
// v *= s.
Vec3_t* vec3_Scale1(Vec3_t* v, float s);
// Component-wise scale.
Vec3_t* vec3_Scale3(Vec3_t* v, float sx, float sy, float sz);
// 1 when all three components are exactly equal, else 0.
int vec3_Compare(const Vec3_t* a, const Vec3_t* b);
// 1 when every component differs by strictly less than tol, else 0.
int vec3_FuzzyCompare(const Vec3_t* a, const Vec3_t* b, float tol);

// Normalisers: only an exactly zero squared length counts as zero.
// dst = unit(src); zero gives (1, 0, 0).
Vec3_t* vec3_CalcUnit(Vec3_t* dst, const Vec3_t* src);
// dst = unit(src); zero gives (0, 1, 0).
Vec3_t* vec3_CalcUnitDefY(Vec3_t* dst, const Vec3_t* src);
// dst = unit(src), returns the length; zero gives (1, 0, 0) and returns 0.
float vec3_CalcUnitRetMag(Vec3_t* dst, const Vec3_t* src);
// dst = unit(src); zero, or a result of exactly (0, 0, 0), gives (x, y, z).
Vec3_t* vec3_CalcSafeUnit(Vec3_t* dst, const Vec3_t* src, float x, float y, float z);
// In place; zero gives (1, 0, 0).
Vec3_t* vec3_Unit(Vec3_t* v);
// In place, returns the length; zero gives (1, 0, 0) and returns 1.0.
float vec3_UnitRetMag(Vec3_t* v);
// In place; zero, or a result of exactly (0, 0, 0), gives (x, y, z).
Vec3_t* vec3_SafeUnit(Vec3_t* v, float x, float y, float z);

// ---- vec2 ----

// v = (x, y).
Vec2_t* vec2_Set(Vec2_t* v, float x, float y);
// dst = unit(src); a zero length gives (0, 1).
Vec2_t* vec2_CalcUnit(Vec2_t* dst, const Vec2_t* src);
// dst = unit(src); a zero length, or a result of (0, 0), gives (x, y).
Vec2_t* vec2_CalcSafeUnit(Vec2_t* dst, const Vec2_t* src, float x, float y);
// In place; a zero length gives (0, 1).
Vec2_t* vec2_Unit(Vec2_t* v);
// Distance of two points.
float vec2_CalcDist(const Vec2_t* a, const Vec2_t* b);
// Length of v.
float vec2_CalcMag(const Vec2_t* v);
// dst = a - b.
Vec2_t* vec2_CalcDiff(Vec2_t* dst, const Vec2_t* a, const Vec2_t* b);
// dst = src * s.
Vec2_t* vec2_CalcScale1(Vec2_t* dst, const Vec2_t* src, float s);
// a -= b.
Vec2_t* vec2_Sub(Vec2_t* a, const Vec2_t* b);
// v *= s.
Vec2_t* vec2_Scale1(Vec2_t* v, float s);
// dst = (c x + s y, c y - s x) with c, s of the 16-bit angle.
Vec2_t* vec2_CalcRotationBradians(Vec2_t* dst, const Vec2_t* src, int angle);
// The same rotation in place.
Vec2_t* vec2_RotateBradians(Vec2_t* v, int angle);
// 1 when |a - b| < tol strictly.
int vec2_FuzzyCompareFloat(float a, float b, float tol);
// Circle around n points: centred on the farthest pair, grown to hold every point. n <= 0 gives radius 0
// at (0, 0).
void vec2_CalcBoundingCircle(int n, const Vec2_t* points, float* radius, Vec2_t* centre);
// Segments p1-p2 and p3-p4: 0 they cross (the crossing point to out when out is not NULL), 1 they do
// not, 2 collinear.
int vec2_DoLineSegmentsIntersect(const Vec2_t* p1, const Vec2_t* p2, const Vec2_t* p3, const Vec2_t* p4,
                                 Vec2_t* out);
// The same test, inclusive: the first segment is stretched by 1% and values within 0.0001 of a limit pass.
int vec2_DoLineSegmentsIntersectFuzzy(const Vec2_t* p1, const Vec2_t* p2, const Vec2_t* p3, const Vec2_t* p4,
                                      Vec2_t* out);
// 1 when segment a1-a2 and segment b1-b2 cross (each one's ends on opposite sides of the other).
int vec2_DoPerpendicularLinesIntersect(const Vec2_t* a1, const Vec2_t* a2, const Vec2_t* b1,
                                       const Vec2_t* b2);

// ---- mtx3 ----

// m = identity.
Mtx3_t* mtx3_Identity(Mtx3_t* m);
// m = identity (no rotation).
Mtx3_t* mtx3_SO_ZeroRot(Mtx3_t* m);
// dst = src.
Mtx3_t* mtx3_Copy(Mtx3_t* dst, const Mtx3_t* src);
// a += b, element by element.
Mtx3_t* mtx3_Add3x3Plus3x3(Mtx3_t* a, const Mtx3_t* b);
// out = B * A: B's axes, given in A's frame, expressed in A's parent frame.
Mtx3_t* mtx3_Multi3x3Times3x3(Mtx3_t* out, const Mtx3_t* a, const Mtx3_t* b);
// out = transpose(B) * A.
Mtx3_t* mtx3_Multi3x3TimesTranspose3x3(Mtx3_t* out, const Mtx3_t* a, const Mtx3_t* b);
// out = v.x row0 + v.y row1 + v.z row2 (local to parent).
Vec3_t* mtx3_Multi3x3TimesVec3(Vec3_t* out, const Mtx3_t* m, const Vec3_t* v);
// out = (row0 . v, row1 . v, row2 . v) (parent to local).
Vec3_t* mtx3_MultiTranspose3x3TimesVec3(Vec3_t* out, const Mtx3_t* m, const Vec3_t* v);
// General inverse by cofactors; a singular matrix gives non-finite values.
Mtx3_t* mtx3_BuildInverse(Mtx3_t* dst, const Mtx3_t* src);
// Rotation about X by a 16-bit angle.
Mtx3_t* mtx3_SO_BuildRotX(Mtx3_t* m, int angle);
// Rotation about Y by a 16-bit angle.
Mtx3_t* mtx3_SO_BuildRotY(Mtx3_t* m, int angle);
// Rz(zAngle) * Rx(xAngle) * Ry(yAngle): a local vector turns by roll, then pitch, then yaw.
Mtx3_t* mtx3_SO_BuildRotYXZ(Mtx3_t* m, int yAngle, int xAngle, int zAngle);
// Makes a drifting rotation orthonormal again; rows 0 and 1 must not be zero.
Mtx3_t* mtx3_SO_ReOrthogonalize(Mtx3_t* m);
// Pitch as a signed angle (-0x8000..0x7FFF).
int mtx3_GetPitch(const Mtx3_t* m);
// Roll as a signed angle (-0x8000..0x7FFF).
int mtx3_GetRoll(const Mtx3_t* m);
// A frame whose Z row is unit(v); a zero v gives Z = (1, 0, 0).
Mtx3_t* mtx3_BuildLocalToWorldFromZVec(Mtx3_t* m, const Vec3_t* v);
// A frame whose Y row is the unit vector up, taken unchanged.
Mtx3_t* mtx3_BuildLocalToWorldFromUnitUpVec(Mtx3_t* m, const Vec3_t* up);
// A frame whose Z row is the unit vector z; X = unit(yHint x z), or defaultX when that is zero.
Mtx3_t* mtx3_BuildLocalToWorldFromUnitZYVec(Mtx3_t* m, const Vec3_t* z, const Vec3_t* yHint,
                                            const Vec3_t* defaultX);
// World-to-local frame with column 1 = y (y is normalised in place, zero becoming (0, 1, 0)) and column 2
// toward zHint; a hint within about 15 degrees of y is replaced by one across it.
Mtx3_t* mtx3_BuildFromYZVec(Mtx3_t* m, Vec3_t* y, const Vec3_t* zHint);

// ---- quat ----

// dst = src.
Quat_t* quat_Copy(Quat_t* dst, const Quat_t* src);
// In place, divided by its 4-D length; a length <= 1e-15 gives (0, 0, 0, 1).
Quat_t* quat_Unit(Quat_t* q);
// out = a * b (Hamilton product); out must differ from a and b.
Quat_t* quat_CalcMultiply(Quat_t* out, const Quat_t* a, const Quat_t* b);
// Rotation rows of the quaternion.
Mtx3_t* quat_QuatToMatrix3(Mtx3_t* m, const Quat_t* q);
// Row 2 (the Z axis) of the quaternion's rotation.
Vec3_t* quat_QuatToAxisZ(Vec3_t* out, const Quat_t* q);
// Quaternion of a rotation matrix (not renormalised).
Quat_t* quat_Matrix3ToQuat(Quat_t* q, const Mtx3_t* m);
// All four members 0.
Quat_t* quat_ZeroRotator(Quat_t* r);
// Quaternion of a rotator (axis, radians); the angle goes through 16-bit units, the axis is not normalised.
Quat_t* quat_BuildQuatFromRotSource(Quat_t* q, const Quat_t* rotator);
// out = quat(rotator) * q; out must differ from q.
Quat_t* quat_BuildRotatedQuat(Quat_t* out, const Quat_t* q, const Quat_t* rotator);
// q = quat(rotator) * q.
Quat_t* quat_RotateQuat(Quat_t* q, const Quat_t* rotator);
// out = (1 - t) a + t b, b negated first when a . b < 0; not renormalised.
Quat_t* quat_LinearInterpolate(Quat_t* out, const Quat_t* a, const Quat_t* b, float t);

// ---- orient ----

// dst = src.
Orient_t* orient_Copy(Orient_t* dst, const Orient_t* src);
// Identity rotation.
Orient_t* orient_ZeroRot(Orient_t* o);
// Position at the origin.
Orient_t* orient_ZeroPos(Orient_t* o);
// Identity rotation at the origin.
Orient_t* orient_ZeroRotAndPos(Orient_t* o);
// Rot = rotation about Y; Pos untouched.
Orient_t* orient_BuildRotY(Orient_t* o, int angle);
// Rot = the combined yaw, pitch, roll rotation; Pos untouched.
Orient_t* orient_BuildRotYXZ(Orient_t* o, int yAngle, int xAngle, int zAngle);
// out = Rot applied to v (model to world, no translation).
Vec3_t* orient_TransformModelVecToWorldspace(Vec3_t* out, const Vec3_t* v, const Orient_t* o);
// out = Rot applied to p, plus Pos.
Vec3_t* orient_TransformModelPointToWorldspace(Vec3_t* out, const Vec3_t* p, const Orient_t* o);
// out = (row0 . v, row1 . v, row2 . v).
Vec3_t* orient_TransformWorldVecToModelspace(Vec3_t* out, const Vec3_t* v, const Orient_t* o);
// out = the rows dotted with p - Pos.
Vec3_t* orient_TransformWorldPointToModelspace(Vec3_t* out, const Vec3_t* p, const Orient_t* o);
// out = (Rot applied to p) * scale + Pos.
Vec3_t* orient_TransformScaledModelPointToWorldspace(Vec3_t* out, const Vec3_t* p, float scale,
                                                     const Orient_t* o);
// out = the rows dotted with (p - Pos) * scale.
Vec3_t* orient_TransformScaledWorldPointToModelspace(Vec3_t* out, const Vec3_t* p, float scale,
                                                     const Orient_t* o);
// A general transform record (both directions) of the pose.
Xfm_t* orient_BuildXfm(Xfm_t* xfm, const Orient_t* o);
