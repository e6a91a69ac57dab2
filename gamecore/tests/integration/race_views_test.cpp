// Tests of the view buttons and the wheel's jolt on the simulated I/O board.
//
// A development race on the demo archive with the simulated I/O board: each of the three view buttons
// pressed on the board selects its view, the eye takes that view's place behind the truck, and a picture of
// each view is written as a PNG; the truck driven into a wall jolts the wheel toward that wall's side.
#include "gamecore/race/race.h"

#include "platform/sys/lowmem.h"
#include "console/controldriver.h"
#include "console/cpuspeed.h"
#include "console/network.h"
#include "console/tests/controls_board_fixture.h"
#include "gamecore/framework/mproc.h"
#include "gamecore/game/game.h"
#include "gamecore/game/gameinit.h"
#include "gamecore/game/gameloop.h"
#include "gamecore/hud/hud.h"
#include "gamecore/physics/physics.h"
#include "gamecore/race/ffbnew.h"
#include "gamecore/race/racecam.h"
#include "gamecore/tests/race_launch.h"
#include "platform/glide/glidesim.h"
#include "testsupport/buildpaths.h"
#include "testsupport/enginerig.h"
#include "vornt/base/r2file.h"
#include "vornt/engine3d/world.h"
#include "vornt/sound/sound.h"

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
// The views in the order the test presses their buttons, each button's bit on the board.
struct RvView
{
    int view;
    uint32_t button;
};
const RvView RvViews[] = {{2, RACER_BUTTON_VIEW2}, {0, RACER_BUTTON_VIEW0}, {1, RACER_BUTTON_VIEW1}};
const int RvSettleFrames = 20; // frames a view is given to settle before it is looked at
const int RvFrameCap = 400;

// What the run saw of each view once it had settled.
struct RvSeen
{
    int home = -1, current = -1;
    float tether = 0.0f, wantedTether = -1.0f;
    Vec3_t eye{}, truck{};
    Mtx3_t rot{};
    std::string png;
    std::vector<uint16_t> pixels;
};
RvSeen RvResult[3];
int RvFrame, RvPhase, RvPhaseFrame;
std::string RvDir;
void (*RvDrawWorld)(void);

// Every frame: the board's inputs reach the game through an I/O tick; once the views may change, each button
// is pressed for a frame, the view settles, then one frame is drawn and written.
void _RvScript(void)
{
    cl_io_comm_WatchDogPet();
    cl_io_comm_Tick();
    if (++RvFrame > RvFrameCap)
        Gameloop_bKill = 1;
    Racer_t* player = Racer_pPlayer;
    if (!Race_pCurrentRace || !player || !Racer_bEnableViewChange)
        return;
    if (RvPhase >= 3)
    {
        Gameloop_bKill = 1;
        return;
    }
    const RvView& v = RvViews[RvPhase];
    RvPhaseFrame++;
    if (RvPhaseFrame == 1)
        iob_Press(v.button);
    else if (RvPhaseFrame == 3)
        iob_Release(v.button);
    else if (RvPhaseFrame == RvSettleFrames)
        Race_Hooks.pfnCameraDrawWorld = RvDrawWorld; // this frame is drawn
    else if (RvPhaseFrame == RvSettleFrames + 1)
    {
        // Last frame's picture is on show now.
        Race_Hooks.pfnCameraDrawWorld = nullptr;
        RvSeen& s = RvResult[v.view];
        s.home = Racecam_nHomeCamera;
        s.current = Racer_nCurrentCamera;
        s.tether = racecam_GetCurrentSettings()->fTetherLength;
        s.wantedTether = Racecam_TruckCamera[v.view].fTetherLength;
        s.eye = Racecam_CamPhysState.Pos;
        s.truck = player->pWorldOb->Orient.Pos;
        s.rot = player->pWorldOb->Orient.Rot;
        s.png = RvDir + "/view_" + std::to_string(v.view) + ".png";
        glidesim_WritePng(s.png.c_str());
        for (int y = 0; y < 240; y += 8)
            for (int x = 0; x < 320; x += 8)
                s.pixels.push_back(glidesim_ReadPixel(GR_BUFFER_FRONTBUFFER, 2 * x, 2 * y));
        RvPhase++;
        RvPhaseFrame = 0;
    }
}

// The wall drive: full throttle and the wheel hard over from the green light; the first collision jolt the
// wheel's force takes, with the truck's side of its starting line then.
struct RvJolt
{
    float amp = 0.0f;  // the jolt's amplitude, -1..1, when it started
    float side = 0.0f; // the truck's offset across its starting heading (right positive)
    int tick = -1;     // the frame it started
    int dac = 0;       // DAC 0 then, signed
};
RvJolt RvWallJolt;
Vec3_t RvGreenPos, RvGreenRight;
int RvGreenFrame = -1;
int RvWheel = 127; // the wheel's position on the board for the drive

// The wheel hard over toward the wall farther from the truck at pos (right is its starting right): the
// starts stand in pairs across the road, so the truck's partner start tells which side of the road it is on.
int _RvWheelTowardTheFarWall(const Vec3_t& pos, const Vec3_t& right)
{
    uint32_t mine = 0;
    float nearest = 1e30f;
    for (uint32_t i = 0; i < World_pWorld->nStarts; i++)
    {
        const Vec3_t& p = World_pWorld->aStart[i].Pos;
        const float d = std::hypot(p.p[0] - pos.p[0], p.p[2] - pos.p[2]);
        if (d < nearest)
            nearest = d, mine = i;
    }
    const Vec3_t& partner = World_pWorld->aStart[mine ^ 1].Pos;
    const float across = (pos.p[0] - partner.p[0]) * right.p[0] + (pos.p[2] - partner.p[2]) * right.p[2];
    return across > 0 ? 39 : 215; // right of its partner: hard left, else hard right
}

// Each frame of the drive once green: the player's shown speed, the HUD's speed and revs, the LED words the
// control driver holds for the board, and those the board shows.
struct RvHud
{
    int nSpeed, nHud;
    float fRevs;
    unsigned nDriverArc, nDriverDigits, nBoardArc, nBoardDigits;
};
std::vector<RvHud> RvHudSeen;

// The board's LED words, read from the drive's script.
struct RvBoard : ControlsBoardTest
{
    using ControlsBoardTest::BoardLedsA;
    using ControlsBoardTest::BoardLedsB;
};

// A drive's frame: the board's I/O tick, the frame cap; the player's racer once the race is green, else null.
Racer_t* _RvGreenTick(void)
{
    cl_io_comm_WatchDogPet();
    cl_io_comm_Tick();
    if (++RvFrame > RvFrameCap)
        Gameloop_bKill = 1;
    Racer_t* player = Racer_pPlayer;
    return Race_pCurrentRace && player && race_TestState(RACE_STATE_GREEN) ? player : nullptr;
}

void _RvWallScript(void)
{
    Racer_t* player = _RvGreenTick();
    if (!player)
        return;
    const Orient_t& o = player->pWorldOb->Orient;
    if (RvGreenFrame < 0)
    {
        RvGreenFrame = RvFrame;
        RvGreenPos = o.Pos;
        for (int k = 0; k < 3; k++)
            RvGreenRight.p[k] = o.Rot.m[0][k];
        iob_SetAnalog(1, 255); // full throttle
        if (RvWheel < 0)       // -1 toward the far wall, -2 toward the near one
        {
            const int farWall = _RvWheelTowardTheFarWall(o.Pos, RvGreenRight);
            RvWheel = RvWheel == -1 ? farWall : 254 - farWall;
        }
        iob_SetAnalog(0, RvWheel); // the wheel hard over
    }
    unsigned a = 0, b = 0;
    controldriver_LEDsStateGet(&a, &b);
    RvHudSeen.push_back({(int)(player->fDisplaySpeed + 0.5f), Hud_nMPH, Hud_fRPMPercent,
                         a & LEDPANEL_ARC_BITS, b & LEDPANEL_DIGIT_BITS,
                         RvBoard::BoardLedsA() & LEDPANEL_ARC_BITS,
                         RvBoard::BoardLedsB() & LEDPANEL_DIGIT_BITS});
    const float amp = ffbnew_tireJolts[FFBNEW_JOLT_HIT].fAmp;
    if (amp != 0.0f && RvWallJolt.tick < 0)
    {
        RvWallJolt.amp = amp;
        RvWallJolt.tick = RvFrame;
        RvWallJolt.dac = (int8_t)iob_GetDac(0);
        for (int k = 0; k < 3; k++)
            RvWallJolt.side += (o.Pos.p[k] - RvGreenPos.p[k]) * RvGreenRight.p[k];
        Gameloop_bKill = 1;
    }
}

// The straight drive: full throttle, the wheel centred; collision values are handed to the wheel's force
// on chosen frames after the green light, then the nitro is held. Each I/O tick from the green light on
// records the collision slot's jolt and DAC 0.
struct RvTick
{
    float amp; // the collision slot's amplitude after the tick
    int count; // its ticks left
    int dac;   // DAC 0, signed
    int nitro; // the player's truck ran its nitro this frame
};
std::vector<RvTick> RvTicks;
// Frames after the green light at which a collision value is handed over (taken by the next tick).
struct RvHit
{
    int frame;
    float value;
};
const RvHit RvHits[] = {{6, 0.5f}, {7, 0.3f}, {8, -0.8f}};
const uint32_t RvNitroButton = 0x800;       // one of the two nitro buttons
const int RvNitroFrom = 20, RvNitroTo = 44; // the nitro button is held over these frames after green

void _RvRuleScript(void)
{
    Racer_t* player = _RvGreenTick();
    if (!player)
        return;
    if (RvGreenFrame < 0)
    {
        RvGreenFrame = RvFrame;
        iob_SetAnalog(1, 255);
        iob_SetAnalog(0, 127);
    }
    const int f = RvFrame - RvGreenFrame;
    const FfbJolt_t& h = ffbnew_tireJolts[FFBNEW_JOLT_HIT];
    RvTicks.push_back({h.fAmp, h.nCount, (int8_t)iob_GetDac(0), (int)player->pCar->bNitro});
    for (const RvHit& hit : RvHits)
        if (f == hit.frame)
            ffbnew_CurHitVal = hit.value;
    if (f == RvNitroFrom)
    {
        player->nForcedNitroFrames = RvNitroTo - RvNitroFrom + 10;
        iob_Press(RvNitroButton);
    }
    else if (f == RvNitroTo)
        iob_Release(RvNitroButton);
    else if (f >= RvNitroTo + 8)
        Gameloop_bKill = 1;
}

class RaceViews : public ControlsBoardTest
{
  protected:
    void SetUp() override
    {
        ControlsBoardTest::SetUp();
        cpuspeed_Init();
        sound_Enable(0); // no sound chip here
        arena.assign(16u << 20, 0);
        ASSERT_TRUE(enginerig_Start(arena));
        network_Enable(0);
        ASSERT_EQ(1, racelaunch_OpenDemoArchive(root));
        RvDir = ::testing::TempDir() + "trelvane_race_views";
        std::filesystem::create_directories(RvDir);
        // Only the pictures of the views are drawn, which keeps the race quick.
        RvDrawWorld = Race_Hooks.pfnCameraDrawWorld;
        Race_Hooks.pfnCameraDrawWorld = nullptr;
        RvFrame = RvPhase = RvPhaseFrame = 0;
        RvWallJolt = RvJolt{};
        RvHudSeen.clear();
        RvGreenFrame = -1;
        for (RvSeen& s : RvResult)
            s = RvSeen{};
    }
    void TearDown() override
    {
        Race_Hooks.pfnCameraDrawWorld = RvDrawWorld;
        // The race was stopped, not ended: nothing may reach its records from the next test's I/O ticks.
        racelaunch_ReleaseRace();
        ffbnew_PublishFrame();
        controls_ModuleClose();
        Controls_Hooks.pfnDoFFB = nullptr;
        r2file_Close();
        network_Enable(1);
        glidesim_Reset();
        fesetround(FE_TONEAREST);
        ControlsBoardTest::TearDown();
    }
    TempRoot root;
    LowVector<unsigned char> arena;
};

// One process keeps one such board-and-race fixture: the views and the wall drives share this test.
TEST_F(RaceViews, TheViewButtonsChooseTheViewsAndAWallJoltsTheWheelTowardItsSide)
{
    ASSERT_EQ(1, racelaunch_Start(0, 0, 0));
    racelaunch_Run(_RvScript);
    ASSERT_EQ(3, RvPhase) << "every view was pressed and drawn within " << RvFrameCap << " frames";

    float behind[3];
    for (const RvView& v : RvViews)
    {
        const RvSeen& s = RvResult[v.view];
        EXPECT_EQ(v.view, s.home) << "view " << v.view;
        EXPECT_EQ(v.view, s.current) << "view " << v.view;
        EXPECT_NEAR(s.wantedTether, s.tether, 0.01f) << "view " << v.view << ": its tether is reached";
        EXPECT_TRUE(std::filesystem::exists(s.png)) << s.png;
        // The eye's place in the truck's own frame (rows of the rotation are its axes, z ahead).
        Vec3_t d;
        for (int k = 0; k < 3; k++)
            d.p[k] = s.eye.p[k] - s.truck.p[k];
        behind[v.view] = -(d.p[0] * s.rot.m[2][0] + d.p[1] * s.rot.m[2][1] + d.p[2] * s.rot.m[2][2]);
        float up = d.p[0] * s.rot.m[1][0] + d.p[1] * s.rot.m[1][1] + d.p[2] * s.rot.m[1][2];
        if (v.view > 0)
        {
            EXPECT_GT(behind[v.view], 0.5f * s.wantedTether) << "view " << v.view << " behind the truck";
            EXPECT_GT(up, 0.0f) << "view " << v.view << " above it";
        }
    }
    // The slam camera sits nearest the truck (over it), the chopper view farther back than the chase view.
    EXPECT_LT(std::fabs(behind[0]), behind[1]);
    EXPECT_LT(behind[1], behind[2]);
    // And the three pictures differ.
    EXPECT_NE(RvResult[0].pixels, RvResult[1].pixels);
    EXPECT_NE(RvResult[1].pixels, RvResult[2].pixels);
    EXPECT_NE(RvResult[0].pixels, RvResult[2].pixels);

    // A new race with the wheel hard over to each side: the wall's jolt has its side's sign, in the force and
    // on DAC 0 at the tick the jolt starts.
    for (const bool far : {true, false})
    {
        SCOPED_TRACE(far ? "toward the far wall" : "toward the near wall");
        RvWheel = far ? -1 : -2; // hard over, the side chosen at the green light
        RvFrame = 0;
        RvWallJolt = RvJolt{};
        RvGreenFrame = -1;
        RvHudSeen.clear();
        ffbnew_SetFFBMode(FFBNEW_MODE_RACE);
        ASSERT_EQ(1, racelaunch_Start(0, 0, 0));
        racelaunch_Run(_RvWallScript);
        ASSERT_GE(RvGreenFrame, 0) << "the race went green";
        ASSERT_GE(RvWallJolt.tick, 0) << "the truck met a wall within " << RvFrameCap << " frames";
        EXPECT_GT(std::fabs(RvWallJolt.side), far ? 5.0f : 2.0f)
            << "it had left its starting line for a side";
        EXPECT_GT(RvWallJolt.side * (float)(RvWheel - 127), 0.0f) << "toward the side it steered";
        EXPECT_GT(RvWallJolt.amp * RvWallJolt.side, 0.0f)
            << "jolt " << RvWallJolt.amp << " with the truck " << RvWallJolt.side << " ft to the side";
        EXPECT_GT((float)RvWallJolt.dac * RvWallJolt.side, 0.0f) << "DAC 0 " << RvWallJolt.dac;
        // At a real speed, the HUD shows the truck's speed every frame, and the board shows the words the
        // control driver holds: last frame's number and this frame's revs.
        ASSERT_GE(RvHudSeen.size(), 10u);
        int fastest = 0;
        for (size_t i = 1; i < RvHudSeen.size(); i++)
        {
            const RvHud &now = RvHudSeen[i], &before = RvHudSeen[i - 1];
            fastest = std::max(fastest, now.nSpeed);
            EXPECT_TRUE(now.nHud == now.nSpeed || now.nHud == before.nSpeed)
                << "frame " << i << ": the HUD shows " << now.nHud << " at " << now.nSpeed << " mph";
            EXPECT_EQ(racelaunch_LedDigits(before.nHud), now.nDriverDigits) << "frame " << i;
            EXPECT_LE(std::abs(__builtin_popcount(now.nDriverArc) - now.fRevs * LEDPANEL_ARC_SEGMENTS), 1.0f)
                << "frame " << i << ": revs " << now.fRevs;
            EXPECT_EQ(now.nDriverDigits, now.nBoardDigits) << "frame " << i << ": the board's digits";
            EXPECT_EQ(now.nDriverArc, now.nBoardArc) << "frame " << i << ": the board's arc";
        }
        EXPECT_GE(fastest, 20) << "the truck drove";
        iob_SetAnalog(0, 127);
        iob_SetAnalog(1, 0);
    }

    // A third race, driven straight: a running jolt of 0.5 keeps its slot against 0.3 and gives way to -0.8,
    // each seen on DAC 0 with its sign; the nitro buzzes the wheel on DAC 0 while it runs.
    {
        RvFrame = 0;
        RvGreenFrame = -1;
        RvTicks.clear();
        ffbnew_SetFFBMode(FFBNEW_MODE_RACE);
        ASSERT_EQ(1, racelaunch_Start(0, 0, 0));
        racelaunch_Run(_RvRuleScript);
        ASSERT_GE(RvGreenFrame, 0) << "the race went green";
        ASSERT_GE(RvTicks.size(), (size_t)RvNitroTo + 8) << "the drive ran its course";
        // Before the first hand-over the slot is idle and, the truck rolling straight, DAC 0 holds the small
        // alternating damping.
        int idle = 0;
        for (int i = 1; i <= RvHits[0].frame; i++)
            EXPECT_EQ(0, RvTicks[i].count) << "tick " << i;
        for (int i = RvHits[0].frame - 2; i <= RvHits[0].frame; i++)
            idle = std::max(idle, std::abs(RvTicks[i].dac));
        EXPECT_LT(idle, 20);
        // A value handed over is taken by the next tick: 0.5 starts; 0.3 leaves the running 0.5 alone; -0.8
        // replaces it. DAC 0 follows the jolt's sign, beyond the damping.
        struct RvRule
        {
            int tick;
            float amp;
            int count, sign;
        };
        const RvRule rules[] = {{RvHits[0].frame + 1, 0.5f, 3, 1},
                                {RvHits[1].frame + 1, 0.5f, 2, 1},
                                {RvHits[2].frame + 1, -0.8f, 3, -1}};
        for (const RvRule& r : rules)
        {
            const RvTick& t = RvTicks[r.tick];
            EXPECT_EQ(r.amp, t.amp) << "tick " << r.tick;
            EXPECT_EQ(r.count, t.count) << "tick " << r.tick;
            EXPECT_GT(r.sign * t.dac, idle)
                << "tick " << r.tick << ": DAC 0 " << t.dac << ", damping " << idle;
        }
        // The nitro (seen by the I/O tick a frame after it ran): DAC 0 swings to the other side every second
        // tick, well beyond the damping once its first swing is past (the truck's own centring meets that
        // one), and the swing fades as the nitro runs on. Its last ticks, faded, meet the pull the tyres on
        // the road give the wheel: the swing is checked while it stands clear of that.
        const int first = RvNitroFrom + 3, last = RvNitroTo - 1, clear = first + 12;
        for (int i = first; i <= last; i++)
        {
            ASSERT_TRUE(RvTicks[i - 1].nitro) << "tick " << i;
            if (i >= first + 4 && i <= clear)
            {
                EXPECT_GT(std::abs(RvTicks[i].dac), 4 * idle) << "tick " << i << ": DAC 0 " << RvTicks[i].dac;
            }
            if (i + 2 <= clear)
            {
                EXPECT_LT(RvTicks[i].dac * RvTicks[i + 2].dac, 0) << "ticks " << i << " and " << i + 2;
            }
        }
        EXPECT_GT(std::abs(RvTicks[first].dac), std::abs(RvTicks[last].dac) + 10) << "the buzz fades";
        iob_SetAnalog(1, 0);
    }
}
} // namespace
