// The start-up cycle's module table, filled with the cabinet's real modules.
#include "cabinet/cabinet_modules.h"

#include "console/cl_io_comm.h"
#include "console/controldriver.h"
#include "console/nvram2.h"
#include "gamecore/framework/audits.h"
#include "gamecore/framework/coins.h"
#include "gamecore/framework/controls.h"
#include "gamecore/game/gamemain.h"
#include "gamecore/framework/gameslid.h"
#include "gamecore/race/racestat.h"
#include "menus/menus.h"
#include "menus/slider.h"
#include "vornt/engine3d/init3dfx.h"
#include "vornt/sound/stream.h"
#include "vornt/base/wintap.h"
#include "platform/sys/sys.h"

#include <cstdio>

// Binds the start-up cycle to the cabinet's real modules through one constant table, and wraps the
// game's run so that a limited run which counts no frame powers the cabinet off. The limit starts
// at 0 as a global, and main sets it before it enters main_Start with the table.
unsigned Cabinet_nFrameLimit;

// The game's run, which counts the frames; one that ran none did not start.
static int _GameRun(void)
{
    const unsigned before = Main_nFrames;
    int rc = GameRun();
    // The count is compared with its value at entry, not with 0, so frames counted before this run
    // cannot hide one that ran none.
    if (Cabinet_nFrameLimit && Main_nFrames == before)
    {
        fprintf(stderr,
                "cabinet: the game did not start, so the %u frames asked for cannot come; powering off\n",
                Cabinet_nFrameLimit);
        plat_RequestPowerOff();
    }
    return rc;
}

// Filled by position: the entries must stand in the order of MainModules_t's fields, and two
// neighbours of the same type would swap without a compile error.
const MainModules_t Cabinet_Modules = {
    init3dfx_ModuleInit,
    init3dfx_Init,
    init3dfx_Shutdown,
    cl_io_comm_InitClIoAndCreateBackgroundThread,
    cl_io_comm_EnableComm,
    cl_io_comm_GetCachedDIPSwitches,
    cl_io_comm_GetCachedWatchdogResets,
    controls_LedPanelClear,
    controldriver_SetSteeringFeedbackRAW,
    nvram2_ModuleInit,
    audits_ModuleInit,
    audits_CountWatchdogResets,
    menus_VersionSet,
    menus,
    slider_Init,
    slider_ResetAll,
    gameslid_Init,
    &stream_critSection,
    stream_EntryPoint,
    &Coins_CriticalSection,
    wintap_ModuleInit,
    GameInit,
    _GameRun,
    GameClose,
    racestat_SetCRCFuncs,
    racestat_InitStats,
    &Controls_bGoToAudits,
};
