// Tests of the game phases' start and close.
//
// The game phases: the game block is required, the host settings reach the game, and the close reports
// the sound layer's state.
#include "console/htwintap.h"
#include "console/network.h"
#include "platform/clock/clock.h"
#include "platform/hw/ds1.h"
#include "platform/net/net.h"
#include "testsupport/linkrig.h"
#include "gamecore/framework/clock.h"
#include "gamecore/framework/controls.h"
#include "gamecore/game/game.h"
#include "gamecore/game/gamemain.h"
#include "gamecore/game/gameloop.h"
#include "gamecore/race/race.h"
#include "gamecore/track/gamecoll.h"
#include "gamecore/track/weather.h"
#include "vornt/base/malloc_block.h"
#include "vornt/sound/sound.h"
#include "vornt/sound/stream.h"
#include "vornt/base/wintap.h"
#include "vornt/base/dbgprint.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cstring>
#include <unistd.h>

namespace
{
TEST(GamePhases, StartRunAndClose)
{
    plat_ClockInit(PLATCLOCK_SIMULATED); // the main loop's wait for the critical audits costs no real time
    // The game start opens the link: on addresses of its own, so tests running side by side never meet.
    snprintf(plat_NetConfig()->szAddressFormat, sizeof plat_NetConfig()->szAddressFormat, "%s",
             linkrig_FreeLoopbackPattern().c_str());
    ASSERT_EQ(0, plat_Ds1Install(nullptr)); // the sound chip the audio driver opens
    ASSERT_EQ(0, stream_StartThread());     // the engine's streaming module starts only with its thread up
    HTWintapGuiSettings_t settings = HTWintap_GuiSettings;
    settings.nStartTrack = 7;
    settings.nStartTruck = 3;
    settings.bManualGearbox = 1;
    settings.bDronesOn = 0;
    settings.nNumDrones = 5;
    settings.bTimedGame = 0;
    settings.bSoundOn = 0;
    settings.bFrameRateDisplay = 1;
    wintap_ModuleInit(&settings);

    void* block = malloc_preInitHeapPointer;
    malloc_preInitHeapPointer = nullptr;
    Gameloop_bKill = 1;
    EXPECT_EQ(0, GameInit()) << "no game block, no game";
    EXPECT_EQ(0, Gameloop_bKill);
    malloc_preInitHeapPointer = block;
    malloc_ReserveGameBlock();

    ASSERT_EQ(1, GameInit());
    EXPECT_EQ(1, Gameloop_bFPS);
    EXPECT_EQ(1, sound_bEnabled);

    // A game module that fails to start (the game link, with linked play on and no network started): no
    // development choices, no main loop.
    Game_nSelectFlags = 0x55;
    network_Enable(0);
    network_Reset(); // the link closed
    network_Enable(1);
    EXPECT_EQ(0, GameRun());
    ASSERT_EQ(1, network_ModuleInit());
    EXPECT_EQ(0x55, Game_nSelectFlags);

    // The return-to-menus switch, pressed once attract mode's launch has run the reset list (the surfaces'
    // reset reports the missing default surfaces a second time): the main loop's controls check sees it.
    Dbgprint_pfnWatch = [](const char* text)
    {
        static int s_nSurfaceReports;
        if (strncmp(text, "Surface:", 8) == 0 && ++s_nSurfaceReports == 2)
            Controls_InputState.nButtons |= CONTROLS_MENUS;
    };
    EXPECT_EQ(0, GameRun());
    Dbgprint_pfnWatch = nullptr;
    EXPECT_EQ(0, sound_bEnabled);
    EXPECT_EQ(5, Race_nNumDrones);
    EXPECT_EQ(0, Game_nSelectFlags);
    EXPECT_EQ(7, Game_nSelectTrack);
    EXPECT_EQ(3, Game_nSelectTruck);
    EXPECT_EQ(1, Game_bSelectManual);
    EXPECT_EQ(0, Clock_bTimedGame);

    Gameloop_bPause = Gameloop_bStep = 1;
    EXPECT_EQ(0, GameClose());
    EXPECT_EQ(1, Gameloop_bKill);
    EXPECT_EQ(0, Gameloop_bPause);
    EXPECT_EQ(0, Gameloop_bStep);
    EXPECT_EQ(-1, GameClose()) << "the sound layer is closed already";
    EXPECT_EQ(1, Gameloop_bKill);
    // The closed game holds no link ports: the start-up cycle's operator menus and the next game's start
    // (on another unit, or with the link disabled) find them free.
    EXPECT_EQ(0, network_IsInitialized());
    for (uint16_t port : {Network_nSendPort, Network_nRecvPort})
    {
        uint32_t addr = 0;
        ASSERT_TRUE(plat_NetUnitAddress((int)Network_nUnitId, &addr));
        struct sockaddr_in sa;
        memset(&sa, 0, sizeof sa);
        sa.sin_family = AF_INET;
        sa.sin_port = htons(port);
        sa.sin_addr.s_addr = addr;
        int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        ASSERT_LE(0, fd);
        EXPECT_EQ(0, bind(fd, (struct sockaddr*)&sa, sizeof sa)) << "port " << port;
        close(fd);
    }
    stream_ShutdownThread();
    plat_Ds1Remove();
    plat_NetConfigDefaults();
    fesetenv(FE_DFL_ENV); // the game's truncating float mode ends with the test
}
} // namespace
