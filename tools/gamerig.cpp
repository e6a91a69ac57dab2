// The game run by a tool, headless: the engine's start, the main loop with a watcher, a race let go of.
#include "tools/gamerig.h"

#include "gamecore/framework/mproc.h"
#include "gamecore/framework/racer.h"
#include "gamecore/game/gameinit.h"
#include "gamecore/game/gameloop.h"
#include "gamecore/race/race.h"
#include "gamecore/race/race_local.h"
#include "platform/glide/glidesim.h"
#include "vornt/base/gameheap.h"
#include "vornt/base/obsys.h"
#include "vornt/base/r2file.h"
#include "vornt/base/xfm.h"
#include "vornt/engine3d/fog.h"
#include "vornt/engine3d/gutil.h"
#include "vornt/engine3d/init3dfx.h"
#include "vornt/engine3d/light.h"
#include "vornt/engine3d/mesh3d.h"
#include "vornt/engine3d/plantsys.h"
#include "vornt/engine3d/tmem.h"
#include "vornt/engine3d/world.h"

bool gamerig_StartEngine(LowVector<unsigned char>& arena)
{
    gameheap_ModuleInit(arena.data(), (unsigned)arena.size(), 0);
    obsys_ModuleInit();
    r2file_ModuleInit();
    glidesim_Reset();
    init3dfx_ModuleInit();
    if (init3dfx_Init(1, nullptr, 0) != 0)
        return false;
    tmem_ModuleInit();
    tmem_Init();
    xfm_ModuleInit();
    gutil_ModuleInit();
    fog_ModuleInit();
    mesh3d_ModuleInit();
    light_ModuleInit();
    plantsys_ModuleInit();
    return true;
}

void gamerig_Run(void (*watch)(void))
{
    mproc_Create(&Mproc_pGameList, watch, 0);
    gameloop_Start();
    Gameloop_bKill = 0;
    // Every process whatever its class (a zero mask matches all), and their records freed at once: a killed
    // process keeps its record until its list is next dispatched, and the next race's processes need them.
    mproc_KillAll(0, 0);
    MprocProcess_t** lists[] = {&Mproc_pSystemList, &Mproc_pGameList, &Mproc_pDrawList};
    for (MprocProcess_t** list : lists)
        mproc_Dispatch(list);
}

void gamerig_ReleaseRace(void)
{
    gameinit_ResetSystems();
    world_Deattach();
    race_ForgetStartMarquis();
    Race_pCurrentRace = nullptr;
    Racer_pPlayer = nullptr;
}
