// Tests of the start banner over each generated track.
//
// The start banner over each generated track of the demo archive: the race hangs its banner quad at the
// track's table corners, and on every track that has them the lap line runs under the quad's middle across
// the road, the road surface lies a truck's clearance below the quad's bottom edge, and the starts line up
// behind the line within the quad's span. And each race track is long enough for the computer drivers' pack:
// a full field's gaps fill at most a third of its lap.
#include "gamecore/race/carai.h"
#include "testsupport/lowtest.h"
#include "gamecore/race/race.h"
#include "gamecore/tests/track_fixture.h"
#include "testsupport/buildpaths.h"
#include "vornt/base/sysmem.h"
#include "vornt/engine3d/paths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{
constexpr float kBannerCentreSlack = 6;  // feet between the lap line's middle and the banner's
constexpr float kBannerPlaneSlack = 6;   // feet the lap line may lie off the banner's plane
constexpr float kBannerCrossing = 0.17f; // the road's direction along the span at most this (80 degrees)
constexpr float kBannerClearance[2] = {15, 60}; // feet from the road at the line up to the quad's bottom
constexpr float kBannerTruckHeight = 12;        // feet a truck at its start stands below the quad's bottom
constexpr float kBannerStartsBehind = 300;      // feet the farthest start may lie behind the line
constexpr int kPackGaps = 10;                   // eleven computer trucks in a field of twelve

// A race track of the build's demo archive, attached by each test between its memory marks.
class RaceTrackRig : public LowTestWithParam<int>, public TrackRig
{
  protected:
    void SetUp() override
    {
        StartFile(buildpaths_Binary("cabinet/pz3.r2"));
    }
    void TearDown() override
    {
        Stop();
    }
};

class StartBanner : public RaceTrackRig
{
};

// The world's lap line: the connection whose tripwire calls the race's checkpoint, null when none does.
const WorldConnection_t* _BannerLapLine(void)
{
    const WorldConnection_t* found = nullptr;
    for (uint32_t i = 0; i < World_pWorld->nConnections; i++)
    {
        const WorldConnection_t& c = World_pWorld->pConnections[i];
        for (uint32_t k = 0; k < c.tripwire_count; k++)
            if (c.tripwire_id_array[k].function == TRIPWIRE_FN_CHECKPOINT)
            {
                EXPECT_EQ(nullptr, found) << "a second lap line, connection " << i;
                found = &c;
            }
    }
    return found;
}

TEST_P(StartBanner, HangsOverTheLapLineAndTheStarts)
{
    const int track = GetParam();
    SCOPED_TRACE(Tracks_aInfo[track].pszTrackName + std::string(track >= 9 ? " (mirror)" : ""));
    RaceBanner_t b;
    ASSERT_EQ(1, race_BannerCorners((unsigned)track, &b));
    LaunchResets();
    const unsigned objects = obsys_StartFrame();
    void* system = sysmem_StartFrame();
    ASSERT_EQ(1, terrain_Attach(track));

    // The banner's span across x and z: from corner 1 to corner 2, its middle, its unit direction.
    const float spanX = b.fX2 - b.fX1, spanZ = b.fZ2 - b.fZ1, span = std::hypot(spanX, spanZ);
    const float ux = spanX / span, uz = spanZ / span;
    const float midX = (b.fX1 + b.fX2) / 2, midZ = (b.fZ1 + b.fZ2) / 2;
    // Where (x, z) lies along the span from its middle, and how far off the banner's plane.
    auto along = [&](float x, float z) { return (x - midX) * ux + (z - midZ) * uz; };
    auto off = [&](float x, float z) { return (x - midX) * uz - (z - midZ) * ux; };

    const WorldConnection_t* line = _BannerLapLine();
    ASSERT_NE(nullptr, line);
    const WorldEdge_t* edge = line->trailing_sector->leading_edge;
    const float lx = edge->start.x, lz = edge->start.z;
    const float rx = lx + edge->dir.x, rz = lz + edge->dir.z;
    const float cx = (lx + rx) / 2, cz = (lz + rz) / 2;
    EXPECT_LT(std::hypot(cx - midX, cz - midZ), kBannerCentreSlack)
        << "the lap line's middle (" << cx << ", " << cz << ") is not under the banner's (" << midX << ", "
        << midZ << ")";
    // Both ends of the line under the quad: on its plane, within its span.
    for (const auto& [x, z] : {std::pair{lx, lz}, std::pair{rx, rz}})
    {
        EXPECT_LT(std::fabs(off(x, z)), kBannerPlaneSlack) << "a lap line end at (" << x << ", " << z << ")";
        EXPECT_LT(std::fabs(along(x, z)), span / 2) << "a lap line end at (" << x << ", " << z << ")";
    }
    // The road runs across the span, not along it.
    const XZ_t& f = line->trailing_sector->forward;
    EXPECT_LT(std::fabs(f.x * ux + f.z * uz) / std::hypot(f.x, f.z), kBannerCrossing);
    // The road surface at the line, a clearance below the quad's bottom edge.
    const float clearance = b.fYBottom - edge->height;
    EXPECT_GE(clearance, kBannerClearance[0]) << "road at " << edge->height << ", banner from " << b.fYBottom;
    EXPECT_LE(clearance, kBannerClearance[1]) << "road at " << edge->height << ", banner from " << b.fYBottom;

    // Every start behind the line, within the span, below the quad with room for a truck.
    ASSERT_GT(World_pWorld->nStarts, 0u);
    for (uint32_t i = 0; i < World_pWorld->nStarts; i++)
    {
        const Vec3_t& p = World_pWorld->aStart[i].Pos;
        const float x = p.p[0], y = p.p[1], z = p.p[2];
        const float behind = (cx - x) * f.x + (cz - z) * f.z;
        EXPECT_GT(behind, 0) << "start " << i;
        EXPECT_LT(behind, kBannerStartsBehind) << "start " << i;
        EXPECT_LT(std::fabs(along(x, z)), span / 2) << "start " << i << " at (" << x << ", " << z << ")";
        EXPECT_LT(y, b.fYBottom - kBannerTruckHeight) << "start " << i;
    }

    terrain_Done();
    obsys_ReleaseFrame(objects);
    sysmem_fReleaseFrame(system);
}

// Tracks 0-7 and their mirrors 9-16; track 8 and the test track have no banner.
INSTANTIATE_TEST_SUITE_P(Tracks, StartBanner,
                         ::testing::Values(0, 1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12, 13, 14, 15, 16),
                         [](const ::testing::TestParamInfo<int>& i)
                         { return "track" + std::to_string(i.param); });
// The pack of a full field on each race track, its mirror's row too: ten gaps of the track's spacing within a
// third of the lap's length along path 0.
class PackLength : public RaceTrackRig
{
};

TEST_P(PackLength, TheComputerDriversPackFitsInAThirdOfTheLap)
{
    const int track = GetParam();
    SCOPED_TRACE(Tracks_aInfo[track].pszTrackName);
    LaunchResets();
    const unsigned objects = obsys_StartFrame();
    void* system = sysmem_StartFrame();
    ASSERT_EQ(1, terrain_Attach(track));
    const float lap = paths_TrackPathGetLength(0);
    for (int row : {track, track + 9})
    {
        const float spacing = carAI_TrackInfo[row][CARAI_TI_SPACING];
        EXPECT_GT(spacing, 0.0f) << "row " << row;
        EXPECT_LE(kPackGaps * spacing, lap / 3) << "row " << row << ": a lap of " << lap << " ft";
    }
    terrain_Done();
    obsys_ReleaseFrame(objects);
    sysmem_fReleaseFrame(system);
}

// The race tracks' layouts (9-17 are their mirrors, of the same length).
INSTANTIATE_TEST_SUITE_P(Tracks, PackLength, ::testing::Values(0, 1, 2, 3, 4, 5, 6, 7, 8),
                         [](const ::testing::TestParamInfo<int>& i)
                         { return "track" + std::to_string(i.param); });
} // namespace
