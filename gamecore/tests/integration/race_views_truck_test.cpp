// Tests that the player's truck stays in the race camera's picture.
//
// The player's truck seen through the race camera frame by frame, its place projected through the view the
// camera built: in the picture in every frame of the countdown on every track (the countdown ending behind
// the truck), in every frame of a lap in the chase and the chopper views on the tracks whose walls and
// banks the camera meets, against a full field; and the slam view's eye over the hood, the road ahead in
// its picture.
#include "gamecore/framework/controls.h"
#include "gamecore/framework/racer.h"
#include "gamecore/physics/physics.h"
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
// How far into the picture a point of the view's frame lies: 1 at its middle, 0 on its edge, below 0 outside
// (or behind the eye).
float _VtInside(const Vec3_t& v)
{
    if (v.p[2] <= 0.0f)
        return -1.0f;
    const float x = std::fabs(v.p[0]) / (Viewport_slope[0] * v.p[2]);
    const float y = std::fabs(v.p[1]) / (Viewport_slope[1] * v.p[2]);
    return 1.0f - std::max(x, y);
}

// The eye beside the truck in the level frame of its heading: across (right), up, along (negative: behind).
Vec3_t _VtEyeOnTruck(const Orient_t& o)
{
    const Xfm_t& cam = Xfm_aStack[0];
    float fx = o.Rot.m[2][0], fz = o.Rot.m[2][2];
    const float len = std::hypot(fx, fz);
    fx = len > 1e-3f ? fx / len : 0.0f;
    fz = len > 1e-3f ? fz / len : 1.0f;
    const float dx = cam.inv[3][0] - o.Pos.p[0], dz = cam.inv[3][2] - o.Pos.p[2];
    return Vec3_t{{dx * fz - dz * fx, cam.inv[3][1] - o.Pos.p[1], dx * fx + dz * fz}};
}

// How far into the picture the truck reaches: the best of its middle and of points halfway from it to its
// bounding sphere ahead, behind and to either side (the countdown's first shot shows its nose close up).
float _VtTruckInside(const WorldOb_t* ob)
{
    const Orient_t& o = ob->Orient;
    const float r = ob->pMesh ? 0.5f * ob->pMesh->Bound.fBoundRadius : 0.0f;
    const float local[5][2] = {{0, 0}, {0, r}, {0, -r}, {r, 0}, {-r, 0}};
    float best = -1.0f;
    for (const auto& l : local)
    {
        Vec3_t p = o.Pos;
        for (int k = 0; k < 3; k++)
            p.p[k] += l[0] * o.Rot.m[0][k] + l[1] * o.Rot.m[2][k];
        best = std::max(best, _VtInside(undrawnrace_ToView(p)));
    }
    return best;
}

// A frame as the watcher saw it.
struct VtFrame
{
    bool green;       // the race had started
    int view;         // the view shown (-1: another camera)
    int framesInView; // frames since the view was chosen
    float inside;     // the truck: _VtTruckInside in the countdown, its middle's _VtInside in the race
    Vec3_t eye;       // the eye in the truck's frame
    float roadInside; // the road 30 ft ahead of the truck at its lane: _VtInside
};
std::vector<VtFrame> VtFrames;
int VtLastLap, VtView, VtFramesInView, VtCap;
int VtFirstView, VtLastView; // the views seen a lap each, in order from VtFirstView
bool VtCountdownOnly;
const uint32_t VtButtons[3] = {RACER_BUTTON_VIEW0, RACER_BUTTON_VIEW1, RACER_BUTTON_VIEW2};

// The road ahead of the truck along its path at its lane, at its height.
Vec3_t _VtRoadAhead(const Racer_t* r, float ahead)
{
    Vec3_t p = r->pWorldOb->Orient.Pos;
    PathSector_t* s = r->pPathSector;
    if (!s || !r->pCar)
        return p;
    const float lane = std::isfinite(r->pCar->fLane) ? std::clamp(r->pCar->fLane, 0.0f, 1.0f) : 0.5f;
    Vec2_t at = paths_GetTargetPointFromDistance(&s, r->fPathFraction, ahead, lane);
    if (s && std::isfinite(at.p[0]) && std::isfinite(at.p[1]))
        p.p[0] = at.p[0], p.p[2] = at.p[1];
    return p;
}

void _VtWatch(void)
{
    Racer_t* player = Racer_pPlayer;
    racelaunch_GuidePlayer(player);
    if (--VtCap <= 0)
        Gameloop_bKill = 1;
    if (!Race_pCurrentRace || !player || !player->pWorldOb || racecam_GetFrameCount() < 2)
        return;
    const bool green = race_TestState(RACE_STATE_GREEN);
    const Orient_t& o = player->pWorldOb->Orient;
    if (!green)
    {
        VtFrames.push_back(
            {false, Racecam_nHomeCamera, 0, _VtTruckInside(player->pWorldOb), _VtEyeOnTruck(o), 0.0f});
        return;
    }
    if (VtCountdownOnly)
    {
        Gameloop_bKill = 1;
        return;
    }
    if (player->nLap == 255)
        return;
    if (player->nLap != VtLastLap)
    {
        VtLastLap = player->nLap;
        VtView = VtFirstView + VtLastLap;
        VtFramesInView = 0;
        if (VtView > VtLastView)
        {
            Gameloop_bKill = 1;
            return;
        }
    }
    if (VtView < VtFirstView)
        return;
    if (Racer_nCurrentCamera != VtView)
    {
        Controls_InputState.nEdges.fetch_or(VtButtons[VtView]);
        VtFramesInView = 0;
        return;
    }
    VtFrames.push_back({true, Racecam_nHomeCamera == VtView ? VtView : -1, VtFramesInView++,
                        _VtInside(undrawnrace_ToView(o.Pos)), _VtEyeOnTruck(o),
                        _VtInside(undrawnrace_ToView(_VtRoadAhead(player, 30.0f)))});
}

struct RaceViewsTruck : UndrawnRace, ::testing::WithParamInterface<int>
{
    void Race(int track, int drones, int firstView, int lastView, bool countdownOnly)
    {
        VtFrames.clear();
        VtLastLap = -1;
        VtView = -1;
        VtFirstView = firstView;
        VtLastView = lastView;
        VtCountdownOnly = countdownOnly;
        VtCap = countdownOnly ? 900 : (lastView - firstView + 2) * 2400 + 600;
        ASSERT_EQ(1, racelaunch_Start(track, 0, drones));
        racelaunch_Run(_VtWatch);
    }
};

// The countdown, from the race's first camera frame to the green light: the truck in the picture in every
// frame; the last second of it (the view the race starts in, reached) shows the truck from behind.
TEST_P(RaceViewsTruck, TheCountdownShowsTheTruckAndEndsBehindIt)
{
    Race(GetParam(), 11, 1, 1, true);
    ASSERT_GT(VtFrames.size(), 40u);
    int hidden = 0, beside = 0;
    float worst = 1.0f, widest = 0.0f;
    for (size_t i = 0; i < VtFrames.size(); i++)
    {
        const VtFrame& f = VtFrames[i];
        hidden += f.inside < 0.0f;
        worst = std::min(worst, f.inside);
        if (i + 30 >= VtFrames.size())
        {
            const bool behind = f.eye.p[2] < 0.0f && std::fabs(f.eye.p[0]) < 0.5f * -f.eye.p[2];
            beside += !behind;
            widest = std::max(widest, std::fabs(f.eye.p[0]));
        }
    }
    EXPECT_EQ(0, hidden) << "countdown frames without the truck in the picture (worst " << worst << ") of "
                         << VtFrames.size();
    EXPECT_EQ(0, beside) << "frames of the countdown's last second with the eye beside the truck, not behind "
                            "it (up to "
                         << widest << " ft aside)";
}

INSTANTIATE_TEST_SUITE_P(Tracks, RaceViewsTruck, ::testing::Range(0, RACE_NUM_TRACKS));

// A lap in the chase view, then a lap in the chopper view, against eleven computer trucks: the truck in the
// picture in every frame once the view has been chosen a second.
struct RaceViewsTruckLap : RaceViewsTruck
{
};

TEST_P(RaceViewsTruckLap, TheChaseAndChopperViewsKeepTheTruckInThePictureForALap)
{
    Race(GetParam(), 11, 1, 2, false);
    for (int view = 1; view <= 2; view++)
    {
        SCOPED_TRACE("view " + std::to_string(view));
        int frames = 0, hidden = 0;
        float worst = 1.0f;
        for (const VtFrame& f : VtFrames)
        {
            if (!f.green || f.view != view || f.framesInView < 30)
                continue;
            frames++;
            hidden += f.inside < 0.0f;
            worst = std::min(worst, f.inside);
        }
        EXPECT_GT(frames, 600) << "a lap in the view";
        EXPECT_EQ(0, hidden) << "frames of " << frames << " without the truck in the picture (worst " << worst
                             << ")";
    }
}

INSTANTIATE_TEST_SUITE_P(Tracks, RaceViewsTruckLap, ::testing::Values(2, 6, 7, 12, 16));

// A lap in the slam view: its eye over the truck, above it and no farther behind than a truck's length or
// two, and the road 30 ft ahead in its picture in every frame.
struct RaceViewsSlam : RaceViewsTruck
{
};

TEST_P(RaceViewsSlam, TheSlamViewShowsTheRoadFromAboveTheHood)
{
    Race(GetParam(), 11, 0, 0, false);
    int frames = 0, noRoad = 0, away = 0;
    float worst = 1.0f;
    for (const VtFrame& f : VtFrames)
    {
        if (!f.green || f.view != 0 || f.framesInView < 30)
            continue;
        frames++;
        noRoad += f.roadInside < 0.0f;
        worst = std::min(worst, f.roadInside);
        away += !(f.eye.p[1] > 4.0f && f.eye.p[1] < 40.0f && std::fabs(f.eye.p[0]) < 30.0f &&
                  f.eye.p[2] > -35.0f && f.eye.p[2] < 5.0f);
    }
    EXPECT_GT(frames, 600) << "a lap in the view";
    EXPECT_EQ(0, noRoad) << "frames of " << frames << " without the road ahead in the picture (worst "
                         << worst << ")";
    EXPECT_EQ(0, away) << "frames of " << frames << " whose eye is not over the hood";
}

INSTANTIATE_TEST_SUITE_P(Tracks, RaceViewsSlam, ::testing::Values(2, 7));
} // namespace
