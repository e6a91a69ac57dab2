// Tests that the weather and the storm leave a truck's simulation unchanged.
//
// The weather and the storm are for the eyes only: a truck driven round the generated loop with the storm at
// its height, rain, debris and wind running every frame, ends in the same state, bit for bit, as the same
// drive without them.
#include "gamecore/track/tvision.h"
#include "testsupport/lowtest.h"
#include "gamecore/track/weather.h"
#include "testsupport/truckrig.h"
#include "testsupport/worldframe.h"
#include "vornt/base/xfm.h"
#include "vornt/engine3d/glcount.h"
#include "vornt/engine3d/paths.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace
{
float _NoOffset(void)
{
    return 0.0f;
}

class WeatherLockstep : public LowTest
{
  protected:
    void SetUp() override
    {
        scene = std::make_unique<worldframe::Scene>(truckrig_DriveLoop());
        truckrig_PrepareWorld(scene->block);
        Tvision_pfnRandomSigned = _NoOffset;
    }
    void TearDown() override
    {
        Tvision_pfnRandomSigned = xmath_RandomSignedFloat;
        truckrig_Stop(&rig);
        paths_Reset();
        scene.reset();
    }
    // Drives the truck from start 1 for the frames, with the storm's weather worked each frame or not; its
    // state at the end.
    TruckRigState_t Drive(bool storm, int frames)
    {
        truckrig_Stop(&rig);
        glcount_Set(10);
        xmath_sync_Seed(1234);
        const WorldStart_t& s = scene->block->aStart[1];
        Vec3_t pos = {{s.Pos.p[0], 10.0f, s.Pos.p[2]}};
        EXPECT_EQ(1, truckrig_Start(&rig, 4, &pos, (int)s.nYaw, &Truckrig_kWheels));
        weather_ModuleInit();
        tvision_Reset();
        for (int i = 0; storm && i < 70 * 30; i++)
            tvision_Work(); // to the storm's height
        truckrig_Release(&rig);
        for (int i = 0; i < frames; i++)
        {
            scene->Look(rig.Ob.Orient.Pos,
                        Vec3_t{{rig.Ob.Orient.Pos.p[0], 0.0f, rig.Ob.Orient.Pos.p[2] + 100.0f}});
            xfm_InitStack(&scene->cam);
            if (storm)
            {
                tvision_Work();
                weather_Work();
            }
            truckrig_SteerToGuide(&rig, 100.0f, 3);
            glcount_Advance(1, 0);
            truckrig_Frame(&rig);
        }
        TruckRigState_t state;
        memset(&state, 0, sizeof state);
        truckrig_Save(&rig, &state);
        return state;
    }
    std::unique_ptr<worldframe::Scene> scene;
    TruckRig_t rig{};
};

TEST_F(WeatherLockstep, TheStormChangesNothingOfTheTrucksPhysics)
{
    const TruckRigState_t calm = Drive(false, 150);
    const TruckRigState_t storm = Drive(true, 150);
    EXPECT_GT(weather_GetRainCount(), 100); // the storm was raining
    EXPECT_GT(Weather_Levels.fRain, 0.6f);  // event 7 raising it toward 1
    EXPECT_EQ(0, memcmp(&calm.Car, &storm.Car, sizeof calm.Car));
    EXPECT_EQ(0, memcmp(&calm.Orient, &storm.Orient, sizeof calm.Orient));
}
} // namespace
