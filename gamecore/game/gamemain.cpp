// The game phases: GameInit before the race history is loaded, GameRun until the main loop ends, GameClose.
#include "gamecore/game/gamemain.h"
#include "gamecore/framework/controls.h"

#include "console/controldriver.h"
#include "console/htwintap.h"
#include "console/network.h"
#include "gamecore/framework/clock.h"
#include "gamecore/game/game.h"
#include "gamecore/game/gameinit.h"
#include "gamecore/game/gameloop.h"
#include "gamecore/race/race.h"
#include "gamecore/framework/operator.h"
#include "vornt/base/dbgprint.h"
#include "vornt/sound/dsound.h"
#include "vornt/base/malloc_block.h"
#include "vornt/base/r2file.h"
#include "vornt/sound/sound.h"
#include "vornt/engine3d/sysinit.h"
#include "vornt/base/wintap.h"
#include "platform/win32/win32.h"

#define GAME_SOUND_BUFFERS 8192
#define GAME_SAMPLE_RATE 44100

void (*Gamemain_pfnModulesStarted)(void);

int GameInit(void)
{
    Gameloop_bKill = 0;
    ReadConfig();
    // A start that fails says where in every build: the cabinet then stays down until its watchdogs bring
    // it back, and the operator's only clue is this line.
    if (!malloc_preInitHeapPointer)
    {
        plat_DebugPrintf("<<< Insufficient memory to emulate %i bytes of game heap! >>>\n",
                         (int)MALLOC_GAMEBLOCK_SIZE);
        plat_DebugPrintf("Dev system stopped.\n");
        return 0;
    }
    htwintap_ModuleInit();
    int error = dsound_InitDS(GAME_SOUND_BUFFERS, GAME_SAMPLE_RATE, 0);
    if (error != 0)
    {
        plat_DebugPrintf(">>> Sound initialization failed with error %08x\n", (unsigned)error);
        return 0;
    }
    if (!sysinit_ModuleInit(malloc_preInitHeapPointer, MALLOC_GAMEBLOCK_SIZE))
    {
        htwintap_ModuleClose();
        plat_DebugPrintf(">>> System module initialization failed.\n");
        return 0;
    }
    Gameloop_bFPS = Wintap_pGuiSettings->bFrameRateDisplay;
    network_SetUnitNum((int)OperatorSettings.nNetUnitId);
    network_Enable(OperatorSettings.bNetDisabled == 0);
    network_ModuleInit();
    sound_Enable(1);
    return 1;
}

int GameRun(void)
{
    const HTWintapGuiSettings_t* settings = Wintap_pGuiSettings;
    r2file_OpenForRead(settings->pszArchiveFile); // a missing archive shows in the modules that load from it
    sound_bEnabled = settings->bSoundOn;
    if (!gameinit_ModuleInit())
    {
        sysinit_ModuleClose();
        controldriver_ModuleClose();
        plat_DebugPrintf(">>> Game module initialization failed.\n");
        return 0;
    }
    if (Gamemain_pfnModulesStarted)
        Gamemain_pfnModulesStarted();
    Race_nNumDrones = settings->nNumDrones;
    Race_nNumLaps = settings->nNumLaps;
    Game_nSelectFlags = 0;
    Game_nSelectTrack = settings->nStartTrack;
    Game_nSelectTruck = settings->nStartTruck;
    Game_bSelectManual = settings->bManualGearbox;
    Clock_bTimedGame = settings->bTimedGame;
    sound_LoadAllSysinfo();
    game_StartButtonPushed(settings->nStartRace);
    gameloop_Start();
    return 0;
}

int GameClose(void)
{
    WriteConfig();
    Gameloop_bKill = 1;
    Gameloop_bStep = 0;
    Gameloop_bPause = 0;
    controls_SetSteeringFeedback(0.0f);
    controls_TurnAllLightsOff();
    gameinit_ModuleClose();
    network_ModuleClose(); // GameInit opens the link again; until then its ports are free
    sysinit_ModuleClose();
    return dsound_UnInitDS();
}
