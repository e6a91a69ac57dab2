// Tests that the objects a race makes live follow the racers, not the camera.
//
// The objects the activation makes live in a race, which trucks hit and push, follow the racers and never a
// cabinet's camera: linked cabinets, each following its own player, keep the same objects live and the same
// lockstep checksums.
#include "gamecore/tests/integration/undrawn_race_fixture.h"

#include "gamecore/framework/racer.h"
#include "gamecore/frontend/camera.h"
#include "gamecore/game/gameloop.h"
#include "gamecore/hud/hud.h"
#include "gamecore/physics/physics.h"
#include "gamecore/race/race.h"
#include "gamecore/race/racecam.h"
#include "platform/sys/sanitizer.h"
#include "vornt/base/linklist.h"
#include "vornt/engine3d/actsys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace
{
// What a race step computes and the activation live in each frame, of a race whose camera follows a truck
// of the caller's choice, as the camera of the cabinet whose player drives it does.
struct RcStep
{
    int frames = 0, cap = 0;
    int follow = -1;            // the contestant the camera follows; -1: this cabinet's player
    std::vector<uint32_t> sums; // each frame's checksums, by contestant
    std::vector<uint32_t> live; // each frame's fold of the live activation records, by sector
    int mostLive = 0;           // the most activation records live at once
    int touched = 0;            // frames some truck touched an object
    int apart = 0;              // frames the camera's sector was not the player's
} RsNow;

RacecamHooks_t RsGame; // the race cameras' own hooks into the camera

// The race camera's view moved over the followed truck: the eye above and behind it, looking at it.
Vec3_t _RsEye(const Vec3_t* eye, Vec3_t* lookat)
{
    const RaceDescription_t* d = Race_pCurrentRace;
    const Racer_t* r = d && RsNow.follow >= 0 ? d->aContestants[RsNow.follow].pRacer : nullptr;
    if (!r || !r->pWorldOb)
        return *eye;
    const Orient_t* o = &r->pWorldOb->Orient;
    *lookat = o->Pos;
    Vec3_t at = o->Pos;
    for (int k = 0; k < 3; k++)
        at.p[k] += 12.0f * o->Rot.m[1][k] - 30.0f * o->Rot.m[2][k];
    return at;
}

void _RsSetView(const Vec3_t* eye, const Vec3_t* lookat, const Vec3_t* up, const float factors[5])
{
    Vec3_t at = *lookat;
    const Vec3_t e = _RsEye(eye, &at);
    RsGame.pfnSetView(&e, &at, up, factors);
}

void _RsForce(const Vec3_t* eye, const Vec3_t* lookat)
{
    Vec3_t at = *lookat;
    const Vec3_t e = _RsEye(eye, &at);
    RsGame.pfnForce(&e, &at);
}

void _RsWatch(void)
{
    RaceDescription_t* d = Race_pCurrentRace;
    if (!d)
        return;
    Hud_bHudInitialized = 0;
    if (++RsNow.frames >= RsNow.cap)
        Gameloop_bKill = 1;
    racelaunch_GuidePlayer(Racer_pPlayer);
    if (Racer_pPlayer && Racer_pPlayer->pWorldOb)
        RsNow.apart += Camera_pSector != Racer_pPlayer->pWorldOb->Tws.pCenterSector;
    uint32_t fold = 0;
    int live = 0;
    for (uint32_t s = 0; s < actsys_nSectors; s++)
        for (void* r = linklist_GetHead(&actsys_SectList[s].DynamicList); r;
             r = linklist_GetNext(&actsys_SectList[s].DynamicList, r))
        {
            fold = fold * 31u + s + 1u;
            live++;
        }
    RsNow.live.push_back(fold);
    RsNow.mostLive = std::max(RsNow.mostLive, live);
    bool touched = false;
    for (int i = 0; i < d->nNumContestants; i++)
    {
        Racer_t* r = d->aContestants[i].pRacer;
        RsNow.sums.push_back(r ? racer_CalcCheckSum(r) : 0);
        touched = touched || (r && r->pCar && r->pCar->nLastObjectContactFrame == Gameloop_nFrameCounter);
    }
    RsNow.touched += touched;
}

class RaceActivation : public UndrawnRace
{
  protected:
    // A race of track as the selection screens start it, frames frames long, its camera following the
    // contestant follow (-1: the player).
    RcStep Race(int track, int frames, int follow)
    {
        RsNow = RcStep{};
        RsNow.cap = frames;
        RsNow.follow = follow;
        RsGame = Racecam_Hooks;
        Racecam_Hooks.pfnSetView = _RsSetView;
        Racecam_Hooks.pfnForce = _RsForce;
        racelaunch_FromSelection(track, 0, 11);
        racelaunch_Run(_RsWatch);
        Racecam_Hooks = RsGame;
        racelaunch_ReleaseRace();
        return RsNow;
    }
};

// Linked cabinets each follow their own player with the camera. The objects the activation makes live,
// which trucks hit and push, follow the racers alone: a race whose camera follows a computer truck far
// down the field has the same objects live on every frame, and every racer's checksum agrees.
TEST_F(RaceActivation, TheObjectsTrucksHitAreLiveAlikeWhateverTheCameraFollows)
{
    const int track = 7, frames = PLAT_ASAN ? 500 : 1400;
    const RcStep own = Race(track, frames, -1);
    TearDown();
    SetUp();
    const RcStep other = Race(track, frames, 11);
    EXPECT_GT(other.apart, frames / 8) << "frames the camera looked at another part of the track";
    EXPECT_GT(own.mostLive, 0) << "objects made live near the trucks";
    ASSERT_EQ(own.live.size(), other.live.size());
    const size_t liveAt =
        std::mismatch(own.live.begin(), own.live.end(), other.live.begin()).first - own.live.begin();
    EXPECT_EQ(own.live.size(), liveAt) << "the live objects parted at frame " << liveAt + 1;
    ASSERT_EQ(own.sums.size(), other.sums.size());
    const size_t at =
        std::mismatch(own.sums.begin(), own.sums.end(), other.sums.begin()).first - own.sums.begin();
    EXPECT_EQ(own.sums.size(), at) << "the races parted at frame " << at / 12 + 1 << ", contestant "
                                   << at % 12;
    EXPECT_EQ(own.touched, other.touched);
}
} // namespace
