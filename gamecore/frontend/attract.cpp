// Attract mode's sequencer: the launch, the master, work and draw processes, the choice and switching of
// modes, the start press through the credit gate, and the linked cabinets' shared attract state.
#include "gamecore/frontend/attract.h"

#include "console/network.h"
#include "gamecore/framework/audits.h"
#include "gamecore/framework/clock.h"
#include "gamecore/framework/coins.h"
#include "gamecore/framework/controls.h"
#include "gamecore/framework/money.h"
#include "gamecore/framework/mproc.h"
#include "gamecore/framework/operator.h"
#include "gamecore/frontend/attract_internal.h"
#include "gamecore/frontend/attract_movie.h"
#include "gamecore/frontend/camera.h"
#include "gamecore/frontend/democam.h"
#include "gamecore/frontend/wrapper.h"
#include "gamecore/link/gamenet.h"
#include "gamecore/race/ffbnew.h"
#include "gamecore/race/race.h"
#include "platform/sys/le.h"
#include "vornt/base/obsys.h"
#include "vornt/base/sysmem.h"
#include "vornt/base/xmath.h"
#include "vornt/sound/sound.h"

#include <cstring>

#define ATTRACT_SEED 0x12345678u
#define ATTRACT_HS_EXCHANGE_SECONDS 900.0f
#define ATTRACT_HS_SEND_SECONDS 0.4f
#define ATTRACT_HS_LAST_TABLE 20
#define ATTRACT_UNIT_NONE 0xFF
#define ATTRACT_ACTIVE_WINDOW 30.0f
#define ATTRACT_CLEANUP_WINDOW 10.0f
#define ATTRACT_CREDITS_VOLUME 150
#define ATTRACT_CREDITS_RACING_VOLUME 70
#define ATTRACT_CREDITS_PAN 15.0f

// Link states (gamenet_SetState bits).
#define ATTRACT_LINK_ATTRACT 1u
#define ATTRACT_LINK_JOIN 2u
#define ATTRACT_LINK_RACING 0x34
#define ATTRACT_LINK_PLAYING 0x33

int Attract_nHighScoreTrack = -1;
int Attract_nScoreToHighlight = -1;
int Attract_nRaceOrLaps;
int Attract_nHighScoreTrackToXmit = -1;

int _attract_nCurrentMode, _attract_nCurrentModeArg;
int _attract_nNextMode, _attract_nNextModeArg;
int _attract_nNextModeInSequence;
int _attract_nCounter;
int _attract_bJustSwitchedModes;
int _attract_nMasterTask;
int _attract_bMessageBlock;
int _attract_nMasterILastChangedModesWith;
int _attract_nMaster, _attract_bIAmMaster;
uint32_t _attract_nWhoIsInAttract, _attract_nWhoIsStartingRace, _attract_nWhoIsRacing;
uint32_t _attract_nLastSeed;
int _attract_nCreditsToPlay;
float _attract_fMasterVolumeScaler = 1.0f;
AttractStateMsg_t _attract_OtherUnitState[ATTRACT_NUM_UNITS];

// clang-format off
const int _attract_anAttractSequence[ATTRACT_SEQUENCE_LENGTH + 1] = {
    0, 1, 6, 12, 7, 4, 1, 6, 8, 2, 12, 7, 3, 1, 6, 4, 2, 12, 6, 0, 7, 8, 6, 1, 3, 6, 12, 7, 1, 6, 4, 11, 6, 13,
    1, 12, 8, -1,
};
// clang-format on

static int _attract_nNumDemoableTracks;
static int _attract_nNumMovies;
static int _attract_nNextMovie;
static int _attract_nNextMultiplayerAd;
static int _attract_bForceHSExchange;
static int _attract_bHSExchangeRunning;
static int _attract_nHSExchangeTable; // 0..41: race tables, then lap tables
static float _attract_fHSExchangeTime;
static float _attract_fHSLastSendTime;
static int _attract_nDemoTrack;
static unsigned _attract_aSysmemMarkOpen[ATTRACT_NUM_FRAMES];
static void* _attract_SysmemFrame[ATTRACT_NUM_FRAMES];
static unsigned _attract_ObsysFrame[ATTRACT_NUM_FRAMES];
static int _attract_aObsysMarkOpen[ATTRACT_NUM_FRAMES];

AttractHooks_t Attract_Hooks;

static void _attract_SetOnPlayersDime(int flag)
{
    if (Attract_Hooks.pfnSetOnPlayersDime)
        Attract_Hooks.pfnSetOnPlayersDime(flag);
}

static int _NetworkOn(void)
{
    return Network_bEnabled != 0;
}

static int _OwnUnit(void)
{
    return (int)(Network_nUnitId & 3);
}

static void _ResetUnitStates(void)
{
    for (AttractStateMsg_t& s : _attract_OtherUnitState)
    {
        s.nFlags = 0;
        s.nLastChanger = ATTRACT_UNIT_NONE;
        s.nCounter = 0;
        s.nMode = s.nModeArg = s.nNextMode = s.nNextModeArg = 0xFFFF;
    }
}

void attract_Reset(void)
{
    _attract_ForgetCreditsRoll();
}

int attract_ModuleInit(void)
{
    _attract_nCurrentMode = _attract_nCurrentModeArg = -1;
    _attract_nNextMode = _attract_nNextModeArg = -1;
    _attract_nNextModeInSequence = 1;
    _attract_nCounter = 0;
    _attract_bJustSwitchedModes = 0;
    _attract_nMasterTask = 0;
    _attract_bMessageBlock = 0;
    _attract_nMasterILastChangedModesWith = -1;
    _attract_bIAmMaster = 1;
    _attract_nMaster = _OwnUnit();
    _attract_nWhoIsInAttract = _attract_nWhoIsStartingRace = _attract_nWhoIsRacing = 0;
    _attract_nLastSeed = ATTRACT_SEED;
    _attract_nCreditsToPlay = 0;
    _attract_fMasterVolumeScaler = 1.0f;
    _attract_bForceHSExchange = 1;
    _attract_bHSExchangeRunning = 0;
    _attract_fHSExchangeTime = _attract_fHSLastSendTime = 0.0f;
    _attract_nNextMovie = 0;
    _attract_nNextMultiplayerAd = 0;
    _attract_nContinueCountownTicks = 0;
    Attract_nHighScoreTrack = Attract_nScoreToHighlight = -1;
    Attract_nRaceOrLaps = 0;
    Attract_nHighScoreTrackToXmit = -1;
    memset(_attract_aSysmemMarkOpen, 0, sizeof _attract_aSysmemMarkOpen);
    memset(_attract_aObsysMarkOpen, 0, sizeof _attract_aObsysMarkOpen);
    attract_Reset();
    _attract_ScreensInit();
    _attract_nNumDemoableTracks = _attract_CountDemoScripts();
    _ResetUnitStates();
    _attract_ClearAssetFlags();
    _attract_nNumMovies = _attract_FindMovies();
    Gamenet_Hooks.pfnAttractHint = attract_Hint;
    Gamenet_Hooks.pfnAttractState = attract_StateCallback;
    _attract_nCurrentMode = ATTRACT_MODE_POWER_ON;
    _attract_nCurrentModeArg = 0;
    _attract_SetNextMode(_attract_anAttractSequence[0], 0);
    _attract_UnregisterDemoPostFade(); // a demo closed by the test switch left its node of the camera's list
    return 1;
}

void attract_Hint(int kind, int arg1, int arg2, int arg3)
{
    (void)kind;
    (void)arg1;
    (void)arg2;
    (void)arg3;
}

void _attract_SetMasterVolumeScaler(float scale)
{
    sound_SetMasterVolumeScaler(scale);
    _attract_fMasterVolumeScaler = scale;
}

// Memory frames
// ---------------------------------------------------------------------------------------------------------

int _attract_StartFrame(int k)
{
    if (k < 0 || k >= ATTRACT_NUM_FRAMES || _attract_aSysmemMarkOpen[k] || _attract_aObsysMarkOpen[k])
        return 0;
    _attract_SysmemFrame[k] = sysmem_StartFrame();
    _attract_ObsysFrame[k] = obsys_StartFrame();
    _attract_aSysmemMarkOpen[k] = 1;
    _attract_aObsysMarkOpen[k] = 1;
    return 1;
}

int _attract_ReleaseFrame(int k)
{
    if (k < 0 || k >= ATTRACT_NUM_FRAMES || !_attract_aSysmemMarkOpen[k] || !_attract_aObsysMarkOpen[k])
        return 0;
    sysmem_fReleaseFrame(_attract_SysmemFrame[k]);
    obsys_ReleaseFrame(_attract_ObsysFrame[k]);
    _attract_aSysmemMarkOpen[k] = 0;
    _attract_aObsysMarkOpen[k] = 0;
    return 1;
}

// Forgets a frame whose marks are no longer both open: its memory goes with an older frame's release.
static void _attract_DropFrame(int k)
{
    _attract_aSysmemMarkOpen[k] = 0;
    _attract_aObsysMarkOpen[k] = 0;
}

static int _FrameOpen(int k)
{
    return _attract_aSysmemMarkOpen[k] || _attract_aObsysMarkOpen[k];
}

static void _attract_StartFramesAndLoadAssets(void)
{
    _attract_StopMovie();
    if (_FrameOpen(1))
    {
        _attract_UnloadAssets(ATTRACT_GROUP_DEMO, -1);
        // A frame that cannot be released must not stop attract mode: the cabinet would show nothing and
        // take no start. Its marks are dropped and the launch goes on.
        if (!_attract_ReleaseFrame(1))
            _attract_DropFrame(1);
    }
    if (!_FrameOpen(0) && _attract_StartFrame(0))
        _attract_LoadAssets(ATTRACT_GROUP_SCREENS, -1);
    if (!_FrameOpen(2) && _attract_StartFrame(2))
    {
        int row = Attract_nHighScoreTrack;
        int key =
            row >= 0 && row < _attract_nNumHighScoreOptions ? _attract_HighScoreOptions[row].nTitleTrack : -1;
        _attract_LoadAssets(ATTRACT_GROUP_TRACK, key);
    }
}

// Launch, clean-up and leaving
// ---------------------------------------------------------------------------------------------------------

void _attract_Cleanup(void)
{
    _attract_UnloadAssets(ATTRACT_GROUP_SCREENS, -1);
    _attract_UnloadAssets(ATTRACT_GROUP_TRACK, -1);
    _attract_InsertCoinsMessage(0);
    _attract_FreeContinueText();
    _attract_RemovePowerOnText();
    _attract_StopMovie();
    _attract_EndCreditsRoll();
    _attract_RemoveLegalLines();
    static const int order[] = {3, 1, 2, 0};
    for (int k : order)
        _attract_ReleaseFrame(k);
    _attract_UnregisterDemoPostFade();
    _attract_ForgetHighScores();
    Attract_nHighScoreTrack = -1;
    if (_NetworkOn())
        gamenet_SetActiveUnitTimeWindow(ATTRACT_CLEANUP_WINDOW);
}

static void _attract_LaunchWrapper(void)
{
    if (_NetworkOn())
    {
        gamenet_SetState(ATTRACT_LINK_JOIN);
        network_SetRollCall(0, 0.0f);
    }
    mproc_KillAll(ATTRACT_CLASS, ATTRACT_CLASS);
    network_SetDropEventCallback(gamenet_UnitDropCallback);
    Race_bHUDEnabled = 1;
    Race_nAbortAndLaunchAttract = -1;
    Race_nLaunchAttractArg = 0;
    _attract_bMessageBlock = 1;
    operator_SetVolumeMode(1);
    wrapper_Launch(WRAPPER_STATE_GAME);
}

static void _attract_Master(void)
{
    if (_attract_nMasterTask)
    {
        int task = _attract_nMasterTask;
        _attract_Cleanup();
        mproc_KillAll(ATTRACT_CLASS, ATTRACT_CLASS);
        _attract_nMasterTask = 0;
        if (task == ATTRACT_TASK_SELECTION)
            _attract_LaunchWrapper();
        else
            _attract_LaunchDemo(_attract_nDemoTrack);
        mproc_Suicide();
    }
}

static void _attract_InitProc(void)
{
    mproc_Create(&Mproc_pDrawList, _attract_Draw, ATTRACT_CLASS);
    mproc_Create(&Mproc_pDrawList, camera_DrawWorld, ATTRACT_CLASS);
    mproc_Create(&Mproc_pGameList, sound_Work, ATTRACT_CLASS);
    mproc_Create(&Mproc_pDrawList, _attract_Work, ATTRACT_CLASS);
    mproc_Create(&Mproc_pGameList, text_gametext_Work, ATTRACT_CLASS);
    mproc_Create(&Mproc_pGameList, camera_Work, ATTRACT_CLASS);
    mproc_Create(&Mproc_pGameList, clock_Update, ATTRACT_CLASS);
    if (_NetworkOn())
        mproc_Create(&Mproc_pGameList, gamenet_Work, ATTRACT_CLASS);
    mproc_Sleep(_attract_Master, 1);
}

void attract_Launch(int mode, int arg)
{
    if (mode == ATTRACT_MODE_SELECTION)
    {
        democam_demoMode = 0;
        _attract_ForceDisplay(1);
        _attract_UnloadAssets(ATTRACT_GROUP_DEMO, -1);
        _attract_Cleanup();
        _attract_LaunchWrapper();
        _attract_SetMasterVolumeScaler(1.0f);
        return;
    }
    sound_CheckCurrentPlayList();
    _attract_StartFramesAndLoadAssets();
    mproc_KillAll(ATTRACT_CLASS, ATTRACT_CLASS);
    if (Attract_Hooks.pfnResetSystems)
        Attract_Hooks.pfnResetSystems();
    _attract_SetMasterVolumeScaler(1.0f);
    _attract_SetupDisplay();
    money_SetInfoStart();
    operator_SetVolumeMode(0);
    ffbnew_SetFFBMode(FFBNEW_MODE_SERVO); // the wheel held loosely at its centre
    ffbnew_SetFFBPosition(0.5f, 0.0f);
    sound_SetSysinfoProfile(1);
    clock_StartClock();
    _attract_nMasterTask = 0;

    if (_NetworkOn())
    {
        gamenet_ClearRace();
        gamenet_SayHereIAm();
        gamenet_SetState(ATTRACT_LINK_ATTRACT);
        gamenet_ResetAssertedDemo();
        gamenet_SetActiveUnitTimeWindow(ATTRACT_ACTIVE_WINDOW);
        network_ResetDropList();
        network_SetUnitFilter((uint32_t)-1);
        network_SetDropEventCallback(nullptr);
        network_SetRollCall(0, 0.0f);
    }

    // The reset list emptied the text and marquee modules: every text and board of attract mode is gone.
    _attract_pStartText = _attract_pCreditsText = nullptr;
    _attract_pContinueGametext[0] = _attract_pContinueGametext[1] = nullptr;
    _attract_bPowerOnText = 0;
    _attract_ForgetHighScores();
    _attract_ForgetLegalLines();
    _attract_nDemoTrack = 0;
    _attract_nCurrentMode = 0;
    _attract_nCurrentModeArg = 0;
    _attract_nBackgroundImage = ATTRACT_BG_CLEAR;
    _attract_bMessageBlock = 0;
    _attract_nContinueCountownTicks = 0;
    _attract_nCoinCount = 0;

    _attract_InsertCoinsMessage(1);
    _attract_SetOnPlayersDime(0);
    _attract_BuildLegalLines();

    mproc_Create(&Mproc_pSystemList, _attract_InitProc, ATTRACT_MASTER_CLASS);
    sound_SetBlockMask(-1);
    camera_SetFadeLevel(255);

    _attract_SetMode(mode, arg);
    democam_demoMode = 0;
    _ResetUnitStates();

    if (mode == ATTRACT_MODE_CONTINUE)
    {
        _attract_nCreditsToPlay = coins_CreditsToContinue();
        money_SetInfoContinue();
    }
    else
    {
        _attract_nCreditsToPlay = coins_CreditsToStart();
        money_SetInfoStart();
    }
    _attract_nCounter = mode == ATTRACT_MODE_DEMO || mode == ATTRACT_MODE_MOVIE ? 0 : ATTRACT_FADE_FRAMES;
    _attract_bJustSwitchedModes = 0;
    _attract_SetCreditsRollVolume(ATTRACT_CREDITS_VOLUME);
}

// Switching and choosing modes
// ---------------------------------------------------------------------------------------------------------

void _attract_SetNextMode(int mode, int arg)
{
    if (mode != _attract_nNextMode || arg != _attract_nNextModeArg)
    {
        _attract_nNextMode = mode;
        _attract_nNextModeArg = arg;
    }
}

void _attract_SetMode(int mode, int arg)
{
    for (;;)
    {
        if (mode == _attract_nCurrentMode && arg == _attract_nCurrentModeArg)
            return;
        if (mode < 0 || mode > ATTRACT_MODE_SELECTION)
        {
            // "Hey! Invalid mode: %d, %d!!!!!!!!!! Defaulting to 0\n"
            mode = 0;
            arg = 0;
            if (mode == _attract_nCurrentMode && arg == _attract_nCurrentModeArg)
                return;
        }
        // Leave the current mode.
        switch (_attract_nCurrentMode)
        {
            case ATTRACT_MODE_BEST_RACE:
            case ATTRACT_MODE_BEST_LAPS:
                Attract_nScoreToHighlight = -1;
                break;
            case ATTRACT_MODE_DEMO:
                return; // a demo race ends only through a new launch
            case ATTRACT_MODE_MOVIE:
                if (_attract_OpenMovieNumber() >= 0 && _attract_OpenMovieNumber() != arg)
                    _attract_StopMovie();
                _attract_SleepLegalLines();
                break;
            case ATTRACT_MODE_CONTINUE:
                _attract_FreeContinueText();
                break;
            case ATTRACT_MODE_CREDITS:
                _attract_EndCreditsRoll();
                break;
            default:
                break;
        }
        // Enter the new one.
        int retry = 0;
        switch (mode)
        {
            case ATTRACT_MODE_BEST_RACE:
            case ATTRACT_MODE_BEST_SCORE:
            case ATTRACT_MODE_BEST_LAPS:
                Attract_nHighScoreTrack = arg;
                break;
            case ATTRACT_MODE_DEMO:
                if (_attract_nNumDemoableTracks <= 0)
                {
                    retry = 1; // no demoable track: the title, as for a missing movie
                    break;
                }
                _attract_nMasterTask = ATTRACT_TASK_DEMO;
                _attract_nDemoTrack = arg;
                _attract_ForceDisplay(1);
                _attract_InsertCoinsMessage(0);
                _attract_FreeContinueText();
                _attract_nBackgroundImage = ATTRACT_BG_NONE;
                break;
            case ATTRACT_MODE_MOVIE:
                if (_attract_OpenMovieNumber() == arg && arg >= 0)
                    break;
                if (_attract_nNumMovies <= 0 || !_attract_OpenMovie(arg))
                    retry = 1;
                else
                    camera_SetFadeLevel(0);
                break;
            case ATTRACT_MODE_JOIN_NOW:
                camera_SetFadeLevel(0);
                break;
            case ATTRACT_MODE_CONTINUE:
                sound_SetEZToDefaults();
                sound_PlayEZ_SysvolCategory = 5;
                sound_PlayEZ(ATTRACT_CONTINUE_SOUND, 255, 128, 255, 1, nullptr);
                sound_SetEZToDefaults();
                _attract_nContinueCountownTicks = ATTRACT_CONTINUE_FRAMES;
                money_SetInfoContinue();
                break;
            case ATTRACT_MODE_CREDITS:
                _attract_SetCreditsRollVolume(_attract_nWhoIsRacing ? ATTRACT_CREDITS_RACING_VOLUME
                                                                    : ATTRACT_CREDITS_VOLUME);
                if (!_attract_StartCreditsRoll())
                    retry = 1;
                break;
            case ATTRACT_MODE_POWER_ON:
                _attract_bMessageBlock = 1;
                _attract_InsertCoinsMessage(0);
                break;
            default:
                break;
        }
        if (retry)
        {
            mode = ATTRACT_MODE_TITLE;
            arg = -1;
            continue;
        }
        // "SetMode(%d, %d)\n"
        _attract_nCurrentMode = mode;
        _attract_nCurrentModeArg = arg;
        _attract_nCounter = 0;
        _attract_bJustSwitchedModes = 1;
        _attract_AnnounceState();
        return;
    }
}

void _attract_PickMode(void)
{
    if (_attract_nWhoIsStartingRace)
    {
        camera_SetFadeLevel(0);
        _attract_SetMode(ATTRACT_MODE_JOIN_NOW, 0);
        return;
    }
    if (!_attract_bIAmMaster)
        return;
    int entry = _attract_anAttractSequence[_attract_nNextModeInSequence];
    if (entry < 0)
    {
        _attract_nNextModeInSequence = 0;
        entry = _attract_anAttractSequence[0];
    }
    _attract_nNextModeInSequence++;
    if (entry == ATTRACT_MODE_MOVIE && _attract_nNumMovies <= 0)
        entry = ATTRACT_MODE_TITLE;
    if (entry == ATTRACT_MODE_DEMO && _attract_nNumDemoableTracks <= 0)
        entry = ATTRACT_MODE_TITLE;

    // "Attract cycle: %d\n"
    _attract_SetMode(_attract_nNextMode, _attract_nNextModeArg);
    _attract_nMasterILastChangedModesWith = _OwnUnit();

    switch (entry)
    {
        case ATTRACT_MODE_BEST_RACE:
        case ATTRACT_MODE_BEST_LAPS:
        {
            int bit = entry == ATTRACT_MODE_BEST_RACE ? ATTRACT_HS_RACE : ATTRACT_HS_LAPS;
            int row;
            do
                row = xmath_RandomComboRange(0, _attract_nNumHighScoreOptions);
            while (row >= _attract_nNumHighScoreOptions || !(_attract_HighScoreOptions[row].nFlags & bit));
            _attract_SetNextMode(entry, row);
            break;
        }
        case ATTRACT_MODE_BEST_SCORE:
            _attract_SetNextMode(entry, 16 + xmath_RandomComboRange(0, 1));
            break;
        case ATTRACT_MODE_DEMO:
        {
            xmath_SeedRandomCombo(_attract_nLastSeed);
            _attract_nLastSeed = xmath_RandomCombo();
            int index = xmath_RandomComboRange(0, _attract_nNumDemoableTracks - 1);
            _attract_SetNextMode(entry, _attract_DemoableTrack(index));
            break;
        }
        case ATTRACT_MODE_MOVIE:
            _attract_nNextMovie++;
            if (_attract_nNextMovie >= _attract_nNumMovies)
                _attract_nNextMovie = 0;
            _attract_SetNextMode(entry, _attract_FoundMovie(_attract_nNextMovie));
            break;
        case ATTRACT_MODE_MULTIPLAYER:
            _attract_nNextMultiplayerAd = (_attract_nNextMultiplayerAd + 1) % 3;
            _attract_SetNextMode(entry, _attract_nNextMultiplayerAd);
            break;
        case ATTRACT_MODE_UNUSED:
        case ATTRACT_MODE_CONTINUE:
            break;
        default:
            _attract_SetNextMode(entry, -1);
            break;
    }
}

// The start press and the frame's work
// ---------------------------------------------------------------------------------------------------------

void _attract_StartButtonPushed(void)
{
    if (_NetworkOn())
        gamenet_SetState(ATTRACT_LINK_JOIN);
    _attract_ForceDisplay(1);
    _attract_SetOnPlayersDime(1);
    _attract_InsertCoinsMessage(0);
    _attract_FreeContinueText();

    sound_SetEZToDefaults();
    sound_PlayEZ_nSoundGroupMask = 2;
    sound_SetBlockMask(-1);
    sound_PlayEZ(ATTRACT_START_SOUND, 255, 128, 255, 1, nullptr);
    sound_Work();

    Audits.SystemStats.nNumDemosSinceLastGame = 0;
    audits_Write();

    if (_attract_nContinueCountownTicks > 0)
    {
        Race_PlayerInfo.nFlags |= RACE_PLAYER_CONTINUE;
        Race_PlayerInfo.nContinues++;
    }
    else
        race_ClearPlayerInfo();

    if (_attract_nCurrentMode == ATTRACT_MODE_CREDITS)
        _attract_EndCreditsRoll();
    if (_attract_nCurrentMode == ATTRACT_MODE_DEMO)
    {
        Race_nAbortAndLaunchAttract = ATTRACT_MODE_SELECTION;
        Race_nLaunchAttractArg = 0;
        _attract_UnregisterDemoPostFade();
    }
    else
        _attract_nMasterTask = ATTRACT_TASK_SELECTION;
    sound_SetEZToDefaults();
}

static int _attract_RunHandler(void)
{
    switch (_attract_nCurrentMode)
    {
        case ATTRACT_MODE_PRESENTS:
        case ATTRACT_MODE_TITLE:
        case ATTRACT_MODE_CHIP_LOGO:
        case ATTRACT_MODE_BOARD_LOGO:
        case ATTRACT_MODE_MULTIPLAYER:
            return _attract_mode_Logo();
        case ATTRACT_MODE_BEST_RACE:
        case ATTRACT_MODE_BEST_SCORE:
        case ATTRACT_MODE_BEST_LAPS:
            return _attract_mode_HighScores();
        case ATTRACT_MODE_DEMO:
            return _attract_mode_Demo();
        case ATTRACT_MODE_MOVIE:
            return _attract_mode_Movie();
        case ATTRACT_MODE_JOIN_NOW:
            return _attract_mode_JoinNow();
        case ATTRACT_MODE_CONTINUE:
            return _attract_mode_Continue();
        case ATTRACT_MODE_CREDITS:
            return _attract_mode_Credits();
        case ATTRACT_MODE_POWER_ON:
            return _attract_mode_PowerOn();
        default:
            return 1;
    }
}

void _attract_Work(void)
{
    if (_attract_nMasterTask)
        return;
    if (_attract_bJustSwitchedModes)
    {
        _attract_nCounter = 0;
        _attract_bJustSwitchedModes = 0;
    }
    if (_NetworkOn() && Attract_nHighScoreTrackToXmit != -1)
    {
        gamenet_AnnounceHighScores(15, 1, Attract_nHighScoreTrackToXmit, 0);
        gamenet_AnnounceHighScores(15, 1, Attract_nHighScoreTrackToXmit, 1);
        Attract_nHighScoreTrackToXmit = -1;
    }
    _attract_MonitorContinueCountdown();
    gamenet_SetSubState((uint8_t)_attract_nCurrentMode);
    _attract_GetNetStats();
    if (_attract_nCurrentMode == ATTRACT_MODE_POWER_ON)
    {
        // The power-on screen takes start presses without charge and without effect.
        controls_Click(&Controls_InputState.nEdges, MONEY_START_MASK);
    }
    else if (money_Monitor())
    {
        _attract_StartButtonPushed();
        return;
    }
    int finished = _attract_RunHandler();
    _attract_nCounter++;
    if (finished)
        _attract_PickMode();
    _attract_AnnounceState();
}

// Linked attract
// ---------------------------------------------------------------------------------------------------------

int _attract_SomeoneJoining(void)
{
    return _NetworkOn() && gamenet_WhoIsInMode(ATTRACT_LINK_JOIN, -1) != 0;
}

void _attract_GetNetStats(void)
{
    if (_NetworkOn())
    {
        int lowest = gamenet_LowestUnitInMode(ATTRACT_LINK_ATTRACT);
        _attract_nMaster = lowest >= 0 ? lowest : _OwnUnit();
        _attract_bIAmMaster = _attract_nMaster == _OwnUnit();
        _attract_nWhoIsStartingRace = gamenet_WhoIsInMode(ATTRACT_LINK_JOIN, -1);
        _attract_nWhoIsRacing = gamenet_WhoIsInMode(ATTRACT_LINK_RACING, -1);
        _attract_nWhoIsInAttract = gamenet_WhoIsInMode(ATTRACT_LINK_ATTRACT, -1);
        return;
    }
    _attract_nMaster = _OwnUnit();
    _attract_bIAmMaster = 1;
    _attract_nWhoIsStartingRace = _attract_nWhoIsRacing = 0;
    _attract_nWhoIsInAttract = 1u << _OwnUnit();
}

// The state in its wire order.
static void _attract_PackState(const AttractStateMsg_t* s, uint8_t out[ATTRACT_STATE_MSG_SIZE])
{
    out[0] = s->nFlags;
    out[1] = s->nLastChanger;
    le_Put16(out + 2, s->nCounter);
    le_Put16(out + 4, s->nMode);
    le_Put16(out + 6, s->nModeArg);
    le_Put16(out + 8, s->nNextMode);
    le_Put16(out + 10, s->nNextModeArg);
}

static void _attract_UnpackState(const uint8_t* in, AttractStateMsg_t* s)
{
    s->nFlags = in[0];
    s->nLastChanger = in[1];
    s->nCounter = le_Get16(in + 2);
    s->nMode = le_Get16(in + 4);
    s->nModeArg = le_Get16(in + 6);
    s->nNextMode = le_Get16(in + 8);
    s->nNextModeArg = le_Get16(in + 10);
}

void _attract_AnnounceState(void)
{
    AttractStateMsg_t s;
    s.nFlags = (uint8_t)((_attract_bJustSwitchedModes ? 1 : 0) | (_attract_MovieWaiting() ? 2 : 0));
    s.nLastChanger = (uint8_t)_attract_nMasterILastChangedModesWith;
    s.nCounter = (uint16_t)_attract_nCounter;
    s.nMode = (uint16_t)_attract_nCurrentMode;
    s.nModeArg = (uint16_t)_attract_nCurrentModeArg;
    s.nNextMode = (uint16_t)_attract_nNextMode;
    s.nNextModeArg = (uint16_t)_attract_nNextModeArg;
    if (_NetworkOn())
    {
        uint8_t wire[ATTRACT_STATE_MSG_SIZE];
        _attract_PackState(&s, wire);
        uint32_t others = _attract_nWhoIsInAttract & ~(1u << _OwnUnit());
        if (others)
            gamenet_SendUserMessage(others, 0, ATTRACT_STATE_MSG_SIZE, wire);
    }
    _attract_OtherUnitState[_OwnUnit()] = s;
}

void attract_StateCallback(int unit, int length, const void* payload)
{
    // Only a whole state from another linked unit is taken.
    if (length != ATTRACT_STATE_MSG_SIZE || !payload || unit < 0 || unit >= ATTRACT_NUM_UNITS ||
        unit == _OwnUnit())
        return;
    if (_attract_bMessageBlock)
        return;
    AttractStateMsg_t s;
    _attract_UnpackState((const uint8_t*)payload, &s);
    if (unit == _attract_nMaster)
    {
        if (s.nFlags & 1)
        {
            if (s.nMode == ATTRACT_MODE_CONTINUE || _attract_nCurrentMode == ATTRACT_MODE_CONTINUE)
                return; // the continue screen is a cabinet's own
            int mode = s.nMode, arg = s.nModeArg;
            if (mode > ATTRACT_MODE_SELECTION)
                mode = arg = 0;
            _attract_SetMode(mode, arg);
            _attract_nMasterILastChangedModesWith = unit;
        }
        else
            _attract_SetNextMode(s.nNextMode, s.nNextModeArg);
    }
    _attract_OtherUnitState[unit] = s;
}

void _attract_MonitorHighScoreUpdating(void)
{
    if (!_attract_bIAmMaster)
        return;
    float now = sound_UpdateTimer();
    if (!_attract_bHSExchangeRunning)
    {
        if (now - _attract_fHSExchangeTime > ATTRACT_HS_EXCHANGE_SECONDS || _attract_bForceHSExchange)
        {
            _attract_bHSExchangeRunning = 1;
            _attract_nHSExchangeTable = 0;
            _attract_fHSExchangeTime = now;
            _attract_fHSLastSendTime = 0.0f;
            _attract_bForceHSExchange = 0;
        }
        else
            return;
    }
    if (now - _attract_fHSLastSendTime <= ATTRACT_HS_SEND_SECONDS)
        return;
    _attract_fHSLastSendTime = now;
    int laps = _attract_nHSExchangeTable > ATTRACT_HS_LAST_TABLE;
    int table = _attract_nHSExchangeTable - (laps ? ATTRACT_HS_LAST_TABLE + 1 : 0);
    if (_NetworkOn())
        gamenet_AnnounceHighScores(15, 1, table, laps);
    if (++_attract_nHSExchangeTable > 2 * ATTRACT_HS_LAST_TABLE + 1)
    {
        _attract_bHSExchangeRunning = 0;
        _attract_fHSExchangeTime = now;
    }
}
