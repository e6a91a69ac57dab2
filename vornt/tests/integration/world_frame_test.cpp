// Tests the first drawn frame of a generated track through the real engine.
//
// The first drawn track: the generated world drawn through the real engine on the software 3D board from a
// camera at a start position looking down the track. The picture is written as a PNG and its pixel facts
// checked: ground, walls against the sky, the fence's cut-outs, fog toward the fogged edge, the terrain
// light, the crate and the translucent panel; the frame is the same drawn again or in two row bands; the
// crate's instance becomes live and is released as the camera goes along the track and back.
#include "platform/glide/glidesim.h"
#include "testsupport/buildpaths.h"
#include "testsupport/worldframe.h"
#include "vornt/engine3d/light.h"
#include "vornt/engine3d/mesh3d.h"
#include "vornt/engine3d/worldob.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace
{
using worldframe::Scene;
using Rgb = std::array<int, 3>;

int Distance(const Rgb& a, const Rgb& b)
{
    return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
}

int Brightness(const Rgb& c)
{
    return c[0] + c[1] + c[2];
}

Vec3_t Point(const worldgen::World& w, float s, float lateral, float y)
{
    auto p = worldgen::WorldPoint(w, s, lateral, y);
    return Vec3_t{{p[0], p[1], p[2]}};
}

// The colour where a world point shows; the point must be on the screen.
Rgb At(const Vec3_t& p)
{
    auto s = Scene::Screen(p);
    EXPECT_TRUE(s[0] >= 0 && s[0] < worldframe::kWidth && s[1] >= 0 && s[1] < worldframe::kHeight)
        << "off the screen at " << s[0] << ", " << s[1];
    return Scene::Pixel((int)s[0], (int)s[1]);
}

// Every terrain light on or off.
void TerrainLightsOn(bool on)
{
    for (uint32_t k = 0; k < World_nSectors; k++)
    {
        LinkRoot_t* lights = &World_pSectors[k].pSectorCache->aIntersectList[TWS_TYPE_LIGHT];
        for (TwsIntersect_t* r = (TwsIntersect_t*)linklist_GetHead(lights); r;
             r = (TwsIntersect_t*)linklist_GetNext(lights, r))
        {
            WorldLight_t* l = (WorldLight_t*)r->pTws->pOwner;
            if (l->pOwner == World_pMesh)
                light_TurnOn(&l->Light, on);
        }
    }
}

// The terrain's translucent material.
Mesh3dMtlDef_t* Glass()
{
    for (uint32_t i = 0; i < World_pMesh->nMtlCount; i++)
        if (World_pMesh->pMtl[i].nFlags & MESH3D_MTL_XLUCENT)
            return &World_pMesh->pMtl[i];
    return nullptr;
}

WorldOb_t* LiveCrate()
{
    return (WorldOb_t*)linklist_GetHead(&Worldob_List);
}

std::string PicturePath(const std::string& name)
{
    const std::string dir = buildpaths_Binary("pictures");
    std::filesystem::create_directories(dir);
    return dir + "/" + name;
}

TEST(WorldFrame, TheFirstTrackIsDrawnWithItsGroundWallsFenceFogLightAndCrate)
{
    Scene scene(worldframe::FirstTrack());
    const worldgen::World& w = scene.world;
    scene.Frame();
    const std::string path = PicturePath("world_first_track.png");
    ASSERT_EQ(0, glidesim_WritePng(path.c_str()));
    SCOPED_TRACE("picture in " + path);
    ASSERT_NE(nullptr, LiveCrate()) << "the crate's sector is in range";

    // Ground at the bottom centre (row 0 is the bottom): the olive floor, a little fogged.
    const Rgb ground = Scene::Pixel(worldframe::kWidth / 2, 4);
    EXPECT_LT(Distance(ground, {80, 89, 54}), 60) << ground[0] << " " << ground[1] << " " << ground[2];
    EXPECT_GT(ground[1], ground[2] + 20);
    // The sky over the walls; the outer wall ahead hides it at eye height.
    EXPECT_LT(Distance(worldframe::kSky, Scene::Pixel(worldframe::kWidth / 2, worldframe::kHeight - 4)), 6);
    const Rgb wall = At(Point(w, 1.0f, 0.5f, 6)), farWall = At(Point(w, 1.9f, 0.5f, 6));
    EXPECT_GT(wall[0], wall[2] + 30) << "brick-red";
    EXPECT_GT(Distance(farWall, worldframe::kSky), 80) << "the far wall, fogged, hides the sky";

    // The fence: yellow posts with the red wall showing through the cut-outs between them.
    int posts = 0, holes = 0;
    for (int i = 0; i < 200; i++)
    {
        const Rgb c = At(Point(w, 1.05f + 0.5f * (float)i / 200, 0.5f - w.fenceInset / w.width, 3));
        if (c[0] > 120 && c[1] > 110 && c[2] < 90)
            posts++;
        else if (c[0] > c[1] + 20 && c[0] > c[2] + 20)
            holes++;
    }
    EXPECT_GT(posts, 30);
    EXPECT_GT(holes, 60);

    // The crate stands in front of the panel: brown planks, the panel's blue hidden where it stands.
    const Vec3_t crate = Point(w, (float)w.crateSector + w.crateAt, w.crateLateral, 2);
    const Rgb planks = At(crate);
    EXPECT_GT(planks[0], planks[1]);
    EXPECT_GT(planks[1], planks[2]);
    const Vec3_t besideCrate = Point(w, (float)w.glassSector + w.glassAt, w.crateLateral - 0.15f, 2);
    const Rgb panel = At(besideCrate);
    Glass()->ConstColor.a = 0; // the panel leaves no colour
    scene.Frame();
    EXPECT_EQ(planks, At(crate)) << "a translucent triangle behind an opaque one is hidden";
    EXPECT_GT(panel[2] - At(besideCrate)[2], 15) << "where nothing hides it the panel tints blue";
}

TEST(WorldFrame, FogThickensTowardTheFoggedEdge)
{
    Scene scene(worldframe::FirstTrack());
    const worldgen::World& w = scene.world;
    // The fog's share of a pixel: how far fog moves it from the picture without fog.
    auto fogShare = [&scene](const Vec3_t& p)
    {
        scene.Frame(false);
        const Rgb clear = At(p);
        scene.Frame(true);
        return Distance(clear, At(p));
    };
    const Vec3_t far = Point(w, 1.9f, 0.5f, 6), near = Point(w, 1.1f, 0, 0);
    const int farShare = fogShare(far), nearShare = fogShare(near);
    EXPECT_GT(farShare, nearShare + 20) << "the far wall is fogged more than the near ground";
    EXPECT_GT(farShare, 60);
    // From the back of the sector, far from its fogged trailing edge, the same wall is hardly fogged.
    scene.AtStart(1);
    EXPECT_LT(fogShare(far) * 2, farShare);
}

TEST(WorldFrame, TheTerrainLightBrightensTheGroundUnderIt)
{
    Scene scene(worldframe::FirstTrack());
    const worldgen::World& w = scene.world;
    const Vec3_t under = Point(w, (float)w.lightSector + w.lightAt, w.lightLateral, 0);
    const Vec3_t away = Point(w, 1.9f, 0.2f, 0);
    scene.Frame();
    const Rgb lit = At(under), litAway = At(away);
    TerrainLightsOn(false);
    scene.Frame();
    const Rgb dark = At(under);
    EXPECT_GT(Brightness(lit), Brightness(dark) + 40);
    EXPECT_GT(lit[0] - lit[2], dark[0] - dark[2]) << "warm light";
    EXPECT_EQ(litAway, At(away)) << "the ground beyond its reach is unchanged";
}

TEST(WorldFrame, TheSameFrameGivesTheSameBytesAgainInTwoRowBandsAndOnTwoThreads)
{
    Scene scene(worldframe::FirstTrack());
    scene.Frame();
    const std::vector<uint16_t> once = Scene::Picture();
    scene.Frame();
    EXPECT_TRUE(once == Scene::Picture()) << "drawn twice";
    glidesim_SetRowBands(2);
    scene.Frame();
    glidesim_SetRowBands(1);
    EXPECT_TRUE(once == Scene::Picture()) << "in two row bands";
    glidesim_SetDrawThreads(2);
    scene.Frame();
    EXPECT_TRUE(once == Scene::Picture()) << "on two threads";
    glidesim_SetDrawThreads(1);
}

TEST(WorldFrame, TheCrateIsMadeLiveAndReleasedAsTheCameraGoesAlongTheTrackAndBack)
{
    Scene scene(worldframe::FirstTrack());
    const worldgen::World& w = scene.world;
    // Live while the camera's sector sees the crate's sector in its display list (two sectors each way).
    auto inRange = [&w](int k)
    {
        int d = std::abs(k - w.crateSector);
        return std::min(d, w.sectors - d) <= w.displayReach;
    };
    std::string seen, expected;
    for (int step = 0; step <= 2 * w.sectors; step++)
    {
        int k = step <= w.sectors ? step : 2 * w.sectors - step; // out along the track and back
        float s = (float)(k % w.sectors) + 0.5f;
        scene.Look(Point(w, s, 0, 5), Point(w, s + 0.4f, 0, 3));
        scene.Frame();
        ASSERT_EQ(World_pSectors + k % w.sectors, World_pDisplaySector);
        ActsysHeader_t* crate = scene.Crate();
        ASSERT_NE(nullptr, crate);
        const bool live = (crate->nState & ACTSYS_STATE_MASK) == ACTSYS_STATE_DYNAMIC;
        EXPECT_EQ(live ? 1u : 0u, Worldob_List.nCount);
        seen += live ? 'L' : '.';
        expected += inRange(k % w.sectors) ? 'L' : '.';
    }
    EXPECT_EQ(expected, seen);
    EXPECT_NE(std::string::npos, seen.find(".L")) << "made live again on the way back";
}

TEST(WorldFrame, TheTerrainsTranslucentTrianglesAreDrawnBeforeTheObjects)
{
    // The panel stands in front of the crate: drawn first, its depth keeps the crate out behind it.
    worldgen::World w = worldframe::FirstTrack();
    w.glassAt = 0.2f, w.glassHeight = 3, w.crateAt = 0.5f;
    Scene scene(w);
    scene.Frame();
    ASSERT_NE(nullptr, LiveCrate());
    const Vec3_t behind = Point(w, (float)w.crateSector + w.crateAt, w.crateLateral, 0.8f);
    const Vec3_t above = Point(w, (float)w.crateSector + w.crateAt, w.crateLateral, 3.8f); // over the panel
    const Rgb withCrate = At(behind), aboveWithCrate = At(above);
    LiveCrate()->nFlags |= WORLDOB_FLAG_INACTIVE;
    scene.Frame();
    EXPECT_EQ(withCrate, At(behind)) << "the crate does not show through the panel";
    EXPECT_GT(Distance(aboveWithCrate, At(above)), 30) << "over the panel the crate is drawn";
    LiveCrate()->nFlags &= ~WORLDOB_FLAG_INACTIVE;
}
} // namespace
