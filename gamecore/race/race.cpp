// Race control's launch, state word and release of what a race loaded.
//
// Race control's launch: the race globals, the race description turned into a running race, the race state
// word and its lockstep, and the release of everything the race loaded.
#include "gamecore/race/race.h"

#include "console/network.h"
#include "gamecore/framework/audits.h"
#include "gamecore/framework/controls.h"
#include "gamecore/framework/money.h"
#include "gamecore/framework/mproc.h"
#include "gamecore/framework/operator.h"
#include "gamecore/framework/screens.h"
#include "gamecore/link/gamenet.h"
#include "gamecore/physics/physics.h"
#include "gamecore/race/carai.h"
#include "gamecore/race/race_local.h"
#include "gamecore/race/race.h"
#include "gamecore/race/racecam.h"
#include "gamecore/race/racestat.h"
#include "gamecore/track/powerup.h"
#include "gamecore/track/terrain.h"
#include "gamecore/track/tracks.h"
#include "gamecore/track/tripwire.h"
#include "vornt/base/dbgprint.h"
#include "vornt/base/obsys.h"
#include "vornt/base/sysmem.h"
#include "vornt/base/xmath.h"
#include "vornt/engine3d/glcount.h"
#include "vornt/engine3d/light.h"
#include "vornt/engine3d/paths.h"
#include "vornt/engine3d/worldcoll.h"
#include "vornt/sound/sound.h"

#include <csetjmp>
#include <cstring>

RaceHooks_t Race_Hooks;

// The module's state, a record per lifetime, and the start values each is put back to.
RaceGame_t Race_Game;
RaceRun_t Race_Run;
static const RaceGame_t Race_GameStart = {};
static const RaceRun_t Race_RunStart = {};

float& Race_fPreraceCamRadius = Race_Run.fPreraceCamRadius;
int& Race_nKeptView = Race_Game.nKeptView;

RaceDescription_t*& Race_pCurrentRace = Race_Game.pCurrentRace;
Racer_t* (&Race_pRacerByRank)[RACE_MAX_CONTESTANTS] = Race_Game.pRacerByRank;
RacePlayerInfo_t& Race_PlayerInfo = Race_Game.PlayerInfo;
int& Race_bCatchupEnabled = Race_Run.bCatchupEnabled;
float& Race_fTrackLength = Race_Run.fTrackLength;
uint16_t& Race_nCheckPointBonus = Race_Run.nCheckPointBonus;
int& Race_bOnTrack = Race_Game.bOnTrack;
int Race_nNumDrones = 11;
int Race_nNumLaps;
int& Race_nMaxFxRacers = Race_Game.nMaxFxRacers;
int& Race_bStareAtStats = Race_Run.bStareAtStats;

// What the launch keeps for the end of the race: the two memory marks and the track.
static void*& Race_pSysMark = Race_Game.pSysMark;
static unsigned& Race_nObMark = Race_Game.nObMark;
static int& Race_bMarked = Race_Game.bMarked;
static int& Race_nRememberedTrack = Race_Game.nRememberedTrack;
static jmp_buf& Race_DemoAbortJmpEnv = Race_Run.DemoAbortJmpEnv;
static uint16_t& Race_nTriggers = Race_Run.nTriggers;

// The number of the world's starts the start positions count from.
#define RACE_START_TOP 16

int race_DemoMode(void)
{
    return Race_Hooks.pfnDemoMode ? Race_Hooks.pfnDemoMode() : 0;
}

static RaceDescription_t* _CurrentRace(void)
{
    return Race_pCurrentRace;
}

static uint16_t _RaceState(void)
{
    return Race_pCurrentRace ? Race_pCurrentRace->nState : 0;
}

static Racer_t* _Player(void)
{
    return Racer_pPlayer;
}

void race_ClearRun(void)
{
    Race_Run = Race_RunStart;
}

int race_ModuleInit(void)
{
    // Nothing of a closed game reaches this one: no current race, no marks of an earlier game's arena, no
    // start banner, message or text of its memory.
    Race_Game = Race_GameStart;
    race_ClearRun();
    Gamenet_Hooks.pfnCurrentRace = _CurrentRace;
    Gamenet_Hooks.pfnSetRaceState = race_SetState;
    Terrain_Hooks.pfnLoadCheckPoints = race_LoadTrackCheckPoints;
    Powerup_Hooks.pfnRaceState = _RaceState;
    Powerup_Hooks.pfnPlayer = _Player;
    Powerup_Hooks.pfnAddPower = racer_PowerUpAddPower;
    Powerup_Hooks.pfnNitroMessage = race_SendNitroMessage;
    tripwire_FunctionTable[TRIPWIRE_FN_CHECKPOINT] = race_TW_EntryPoint;
    return 1;
}

void race_ClearPlayerInfo(void)
{
    memset(&Race_PlayerInfo, 0, sizeof Race_PlayerInfo);
    if (Race_Hooks.pfnWrapperLockTrack)
    {
        Race_Hooks.pfnWrapperLockTrack(-1, 0);
        Race_Hooks.pfnWrapperLockTrack(WRAPPER_LOCKED_TRACK_MASK, 1);
    }
    if (Race_Hooks.pfnWrapperLockTruck)
        Race_Hooks.pfnWrapperLockTruck(-1, 0);
}

int race_NumRacers(void)
{
    int n = 0;
    for (int i = 0; i < RACE_MAX_CONTESTANTS; i++)
        n += Race_pRacerByRank[i] != nullptr;
    return n;
}

void race_SetContestants(void)
{
    RaceDescription_t* d = Race_pCurrentRace;
    if (!d)
        return;
    int alternate = d->nGameType == RACE_GAME_DERBY || d->nGameType == RACE_GAME_SNAG_THE_FLAG ||
                    d->nGameType == RACE_GAME_BOMBS_AWAY;
    if (d->nNumLinkedUnits)
    {
        d->nNumLinkedUnits = (uint8_t)network_CountUnits(Gamenet_nOtherPlayers);
        d->nNumHumans = (uint8_t)(d->nNumLinkedUnits + 1);
        d->nNumRanked = (uint8_t)(d->nNumAddedDrones + d->nNumHumans);
        d->nNumShown = d->nNumRanked;
    }
    else if (alternate)
    {
        d->nNumRanked = (uint8_t)(d->nNumAddedDrones + d->nNumHumans);
        d->nNumShown = d->nNumRanked;
    }
    else
    {
        d->nNumRanked = d->nNumHumans;
        d->nNumShown = d->nNumContestants;
    }
}

uint8_t race_LapsOn(int track)
{
    if (Race_nNumLaps > 0 && Race_nNumLaps <= 255)
        return (uint8_t)Race_nNumLaps;
    return track >= 0 && track < RACE_NUM_TRACKS ? Tracks_aInfo[track].nLapCount : 1;
}

// Race state
// -------------------------------------------------------------------------------------------------

void race_RequestState(uint32_t bits)
{
    if (Race_pCurrentRace)
        Race_pCurrentRace->nRequestedState |= (uint16_t)bits;
}

void race_ClearState(uint32_t bits)
{
    if (Race_pCurrentRace)
        Race_pCurrentRace->nRequestedState &= (uint16_t)~bits;
}

void race_UpdateState(void)
{
    if (!Race_pCurrentRace)
        return;
    if (race_DemoMode())
        race_SetState(Race_pCurrentRace->nRequestedState);
    else
        gamenet_SetLocalCommRaceState(Race_pCurrentRace->nRequestedState);
}

void race_SetState(uint32_t bits)
{
    RaceDescription_t* d = Race_pCurrentRace;
    if (!d)
        return;
    Race_nTriggers |= (uint16_t)(bits & ~(uint32_t)d->nState);
    d->nState = (uint16_t)bits;
}

uint32_t race_TestState(uint32_t mask)
{
    return Race_pCurrentRace ? (Race_pCurrentRace->nState & mask) : 0;
}

uint32_t race_TestStateTriggers(uint32_t mask)
{
    uint32_t seen = Race_nTriggers & mask;
    Race_nTriggers &= (uint16_t)~seen;
    return seen;
}

void race_InitState(void)
{
    if (Race_pCurrentRace)
    {
        Race_pCurrentRace->nState = 0;
        Race_pCurrentRace->nRequestedState = 0;
    }
    Race_nTriggers = 0;
}

// Release
// ----------------------------------------------------------------------------------------------------

void race_ReleaseRaceData(int demo)
{
    if (!demo && Race_bOnTrack)
        racestat_RaceDone();
    terrain_Done();
    worldcoll_RemoveAll();
    if (Race_nRememberedTrack >= 0)
        tracks_DumpTrackSounds(Race_nRememberedTrack);
    racer_Reset();
    Racer_pPlayer = nullptr; // the player's racer went with the race's memory
    race_ClearPlayerMessages();
    race_ForgetStartMarquis();
    race_AltGameReset();
    memset(Race_pRacerByRank, 0, sizeof Race_pRacerByRank);
    if (Race_pCurrentRace)
        for (int i = 0; i < RACE_MAX_CONTESTANTS; i++)
            Race_pCurrentRace->aContestants[i].pRacer = nullptr;
    Race_pLapTimeArray = nullptr;
    Race_pBestLap = nullptr;
    if (Race_bMarked)
    {
        sysmem_fReleaseFrame(Race_pSysMark);
        obsys_ReleaseFrame(Race_nObMark);
        light_DropGlowTexture(); // loaded after the mark: gone with the race's objects
        Race_bMarked = 0;
    }
    if (!demo && Race_Hooks.pfnWrapperUnloadAssets)
        Race_Hooks.pfnWrapperUnloadAssets(WRAPPER_ASSETS_MUSIC);
    Race_bOnTrack = 0;
    Race_pCurrentRace = nullptr;
    Race_nRememberedTrack = -1;
}

// A start interrupted a demo load: everything loaded so far goes.
static void _DemoAbortCleanup(void)
{
    obsys_ClearLoadInterrupt();
    for (int i = 0; i < RACE_MAX_CONTESTANTS; i++)
        if (Race_pRacerByRank[i])
            racer_CleanUpAfterRace(Race_pRacerByRank[i]);
    tracks_KillMusic();
    sound_KillSoundsByGroupMask(1, 0);
    sound_SetBlockMask(2);
    race_ReleaseRaceData(1);
}

// A race that cannot run goes back to attract mode with everything it loaded released.
static int _RefuseRace(const char* why)
{
    dbgprint_Printf("Race: %s\n", why);
    obsys_ClearLoadInterrupt();
    race_ReleaseRaceData(1);
    controls_SetSteeringFeedback(0);
    if (Race_Hooks.pfnAttractLaunch)
        Race_Hooks.pfnAttractLaunch(ATTRACT_MODE_CONTINUE, 0);
    return 1;
}

// Launch
// -----------------------------------------------------------------------------------------------------

static int _HasPlayer(const RaceDescription_t* d)
{
    for (int i = 0; i < d->nNumContestants; i++)
        if (d->aContestants[i].nFlags & RACE_CONTESTANT_PLAYER)
            return 1;
    return 0;
}

int race_Launch(RaceDescription_t* pDesc)
{
    int demo = race_DemoMode();
    dbgprint_Printf("Race launch: %u bytes free\n", sysmem_GetSize());
    controls_SetSteeringFeedback(0);
    // The race's state starts afresh, whatever the last race left: a race closed by the test switch or a
    // refused one is never released.
    race_ClearRun();

    Race_pSysMark = sysmem_StartFrame();
    Race_nObMark = obsys_StartFrame();
    Race_bMarked = 1;

    if (Race_Hooks.pfnResetSystems)
        Race_Hooks.pfnResetSystems();
    glcount_Set(0);
    memset(Race_pRacerByRank, 0, sizeof Race_pRacerByRank);
    Race_nRememberedTrack = pDesc ? pDesc->nTrack : -1;

    if (!pDesc || pDesc->nNumContestants < 1 || pDesc->nNumContestants > RACE_MAX_CONTESTANTS ||
        pDesc->nTrack >= RACE_NUM_TRACKS)
    {
        Race_nRememberedTrack = -1;
        return _RefuseRace("bad race description");
    }
    if (!demo && !_HasPlayer(pDesc))
    {
        Race_nRememberedTrack = -1;
        return _RefuseRace("no player in the race");
    }

    if (demo)
    {
        obsys_SetLoadInterrupt(money_Monitor, &Race_DemoAbortJmpEnv);
        if (setjmp(Race_DemoAbortJmpEnv))
        {
            _DemoAbortCleanup();
            return 0;
        }
    }

    Race_pCurrentRace = pDesc;
    Race_nCheckPointBonus = (uint16_t)(OperatorSettings.aTrackSettings[pDesc->nTrack].nBonusCheckpointTime +
                                       OperatorSettings.nBonusCheckpointTime);
    race_StartMicrophone();
    racer_LoadTrackInfo(pDesc->nTrack);
    if (Race_Hooks.pfnSetFPUMode)
        Race_Hooks.pfnSetFPUMode(0);

    // Nothing the last race or game left drives this one: no control words held from before, and the
    // synchronised generator from its seed (the lockstep reseeds it after every linked frame; a race
    // without other players draws from here on). A demo race keeps the seed attract mode gave it.
    gamenet_ForgetControls();
    if (!demo)
        xmath_sync_Seed(XMATH_START_SEED); // the same draws on every linked cabinet
    for (int i = 0; i < pDesc->nNumContestants; i++)
    {
        RaceContestant_t* c = &pDesc->aContestants[i];
        c->pRacer = racer_Init(c);
    }
    // The rank list holds the racers that exist, in grid order; a contestant without one is left out.
    for (int slot = 0, rank = 0; slot < RACE_MAX_CONTESTANTS; slot++)
        for (int i = 0; i < pDesc->nNumContestants; i++)
            if (pDesc->aContestants[i].pRacer && pDesc->aContestants[i].nGridSlot == slot)
                Race_pRacerByRank[rank++] = pDesc->aContestants[i].pRacer;
    for (int i = 0, rank = race_NumRacers(); i < pDesc->nNumContestants; i++)
    {
        Racer_t* r = pDesc->aContestants[i].pRacer;
        int listed = 0;
        for (int k = 0; k < rank; k++)
            listed |= Race_pRacerByRank[k] == r;
        if (r && !listed && rank < RACE_MAX_CONTESTANTS)
            Race_pRacerByRank[rank++] = r; // a grid slot past the count still races, last
    }
    for (int k = 0; k < RACE_MAX_CONTESTANTS; k++)
        if (Race_pRacerByRank[k])
            Race_pRacerByRank[k]->nPlace = (uint8_t)k;
    if (!race_NumRacers() || (!demo && !Racer_pPlayer))
        return _RefuseRace("no racer could be made");

    powerup_SetDisabled(pDesc->nFlags & RACE_FLAG_NO_POWERUPS);
    gamenet_FillInAlternateGameInfo(pDesc);
    if (!racer_LoadRacerTags((pDesc->nFlags & RACE_FLAG_GAME_TYPE) ? (uint8_t)pDesc->nGameType : 2))
        dbgprint_Printf("Race: Unable to load racer tags\n");
    if (tracks_LoadSoundListForTrack(pDesc->nTrack))
    {
        tracks_LoadTrackSounds(pDesc->nTrack);
        tracks_SelectAndLoadSong(pDesc->nTrack);
    }
    sound_SetBlockMask(-1);

    Racecam_bConfinementEnabled = 0;
    light_InitGlowTexture(nullptr, RACE_GLOW_TEXTURE);
    Race_bCatchupEnabled = !(pDesc->nFlags & RACE_FLAG_NO_CATCHUP) && !demo;

    if (!terrain_Attach(pDesc->nTrack))
        return _RefuseRace("the track did not attach");
    Race_fTrackLength = paths_TrackPathGetLength(0);
    physics_InitFlameTrail();

    int starts = World_pWorld ? (int)World_pWorld->nStarts : 0;
    int count = race_NumRacers();
    if (starts < count)
        return _RefuseRace("the track has too few starts");
    for (int i = 0; i < pDesc->nNumContestants; i++)
    {
        Racer_t* r = pDesc->aContestants[i].pRacer;
        if (!r)
            continue;
        int slot = 0;
        while (slot < count && Race_pRacerByRank[slot] != r)
            slot++;
        terrain_SetStartPositions(r, starts - count + slot);
        racer_FinalSetup(r);
        racer_LightsOn(r, 1);
    }

    sound_Work();
    race_ClearRaceVars();
    if (!race_CreateMaster())
        return _RefuseRace("no process for the race master");

    int timer = -32768;
    if (!demo)
    {
        timer = (int)OperatorSettings.nBonusStartTime + Race_aCheckPoint[0].nTime;
        if (pDesc->nGameType == RACE_GAME_DERBY && (pDesc->nFlags & RACE_FLAG_GAME_TYPE))
            timer += 20;
    }
    clock_SetTimer(timer);

    race_InitRaceCameras(demo);
    race_SetContestants();
    if (demo && Race_Hooks.pfnDemoPreRaceInit)
        Race_Hooks.pfnDemoPreRaceInit();
    if (!demo)
    {
        audits_StartARace(pDesc, (Race_PlayerInfo.nFlags & RACE_PLAYER_CONTINUE) != 0,
                          (Race_PlayerInfo.nFlags & RACE_PLAYER_FREE_RACE) != 0,
                          (Race_PlayerInfo.nFlags & RACE_PLAYER_TIME_EXPIRED) != 0);
        audits_Write();
    }
    Race_PlayerInfo.nFlags &=
        (uint8_t) ~(RACE_PLAYER_TIME_EXPIRED | RACE_PLAYER_CONTINUE | RACE_PLAYER_FREE_RACE);
    race_ClearFreeRaceMarker();

    Race_bOnTrack = 1;
    race_InitStartMarquis(pDesc->nTrack);
    if (!demo)
    {
        race_InitHud();
        race_InitScoreBox();
    }
    gAutoDrive = 1;
    int derby = (pDesc->nFlags & RACE_FLAG_GAME_TYPE) && pDesc->nGameType == RACE_GAME_DERBY;
    carAI_BlowUpHumans(derby);
    carAI_QuarleMode(derby);
    carAI_PreRaceInit();
    if (!demo)
        racestat_RaceStart();
    if (Network_bEnabled)
    {
        Gamenet_nSynchronizedCounter = 0;
        // From here the other players are waited for: the lockstep of this frame waits for their loads, and
        // one that never comes is dropped after the roll call's 15 s rather than hold this cabinet for good.
        network_SetRollCall(Gamenet_nOtherPlayers, 15.0f);
        if (!demo)
            gamenet_SetState(GAMENET_RACE);
    }
    obsys_ClearLoadInterrupt();
    return 1;
}

void race_InitRaceCameras(int demo)
{
    racecam_SetTargetRacer(Racer_pPlayer);
    racecam_CreateSurfaceIgnoreTable();
    if (demo)
        return;
    int view = (Race_PlayerInfo.nFlags & RACE_PLAYER_CONTINUE) ? Race_nKeptView : 1;
    racer_SetCameraView((unsigned short)view, 0);
    racecam_SetState(RACECAM_STATE_PRERACE);
    const WorldOb_t* ob = Racer_pPlayer ? Racer_pPlayer->pWorldOb : nullptr;
    Race_fPreraceCamRadius = ob && ob->pMesh ? ob->pMesh->Bound.fBoundRadius : 0.0f;
    racecam_SetPreraceCam(Race_fPreraceCamRadius, 27307, 13652, nullptr, 0);
}

void race_KeepPlayerView(void)
{
    Race_nKeptView = Racer_nCurrentCamera;
}

void race_FinishCamera(void)
{
    race_KeepPlayerView();
    Racecam_fSettingsInterpolationFactor = 0.15f;
    racecam_SetTrackCamera(racecam_GetTrackCameraIdByName("GAMEOVER"));
}

void race_ClearRaceVars(void)
{
    race_InitState();
    race_ClearLapTimes();
    RaceDescription_t* d = Race_pCurrentRace;
    if (d && d->nLaps)
    {
        unsigned size = 3u * d->nLaps;
        if (sysmem_GetSize() > size + 1024)
            Race_pLapTimeArray = (uint8_t*)sysmem_fSafeAllocAndZero(size);
    }
    race_ClearPlayerMessages();
    race_ClearResults();
    race_AltGameReset();
    Race_bStareAtStats = 1;
    Race_nAbortAndLaunchAttract = -1;
}
