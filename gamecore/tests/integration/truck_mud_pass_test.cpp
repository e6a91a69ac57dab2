// The truck's mud pass on a truck muddy on top and clean below: its picture is the one drawn when the pass
// sent every triangle, the clean ones too (their alpha is 0 at every pixel, which the pass's alpha test
// keeps out).
#include "gamecore/track/tranim.h"
#include "testsupport/lowtest.h"
#include "testsupport/truckscene.h"
#include "testsupport/worldframe.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace
{
// A checksum of the shown picture.
uint32_t TmPictureSum()
{
    uint32_t h = 2166136261u;
    for (uint16_t p : worldframe::Scene::Picture())
        h = (h ^ p) * 16777619u;
    return h;
}

class TruckMudPass : public LowTest
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(scene.Ready());
    }
    truckscene::Scene scene{0};
};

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
    int muddy = 0, clean = 0;
    for (uint32_t i = 0; i < t->ob.pMesh->nTriCount; i++)
    {
        const float* level = &t->anim->pMudLevels[3 * i];
        (level[0] != 0.0f || level[1] != 0.0f || level[2] != 0.0f ? muddy : clean)++;
    }
    EXPECT_GT(muddy, 20);
    EXPECT_GT(clean, 20);
    Vec3_t eye, target;
    const Vec3_t from = {{6, 16, 34}}, at = {{4, 0, -22}};
    orient_TransformModelPointToWorldspace(&eye, &from, &t->ob.Orient);
    orient_TransformModelPointToWorldspace(&target, &at, &t->ob.Orient);
    scene.Look(eye, target);
    scene.Frame();
    EXPECT_EQ(0x5F672B90u, TmPictureSum()) << "the picture drawn with every mud triangle sent";
}
} // namespace
