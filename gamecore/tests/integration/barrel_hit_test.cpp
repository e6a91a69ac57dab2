// Tests of a truck hitting a loose barrel on a generated track.
//
// A truck hitting the loose barrel of a generated track of the demo archive: the truck response's impulse
// sends it off, it tumbles, and the world collision pass keeps it on or above the road's floor until it
// settles.
#include "gamecore/framework/racer.h"
#include "gamecore/physics/physcoll.h"
#include "gamecore/physics/physdata.h"
#include "gamecore/physics/physics.h"
#include "gamecore/tests/integration/truck_into_object_fixture.h"
#include "gamecore/tests/track_fixture.h"
#include "gamecore/track/gamecoll.h"
#include "gamecore/track/obstruct.h"
#include "testsupport/buildpaths.h"
#include "testsupport/truckrig.h"
#include "vornt/base/linklist.h"
#include "vornt/base/sysmem.h"
#include "vornt/engine3d/glcount.h"
#include "vornt/engine3d/syscoll.h"
#include "vornt/engine3d/worldcoll.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr int kBarrelTruck = 4;
constexpr float kBarrelHitSpeed = 70.0f; // ft/s
constexpr int kBarrelFrames = 150;

WorldOb_t* FindBarrel()
{
    for (WorldOb_t* ob : WorldObsOfKind(4))
        if (ob->pUserObject && ((const ObstructData_t*)ob->pUserObject)->pPhys == &Obstruct_aPhysData[3])
            return ob;
    return nullptr;
}

using BarrelHit = TrackObjectsAtLaunch;

TEST_F(BarrelHit, ABarrelATruckHitsTumblesAndStaysOnOrAboveTheFloor)
{
    WorldOb_t* barrel = FindBarrel();
    ASSERT_NE(nullptr, barrel);
    ASSERT_TRUE(barrel->pMotion && barrel->pWorldColl);
    const Vec3_t placed = barrel->Orient.Pos;

    // The truck 14 ft from the barrel on the side of the lap line's start, driven at it, with a human racer's
    // collision records; the contact on the barrel's side toward the truck, as high as its bound's radius.
    TruckIntoObject hit;
    ASSERT_TRUE(hit.Start(kBarrelTruck, barrel, kBarrelHitSpeed));
    const float dx = hit.dx, dz = hit.dz;
    hit.Hit(barrel, 1.0f);
    const Vec3_t& v = barrel->pMotion->LinearVelocity_WS;
    EXPECT_LT(v.p[0] * dx + v.p[2] * dz, -10.0f) << "sent away from the truck";
    truckrig_Stop(&hit.truck);

    // The turn from its placed pose: cos of the angle = (trace(R0^T R) - 1) / 2.
    const Mtx3_t R0 = barrel->Orient.Rot;
    auto turned = [&]
    {
        float trace = 0.0f;
        for (int i = 0; i < 3; i++)
            for (int j = 0; j < 3; j++)
                trace += R0.m[i][j] * barrel->Orient.Rot.m[i][j];
        return std::acos(std::fmax(-1.0f, std::fmin(1.0f, (trace - 1.0f) / 2.0f)));
    };
    // The bottom of its collision sphere: on the floor where it was placed.
    ASSERT_TRUE(barrel->pMesh->pCollSphereList && barrel->pMesh->pCollSphereList->nCollSphereArrayCount);
    const CollSphere_t& sphere = barrel->pMesh->pCollSphereList->pCollSphereArray[0];
    auto bottom = [&]
    {
        Vec3_t c;
        orient_TransformModelPointToWorldspace(&c, &sphere.Center, &barrel->Orient);
        return c.p[1] - sphere.fRadius * barrel->fScale;
    };
    const float floorY = bottom();
    float lowest = floorY, most = 0.0f, farthest = 0.0f;
    for (int f = 0; f < kBarrelFrames; f++)
    {
        Gameloop_nFrameCounter++;
        glcount_Advance(1, 0);
        worldob_CallAllWorkFcns(1);
        worldcoll_Work();
        lowest = std::fmin(lowest, bottom());
        most = std::fmax(most, turned());
        const float mx = barrel->Orient.Pos.p[0] - placed.p[0], mz = barrel->Orient.Pos.p[2] - placed.p[2];
        farthest = std::fmax(farthest, std::sqrt(mx * mx + mz * mz));
    }
    EXPECT_GT(farthest, 3.0f) << "it went";
    EXPECT_GT(most, 1.0f) << "it tumbled";
    // A landing frame sinks it a little before the terrain's push takes it out again; it never goes through.
    EXPECT_GE(lowest, floorY - 0.5f) << "never half a foot into the floor";
    EXPECT_NEAR(floorY, bottom(), 0.1f) << "back on the floor at the end";
}
} // namespace
