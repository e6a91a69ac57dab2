// Tests of the storm on the storm track as it darkens and fogs the picture.
//
// The storm on the storm track of the demo archive, run in simulated time and drawn from the road with its
// sky, fog and weather (pictures in the test's temporary folder): at 40 s the track is darker than at the
// start and its horizon fogged, at 70 s darker again and more fogged, with rain streaks and pieces of flying
// debris drawn over it; and a frame of lightning is brighter than the frames of the storm around it.
#include "gamecore/tests/track_fixture.h"
#include "testsupport/lowtest.h"
#include "gamecore/track/tvision.h"
#include "gamecore/track/weather.h"
#include "platform/glide/glidesim.h"
#include "testsupport/worldframe.h"
#include "vornt/engine3d/fog.h"
#include "vornt/engine3d/glcount.h"
#include "vornt/engine3d/light.h"
#include "vornt/engine3d/particle.h"
#include "vornt/base/sysmem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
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
constexpr float kAhead = 120.0f;              // feet from the front starts to the eye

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

// The colour 0..255 of a 565 word.
std::array<int, 3> StormRgb(uint16_t c)
{
    return {(c >> 11) * 255 / 31, ((c >> 5) & 63) * 255 / 63, (c & 31) * 255 / 31};
}

// The connected groups (eight neighbours) of the pixels marked, each by its size and bounds.
struct StormSpot
{
    int pixels = 0, left = 1 << 30, right = -1, top = 1 << 30, bottom = -1;
    int Width() const
    {
        return right - left + 1;
    }
    int Height() const
    {
        return bottom - top + 1;
    }
};

std::vector<StormSpot> StormSpots(std::vector<char> marked)
{
    std::vector<StormSpot> spots;
    std::vector<int> stack;
    for (int start = 0; start < (int)marked.size(); start++)
    {
        if (!marked[(size_t)start])
            continue;
        StormSpot spot;
        marked[(size_t)start] = 0;
        stack.push_back(start);
        while (!stack.empty())
        {
            const int i = stack.back(), x = i % worldframe::kWidth, y = i / worldframe::kWidth;
            stack.pop_back();
            spot.pixels++;
            spot.left = std::min(spot.left, x), spot.right = std::max(spot.right, x);
            spot.top = std::min(spot.top, y), spot.bottom = std::max(spot.bottom, y);
            for (int dy = -1; dy <= 1; dy++)
                for (int dx = -1; dx <= 1; dx++)
                {
                    const int nx = x + dx, ny = y + dy, n = ny * worldframe::kWidth + nx;
                    if (nx >= 0 && nx < worldframe::kWidth && ny >= 0 && ny < worldframe::kHeight &&
                        marked[(size_t)n])
                        marked[(size_t)n] = 0, stack.push_back(n);
                }
        }
        spots.push_back(spot);
    }
    return spots;
}

// The streaks the rain adds to a picture: groups of pixels at least a little brighter than without it,
// taller than they are wide (the wind slants them) and at least six pixels tall.
std::vector<StormSpot> StormStreaks(const std::vector<uint16_t>& rain, const std::vector<uint16_t>& dry)
{
    std::vector<char> brighter(rain.size());
    for (size_t i = 0; i < rain.size() && i < dry.size(); i++)
    {
        const std::array<int, 3> a = StormRgb(rain[i]), b = StormRgb(dry[i]);
        brighter[i] = a[0] + a[1] + a[2] >= b[0] + b[1] + b[2] + 24;
    }
    std::vector<StormSpot> streaks;
    for (const StormSpot& s : StormSpots(brighter))
        if (s.Height() >= 6 && s.Height() > s.Width())
            streaks.push_back(s);
    return streaks;
}

// The groups of pixels where the two pictures differ by more than a shade.
std::vector<StormSpot> StormChanges(const std::vector<uint16_t>& a, const std::vector<uint16_t>& b)
{
    std::vector<char> changed(a.size());
    for (size_t i = 0; i < a.size() && i < b.size(); i++)
    {
        const std::array<int, 3> p = StormRgb(a[i]), q = StormRgb(b[i]);
        changed[i] = std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) >= 24;
    }
    return StormSpots(changed);
}

// How much fog lies over the picture: per pixel the share of the way from the unfogged colour to the fog's,
// summed over the picture (so in pixels of full fog). Left out: pixels already near the fog's colour, and
// those that changed between the two unfogged pictures (animated objects); the sky, drawn without fog,
// adds nothing.
double StormFogArea(const std::vector<uint16_t>& fogged, const std::vector<uint16_t>& clear,
                    const std::vector<uint16_t>& clearAgain, const FogTable_t* fog)
{
    const int f[3] = {(int)(fog->fUnitRed * 255), (int)(fog->fUnitGreen * 255), (int)(fog->fUnitBlue * 255)};
    double sum = 0;
    for (size_t i = 0; i < fogged.size() && i < clear.size() && i < clearAgain.size(); i++)
    {
        const std::array<int, 3> a = StormRgb(fogged[i]), c = StormRgb(clear[i]);
        int span = 0, moved = 0;
        for (int k = 0; k < 3; k++)
            span += std::abs(f[k] - c[k]), moved += std::abs(a[k] - c[k]);
        if (span >= 60 && clear[i] == clearAgain[i])
            sum += std::min(1.0, (double)moved / span);
    }
    return sum;
}

class StormFrames : public LowTest, public DemoTracks
{
  protected:
    void SetUp() override
    {
        dir = ::testing::TempDir() + "trelvane_storm";
        std::filesystem::create_directories(dir);
        Tvision_pfnRandomSigned = _StormNoOffset;
        xmath_sync_Seed(71);
        xmath_SeedRandomCombo(71); // where the drops and debris start: as the game's start seeds it
        weather_ModuleInit();
        tvision_ModuleInit();
        LaunchResets();
        objects = obsys_StartFrame();
        system = sysmem_StartFrame();
        ASSERT_EQ(1, terrain_Attach(kStormTrack));
        weather_Reset();
        tvision_Reset();
        // Ahead of the two front starts, past the start banner (it would hide the top of the view), a truck's
        // cab high, looking down the road.
        const WorldStart_t &a = World_pWorld->aStart[0], &b = World_pWorld->aStart[1];
        const float yaw = (float)a.nYaw * (2.0f * 3.14159265f / 65536.0f);
        eye = {{(a.Pos.p[0] + b.Pos.p[0]) / 2 + kAhead * std::sin(yaw), (a.Pos.p[1] + b.Pos.p[1]) / 2 + 7,
                (a.Pos.p[2] + b.Pos.p[2]) / 2 + kAhead * std::cos(yaw)}};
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
    // With under, the frame as it was before the weather was drawn over it.
    std::vector<uint16_t> Draw(const std::string& name, bool weather = true, bool fogged = true,
                               std::vector<uint16_t>* under = nullptr)
    {
        glcount_Advance(1, 0); // a frame of its own: the objects draw once a frame
        particle_FreeVertices();
        mesh3d_SetAmbientLight(0.75f, 0.75f, 0.75f, 1.0f);
        if (!fogged)
            fog_Enable(0);
        DrawWorld(cam, eye, fogged);
        if (weather && under)
        {
            under->clear();
            for (int y = 0; y < worldframe::kHeight; y++)
                for (int x = 0; x < worldframe::kWidth; x++)
                    under->push_back(glidesim_ReadPixel(GR_BUFFER_BACKBUFFER, x, y));
        }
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
    // The fog over the picture now: the frame without weather drawn with fog and twice without, at the same
    // light (the lightning's flashes change it from frame to frame: the three frames are drawn again until
    // no flash starts or ends among them).
    double FogAreaNow()
    {
        for (int tries = 0; tries < 30; tries++)
        {
            const std::vector<uint16_t> fogged = Draw("", false);
            const float flash = light_GetMotifIntensity(WEATHER_LIGHTNING_MOTIF, 1.0f);
            const std::vector<uint16_t> clear = Draw("", false, false);
            const float flashClear = light_GetMotifIntensity(WEATHER_LIGHTNING_MOTIF, 1.0f);
            const std::vector<uint16_t> clearAgain = Draw("", false, false);
            if (flash == flashClear && flash == light_GetMotifIntensity(WEATHER_LIGHTNING_MOTIF, 1.0f))
                return StormFogArea(fogged, clear, clearAgain, fog);
        }
        ADD_FAILURE() << "the light changed in every try";
        return 0;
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
    const float fog40 = Weather_Levels.fFog;
    const std::vector<uint16_t> fogged40 = Draw("storm_40s");
    const StormView middle = ViewOf(fogged40, fog);
    const double fog40Area = FogAreaNow();

    RunTo(70);
    const float fog70 = Weather_Levels.fFog;
    const double fog70Area = FogAreaNow();
    // The weather drawn over the frame, with the rain and then with the debris alone, each against the same
    // frame before the weather was drawn.
    std::vector<uint16_t> underRain, underDebris;
    const std::vector<uint16_t> withWeather = Draw("storm_70s", true, true, &underRain);
    const StormView height = ViewOf(withWeather, fog);
    Weather_bRainEnabled = 0;
    const std::vector<uint16_t> debris = Draw("storm_70s_debris", true, true, &underDebris);
    Weather_bRainEnabled = 1;
    const std::vector<uint16_t> without = Draw("storm_70s_no_weather", false);

    EXPECT_LT(middle.brightness, start.brightness * 0.9) << "darker at 40 s";
    EXPECT_LT(height.brightness, middle.brightness * 0.9) << "darker again at 70 s";
    EXPECT_LT(middle.fromFog, start.fromFog - 40) << "the horizon fogged at 40 s";
    // The storm's script thickens the fog from 40 s to 70 s, and the picture shows it.
    ASSERT_GT(fog70, fog40 + 0.3f);
    EXPECT_GT(fog40Area, 5.0) << "fog over the far track at 40 s";
    EXPECT_GT(fog70Area, fog40Area * 3) << "the fog at 70 s thicker than at 40 s";

    EXPECT_GT(weather_GetRainCount(), 100) << "rain falling";
    EXPECT_GT(weather_GetDebrisCount(), 0) << "debris flying";
    EXPECT_GT(Differing(withWeather, without), 0) << "rain and debris drawn over the track";
    // The rain shows as many bright streaks over the track.
    const std::vector<StormSpot> streaks = StormStreaks(withWeather, underRain);
    EXPECT_GE((int)streaks.size(), 20) << "rain streaks drawn";
    int streakPixels = 0;
    for (const StormSpot& s : streaks)
        streakPixels += s.pixels;
    EXPECT_GE(streakPixels, 20 * 12) << "streaks of some length";
    // The debris shows as pieces of its own colours over the track.
    const std::vector<StormSpot> pieces = StormChanges(debris, underDebris);
    int largest = 0;
    for (const StormSpot& s : pieces)
        largest = std::max(largest, s.pixels);
    EXPECT_GE((int)pieces.size(), 5) << "debris pieces drawn";
    EXPECT_GE(largest, 10) << "a piece near enough to show its shape";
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
