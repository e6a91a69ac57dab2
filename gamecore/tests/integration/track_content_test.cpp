// Tests of the generated tracks' paths, starts and placed content.
//
// The generated tracks of the demo archive the build writes, attached as a race attaches them: path 0 of
// every track is a closed loop whose guide points all lie on the road's floor between its walls, its
// shortcuts fork from it and join it again, and only their sectors are marked as a shortcut; the view from
// the start of each track, drawn through the engine with its sky and fog and written as a PNG, differs from
// every other track's in ground, walls, sky and fog; and a scripted truck laps each distinct track in
// simulated time without leaving the road.
#include "gamecore/physics/physdata.h"
#include "testsupport/lowtest.h"
#include "gamecore/physics/surface.h"
#include "gamecore/tests/track_fixture.h"
#include "platform/glide/glidesim.h"
#include "testsupport/buildpaths.h"
#include "testsupport/truckrig.h"
#include "testsupport/worldframe.h"
#include "tools/collgen.h"
#include "tools/pathgen.h"
#include "vornt/engine3d/actsys.h"
#include "vornt/engine3d/fog.h"
#include "vornt/engine3d/glcount.h"
#include "vornt/engine3d/gutil.h"
#include "vornt/engine3d/light.h"
#include "vornt/engine3d/mesh3d.h"
#include "vornt/engine3d/paths.h"
#include "vornt/base/dbgprint.h"
#include "vornt/base/sysmem.h"
#include "vornt/base/xfm.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace
{
using Rgb = std::array<int, 3>;
constexpr float kWallMargin = 4;             // feet a guide point keeps from the walls, half a truck
constexpr float kFloorSlack = 1;             // feet between the path's height and the floor's
constexpr uint8_t kFloorTypes[2] = {20, 25}; // the track surfaces of the road: asphalt .. a jump's ramp
constexpr uint8_t kStripTypes[2] = {34, 35}; // and the strips laid on it: a booster, a metal plate
constexpr int kFogBand[2] = {150, 250};      // rows round the horizon of the view from the start

// The distinct track layouts: tracks 0-8 and the test track (9-17 mirror 0-8).
constexpr int kDistinctTracks[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 18};

class GeneratedTracks : public LowTest, public TrackRig
{
  protected:
    void SetUp() override
    {
        StartFile(buildpaths_Binary("cabinet/pz3.r2"));
    }
    void TearDown() override
    {
        Dbgprint_pfnWatch = nullptr; // a test that watched the debug prints and stopped early
        Stop();
    }
    // Attaches the track as a race does, between its memory marks, runs check on it and detaches it.
    void Attached(int track, const std::function<void()>& check)
    {
        SCOPED_TRACE(Tracks_aInfo[track].pszTrackName +
                     std::string(track >= 9 && track < 18 ? " (mirror)" : ""));
        LaunchResets();
        const unsigned objects = obsys_StartFrame();
        void* system = sysmem_StartFrame();
        ASSERT_EQ(1, terrain_Attach(track));
        check();
        terrain_Done();
        obsys_ReleaseFrame(objects);
        sysmem_fReleaseFrame(system);
    }
};

// The height of the road's floor under (x, z) from the world's collision grid, if there is floor.
bool RoadFloorAt(float x, float z, float& y)
{
    const CollideGrid_t& g = World_pWorld->CollGrid;
    const int col = collgen::CellOf(x, g.x0, g.nx, g.sx), row = collgen::CellOf(z, g.z0, g.nz, g.sz);
    const CollTList_t& cell = g.pCells[row * g.nx + col];
    const Mesh3dCollSurface_t& s = World_pWorld->CollSurface;
    for (uint32_t i = 0; i < cell.nCount; i++)
    {
        const CollTri_t& t = s.pTri[cell.pIndex[i]];
        const bool strip = t.nType >= kStripTypes[0] && t.nType <= kStripTypes[1];
        if ((!strip && (t.nType < kFloorTypes[0] || t.nType > kFloorTypes[1])) || t.UnitNorm.p[1] < 0.5f)
            continue;
        const Vec3_t &a = s.pVtx[t.anVtx[0]], &b = s.pVtx[t.anVtx[1]], &c = s.pVtx[t.anVtx[2]];
        auto side = [&](const Vec3_t& p, const Vec3_t& q)
        { return (q.p[0] - p.p[0]) * (z - p.p[2]) - (q.p[2] - p.p[2]) * (x - p.p[0]); };
        const float d0 = side(a, b), d1 = side(b, c), d2 = side(c, a);
        // A point on an edge two triangles share lies in both; rounding is not to leave it in neither.
        constexpr float e = 0.05f;
        if ((d0 >= -e && d1 >= -e && d2 >= -e) || (d0 <= e && d1 <= e && d2 <= e))
        {
            y = -(t.UnitNorm.p[0] * x + t.UnitNorm.p[2] * z + t.fPlaneD) / t.UnitNorm.p[1];
            return true;
        }
    }
    return false;
}

// How far (x, z) lies inside the left and the right wall of the world sector holding it (negative past a
// wall); false when no sector holds it.
bool InsideTheWalls(float x, float z, float& left, float& right)
{
    const WorldSector_t* w = world_FindSectorContainingPoint(nullptr, x, z);
    if (!w)
        return false;
    const WorldSectorCache_t* c = w->pSectorCache;
    auto inside = [&](int side, int corner)
    {
        return (x - c->BoundVtx[corner].p[0]) * c->BoundUnitNorm[side].p[0] +
               (z - c->BoundVtx[corner].p[1]) * c->BoundUnitNorm[side].p[1];
    };
    left = inside(0, 1);
    right = inside(2, 3);
    return true;
}

// A guide point of an edge: x, y, z at t of its guide span.
std::array<float, 3> GuidePoint(const PathEdge_t* e, float t)
{
    const float along = e->fGuideStart + e->fGuideLength * t;
    return {e->LeftPoint.p[0] + e->UnitDir.p[0] * along,
            e->leftPointY + e->unitDir3D.p[1] * e->unitScaler * along,
            e->LeftPoint.p[1] + e->UnitDir.p[1] * along};
}

// The lines between the guide points of the sector's edges, where travellers drive, on the floor, inside a
// world sector and away from its walls: sampled across the guide span and along the sector, just inside its
// edges (where the floor lies at the path's height) and half way.
void ExpectOnTheRoad(const PathSector_t* s)
{
    for (float t : {0.0f, 0.5f, 1.0f})
        for (float u : {0.02f, 0.5f, 0.98f})
        {
            const std::array<float, 3> a = GuidePoint(s->pFrontEdge, t), b = GuidePoint(s->pBackEdge, t);
            const float x = a[0] + (b[0] - a[0]) * u, y = a[1] + (b[1] - a[1]) * u,
                        z = a[2] + (b[2] - a[2]) * u;
            float floor = 0;
            ASSERT_TRUE(RoadFloorAt(x, z, floor)) << "no road under (" << x << ", " << z << ")";
            // Inside a sector the floor may rise over the line between its edges: a jump's ramp.
            if (u != 0.5f)
            {
                EXPECT_NEAR(y, floor, kFloorSlack) << "at (" << x << ", " << z << ")";
            }
            float left = 0, right = 0;
            ASSERT_TRUE(InsideTheWalls(x, z, left, right)) << "(" << x << ", " << z << ") lies in no sector";
            EXPECT_GE(left, kWallMargin) << "near the left wall at (" << x << ", " << z << ")";
            EXPECT_GE(right, kWallMargin) << "near the right wall at (" << x << ", " << z << ")";
        }
}

// The physics answers a triangle of the collision surface by its surface type, in the track's own set or, on
// the test track, the default set: a wall face (steep) is to be met as a wall, not driven up, and a floor as
// ground.
TEST_F(GeneratedTracks, EveryWallFaceIsAWallToThePhysicsAndEveryFloorIsGround)
{
    for (int track : kDistinctTracks)
        Attached(track,
                 [&]
                 {
                     const Mesh3dCollSurface_t& s = World_pWorld->CollSurface;
                     int walls = 0, floors = 0;
                     std::set<int> wrong;
                     for (uint32_t i = 0; i < s.nTriCount; i++)
                     {
                         const CollTri_t& t = s.pTri[i];
                         const Surface_t* surface = surface_GetSurface(t.nType);
                         ASSERT_NE(nullptr, surface) << "type " << (int)t.nType;
                         const bool wall = (surface->nFlags & SURFACE_FLAG_OBJECT_TERRAIN) != 0;
                         if (std::fabs(t.UnitNorm.p[1]) < 0.3f)
                         {
                             walls++;
                             if (!wall)
                                 wrong.insert(t.nType);
                         }
                         else if (t.UnitNorm.p[1] > 0.7f)
                         {
                             floors++;
                             if (wall)
                                 wrong.insert(t.nType);
                         }
                     }
                     EXPECT_GT(walls, 0);
                     EXPECT_GT(floors, 0);
                     for (int type : wrong)
                         ADD_FAILURE() << "surface type " << type << " answers as the wrong kind";
                 });
}

// Every surface record the game reads, of the default set and of each track's own, is one the physics can
// use: a record it refuses falls back to plain ground, and a booster strip so read pushes no truck on.
std::vector<std::string> SurfacePrints;

TEST_F(GeneratedTracks, TheGameTakesEverySurfaceRecordOfTheDefaultAndTrackSets)
{
    SurfacePrints.clear();
    Dbgprint_pfnWatch = [](const char* text)
    {
        if (!strncmp(text, "Surface:", 8))
            SurfacePrints.push_back(text);
    };
    for (int track : kDistinctTracks)
        Attached(track, [&] { EXPECT_GT(Surface_nDefaultCount, 0); });
    EXPECT_EQ(std::vector<std::string>{}, SurfacePrints);
}

TEST_F(GeneratedTracks, EveryPathIsAClosedLoopOnTheRoadAndItsShortcutsJoinIt)
{
    // Tracks with shortcuts: High Octane and Cliffhanger one, Double Barrel two; their mirrors the same.
    const int kShortcuts[RACE_NUM_TRACKS] = {0, 0, 0, 1, 0, 1, 2, 0, 0, 0, 0, 0, 1, 0, 1, 2, 0, 0, 0};
    for (int track = 0; track < RACE_NUM_TRACKS; track++)
        Attached(track,
                 [&]
                 {
                     const uint32_t count = World_pWorld->nPathSectors;
                     PathSector_t* first = paths_GetPathSector(0);
                     ASSERT_NE(nullptr, first);
                     std::set<const PathSector_t*> loop;
                     PathSector_t* s = first;
                     do
                     {
                         loop.insert(s);
                         ExpectOnTheRoad(s);
                         EXPECT_FALSE(s->nFlags & pathgen::kFlagShortcut) << "the loop is no shortcut";
                         paths_GetNextPathSector(&s, s);
                     } while (s != first && loop.size() <= count);
                     ASSERT_EQ(first, s) << "the path closes into a loop";
                     // Each fork's other branches lead back onto the loop.
                     size_t branches = 0, visited = loop.size();
                     for (const PathSector_t* f : loop)
                     {
                         if (!(f->nFlags & PATH_SECTOR_NEXT_CHOICES))
                             continue;
                         const PathSectorChoices_t* c = (const PathSectorChoices_t*)f->pNext;
                         for (uint32_t b = 1; b < c->nCount; b++, branches++)
                         {
                             const PathSector_t* t = c->ppPathSectors[b];
                             for (uint32_t steps = 0; !loop.count(t) && steps <= count; steps++, visited++)
                             {
                                 EXPECT_FALSE(t->nFlags & PATH_SECTOR_NEXT_CHOICES);
                                 EXPECT_TRUE(t->nFlags & pathgen::kFlagShortcut) << "the racers count it";
                                 ExpectOnTheRoad(t);
                                 t = (const PathSector_t*)t->pNext;
                             }
                             EXPECT_TRUE(loop.count(t)) << "the shortcut joins the loop";
                         }
                     }
                     EXPECT_EQ((size_t)kShortcuts[track], branches);
                     EXPECT_EQ((size_t)count, visited) << "every path sector is on the loop or a shortcut";
                 });
}

// A region of the picture: its mean colour.
Rgb RegionMean(int x0, int y0, int x1, int y1)
{
    std::array<long, 3> sum{};
    for (int y = y0; y < y1; y++)
        for (int x = x0; x < x1; x++)
        {
            const Rgb p = worldframe::Scene::Pixel(x, y);
            for (int k = 0; k < 3; k++)
                sum[(size_t)k] += p[(size_t)k];
        }
    const long n = (long)(x1 - x0) * (y1 - y0);
    return {(int)(sum[0] / n), (int)(sum[1] / n), (int)(sum[2] / n)};
}

int ColourDistance(const Rgb& a, const Rgb& b)
{
    return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
}

// What a picture from the start shows (y counts up from the bottom row): the sky at the top, the road below
// the eye, the walls at the sides and the far end of the road near the horizon, fogged and not.
struct StartView
{
    Rgb sky, ground, left, right;
    int fogged; // pixels toward the horizon that the fog took toward its colour
};

// One frame from the eye toward the target as the camera draws it: the track's sky, its fog (or none), the
// world from the eye's sector.
void DrawStartFrame(XfmCamera_t& cam, const Vec3_t& eye, bool fog)
{
    glcount_Advance(1, 0);
    TrackRig::DrawWorld(cam, eye, fog);
    grBufferSwap(0);
}

TEST_F(GeneratedTracks, TheViewFromTheStartOfEachTrackShowsItsOwnGroundWallsSkyAndFog)
{
    const std::string dir = ::testing::TempDir() + "trelvane_tracks";
    std::filesystem::create_directories(dir);
    std::vector<StartView> views;
    for (int track : kDistinctTracks)
        Attached(
            track,
            [&]
            {
                // Between the two front starts, a truck's cab high, looking down the road to the horizon.
                const WorldStart_t &a = World_pWorld->aStart[0], &b = World_pWorld->aStart[1];
                const float yaw = (float)a.nYaw * (2.0f * 3.14159265f / 65536.0f);
                Vec3_t eye = {{(a.Pos.p[0] + b.Pos.p[0]) / 2, (a.Pos.p[1] + b.Pos.p[1]) / 2 + 7,
                               (a.Pos.p[2] + b.Pos.p[2]) / 2}};
                Vec3_t to = {{eye.p[0] + 100 * std::sin(yaw), eye.p[1], eye.p[2] + 100 * std::cos(yaw)}};
                Vec3_t up = {{0, 1, 0}};
                XfmCamera_t cam{};
                xfm_BuildLookat(&cam.Xfm, &eye, &to, &up);
                mesh3d_SetAmbientLight(0.75f, 0.75f, 0.75f, 1.0f);
                StartView v;
                DrawStartFrame(cam, eye, false);
                const std::vector<uint16_t> clear = worldframe::Scene::Picture();
                DrawStartFrame(cam, eye, true);
                const std::string picture = dir + "/track_" + std::to_string(track) + ".png";
                EXPECT_EQ(0, glidesim_WritePng(picture.c_str()));
                RecordProperty("picture_" + std::to_string(track), picture);
                v.sky = RegionMean(0, 360, 511, 398);
                v.ground = RegionMean(200, 4, 312, 40);
                v.left = RegionMean(4, 130, 40, 190);
                v.right = RegionMean(472, 130, 508, 190);
                const FogTable_t* fog = (const FogTable_t*)World_pEdges[0].pFogTable;
                const Rgb colour = {(int)(fog->fUnitRed * 255), (int)(fog->fUnitGreen * 255),
                                    (int)(fog->fUnitBlue * 255)};
                v.fogged = 0;
                for (int y = kFogBand[0]; y < kFogBand[1]; y++)
                    for (int x = 128; x < 384; x++)
                    {
                        // The picture's rows run from the top.
                        const uint16_t c =
                            clear[(size_t)(worldframe::kHeight - 1 - y) * worldframe::kWidth + (size_t)x];
                        const Rgb before = {(c >> 11) * 255 / 31, ((c >> 5) & 63) * 255 / 63,
                                            (c & 31) * 255 / 31};
                        v.fogged += ColourDistance(worldframe::Scene::Pixel(x, y), colour) <
                                    ColourDistance(before, colour) - 12;
                    }
                views.push_back(v);
            });
    ASSERT_EQ(std::size(kDistinctTracks), views.size());
    // Facts that tell the tracks apart: no two tracks alike, and in each kind of fact most tracks their own.
    auto distinct = [&](Rgb StartView::*fact, int tolerance)
    {
        std::vector<Rgb> kinds;
        for (const StartView& v : views)
            if (std::none_of(kinds.begin(), kinds.end(),
                             [&](const Rgb& k) { return ColourDistance(k, v.*fact) < tolerance; }))
                kinds.push_back(v.*fact);
        return kinds.size();
    };
    EXPECT_GE(distinct(&StartView::ground, 24), 8u) << "the roads' ground";
    EXPECT_GE(distinct(&StartView::left, 24), 6u) << "the walls on the left";
    EXPECT_GE(distinct(&StartView::sky, 24), 7u) << "the skies";
    for (size_t i = 0; i < views.size(); i++)
    {
        for (size_t k = i + 1; k < views.size(); k++)
        {
            const StartView &a = views[i], &b = views[k];
            const int apart = ColourDistance(a.sky, b.sky) + ColourDistance(a.ground, b.ground) +
                              ColourDistance(a.left, b.left) + ColourDistance(a.right, b.right);
            EXPECT_GT(apart, 60) << "tracks " << kDistinctTracks[i] << " and " << kDistinctTracks[k]
                                 << " look alike";
        }
        // Toward the horizon the fog takes the far road, the walls and the ground toward the track's colour.
        EXPECT_GT(views[i].fogged, 500) << "fog of track " << kDistinctTracks[i];
    }
}

// The lap
// ----------------------------------------------------------------------------------------------------

constexpr int kLapTruck = 4;
constexpr float kLapDrop = 4;      // feet above its start record the truck is set down from
constexpr float kLapMinSpeed = 60; // feet a second on average, under which the frame budget runs out
constexpr float kUpright = 0.5f;   // the body's up axis at least this far up: under 60 degrees of tilt
// The scripted driver never brakes, so it keeps to the gears whose speed the track's tightest bends hold: on
// the race tracks, drawn to race scale, third (over 400 ft/s), steering toward a point well ahead; on the
// small test track first (about 170 ft/s flat out), where third passes 300 ft/s, more than its grip holds on
// a bend of 150 ft.
struct LapDriver
{
    float ahead; // feet ahead on the path the scripted driver steers toward
    int gears;
};
constexpr LapDriver kLapRaceTrack = {150, 3}, kLapTestTrack = {70, 1};
// Alpine Air's hairpins (after the climb from the lap line) hold second gear's speed only.
constexpr LapDriver kLapHairpins = {150, 2};

// The scripted truck on each distinct layout.
class TrackLap : public GeneratedTracks, public ::testing::WithParamInterface<int>
{
};

// What puts the truck off the road this frame, or nothing: a wheel over no floor of the road or past the
// walls, the body turned over or tumbling.
std::string OffTheRoad(const TruckRig_t& rig)
{
    std::ostringstream why;
    for (const PhysicsTire_t& t : rig.Car.aTire)
    {
        const float x = t.Pos_WS.p[0], z = t.Pos_WS.p[2];
        float floor = 0, left = 0, right = 0;
        if (!RoadFloorAt(x, z, floor))
            why << "a wheel over no road at (" << x << ", " << z << ")";
        else if (!InsideTheWalls(x, z, left, right) || left < 0 || right < 0)
            why << "a wheel past the walls at (" << x << ", " << z << ")";
        if (why.tellp() > 0)
            return why.str();
    }
    if (rig.Ob.Orient.Rot.m[1][1] < kUpright ||
        (rig.Car.nFlags & (PHYSICS_FLAG_CRASH | PHYSICS_FLAG_HEAVY_TUMBLE)))
        why << "turned over";
    return why.str();
}

TEST_P(TrackLap, TheScriptedTruckLapsTheTrackWithoutLeavingTheRoad)
{
    Attached(GetParam(),
             [&]
             {
                 physdata_ModuleInit();
                 glcount_SetTargetFrameRate(2);
                 glcount_Set(10);
                 // The sectors of path 0's loop in order from the lap line (the front edge of its first
                 // sector); those of a shortcut are on none of it and leave the truck where it was on the
                 // loop.
                 std::map<const void*, size_t> order;
                 PathSector_t* s = paths_GetPathSector(0);
                 ASSERT_NE(nullptr, s);
                 while (order.emplace(s, order.size()).second)
                     paths_GetNextPathSector(&s, s);
                 const size_t n = order.size();
                 const float length = paths_TrackPathGetLength(0);
                 const WorldStart_t& start = World_pWorld->aStart[0];
                 Vec3_t pos = {{start.Pos.p[0], start.Pos.p[1] + kLapDrop, start.Pos.p[2]}};
                 TruckRig_t rig;
                 ASSERT_EQ(1, truckrig_Start(&rig, kLapTruck, &pos, (int)start.nYaw, &Truckrig_kWheels));
                 truckrig_Release(&rig);
                 // A lap: over the line from the last quarter of the loop into the first, after the truck has
                 // been round its middle third.
                 const int budget = 300 + (int)(length * 30 / kLapMinSpeed);
                 const LapDriver& driver =
                     GetParam() == 18 ? kLapTestTrack : (GetParam() == 7 ? kLapHairpins : kLapRaceTrack);
                 size_t at = n;
                 bool middle = false, lapped = false;
                 int frames = 0;
                 std::string off;
                 while (!lapped && off.empty() && frames < budget)
                 {
                     truckrig_SteerToGuide(&rig, driver.ahead, driver.gears);
                     glcount_Advance(1, 0);
                     truckrig_Frame(&rig);
                     frames++;
                     off = OffTheRoad(rig);
                     const auto it = order.find(rig.Car.pPathSector);
                     if (it == order.end())
                         continue;
                     const size_t now = it->second;
                     lapped = middle && at < n && at >= n - n / 4 && now < n / 4;
                     middle = middle || (now >= n / 3 && now < n - n / 3);
                     at = now;
                 }
                 truckrig_Stop(&rig);
                 EXPECT_EQ("", off) << "at frame " << frames << ", path sector " << at << " of " << n;
                 EXPECT_TRUE(lapped) << "no lap of " << length << " ft in " << frames << " frames";
                 RecordProperty("frames", frames);
                 RecordProperty("length", (int)length);
             });
}

INSTANTIATE_TEST_SUITE_P(Tracks, TrackLap, ::testing::ValuesIn(kDistinctTracks),
                         [](const ::testing::TestParamInfo<int>& i)
                         { return "track" + std::to_string(i.param); });
} // namespace
