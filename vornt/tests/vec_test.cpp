// Tests of the vector math.
//
// Vectors: normalisers and their zero-vector results, cross products, comparisons, 16-bit rotation,
// bounding circle and segment crossing tests.
#include "vornt/tests/vec3_helpers.h"
#include "vornt/base/vecmath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace
{
Vec2_t V2(float x, float y)
{
    // vec2_Set returns the address of this local, and the return copies the value out before the
    // local goes away.
    Vec2_t v;
    return *vec2_Set(&v, x, y);
}

void ExpectVec3(float x, float y, float z, const Vec3_t& v)
{
    // The comparison is exact, not within a tolerance, so expected values must be built with the
    // same rounding as the routine. Zero and minus zero count as equal.
    EXPECT_EQ(x, v.p[0]);
    EXPECT_EQ(y, v.p[1]);
    EXPECT_EQ(z, v.p[2]);
}

} // namespace

TEST(Vec3Normalise, EachNormaliserHasItsOwnZeroVectorResult)
{
    struct Case
    {
        const char* name;
        // Returns the length for the routines that return one; the others return -1 when they hand back
        // their destination.
        std::function<float(Vec3_t*, const Vec3_t*)> run;
        Vec3_t zeroGives;
        // Also tells the two kinds of routine apart: -1 stands for "returned its destination" (a
        // wrong pointer gives -2), while 0 or more is a returned length.
        float zeroReturns;
    } cases[] = {
        {"CalcUnit", [](Vec3_t* d, const Vec3_t* s) { return vec3_CalcUnit(d, s) == d ? -1.0f : -2.0f; },
         V3(1, 0, 0), -1.0f},
        {"CalcUnitDefY",
         [](Vec3_t* d, const Vec3_t* s) { return vec3_CalcUnitDefY(d, s) == d ? -1.0f : -2.0f; }, V3(0, 1, 0),
         -1.0f},
        {"CalcUnitRetMag", [](Vec3_t* d, const Vec3_t* s) { return vec3_CalcUnitRetMag(d, s); }, V3(1, 0, 0),
         0.0f},
        {"CalcSafeUnit",
         [](Vec3_t* d, const Vec3_t* s) { return vec3_CalcSafeUnit(d, s, 0, 0, -1) == d ? -1.0f : -2.0f; },
         V3(0, 0, -1), -1.0f},
        {"Unit",
         [](Vec3_t* d, const Vec3_t* s)
         {
             *d = *s;
             // The in-place routines have no source argument, so each lambda copies the source
             // into the destination first. That lets one table drive both kinds.
             return vec3_Unit(d) == d ? -1.0f : -2.0f;
         },
         V3(1, 0, 0), -1.0f},
        {"UnitRetMag",
         [](Vec3_t* d, const Vec3_t* s)
         {
             *d = *s;
             // For a zero vector this one reports a length of 1, where vec3_CalcUnitRetMag reports
             // 0, so a caller cannot test its result for zero to detect that case.
             return vec3_UnitRetMag(d);
         },
         V3(1, 0, 0), 1.0f},
        {"SafeUnit",
         [](Vec3_t* d, const Vec3_t* s)
         {
             *d = *s;
             // The fallback has length 2 on purpose: it must come back as given, not normalised.
             return vec3_SafeUnit(d, 0, 2, 0) == d ? -1.0f : -2.0f;
         },
         V3(0, 2, 0), -1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // No routine should yield 9s, so a destination left unwritten shows up in the checks.
        Vec3_t out = V3(9, 9, 9);
        Vec3_t zero = V3(0, 0, 0);
        EXPECT_EQ(c.zeroReturns, c.run(&out, &zero));
        ExpectVec3(c.zeroGives.p[0], c.zeroGives.p[1], c.zeroGives.p[2], out);

        // A vector whose squared length underflows to zero counts as zero too.
        Vec3_t tiny = V3(1e-30f, -1e-30f, 0);
        // The squares are about 1e-60, far below the smallest float above zero, so the sum is
        // exactly 0 although the components are not.
        c.run(&out, &tiny);
        ExpectVec3(c.zeroGives.p[0], c.zeroGives.p[1], c.zeroGives.p[2], out);

        // Any other vector is multiplied by the reciprocal of its length.
        Vec3_t v = V3(3, 0, -4);
        float ret = c.run(&out, &v);
        // The length is 5. The expected values are written as products with 1.0f / 5 because a
        // rounded reciprocal need not give the same float as a direct division, and the comparison
        // is exact.
        ExpectVec3(3 * (1.0f / 5), 0, -4 * (1.0f / 5), out);
        if (c.zeroReturns >= 0)
        {
            EXPECT_EQ(5.0f, ret);
        }
    }
}

TEST(Vec3Normalise, InPlaceThroughTheCalcForms)
{
    Vec3_t v = V3(0, 0, 2);
    // Source and destination are the same vector, so the length has to be worked out before any
    // component is overwritten.
    vec3_CalcUnit(&v, &v);
    ExpectVec3(0, 0, 1, v);
    v = V3(0, -7, 0);
    EXPECT_EQ(7.0f, vec3_CalcUnitRetMag(&v, &v));
    ExpectVec3(0, -1, 0, v);
}

TEST(Vec3, CrossProductsAndArithmetic)
{
    Vec3_t x = V3(1, 0, 0), y = V3(0, 1, 0), z = V3(0, 0, 1), out;
    ExpectVec3(0, 0, 1, *vec3_CalcCross(&out, &x, &y));
    ExpectVec3(1, 0, 0, *vec3_CalcCross(&out, &y, &z));
    ExpectVec3(0, 1, 0, *vec3_CalcCross(&out, &z, &x));
    Vec3_t a = V3(2, 3, 4), b = V3(5, 6, 7);
    // By hand: (21 - 24, 20 - 14, 12 - 15) = (-3, 6, -3). Swapped operands would flip every sign.
    ExpectVec3(3 * 7 - 6 * 4, 4 * 5 - 7 * 2, 6 * 2 - 3 * 5, *vec3_CalcCross(&out, &a, &b));

    Vec3_t twoX = V3(2, 0, 0);
    ExpectVec3(0, 0, 1, *vec3_CalcUnitCross(&out, &twoX, &y));
    // The parallel case falls back to (1, 0, 0), the same zero-vector result as vec3_CalcUnit.
    ExpectVec3(1, 0, 0, *vec3_CalcUnitCross(&out, &twoX, &x)); // parallel: zero product

    // Assigning to a named vector inside the call gives an address to pass, which a temporary
    // returned by V3 would not.
    EXPECT_EQ(5.0f, vec3_CalcMag(&(out = V3(0, 3, 4))));
    EXPECT_EQ(13.0f, vec3_CalcDist(&(out = V3(1, 1, 1)), &(a = V3(13, 6, 1))));

    // From here to vec3_Scale3 each step works on the result of the one before, so the order
    // matters. The Calc forms after that write to out and leave v at (-2, 2, 12).
    Vec3_t v = V3(1, -2, 3);
    ExpectVec3(3, 1, 7, *vec3_Add(&v, &(a = V3(2, 3, 4))));
    ExpectVec3(1, -2, 3, *vec3_Sub(&v, &a));
    ExpectVec3(-1, 2, -3, *vec3_Neg(&v));
    // Takes the absolute value of each component, turning (-1, 2, -3) into (1, 2, 3).
    ExpectVec3(1, 2, 3, *vec3_Pos(&v));
    ExpectVec3(2, 4, 6, *vec3_Scale1(&v, 2));
    ExpectVec3(-2, 2, 12, *vec3_Scale3(&v, -1, 0.5f, 2));
    ExpectVec3(-4, 4, 24, *vec3_CalcScale1(&out, &v, 2));
    ExpectVec3(2, -2, -12, *vec3_CalcNeg(&out, &v));
    ExpectVec3(0, 0, 0, *vec3_CalcSum(&out, &v, &(a = V3(2, -2, -12))));
    ExpectVec3(-4, 4, 24, *vec3_CalcSub(&out, &v, &a));
    ExpectVec3(0, 0, 0, *vec3_Zero(&out));
}

TEST(Vec3, ComparisonsAreStrict)
{
    Vec3_t a = V3(1, 2, 3), b = V3(1, 2, 3);
    EXPECT_EQ(1, vec3_Compare(&a, &b));
    // The next float above 3, so the plain comparison allows no tolerance at all.
    b.p[2] = 3.0000002f;
    EXPECT_EQ(0, vec3_Compare(&a, &b));

    Vec3_t c = V3(1.5f, 2, 3);
    EXPECT_EQ(1, vec3_FuzzyCompare(&a, &c, 0.75f));
    EXPECT_EQ(0, vec3_FuzzyCompare(&a, &c, 0.5f)); // a difference equal to the tolerance fails
    // Here the difference is negative and in z, so the limit must apply to its size and to each
    // component. 0.5 is exact in binary, so no rounding blurs the edge.
    c = V3(1, 2, 2.5f);
    EXPECT_EQ(0, vec3_FuzzyCompare(&a, &c, 0.5f));
}

TEST(Vec2, NormalisingAndRotation)
{
    Vec2_t out, zero = V2(0, 0), v = V2(3, -4);
    // The default for two dimensions is (0, 1), unlike the (1, 0, 0) of vec3_CalcUnit.
    vec2_CalcUnit(&out, &zero);
    EXPECT_EQ(0.0f, out.p[0]);
    EXPECT_EQ(1.0f, out.p[1]);
    vec2_CalcSafeUnit(&out, &zero, -1, 0);
    EXPECT_EQ(-1.0f, out.p[0]);
    EXPECT_EQ(0.0f, out.p[1]);
    vec2_CalcUnit(&out, &v);
    EXPECT_EQ(3 * (1.0f / 5), out.p[0]);
    EXPECT_EQ(-4 * (1.0f / 5), out.p[1]);
    Vec2_t w = zero;
    vec2_Unit(&w);
    EXPECT_EQ(1.0f, w.p[1]);

    EXPECT_EQ(5.0f, vec2_CalcMag(&v));
    EXPECT_EQ(5.0f, vec2_CalcDist(&v, &zero));
    // The second operand is subtracted from the first: (3, -4) - (1, 1) = (2, -5).
    vec2_CalcDiff(&out, &v, &(w = V2(1, 1)));
    EXPECT_EQ(2.0f, out.p[0]);
    EXPECT_EQ(-5.0f, out.p[1]);

    // (c x + s y, c y - s x): a quarter turn takes (1, 0) to (0, -1) and (0, 1) to (1, 0).
    vec2_CalcRotationBradians(&out, &(w = V2(1, 0)), 0x4000);
    EXPECT_EQ(0.0f, out.p[0]);
    EXPECT_EQ(-1.0f, out.p[1]);
    w = V2(0, 1);
    vec2_RotateBradians(&w, 0x4000);
    EXPECT_EQ(1.0f, w.p[0]);
    EXPECT_EQ(0.0f, w.p[1]);
    w = V2(2, 3);
    // A full turn is 0x10000, so this angle is one turn and 0x1234 more. Only the length, the root
    // of 2 * 2 + 3 * 3, is checked, and within a tolerance because sine and cosine are rounded.
    vec2_RotateBradians(&w, 0x1234 + 0x10000);
    EXPECT_NEAR(std::sqrt(13.0f), vec2_CalcMag(&w), 1e-5f);

    EXPECT_EQ(1, vec2_FuzzyCompareFloat(1.0f, 1.25f, 0.5f));
    EXPECT_EQ(0, vec2_FuzzyCompareFloat(1.0f, 1.5f, 0.5f));
}

TEST(Vec2BoundingCircle, FarthestPairThenGrownToHoldEveryPoint)
{
    struct Case
    {
        const char* name;
        std::vector<Vec2_t> points;
        float cx, cy, radius;
    } cases[] = {
        {"one point", {V2(3, -2)}, 3, -2, 0},
        {"square", {V2(0, 0), V2(2, 0), V2(2, 2), V2(0, 2)}, 1, 1, std::sqrt(2.0f)},
        {"third point outside the pair's circle", {V2(0, 0), V2(4, 0), V2(2, 3)}, 2, 0, 3},
        {"points on the pair's circle", {V2(-1, 0), V2(1, 0), V2(0, 1), V2(0, -1)}, 0, 0, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        float radius = -1;
        Vec2_t centre;
        vec2_CalcBoundingCircle((int)c.points.size(), c.points.data(), &radius, &centre);
        EXPECT_EQ(c.cx, centre.p[0]);
        EXPECT_EQ(c.cy, centre.p[1]);
        EXPECT_FLOAT_EQ(c.radius, radius);
    }

    float radius = -1;
    Vec2_t centre = V2(7, 7);
    // With no points the array is not needed, so null is accepted, and the outputs are still
    // written: the -1 and the 7 must both be replaced.
    vec2_CalcBoundingCircle(0, nullptr, &radius, &centre);
    EXPECT_EQ(0.0f, radius);
    EXPECT_EQ(0.0f, centre.p[0]);
}

TEST(Vec2Segments, CrossingTouchingCollinearAndApart)
{
    struct Case
    {
        const char* name;
        Vec2_t p1, p2, p3, p4;
        // 0 is a crossing, touching ends included; 1 is none; 2 is an overlap along one line,
        // which has no single crossing point. Segments on one line whose boxes lie apart give 1,
        // not 2.
        int code;
        float x, y; // crossing point when the code is 0
    } cases[] = {
        {"cross at the origin", V2(-1, 0), V2(1, 0), V2(0, -1), V2(0, 1), 0, 0, 0},
        {"cross off-centre", V2(0, 0), V2(4, 2), V2(0, 2), V2(4, 0), 0, 2, 1},
        {"second segment reversed", V2(0, 0), V2(4, 2), V2(4, 0), V2(0, 2), 0, 2, 1},
        {"shared end point", V2(0, 0), V2(1, 0), V2(1, 0), V2(1, 1), 0, 1, 0},
        {"T-junction", V2(0, 0), V2(4, 0), V2(2, 3), V2(2, 0), 0, 2, 0},
        {"collinear overlap", V2(0, 0), V2(2, 0), V2(1, 0), V2(3, 0), 2, 0, 0},
        {"collinear, boxes apart", V2(0, 0), V2(1, 0), V2(2, 0), V2(3, 0), 1, 0, 0},
        {"parallel, boxes apart", V2(0, 0), V2(2, 0), V2(0, 1), V2(2, 1), 1, 0, 0},
        {"boxes overlap, no crossing", V2(0, 0), V2(4, 4), V2(4, 0), V2(3, 0.5f), 1, 0, 0},
        {"lines cross beyond the second segment", V2(0, 0), V2(4, 4), V2(4, 0), V2(2.5f, 1), 1, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Vec2_t out = V2(99, 99);
        EXPECT_EQ(c.code, vec2_DoLineSegmentsIntersect(&c.p1, &c.p2, &c.p3, &c.p4, &out));
        if (c.code == 0)
        {
            EXPECT_FLOAT_EQ(c.x, out.p[0]);
            EXPECT_FLOAT_EQ(c.y, out.p[1]);
        }
        // The crossing point is optional: a null output must not change the code.
        EXPECT_EQ(c.code, vec2_DoLineSegmentsIntersect(&c.p1, &c.p2, &c.p3, &c.p4, nullptr));
        // Well clear of every limit, the inclusive test agrees.
        EXPECT_EQ(c.code, vec2_DoLineSegmentsIntersectFuzzy(&c.p1, &c.p2, &c.p3, &c.p4, nullptr));
    }
}

TEST(Vec2Segments, FuzzyTestIncludesNearMisses)
{
    // The second segment stops a hair short of the diagonal.
    const float d = 0.000002f;
    // The last point lies on the line x + y = 10, which meets the diagonal at (5, 5), and stops
    // 0.000002 short in each coordinate. The exact test sees no contact; the fuzzy one reports a
    // point near (5, 5).
    Vec2_t p1 = V2(0, 0), p2 = V2(10, 10), p3 = V2(10, 0), p4 = V2(5 + d, 5 - d), out;
    EXPECT_EQ(1, vec2_DoLineSegmentsIntersect(&p1, &p2, &p3, &p4, nullptr));
    EXPECT_EQ(0, vec2_DoLineSegmentsIntersectFuzzy(&p1, &p2, &p3, &p4, &out));
    EXPECT_NEAR(5.0f, out.p[0], 1e-4f);
    EXPECT_NEAR(5.0f, out.p[1], 1e-4f);

    // A crossing just beyond the first segment's far end: the 1% stretch lets the boxes meet.
    p1 = V2(0, 0), p2 = V2(10, 0), p3 = V2(10.000003f, -1), p4 = V2(10.000003f, 1);
    EXPECT_EQ(1, vec2_DoLineSegmentsIntersect(&p1, &p2, &p3, &p4, nullptr));
    EXPECT_EQ(0, vec2_DoLineSegmentsIntersectFuzzy(&p1, &p2, &p3, &p4, nullptr));
    // Clearly beyond it, still none.
    p3.p[0] = p4.p[0] = 10.05f;
    // The overshoot is now 0.05 on a length of 10, against 0.000003 before, so the tolerance does
    // not reach it.
    EXPECT_EQ(1, vec2_DoLineSegmentsIntersectFuzzy(&p1, &p2, &p3, &p4, nullptr));
}

TEST(Vec2Segments, PerpendicularTestWantsEndsOnOppositeSides)
{
    struct Case
    {
        const char* name;
        Vec2_t a1, a2, b1, b2;
        // A point on the first segment's line counts as being on the upper side. Going from -1 to
        // 0 therefore changes sides, and going from 0 to 1 does not, so a path with a vertex on
        // the line counts one crossing, not two.
        int crosses;
    } cases[] = {
        {"crossing", V2(0, 0), V2(2, 0), V2(1, -1), V2(1, 1), 1},
        {"short of the line", V2(0, 0), V2(2, 0), V2(1, 0.5f), V2(1, 1), 0},
        {"beyond the first segment", V2(0, 0), V2(2, 0), V2(3, -1), V2(3, 1), 0},
        {"ending on the line from below", V2(0, 0), V2(2, 0), V2(1, -1), V2(1, 0), 1},
        {"starting on the line going up", V2(0, 0), V2(2, 0), V2(1, 0), V2(1, 1), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.crosses, vec2_DoPerpendicularLinesIntersect(&c.a1, &c.a2, &c.b1, &c.b2)) << c.name;
}
