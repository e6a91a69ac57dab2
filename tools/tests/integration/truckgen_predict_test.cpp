// Tests the computer drivers' prediction data as the truck generator drives and writes it.
//
// The computer drivers' prediction data as the truck generator drives it: a truck's turns on the plane (each
// setting turns it half round toward the side it steers to, the harder the sooner, at the speed of its set,
// the same samples every time) and what stops a drive; and the builder's entry, which sets each truck up
// from the archive's tuning records, models, animation data and default surfaces, shares the drive of trucks
// that are the same, and refuses what it cannot drive.
#include "testsupport/buildpaths.h"
#include "tools/r2build.h"
#include "tools/tests/plane_fixture.h"
#include "tools/truckgen.h"

#include <cfenv>
#include <cmath>
#include <cstring>
#include <string>

namespace
{
using TruckgenDrive = PlaneTest;

// The samples of one speed set and setting of p.
const truckgen::PredictionSample* XvdRun(const truckgen::Prediction& p, int set, int setting)
{
    return p.samples.data() + (size_t)((set * p.settings + setting) * (180 / p.step));
}

TEST_F(TruckgenDrive, EachSettingTurnsHalfRoundTowardItsSideTheHarderTheSoonerAtItsSpeed)
{
    Place();
    truckgen::PredictionPlan plan;
    plan.step = 10, plan.settings = 3, plan.speeds = {200, 400};
    const truckgen::Prediction p = truckgen::DrivePrediction(&rig, plan, 0.9f * kHalf);
    EXPECT_EQ(FE_TONEAREST, fegetround()) << "the caller's rounding is back";
    ASSERT_EQ(10, p.step);
    ASSERT_EQ(3, p.settings);
    ASSERT_EQ(2, p.speeds);
    ASSERT_EQ(2u * 3u * 18u, p.samples.size());
    for (int set = 0; set < 2; set++)
    {
        float quarter[3]; // frames to the 90-degree sample per setting
        for (int k = 0; k < 3; k++)
        {
            SCOPED_TRACE(testing::Message() << "speed " << plan.speeds[(size_t)set] << ", setting " << k);
            const truckgen::PredictionSample* s = XvdRun(p, set, k);
            // The set's speed as the computer drivers take it, the first sample's distance over its time,
            // falls a little short of the body's speed held: turning, the body gives up some of each step's
            // way.
            EXPECT_NEAR(plan.speeds[(size_t)set], std::hypot(s[0].x, s[0].z) / s[0].t * 30,
                        0.08f * plan.speeds[(size_t)set]);
            for (int i = 0; i < 18; i++)
            {
                EXPECT_GT(s[i].x, 0.0f) << "sample " << i << " lies to the right";
                if (i > 0)
                {
                    EXPECT_GT(s[i].t, s[i - 1].t) << "sample " << i;
                }
            }
            EXPECT_GT(s[8].z, 0.5f * s[8].x) << "a quarter round lies ahead and to the side";
            EXPECT_GT(s[17].x, s[8].x) << "half round lies beyond a quarter round";
            quarter[k] = s[8].t;
        }
        EXPECT_GT(quarter[0], quarter[1]);
        EXPECT_GT(quarter[1], quarter[2]);
    }
    // The hardest setting turns wider at the higher speed.
    EXPECT_LT(std::hypot(XvdRun(p, 0, 2)[8].x, XvdRun(p, 0, 2)[8].z),
              std::hypot(XvdRun(p, 1, 2)[8].x, XvdRun(p, 1, 2)[8].z));
}

TEST_F(TruckgenDrive, TheSameTruckDrivenAgainGivesTheSameSamplesBitForBit)
{
    truckgen::PredictionPlan plan;
    plan.step = 30, plan.settings = 2, plan.speeds = {250};
    std::vector<truckgen::PredictionSample> first;
    for (int pass = 0; pass < 2; pass++)
    {
        glcount_Set(10);
        Place();
        const truckgen::Prediction p = truckgen::DrivePrediction(&rig, plan, 0.9f * kHalf);
        ASSERT_EQ(12u, p.samples.size());
        if (pass == 0)
            first = p.samples;
        else
            EXPECT_EQ(0, memcmp(first.data(), p.samples.data(), first.size() * sizeof first[0]));
    }
}

TEST_F(TruckgenDrive, ADriveThatCannotBeDoneSaysWhy)
{
    const struct
    {
        float speed, reach;
        const char* pszWhy;
    } kCases[] = {{900, 0.9f * kHalf, "the truck does not reach 900 ft/s"},
                  {300, 400, "the truck left the plane"}};
    for (const auto& c : kCases)
    {
        Place();
        truckgen::PredictionPlan plan;
        plan.step = 90, plan.settings = 1, plan.speeds = {c.speed};
        try
        {
            truckgen::DrivePrediction(&rig, plan, c.reach);
            ADD_FAILURE() << c.pszWhy;
        }
        catch (const std::runtime_error& x)
        {
            EXPECT_STREQ(c.pszWhy, x.what());
        }
        EXPECT_EQ(FE_TONEAREST, fegetround());
    }
}

TEST_F(TruckgenDrive, ASpeedAboveTheTrucksOwnTopIsDrivenUnderTheCatchUpBoostFromItsSetOn)
{
    // The trucks' own top speeds are below 610 ft/s; the full boost adds 150 mph.
    truckgen::PredictionPlan plan;
    plan.step = 30, plan.settings = 1, plan.speeds = {300, 700};
    Place();
    EXPECT_THROW(truckgen::DrivePrediction(&rig, plan, 0.9f * kHalf), std::runtime_error) << "no boost";
    std::vector<truckgen::PredictionSample> runs[2];
    const float boosts[2] = {700.0f, 300.0f};
    for (int b = 0; b < 2; b++)
    {
        SCOPED_TRACE(testing::Message() << "boost from " << boosts[b]);
        Place();
        plan.boost = boosts[b];
        const truckgen::Prediction p = truckgen::DrivePrediction(&rig, plan, 0.9f * kHalf);
        EXPECT_EQ(0.0f, rig.fBoost) << "the rig is left without it";
        ASSERT_EQ(12u, p.samples.size());
        for (int set = 0; set < 2; set++)
        {
            const truckgen::PredictionSample* s = XvdRun(p, set, 0);
            EXPECT_NEAR(plan.speeds[(size_t)set], std::hypot(s[0].x, s[0].z) / s[0].t * 30,
                        0.08f * plan.speeds[(size_t)set]);
        }
        runs[b] = p.samples;
    }
    // The 300 ft/s set is driven without the boost when it starts at 700, and turns otherwise under it.
    EXPECT_NE(0, memcmp(&runs[0][0], &runs[1][0], 6 * sizeof runs[0][0]));
}

// A description of the first truck of the table (its tuning record on the shared base with a field of its
// own), the default surfaces' packed dirt and more after it, read beside the demo archive's description.
std::string XvdDescription(const std::string& tuning, const std::string& more)
{
    const std::string wheels = "    wheel 0 -5.2 -3 8.5 radius=2.5 width=2.2 up=1.25 down=1.5\n"
                               "    wheel 1 5.2 -3 8.5 radius=2.5 width=2.2 up=1.25 down=1.5\n"
                               "    wheel 2 5.2 -3 -7 radius=2.6 width=2.4 up=1.25 down=1.5\n"
                               "    wheel 3 -5.2 -3 -7 radius=2.6 width=2.4 up=1.25 down=1.5\n";
    return "truckphys DVPRUMBLRP0 base=trucktuning.fields\n    " + tuning + "\n" +
           "truck RUMBLR id=H flame=RUM tire=TVVTIRMONB0 paint=D8C020/303030\n" + wheels +
           "truck TITANA id=B flame=TNA tire=TVVTIRMONB0 paint=B09060/603C20\n" + wheels +
           "truck TITANB id=V flame=TNB tire=TVVTIRMONB0 paint=E0C000/181818\n" + wheels +
           "tagged D_TSURFACE0\n    record\n    PEAK_FRICTION float 1\n    SLIP_FRICTION float 0.85\n"
           "    RESISTANCE float 0.02\n" +
           more;
}

r2gen::Archive XvdBuild(const std::string& text)
{
    r2gen::Archive a;
    r2gen::SideFiles files;
    r2gen::BuildEntries(r2gen::ParseDescription(text, "t.r2d", buildpaths_Source("tools/data")), a, files);
    return a;
}

TEST(TruckgenPredictions, EachTruckGetsItsDataDrivenOnItsOwnTuning)
{
    const std::string entry = "predictions XVD step=30 settings=2 speeds=200,400\n    GVVRUMBLRP0\n";
    r2gen::Archive a = XvdBuild(XvdDescription("HIGH_TURN_RAD 190", entry));
    const r2gen::Object* o = a.find("XVDRUMBLRP0");
    ASSERT_TRUE(o);
    ASSERT_EQ(16u + 2u * 2u * 6u * 12u, o->data.size());
    uint32_t header[4];
    memcpy(header, o->data.data(), sizeof header);
    EXPECT_EQ(30u, header[0]);
    EXPECT_EQ(2u, header[1]);
    EXPECT_EQ(2u, header[2]);
    EXPECT_EQ(0u, header[3]);
    EXPECT_FALSE(a.find("XVDTITANAP0")) << "only the trucks named";

    // A truck that turns wider at speed: its hardest setting's quarter turn at 400 ft/s lies farther out.
    r2gen::Archive wide = XvdBuild(XvdDescription("HIGH_TURN_RAD 380", entry));
    ASSERT_TRUE(wide.find("XVDRUMBLRP0"));
    auto quarter = [](const r2gen::Object* x)
    {
        float s[2];
        memcpy(s, x->data.data() + 16 + ((1 * 2 + 1) * 6 + 2) * 12,
               sizeof s); // speed 1, setting 1, 90 degrees
        return std::hypot(s[0], s[1]);
    };
    EXPECT_GT(quarter(wide.find("XVDRUMBLRP0")), 1.1f * quarter(o));
}

TEST(TruckgenPredictions, TrucksThatAreTheSameGetTheSameDataAndOthersTheirOwn)
{
    // Trucks 10 and 11 share a tuning record; here they have the same wheels and body as well. Truck 0 has
    // the same wheels and body on a lighter tuning.
    r2gen::Archive a =
        XvdBuild(XvdDescription("MASS 20000", "predictions XVD step=90 settings=1 speeds=200,400\n    "
                                              "GVVTITANAP0\n    gvvtitanbp0\n    GVVRUMBLRP0\n"));
    ASSERT_TRUE(a.find("XVDTITANAP0"));
    ASSERT_TRUE(a.find("XVDTITANBP0"));
    ASSERT_TRUE(a.find("XVDRUMBLRP0"));
    EXPECT_EQ(a.find("XVDTITANAP0")->data, a.find("XVDTITANBP0")->data);
    EXPECT_NE(a.find("XVDTITANAP0")->data, a.find("XVDRUMBLRP0")->data);
}

TEST(TruckgenPredictions, WhatCannotBeDrivenIsRefusedSayingWhere)
{
    const std::string ok = " step=90 settings=1 speeds=200\n    GVVRUMBLRP0\n";
    const struct
    {
        std::string text, where, why;
    } kCases[] = {
        {XvdDescription("MASS 34500", "predictions XVE" + ok), "t.r2d:23", "prediction data is named XVD"},
        {XvdDescription("MASS 34500", "predictions XVD step=7 speeds=200\n    GVVRUMBLRP0\n"), "t.r2d:23",
         "step divides 180 degrees"},
        {XvdDescription("MASS 34500", "predictions XVD speeds=20\n    GVVRUMBLRP0\n"), "t.r2d:23",
         "speeds are 1-8 speeds of 50-1000 ft/s"},
        {XvdDescription("MASS 34500", "predictions XVD speeds=200 boost=20\n    GVVRUMBLRP0\n"), "t.r2d:23",
         "boost is a speed of 50-1000 ft/s"},
        {"predictions XVD" + ok, "t.r2d:1", "the default surfaces D_TSURFACE0 come first"},
        {XvdDescription("MASS 34500", "predictions XVD speeds=200\n    GVVRUMBLRP0\n    GVVNOSUCHP0\n"),
         "t.r2d:25", "a line names the model of a truck of the truck table"},
        {XvdDescription("MASS 34500", "predictions XVD speeds=200\n    GVVWRAITHP0\n"), "t.r2d:24",
         "the truck's model and animation data come first"},
        {XvdDescription("MASS 34500", "predictions XVD speeds=200\n"), "t.r2d:23", "no trucks named"},
        {XvdDescription("MASS 34500", "predictions XVD step=90 settings=1 speeds=990\n    GVVRUMBLRP0\n"),
         "t.r2d:24", "the truck does not reach 990 ft/s"},
    };
    for (const auto& c : kCases)
    {
        try
        {
            XvdBuild(c.text);
            ADD_FAILURE() << c.why;
        }
        catch (const r2gen::DescError& x)
        {
            const std::string what = x.what();
            EXPECT_EQ(0u, what.find(c.where + ": ")) << what;
            EXPECT_NE(std::string::npos, what.find(c.why)) << what;
        }
    }
}
} // namespace
