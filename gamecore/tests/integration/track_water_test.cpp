// Tests of the generated tracks' water and sky objects.
//
// The water and sky objects of the generated tracks in the demo archive, attached as a race attaches them:
// the puddles on the water crossings with their four frames and waves, the storm track's lake in storm waves
// and its clouds, the waterfalls over the rock walls, each in the sectors it touches, and the tunnels' path
// sectors, where no rain spawns; and the pictures (in the test's temporary folder): a lake's waves and a
// puddle's shimmer change from frame to frame, a waterfall's sheet and the mist at its foot show.
#include "gamecore/tests/track_fixture.h"
#include "testsupport/lowtest.h"
#include "gamecore/track/weather.h"
#include "gamecore/track/weather_internal.h"
#include "vornt/engine3d/paths.h"
#include "platform/glide/glidesim.h"
#include "testsupport/worldframe.h"
#include "vornt/engine3d/glcount.h"
#include "vornt/engine3d/gutil.h"
#include "vornt/engine3d/puddle.h"
#include "vornt/engine3d/waterfall.h"
#include "vornt/engine3d/wavegen.h"
#include "vornt/base/sysmem.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace
{
constexpr uint16_t kPuddleId = 5, kCloudId = 9;

// The world objects an instance of the type made.
std::vector<WorldOb_t*> ObjectsOfType(uint16_t id)
{
    std::vector<WorldOb_t*> found;
    for (WorldOb_t* ob = (WorldOb_t*)linklist_GetHead(&Worldob_List); ob;
         ob = (WorldOb_t*)linklist_GetNext(&Worldob_List, ob))
        if (ob->pInstance && ob->pInstance->id == id)
            found.push_back(ob);
    return found;
}

// The lake: the plain object that kept its wave generator.
WorldOb_t* Lake()
{
    for (WorldOb_t* ob : ObjectsOfType(0))
        if (ob->pInstance->pWaveGen)
            return ob;
    return nullptr;
}

std::vector<Waterfall_t*> FallsInUse()
{
    std::vector<Waterfall_t*> falls;
    for (Waterfall_t& wf : Waterfall_aTable)
        if (wf.bInUse)
            falls.push_back(&wf);
    return falls;
}

// The sectors whose puddle lists hold the puddle.
int SectorsListing(const Puddle_t* p)
{
    int n = 0;
    for (uint32_t k = 0; k < World_nSectors; k++)
    {
        LinkRoot_t* list = &World_pSectors[k].pSectorCache->PuddleLinkRoot;
        for (PuddleLink_t* l = (PuddleLink_t*)linklist_GetHead(list); l;
             l = (PuddleLink_t*)linklist_GetNext(list, l))
            n += l->pPuddle == p;
    }
    return n;
}

class TrackWater : public LowTest, public DemoTracks
{
  protected:
    void SetUp() override
    {
        weather_ModuleInit();
        dir = ::testing::TempDir() + "trelvane_water";
        std::filesystem::create_directories(dir);
    }
    void TearDown() override
    {
        wavegen_SetStormIntensity(0);
    }
    // Attaches the track as a race does, between its memory marks, runs check on it and detaches it.
    void Attached(int track, const std::function<void()>& check)
    {
        SCOPED_TRACE("track " + std::to_string(track));
        LaunchResets();
        const unsigned objects = obsys_StartFrame();
        void* system = sysmem_StartFrame();
        ASSERT_EQ(1, terrain_Attach(track));
        check();
        terrain_Done();
        obsys_ReleaseFrame(objects);
        sysmem_fReleaseFrame(system);
    }
    // One frame from eye toward target, fogless, with the world's light; the picture.
    std::vector<uint16_t> Frame(const Vec3_t& eye, const Vec3_t& target, const std::string& name)
    {
        const Vec3_t up = {{0, 1, 0}};
        xfm_BuildLookat(&cam.Xfm, &eye, &target, &up);
        mesh3d_SetAmbientLight(0.8f, 0.8f, 0.8f, 1.0f);
        glcount_Advance(1, 0);
        DrawWorld(cam, eye, false);
        grBufferSwap(0);
        EXPECT_EQ(0, glidesim_WritePng((dir + "/" + name + ".png").c_str()));
        return worldframe::Scene::Picture();
    }
    // Of two eyes, the first that stands over a sector of the road.
    static Vec3_t OnTheRoad(const Vec3_t& a, const Vec3_t& b)
    {
        return world_FindSectorContainingPoint(nullptr, a.p[0], a.p[2]) ? a : b;
    }
    XfmCamera_t cam{};
    std::string dir;
};

int Differing(const std::vector<uint16_t>& a, const std::vector<uint16_t>& b)
{
    int n = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); i++)
        n += a[i] != b[i];
    return n;
}

TEST_F(TrackWater, TheTracksHoldTheirPuddlesLakeWaterfallsAndClouds)
{
    struct Case
    {
        int track;
        size_t puddles;
        int lakeMode; // -1 none
        size_t falls, clouds;
        bool tunnel; // path sectors under its roof where no rain spawns
    };
    // Tunnel Vision and its mirror: the lake in storm waves, the clouds and two puddles on the road; Over 'N'
    // Under and Alpine Air (and their mirrors): puddles on the crossing and falls over the rock walls; a
    // track with its puddles alone. The storm track has a fall at its tunnel's mouth; it and Over 'N' Under
    // have tunnels.
    const Case cases[] = {
        {0, 2, 2, 1, 6, true},   {9, 2, 2, 1, 6, true},    {1, 2, -1, 2, 0, true},  {10, 2, -1, 2, 0, true},
        {7, 2, -1, 2, 0, false}, {16, 2, -1, 2, 0, false}, {2, 2, -1, 0, 0, false},
    };
    for (const Case& c : cases)
        Attached(c.track,
                 [&]
                 {
                     const std::vector<WorldOb_t*> puddles = ObjectsOfType(kPuddleId);
                     ASSERT_EQ(c.puddles, puddles.size());
                     for (WorldOb_t* ob : puddles)
                     {
                         const Puddle_t* p = (const Puddle_t*)ob->pUserObject;
                         ASSERT_NE(nullptr, p);
                         EXPECT_EQ(4u, p->nFrames) << "frames ..0 to ..2 and the mesh's own ..3";
                         ASSERT_NE(nullptr, p->pWaveGen);
                         EXPECT_GT(p->pWaveGen->fUnitIntensity, 0.0f);
                         EXPECT_TRUE(ob->nFlags & WORLDOB_FLAG_NO_DRAW);
                         EXPECT_GE(SectorsListing(p), 1);
                         // On the road.
                         const WorldSector_t* s = world_FindSectorContainingPoint(
                             nullptr, ob->Orient.Pos.p[0], ob->Orient.Pos.p[2]);
                         EXPECT_NE(nullptr, s) << "the puddle lies on the road";
                     }
                     WorldOb_t* lake = Lake();
                     if (c.lakeMode < 0)
                         EXPECT_EQ(nullptr, lake);
                     else
                     {
                         ASSERT_NE(nullptr, lake);
                         EXPECT_EQ(c.lakeMode, ((WaveGen_t*)lake->pInstance->pWaveGen)->nMode);
                         EXPECT_GT(lake->Tws.IntersectList.nCount, 0u) << "drawn with the road beside it";
                     }
                     const std::vector<Waterfall_t*> falls = FallsInUse();
                     ASSERT_EQ(c.falls, falls.size());
                     // The first with mist at its foot, the next a curtain without.
                     for (size_t k = 0; k < falls.size(); k++)
                         EXPECT_EQ(k % 2 ? (uint32_t)(WATERFALL_FLAG_CURTAIN | WATERFALL_FLAG_NO_MIST) : 0u,
                                   falls[k]->nFlags);
                     for (Waterfall_t* wf : falls)
                     {
                         EXPECT_GT(wf->Tws.IntersectList.nCount, 0u);
                         EXPECT_NE(nullptr, wf->apTex[WATERFALL_TEX_SHEET]) << "the track's water frames";
                     }
                     const std::vector<WorldOb_t*> clouds = ObjectsOfType(kCloudId);
                     ASSERT_EQ(c.clouds, clouds.size());
                     for (WorldOb_t* ob : clouds)
                     {
                         const OrthoCloud_t* cloud = (const OrthoCloud_t*)ob->pUserObject;
                         ASSERT_NE(nullptr, cloud);
                         EXPECT_GT(cloud->nCards, 0u);
                         EXPECT_GT(cloud->fCardSize, 0.0f);
                         EXPECT_GT(ob->Tws.IntersectList.nCount, 0u) << "drawn with the sectors below it";
                     }
                     // The tunnel's path sectors keep the rain out: with the player in one, its zone is
                     // built.
                     PathSector_t* covered = nullptr;
                     int flagged = 0;
                     PathSector_t* sectors = paths_GetPathSector(0);
                     ASSERT_NE(nullptr, sectors);
                     for (uint32_t i = 0; i < World_pWorld->nPathSectors; i++)
                         if (sectors[i].nFlags & WEATHER_NOSPAWN_FLAG)
                             flagged++, covered = &sectors[i];
                     EXPECT_EQ(c.tunnel, flagged > 0) << flagged;
                     if (covered)
                     {
                         static PathSector_t* s_player;
                         s_player = covered;
                         Weather_Hooks.pfnPlayerPathSector = [] { return s_player; };
                         weather_Reset();
                         weather_SetRain(1.0f);
                         xfm_InitStack(&cam);
                         weather_Work();
                         EXPECT_GT(weather_GetNoSpawnZoneCount(), 0);
                         Weather_Hooks.pfnPlayerPathSector = nullptr;
                     }
                 });
}

TEST_F(TrackWater, TheLakeIsStillWithoutAStormAndMovesInOne)
{
    Attached(0,
             [&]
             {
                 WorldOb_t* lake = Lake();
                 ASSERT_NE(nullptr, lake);
                 const Vec3_t at = lake->Orient.Pos;
                 // On the road beside it, looking down at it.
                 const float yaw = (float)lake->pInstance->angle_y * (2.0f * 3.14159265f / 65536.0f);
                 const float rx = std::cos(yaw) * 75, rz = -std::sin(yaw) * 75;
                 Vec3_t eye = OnTheRoad(Vec3_t{{at.p[0] + rx, at.p[1] + 30, at.p[2] + rz}},
                                        Vec3_t{{at.p[0] - rx, at.p[1] + 30, at.p[2] - rz}});
                 ASSERT_NE(nullptr, world_FindSectorContainingPoint(nullptr, eye.p[0], eye.p[2]));
                 wavegen_SetStormIntensity(0);
                 const std::vector<uint16_t> calm0 = Frame(eye, at, "lake_calm_0");
                 glcount_Advance(7, 0);
                 const std::vector<uint16_t> calm1 = Frame(eye, at, "lake_calm_1");
                 wavegen_SetStormIntensity(1);
                 const std::vector<uint16_t> storm0 = Frame(eye, at, "lake_storm_0");
                 glcount_Advance(7, 0);
                 const std::vector<uint16_t> storm1 = Frame(eye, at, "lake_storm_1");
                 const int calm = Differing(calm0, calm1), storm = Differing(storm0, storm1);
                 EXPECT_GT(storm, 2000) << "the storm's waves move the lake";
                 EXPECT_LT(calm * 4, storm) << "without a storm the lake lies flat";
                 EXPECT_GT(Differing(calm1, storm0), 2000) << "the storm raises waves on it";
             });
}

TEST_F(TrackWater, APuddleShimmersFromFrameToFrame)
{
    Attached(1,
             [&]
             {
                 const std::vector<WorldOb_t*> puddles = ObjectsOfType(kPuddleId);
                 ASSERT_FALSE(puddles.empty());
                 const WorldOb_t* ob = puddles[0];
                 const Vec3_t at = ob->Orient.Pos;
                 const float yaw = (float)ob->pInstance->angle_y * (2.0f * 3.14159265f / 65536.0f);
                 const float fx = std::sin(yaw) * 45, fz = std::cos(yaw) * 45;
                 const Vec3_t eye = OnTheRoad(Vec3_t{{at.p[0] - fx, at.p[1] + 14, at.p[2] - fz}},
                                              Vec3_t{{at.p[0] + fx, at.p[1] + 14, at.p[2] + fz}});
                 const std::vector<uint16_t> a = Frame(eye, at, "puddle_0");
                 glcount_Advance(5, 0);
                 const std::vector<uint16_t> b = Frame(eye, at, "puddle_1");
                 EXPECT_GT(Differing(a, b), 1500) << "its frames, waves and shimmer move";
             });
}

TEST_F(TrackWater, AWaterfallsSheetAndTheMistAtItsFootShow)
{
    Attached(1,
             [&]
             {
                 const std::vector<Waterfall_t*> falls = FallsInUse();
                 ASSERT_EQ(2u, falls.size());
                 Waterfall_t* wf = falls[0];
                 ASSERT_FALSE(wf->nFlags & WATERFALL_FLAG_NO_MIST);
                 // From the road before it, looking at the middle of the fall.
                 const Vec3_t foot = {{wf->Pos.p[0] + wf->Dir.p[0] * 12, wf->Pos.p[1] - wf->fHeight * 0.6f,
                                       wf->Pos.p[2] + wf->Dir.p[2] * 12}};
                 const float ax = -wf->Dir.p[2] * 45, az = wf->Dir.p[0] * 45;
                 const float inx = wf->Dir.p[0] * 20, inz = wf->Dir.p[2] * 20;
                 const float y = wf->Pos.p[1] - wf->fHeight + 8;
                 const Vec3_t eye = OnTheRoad(Vec3_t{{wf->Pos.p[0] + inx + ax, y, wf->Pos.p[2] + inz + az}},
                                              Vec3_t{{wf->Pos.p[0] + inx - ax, y, wf->Pos.p[2] + inz - az}});
                 waterfall_SetWhiteSat(0.5f);
                 const std::vector<uint16_t> both = Frame(eye, foot, "waterfall_sheet_and_mist");
                 wf->nFlags |= WATERFALL_FLAG_NO_MIST;
                 const std::vector<uint16_t> sheet = Frame(eye, foot, "waterfall_sheet");
                 for (Waterfall_t* f : falls)
                     f->nFlags |= WATERFALL_FLAG_HIDDEN;
                 const std::vector<uint16_t> none = Frame(eye, foot, "waterfall_hidden");
                 EXPECT_GT(Differing(sheet, none), 1500) << "the sheet";
                 EXPECT_GT(Differing(both, sheet), 200) << "the mist";
             });
}
} // namespace
