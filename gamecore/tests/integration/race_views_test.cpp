// The race views chosen on the simulated I/O board: in a development race on the demo archive, each of the
// three view buttons pressed on the board selects its view, the eye takes that view's place behind the truck,
// and a picture of each view is written as a PNG.
#include "gamecore/race/race.h"

#include "console/cpuspeed.h"
#include "console/network.h"
#include "console/tests/controls_board_fixture.h"
#include "gamecore/framework/mproc.h"
#include "gamecore/game/game.h"
#include "gamecore/game/gameinit.h"
#include "gamecore/game/gameloop.h"
#include "gamecore/race/racecam.h"
#include "platform/glide/glidesim.h"
#include "testsupport/buildpaths.h"
#include "testsupport/enginerig.h"
#include "vornt/base/r2file.h"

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

class RaceViews : public ControlsBoardTest
{
  protected:
    void SetUp() override
    {
        ControlsBoardTest::SetUp();
        cpuspeed_Init();
        arena.assign(16u << 20, 0);
        ASSERT_TRUE(enginerig_Start(arena));
        network_Enable(0);
        std::filesystem::copy_file(buildpaths_Binary("cabinet/pz3.r2"), root.host("c", "PZ3.R2"),
                                   std::filesystem::copy_options::overwrite_existing);
        ASSERT_EQ(0, r2file_OpenForRead("c:\\pz3.r2"));
        ASSERT_EQ(1, gameinit_ModuleInit());
        audits_SetCriticalData(0, 0, 0, 0);
        RvDir = ::testing::TempDir() + "trelvane_race_views";
        std::filesystem::create_directories(RvDir);
        // Only the pictures of the views are drawn, which keeps the race quick under an emulator.
        RvDrawWorld = Race_Hooks.pfnCameraDrawWorld;
        Race_Hooks.pfnCameraDrawWorld = nullptr;
        RvFrame = RvPhase = RvPhaseFrame = 0;
        for (RvSeen& s : RvResult)
            s = RvSeen{};
    }
    void TearDown() override
    {
        Race_Hooks.pfnCameraDrawWorld = RvDrawWorld;
        controls_ModuleClose();
        r2file_Close();
        network_Enable(1);
        glidesim_Reset();
        fesetround(FE_TONEAREST);
        ControlsBoardTest::TearDown();
    }
    TempRoot root;
    std::vector<unsigned char> arena;
};

TEST_F(RaceViews, EachViewButtonOnTheBoardSelectsItsViewBehindTheTruck)
{
    Race_nNumDrones = 0;
    Game_nSelectTrack = 0;
    Game_nSelectTruck = 0;
    ASSERT_EQ(1, game_StartButtonPushed(1));
    mproc_Create(&Mproc_pGameList, _RvScript, 0);
    gameloop_Start();
    Gameloop_bKill = 0;
    mproc_KillAll(0, 0xFFFFFFFFu);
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
    // The first-person view sits close to the truck, the far view farther back than the near one.
    EXPECT_LT(std::fabs(behind[0]), behind[1]);
    EXPECT_LT(behind[1], behind[2]);
    // And the three pictures differ.
    EXPECT_NE(RvResult[0].pixels, RvResult[1].pixels);
    EXPECT_NE(RvResult[1].pixels, RvResult[2].pixels);
    EXPECT_NE(RvResult[0].pixels, RvResult[2].pixels);
}
} // namespace
