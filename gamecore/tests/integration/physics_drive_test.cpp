// probe
#include "gamecore/surface.h"
#include "testsupport/truckrig.h"
#include "testsupport/worldframe.h"
#include "vornt/glcount.h"

#include <gtest/gtest.h>
#include <cstdio>
#include <memory>

namespace
{
TEST(DriveProbe, Run)
{
    for (int track = 0; track < 2; track++)
    {
        worldgen::World w;
        if (track == 0)
        {
            w.loop = false;
            w.sectors = 40;
            w.length = 400;
            w.width = 200;
        }
        else
            w = worldframe::FirstTrack();
        auto scene = std::make_unique<worldframe::Scene>(w);
        ASSERT_EQ(1, physdata_ModuleInit());
        surface_Reset();
        physics_InitWheelSurfaceTypeInfo();
        Surface_t* dirt = surface_GetSurface(0);
        dirt->fPeakFriction = 1.0f;
        dirt->fSlipFriction = 0.85f;
        dirt->fResistance = 0.02f;
        truckrig_RegisterPaths(scene->block);
        glcount_SetTargetFrameRate(2);
        const WorldStart_t& s = scene->block->aStart[1];
        Vec3_t pos = {{s.Pos.p[0], 10.0f, s.Pos.p[2]}};
        static TruckRig_t rig;
        ASSERT_EQ(1, truckrig_Start(&rig, 4, &pos, (int)s.nYaw, &Truckrig_kWheels));
        for (int f = 0; f < 600; f++)
        {
            if (f == 30)
                truckrig_Release(&rig);
            truckrig_SteerToGuide(&rig, 80.0f, track == 0 ? 3 : 1);
            glcount_Advance(1, 0);
            truckrig_Frame(&rig);
            const PhysicsCar_t& c = rig.Car;
            if (f % 20 == 0)
                printf("%d f%d pos %.1f %.1f %.1f v %.1f %.1f %.1f spd %.1f gear %d rpm %.2f c%x/%x shock %.2f lane %.2f up %.3f steer %.2f air %d\n", track, f,
                       rig.Ob.Orient.Pos.p[0], rig.Ob.Orient.Pos.p[1], rig.Ob.Orient.Pos.p[2], c.Body.LinearVelocity_WS.p[0],
                       c.Body.LinearVelocity_WS.p[1], c.Body.LinearVelocity_WS.p[2], c.fSpeed, rig.Controls.nGear, c.fRpm,
                       c.nContact, c.nContact2, c.aTire[0].fShock, c.fLane, rig.Ob.Orient.Rot.m[1][1], rig.Controls.fWheel, c.nAirSteps);
        }
        truckrig_Stop(&rig);
        paths_Reset();
    }
}
} // namespace
