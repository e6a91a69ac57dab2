// Tests of the weather on a generated strip.
//
// The weather on a generated strip: the setters' range and the error history, the defaults, the lightning
// timing, turbulence 0, the wind generators' cases, the sector wind along the water's flow, cloud passes,
// the tree flutter's clamp, the rain's counts, life and frustum test, and cloud objects from their words.
#include "gamecore/track/weather.h"
#include "testsupport/lowtest.h"
#include "gamecore/track/weather_internal.h"
#include "track_fixture.h"
#include "tools/worldgen.h"
#include "vornt/engine3d/fog.h"
#include "vornt/engine3d/glcount.h"
#include "vornt/engine3d/gutil.h"
#include "vornt/engine3d/mesh3d.h"
#include "vornt/engine3d/viewport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

namespace
{
// Exercises the weather module against a small generated world, with a camera looking along the
// strip. SetUp writes and attaches the world, builds the camera and then starts the weather, and
// TearDown detaches the world before stopping the rig. The tests set levels through the setters,
// run weather_Work frame by frame and read the results from the module's globals or its sampling
// functions. Those globals are shared, so each test depends on SetUp to bring them back to their
// defaults.
class Weather : public LowTest
{
  protected:
    void SetUp() override
    {
        // The strip must be described before it is written to the archive, and the archive filled
        // before the rig starts on it. An open strip of four sectors gives the wind tests a sector
        // well away from the one they sample.
        w.loop = false;
        w.length = 100;
        w.sectors = 4;
        r2gen::Archive a;
        worldgen::Write(a, "HWORLD___00", w);
        rig.Start(a);
        block = (WorldBlock_t*)obsys_Load("HWORLD___00");
        ASSERT_NE(nullptr, block);
        ASSERT_EQ(1, world_Attach(block));
        viewport_InitToFullScreen(1000.0f, 0x38E3);
        XfmCamera_t* c = &cam;
        const Vec3_t eye = {{0, 5, 10}}, target = {{0, 5, 200}}, up = {{0, 1, 0}};
        xfm_BuildLookat(&c->Xfm, &eye, &target, &up);
        xfm_InitStack(c);
        ASSERT_EQ(1, weather_ModuleInit());
    }
    void TearDown() override
    {
        // The hook is a global that would outlast this fixture, so it is cleared for the next
        // test.
        Weather_Hooks.pfnPlayerPathSector = nullptr;
        world_Deattach();
        rig.Stop();
    }
    // An object standing at (x, y, z) in the world's sectors.
    WorldOb_t* Place(WorldOb_t* ob, float x, float y, float z)
    {
        // The object is initialised before its position and radius are written, and its tracking
        // sphere is updated last, when both are in place.
        worldob_Init(ob);
        ob->Orient.Pos = Vec3_t{{x, y, z}};
        ob->fModelBoundRadius = 1.0f;
        worldob_UpdateTrackingWorldSphere(ob, 1);
        return ob;
    }
    TrackRig rig;
    worldgen::World w;
    WorldBlock_t* block = nullptr;
    XfmCamera_t cam{};
};

// Walks every setter through both ends of the range and a middle value, then through refused
// values, which must leave the level alone and log an error.
TEST_F(Weather, SettersTakeZeroToOneAndRecordError9Otherwise)
{
    struct Setter
    {
        int (*set)(float);
        float* level;
    };
    const Setter setters[] = {
        {weather_SetSectorWind, &Weather_Levels.fSectorWind},
        {weather_SetSectorWindTurbulence, &Weather_Levels.fTurbulence},
        {weather_SetObjectWind, &Weather_Levels.fObjectWind},
        {weather_SetRain, &Weather_Levels.fRain},
        {weather_SetFog, &Weather_Levels.fFog},
        {weather_SetCloudiness, &Weather_Levels.fCloudiness},
        {weather_SetLightning, &Weather_Levels.fLightning},
        {weather_SetDebris, &Weather_Levels.fDebris},
    };
    for (const Setter& s : setters)
    {
        EXPECT_EQ(1, s.set(0.0f));
        EXPECT_EQ(1, s.set(1.0f));
        // The last accepted value, 0.25, is the level that each refused call below has to leave
        // standing.
        EXPECT_EQ(1, s.set(0.25f));
        // NaN is in the list because every ordered comparison with it is false: a check that only
        // rejected values below 0 or above 1 would let it in.
        for (float bad : {1.0001f, -0.0001f, std::nanf("")})
        {
            // The slot is noted before the call, because recording an error moves the index on.
            const int at = Weather_nNextError;
            EXPECT_EQ(0, s.set(bad)) << bad;
            EXPECT_EQ(0.25f, *s.level) << bad;
            EXPECT_EQ(WEATHER_ERR_RANGE, Weather_anErrors[at]) << bad;
        }
    }
    // The valid indices end at 3, so index 4 is refused although its level is fine; the next call
    // has a good index and a bad level.
    EXPECT_EQ(0, weather_SetAmbientLight(4, 0.5f));
    EXPECT_EQ(0, weather_SetAmbientLight(0, 1.5f));
    EXPECT_EQ(1, weather_SetAmbientLight(3, 1.0f));
}

// Fills the ring once round. The unknown code goes to slot first and the refused hint to first +
// 1; 31 more errors then take first + 2 up to first + 32, which is slot first again, so the oldest
// entry is overwritten and the index ends one past it.
TEST_F(Weather, TheErrorHistoryIsARingOf32AndUnknownCodesCountAs3)
{
    weather_Reset();
    const int first = Weather_nNextError; // after the reset's own (the missing rain texture)
    weather_Error(12);
    EXPECT_EQ(WEATHER_ERR_OTHER, Weather_anErrors[first]);
    EXPECT_EQ(0, weather_Hint(4, 0));
    EXPECT_EQ(WEATHER_ERR_HINT, Weather_anErrors[first + 1]);
    for (int i = 0; i < 31; i++)
        weather_Error(WEATHER_ERR_POOL);
    EXPECT_EQ((first + 1) % WEATHER_NUM_ERRORS, Weather_nNextError);
    EXPECT_EQ(WEATHER_ERR_POOL, Weather_anErrors[first]);
}

TEST_F(Weather, TheResetRestoresTheDefaultsAndMissesTheRainTexture)
{
    // Two levels are moved off their defaults first, so the reset has something to undo: fog must
    // return from 0.2 to 1 and cloudiness from 0.9 to 0.
    weather_SetFog(0.2f);
    weather_SetCloudiness(0.9f);
    weather_Reset();
    const WeatherLevels_t& l = Weather_Levels;
    EXPECT_EQ(1.0f, l.fSectorWind);
    EXPECT_EQ(0.0f, l.fTurbulence);
    EXPECT_EQ(1.0f, l.fObjectWind);
    EXPECT_EQ(0.0f, l.fRain);
    EXPECT_EQ(1.0f, l.fFog);
    EXPECT_EQ(0.0f, l.fCloudiness);
    EXPECT_EQ(0.5f, l.afAmbient[0]);
    EXPECT_EQ(0.0f, l.afAmbient[3]);
    EXPECT_EQ(WEATHER_ERR_RAIN_TEXTURE, Weather_anErrors[0]); // the strip's archive has none
    EXPECT_EQ(2.0f, Weather_fGlobalWindSpeed);
}

// Checks both ends of the level and its middle. At 0.5 each timing is the mean of the two ends
// with the fraction dropped: 150 and 75 give 112.5, so 112, and 17 and 10 give 13.5, so 13.
TEST_F(Weather, TheLightningLevelSetsTheFlashTiming)
{
    struct Case
    {
        float level;
        int timing[4];
    };
    // clang-format off
    const Case cases[] = {
        // level  gaps       flash
        { 0.0f,  {150, 400,  10, 10}},
        { 1.0f,  {75,  75,   17, 37}},
        { 0.5f,  {112, 237,  13, 23}},
    };
    // clang-format on
    for (const Case& c : cases)
    {
        int t[4];
        weather_LightningTiming(c.level, t);
        for (int k = 0; k < 4; k++)
            EXPECT_EQ(c.timing[k], t[k]) << c.level << " " << k;
    }
}

TEST_F(Weather, WithoutTurbulenceTheWindAndFogHoldStill)
{
    weather_SetSectorWind(0.6f);
    weather_SetFog(0.7f);
    for (int frame = 0; frame < 40; frame++)
    {
        // The frame counter is moved on as well, so that a swing driven by it would show up.
        glcount_Advance(1, 0);
        weather_Work();
        EXPECT_EQ(0.6f, Weather_fUnitSectorWindWithTurbulence);
        EXPECT_FLOAT_EQ(1.0f, Weather_UnitXZGlobalWind.p[0]);
        EXPECT_FLOAT_EQ(0.0f, Weather_UnitXZGlobalWind.p[1]);
        EXPECT_FLOAT_EQ(2.0f, Weather_fGlobalWindSpeed);
        // Setting the master scale returns the one it replaces, which is how the test reads the
        // fog the frame set. It also leaves 1.0 behind, so the next frame has to write 0.7 again.
        const float fog = fog_SetMasterScale(1.0f);
        EXPECT_FLOAT_EQ(0.7f, fog);
    }
    // With turbulence they swing, within their ranges.
    weather_SetSectorWindTurbulence(1.0f);
    // The lowest wind seen proves that turbulence does something: the bounds in the loop would
    // also hold for a wind standing still at 0.6.
    float least = 1.0f;
    for (int frame = 0; frame < 200; frame++)
    {
        weather_Work();
        least = std::fmin(least, Weather_fUnitSectorWindWithTurbulence);
        EXPECT_LE(Weather_fUnitSectorWindWithTurbulence, 0.6f + 1e-6f);
        EXPECT_GE(Weather_fUnitSectorWindWithTurbulence, 0.0f);
    }
    EXPECT_LT(least, 0.5f);
}

// Moves a sampling point around one generator and compares the wind with values worked out by
// hand, then hands the generator to an object further along the strip.
TEST_F(Weather, WindGeneratorsBlowByKindWithinTheirReach)
{
    weather_SetSectorWind(0.0f); // the generators alone
    weather_Work();
    WorldOb_t truck, far;
    const Vec3_t at = {{0.0f, 1.0f, 150.0f}};
    Place(&truck, at.p[0], at.p[1], at.p[2]);
    Place(&far, 0.0f, 1.0f, 380.0f); // two sectors on
    WindgenWob_t* g =
        weather_RegisterWindgenWorldOb(&truck, 50.0f, 40.0f, 0, WEATHER_WIND_DIRECTIONAL, nullptr);
    ASSERT_NE(nullptr, g);
    EXPECT_EQ(1.0f, g->Dir.p[1]); // no direction given: up
    const Vec3_t forward = {{0.0f, 0.0f, 1.0f}};
    // WEATHER_KEEP leaves the radius and the strength as registered, so only the direction changes
    // here.
    EXPECT_EQ(1, weather_SetWindgenWorldObProperties(g, &forward, WEATHER_KEEP, WEATHER_KEEP));
    EXPECT_EQ(50.0f, g->fRadius);
    EXPECT_EQ(0, weather_SetWindgenWorldObProperties(nullptr, &forward, 1.0f, 1.0f));
    weather_SetObjectWind(0.5f);
    struct Case
    {
        const char* what;
        int kind;
        Vec3_t offset;
        Vec3_t wind;
    };
    // The wind of the wake and radial kinds falls off with the squared distance over this reach.
    // Three units to the side, the radial wind is (1 - 9 / 2501) * 40 * 0.5, about 19.93. The
    // directional case at 50.01 lies just outside, since its square is 2501.0001.
    const float r2 = 2501.0f; // 50^2 + R^2 with R = 1
    const float d3 = 3.0f;
    // clang-format off
    const Case cases[] = {
        { "directional at the centre", WEATHER_WIND_DIRECTIONAL, {{0, 0, 0}},     {{0, 0, 40 * 0.5f}} },
        { "directional at reach",      WEATHER_WIND_DIRECTIONAL, {{0, 0, 50.01f}}, {{0, 0, 0}} },
        { "wake ahead",                WEATHER_WIND_WAKE,        {{0, 0, d3}},    {{0, 0, 0}} },
        { "wake straight behind",      WEATHER_WIND_WAKE,        {{0, 0, -d3}},   {{0, 0, 0}} },
        { "wake behind to the right",  WEATHER_WIND_WAKE,        {{d3, 0, -d3}},  {{0, (1 - 18 / r2) * 40 * 0.5f, 0}} },
        { "radial",                    WEATHER_WIND_RADIAL,      {{d3, 0, 0}},    {{(1 - 9 / r2) * 40 * 0.5f, 0, 0}} },
    };
    // clang-format on
    for (const Case& c : cases)
    {
        g->nKind = (uint16_t)c.kind;
        const Vec3_t p = {{at.p[0] + c.offset.p[0], at.p[1] + c.offset.p[1], at.p[2] + c.offset.p[2]}};
        Vec3_t wind;
        ASSERT_EQ(&wind, weather_SampleWindAtPoint(&wind, &p)) << c.what;
        for (int k = 0; k < 3; k++)
            EXPECT_NEAR(c.wind.p[k], wind.p[k], 1e-3f) << c.what << " " << k;
    }
    // A generator two sectors away blows nothing here.
    g->pWob = &far;
    g->nKind = WEATHER_WIND_DIRECTIONAL;
    Vec3_t wind;
    weather_SampleWindAtPoint(&wind, &far.Orient.Pos);
    // At the object's own position the full 40 * 0.5 = 20 arrives, which shows that the generator
    // follows its object.
    EXPECT_NEAR(20.0f, wind.p[2], 1e-3f);
    weather_SampleWindAtPoint(&wind, &at);
    EXPECT_EQ(0.0f, wind.p[2]);
    EXPECT_EQ(nullptr, weather_SampleWindAtPoint(&wind, nullptr));
}

TEST_F(Weather, TheSectorWindFollowsTheWaterFlowOfTheTrailingEdge)
{
    // Every trailing edge gets the same unit direction (0.6, 0.8) with the water itself at rest,
    // so the wind can only take its heading from the edge, not its strength.
    for (uint32_t i = 0; i < World_nSectors; i++)
    {
        World_pSectors[i].trailing_edge->WaterUnitDir = XZ_t{0.6f, 0.8f};
        World_pSectors[i].trailing_edge->fWaterSpeed = 0.0f;
    }
    weather_SetSectorWind(0.5f);
    weather_Work();
    const Vec3_t p = {{0.0f, 1.0f, 150.0f}};
    // Without a destination the sampler hands back a vector of its own. At level 0.5 the direction
    // (0.6, 0.8) gives 0.3 in x and 0.4 in z.
    const Vec3_t* wind = weather_SampleWindAtPoint(nullptr, &p);
    ASSERT_NE(nullptr, wind);
    EXPECT_FLOAT_EQ(0.3f, wind->p[0]);
    EXPECT_FLOAT_EQ(0.0f, wind->p[1]);
    EXPECT_FLOAT_EQ(0.4f, wind->p[2]);
    // After this hint the sector wind no longer reaches the sample.
    weather_Hint(3, 0);
    EXPECT_EQ(0.0f, weather_SampleWindAtPoint(nullptr, &p)->p[0]);
}

// Runs 400 frames at the default cloudiness of 0, where no pass may start, and then forces a
// single pass and follows it to its end.
TEST_F(Weather, CloudPassesDimTheAmbientOnlyWhenCloudy)
{
    weather_SetAmbientLight(3, 1.0f);
    for (int frame = 0; frame < 400; frame++)
    {
        weather_Work();
        EXPECT_EQ(0, weather_IsCloudPassUnderway());
        EXPECT_EQ(1.0f, Weather_fAmbientLight2Intensity);
    }
    weather_SetCloudiness(1.0f);
    weather_SetSectorWind(0.0f);
    int frames = 0;
    float darkest = 1.0f;
    // The frame limit keeps a pass that never starts from hanging the test.
    while (!weather_IsCloudPassUnderway() && frames < 200)
        weather_Work(), frames++;
    ASSERT_LT(frames, 200);
    weather_SetCloudiness(0.0f); // a pass already under way runs to its end
    int pass = 0;
    while (weather_IsCloudPassUnderway() && pass < 400)
    {
        weather_Work(), pass++;
        darkest = std::fmin(darkest, Weather_fAmbientLight2Intensity);
    }
    // The pass must last a while, end by itself, dim the light clearly and bring it back to
    // exactly 1.
    EXPECT_GT(pass, 20);
    EXPECT_LT(pass, 400);
    EXPECT_LT(darkest, 0.8f);
    EXPECT_EQ(1.0f, Weather_fAmbientLight2Intensity);
}

// Tries 36 combinations of sway, phase and strength, some strong enough to push the flutter beyond
// the tree's 200 frames, which are numbered 0 to 199.
TEST_F(Weather, ATreesFlutterNeverRunsPastItsLastFrame)
{
    for (float s : {0.0f, 1.0f, 5.0f, 50.0f})
        for (float sway : {0.0f, 0.5f, 1.0f})
            for (uint32_t phase : {0u, 0x4000u, 0xC000u})
            {
                const float f = weather_TreeFrame(sway, phase, s, 1.0f);
                EXPECT_GE(f, 0.0f) << s << " " << sway;
                EXPECT_LE(f, 199.0f) << s << " " << sway;
            }
    EXPECT_EQ(0.0f, weather_TreeFrame(0.0f, 0xC000u, 0.0f, 0.0f)); // no sway, the flutter's low point
}

TEST_F(Weather, RainCountsFollowTheLevelAndItsFrameFilter)
{
    struct Case
    {
        float level;
        uint32_t frame;
        int count;
    };
    // clang-format off
    const Case cases[] = {
        // level  frame  count
        { 0.0f,   0,     0  },
        { 0.05f,  0,     0  },   // trunc(1.5) / 4
        { 0.09f,  4,     0  },   // trunc(2.7) / 4
        { 0.2f,   4,     2  },
        { 0.2f,   2,     0  },   // bits 0 and 1 must be clear
        { 0.4f,   2,     4  },
        { 0.4f,   3,     0  },   // even frames only
        { 0.6f,   6,     7  },
        { 1.0f,   7,     15 },   // every frame
    };
    // clang-format on
    for (const Case& c : cases)
        EXPECT_EQ(c.count, weather_RainSpawnCount(c.level, c.frame)) << c.level << " " << c.frame;
    // The three lives lie on one line, 15 plus 3 for each 1000: 1000 gives 18 and 10000 gives 45.
    EXPECT_EQ(45, weather_RainDropLife(10000.0f));
    EXPECT_EQ(15, weather_RainDropLife(0.0f));
    EXPECT_EQ(18, weather_RainDropLife(1000.0f));
}

TEST_F(Weather, RainFallsAtFullLevelAndDropsExpire)
{
    weather_SetRain(1.0f);
    // Frame 8 has its two low bits clear, so it passes the frame filter at any level and the full
    // 15 drops appear on the first frame.
    glcount_Set(8);
    weather_Work();
    EXPECT_EQ(15, weather_GetRainCount());
    weather_SetRain(0.0f);
    // With the rain off, 50 frames outlast the 45-frame life that the previous test gets for
    // 10000.
    for (int frame = 0; frame < 50; frame++)
        weather_Work();
    EXPECT_EQ(0, weather_GetRainCount());
    EXPECT_EQ(0, weather_GetNoSpawnZoneCount()); // no player path sector
}

TEST_F(Weather, TheSphereTestNamesThePlanesStillCrossed)
{
    const Vec3_t ahead = {{0, 0, 100}}, left = {{-500, 0, 100}}, edge = {{-70, 0, 100}};
    EXPECT_EQ(0, weather_TestSphereAgainstFrustum(0xF, &ahead, 1.0f));
    EXPECT_EQ(-1, weather_TestSphereAgainstFrustum(0xF, &left, 1.0f));
    // With an empty plane mask nothing is tested, so the sphere just rejected now counts as
    // inside.
    EXPECT_EQ(0, weather_TestSphereAgainstFrustum(0, &left, 1.0f));
    // The centre is inside, but a radius of 30 carries the sphere over the left plane alone, so
    // only that bit stays set.
    const int crossing = weather_TestSphereAgainstFrustum(0xF, &edge, 30.0f);
    EXPECT_EQ(1 << VIEWPORT_LEFT, crossing);
}

TEST_F(Weather, CloudObjectsComeFromTheirArgumentWord)
{
    WorldOb_t ob;
    worldob_Init(&ob);
    ob.Orient.Pos = Vec3_t{{10, 50, 150}};
    WorldInstance_t instance{};
    instance.scale = 2.0f;
    // Packs the fields at bits 0, 5, 10, 15, 23 and 29. The instance scale of 2 doubles the radii
    // and the card size (3 becomes 6, 6 becomes 12); the card count stays 7, and the turn field
    // counts steps of 16, so 5 gives 80.
    instance.args = 3u | 4u << 5 | 5u << 10 | 6u << 15 | 7u << 23 | 5u << 29;
    weather_InitCloud(&ob, &instance);
    const OrthoCloud_t* c = (const OrthoCloud_t*)ob.pUserObject;
    ASSERT_NE(nullptr, c);
    EXPECT_EQ(nullptr, ob.pMesh);
    EXPECT_EQ(6.0f, c->fRadiusX);
    EXPECT_EQ(8.0f, c->fRadiusY);
    EXPECT_EQ(10.0f, c->fRadiusZ);
    EXPECT_EQ(12.0f, c->fCardSize);
    EXPECT_EQ(7u, c->nCards);
    EXPECT_EQ(80, c->nTurnStep);
    weather_DrawCloud(&ob);
    // One draw moves the turn on by one step.
    EXPECT_EQ(80, c->nTurn);
    // No cards: nothing drawn, nothing divided.
    instance.args = 3u | 4u << 5 | 5u << 10 | 6u << 15;
    WorldOb_t empty;
    worldob_Init(&empty);
    weather_InitCloud(&empty, &instance);
    weather_DrawCloud(&empty);
    EXPECT_EQ(0, ((const OrthoCloud_t*)empty.pUserObject)->nTurn);
}
} // namespace
