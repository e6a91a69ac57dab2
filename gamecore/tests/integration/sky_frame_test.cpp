// Tests of the sky drawn over the generated track.
//
// The sky over the generated track, drawn through the real engine on the software 3D board from the archive
// builder's sky objects: each definition fills the top of the frame in its own colour and follows the eye,
// the overcast sky's clouds are lit by its sky lights, the world takes the sky's ambient only when the sky
// controls it, and the lens flare shows while the sun is in view and not once it is behind the eye. Every
// frame checked is written as a PNG into the test's temporary folder.
#include "gamecore/framework/clock.h"
#include "testsupport/lowtest.h"
#include "gamecore/track/nusky.h"
#include "platform/glide/glidesim.h"
#include "testsupport/worldframe.h"
#include "vornt/engine3d/fog.h"
#include "vornt/engine3d/glcount.h"
#include "vornt/engine3d/mesh3d.h"
#include "vornt/engine3d/world.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace
{
using worldframe::Scene;
using Rgb = std::array<int, 3>;
// The top rows checked; the engine's view ends at the last pixel's edge, so that the last row and column are
// never drawn into and are left out.
constexpr int kTopRows = 40, kRight = worldframe::kWidth - 1, kTop = worldframe::kHeight - 1;

std::string Picture(const std::string& name)
{
    const std::string dir = ::testing::TempDir() + "trelvane_sky";
    std::filesystem::create_directories(dir);
    const std::string path = dir + "/" + name + ".png";
    EXPECT_EQ(0, glidesim_WritePng(path.c_str()));
    return path;
}

int Distance(const Rgb& a, const Rgb& b)
{
    return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
}

// The mean colour of the top rows.
std::array<float, 3> TopMean()
{
    std::array<float, 3> sum{};
    for (int y = kTop - kTopRows; y < kTop; y++)
        for (int x = 0; x < kRight; x++)
        {
            Rgb c = Scene::Pixel(x, y);
            for (int k = 0; k < 3; k++)
                sum[k] += (float)c[k];
        }
    for (float& v : sum)
        v /= (float)(kTopRows * kRight);
    return sum;
}

class SkyFrame : public LowTest
{
  protected:
    SkyFrame() : scene(worldframe::FirstTrack(), worldframe::AddBuiltSky) {}
    void SetUp() override
    {
        nusky_ModuleInit();
        nusky_Reset();
        // As the camera draws it: the sky first (unfogged here), the world, then the flare after the
        // translucent triangles.
        scene.background = []
        {
            fog_Enable(0);
            nusky_Draw();
        };
        scene.overlay = [] { nusky_LensFlare(); };
        Game_nFrameCount = 2;
        // Above the walls in the middle of sector 0.
        auto c = worldgen::CentrePoint(scene.world, 0.5f);
        eye = {{c[0], 60.0f, c[1]}};
    }
    // Looks from the eye toward a 16-bit azimuth (0 along +x, 16384 along +z), pitched up by degrees.
    void LookAt(int azimuth, float pitch)
    {
        const float a = (float)azimuth * 3.14159265f / 32768.0f, p = pitch * 3.14159265f / 180.0f;
        Vec3_t to = {{eye.p[0] + 100 * std::cos(p) * std::cos(a), eye.p[1] + 100 * std::sin(p),
                      eye.p[2] + 100 * std::cos(p) * std::sin(a)}};
        scene.Look(eye, to);
    }
    void Frames(int n)
    {
        for (int i = 0; i < n; i++)
            scene.Frame(false);
    }
    Scene scene;
    Vec3_t eye{};
};

TEST_F(SkyFrame, EachOfTheBuildersSkiesFillsTheTopOfTheFrameInItsOwnColourAndFollowsTheEye)
{
    const struct
    {
        int sky;
        const char* name;
        // Every top pixel: blue above red, red above blue, or grey.
        int blueOverRed;
    } cases[] = {{0, "sky_clear_day", 1}, {1, "sky_dusk", -1}, {2, "sky_overcast", 0}};
    std::array<float, 3> means[3];
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        nusky_SetSky(c.sky);
        ASSERT_EQ(nusky_GetSkyDef(c.sky), nusky_pCurrentSky);
        LookAt(57344, 0.0f); // away from the day's and the dusk's sun
        Frames(2);
        SCOPED_TRACE("picture in " + Picture(c.name));
        int wrong = 0;
        for (int y = kTop - kTopRows; y < kTop; y++)
            for (int x = 0; x < kRight; x++)
            {
                Rgb p = Scene::Pixel(x, y);
                bool sky = p[0] + p[1] + p[2] > 150 &&
                           (c.blueOverRed > 0   ? p[2] > p[0] + 40
                            : c.blueOverRed < 0 ? p[0] > p[2] + 40
                                                : std::abs(p[0] - p[2]) <= 40 && std::abs(p[0] - p[1]) <= 40);
                wrong += !sky;
            }
        EXPECT_EQ(0, wrong) << "top pixels that are not this sky's";
        means[c.sky] = TopMean();
    }
    // The same dome under each sky's ambient: the top rows over the ambient agree between the clear day and
    // the dusk, channel by channel.
    for (int k = 0; k < 3; k++)
    {
        float day = means[0][k] / nusky_GetSkyDef(0)->afAmbient[k];
        float dusk = means[1][k] / nusky_GetSkyDef(1)->afAmbient[k];
        EXPECT_NEAR(1.0f, dusk / day, 0.12f) << "channel " << k;
    }
    EXPECT_GT(Distance({(int)means[0][0], (int)means[0][1], (int)means[0][2]},
                       {(int)means[2][0], (int)means[2][1], (int)means[2][2]}),
              60);

    // The dome goes with the eye: moved aside and up, the top rows keep their colour.
    nusky_SetSky(0);
    LookAt(57344, 0.0f);
    Frames(1);
    const std::array<float, 3> before = TopMean();
    eye.p[0] += 40, eye.p[1] += 30, eye.p[2] -= 25;
    LookAt(57344, 0.0f);
    Frames(1);
    Picture("sky_clear_day_moved");
    const std::array<float, 3> after = TopMean();
    for (int k = 0; k < 3; k++)
        EXPECT_NEAR(before[k], after[k], 2.0f) << "channel " << k;
}

TEST_F(SkyFrame, TheOvercastSkysCloudsAreLitByItsSkyLights)
{
    nusky_SetSky(2);
    NuskyLight_t* lights = nusky_pCurrentSky->aLight;
    nusky_pCurrentSky->nScrollSpeed = 16; // the clouds held still between the pictures
    LookAt(0, 10.0f);                     // toward the warm light's patch of cloud, low in the east
    Frames(2);
    const std::vector<uint16_t> both = Scene::Picture();
    SCOPED_TRACE("picture in " + Picture("sky_overcast_lit"));
    lights[0].nPower = 0;
    Frames(1);
    const std::vector<uint16_t> cold = Scene::Picture();
    SCOPED_TRACE("picture in " + Picture("sky_overcast_cold_light_only"));
    lights[1].nPower = 0;
    Frames(1);
    const std::vector<uint16_t> none = Scene::Picture();
    SCOPED_TRACE("picture in " + Picture("sky_overcast_unlit"));

    // Pixels of the sky (the top half; rows count from the bottom) made brighter, and made darker.
    auto rgb = [](uint16_t v) {
        return Rgb{(v >> 11) * 255 / 31, ((v >> 5) & 63) * 255 / 63, (v & 31) * 255 / 31};
    };
    auto compare = [&](const std::vector<uint16_t>& lit, const std::vector<uint16_t>& unlit)
    {
        std::array<int, 2> n{};
        for (size_t i = lit.size() / 2; i < lit.size(); i++)
        {
            Rgb a = rgb(lit[i]), b = rgb(unlit[i]);
            n[0] += a[0] + a[1] + a[2] > b[0] + b[1] + b[2] + 40;
            n[1] += a[0] + a[1] + a[2] < b[0] + b[1] + b[2] - 12;
        }
        return n;
    };
    const std::array<int, 2> warm = compare(both, cold), behind = compare(cold, none);
    EXPECT_GT(warm[0], 2000) << "clouds the warm light ahead brightens";
    EXPECT_EQ(0, warm[1]) << "a light only adds";
    EXPECT_LT(behind[0], 50) << "the cold light stands behind the eye, its clouds out of view";
    EXPECT_EQ(0, behind[1]);
}

TEST_F(SkyFrame, TheWorldTakesTheSkysAmbientOnlyWhenTheSkyControlsIt)
{
    // The ground on the track's centre line ahead, looking down the track.
    auto ahead = worldgen::WorldPoint(scene.world, 1.3f, 0.0f, 0.0f);
    const Vec3_t ground = {{ahead[0], ahead[1], ahead[2]}};
    auto groundColour = [&]
    {
        auto s = Scene::Screen(ground);
        EXPECT_TRUE(s[0] >= 0 && s[0] < worldframe::kWidth && s[1] >= 0 && s[1] < worldframe::kHeight);
        return Scene::Pixel((int)s[0], (int)s[1]);
    };
    scene.Look(eye, ground);
    auto background = scene.background;
    scene.background = nullptr;
    Frames(1);
    const Rgb plain = groundColour();
    scene.background = background;

    for (int sky : {0, 1, 2})
    {
        SCOPED_TRACE(nusky_GetSkyDef(sky)->szName);
        nusky_SetSky(sky);
        mesh3d_SetAmbientLight(0.7f, 0.7f, 0.7f, 1.0f);
        Mesh3dAmbient_t before;
        mesh3d_GetAmbientLightState(&before);
        Frames(1);
        Picture(std::string("sky_world_ambient_") + std::to_string(sky));
        const NuskyDef_t* d = nusky_pCurrentSky;
        if (d->bControlsWorldAmbient)
        {
            EXPECT_FLOAT_EQ(d->afAmbient[0], mesh3d_Ambient.Color.r);
            EXPECT_FLOAT_EQ(d->afAmbient[1], mesh3d_Ambient.Color.g);
            EXPECT_FLOAT_EQ(d->afAmbient[2], mesh3d_Ambient.Color.b);
            EXPECT_FLOAT_EQ(1.0f, mesh3d_Ambient.fIntensity);
            const Rgb c = groundColour();
            EXPECT_GT(c[0] - c[2], plain[0] - plain[2] + 20) << "the evening's red falls on the ground";
        }
        else
        {
            EXPECT_EQ(0, memcmp(&before, &mesh3d_Ambient, sizeof before)) << "the world's ambient untouched";
            EXPECT_EQ(plain, groundColour());
        }
    }
}

TEST_F(SkyFrame, TheLensFlareShowsWhileTheSunIsInViewAndNotOnceItIsBehindTheEye)
{
    nusky_SetSky(nusky_LoadTrack('M')); // the clear day with its sun and flare
    ASSERT_EQ(0, nusky_GetTrackSky('M'));
    ASSERT_EQ(0, Nusky_bFlareMissing);
    // The sun stands 15 degrees up; look a little to its left and below it, so that it shows right of the
    // centre and above it.
    LookAt(57344, 0.0f);
    Frames(1);
    const int sun = Nusky_nSunAngle;
    LookAt(sun + 2500, 8.0f);
    Frames(12);
    ASSERT_GT(Nusky_anSunScreen[0], worldframe::kWidth / 2);
    ASSERT_LT(Nusky_anSunScreen[0], worldframe::kWidth);
    ASSERT_GT(Nusky_anSunScreen[1], worldframe::kHeight / 2);
    ASSERT_LT(Nusky_anSunScreen[1], worldframe::kHeight);
    EXPECT_EQ(NUSKY_FLARE_MAX, nusky_fWhiteSat);
    EXPECT_GT(World_fWhiteSat, 0.0f);
    EXPECT_EQ(NUSKY_SUN_MAX_SIZE, Nusky_nSunSize);
    const std::vector<uint16_t> flare = Scene::Picture();
    SCOPED_TRACE("picture in " + Picture("sky_lens_flare"));
    // The same view without the flare's sprites.
    nusky_pCurrentSky->nFlags &= (uint16_t)~NUSKY_FLAG_LENS_FLARE;
    Frames(1);
    const std::vector<uint16_t> plain = Scene::Picture();
    Picture("sky_lens_flare_off");
    int differ = 0;
    for (size_t i = 0; i < flare.size(); i++)
        differ += flare[i] != plain[i];
    EXPECT_GT(differ, 2000) << "the flare's sprites";
    // The faint spot at -0.3 of the way, on the far side of the centre from the sun.
    const int sx =
        worldframe::kWidth / 2 - (int)(0.3f * (float)(Nusky_anSunScreen[0] - worldframe::kWidth / 2));
    const int sy =
        worldframe::kHeight / 2 - (int)(0.3f * (float)(Nusky_anSunScreen[1] - worldframe::kHeight / 2));
    const size_t at = (size_t)sy * worldframe::kWidth + (size_t)sx;
    EXPECT_NE(flare[at], plain[at]);

    // The sun behind the eye: the flare fades away in ten frames and the sun shrinks back.
    nusky_pCurrentSky->nFlags |= NUSKY_FLAG_LENS_FLARE;
    LookAt(sun + 2500 + 32768, 8.0f);
    Frames(12);
    EXPECT_EQ(-1, Nusky_anSunScreen[0]);
    EXPECT_EQ(-1, Nusky_anSunScreen[1]);
    EXPECT_EQ(0.0f, nusky_fWhiteSat);
    EXPECT_EQ(0.0f, World_fWhiteSat);
    EXPECT_EQ(NUSKY_SUN_MIN_SIZE, Nusky_nSunSize);
    const std::vector<uint16_t> behind = Scene::Picture();
    SCOPED_TRACE("picture in " + Picture("sky_sun_behind"));
    nusky_pCurrentSky->nFlags &= (uint16_t)~NUSKY_FLAG_LENS_FLARE;
    Frames(1);
    EXPECT_EQ(behind, Scene::Picture()) << "no flare sprite is drawn";
}
} // namespace
