// Test helpers that launch and run races as the cabinet runs them.
//
// Races in tests as the cabinet runs them: launched by the start button with the selection's choices, then
// the game's main loop run with a watcher process until the watcher (or the race's end) stops it; and the
// LED word the race's speed read-out should send the board.
#pragma once

#include "console/cpuspeed.h"
#include "console/ledpanel.h"
#include "console/network.h"
#include "gamecore/framework/audits.h"
#include "gamecore/framework/controls.h"
#include "gamecore/framework/mproc.h"
#include "gamecore/frontend/wrapper.h"
#include "gamecore/frontend/wrapper_internal.h"
#include "gamecore/game/game.h"
#include "gamecore/game/gameloop.h"
#include "gamecore/game/gameinit.h"
#include "gamecore/race/carai.h"
#include "gamecore/race/race.h"
#include "gamecore/race/race_local.h"
#include "platform/clock/clock.h"
#include "platform/glide/glidesim.h"
#include "testsupport/buildpaths.h"
#include "testsupport/enginerig.h"
#include "testsupport/temproot.h"
#include "tools/gamerig.h"
#include "vornt/base/r2file.h"
#include "vornt/engine3d/particle.h"
#include "vornt/engine3d/world.h"

#include <cfenv>
#include <cstring>
#include <filesystem>
#include <vector>

// The demo archive put on the cabinet's drive under root and opened, and the game's modules started on it,
// no game in progress; 1 when all of that worked.
inline int racelaunch_OpenDemoArchive(TempRoot& root)
{
    std::filesystem::copy_file(buildpaths_Binary("cabinet/pz3.r2"), root.host("c", "PZ3.R2"),
                               std::filesystem::copy_options::overwrite_existing);
    if (r2file_OpenForRead("c:\\pz3.r2") != 0 || gameinit_ModuleInit() != 1)
        return 0;
    audits_SetCriticalData(0, 0, 0, 0);
    return 1;
}

// A cabinet powered on for an undrawn race: the engine on the simulated clock in arena, the link off, and
// the demo archive opened on root's drive with the game's modules started; 1 when all of that worked.
inline int racelaunch_PowerOn(TempRoot& root, LowVector<unsigned char>& arena)
{
    plat_ClockInit(PLATCLOCK_SIMULATED);
    cpuspeed_Init();
    arena.assign(16u << 20, 0);
    if (!enginerig_Start(arena))
        return 0;
    // The particles as the engine's module table starts them: without, no particle type is found and the
    // tyres throw nothing.
    particle_ModuleInit();
    network_Enable(0);
    return racelaunch_OpenDemoArchive(root);
}

// The cabinet powered off again: the controls let go, the archive closed, the link and the board as the
// next test expects them.
inline void racelaunch_PowerOff(void)
{
    Controls_InputState.fWheel = Controls_InputState.fThrottle = Controls_InputState.fBrake = 0.0f;
    r2file_Close();
    network_Enable(1);
    glidesim_Reset();
    fesetround(FE_TONEAREST);
}

// The player's record of earlier races on this cabinet as the game master leaves it: races single-player
// races on track against the computer trucks, all finished, the first wins of them won.
inline void racelaunch_PlayHistory(int track, int races, int wins)
{
    RaceDescription_t d;
    memset(&d, 0, sizeof d);
    d.nTrack = (uint8_t)track;
    d.nNumContestants = 12;
    d.nNumHumans = 1;
    d.aContestants[0].nFlags = RACE_CONTESTANT_PLAYER;
    for (int i = 0; i < races; i++)
    {
        audits_StartARace(&d, 0, 0, 0);
        audits_FinishARace(i < wins ? 0 : 1, 0, -1, -1);
        if (i < wins)
            Audits.PlayerStats.nOverallFirsts++;
    }
}

// After a race stopped rather than ended: its modules and the world let go of the engine's arena, and no
// race, player or start banner record is left to reach it (the next race would draw the old banner).
inline void racelaunch_ReleaseRace(void)
{
    gamerig_ReleaseRace();
}

// The start button pushed with track, truck and computer trucks chosen; what game_StartButtonPushed gives.
inline int racelaunch_Start(int track, int truck, int drones)
{
    Race_nNumDrones = drones;
    Game_nSelectTrack = track;
    Game_nSelectTruck = truck;
    return game_StartButtonPushed(1);
}

// The race the selection screens launch when the player has chosen a race on track with truck (automatic
// gearbox) against drones computer trucks, on an unlinked cabinet: their description, race_Launch.
inline void racelaunch_FromSelection(int track, int truck, int drones)
{
    Race_nNumDrones = drones;
    Wrapper_nGameSelected = RACE_GAME_RACE;
    Wrapper_nTrackSelected = track;
    Wrapper_nTruckSelected = truck;
    Wrapper_bAutomatic = 1;
    wrapper_StartRace();
}

// Runs the main loop with watch on the game list until a kill, then takes every process away again (the
// watcher, and a race that was stopped before its end).
inline void racelaunch_Run(void (*watch)(void))
{
    gamerig_Run(watch);
}

// The player's truck steered by the computer drivers' guide driver through the cabinet's latched controls,
// its throttle held at 0 until the green light; nothing once it has finished.
inline void racelaunch_GuidePlayer(Racer_t* player)
{
    if (!player || (player->nFlags & RACE_RACER_FINISHED))
        return;
    RacerControls_t c = player->Controls;
    carai_GuideControls(player, &c);
    Controls_InputState.fWheel = c.fWheel;
    Controls_InputState.fThrottle = race_TestState(RACE_STATE_GREEN) ? c.fThrottle : 0.0f;
    Controls_InputState.fBrake = c.fBrake;
}

// The LED word of the three digits showing a number as the panel does: leading zeros blank.
inline unsigned racelaunch_LedDigits(int number)
{
    const int d[3] = {number / 100 % 10, number / 10 % 10, number % 10};
    const unsigned left = number >= 100 ? Ledpanel_anDigitFont[d[0]] : 0;
    const unsigned middle = number >= 10 ? Ledpanel_anDigitFont[d[1]] : 0;
    return left << 16 | middle << 8 | Ledpanel_anDigitFont[d[2]];
}
