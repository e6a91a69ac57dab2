// Tests of rotation matrices, quaternions and poses.
//
// Rotation matrices, quaternions and poses: product order, rotation builders, re-orthogonalisation,
// pitch and roll, frame builders, quaternion conversions and the pose transforms.
#include "vornt/tests/vec3_helpers.h"
#include "vornt/base/vecmath.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// The scalar part goes last, so p[3] is w. The tests also use the same four floats as a rotator:
// an axis in p[0] to p[2] and an angle in radians in p[3].
Quat_t Q(float x, float y, float z, float w)
{
    return Quat_t{{x, y, z, w}};
}

// This is a view into m, not a copy: it follows later changes to the matrix and must not outlive
// it. Take a Vec3_t copy where the old row is needed after a call that rewrites m.
const Vec3_t& Row(const Mtx3_t& m, int r)
{
    return *(const Vec3_t*)m.m[r];
}

// A column's elements are not next to each other in memory, so unlike Row this has to return a
// copy.
Vec3_t Col(const Mtx3_t& m, int c)
{
    return V3(m.m[0][c], m.m[1][c], m.m[2][c]);
}

// The tolerance is absolute and applies to each element. A tolerance of 0 asks for equal values,
// and a NaN element fails at any tolerance.
void ExpectNear(const Mtx3_t& want, const Mtx3_t& got, float tol)
{
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 3; c++)
            EXPECT_NEAR(want.m[r][c], got.m[r][c], tol) << "element " << r << ", " << c;
}

// Unit, mutually square axes forming a rotation (determinant +1).
void ExpectRotation(const Vec3_t& a, const Vec3_t& b, const Vec3_t& c)
{
    EXPECT_NEAR(1.0f, Dot(a, a), 1e-5f);
    EXPECT_NEAR(1.0f, Dot(b, b), 1e-5f);
    EXPECT_NEAR(1.0f, Dot(c, c), 1e-5f);
    EXPECT_NEAR(0.0f, Dot(a, b), 1e-5f);
    EXPECT_NEAR(0.0f, Dot(a, c), 1e-5f);
    EXPECT_NEAR(0.0f, Dot(b, c), 1e-5f);
    // The dot products above also hold for a mirrored set such as (1,0,0), (0,1,0), (0,0,-1). The
    // triple product a x b . c tells them apart, giving -1 there and +1 for a rotation.
    Vec3_t axb;
    vec3_CalcCross(&axb, &a, &b);
    EXPECT_NEAR(1.0f, Dot(axb, c), 1e-5f);
}

void ExpectRotationRows(const Mtx3_t& m)
{
    ExpectRotation(Row(m, 0), Row(m, 1), Row(m, 2));
}

// The roll matrix is written out here rather than taken from the library. The rows are the turned
// axes: at 0x4000, a quarter turn, row 0 is (0, 1, 0) and row 1 is (-1, 0, 0), so X turns toward
// Y.
Mtx3_t RotZ(int angle)
{
    float c = xmath_cos(angle), s = xmath_sin(angle);
    return Mtx3_t{{{c, s, 0}, {-s, c, 0}, {0, 0, 1}}};
}

// clang-format off
const int kAngles[][3] = {
    {0, 0, 0}, {0x4000, 0, 0}, {0, 0x4000, 0}, {0, 0, 0x4000}, {0x1234, 0x0567, 0x89AB}, {0xF000, 0x2100, 0x7654},
    {0x8000, 0xC000, 0x0100},
};
// clang-format on

} // namespace

// The combined builder is compared with a product of three single rotations. Its arguments come in
// the order yaw, pitch, roll, which is the reverse of the order in which they act on a local
// vector.
TEST(Mtx3, CombinedRotationIsRollThenPitchThenYaw)
{
    for (auto& a : kAngles)
    {
        SCOPED_TRACE(::testing::Message() << std::hex << a[0] << " " << a[1] << " " << a[2]);
        Mtx3_t ry, rx, rz = RotZ(a[2]), rxy, want, got;
        mtx3_SO_BuildRotY(&ry, a[0]);
        mtx3_SO_BuildRotX(&rx, a[1]);
        mtx3_Multi3x3Times3x3(&rxy, &ry, &rx);   // Rx * Ry
        mtx3_Multi3x3Times3x3(&want, &rxy, &rz); // Rz * Rx * Ry
        // The builder fills got inside this call and returns its address, so the rotation check
        // below depends on this line having run.
        ExpectNear(want, *mtx3_SO_BuildRotYXZ(&got, a[0], a[1], a[2]), 2e-6f);
        ExpectRotationRows(got);
    }
}

TEST(Mtx3, ProductsTakeTheThirdArgumentFirst)
{
    Mtx3_t a, b, prod, prodT;
    mtx3_SO_BuildRotYXZ(&a, 0x1000, 0x2345, 0x0321);
    mtx3_SO_BuildRotYXZ(&b, 0x7000, 0xE000, 0x4444);
    mtx3_Multi3x3Times3x3(&prod, &a, &b);
    mtx3_Multi3x3TimesTranspose3x3(&prodT, &a, &b);
    Vec3_t v = V3(1.5f, -2, 0.25f), viaB, viaBT, want, got;

    // B's local vector goes through B into A's frame, then through A into A's parent.
    mtx3_Multi3x3TimesVec3(&want, &a, mtx3_Multi3x3TimesVec3(&viaB, &b, &v));
    ExpectNear(want, *mtx3_Multi3x3TimesVec3(&got, &prod, &v), 1e-5f);
    // The transpose of a rotation undoes it, so prodT must act like going backwards through B and
    // then forwards through A.
    mtx3_Multi3x3TimesVec3(&want, &a, mtx3_MultiTranspose3x3TimesVec3(&viaBT, &b, &v));
    ExpectNear(want, *mtx3_Multi3x3TimesVec3(&got, &prodT, &v), 1e-5f);

    // A vector times a matrix and back through its transpose.
    mtx3_MultiTranspose3x3TimesVec3(&got, &a, mtx3_Multi3x3TimesVec3(&viaB, &a, &v));
    ExpectNear(v, got, 1e-5f);
    // Both vector products may write over their input.
    Vec3_t inPlace = v;
    // viaB was last set to A applied to v, so it is the expected value here. The zero tolerance
    // catches a product that stores x before it has read the old x for y and z.
    mtx3_Multi3x3TimesVec3(&inPlace, &a, &inPlace);
    ExpectNear(viaB, inPlace, 0);

    Mtx3_t sum = a;
    // The sum is accumulated into the first argument, which is why it starts as a copy of a.
    mtx3_Add3x3Plus3x3(&sum, &b);
    EXPECT_EQ(a.m[1][2] + b.m[1][2], sum.m[1][2]);
}

TEST(Mtx3, InverseByCofactors)
{
    // Powers of two have exact reciprocals, so the result can be compared with no tolerance. The
    // determinant is -64, and the first element is (4 * -8) / -64 = 0.5.
    Mtx3_t diag = {{{2, 0, 0}, {0, 4, 0}, {0, 0, -8}}}, inv;
    mtx3_BuildInverse(&inv, &diag);
    ExpectNear(Mtx3_t{{{0.5f, 0, 0}, {0, 0.25f, 0}, {0, 0, -0.125f}}}, inv, 0);

    // The determinant is 1*(0 - 24) - 2*(0 - 20) + 3*(0 - 5) = 1, so the inverse is just the
    // transposed cofactors and comes out in whole numbers.
    Mtx3_t m = {{{1, 2, 3}, {0, 1, 4}, {5, 6, 0}}}, prod, id;
    mtx3_BuildInverse(&inv, &m);
    ExpectNear(Mtx3_t{{{-24, 18, 5}, {20, -15, -4}, {-5, 4, 1}}}, inv, 1e-4f);
    mtx3_Multi3x3Times3x3(&prod, &m, &inv);
    ExpectNear(*mtx3_Identity(&id), prod, 1e-4f);

    // In place gives the same.
    Mtx3_t same = m;
    mtx3_BuildInverse(&same, &same);
    ExpectNear(inv, same, 0);

    // Row 1 is twice row 0, so the determinant is 4 - 4 = 0 while the first cofactor is 4, and the
    // division leaves a non-finite element. Callers get no other sign of a singular matrix here.
    Mtx3_t singular = {{{1, 2, 3}, {2, 4, 6}, {0, 0, 1}}};
    mtx3_BuildInverse(&inv, &singular);
    EXPECT_FALSE(std::isfinite(inv.m[0][0]));
}

TEST(Mtx3, ReOrthogonalizeRestoresADriftedRotation)
{
    Mtx3_t rot, drifted;
    mtx3_SO_BuildRotYXZ(&rot, 0x2345, 0x1111, 0xF00F);
    drifted = rot;
    drifted.m[0][0] *= 1.01f;
    drifted.m[1][2] += 0.02f;
    drifted.m[2][1] -= 0.015f;
    drifted.m[2][0] += 0.01f;
    // A copy is needed because the call below rewrites the matrix in place, and the original
    // direction is compared afterwards.
    Vec3_t row0 = Row(drifted, 0);
    mtx3_SO_ReOrthogonalize(&drifted);
    ExpectRotationRows(drifted);
    // The result is a rotation close to the undisturbed one, not equal to it. The tolerance leaves
    // room for the errors put in above, which are at most 0.02 in an element.
    ExpectNear(rot, drifted, 0.03f);
    // Row 0 keeps its direction.
    Vec3_t dir;
    ExpectNear(*vec3_CalcUnit(&dir, &row0), Row(drifted, 0), 1e-6f);

    // A zero row 2 becomes (1, 0, 0).
    Mtx3_t m = {{{0, 2, 0}, {0, 0, 3}, {0, 0, 0}}};
    mtx3_SO_ReOrthogonalize(&m);
    // Rows 0 and 1 are scaled to unit length. Since (0,1,0) x (0,0,1) = (1,0,0), the filled-in row
    // also completes a proper rotation.
    ExpectNear(Mtx3_t{{{0, 1, 0}, {0, 0, 1}, {1, 0, 0}}}, m, 1e-6f);
}

TEST(Mtx3, PitchAndRollAreSignedAngles)
{
    Mtx3_t m;
    EXPECT_EQ(0, mtx3_GetPitch(mtx3_Identity(&m)));
    EXPECT_EQ(0, mtx3_GetRoll(&m));
    // Nose down a quarter turn: Z row points down, Y row forward.
    Mtx3_t noseDown = {{{1, 0, 0}, {0, 0, 1}, {0, -1, 0}}};
    EXPECT_EQ(0x4000, mtx3_GetPitch(&noseDown));

    for (int angle : {0x0100, 0x2000, 0x3F00, 0x7000, 0x9000, 0xC000, 0xFF00})
    {
        // The getters return signed angles, so the upper half of the turn is folded down: 0xC000
        // becomes 0xC000 - 0x10000 = -0x4000. With no yaw or roll, a pitch beyond a quarter turn,
        // such as 0x7000, comes back as itself.
        int want = angle >= 0x8000 ? angle - 0x10000 : angle;
        EXPECT_NEAR(want, mtx3_GetPitch(mtx3_SO_BuildRotYXZ(&m, 0, angle, 0)), 2) << std::hex << angle;
        EXPECT_NEAR(want, mtx3_GetRoll(mtx3_SO_BuildRotYXZ(&m, 0, 0, angle)), 2) << std::hex << angle;
    }
    EXPECT_EQ(-0x4000, mtx3_GetPitch(mtx3_SO_BuildRotX(&m, 0xC000)));
}

TEST(Mtx3Frames, FromZVector)
{
    Mtx3_t m;
    // The inputs are not unit vectors; the builder has to scale them. The last two lie on or close
    // to the Y axis, where a level X axis is poorly determined.
    for (Vec3_t v : {V3(0, 0, 5), V3(3, 1, -2), V3(-1, 0.2f, 0), V3(0.1f, 10, 0.1f), V3(0, -3, 0)})
    {
        SCOPED_TRACE(::testing::Message() << v.p[0] << " " << v.p[1] << " " << v.p[2]);
        mtx3_BuildLocalToWorldFromZVec(&m, &v);
        Vec3_t z;
        ExpectNear(*vec3_CalcUnit(&z, &v), Row(m, 2), 0);
        ExpectRotationRows(m);
        // Near the vertical the builder is free to tilt X. (0.1, 10, 0.1) has a unit y of about
        // 0.9999 and skips the check, while (3, 1, -2) has about 0.27 and must pass it.
        if (std::fabs(z.p[1]) <= 0.98f)
        {
            EXPECT_EQ(0.0f, m.m[0][1]); // X stays level
        }
    }
    Vec3_t up = V3(0, 2, 0), zero = V3(0, 0, 0);
    ExpectNear(Mtx3_t{{{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}}, *mtx3_BuildLocalToWorldFromZVec(&m, &up), 0);
    // A zero vector has no direction, and the frame then faces along (1, 0, 0) with Y still up.
    ExpectNear(Mtx3_t{{{0, 0, -1}, {0, 1, 0}, {1, 0, 0}}}, *mtx3_BuildLocalToWorldFromZVec(&m, &zero), 0);
}

TEST(Mtx3Frames, FromUpAndFromZWithAHint)
{
    Mtx3_t m;
    Vec3_t up, z, hint, defX = V3(0, 0, 1);
    // The inner assignment yields up itself, so the vector is set and then normalised over itself.
    // The builder expects a unit vector and stores it unchanged in row 1.
    vec3_CalcUnit(&up, &(up = V3(0.2f, 1, -0.3f)));
    mtx3_BuildLocalToWorldFromUnitUpVec(&m, &up);
    ExpectNear(up, Row(m, 1), 0);
    ExpectRotationRows(m);

    vec3_CalcUnit(&z, &(z = V3(1, 0.5f, 2)));
    hint = V3(0, 1, 0);
    mtx3_BuildLocalToWorldFromUnitZYVec(&m, &z, &hint, &defX);
    ExpectNear(z, Row(m, 2), 0);
    ExpectRotationRows(m);
    EXPECT_GT(Row(m, 1).p[1], 0.0f); // Y leans toward the hint

    // A hint along z leaves no cross product: the default X is taken as it is.
    z = V3(1, 0, 0);
    hint = V3(-3, 0, 0);
    mtx3_BuildLocalToWorldFromUnitZYVec(&m, &z, &hint, &defX);
    ExpectNear(defX, Row(m, 0), 0);
    // Y follows as z x X = (1,0,0) x (0,0,1) = (0,-1,0). Because the default X is not adjusted, it
    // must already be a unit vector square to z for the frame to be a rotation.
    ExpectNear(V3(0, -1, 0), Row(m, 1), 0);
}

// Unlike the builders tested above, this one puts the axes in the matrix's columns. It also writes
// the normalised Y back to its argument, and must give a rotation even when Y and the hint are
// parallel or Y is zero.
TEST(Mtx3Frames, FromYAndZHintBuildsColumns)
{
    struct
    {
        Vec3_t y, hint;
    } cases[] = {
        // clang-format off
        {V3(0, 2, 0), V3(0, 0, 1)},     {V3(1, 1, 0), V3(0, 0, 1)},   {V3(0, 0, 1), V3(0, 0, 1)},
        {V3(0, 0.1f, -1), V3(0, 0, 1)}, {V3(1, 0, 0), V3(1, 0, 0)},   {V3(0.6f, 0, 0.8f), V3(0.6f, 0, 0.8f)},
        {V3(0.3f, 0.9f, 0), V3(0.3f, 0.9f, 0.1f)}, {V3(0, 0, 0), V3(0, 0, 1)},
        // clang-format on
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.y.p[0] << " " << c.y.p[1] << " " << c.y.p[2]);
        // The builder overwrites its y argument, so it gets a copy and the case's own vector stays
        // available.
        Vec3_t y = c.y, unitY;
        vec3_CalcUnitDefY(&unitY, &c.y);
        Mtx3_t m;
        mtx3_BuildFromYZVec(&m, &y, &c.hint);
        ExpectNear(unitY, y, 0); // normalised in place
        ExpectNear(unitY, Col(m, 1), 0);
        ExpectRotation(Col(m, 0), Col(m, 1), Col(m, 2));
        // When Y is almost along the hint, the sign of Z is not promised. The hint is used
        // unnormalised: Y (0.3, 0.9, 0) with hint (0.3, 0.9, 0.1) gives about 0.949, so that
        // nearly parallel case is still checked.
        if (std::fabs(Dot(unitY, c.hint)) <= 0.9659f)
        {
            EXPECT_GT(Dot(Col(m, 2), c.hint), 0.0f); // Z toward the hint
        }
    }
}

TEST(Quat, MatrixRoundTripsForEveryBranch)
{
    const float h = std::sqrt(0.5f);
    // The matrix of a unit quaternion has trace 4*w*w - 1. The cases with w = 0.3 give -0.64 and
    // differ in whether x, y or z is largest; (h, h, 0, 0) gives -1 with the first two diagonal
    // elements tied.
    const Quat_t cases[] = {
        // clang-format off
        Q(0, 0, 0, 1),     Q(0.1f, 0.2f, 0.3f, 0.927362f), Q(0.9f, 0.3f, 0.1f, 0.3f), Q(0.2f, 0.9f, -0.1f, 0.3f),
        Q(0.1f, -0.3f, 0.9f, 0.3f), Q(h, 0, 0, -h),   Q(0.5f, 0.5f, 0.5f, -0.5f),  Q(h, h, 0, 0),
        // clang-format on
    };
    for (Quat_t q : cases)
    {
        // The literals are of unit length only to a few digits, and the conversion must start from
        // a rotation for the comparison to hold.
        quat_Unit(&q);
        SCOPED_TRACE(::testing::Message() << q.p[0] << " " << q.p[1] << " " << q.p[2] << " " << q.p[3]);
        Mtx3_t m;
        Quat_t back;
        quat_Matrix3ToQuat(&back, quat_QuatToMatrix3(&m, &q));
        ExpectRotationRows(m);
        // q and -q describe the same rotation, so the conversion may return either. A negative dot
        // product means it took the other one, and sign turns it back before comparing.
        float sign =
            back.p[0] * q.p[0] + back.p[1] * q.p[1] + back.p[2] * q.p[2] + back.p[3] * q.p[3] < 0 ? -1 : 1;
        for (int i = 0; i < 4; i++)
            EXPECT_NEAR(q.p[i], sign * back.p[i], 2e-6f);

        Vec3_t axisZ;
        ExpectNear(Row(m, 2), *quat_QuatToAxisZ(&axisZ, &q), 1e-6f);
    }
}

TEST(Quat, HalfTurnAboutYTakesTheSecondDiagonalBranch)
{
    // Trace -1: the largest diagonal element is m11, so y comes from the square root.
    Mtx3_t m;
    mtx3_SO_BuildRotY(&m, 0x8000);
    Quat_t q;
    quat_Matrix3ToQuat(&q, &m);
    EXPECT_EQ(0.0f, q.p[0]);
    // The half turn has the diagonal (-1, 1, -1), so the root is sqrt(1 + 1 + 1 + 1) = 2 and y is
    // half of it. The zeros around it need the sine of 0x8000 to be exactly 0.
    EXPECT_EQ(1.0f, q.p[1]);
    EXPECT_EQ(0.0f, q.p[2]);
    EXPECT_EQ(0.0f, q.p[3]);
}

TEST(Quat, RotatorsMatchTheMatrixRotations)
{
    Quat_t q, rot;
    Mtx3_t fromQuat, want;
    for (float rad : {0.3f, -1.2f, 2.5f, 3.1f})
    {
        // This rounds the angle as the rotator code does, so both sides start from the same unit.
        // Halving can still drop an odd unit, about 0.0001 radian, which the tolerance of 2e-4
        // allows for.
        int angle = xmath_Trunc(0.5f + rad * XMATH_RADIANS_TO_ANGLE);
        SCOPED_TRACE(rad);
        rot = Q(0, 1, 0, rad);
        quat_QuatToMatrix3(&fromQuat, quat_BuildQuatFromRotSource(&q, &rot));
        ExpectNear(*mtx3_SO_BuildRotY(&want, angle), fromQuat, 2e-4f);
        rot = Q(1, 0, 0, rad);
        quat_QuatToMatrix3(&fromQuat, quat_BuildQuatFromRotSource(&q, &rot));
        ExpectNear(*mtx3_SO_BuildRotX(&want, angle), fromQuat, 2e-4f);
    }

    // The angle goes to whole units by truncation, then is halved by a shift: 3.9 units -> 3 -> 1.
    rot = Q(0, 0, 2, 3.4f / XMATH_RADIANS_TO_ANGLE);
    quat_BuildQuatFromRotSource(&q, &rot);
    // The sine is multiplied by the axis as given, so the axis of length 2 doubles p[2] and the
    // quaternion is not of unit length. A proper rotation needs a unit axis.
    EXPECT_EQ(2 * xmath_sin(1), q.p[2]);
    EXPECT_EQ(xmath_cos(1), q.p[3]);
    // Negative: trunc(0.5 - 16384) = -16383, shifted to -8192.
    rot = Q(0, 0, 1, -16384.0f / XMATH_RADIANS_TO_ANGLE);
    quat_BuildQuatFromRotSource(&q, &rot);
    // The arithmetic shift rounds down, where dividing -16383 by 2 would give -8191.
    EXPECT_EQ(xmath_sin(-8192), q.p[2]);

    EXPECT_EQ(0.0f, quat_ZeroRotator(&rot)->p[3]);
    quat_BuildQuatFromRotSource(&q, &rot);
    EXPECT_EQ(1.0f, q.p[3]);
}

TEST(Quat, ProductsAndRotatedQuats)
{
    Quat_t i = Q(1, 0, 0, 0), j = Q(0, 1, 0, 0), out;
    quat_CalcMultiply(&out, &i, &j);
    EXPECT_EQ(1.0f, out.p[2]); // i j = k
    quat_CalcMultiply(&out, &j, &i);
    EXPECT_EQ(-1.0f, out.p[2]); // j i = -k
    quat_CalcMultiply(&out, &i, &i);
    EXPECT_EQ(-1.0f, out.p[3]);

    // The product of two rotations is the rotation applying the right one first.
    Quat_t a = Q(0.1f, 0.7f, -0.2f, 0.6f), b = Q(-0.5f, 0.1f, 0.3f, 0.8f);
    quat_Unit(&a);
    quat_Unit(&b);
    Mtx3_t ma, mb, mab, want;
    quat_QuatToMatrix3(&ma, &a);
    quat_QuatToMatrix3(&mb, &b);
    quat_QuatToMatrix3(&mab, quat_CalcMultiply(&out, &a, &b));
    // The matrix product takes mb first as well, so quaternion and matrix products can be swapped
    // argument for argument.
    ExpectNear(*mtx3_Multi3x3Times3x3(&want, &ma, &mb), mab, 1e-5f);

    // Rotating q by a rotator premultiplies the rotator's quaternion, in place or not.
    Quat_t rot = Q(0, 0, 1, 0.7f), rq, expect, inPlace = a;
    // The product is spelt out once as the reference. The two rotating calls must match it bit for
    // bit in value, the in-place one without reading components it has already replaced.
    quat_BuildQuatFromRotSource(&rq, &rot);
    quat_CalcMultiply(&expect, &rq, &a);
    quat_BuildRotatedQuat(&out, &a, &rot);
    quat_RotateQuat(&inPlace, &rot);
    for (int k = 0; k < 4; k++)
    {
        EXPECT_EQ(expect.p[k], out.p[k]);
        EXPECT_EQ(expect.p[k], inPlace.p[k]);
    }
}

TEST(Quat, UnitAndInterpolation)
{
    Quat_t q = Q(3, 0, 4, 0);
    quat_Unit(&q);
    EXPECT_EQ(0.6f, q.p[0]);
    EXPECT_EQ(0.8f, q.p[2]);
    // Lengths this small count as zero although the floats are not: the result is the identity,
    // and the tiny x is cleared rather than kept.
    for (Quat_t tiny : {Q(0, 0, 0, 0), Q(1e-16f, 0, 0, 0), Q(0, 0, 0, 5e-16f)})
    {
        quat_Unit(&tiny);
        EXPECT_EQ(1.0f, tiny.p[3]);
        EXPECT_EQ(0.0f, tiny.p[0]);
    }

    // The two inputs are the same rotation with opposite signs. A plain blend at 0.5 would give
    // all zeros, so one side has to be negated first, and the result stays at a.
    Quat_t a = Q(0.5f, 0.5f, 0.5f, 0.5f), neg = Q(-0.5f, -0.5f, -0.5f, -0.5f), out;
    quat_LinearInterpolate(&out, &a, &neg, 0.5f);
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(0.5f, out.p[i]);

    Quat_t b = Q(0, 0, 0, 1);
    quat_LinearInterpolate(&out, &a, &b, 0.5f);
    // x is (0.5 + 0) / 2 and w is (0.5 + 1) / 2. The length is about 0.87, so a caller needing a
    // rotation must follow with quat_Unit.
    EXPECT_EQ(0.25f, out.p[0]);
    EXPECT_EQ(0.75f, out.p[3]); // not renormalised
    quat_LinearInterpolate(&out, &a, &b, 1.0f);
    EXPECT_EQ(0.0f, out.p[0]);
    EXPECT_EQ(1.0f, out.p[3]);
    Quat_t copy;
    EXPECT_EQ(0.5f, quat_Copy(&copy, &a)->p[1]);
}

TEST(Orient, PointsAndVectorsRoundTripBetweenModelAndWorld)
{
    Orient_t o;
    orient_BuildRotYXZ(&o, 0x3000, 0x0800, 0xFC00);
    vec3_Set(&o.Pos, 100, -20, 5);
    Vec3_t p = V3(1, 2, 3), world, back, want;

    orient_TransformModelPointToWorldspace(&world, &p, &o);
    // A model point is rotated first and then moved by Pos; the way back has to subtract Pos
    // before it applies the transpose.
    mtx3_Multi3x3TimesVec3(&want, &o.Rot, &p);
    ExpectNear(*vec3_Add(&want, &o.Pos), world, 0);
    ExpectNear(p, *orient_TransformWorldPointToModelspace(&back, &world, &o), 1e-4f);

    // Vectors are directions, so Pos plays no part. Without the offset of 100 to add and remove,
    // less precision is lost and the tolerance can be tighter than for points.
    orient_TransformModelVecToWorldspace(&world, &p, &o);
    ExpectNear(p, *orient_TransformWorldVecToModelspace(&back, &world, &o), 1e-5f);

    orient_TransformScaledModelPointToWorldspace(&world, &p, 4.0f, &o);
    // The return trip takes the reciprocal of the scale, 0.25 for 4, and leaves that division to
    // the caller.
    ExpectNear(p, *orient_TransformScaledWorldPointToModelspace(&back, &world, 0.25f, &o), 1e-4f);
    EXPECT_NEAR(4.0f * vec3_CalcMag(&p), vec3_CalcDist(&world, &o.Pos), 1e-4f);

    orient_ZeroRotAndPos(&o);
    ExpectNear(p, *orient_TransformModelPointToWorldspace(&world, &p, &o), 0);
    orient_BuildRotY(&o, 0x4000);
    // Local X lands on row 0 of the matrix, which after a quarter turn about Y is (0, 0, -1). The
    // zero tolerance also needs exact sines and cosines at that angle.
    ExpectNear(V3(0, 0, -1), *orient_TransformModelVecToWorldspace(&world, &(p = V3(1, 0, 0)), &o), 0);
    Orient_t copy;
    orient_Copy(&copy, &o);
    EXPECT_EQ(o.Rot.m[0][2], copy.Rot.m[0][2]);
}
