// Tests of each race view held for a whole lap.
//
// Each of the three views, chosen with its button, held for a whole lap of a race on two tracks, a flat one
// and Eight Bowl with its banked half circles: the truck's place stands in the picture in at least nine
// frames of ten after the first second in the view, the view looks down at the road as the chase views do on
// a flat track, and the race camera's look-at point stays within the road's width of the path the truck
// drove.
#include "gamecore/framework/controls.h"
#include "gamecore/framework/racer.h"
#include "gamecore/race/racecam.h"
#include "gamecore/tests/integration/undrawn_race_fixture.h"
#include "vornt/base/xfm.h"
#include "vornt/engine3d/paths.h"
#include "vornt/engine3d/viewport.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace
{
// A frame of the race seen through the view held then.
struct VlFrame
{
    int view;
    int framesInView;     // frames since the view was chosen
    float truckX, truckZ; // the truck's place
    float lookX, lookZ;   // the race camera's look-at point
    float roadWidth;      // the width of the road where the truck is
    bool truckShown;      // the truck's middle lies within the picture
    float pitch;          // the view's slope, degrees (negative: down)
};
std::vector<VlFrame> VlFrames;
int VlLastLap, VlView, VlFramesInView, VlCap;
// The view buttons in the order of the laps: the slam camera, the chase camera, the chopper camera.
const uint32_t VlButtons[3] = {RACER_BUTTON_VIEW0, RACER_BUTTON_VIEW1, RACER_BUTTON_VIEW2};

// The width of the road across the truck's path sector.
float _VlRoadWidth(const Racer_t* r)
{
    const PathSector_t* s = r->pPathSector;
    if (!s || !s->pBackEdge || !s->pFrontEdge)
        return 0.0f;
    return std::max(s->pBackEdge->fLength, s->pFrontEdge->fLength);
}

// Every frame: the guide driver drives the player's truck; each of the race's three laps is seen through the
// next view (the slam camera, the chase, the chopper), its button pressed as the truck crosses the lap line
// (the board's press edge in the cabinet's latched controls) until the view is shown; the
// camera's view transform (the base of the transform stack, the eye's axes in its inverse) says what the
// picture shows.
void _VlWatch(void)
{
    Racer_t* player = Racer_pPlayer;
    racelaunch_GuidePlayer(player);
    if (--VlCap <= 0)
        Gameloop_bKill = 1;
    if (!Race_pCurrentRace || !player || !race_TestState(RACE_STATE_GREEN) || player->nLap == 255)
        return;
    if (player->nLap != VlLastLap)
    {
        VlLastLap = player->nLap;
        if (VlLastLap >= 3)
        {
            Gameloop_bKill = 1;
            return;
        }
        VlView = VlLastLap;
        VlFramesInView = 0;
    }
    if (Racer_nCurrentCamera != VlView)
    {
        Controls_InputState.nEdges.fetch_or(VlButtons[VlView]);
        VlFramesInView = 0;
        return;
    }
    const Xfm_t& cam = Xfm_aStack[0];
    const Vec3_t& p = player->pWorldOb->Orient.Pos;
    const Vec3_t view = undrawnrace_ToView(p);
    const float* c = view.p;
    const bool shown = c[2] > 0.0f && std::fabs(c[0]) < Viewport_slope[0] * c[2] &&
                       std::fabs(c[1]) < Viewport_slope[1] * c[2];
    const float* ahead = cam.inv[2];
    const float pitch = std::atan2(ahead[1], std::hypot(ahead[0], ahead[2])) * 57.29578f;
    const Vec3_t* look = racecam_GetLookAt();
    // A frame in which the race shows another view for a while (a roll, a pick-up) counts for none.
    VlFrames.push_back({Racecam_nHomeCamera == VlView ? VlView : -1, VlFramesInView++, p.p[0], p.p[2],
                        look->p[0], look->p[2], _VlRoadWidth(player), shown, pitch});
}

// The distance from a point to the polyline of the truck's places.
float _VlDistanceToPath(float x, float z)
{
    float best = 1e30f;
    for (size_t i = 1; i < VlFrames.size(); i++)
    {
        const float ax = VlFrames[i - 1].truckX, az = VlFrames[i - 1].truckZ;
        const float bx = VlFrames[i].truckX - ax, bz = VlFrames[i].truckZ - az;
        const float len2 = bx * bx + bz * bz;
        float t = len2 > 0.0f ? ((x - ax) * bx + (z - az) * bz) / len2 : 0.0f;
        t = std::clamp(t, 0.0f, 1.0f);
        best = std::min(best, std::hypot(x - ax - t * bx, z - az - t * bz));
    }
    return best;
}

struct RaceViewsLap : UndrawnRace, ::testing::WithParamInterface<int>
{
};

TEST_P(RaceViewsLap, EachViewForALapShowsTheTruckAndKeepsItsLookAtOnTheRoad)
{
    const int track = GetParam();
    VlFrames.clear();
    VlLastLap = -1;
    VlView = -1;
    VlCap = 3 * 2400 + 600; // three laps of at most 80 s, and the start
    ASSERT_EQ(1, racelaunch_Start(track, 0, 0));
    racelaunch_Run(_VlWatch);
    ASSERT_EQ(3, VlLastLap) << "a lap in each view within the frames given";

    const int second = 30; // frames after a view is chosen before it is looked at
    for (int view = 0; view < 3; view++)
    {
        SCOPED_TRACE("view " + std::to_string(view));
        int frames = 0, shown = 0, offRoad = 0;
        float pitch = 0.0f, worst = 0.0f, farthest = 0.0f;
        for (const VlFrame& f : VlFrames)
        {
            if (f.view != view || f.framesInView < second)
                continue;
            frames++;
            shown += f.truckShown;
            pitch += f.pitch;
            const float off = _VlDistanceToPath(f.lookX, f.lookZ);
            farthest = std::max(farthest, off);
            worst = std::max(worst, off - f.roadWidth);
            offRoad += off > f.roadWidth;
        }
        ASSERT_GT(frames, 600) << "a lap in the view";
        RecordProperty("view" + std::to_string(view),
                       std::to_string(shown) + " of " + std::to_string(frames) +
                           " frames show the truck, pitch " + std::to_string(pitch / (float)frames) +
                           ", look-at at most " + std::to_string(farthest) + " ft from the truck's path");
        EXPECT_GE(10 * shown, 9 * frames) << shown << " of " << frames << " frames show the truck";
        EXPECT_EQ(0, offRoad)
            << "frames whose look-at lies farther from the truck's path than the road is wide "
            << "(by up to " << worst << " ft)";
        // Each view looks down at the road, the slam camera and the high chase more steeply than the chase.
        pitch /= (float)frames;
        const float steepest[3] = {-35.0f, -25.0f, -35.0f}, shallowest[3] = {-15.0f, -10.0f, -18.0f};
        EXPECT_GT(pitch, steepest[view]);
        EXPECT_LT(pitch, shallowest[view]);
    }
}

// The first generated track, and Eight Bowl.
INSTANTIATE_TEST_SUITE_P(Tracks, RaceViewsLap, ::testing::Values(0, 8));

// The wall drive: the chase view chosen at the green light; once its eye has met a wall and the look-at point
// stands more than 20 ft to the truck's side, the chopper view's button is pressed. The look-at point's
// offset across the truck is noted for each frame from the press on.
int VwFrames, VwPressed;
std::vector<float> VwAcross;

// The look-at point's offset across the player's truck (along its x axis).
float _VwAcross(const Racer_t* player)
{
    const Orient_t& o = player->pWorldOb->Orient;
    const Vec3_t* at = racecam_GetLookAt();
    float across = 0.0f;
    for (int k = 0; k < 3; k++)
        across += (at->p[k] - o.Pos.p[k]) * o.Rot.m[0][k];
    return across;
}

void _VwWatch(void)
{
    Racer_t* player = Racer_pPlayer;
    racelaunch_GuidePlayer(player);
    if (++VwFrames > 3600 || VwAcross.size() >= 40)
        Gameloop_bKill = 1;
    if (!Race_pCurrentRace || !player || !race_TestState(RACE_STATE_GREEN))
        return;
    const float across = _VwAcross(player);
    if (VwPressed < 0)
    {
        if (Racer_nCurrentCamera != 1)
            Controls_InputState.nEdges.fetch_or(RACER_BUTTON_VIEW1);
        else if (racecam_GetSpringUsage() > 0.0f && std::fabs(across) > 20.0f)
        {
            Controls_InputState.nEdges.fetch_or(RACER_BUTTON_VIEW2);
            VwPressed = VwFrames;
        }
        return;
    }
    VwAcross.push_back(Racecam_nHomeCamera == 2 ? across : 1e9f);
}

// The chase view's eye scrapes a wall of the sixth track, which turns its look-at point aside; the chopper
// view chosen then looks ahead of the truck again at once, not where the chase view's wall pushed it.
struct RaceViewsWall : UndrawnRace
{
};

TEST_F(RaceViewsWall, AViewChosenAfterAWallLooksAheadOfTheTruck)
{
    VwFrames = 0;
    VwPressed = -1;
    VwAcross.clear();
    ASSERT_EQ(1, racelaunch_Start(6, 0, 0));
    racelaunch_Run(_VwWatch);
    ASSERT_GE(VwPressed, 0) << "the chase view's eye met a wall and its look-at moved aside";
    ASSERT_GE(VwAcross.size(), 40u);
    // The press is taken with the next frame's controls; from the frame after that on the new view looks
    // ahead, its look-at within a few feet of the truck's line.
    for (size_t i = 2; i < VwAcross.size(); i++)
        EXPECT_LT(std::fabs(VwAcross[i]), 8.0f) << "frame " << i << " after the press";
}
} // namespace
