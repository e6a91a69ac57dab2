// The storm on the storm track of the demo archive, run in simulated time and drawn from the road with its
// sky, fog and weather (pictures in the test's temporary folder): at 40 s the track is darker than at the
// start and its horizon fogged, at 70 s darker again, with rain streaks and flying debris drawn over it; and
// a frame of lightning is brighter than the frames of the storm around it.
#include "gamecore/tests/track_fixture.h"
#include "gamecore/track/tvision.h"
#include "gamecore/track/weather.h"
#include "platform/glide/glidesim.h"
#include "testsupport/worldframe.h"
#include "vornt/engine3d/glcount.h"
#include "vornt/engine3d/light.h"
#include "vornt/engine3d/particle.h"
#include "vornt/base/sysmem.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
constexpr int kStormTrack = 0;
constexpr float kFrameSeconds = 1.0f / 30.0f; // the storm's step
constexpr int kWeatherFrames = 90;            // weather frames before a picture: the rain and debris gather

float _StormNoOffset(void)
{
    return 0.0f;
}

// A picture's facts: its mean brightness, and how far the band where the road meets the horizon lies from
// the fog's colour on average (the sum of the three channels' distances).
struct StormView
{
    double brightness = 0, fromFog = 0;
};

constexpr int kHorizonRows[2] = {195, 215}, kHorizonColumns[2] = {220, 300}; // rows from the top

StormView ViewOf(const std::vector<uint16_t>& picture, const FogTable_t* fog)
{
    StormView v;
    const int fr = (int)(fog->fUnitRed * 255), fg = (int)(fog->fUnitGreen * 255),
              fb = (int)(fog->fUnitBlue * 255);
    int band = 0;
    for (size_t i = 0; i < picture.size(); i++)
    {
        const uint16_t c = picture[i];
        const int r = (c >> 11) * 255 / 31, g = ((c >> 5) & 63) * 255 / 63, b = (c & 31) * 255 / 31;
        v.brightness += r + g + b;
        const int x = (int)(i % worldframe::kWidth), y = (int)(i / worldframe::kWidth);
        if (y >= kHorizonRows[0] && y < kHorizonRows[1] && x >= kHorizonColumns[0] && x < kHorizonColumns[1])
        {
            v.fromFog += std::abs(r - fr) + std::abs(g - fg) + std::abs(b - fb);
            band++;
        }
    }
    v.brightness /= (double)picture.size();
    v.fromFog /= band;
    return v;
}

// How many pixels of the two pictures differ.
int Differing(const std::vector<uint16_t>& a, const std::vector<uint16_t>& b)
{
    int n = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); i++)
        n += a[i] != b[i];
    return n;
}

class StormFrames : public ::testing::Test, public DemoTracks
{
  protected:
    void SetUp() override
    {
        dir = ::testing::TempDir() + "trelvane_storm";
        std::filesystem::create_directories(dir);
        Tvision_pfnRandomSigned = _StormNoOffset;
        xmath_sync_Seed(71);
        weather_ModuleInit();
        tvision_ModuleInit();
        LaunchResets();
        objects = obsys_StartFrame();
        system = sysmem_StartFrame();
        ASSERT_EQ(1, terrain_Attach(kStormTrack));
        weather_Reset();
        tvision_Reset();
        // Between the two front starts, a truck's cab high, looking down the road.
        const WorldStart_t &a = World_pWorld->aStart[0], &b = World_pWorld->aStart[1];
        const float yaw = (float)a.nYaw * (2.0f * 3.14159265f / 65536.0f);
        eye = {{(a.Pos.p[0] + b.Pos.p[0]) / 2, (a.Pos.p[1] + b.Pos.p[1]) / 2 + 7,
                (a.Pos.p[2] + b.Pos.p[2]) / 2}};
        const Vec3_t to = {{eye.p[0] + 100 * std::sin(yaw), eye.p[1], eye.p[2] + 100 * std::cos(yaw)}};
        const Vec3_t up = {{0, 1, 0}};
        xfm_BuildLookat(&cam.Xfm, &eye, &to, &up);
        fog = (const FogTable_t*)World_pEdges[0].pFogTable;
    }
    void TearDown() override
    {
        Tvision_pfnRandomSigned = xmath_RandomSignedFloat;
        weather_Reset();
        terrain_Done();
        obsys_ReleaseFrame(objects);
        sysmem_fReleaseFrame(system);
    }
    // One storm frame: the storm stepped, and with weather its levels worked from the camera.
    void Step(bool weather)
    {
        glcount_Advance(1, 0);
        tvision_Work();
        if (weather)
        {
            xfm_InitStack(&cam);
            light_GenerateMotifs(); // the lightning's flashes run as a light motif
            weather_Work();
        }
    }
    // The storm run to t seconds, its weather worked over the last frames.
    void RunTo(float t)
    {
        const int frames = (int)std::lround(t / kFrameSeconds);
        while (done < frames)
        {
            Step(frames - done <= kWeatherFrames);
            done++;
        }
    }
    // The frame drawn as the race draws it: the world with its sky and fog, then the weather unless left out.
    std::vector<uint16_t> Draw(const std::string& name, bool weather = true)
    {
        glcount_Advance(1, 0); // a frame of its own: the objects draw once a frame
        particle_FreeVertices();
        mesh3d_SetAmbientLight(0.75f, 0.75f, 0.75f, 1.0f);
        DrawWorld(cam, eye, true);
        if (weather)
        {
            xfm_InitStack(&cam);
            mesh3d_BeginXLucent();
            weather_Draw();
            mesh3d_EndXLucent();
        }
        grBufferSwap(0);
        if (!name.empty())
        {
            EXPECT_EQ(0, glidesim_WritePng((dir + "/" + name + ".png").c_str()));
        }
        return worldframe::Scene::Picture();
    }
    std::string dir;
    XfmCamera_t cam{};
    Vec3_t eye{};
    const FogTable_t* fog = nullptr;
    int done = 0;
    unsigned objects = 0;
    void* system = nullptr;
};

TEST_F(StormFrames, TheTrackDarkensFogsAndFillsWithRainAndDebris)
{
    RunTo(0.5f);
    const StormView start = ViewOf(Draw("storm_00s"), fog);
    EXPECT_EQ(0, weather_GetRainCount()) << "no rain before the storm";

    RunTo(40);
    const StormView middle = ViewOf(Draw("storm_40s"), fog);

    RunTo(70);
    const std::vector<uint16_t> withWeather = Draw("storm_70s");
    const StormView height = ViewOf(withWeather, fog);
    const std::vector<uint16_t> without = Draw("storm_70s_no_weather", false);

    EXPECT_LT(middle.brightness, start.brightness * 0.9) << "darker at 40 s";
    EXPECT_LT(height.brightness, middle.brightness * 0.9) << "darker again at 70 s";
    EXPECT_LT(middle.fromFog, start.fromFog - 40) << "the horizon fogged at 40 s";
    EXPECT_GT(weather_GetRainCount(), 100) << "rain falling";
    EXPECT_GT(weather_GetDebrisCount(), 0) << "debris flying";
    // The drops and debris are drawn over the track (few of them show: the streaks are faint and thin).
    EXPECT_GT(Differing(withWeather, without), 0) << "rain and debris drawn over the track";
}

TEST_F(StormFrames, ALightningFrameIsBrighterThanTheStormAroundIt)
{
    RunTo(62);
    // The next frames of the storm's height, until the lightning flashes.
    std::vector<uint16_t> dark = Draw("");
    bool flashed = false;
    for (int i = 0; i < 30 * 20 && !flashed; i++)
    {
        Step(true);
        done++;
        if (light_GetMotifIntensity(WEATHER_LIGHTNING_MOTIF, 1.0f) > 0.5f)
            flashed = true;
        else if (i % 30 == 0)
            dark = Draw("");
    }
    ASSERT_TRUE(flashed) << "lightning within 20 s of the storm's height";
    const StormView flash = ViewOf(Draw("storm_lightning"), fog), before = ViewOf(dark, fog);
    EXPECT_GT(flash.brightness, before.brightness * 1.2) << "the flash lights the track";
}
} // namespace
