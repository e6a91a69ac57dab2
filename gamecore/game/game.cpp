// The game module: game-wide globals and the start of a game run in attract mode or in a development race.
#include "gamecore/game/game.h"

#include "console/network.h"
#include "gamecore/framework/racer.h"
#include "gamecore/frontend/attract.h"
#include "gamecore/frontend/attract_movie.h"
#include "gamecore/frontend/camera.h"
#include "gamecore/frontend/democam.h"
#include "gamecore/frontend/demscript.h"
#include "gamecore/frontend/initials.h"
#include "gamecore/frontend/mvplayer.h"
#include "gamecore/frontend/wrapper.h"
#include "gamecore/track/tvision.h"
#include "gamecore/game/gameinit.h"
#include "gamecore/link/gamenet.h"
#include "gamecore/physics/physcoll.h"
#include "gamecore/race/race.h"
#include "gamecore/track/tracks.h"
#include "gamecore/track/trucks.h"

#include <cstring>

int Game_nMode;
uint8_t Game_nLockFrameRate;
int Game_bOnPlayersDime;
float Game_fDifficulty;

uint16_t Game_nSelectFlags;
int Game_nSelectTrack;
int Game_nSelectTruck;
int Game_bSelectManual;

RaceDescription_t Game_RaceDescription;

static int _DemoMode(void)
{
    return democam_demoMode;
}

// A demo race follows its script, whose signals attract mode carries out.
static void _DemoPreRaceInit(void)
{
    demscript_PreRaceInit();
    demscript_RegisterSignalCB(attract_DemoScriptCallback);
}

static uint16_t _SelectFlags(void)
{
    return Game_nSelectFlags;
}

// Race control reaches the modules above it through its hooks.
static void _HookRaceControl(void)
{
    Race_Hooks.pfnResetSystems = gameinit_ResetSystems;
    Race_Hooks.pfnSetFPUMode = gameinit_SetFPUMode;
    Race_Hooks.pfnDemoMode = _DemoMode;
    Race_Hooks.pfnGetFadeLevel = camera_GetFadeLevel;
    Race_Hooks.pfnFadeOut = camera_FadeOut;
    Race_Hooks.pfnAttractLaunch = attract_Launch;
    Race_Hooks.pfnWrapperLaunch = wrapper_Launch;
    Race_Hooks.pfnWrapperLockTrack = wrapper_LockTrack;
    Race_Hooks.pfnWrapperLockTruck = wrapper_LockTruck;
    Race_Hooks.pfnWrapperUnloadAssets = wrapper_UnloadAssets;
    Race_Hooks.pfnInitialsLaunch = initials_Launch;
    Race_Hooks.pfnAttractSetHSDisplayInfo = attract_SetHSDisplayInfo;
    Race_Hooks.pfnCameraWork = camera_Work;
    Race_Hooks.pfnCameraDrawWorld = camera_DrawWorld;
    Race_Hooks.pfnDemoScriptWork = demscript_Work;
    Race_Hooks.pfnDemoCamWork = democam_Work;
    Race_Hooks.pfnDemoPreRaceInit = _DemoPreRaceInit;
}

static int _GameType(void)
{
    return Race_pCurrentRace ? Race_pCurrentRace->nGameType : -1;
}

static int _Linked(void)
{
    return Race_pCurrentRace && Race_pCurrentRace->nNumLinkedUnits;
}

// Derby points for a heavy hit; the running total is the race's own business.
static void _AddCTFPoints(int points)
{
    (void)race_AddCTFPoints(points);
}

// The truck responses reach the race and the racers through their hooks.
static void _HookTruckResponses(void)
{
    Physcoll_Hooks.pfnAddCTFPoints = _AddCTFPoints;
    Physcoll_Hooks.pfnSnagTheFlag = racer_SnagTheFlag;
    Physcoll_Hooks.pfnBombHandoff = racer_BombHandoff;
    Physcoll_Hooks.pfnGameType = _GameType;
    Physcoll_Hooks.pfnLinked = _Linked;
}

static void _SetOnPlayersDime(int flag)
{
    Game_bOnPlayersDime = flag;
}

int game_ModuleInit(void)
{
    _HookRaceControl();
    _HookTruckResponses();
    Attract_Hooks.pfnResetSystems = gameinit_ResetSystems;
    Attract_Hooks.pfnSetOnPlayersDime = _SetOnPlayersDime;
    Attract_Hooks.pfnSelectFlags = _SelectFlags;
    Game_nMode = 0;
    Game_nLockFrameRate = 30;
    Game_bOnPlayersDime = 0;
    Game_fDifficulty = 0.5f;
    motion_SetMinVelocity(0.0833f);
    mesh3d_SetAmbientLight(0.0f, 0.0f, 0.0f, 0.0f);
    return 1;
}

// Builds the development race: every computer truck first, the player in the last slot.
static void _BuildDevelopmentRace(RaceDescription_t* pDesc)
{
    memset(pDesc, 0, sizeof *pDesc);
    // The description holds 16 contestants, however many computer trucks the settings ask for.
    int n = (uint8_t)(Race_nNumDrones + 1);
    if (n < 1 || n > RACE_MAX_CONTESTANTS)
        n = RACE_MAX_CONTESTANTS;
    pDesc->nNumContestants = (uint8_t)n;
    pDesc->nNumHumans = 1;
    pDesc->nNumShown = (uint8_t)n;
    pDesc->nNumLinkedUnits = 0;

    int track = Game_nSelectTrack;
    if (track < 0 || track >= RACE_NUM_TRACKS)
        track = 0;
    pDesc->nFlags = Game_nSelectFlags;
    if (Tracks_aInfo[track].nFlags & TRACKS_FLAG_RACE_FLAG)
        pDesc->nFlags |= RACE_FLAG_TRACK;
    pDesc->nTrack = (uint8_t)track;
    pDesc->nLaps = race_LapsOn(track);
    pDesc->fDifficulty = 0.5f;
    pDesc->nGameType = RACE_GAME_RACE;

    int16_t aWished[RACE_MAX_CONTESTANTS];
    int16_t aPaints[RACE_MAX_CONTESTANTS] = {};
    int human = n - 1;
    RaceContestant_t* pHuman = &pDesc->aContestants[human];
    pHuman->nFlags =
        RACE_CONTESTANT_HUMAN | RACE_CONTESTANT_PLAYER | (Game_bSelectManual ? RACE_CONTESTANT_MANUAL : 0);
    pHuman->nGridSlot = (uint8_t)human;
    aWished[human] = (int16_t)Game_nSelectTruck;
    for (int i = 0; i < human; i++)
    {
        pDesc->aContestants[i].nGridSlot = (uint8_t)i;
        aWished[i] = i == 0 ? (int16_t)Game_nSelectTruck : (int16_t)-1;
    }

    trucks_GenerateDroneList(aWished, aPaints, n);
    for (int i = 0; i < n; i++)
    {
        pDesc->aContestants[i].nTruck = (uint8_t)aWished[i];
        pDesc->aContestants[i].nPaint = (uint8_t)aPaints[i];
    }
}

int game_StartButtonPushed(int start)
{
    if (!start)
    {
        attract_Launch(ATTRACT_MODE_POWER_ON, 0);
        return 1;
    }
    _BuildDevelopmentRace(&Game_RaceDescription);
    // The player's controls reach its truck through the link's lockstep, as in every race: this cabinet's
    // unit drives the player's slot (else, with the link on, the computer would take the truck over).
    const int player = Game_RaceDescription.nNumContestants - 1;
    gamenet_SetPPRacer((int)Network_nUnitId, &Game_RaceDescription.aContestants[player].pRacer);
    gamenet_SetContestantNumber((int)Network_nUnitId, player);
    race_Launch(&Game_RaceDescription);
    return 1;
}
