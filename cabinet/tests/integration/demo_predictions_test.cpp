// Tests the computer drivers' prediction data of the demo archive's trucks against drives of the trucks.
//
// The computer drivers' prediction data of the sixteen trucks in the demo archive: each truck's object,
// loaded as the computer drivers load it, has the layout they read and makes the truck able to be a computer
// driver; and it says where the truck goes: driven again with the truck rig from a standing start, at a set's
// speed (under the catch-up boost where the description drives the set so) with a setting's steering, the
// truck stands where the samples say at the times they say.
#include "gamecore/physics/physics.h"
#include "cabinet/tests/integration/demo_plane_fixture.h"
#include "testsupport/truckwheels.h"
#include "gamecore/track/trucks.h"
#include "testsupport/buildpaths.h"
#include "testsupport/temproot.h"
#include "tools/r2build.h"
#include "tools/truckgen.h"
#include "tools/truckrig.h"
#include "vornt/engine3d/glcount.h"
#include "vornt/base/obsys.h"
#include "vornt/base/r2file.h"
#include "vornt/engine3d/world.h"
#include "vornt/engine3d/worldob.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
// A truck's prediction data as the computer drivers read it: four header words, then the samples.
struct Xvd
{
    int32_t step = 0, settings = 0, speeds = 0, spare = -1;
    std::vector<truckgen::PredictionSample> samples;

    int PerRun() const
    {
        return 180 / step;
    }
    const truckgen::PredictionSample* Run(int set, int setting) const
    {
        return samples.data() + (size_t)((set * settings + setting) * PerRun());
    }
    // The set's speed as the computer drivers take it: its first sample's distance over its time.
    float Speed(int set) const
    {
        const truckgen::PredictionSample& s = *Run(set, 0);
        return std::hypot(s.x, s.z) / s.t * 30.0f;
    }
};

// The truck's prediction data object, "XVD" and its model's name from the fourth character, loaded by the
// object loader; false when it is missing or its size does not fit its header.
bool LoadXvd(int truck, Xvd* out)
{
    const std::string name = std::string("XVD") + (Trucks_aInfo[truck].pszTruckObName + 3);
    const unsigned size = obsys_GetObjectSize(name.c_str());
    const unsigned mark = obsys_StartFrame();
    const unsigned char* data = (const unsigned char*)obsys_Load(name.c_str());
    bool ok = data && size >= 16;
    if (ok)
    {
        memcpy(&out->step, data, 16);
        ok = out->step > 0 && out->step <= 180 && 180 % out->step == 0 && out->settings > 0 &&
             out->speeds > 0 && size == 16u + (unsigned)(out->speeds * out->settings * out->PerRun()) * 12u;
    }
    if (ok)
    {
        out->samples.resize((size - 16) / 12);
        memcpy(out->samples.data(), data + 16, size - 16);
    }
    obsys_ReleaseFrame(mark);
    return ok;
}

// The speeds the description drives the sets at, and the speed from which they are driven under the catch-up
// boost (0: none).
struct XvdPlan
{
    std::vector<double> speeds;
    double boost = 0;
};

XvdPlan ReadXvdPlan()
{
    XvdPlan plan;
    for (const r2gen::Entry& e : r2gen::ReadDescription(buildpaths_Source("tools/data/pz3.r2d")))
        if (e.kind() == "predictions")
        {
            r2gen::Params params(e.head, 2);
            plan.speeds = params.numbers("speeds");
            plan.boost = params.number("boost", 0);
        }
    return plan;
}

class DemoPredictions : public DemoPlane
{
  protected:
    // One frame of the cruise driver.
    void Cruise(float speed, float wheel)
    {
        truckrig_Cruise(&rig, speed, wheel);
        glcount_Advance(1, 0);
        truckrig_Frame(&rig);
    }
    // Drives the truck as its samples of a set and setting were taken, from a standing start; checks each
    // sample's place against where the truck stands in its starting frame at the sample's time.
    void ExpectDrivenAsSampled(int truck, const Xvd& xvd, int set, int setting)
    {
        SCOPED_TRACE(testing::Message()
                     << Trucks_aInfo[truck].pszTruckName << ", speed set " << set << ", setting " << setting);
        Mesh3d_t* model = nullptr;
        TruckWheelInfo_t wheels;
        ASSERT_NO_FATAL_FAILURE(LoadTruck(truck, &model, &wheels));
        truckgen::GameRounding rounding;
        truckrig_Stop(&rig);
        const Vec3_t at = {{0, 10, 0}};
        ASSERT_EQ(1, truckrig_StartModel(&rig, model, truck, &at, 0, &wheels));
        for (int i = 0; i < 20; i++)
        {
            glcount_Advance(1, 0);
            truckrig_Frame(&rig);
        }
        truckrig_Release(&rig);
        const XvdPlan plan = ReadXvdPlan();
        ASSERT_EQ((size_t)xvd.speeds, plan.speeds.size());
        rig.fBoost = plan.boost > 0 && plan.speeds[(size_t)set] >= plan.boost ? 1.0f : 0.0f;
        // The speed the set was driven at; its samples' own reading falls a little short of it.
        const float speed = (float)plan.speeds[(size_t)set];
        ASSERT_NEAR(speed, xvd.Speed(set), 0.08f * speed);
        for (int i = 0; i < 900 && (i < 240 || std::fabs(rig.Car.fSpeed - speed) > 0.01f * speed); i++)
            Cruise(speed, 0);
        ASSERT_NEAR(speed, rig.Car.fSpeed, 0.05f * speed) << "on speed going straight";

        const Vec3_t origin = rig.Ob.Orient.Pos;
        const Vec3_t& v = rig.Car.Body.LinearVelocity_WS;
        const float n = std::hypot(v.p[0], v.p[2]), fx = v.p[0] / n, fz = v.p[2] / n;
        const truckgen::PredictionSample* s = xvd.Run(set, setting);
        int frame = 0;
        for (int k = 0; k < xvd.PerRun(); k++)
        {
            while ((float)frame < s[k].t)
                Cruise(speed, (float)(setting + 1) / (float)xvd.settings), frame++;
            const float dx = rig.Ob.Orient.Pos.p[0] - origin.p[0], dz = rig.Ob.Orient.Pos.p[2] - origin.p[2];
            const float x = dx * fz - dz * fx, z = dx * fx + dz * fz;
            // Within a frame's way, and a tenth of the way from the start for what a standing start changes.
            const float within = speed / 30.0f + 0.1f * std::hypot(s[k].x, s[k].z);
            EXPECT_LT(std::hypot(x - s[k].x, z - s[k].z), within)
                << "sample " << k << " at " << s[k].x << ", " << s[k].z << " frame " << s[k].t << "; driven "
                << x << ", " << z;
        }
    }
};

TEST_F(DemoPredictions, EveryTruckHasItsDataAndMayBeAComputerDriver)
{
    trucks_Reset();
    for (int t = 0; t < TRUCKS_NUM_TRUCKS; t++)
    {
        SCOPED_TRACE(Trucks_aInfo[t].pszTruckName);
        EXPECT_EQ(1, Trucks_aInfo[t].bCanBeAI);
        Xvd xvd;
        ASSERT_TRUE(LoadXvd(t, &xvd));
        EXPECT_EQ(0, xvd.spare);
        EXPECT_GE(xvd.speeds, 2) << "the computer drivers blend two speed sets";
        for (int set = 0; set < xvd.speeds; set++)
        {
            // The sets run faster one after the other, above the computer drivers' least speed.
            EXPECT_GT(xvd.Speed(set), set ? xvd.Speed(set - 1) : 45.0f) << "set " << set;
            for (int k = 0; k < xvd.settings; k++)
            {
                const truckgen::PredictionSample* s = xvd.Run(set, k);
                for (int i = 0; i < xvd.PerRun(); i++)
                {
                    EXPECT_TRUE(std::isfinite(s[i].x) && std::isfinite(s[i].z) && std::isfinite(s[i].t));
                    EXPECT_GT(s[i].x, 0.0f) << "set " << set << " setting " << k << " sample " << i;
                    EXPECT_GT(s[i].t, i ? s[i - 1].t : 0.0f)
                        << "set " << set << " setting " << k << " sample " << i;
                }
            }
        }
    }
}

TEST_F(DemoPredictions, EveryTruckGoesWhereItsHardestTurnSays)
{
    for (int t = 0; t < TRUCKS_NUM_TRUCKS; t++)
    {
        Xvd xvd;
        ASSERT_TRUE(LoadXvd(t, &xvd));
        ExpectDrivenAsSampled(t, xvd, 0, xvd.settings - 1);
    }
}

TEST_F(DemoPredictions, TheFirstTruckGoesWhereEachOfItsTurnsSays)
{
    Xvd xvd;
    ASSERT_TRUE(LoadXvd(0, &xvd));
    for (int set = 0; set < xvd.speeds; set++)
        for (int k = 0; k < xvd.settings; k++)
            ExpectDrivenAsSampled(0, xvd, set, k);
}
} // namespace
