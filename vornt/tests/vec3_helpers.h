// Vectors for the engine's tests: made from three floats, their dot product, compared within a tolerance.
#pragma once

#include "vornt/base/vecmath.h"

#include <gtest/gtest.h>

inline Vec3_t V3(float x, float y, float z)
{
    return {{x, y, z}};
}

inline float Dot(const Vec3_t& a, const Vec3_t& b)
{
    return a.p[0] * b.p[0] + a.p[1] * b.p[1] + a.p[2] * b.p[2];
}

inline void ExpectNear(const Vec3_t& want, const Vec3_t& got, float tol)
{
    for (int i = 0; i < 3; i++)
        EXPECT_NEAR(want.p[i], got.p[i], tol) << "component " << i;
}
