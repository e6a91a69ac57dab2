// Tests of the sky module on the software board.
//
// The sky module on the software board: its definitions from the archive or the compiled ones, the track map,
// loading a track's sky and its textures, making a sky current, a reset's clean slate, the cloud grid's size,
// the lights' and the sun's travel, the cut of the cloud blocks, the cloud vertices' light and the lens
// flare's steps over the depth under the sun.
#include "gamecore/framework/clock.h"
#include "testsupport/lowtest.h"
#include "platform/sys/lowmem.h"
#include "gamecore/track/nusky.h"
#include "gamecore/track/nusky_internal.h"
#include "platform/glide/glidesim.h"
#include "testsupport/buildpaths.h"
#include "testsupport/enginerig.h"
#include "testsupport/temproot.h"
#include "tools/r2build.h"
#include "tools/r2gen.h"
#include "vornt/base/dbgprint.h"
#include "vornt/engine3d/gutil.h"
#include "vornt/engine3d/glcount.h"
#include "vornt/engine3d/init3dfx.h"
#include "vornt/engine3d/mesh3d.h"
#include "vornt/base/obsys.h"
#include "vornt/base/r2file.h"
#include "vornt/base/sysmem.h"
#include "vornt/engine3d/viewport.h"
#include "vornt/engine3d/world.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace
{
std::vector<std::string> Prints;
void _Print(const char* text)
{
    Prints.push_back(text);
}

// The builder's sky objects: the definitions, the dome, the cloud texture, the suns and the flare sprites.
void AddBuiltSky(r2gen::Archive& a, bool definitions = true)
{
    std::vector<r2gen::Entry> entries = r2gen::ReadDescription(buildpaths_Source("tools/data/sky.r2d"));
    std::vector<r2gen::Entry> kept;
    for (const r2gen::Entry& e : entries)
        if (definitions || e.kind() != "tagged")
            kept.push_back(e);
    r2gen::SideFiles files;
    r2gen::BuildEntries(kept, a, files);
}

// The track letters and the sky the builder's map gives each.
const std::vector<std::pair<char, int>> kBuiltTrackSkies = {
    {'M', 0}, {'O', 1}, {'I', 2}, {'D', 3}, {'F', 4}, {'A', 5}, {'E', 6}, {'J', 7}, {'L', 8}, {'_', 2},
};

class Sky : public LowTest
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(enginerig_Start(arena));
        objects = obsys_StartFrame();
        memory = sysmem_StartFrame();
        viewport_InitToFullScreen(55000.0f, 0x38E3);
        world_SetWhiteSat(0.0f);
        Prints.clear();
        Dbgprint_pfnWatch = _Print;
        nusky_ModuleInit();
    }
    void TearDown() override
    {
        Dbgprint_pfnWatch = nullptr;
        r2file_Close();
        obsys_Reset();
        init3dfx_Shutdown();
        glidesim_Reset();
    }
    // Opens the archive as the one the game reads, with nothing of the last one loaded, then runs the sky's
    // reset.
    void Open(const r2gen::Archive& a)
    {
        r2file_Close();
        obsys_ReleaseFrame(objects);
        sysmem_fReleaseFrame(memory);
        objects = obsys_StartFrame();
        memory = sysmem_StartFrame();
        a.write(root.host("c", "SKY.R2"));
        ASSERT_EQ(0, r2file_OpenForRead("c:\\sky.r2"));
        nusky_Reset();
    }
    bool Printed(const std::string& text) const
    {
        return std::find(Prints.begin(), Prints.end(), text) != Prints.end();
    }
    TempRoot root;
    LowVector<unsigned char> arena = LowVector<unsigned char>(8u << 20);
    unsigned objects = 0;
    void* memory = nullptr;
};

TEST_F(Sky, TheBuildersDefinitionsAreReadWithTheirLightsAndTrackMap)
{
    r2gen::Archive a;
    AddBuiltSky(a);
    Open(a);
    EXPECT_FALSE(Printed("Unable to load sky file -- reverting to #define array"));
    const NuskyDef_t* day = nusky_GetSkyDef(0);
    const NuskyDef_t* dusk = nusky_GetSkyDef(1);
    const NuskyDef_t* overcast = nusky_GetSkyDef(2);
    EXPECT_STREQ("CLEAR DAY", day->szName);
    EXPECT_STREQ("DUSK", dusk->szName);
    EXPECT_STREQ("OVERCAST", overcast->szName);
    EXPECT_STREQ("G_XCLWDOBP0", overcast->szDomeMeshName);
    EXPECT_STREQ("M_XCLOUDF20", overcast->szCloudTextureName);
    EXPECT_EQ(NUSKY_FLAG_LENS_FLARE | NUSKY_FLAG_SUN, day->nFlags);
    EXPECT_EQ(NUSKY_FLAG_CLOUDS, overcast->nFlags);
    EXPECT_EQ(10, overcast->nBlockSizeLB2);
    EXPECT_FLOAT_EQ(4000.0f, overcast->fViewableDistance);
    EXPECT_EQ(4096, overcast->nScrollDirection);
    EXPECT_FLOAT_EQ(0.95f, dusk->afAmbient[0]);
    EXPECT_FLOAT_EQ(0.3f, dusk->afAmbient[2]);
    EXPECT_EQ(1, dusk->bControlsWorldAmbient);
    EXPECT_EQ(0, day->bControlsWorldAmbient);
    EXPECT_EQ(8192, day->nSunStartAng);
    EXPECT_FLOAT_EQ(600.0f, day->fSunCycleTime);
    EXPECT_FLOAT_EQ(1.0f / 600.0f, day->fOOSunCycleTime) << "the reset's reciprocal";
    const NuskyLight_t& l0 = overcast->aLight[0];
    EXPECT_EQ(8192, l0.nStartElev);
    EXPECT_EQ(4096, l0.nEndAng);
    EXPECT_EQ(120, l0.nSpeed);
    EXPECT_EQ(1, l0.nPower);
    EXPECT_FLOAT_EQ(0.85f, l0.afColor[1]);
    EXPECT_FLOAT_EQ(40000.0f, l0.fRadialAttenuation);
    EXPECT_FLOAT_EQ(100.0f, l0.fRadius);
    EXPECT_EQ(0, overcast->aLight[2].nPower) << "a light the record leaves out stays off";
    EXPECT_STREQ("SUNSET", nusky_GetSkyDef(8)->szName);
    EXPECT_STREQ("Sky9", nusky_GetSkyDef(9)->szName) << "definitions past the records stay compiled";
    EXPECT_EQ(nullptr, nusky_GetSkyDef(NUSKY_NUM_SKIES));
    for (auto [letter, sky] : kBuiltTrackSkies)
        EXPECT_EQ(sky, nusky_GetTrackSky(letter)) << letter;
}

TEST_F(Sky, TrackLettersAndMapCharactersOutOfRangeGiveSkyZero)
{
    r2gen::Tagged t;
    // Letters A.. map to: sky 1, 'Z' (beyond the fifteen), '@' (below 'A'), sky 14, sky 15 (one too many).
    t.record().str("DEFAULT_TRACK_SKY_MAP", "BZ@OP");
    r2gen::Archive a;
    a.tagged("D_SKYDEFS01", t);
    Open(a);
    const struct
    {
        char letter;
        int sky;
    } cases[] = {{'A', 1}, {'B', 0}, {'C', 0}, {'D', 14}, {'E', 0},  {'F', 0},
                 {'_', 0}, {'`', 0}, {'a', 0}, {'@', 0},  {'\0', 0}, {'\x7f', 0}};
    for (const auto& c : cases)
        EXPECT_EQ(c.sky, nusky_GetTrackSky(c.letter)) << (int)c.letter;
}

TEST_F(Sky, AMissingOrDamagedDefinitionsObjectKeepsTheCompiledSkies)
{
    auto builder = [](const std::function<void(r2gen::Tagged&)>& fill)
    {
        r2gen::Tagged t;
        fill(t);
        return t;
    };
    struct Case
    {
        const char* what;
        std::optional<r2gen::Tagged> object;
    } cases[] = {
        {"no object", std::nullopt},
        {"a dome name longer than its field",
         builder([](r2gen::Tagged& t)
                 { t.record().str("SKY_NAME", "LONG").str("DOME_MESH_NAME", "G_XCLWDOBP00"); })},
        {"a number where a name belongs",
         builder([](r2gen::Tagged& t) { t.record().str("SKY_NAME", "BAD").f("DOME_MESH_NAME", 1.0f); })},
        {"sixteen records", builder(
                                [](r2gen::Tagged& t)
                                {
                                    for (int i = 0; i < 16; i++)
                                        t.record().str("SKY_NAME", "MANY");
                                })},
        {"an item past the object's end",
         builder([](r2gen::Tagged& t) { t.record().str("SKY_NAME", "CUT").count(9); })},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        r2gen::Archive a;
        a.object("D_OTHERDAT0", {0, 0, 0, 0});
        if (c.object)
            a.tagged("D_SKYDEFS01", *c.object);
        Prints.clear();
        Open(a);
        EXPECT_TRUE(Printed("Unable to load sky file -- reverting to #define array"));
        for (int i = 0; i < NUSKY_NUM_SKIES; i++)
        {
            const NuskyDef_t* d = nusky_GetSkyDef(i);
            EXPECT_EQ("Sky" + std::to_string(i), d->szName);
            EXPECT_STREQ("G_XCLWDOBP0", d->szDomeMeshName);
            EXPECT_STREQ("M_XCLOUDF20", d->szCloudTextureName);
            EXPECT_EQ(0, d->nFlags);
            EXPECT_EQ(11, d->nBlockSizeLB2);
            EXPECT_FLOAT_EQ(5200.0f, d->fViewableDistance);
            EXPECT_EQ(8192, d->nScrollDirection);
            EXPECT_FLOAT_EQ(0.5f, d->fAlphaScale);
        }
        for (char letter = 'A'; letter <= '_'; letter++)
            EXPECT_EQ(0, nusky_GetTrackSky(letter)) << letter;
    }
}

TEST_F(Sky, ATracksSkyLoadsWithItsSunAndFlareTexturesOrSwitchesThemOff)
{
    r2gen::Archive a;
    AddBuiltSky(a);
    Open(a);
    EXPECT_EQ(1, nusky_LoadTrack('O'));
    EXPECT_EQ(1, Nusky_bSkyReady);
    EXPECT_EQ(0, Nusky_bFlareMissing);
    EXPECT_NE(0, nusky_GetSkyDef(1)->nFlags & NUSKY_FLAG_LOADED);
    EXPECT_EQ(NUSKY_NO_SKY, nusky_SetSky(1));
    EXPECT_EQ(nusky_GetSkyDef(1), nusky_pCurrentSky);
    EXPECT_EQ(1, nusky_SetSky(2)) << "the sky before";
    EXPECT_EQ(2, nusky_SetSky(NUSKY_NUM_SKIES)) << "a sky out of range changes nothing";
    EXPECT_EQ(nusky_GetSkyDef(2), nusky_pCurrentSky);
    for (uint32_t i = 0; i < nusky_pCurrentSky->pDomeMesh->nMtlCount; i++)
        EXPECT_NE(0, nusky_pCurrentSky->pDomeMesh->pMtl[i].nFlags & MESH3D_MTL_TWO_SIDED);
    // The grid of sky 2: (4 blocks of 1024 + 4000) in 64-foot half cells.
    EXPECT_EQ(126, Nusky_nGridSide);
    EXPECT_FLOAT_EQ(1.0f / (120.0f * 60.0f), nusky_pCurrentSky->aLight[0].fOOSpeedTicks);
    EXPECT_FLOAT_EQ(0.0f, nusky_pCurrentSky->aLight[1].fOOSpeedTicks) << "SPEED 0";
    EXPECT_FLOAT_EQ(40000.0f * 40000.0f, nusky_pCurrentSky->aLight[0].fRadialAttenuation2);

    // Track 'Q' has no sun in the archive: sun and flare off.
    nusky_Reset();
    EXPECT_EQ(0, nusky_LoadTrack('Q'));
    EXPECT_EQ(1, Nusky_bSkyReady);
    EXPECT_EQ(1, Nusky_bFlareMissing);
    EXPECT_TRUE(Printed("sky: Missing sun texture TQFSUN1_A20, sun disabled\n"));

    // Without the flare sprites the flare is off, the sun stays.
    r2gen::Archive noFlare;
    AddBuiltSky(noFlare);
    r2gen::Archive kept;
    for (const char* name : {"D_SKYDEFS01", "G_XCLWDOBP0", "T_XCLWDOBA0", "M_XCLOUDF20", "TMFSUN1_A20"})
        kept.object(name, noFlare.find(name)->data).refs = noFlare.find(name)->refs;
    Open(kept);
    Prints.clear();
    EXPECT_EQ(0, nusky_LoadTrack('M'));
    EXPECT_EQ(1, Nusky_bFlareMissing);
    EXPECT_NE(nullptr, Nusky_pSunTexture);
    EXPECT_TRUE(Printed("sky: Missing lens flare texture T_FFLR1_A20, lens flare disabled\n"));
}

TEST_F(Sky, ASkyWithoutItsDomeOrCloudTextureIsNotReadyAndTheScreenIsCleared)
{
    const struct
    {
        const char *dome, *cloud, *message;
    } cases[] = {
        {"G_NODOME_P0", "M_XCLOUDF20", "sky: Missing mesh G_NODOME_P0\n"},
        {"T_FFLR1_A20", "M_XCLOUDF20", "sky: Missing mesh T_FFLR1_A20\n"}, // a texture is no dome
        {"G_XCLWDOBP0", "M_NOCLOUD20", "sky: Missing texture M_NOCLOUD20\n"},
        {"G_XCLWDOBP0", "D_SKYDEFS01", "sky: Missing texture D_SKYDEFS01\n"}, // records are no texture
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.message);
        r2gen::Archive a;
        AddBuiltSky(a, false);
        a.tagged("D_SKYDEFS01",
                 r2gen::Tagged().record().str("DOME_MESH_NAME", c.dome).str("CLOUD_LAYER_TEXTURE", c.cloud));
        Open(a);
        Prints.clear();
        EXPECT_EQ(0, nusky_Init(0));
        EXPECT_TRUE(Printed(c.message));
        EXPECT_EQ(0, Nusky_bSkyReady);
        nusky_SetSky(0);
        gutil_ClearFrameBuffer3(200, 200, 200);
        nusky_Draw();
        grBufferSwap(0);
        EXPECT_EQ(0, glidesim_ReadPixel(GR_BUFFER_FRONTBUFFER, 256, 399)) << "black behind the world";
    }
}

TEST_F(Sky, AResetForgetsTheLastModesSky)
{
    r2gen::Archive a;
    AddBuiltSky(a);
    Open(a);
    nusky_SetSky(nusky_LoadTrack('M'));
    ASSERT_NE(nullptr, nusky_pCurrentSky);
    nusky_SetCloudPlaneAlphaScale(0.25f);
    nusky_AmbientOverride(1, 0.1f, 0.2f, 0.3f, 0.4f);
    nusky_Reset();
    EXPECT_EQ(nullptr, nusky_pCurrentSky);
    EXPECT_EQ(0, Nusky_bSkyReady);
    EXPECT_EQ(1, Nusky_bFlareMissing);
    EXPECT_EQ(nullptr, Nusky_pSunTexture);
    EXPECT_EQ(nullptr, Nusky_pGrid);
    for (int i = 0; i < NUSKY_NUM_SKIES; i++)
    {
        EXPECT_EQ(nullptr, nusky_GetSkyDef(i)->pDomeMesh);
        EXPECT_EQ(nullptr, nusky_GetSkyDef(i)->pCloudTexture);
        EXPECT_EQ(0, nusky_GetSkyDef(i)->nFlags & NUSKY_FLAG_LOADED);
    }
    EXPECT_FLOAT_EQ(1.0f, Nusky_fCloudAlphaScale);
    EXPECT_EQ(0, Nusky_bAmbientOverride);
    EXPECT_FLOAT_EQ(1.0f, Nusky_afAmbientOverride[3]);
    // A definition whose dome is gone now stays uncurrent instead of drawing freed memory.
    r2file_Close();
    EXPECT_EQ(NUSKY_NO_SKY, nusky_SetSky(0));
    EXPECT_EQ(nullptr, nusky_pCurrentSky);
}

TEST_F(Sky, TheCloudPlanesAlphaScaleTakesOnlyValuesFromZeroToOne)
{
    const struct
    {
        float set, previous, after;
    } cases[] = {{0.5f, 1.0f, 0.5f}, {1.5f, 0.5f, 0.5f}, {-0.1f, 0.5f, 0.5f},
                 {NAN, 0.5f, 0.5f},  {0.0f, 0.5f, 0.0f}, {1.0f, 0.0f, 1.0f}};
    for (const auto& c : cases)
    {
        EXPECT_FLOAT_EQ(c.previous, nusky_SetCloudPlaneAlphaScale(c.set)) << c.set;
        EXPECT_FLOAT_EQ(c.after, Nusky_fCloudAlphaScale) << c.set;
    }
}

TEST_F(Sky, TheCloudGridsSideFollowsTheBlockAndTheReachAndStaysInTheCache)
{
    NuskyDef_t list[NUSKY_NUM_SKIES];
    nusky_GetCompiledDefinitions(list);
    NuskyDef_t d = list[0];
    const struct
    {
        int lb2;
        float reach;
        int side;
    } cases[] = {
        {11, 5200, 104}, // the compiled sky: (8192 + 5200) / 128
        {10, 4000, 126},
        {15, 5200, 66},
        {7, 5200, NUSKY_GRID_SIDE}, // 714 would run past the cache
        {2, 5200, NUSKY_GRID_SIDE}, // blocks below 16 feet are taken as 16
        {20, 5200, 66},             // and above 32768 feet as 32768
        {11, 1e30f, NUSKY_GRID_SIDE},
        {11, -1e9f, 1},
        {11, NAN, 1},
    };
    for (const auto& c : cases)
    {
        d.nBlockSizeLB2 = (uint16_t)c.lb2;
        d.fViewableDistance = c.reach;
        EXPECT_EQ(c.side, nusky_GridSide(&d)) << c.lb2 << " " << c.reach;
    }
}

TEST_F(Sky, SkyLightsTravelByTheGamesTicksAndTheSunOverItsCycle)
{
    r2gen::Archive a;
    AddBuiltSky(a, false);
    a.tagged("D_SKYDEFS01", r2gen::Tagged()
                                .record()
                                .i("LIGHT0_START_ELEV", 1000)
                                .i("LIGHT0_END_ELEV", 3000)
                                .i("LIGHT0_START_ANG", 40000)
                                .i("LIGHT0_END_ANG", 20000)
                                .i("LIGHT0_SPEED", 0)
                                .i("LIGHT1_START_ELEV", 1000)
                                .i("LIGHT1_END_ELEV", 3000)
                                .i("LIGHT1_START_ANG", 40000)
                                .i("LIGHT1_END_ANG", 20000)
                                .i("LIGHT1_SPEED", 2)
                                .i("SUN_START_ANG", 1000)
                                .i("SUN_END_ANG", 5000)
                                .f("SUN_CYCLE_TIME", 10)
                                .record()
                                .i("SUN_START_ANG", 1000)
                                .i("SUN_END_ANG", 5000)
                                .f("SUN_CYCLE_TIME", 1));
    Open(a);
    nusky_SetSky(0);
    NuskyDef_t* sky = nusky_pCurrentSky;
    ASSERT_NE(nullptr, sky);
    Gameloop_fDeltaFrames = 1.0f;
    Game_nFrameCount = 0;
    nusky_WorkLightsAndSun(sky);
    EXPECT_FLOAT_EQ(3000.0f, sky->aLight[0].fCurElev) << "SPEED 0: at the end from the first frame on";
    EXPECT_FLOAT_EQ(20000.0f, sky->aLight[0].fCurAng);
    EXPECT_FLOAT_EQ(1000.0f, sky->aLight[1].fCurElev) << "no tick yet";
    Game_nFrameCount = 2;
    for (int frame = 0; frame < 30; frame++)
        nusky_WorkLightsAndSun(sky);
    EXPECT_FLOAT_EQ(2000.0f, sky->aLight[1].fCurElev) << "60 of its 120 ticks";
    EXPECT_FLOAT_EQ(30000.0f, sky->aLight[1].fCurAng);
    for (int frame = 0; frame < 100; frame++)
        nusky_WorkLightsAndSun(sky);
    EXPECT_FLOAT_EQ(3000.0f, sky->aLight[1].fCurElev) << "and it stays at its end";
    EXPECT_FLOAT_EQ(20000.0f, sky->aLight[1].fCurAng);
    // The sun: 131 frames of the 300 of its 10 seconds, then past its end.
    EXPECT_NEAR(1000.0 + 4000.0 * 131 / 300, Nusky_nSunAngle, 2);
    for (int frame = 0; frame < 200; frame++)
        nusky_WorkLightsAndSun(sky);
    EXPECT_EQ(5000, Nusky_nSunAngle);
    // A cycle of 1 second or less keeps the sun at its start.
    nusky_SetSky(1);
    nusky_WorkLightsAndSun(nusky_pCurrentSky);
    EXPECT_EQ(1000, Nusky_nSunAngle);
}

TEST_F(Sky, CloudBlocksAreCutFinerNearTheCameraAndNearTheSkyLights)
{
    NuskyDef_t list[NUSKY_NUM_SKIES];
    nusky_GetCompiledDefinitions(list);
    NuskyDef_t d = list[0]; // 2048-foot blocks: distances count in 256-foot steps
    // A light whose attenuation over the squared distance is 0.1 at 1000 feet.
    d.aLight[1].fRadialAttenuation = 100000.0f;
    d.aLight[1].CloudPos_PS = {{20000.0f, 0.0f, 0.0f}};
    const struct
    {
        float x, z;
        int level;
    } cases[] = {
        {0, 0, 2},         {-2000, 1840, 2}, {4000, 0, 2},     {4096, 0, 1},
        {-4000, -4192, 0}, {8191, 0, 1},     {8192, 0, 0},     {20000, 999, 3}, // near the light: 0 + 3
        {20000, 1200, 2},  {20000, 1500, 1}, {20000, 2300, 0},                  // 0.069, 0.044, 0.019
        {20000, 1000, 2},                                                       // exactly 0.1 is not above
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.level, nusky_CloudBlockLevel(&d, 0.0f, 0.0f, c.x, c.z)) << c.x << " " << c.z;
    // Near the camera and near a light the level stops at 3.
    d.aLight[1].CloudPos_PS = {{0.0f, 0.0f, 100.0f}};
    EXPECT_EQ(3, nusky_CloudBlockLevel(&d, 0.0f, 0.0f, 0.0f, 0.0f));
}

TEST_F(Sky, ACloudVertexIsLitByThePoweredSkyLightsAndFadesWithDistance)
{
    NuskyDef_t list[NUSKY_NUM_SKIES];
    nusky_GetCompiledDefinitions(list);
    NuskyDef_t d = list[0]; // viewable distance 5200, alpha scale 0.5
    NuskyLight_t& l = d.aLight[0];
    l.nPower = 1;
    l.fRadius = 10;
    l.afColor[0] = 1, l.afColor[1] = 0.5f, l.afColor[2] = 0.0f;
    l.CloudPos_PS = {{1000.0f, 0.0f, 0.0f}};
    const Vec3_t camera = {{0.0f, 0.0f, 0.0f}};
    const struct
    {
        float x, z, alphaScale;
        uint16_t power;
        float r, g, b, a;
    } cases[] = {
        {0, 0, 1, 0, 32, 32, 32, 127.5f},                          // the camera's own spot, unlit
        {0, 5200, 1, 0, 32, 32, 32, 63.75f},                       // half faded at the reach
        {0, 7400, 1, 0, 32, 32, 32, 0},                            // gone beyond 1.41 x the reach
        {0, 0, 0.5f, 0, 32, 32, 32, 63.75f},                       // the weather thins the layer
        {1100, 0, 1, 1, 255, 32 + 127.5f, 32, 127.5f * 0.9776f},   // 255 x 100 x 100 / 100^2 = 255
        {1000, 200, 1, 1, 32 + 63.75f, 32 + 31.875f, 32, 125.05f}, // a quarter at 200 feet
        {1000.5f, 0, 1, 1, 32, 32, 32, 125.14f},                   // closer than a foot: no light
        {1100, 0, 1, 0, 32, 32, 32, 124.7f},                       // POWER 0: off
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.x) + " " + std::to_string(c.z));
        Nusky_fCloudAlphaScale = c.alphaScale;
        l.nPower = c.power;
        GrVertex v{};
        nusky_LightCloudLayerVertex(&d, &camera, c.x, c.z, &v);
        EXPECT_NEAR(c.r, v.r, 0.01f);
        EXPECT_NEAR(c.g, v.g, 0.01f);
        EXPECT_NEAR(c.b, v.b, 0.01f);
        EXPECT_NEAR(c.a, v.a, 0.5f);
    }
}

TEST_F(Sky, TheFlareGrowsWhileTheSunShowsAndFadesWhenCoveredOrOffScreen)
{
    r2gen::Archive a;
    AddBuiltSky(a);
    Open(a);
    nusky_SetSky(nusky_LoadTrack('M')); // the clear day: flare and sun
    ASSERT_EQ(0, Nusky_bFlareMissing);
    Nusky_anSunScreen[0] = 256, Nusky_anSunScreen[1] = 300;
    // Nothing drawn over the sun: the depth buffer's far value.
    grBufferClear(0, 0, 0xFFFF);
    for (int frame = 1; frame < 10; frame++)
    {
        nusky_LensFlare();
        EXPECT_NEAR(0.01f * (float)frame, nusky_fWhiteSat, 1e-5f) << frame;
        EXPECT_EQ(3, Nusky_nSunSizeDelta);
    }
    nusky_LensFlare();
    EXPECT_EQ(NUSKY_FLARE_MAX, nusky_fWhiteSat) << "at the top in ten frames";
    EXPECT_FLOAT_EQ(0.0f, Nusky_fWhiteSatDelta);
    nusky_LensFlare();
    EXPECT_EQ(NUSKY_FLARE_MAX, nusky_fWhiteSat) << "and held there";
    // Straight over the centre and a quarter of the height above it: 0.1 x 1 x 0.75.
    EXPECT_FLOAT_EQ(0.075f, World_fWhiteSat);
    EXPECT_FLOAT_EQ(0.075f, mesh3d_GetWhiteSat());

    // Something drawn over the sun: the flare fades by 0.01 a frame and the sun shrinks.
    grBufferClear(0, 0, 0x1234);
    nusky_LensFlare();
    EXPECT_NEAR(0.09f, nusky_fWhiteSat, 1e-5f);
    EXPECT_EQ(-3, Nusky_nSunSizeDelta);
    // Off the screen (behind the camera) it fades on to nothing.
    Nusky_anSunScreen[0] = Nusky_anSunScreen[1] = -1;
    for (int frame = 0; frame < 8; frame++)
        nusky_LensFlare();
    EXPECT_NEAR(0.01f, nusky_fWhiteSat, 1e-5f);
    nusky_LensFlare();
    EXPECT_EQ(0.0f, nusky_fWhiteSat) << "gone in the tenth frame";
    EXPECT_EQ(0.0f, World_fWhiteSat);
    EXPECT_EQ(-3, Nusky_nSunSizeDelta);

    // A sky without the flare flag leaves it alone.
    nusky_pCurrentSky->nFlags &= (uint16_t)~NUSKY_FLAG_LENS_FLARE;
    Nusky_anSunScreen[0] = 256, Nusky_anSunScreen[1] = 300;
    grBufferClear(0, 0, 0xFFFF);
    nusky_LensFlare();
    EXPECT_FLOAT_EQ(0.0f, nusky_fWhiteSat);
}
} // namespace
