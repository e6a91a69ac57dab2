// Tests of our own elementary math functions.
//
// The elementary functions of our own: close to the true values, the C library's answers at the edges, and
// the same bits on every build (a digest of many answers is checked against the one every build must give).
#include "vornt/base/xmath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

namespace
{
// Relative distance of a to b, in units of the last place of a double near b.
double Ulps(double a, double b)
{
    if (a == b)
        return 0;
    return std::fabs(a - b) / std::max(std::fabs(b) * 2.220446049250313e-16, 4.9e-324);
}

uint64_t g_nDigest;
void Mix(const void* p, size_t n)
{
    const unsigned char* b = (const unsigned char*)p;
    for (size_t i = 0; i < n; i++)
        g_nDigest = (g_nDigest ^ b[i]) * 1099511628211ull;
}
} // namespace

TEST(XmathLibm, DoubleFunctionsStayWithinAFewUlpsOfTheLibrarys)
{
    struct Row
    {
        const char* name;
        double (*ours)(double);
        double (*libm)(double);
        double lo, hi, ulps;
    } rows[] = {
        {"sin", xmath_dsin, sin, -1000, 1000, 2}, {"cos", xmath_dcos, cos, -1000, 1000, 2},
        {"tan", xmath_dtan, tan, -1.5, 1.5, 4},   {"atan", xmath_datan, atan, -50, 50, 2},
        {"exp", xmath_dexp, exp, -700, 700, 2},   {"log", xmath_dlog, log, 1e-300, 1e300, 2},
    };
    for (const Row& r : rows)
    {
        double worst = 0;
        for (int i = 0; i <= 20000; i++)
        {
            double x = r.lo + (r.hi - r.lo) * i / 20000.0;
            if (r.ours == xmath_dlog)
                x = std::exp(std::log(r.lo) + (std::log(r.hi) - std::log(r.lo)) * i / 20000.0);
            worst = std::max(worst, Ulps(r.ours(x), r.libm(x)));
        }
        EXPECT_LE(worst, r.ulps) << r.name;
    }
    EXPECT_LE(Ulps(xmath_datan2(-3, -4), atan2(-3, -4)), 2);
    EXPECT_LE(Ulps(xmath_dpow(2.5, 7.25), pow(2.5, 7.25)), 16);
    EXPECT_DOUBLE_EQ(-128.0, xmath_dpow(-2, 7));
    EXPECT_TRUE(std::isnan(xmath_dpow(-2, 0.5)));
}

TEST(XmathLibm, EdgesAnswerAsTheCLibraryDoes)
{
    EXPECT_EQ(0.0, xmath_datan2(0.0, 1.0));
    EXPECT_EQ(M_PI, xmath_datan2(0.0, -1.0));
    EXPECT_EQ(-M_PI, xmath_datan2(-0.0, -1.0));
    EXPECT_EQ(M_PI / 2, xmath_datan2(1.0, 0.0));
    EXPECT_EQ(M_PI / 4, xmath_datan2(INFINITY, INFINITY));
    EXPECT_TRUE(std::isnan(xmath_dsin(INFINITY)));
    EXPECT_TRUE(std::isnan(xmath_acosf(1.5f)));
    EXPECT_EQ(0.0f, xmath_acosf(1.0f));
    EXPECT_FLOAT_EQ((float)M_PI, xmath_acosf(-1.0f));
    EXPECT_EQ(0.0, xmath_dexp(-1000));
    EXPECT_EQ(HUGE_VAL, xmath_dexp(1000));
    EXPECT_EQ(-HUGE_VAL, xmath_dlog(0));
    EXPECT_EQ(5.0f, xmath_hypotf(3.0f, 4.0f));
}

// The digest of many float answers that every build, 32- or 64-bit, on any processor, computes alike; a
// change to the functions changes it here once, on purpose.
TEST(XmathLibm, EveryBuildComputesTheSameBits)
{
    g_nDigest = 1469598103934665603ull;
    uint32_t seed = 12345;
    for (int i = 0; i < 200000; i++)
    {
        seed = seed * 1664525u + 1013904223u;
        const float x = (float)(int32_t)seed / 2.1e7f, y = (float)(int32_t)(seed * 69069u) / 3.3e7f;
        float s, c;
        xmath_sincosf(x, &s, &c);
        const float out[] = {s,
                             c,
                             xmath_sinf(x),
                             xmath_cosf(x),
                             xmath_tanf(x),
                             xmath_atan2f(y, x),
                             xmath_acosf(std::fmod(x, 1.0f)),
                             xmath_hypotf(x, y)};
        Mix(out, sizeof out);
        const double d[] = {xmath_dexp(x / 2), xmath_dlog(std::fabs(y) + 1e-3),
                            xmath_dpow(std::fabs(x), y / 50)};
        Mix(d, sizeof d);
    }
    EXPECT_EQ(0xdcfdf366dda90683ull, g_nDigest);
}
