// Tests of the transform records.
//
// Transform records: the sixteen typed products against the general one, the builders, the stack with its
// keys, and the 4x4 affine helpers.
#include "vornt/tests/vec3_helpers.h"
#include "vornt/base/vecmath.h"
#include "vornt/base/xfm.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
// p.x row0 + p.y row1 + p.z row2 + row3 of one direction of a record.
Vec3_t Apply(const float (*rows)[3], const Vec3_t& p)
{
    // Points are row vectors, so the rows are the images of the axes and row 3 is the translation.
    // The result is built apart from p, which stays readable throughout.
    Vec3_t out;
    for (int c = 0; c < 3; c++)
        out.p[c] = p.p[0] * rows[0][c] + p.p[1] * rows[1][c] + p.p[2] * rows[2][c] + rows[3][c];
    return out;
}

Vec3_t Fwd(const Xfm_t& x, const Vec3_t& p)
{
    return Apply(x.fwd, p);
}

Vec3_t Inv(const Xfm_t& x, const Vec3_t& p)
{
    return Apply(x.inv, p);
}

// Every float of both parts equal (a signed zero equals zero).
void ExpectSameParts(const Xfm_t& want, const Xfm_t& got)
{
    // Type and scale factors are left out on purpose: two records can hold the same numbers under
    // different type codes, so tests that care compare those fields themselves.
    for (int r = 0; r < 4; r++)
    {
        for (int c = 0; c < 3; c++)
        {
            EXPECT_EQ(want.fwd[r][c], got.fwd[r][c]) << "forward " << r << ", " << c;
            EXPECT_EQ(want.inv[r][c], got.inv[r][c]) << "inverse " << r << ", " << c;
        }
    }
}

// One record of each type code.
std::vector<Xfm_t> Samples()
{
    // Each record sits at the index of its own type code, which lets the tests use a type number
    // as a subscript.
    std::vector<Xfm_t> x(4);
    Vec3_t t = V3(10, -3, 7.5f);
    // Angles are integers with 0x10000 to a full turn, so 0x4000 is a quarter turn.
    xfm_BuildRotYXZ_XlatFromVec(&x[XFM_TYPE_GENERAL], 0x1234, 0x0F00, 0xE321, &t);
    Vec3_t u = V3(-2, 5, 0.25f);
    xfm_BuildXlatFromVec(&x[XFM_TYPE_XLAT], &u);
    xfm_BuildRotYXZ(&x[XFM_TYPE_NOXLAT], 0x5000, 0xF100, 0x0444);
    xfm_BuildScale1(&x[XFM_TYPE_SCALE], 2.5f);
    return x;
}

} // namespace

TEST(XfmMult, EveryTypedProductGivesTheGeneralRecord)
{
    // Result types by (a.type, b.type).
    const uint32_t resultType[4][4] = {{0, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 2, 2}, {0, 0, 2, 3}};
    // In the table above, a pure translation keeps its type only with another translation, a scale
    // only with another scale, and a scale with a rotation counts as untranslated. Everything else
    // falls back to general.
    std::vector<Xfm_t> s = Samples();
    Vec3_t p = V3(1.5f, -2, 3);
    for (uint32_t ta = 0; ta < 4; ta++)
    {
        for (uint32_t tb = 0; tb < 4; tb++)
        {
            SCOPED_TRACE(::testing::Message() << "types " << ta << ", " << tb);
            const Xfm_t &a = s[ta], &b = s[tb];
            Xfm_t typed, general;
            EXPECT_EQ(&typed, xfm_Mult(&typed, &a, &b));
            // Entry 0 is the general product. It reads every element whatever the type codes say,
            // so it serves as the reference, and the typed result must match it exactly, not just
            // closely.
            xfm_MultTable[0](&general, &a, &b);
            ExpectSameParts(general, typed);
            EXPECT_EQ(resultType[ta][tb], typed.type);
            // Scales multiply without regard to type: two scale records of 2.5 give 6.25, and one
            // beside an unscaled record gives 2.5.
            EXPECT_EQ(a.fScale * b.fScale, typed.fScale);
            EXPECT_EQ(a.fInvScale * b.fInvScale, typed.fInvScale);

            // b first, then a; and the inverse part undoes it.
            Vec3_t there = Fwd(typed, p);
            ExpectNear(Fwd(a, Fwd(b, p)), there, 1e-4f);
            ExpectNear(p, Inv(typed, there), 1e-4f);
        }
    }
}

TEST(XfmMult, IdentityOnEitherSideKeepsTheParts)
{
    std::vector<Xfm_t> s = Samples();
    Xfm_t id, out;
    xfm_Identity(&id);
    // The identity has no type code of its own and counts as a translation by zero.
    EXPECT_EQ((uint32_t)XFM_TYPE_XLAT, id.type);
    for (uint32_t t = 0; t < 4; t++)
    {
        // Only the parts are compared here, because the type can change: identity times a rotation
        // is a translation times an untranslated record, which comes out as general.
        SCOPED_TRACE(t);
        xfm_Mult(&out, &id, &s[t]);
        ExpectSameParts(s[t], out);
        xfm_Mult(&out, &s[t], &id);
        ExpectSameParts(s[t], out);
    }
    xfm_Mult(&out, &s[XFM_TYPE_GENERAL], &id);
    EXPECT_EQ((uint32_t)XFM_TYPE_GENERAL, out.type);
}

TEST(XfmBuild, ScaleGuardsItsReciprocal)
{
    // Below a magnitude of 1e-20 the reciprocal is pinned to 1e20 with the sign of s, and from
    // 1e-20 up it is a true division. Negative zero gets the positive value, so the sign comes
    // from comparing with zero, not from the sign bit.
    struct
    {
        float s, r;
    } cases[] = {
        {0.0f, 1e20f},   {-0.0f, 1e20f},          {-1e-30f, -1e20f},
        {9e-21f, 1e20f}, {1e-20f, 1.0f / 1e-20f}, {-2.0f, -0.5f},
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE(c.s);
        Xfm_t x;
        xfm_BuildScale1(&x, c.s);
        EXPECT_EQ((uint32_t)XFM_TYPE_SCALE, x.type);
        // The scale itself is stored unguarded, even when it is 0. In that case the two parts are
        // no longer inverses of each other.
        EXPECT_EQ(c.s, x.fScale);
        EXPECT_EQ(c.r, x.fInvScale);
        for (int i = 0; i < 3; i++)
        {
            EXPECT_EQ(c.s, x.fwd[i][i]);
            EXPECT_EQ(c.r, x.inv[i][i]);
        }
        EXPECT_EQ(0.0f, x.fwd[0][1]);
        EXPECT_EQ(0.0f, x.inv[3][2]);
    }
}

TEST(XfmBuild, EveryBuilderMapsBothWays)
{
    Vec3_t v = V3(4, 5, 6);
    Mtx4_t m4;
    // The inner call runs first, so the X turn is appended before the Y turn. The translation is
    // written straight into row 3 afterwards.
    mtx4_AppendRotationY(mtx4_AppendRotationX(mtx4_Identity(&m4), 0x0900), 0x7777);
    m4.m[3][0] = -8;
    m4.m[3][1] = 1;
    m4.m[3][2] = 30;
    Orient_t o;
    orient_BuildRotYXZ(&o, 0x2000, 0x1000, 0x0800);
    o.Pos = V3(-1, 2, -3);

    struct Case
    {
        const char* name;
        Xfm_t x;
        uint32_t type;
    };
    // The vector gets its full size up front because the builders below write through pointers
    // into its elements, which must not move.
    std::vector<Case> cases(9);
    // The builder fills the record in place, and the copy is then taken through the pointer it
    // returns, so a wrong return value would show up in the checks too.
    cases[0] = {"RotX", *xfm_BuildRotX(&cases[0].x, 0x1800), XFM_TYPE_NOXLAT};
    cases[1] = {"RotY", *xfm_BuildRotY(&cases[1].x, 0x9000), XFM_TYPE_NOXLAT};
    cases[2] = {"RotY_XlatFromPoint", *xfm_BuildRotY_XlatFromPoint(&cases[2].x, 0x2345, 7, -8, 9),
                XFM_TYPE_GENERAL};
    cases[3] = {"RotYXZ", *xfm_BuildRotYXZ(&cases[3].x, 0x100, 0x200, 0x300), XFM_TYPE_NOXLAT};
    cases[4] = {"RotYXZ_XlatFromVec", *xfm_BuildRotYXZ_XlatFromVec(&cases[4].x, 0x100, 0x200, 0x300, &v),
                XFM_TYPE_GENERAL};
    cases[5] = {"XlatFromVec", *xfm_BuildXlatFromVec(&cases[5].x, &v), XFM_TYPE_XLAT};
    cases[6] = {"FlipY", *xfm_BuildFlipY(&cases[6].x), XFM_TYPE_NOXLAT};
    cases[7] = {"From4x4", *xfm_BuildFrom4x4(&cases[7].x, &m4), XFM_TYPE_GENERAL};
    cases[8] = {"orient_BuildXfm", *orient_BuildXfm(&cases[8].x, &o), XFM_TYPE_GENERAL};

    Vec3_t p = V3(0.5f, -1.25f, 2);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.type, c.x.type);
        EXPECT_EQ(1.0f, c.x.fScale);
        EXPECT_EQ(1.0f, c.x.fInvScale);
        // Both orders are tried, since the forward and inverse parts are stored separately and
        // either one could be wrong.
        ExpectNear(p, Inv(c.x, Fwd(c.x, p)), 1e-4f);
        ExpectNear(p, Fwd(c.x, Inv(c.x, p)), 1e-4f);
    }

    // What the forward parts do.
    Mtx3_t rot;
    Vec3_t want, got;
    mtx3_Multi3x3TimesVec3(&want, mtx3_SO_BuildRotY(&rot, 0x2345), &p);
    // vec3_Add adds into its first argument. Assigning to got only provides an object whose
    // address can be passed.
    ExpectNear(*vec3_Add(&want, &(got = V3(7, -8, 9))), Fwd(cases[2].x, p), 0);
    mtx3_Multi3x3TimesVec3(&want, mtx3_SO_BuildRotYXZ(&rot, 0x100, 0x200, 0x300), &p);
    ExpectNear(*vec3_Add(&want, &v), Fwd(cases[4].x, p), 0);
    ExpectNear(V3(0.5f, 1.25f, 2), Fwd(cases[6].x, p), 0);
    ExpectNear(*mtx4_CalcPointTimesMatrix(&want, &m4, &p), Fwd(cases[7].x, p), 0);
    ExpectNear(*orient_TransformModelPointToWorldspace(&want, &p, &o), Fwd(cases[8].x, p), 0);
    // The inverse part has to agree with the orientation's own world-to-model mapping, here within
    // a small rounding margin.
    ExpectNear(*orient_TransformWorldPointToModelspace(&want, &p, &o), Inv(cases[8].x, p), 1e-5f);
}

TEST(XfmBuild, InverseCopyAndIdentity3x3)
{
    std::vector<Xfm_t> s = Samples();
    Xfm_t inv, twice;
    // Inverting exchanges the forward and inverse sides, scales included: 2.5 with 0.4 becomes 0.4
    // with 2.5, and the type stays.
    xfm_CalcInverse(&inv, &s[XFM_TYPE_SCALE]);
    EXPECT_EQ(0.4f, inv.fScale);
    EXPECT_EQ(2.5f, inv.fInvScale);
    EXPECT_EQ((uint32_t)XFM_TYPE_SCALE, inv.type);
    EXPECT_EQ(0.4f, inv.fwd[1][1]);

    xfm_CalcInverse(&inv, &s[XFM_TYPE_GENERAL]);
    twice = inv;
    // Source and destination are the same record, so the exchange must not overwrite a part before
    // it has been saved. Two inversions have to restore every float exactly.
    xfm_CalcInverse(&twice, &twice); // in place
    ExpectSameParts(s[XFM_TYPE_GENERAL], twice);
    Vec3_t p = V3(1, 2, 3);
    ExpectNear(Inv(s[XFM_TYPE_GENERAL], p), Fwd(inv, p), 0);

    Xfm_t x = s[XFM_TYPE_GENERAL], copy;
    // A value that no builder set here, so that a reset of the scale would be noticed.
    x.fScale = 3.0f;
    xfm_Identity3x3(&x);
    EXPECT_EQ(1.0f, x.fwd[0][0]);
    EXPECT_EQ(0.0f, x.inv[2][1]);
    EXPECT_EQ(10.0f, x.fwd[3][0]); // translation, scale and type untouched
    EXPECT_EQ(3.0f, x.fScale);
    EXPECT_EQ((uint32_t)XFM_TYPE_GENERAL, x.type);
    xfm_Copy(&copy, &x);
    ExpectSameParts(x, copy);
}

TEST(XfmBuild, LookatBuildsTheViewFromTheEye)
{
    Xfm_t x;
    // An eye at the origin looking along +Z with Y up is the neutral view, which shows that the
    // view looks down its own +Z axis.
    Vec3_t eye = V3(0, 0, 0), target = V3(0, 0, 10), up = V3(0, 1, 0);
    xfm_BuildLookat(&x, &eye, &target, &up);
    Xfm_t id;
    ExpectSameParts(*xfm_Identity(&id), x);
    // The look-at builder marks its result general even when the numbers are those of the
    // identity.
    EXPECT_EQ((uint32_t)XFM_TYPE_GENERAL, x.type);

    eye = V3(100, 20, -50);
    target = V3(130, 10, -10);
    xfm_BuildLookat(&x, &eye, &target, &up);
    ExpectNear(V3(0, 0, 0), Fwd(x, eye), 1e-4f);
    // The target lands straight ahead at its distance from the eye: the offset (30, -10, 40) has
    // length sqrt(2600), about 51.
    ExpectNear(V3(0, 0, vec3_CalcDist(&target, &eye)), Fwd(x, target), 1e-3f);
    // Mapping the origin back reads row 3 of the inverse, which holds the eye itself, hence the
    // zero tolerance.
    ExpectNear(eye, Inv(x, V3(0, 0, 0)), 0);
    // The view's X axis is level and its Y axis leans up.
    EXPECT_NEAR(0.0f, x.inv[0][1], 1e-6f);
    // Rows of the inverse are the view's axes in world space, so column 1 is how far each one
    // rises.
    EXPECT_GT(x.inv[1][1], 0.0f);
}

TEST(XfmStack, KeysDepthAndComposition)
{
    ASSERT_EQ(1, xfm_ModuleInit());
    // There is no top record to multiply by until xfm_InitStack puts the camera's transform in
    // slot 0.
    EXPECT_EQ(nullptr, Xfm_pStackTop);
    EXPECT_EQ(0, Xfm_nStackElements);
    EXPECT_EQ(1u, Xfm_nStackKey);
    EXPECT_EQ(1u, Xfm_nCameraKey);

    XfmCamera_t cam;
    Vec3_t eye = V3(5, 6, 7), target = V3(0, 0, 0), up = V3(0, 1, 0);
    xfm_BuildLookat(&cam.Xfm, &eye, &target, &up);
    xfm_InitStack(&cam);
    EXPECT_EQ(&cam, Xfm_pStackCam);
    EXPECT_EQ(&Xfm_aStack[0], Xfm_pStackTop);
    EXPECT_EQ(1, Xfm_nStackElements);
    EXPECT_EQ(2u, Xfm_nStackKey);
    EXPECT_EQ(2u, Xfm_nCameraKey);
    ExpectSameParts(cam.Xfm, *Xfm_pStackTop);

    // An object pushed under the camera maps model points to camera space.
    std::vector<Xfm_t> s = Samples();
    Vec3_t p = V3(1, 2, 3);
    Xfm_t* top = xfm_Push(&s[XFM_TYPE_GENERAL]);
    EXPECT_EQ(&Xfm_aStack[1], top);
    EXPECT_EQ(2, Xfm_nStackElements);
    EXPECT_EQ(3u, Xfm_nStackKey);
    // A push multiplies the current top by the new record, so the object's transform acts first
    // and the camera's last.
    ExpectNear(Fwd(cam.Xfm, Fwd(s[XFM_TYPE_GENERAL], p)), Fwd(*top, p), 1e-4f);

    xfm_Pop();
    EXPECT_EQ(&Xfm_aStack[0], Xfm_pStackTop);
    EXPECT_EQ(1, Xfm_nStackElements);
    EXPECT_EQ(4u, Xfm_nStackKey); // a push and a pop: two

    xfm_PushInverse(&s[XFM_TYPE_GENERAL]);
    // An inverse push raises the key by two, from 4 to 6, where a plain push raises it by one. The
    // later key values in this test build on that.
    EXPECT_EQ(6u, Xfm_nStackKey);
    ExpectNear(Fwd(cam.Xfm, Inv(s[XFM_TYPE_GENERAL], p)), Fwd(*Xfm_pStackTop, p), 1e-4f);
    xfm_Pop();
    EXPECT_EQ(7u, Xfm_nStackKey);

    xfm_PushNoMult(&s[XFM_TYPE_SCALE]);
    // This push stores the record as it stands, without the camera below it.
    ExpectSameParts(s[XFM_TYPE_SCALE], *Xfm_pStackTop);
    xfm_Push(&s[XFM_TYPE_XLAT]);
    xfm_Push(&s[XFM_TYPE_NOXLAT]);
    EXPECT_EQ(4, Xfm_nStackElements);
    EXPECT_EQ(10u, Xfm_nStackKey);
    EXPECT_EQ(&Xfm_aStack[0], xfm_PopN(3));
    EXPECT_EQ(1, Xfm_nStackElements);
    EXPECT_EQ(11u, Xfm_nStackKey); // once for the three

    // A new camera raises both keys; the stack never grows past its 32 slots.
    xfm_InitStack(&cam);
    EXPECT_EQ(3u, Xfm_nCameraKey);
    // Slot 0 is already taken by the camera, so 31 pushes fill the stack.
    for (int i = 1; i < XFM_STACK_SIZE; i++)
        xfm_Push(&s[XFM_TYPE_XLAT]);
    EXPECT_EQ(&Xfm_aStack[XFM_STACK_SIZE - 1], Xfm_pStackTop);
    xfm_PopN(XFM_STACK_SIZE - 1);

    xfm_Reset();
    EXPECT_EQ(nullptr, Xfm_pStackCam);
    EXPECT_EQ(1u, Xfm_nStackKey);
}

TEST(XfmStack, PosterTurnsTheModelZAxisTowardTheViewer)
{
    xfm_ModuleInit();
    XfmCamera_t cam;
    // Up is Z because the second half of the test looks straight down the Y axis, where a Y up
    // vector would be parallel to the view.
    Vec3_t eye = V3(3, 50, 4), target = V3(0, 0, 0), up = V3(0, 0, 1);
    xfm_BuildLookat(&cam.Xfm, &eye, &target, &up);
    xfm_InitStack(&cam);

    Xfm_t poster;
    xfm_PosterAboutY(&poster);
    EXPECT_EQ((uint32_t)XFM_TYPE_NOXLAT, poster.type);
    // Only the horizontal part of the viewer's direction counts: (3, 4) has length 5, giving 0.6
    // and 0.8, and the height of 50 drops out. Row 0 is the horizontal axis at right angles to it.
    ExpectNear(V3(0.6f, 0, 0.8f), *(const Vec3_t*)poster.fwd[2], 1e-6f);
    ExpectNear(V3(0.8f, 0, -0.6f), *(const Vec3_t*)poster.fwd[0], 1e-6f);
    Vec3_t p = V3(1, 2, 3);
    ExpectNear(p, Inv(poster, Fwd(poster, p)), 1e-5f);

    // The viewer straight above: nothing to turn toward, the identity stays.
    eye = V3(0, 50, 0);
    xfm_BuildLookat(&cam.Xfm, &eye, &target, &up);
    // Slot 0 holds its own copy of the camera's transform, so the stack is set up again after the
    // camera moves.
    xfm_InitStack(&cam);
    xfm_PosterAboutY(&poster);
    Xfm_t id;
    ExpectSameParts(*xfm_Identity(&id), poster);
    // The type tells the two outcomes apart: a turned poster is untranslated, while the fallback
    // carries the identity's translation type.
    EXPECT_EQ((uint32_t)XFM_TYPE_XLAT, poster.type);
}

TEST(XfmStack, CameraLookStoresEyeTargetAndUp)
{
    XfmCamera_t cam;
    xfm_Identity(&cam.Xfm);
    // Every low bit is set beforehand so that the clearing of the flags can be seen.
    cam.nFlags = 0xFFFF;
    EXPECT_EQ(&cam, xfm_InitCameraLook(&cam, 1, 2, 3, 4, 5, 6));
    ExpectNear(V3(1, 2, 3), cam.Eye, 0);
    ExpectNear(V3(4, 5, 6), cam.Target, 0);
    ExpectNear(V3(0, 1, 0), cam.Up, 0);
    EXPECT_EQ(0u, cam.nFlags);
    EXPECT_EQ((uint32_t)XFM_TYPE_XLAT, cam.Xfm.type); // the transform itself is left alone
}

TEST(Mtx4, AffineProductCarriesATranslationThroughTheRotation)
{
    Mtx4_t a, b, out;
    mtx4_Identity(&a);
    a.m[3][0] = 1;
    a.m[3][1] = 2;
    a.m[3][2] = 3;
    mtx4_AppendRotationY(mtx4_Identity(&b), 0x4000);
    mtx4_MultAffine(&out, &a, &b);
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 3; c++)
            EXPECT_EQ(b.m[r][c], out.m[r][c]);
    // t * R with R a quarter turn about Y: (1, 2, 3) -> (3, 2, -1).
    EXPECT_FLOAT_EQ(3.0f, out.m[3][0]);
    // With rows (0, 0, -1), (0, 1, 0) and (1, 0, 0), the sum 1 * row0 + 2 * row1 + 3 * row2 is (3,
    // 2, -1).
    EXPECT_FLOAT_EQ(2.0f, out.m[3][1]);
    EXPECT_FLOAT_EQ(-1.0f, out.m[3][2]);
    // out was never initialised, so the call itself must write the constant last column.
    EXPECT_EQ(0.0f, out.m[0][3]);
    EXPECT_EQ(1.0f, out.m[3][3]);

    // A general pair: 3x3 = B3 * A3, translation = A.t * B3 + B.t.
    mtx4_AppendRotationZ(mtx4_AppendRotationX(&a, 0x1200), 0x0345);
    b.m[3][0] = -5;
    b.m[3][2] = 0.5f;
    mtx4_MultAffine(&out, &a, &b);
    Vec3_t p = V3(0.3f, -0.7f, 2), bRot, want, got;
    // The 3x3 part is checked with a direction that goes through b first and then a, which leaves
    // both translations out of it.
    mtx4_CalcVecTimesMatrix(&bRot, &b, &p);
    mtx4_CalcVecTimesMatrix(&want, &a, &bRot);
    ExpectNear(want, *mtx4_CalcVecTimesMatrix(&got, &out, &p), 1e-5f);
    Vec3_t aT = V3(a.m[3][0], a.m[3][1], a.m[3][2]);
    // The translation is checked separately, by sending a's translation through b as a point.
    mtx4_CalcPointTimesMatrix(&want, &b, &aT);
    ExpectNear(want, V3(out.m[3][0], out.m[3][1], out.m[3][2]), 1e-5f);
}

TEST(Mtx4, AppendedRotationsTurnAboutTheMatrixOwnAxes)
{
    Mtx4_t m;
    mtx4_Identity(&m);
    mtx4_AppendRotationZ(mtx4_AppendRotationX(&m, 0x0A00), 0x1300);
    m.m[3][0] = 9;
    m.m[0][3] = 0.5f; // column 3 is left alone
    Mtx3_t m3, r, want;
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++)
            m3.m[i][j] = m.m[i][j];

    struct
    {
        Mtx4_t* (*append)(Mtx4_t*, int);
        Mtx3_t* (*build)(Mtx3_t*, int);
    } cases[] = {
        {mtx4_AppendRotationX, mtx3_SO_BuildRotX},
        {mtx4_AppendRotationY, mtx3_SO_BuildRotY},
        {mtx4_AppendRotationZ, [](Mtx3_t* out, int a) { return mtx3_SO_BuildRotYXZ(out, 0, 0, a); }},
    };
    for (auto& c : cases)
    {
        // Each case turns a fresh copy, so the rotations do not pile up.
        Mtx4_t turned = m;
        c.append(&turned, 0x2222);
        // The factors are passed in reverse, m3 first, to get R * M. With row vectors R then acts
        // before M, which makes the turn one about the matrix's own axes.
        mtx3_Multi3x3Times3x3(&want, &m3, c.build(&r, 0x2222)); // R * M
        for (int i = 0; i < 3; i++)
            for (int j = 0; j < 3; j++)
                EXPECT_NEAR(want.m[i][j], turned.m[i][j], 1e-6f);
        EXPECT_EQ(9.0f, turned.m[3][0]);
        EXPECT_EQ(0.5f, turned.m[0][3]);
    }
}

TEST(Mtx4, TransposeAndPointProducts)
{
    Mtx4_t src, dst;
    for (int i = 0; i < 16; i++)
        src.m[i / 4][i % 4] = (float)i;
    for (int i = 0; i < 16; i++)
        dst.m[i / 4][i % 4] = -1.0f;
    mtx4_CopyTranspose(&dst, &src);
    // Element (0, 1) comes from (1, 0), which holds 1 * 4 + 0 = 4. Only the upper 3x3 block is
    // exchanged, so the -1 marks in row 3 and column 3 survive.
    EXPECT_EQ(4.0f, dst.m[0][1]);
    EXPECT_EQ(1.0f, dst.m[1][0]);
    EXPECT_EQ(10.0f, dst.m[2][2]);
    EXPECT_EQ(6.0f, dst.m[2][1]);
    EXPECT_EQ(-1.0f, dst.m[3][0]);
    EXPECT_EQ(-1.0f, dst.m[0][3]);
    // In place, both values of a mirrored pair must be read before either is written.
    mtx4_CopyTranspose(&src, &src);
    EXPECT_EQ(4.0f, src.m[0][1]);
    EXPECT_EQ(12.0f, src.m[3][0]);

    Mtx4_t m;
    mtx4_Identity(&m);
    m.m[0][0] = 2;
    m.m[3][1] = 10;
    Vec3_t p = V3(1, 2, 3), out;
    // A point picks up the translation, 2 + 10 = 12 in y, while a vector is only scaled.
    ExpectNear(V3(2, 12, 3), *mtx4_CalcPointTimesMatrix(&out, &m, &p), 0);
    ExpectNear(V3(2, 2, 3), *mtx4_CalcVecTimesMatrix(&out, &m, &p), 0);
    // The two-argument forms overwrite their input, so out is reloaded before each call.
    out = p;
    ExpectNear(V3(2, 12, 3), *mtx4_PointTimesMatrix(&out, &m), 0);
    out = p;
    ExpectNear(V3(2, 2, 3), *mtx4_VecTimesMatrix(&out, &m), 0);
}
