// Tests that the track generator's pace hints are paces the demo archive's trucks can keep.
//
// The pace the track generator's hints ask of the computer drivers, against the demo archive's trucks driven
// with the truck rig on a flat plane as a computer driver drives them (no brake, the hint's throttle): held
// on a bend's hint a truck settles no faster than the bend's pace, and lifting to it from speed it gets there
// within the road the hints give it.
#include "cabinet/tests/integration/demo_plane_fixture.h"
#include "gamecore/physics/physics.h"
#include "gamecore/race/carai.h"
#include "gamecore/track/trucks.h"
#include "testsupport/buildpaths.h"
#include "testsupport/temproot.h"
#include "testsupport/truckwheels.h"
#include "tools/trackgen.h"
#include "tools/truckrig.h"
#include "vornt/base/obsys.h"
#include "vornt/base/r2file.h"
#include "vornt/engine3d/glcount.h"
#include "vornt/engine3d/world.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <vector>

namespace
{
constexpr float PcFrom = 500.0f;                  // ft/s: the speed the trucks lift from
constexpr float PcPaces[] = {260, 300, 350, 450}; // ft/s: bends' paces, from about the slowest a hint holds
constexpr int PcSettleFrames = 600;               // frames on a hint to settle at its speed

class DemoPace : public DemoPlane
{
  protected:
    // The truck on its own model, released and run straight up to speed by the cruise driver.
    void StartAt(int truck, float speed)
    {
        Mesh3d_t* model = nullptr;
        TruckWheelInfo_t wheels;
        ASSERT_NO_FATAL_FAILURE(LoadTruck(truck, &model, &wheels));
        truckrig_Stop(&rig);
        const Vec3_t at = {{0, 10, -0.9f * kPlaneHalf}};
        ASSERT_EQ(1, truckrig_StartModel(&rig, model, truck, &at, 0, &wheels));
        for (int i = 0; i < 20; i++)
            Frame();
        truckrig_Release(&rig);
        for (int i = 0; i < 900 && rig.Car.fSpeed < speed; i++)
        {
            truckrig_Cruise(&rig, speed, 0.0f);
            Frame();
        }
        ASSERT_GE(rig.Car.fSpeed, 0.97f * speed) << Trucks_aInfo[truck].pszTruckName << " reaches the speed";
    }
    void Frame()
    {
        glcount_Advance(1, 0);
        truckrig_Frame(&rig);
    }
    // One frame driven straight on a sector's hint word as a computer driver drives: the hint's throttle for
    // the speed, no brake, the gear for the speed. Returns the feet covered.
    float OnHint(uint32_t hint)
    {
        float lane, slip, throttle;
        carai_DecodeHints(hint, rig.Car.fSpeed, &lane, &slip, &throttle);
        RacerControls_t* c = &rig.Controls;
        c->nLastGear = c->nGear;
        c->nGear = (int16_t)truckrig_Gear(&rig.Car, c->nGear, 4);
        c->fThrottle = throttle;
        c->fBrake = 0.0f;
        c->fWheel = 0.0f;
        const Vec3_t before = rig.Ob.Orient.Pos;
        Frame();
        return std::hypot(rig.Ob.Orient.Pos.p[0] - before.p[0], rig.Ob.Orient.Pos.p[2] - before.p[2]);
    }
};

TEST_F(DemoPace, EveryTruckSlowsToABendsPaceWithinTheRoadTheHintsGiveIt)
{
    trucks_Reset();
    for (int t = 0; t < TRUCKS_NUM_TRUCKS; t++)
    {
        SCOPED_TRACE(Trucks_aInfo[t].pszTruckName);
        StartAt(t, PcFrom);
        if (HasFatalFailure())
            return;
        TruckRigState_t start;
        truckrig_Save(&rig, &start);
        const float from = rig.Car.fSpeed;
        for (float pace : PcPaces)
        {
            SCOPED_TRACE(testing::Message() << "pace " << pace << " ft/s");
            truckrig_Restore(&rig, &start);
            const uint32_t hint = (uint32_t)trackgen::PaceThrottle(pace) << CARAI_HINT_THROTTLE_SHIFT;
            // The road the hints slow a truck over: from PcFrom down to the pace at the lift-off rate
            // assumed.
            const float reach = (from * from - pace * pace) / (2 * trackgen::kLiftDecel);
            float covered = 0, down = -1;
            for (int i = 0; i < PcSettleFrames; i++)
            {
                covered += OnHint(hint);
                if (down < 0 && rig.Car.fSpeed <= 1.05f * pace)
                    down = covered;
            }
            printf("%-16s from %3.0f to pace %3.0f: hint %2u, settles at %3.0f ft/s, down after %5.0f ft "
                   "(hints give %4.0f ft)\n",
                   Trucks_aInfo[t].pszTruckName, from, pace, (unsigned)trackgen::PaceThrottle(pace),
                   rig.Car.fSpeed, down, reach);
            EXPECT_LE(rig.Car.fSpeed, 1.05f * pace) << "settles at the pace";
            EXPECT_GE(down, 0.0f) << "gets down to the pace";
            EXPECT_LE(down, reach) << "gets there within the hints' road";
        }
    }
}
} // namespace
