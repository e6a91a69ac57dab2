// The game run by a tool, headless: the engine's start, the main loop with a watcher, a race let go of.
#include "tools/gamerig.h"

#include "gamecore/framework/mproc.h"
#include "gamecore/framework/racer.h"
#include "gamecore/game/gameinit.h"
#include "gamecore/game/gameloop.h"
#include "gamecore/race/race.h"
#include "gamecore/race/race_local.h"
#include "vornt/engine3d/world.h"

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
