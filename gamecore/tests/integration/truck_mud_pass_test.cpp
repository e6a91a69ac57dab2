// Tests of the truck's mud pass on a truck muddy on top only.
//
// The truck's mud pass on a truck muddy on top and clean below: its picture is the one drawn when the pass
// sends every triangle, the clean ones too (their alpha is 0 at every pixel, which the pass's alpha test
// keeps out).
#include "gamecore/track/tranim.h"
#include "platform/glide/glidesim.h"
#include "testsupport/lowtest.h"
#include "testsupport/truckscene.h"
#include "testsupport/worldframe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace
{
class TruckMudPass : public LowTest
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(scene.Ready());
    }
    void TearDown() override
    {
        glidesim_SetTrace(0);
        glidesim_ClearTrace();
    }
    // One frame: its picture, and the triangles sent to the board for it.
    std::vector<uint16_t> Draw(int* triangles)
    {
        glidesim_ClearTrace();
        glidesim_SetTrace(1);
        scene.Frame();
        glidesim_SetTrace(0);
        *triangles = glidesim_TraceCount("grDrawTriangle");
        return worldframe::Scene::Picture();
    }
    truckscene::Scene scene{0};
};

// The pass leaves out the triangles with no mud at any corner. Drawn again with every triangle sent (each
// corner without mud at a level whose alpha the pass's test keeps out at every pixel, as it keeps out 0), the
// picture is the same to the pixel; and the mud shows: the truck drawn clean is another picture.
TEST_F(TruckMudPass, ATruckMudOnTopAndCleanBelowShowsAsWhenEveryTriangleWasSent)
{
    truckscene::Truck* t = scene.AddTruck(0, 4);
    ASSERT_TRUE(t);
    // Mud thrown down from above the hood, seen from ahead, aside and above.
    const Mesh3dBound_t& body = t->ob.pMesh->Bound;
    const Vec3_t above = {{body.BoundCenter.p[0], body.BoundCenter.p[1] + body.fBoundRadius,
                           body.BoundCenter.p[2]}},
                 down = {{0, -2 * body.fBoundRadius, 0}};
    tranim_DirtApply(&t->ob, t->anim, 2.0f, &above, &down, 1.5f, 0.0f);
    ASSERT_TRUE(t->anim->pMudData && t->anim->pMudLevels);
    const uint32_t n = t->ob.pMesh->nTriCount;
    float* levels = t->anim->pMudLevels;
    std::vector<uint32_t> clean;
    for (uint32_t i = 0; i < n; i++)
        if (levels[3 * i] == 0.0f && levels[3 * i + 1] == 0.0f && levels[3 * i + 2] == 0.0f)
            clean.push_back(i);
    EXPECT_GT(n - clean.size(), 20u) << "muddy triangles";
    EXPECT_GT(clean.size(), 20u) << "clean triangles";
    Vec3_t eye, target;
    const Vec3_t from = {{6, 16, 34}}, at = {{4, 0, -22}};
    orient_TransformModelPointToWorldspace(&eye, &from, &t->ob.Orient);
    orient_TransformModelPointToWorldspace(&target, &at, &t->ob.Orient);
    scene.Look(eye, target);

    int sent = 0, everySent = 0, unmuddied = 0;
    const std::vector<uint16_t> picture = Draw(&sent);
    // Every corner without mud at a level of 1/256, an alpha far below 1, so the pass sends every triangle
    // and its test keeps out every pixel the mud does not reach.
    for (uint32_t i = 0; i < 3 * n; i++)
        levels[i] = levels[i] == 0.0f ? 1.0f / 256.0f : levels[i];
    const std::vector<uint16_t> everyTriangle = Draw(&everySent);
    EXPECT_GT(everySent - sent, 20) << "clean triangles in view left out of the pass";
    ASSERT_EQ(everyTriangle.size(), picture.size());
    int differ = 0;
    for (size_t i = 0; i < picture.size(); i++)
        differ += picture[i] != everyTriangle[i];
    EXPECT_EQ(0, differ) << "pixels that differ from the picture drawn with every mud triangle sent";
    std::fill(levels, levels + 3 * n, 0.0f);
    const std::vector<uint16_t> noMud = Draw(&unmuddied);
    int mud = 0;
    for (size_t i = 0; i < picture.size(); i++)
        mud += picture[i] != noMud[i];
    EXPECT_GT(mud, 500) << "pixels the mud changes";
}
} // namespace
