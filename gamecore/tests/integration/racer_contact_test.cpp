// Tests of real racers meeting through the race's collision pass.
//
// Real racers of a development race on a generated track of the demo archive meeting through the race's own
// world collision pass: a pair's contacts on consecutive frames play one impact sound, a side hit takes the
// victim's grip, a nitro heavy hit tumbles the victim (and scores in a derby), and no response leaves a body
// over the speed and spin caps.
#include "gamecore/race/race.h"

#include "console/cpuspeed.h"
#include "console/network.h"
#include "gamecore/framework/audits.h"
#include "gamecore/framework/controls.h"
#include "gamecore/framework/mproc.h"
#include "gamecore/game/game.h"
#include "gamecore/game/gameinit.h"
#include "gamecore/game/gameloop.h"
#include "gamecore/physics/physcoll.h"
#include "gamecore/physics/physics.h"
#include "gamecore/tests/integration/undrawn_race_fixture.h"
#include "gamecore/tests/race_launch.h"
#include "gamecore/track/gamecoll.h"
#include "platform/clock/clock.h"
#include "platform/glide/glidesim.h"
#include "testsupport/buildpaths.h"
#include "testsupport/enginerig.h"
#include "testsupport/temproot.h"
#include "vornt/base/r2file.h"
#include "vornt/engine3d/glcount.h"
#include "vornt/engine3d/world.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <vector>

namespace
{
// One truck-to-truck response of the race's collision pass, as the matrix's handler saw it.
struct RcResponse
{
    int frame;        // frames since the green light
    uint32_t counter; // the game's frame counter
    int sound;        // an impact sound was chosen for it
    float rampBefore; // the player's side friction ramp before and after
    float rampAfter;
    float slipAfter;         // the player's least tire slip state after
    float otherRamp[2];      // the computer truck's ramp before and after
    float speed[2], spin[2]; // both bodies after: ft/s, rad/s
    int victimTumbled;       // the computer truck's heavy tumble started in it
};
std::vector<RcResponse> RcSeen;
std::vector<int> RcPoints; // derby points handed to the race
int RcFrame, RcGreen;
int RcSounds; // impact-table look-ups of the response running
Racer_t* RcOther;

WorldCollObjectToObjectHandler_t RcHumanToAI, RcAIToHuman;
const PhyscollImpactEntry_t* (*RcImpactTable)(const Racer_t*, uint32_t*);
void (*RcAddPoints)(int);

const PhyscollImpactEntry_t* _RcImpactTable(const Racer_t* racer, uint32_t* count)
{
    RcSounds++;
    return RcImpactTable(racer, count);
}
void _RcAddPoints(int points)
{
    RcPoints.push_back(points);
    if (RcAddPoints)
        RcAddPoints(points);
}

float _RcLength(const Vec3_t& v)
{
    return std::sqrt(v.p[0] * v.p[0] + v.p[1] * v.p[1] + v.p[2] * v.p[2]);
}
float _RcLeastSlip(const PhysicsCar_t* car)
{
    float least = car->aTire[0].fSlipState;
    for (int t = 1; t < PHYSICS_NUM_TIRES; t++)
        least = std::fmin(least, car->aTire[t].fSlipState);
    return least;
}

int _RcRespond(WorldCollObjectToObjectHandler_t handler, WorldColl_t* a, WorldColl_t* b, Vec3_t* point,
               Vec3_t* normal, Vec3_t* push)
{
    PhysicsCar_t* mine = Racer_pPlayer->pCar;
    PhysicsCar_t* other = RcOther->pCar;
    RcResponse r{};
    r.frame = RcFrame - RcGreen;
    r.counter = Gameloop_nFrameCounter;
    r.rampBefore = mine->fSideFrictionRamp;
    r.otherRamp[0] = other->fSideFrictionRamp;
    const int tumbling = other->nFlags & PHYSICS_FLAG_HEAVY_TUMBLE;
    RcSounds = 0;
    const int result = handler(a, b, point, normal, push);
    r.sound = RcSounds > 0;
    r.rampAfter = mine->fSideFrictionRamp;
    r.slipAfter = _RcLeastSlip(mine);
    r.otherRamp[1] = other->fSideFrictionRamp;
    r.speed[0] = _RcLength(mine->Body.LinearVelocity_WS);
    r.spin[0] = _RcLength(mine->Body.AngularVelocity_WS);
    r.speed[1] = _RcLength(other->Body.LinearVelocity_WS);
    r.spin[1] = _RcLength(other->Body.AngularVelocity_WS);
    r.victimTumbled = !tumbling && (other->nFlags & PHYSICS_FLAG_HEAVY_TUMBLE);
    RcSeen.push_back(r);
    return result;
}
int _RcHumanToAI(WorldColl_t* a, WorldColl_t* b, Vec3_t* point, Vec3_t* normal, Vec3_t* push)
{
    return _RcRespond(RcHumanToAI, a, b, point, normal, push);
}
int _RcAIToHuman(WorldColl_t* a, WorldColl_t* b, Vec3_t* point, Vec3_t* normal, Vec3_t* push)
{
    return _RcRespond(RcAIToHuman, a, b, point, normal, push);
}

// The script's phases, in frames since the green light.
const int RcPlace = 1;                         // the computer truck is put beside the player
const int RcPress[2][2] = {{2, 12}, {20, 34}}; // frames it presses into the player's side
const int RcNitro = 40; // it is put well ahead of the standing player, who starts a nitro
const int RcRam = 75;   // the player rams it, the nitro's heavy hit ready (a derby from here)
const int RcEnd = 110;
const float RcSideGap = 14.0f; // ft from the player's middle to the computer truck's at placing
const float RcAheadGap = 60.0f;
const float RcPressSpeed = 30.0f, RcLeaveSpeed = 25.0f, RcRamSpeed = 90.0f; // ft/s
const uint32_t RcNitroButton = 0x800;

void _RcPut(Racer_t* racer, const Vec3_t& at, const Mtx3_t& rot)
{
    Orient_t& o = racer->pWorldOb->Orient;
    o.Pos = at;
    o.Rot = rot;
    racer->pCar->Body.PrevPos_WS = at;
    racer->pCar->Body.LinearVelocity_WS = Vec3_t{};
    racer->pCar->Body.AngularVelocity_WS = Vec3_t{};
}
void _RcSetVelocity(Racer_t* racer, const Vec3_t& dir, float speed)
{
    Vec3_t& v = racer->pCar->Body.LinearVelocity_WS;
    for (int k = 0; k < 3; k++)
        v.p[k] = dir.p[k] * speed;
}
void _RcPutBeside(const Orient_t& o, const Vec3_t& dir, float gap)
{
    Vec3_t at = o.Pos;
    for (int k = 0; k < 3; k++)
        at.p[k] += gap * dir.p[k];
    _RcPut(RcOther, at, o.Rot);
}

// Runs last in each frame (it is the oldest process of the game list): it places and pushes the trucks for
// the next frame's physics and collision pass.
void _RcScript(void)
{
    RcFrame++;
    if (RcFrame > 600)
        Gameloop_bKill = 1;
    Racer_t* player = Racer_pPlayer;
    if (!Race_pCurrentRace || !player || !RcOther || !race_TestState(RACE_STATE_GREEN))
        return;
    if (RcGreen < 0)
        RcGreen = RcFrame;
    const int f = RcFrame - RcGreen;
    const Orient_t& o = player->pWorldOb->Orient;
    Vec3_t right, ahead, left;
    for (int k = 0; k < 3; k++)
        right.p[k] = o.Rot.m[0][k], ahead.p[k] = o.Rot.m[2][k], left.p[k] = -o.Rot.m[0][k];
    _RcSetVelocity(player, ahead, f < RcRam ? 0.0f : RcRamSpeed);
    // The computer truck drives on its own throttle from the green, which carries it forward while it is
    // pushed sideways: by the second press it has gone past the player, so it is put level with it again.
    if (f == RcPress[1][0])
        _RcPutBeside(o, right, RcSideGap);
    if (f == RcPlace)
        _RcPutBeside(o, right, RcSideGap);
    else if ((f >= RcPress[0][0] && f < RcPress[0][1]) || (f >= RcPress[1][0] && f < RcPress[1][1]))
        _RcSetVelocity(RcOther, left, RcPressSpeed);
    else if (f < RcNitro)
        _RcSetVelocity(RcOther, right, RcLeaveSpeed);
    else if (f == RcNitro)
    {
        _RcPutBeside(o, ahead, RcAheadGap);
        player->Nitro.nState = RACER_PUP_READY;
        player->Nitro.fAmount = 10.0f;
        Controls_InputState.nButtons = Controls_InputState.nButtons | RcNitroButton;
    }
    else if (!(RcOther->pCar->nFlags & PHYSICS_FLAG_HEAVY_TUMBLE))
        _RcSetVelocity(RcOther, ahead, 0.0f);
    if (f == RcRam)
        Race_pCurrentRace->nGameType = 1;
    if (f >= RcEnd)
        Gameloop_bKill = 1;
}

class RacerContact : public UndrawnRace
{
  protected:
    void SetUp() override
    {
        UndrawnRace::SetUp();
        RcSeen.clear();
        RcPoints.clear();
        RcFrame = 0;
        RcGreen = -1;
        RcOther = nullptr;
    }
    void TearDown() override
    {
        aGameCollHandler[GAMECOLL_KIND_HUMAN * GAMECOLL_NUM_KINDS + GAMECOLL_KIND_AI] = RcHumanToAI;
        aGameCollHandler[GAMECOLL_KIND_AI * GAMECOLL_NUM_KINDS + GAMECOLL_KIND_HUMAN] = RcAIToHuman;
        Physcoll_Hooks.pfnImpactTable = RcImpactTable;
        Physcoll_Hooks.pfnAddCTFPoints = RcAddPoints;
        Controls_InputState.nButtons = 0;
        UndrawnRace::TearDown();
    }
};

TEST_F(RacerContact, TrucksMeetingInARaceSoundOnceLoseGripTumbleOnANitroHitAndStayCapped)
{
    ASSERT_EQ(1, racelaunch_Start(0, 0, 1));
    ASSERT_NE(nullptr, Racer_pPlayer);
    for (int i = 0; i < race_NumRacers(); i++)
        if (Race_pCurrentRace->aContestants[i].pRacer != Racer_pPlayer)
            RcOther = Race_pCurrentRace->aContestants[i].pRacer;
    ASSERT_NE(nullptr, RcOther) << "a computer truck races";
    // Every truck-to-truck response of the pass is watched.
    WorldCollObjectToObjectHandler_t& humanToAI =
        aGameCollHandler[GAMECOLL_KIND_HUMAN * GAMECOLL_NUM_KINDS + GAMECOLL_KIND_AI];
    WorldCollObjectToObjectHandler_t& aiToHuman =
        aGameCollHandler[GAMECOLL_KIND_AI * GAMECOLL_NUM_KINDS + GAMECOLL_KIND_HUMAN];
    RcHumanToAI = humanToAI, RcAIToHuman = aiToHuman;
    humanToAI = _RcHumanToAI, aiToHuman = _RcAIToHuman;
    RcImpactTable = Physcoll_Hooks.pfnImpactTable;
    ASSERT_NE(nullptr, RcImpactTable) << "the trucks' impact tables are hooked";
    Physcoll_Hooks.pfnImpactTable = _RcImpactTable;
    RcAddPoints = Physcoll_Hooks.pfnAddCTFPoints;
    Physcoll_Hooks.pfnAddCTFPoints = _RcAddPoints;

    racelaunch_Run(_RcScript);
    ASSERT_GE(RcGreen, 0) << "the race went green";
    ASSERT_FALSE(RcSeen.empty()) << "the trucks met";

    // Each response: an impact sound exactly when the pair had not touched within the last three frames;
    // the bodies within the caps after it.
    int sounds = 0, longestRun = 1, run = 1;
    for (size_t i = 0; i < RcSeen.size(); i++)
    {
        const RcResponse& r = RcSeen[i];
        const bool recent = i > 0 && RcSeen[i - 1].counter + PHYSCOLL_SOUND_WINDOW >= r.counter;
        EXPECT_EQ(!recent, r.sound != 0) << "response at frame " << r.frame;
        sounds += r.sound;
        run = i > 0 && RcSeen[i - 1].counter + 1 == r.counter ? run + 1 : 1;
        longestRun = std::max(longestRun, run);
        for (int k = 0; k < 2; k++)
        {
            EXPECT_LE(r.speed[k], PHYSCOLL_MAX_SPEED * 1.0001f) << "frame " << r.frame << " truck " << k;
            EXPECT_LE(r.spin[k], PHYSCOLL_MAX_SPIN * 1.0001f) << "frame " << r.frame << " truck " << k;
        }
    }
    EXPECT_GE(longestRun, 5) << "contacts on consecutive frames";
    EXPECT_GE(sounds, 3) << "the two side presses and the ram each sounded";
    EXPECT_LT(sounds, (int)RcSeen.size() / 3) << "but not each frame of them";

    // The side hits take the grip of the truck hit: the player's while the computer truck presses into its
    // side; the computer truck's when the player rams it. A hitter that met a truck standing still keeps
    // its own; the second press meets the player still moving from the first, and both lose grip.
    struct RcGrip
    {
        const char* what;
        int from, to; // frames since green
        bool playerHit, hitterKeeps;
    };
    const RcGrip grips[] = {{"first press", RcPlace, RcPress[0][1], true, true},
                            {"second press", RcPress[1][0], RcPress[1][1], true, false},
                            {"ram", RcRam, RcEnd, false, true}};
    for (const RcGrip& g : grips)
    {
        const RcResponse* first = nullptr;
        for (const RcResponse& r : RcSeen)
            if (r.frame >= g.from && r.frame <= g.to)
            {
                first = &r;
                break;
            }
        ASSERT_NE(nullptr, first) << g.what << ": the trucks met";
        const float victim[2] = {g.playerHit ? first->rampBefore : first->otherRamp[0],
                                 g.playerHit ? first->rampAfter : first->otherRamp[1]};
        const float hitter[2] = {g.playerHit ? first->otherRamp[0] : first->rampBefore,
                                 g.playerHit ? first->otherRamp[1] : first->rampAfter};
        EXPECT_LT(victim[1], victim[0]) << g.what << " at frame " << first->frame << ": the victim's grip";
        if (g.hitterKeeps)
        {
            EXPECT_EQ(hitter[0], hitter[1]) << g.what << " at frame " << first->frame << ": the hitter's";
        }
        if (g.playerHit)
        {
            EXPECT_GT(first->slipAfter, 0.0f) << g.what << ": the player's tires slip";
        }
    }

    // The ram on nitro: the heavy hit tumbles the computer truck once, and the derby pays the player 200.
    int tumbles = 0;
    for (const RcResponse& r : RcSeen)
        if (r.victimTumbled)
        {
            tumbles++;
            EXPECT_GE(r.frame, RcRam) << "only the nitro ram";
        }
    EXPECT_EQ(1, tumbles);
    EXPECT_EQ(std::vector<int>{PHYSCOLL_DERBY_HEAVY_HIT_POINTS}, RcPoints);
}
} // namespace
