// Attract mode's sequencer, which picks and switches the screens between plays.
//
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

// Start value of the chain that picks demo tracks. attract_ModuleInit restores it, so the picks
// run through the same series after each init as long as the number of demoable tracks is the
// same.
#define ATTRACT_SEED 0x12345678u
#define ATTRACT_HS_EXCHANGE_SECONDS 900.0f
#define ATTRACT_HS_SEND_SECONDS 0.4f
// Highest table number of each kind. Tables 0 to 20 are sent as race tables, then 0 to 20 again as
// lap tables, which gives 42 sends in one exchange.
#define ATTRACT_HS_LAST_TABLE 20
#define ATTRACT_UNIT_NONE 0xFF
#define ATTRACT_ACTIVE_WINDOW 30.0f
#define ATTRACT_CLEANUP_WINDOW 10.0f
#define ATTRACT_CREDITS_VOLUME 150
#define ATTRACT_CREDITS_RACING_VOLUME 70
#define ATTRACT_CREDITS_PAN 15.0f

// Link states (gamenet_SetState bits).
#define ATTRACT_LINK_ATTRACT 1u
// Set on a start press and again when the wrapper launches. The linked cabinets read it as someone
// starting a race and turn to the join screen.
#define ATTRACT_LINK_JOIN 2u
#define ATTRACT_LINK_RACING 0x34
#define ATTRACT_LINK_PLAYING 0x33

int Attract_nHighScoreTrack = -1;
int Attract_nScoreToHighlight = -1;
int Attract_nRaceOrLaps;
// Table waiting to be sent to the linked cabinets, -1 for none. attract_Work sends its race and
// lap scores once and puts -1 back.
int Attract_nHighScoreTrackToXmit = -1;

int Attract_nCurrentMode, Attract_nCurrentModeArg;
// The mode queued behind the current one. attract_PickMode shows this one and then queues another,
// so the choice runs one step ahead of the screen and can be sent to the other cabinets early.
int Attract_nNextMode, Attract_nNextModeArg;
static int _attract_nNextModeInSequence;
// Frames spent in the current mode. attract_Work adds one after the mode's handler has run, so a
// handler sees 0 in its first frame.
int Attract_nCounter;
// Set by attract_SetMode and cleared at the start of the next attract_Work. While it is set, the
// announced state tells the other cabinets to switch now.
static int _attract_bJustSwitchedModes;
// Work for _attract_Master, 0 for none. While it is set, attract_Work does nothing, so no screen
// code runs on assets that are about to be released.
int Attract_nMasterTask;
int Attract_bMessageBlock;
int Attract_nMasterILastChangedModesWith;
int Attract_nMaster, Attract_bIAmMaster;
// Bit masks with one bit per unit number, refreshed in each working frame by _attract_GetNetStats.
uint32_t Attract_nWhoIsInAttract, Attract_nWhoIsStartingRace, Attract_nWhoIsRacing;
static uint32_t _attract_nLastSeed;
int Attract_nCreditsToPlay;
float Attract_fMasterVolumeScaler = 1.0f;
AttractStateMsg_t Attract_OtherUnitState[ATTRACT_NUM_UNITS];

// clang-format off
static const int _attract_anAttractSequence[ATTRACT_SEQUENCE_LENGTH + 1] = {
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
// Each frame has two marks, one for system memory and one for objects. Both must be clear to open
// it and both set to release it.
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
    // The mask keeps the number within 0 to 3, as it is used for an index into
    // Attract_OtherUnitState and for a bit position in the unit masks.
    return (int)(Network_nUnitId & 3);
}

static void _ResetUnitStates(void)
{
    for (AttractStateMsg_t& s : Attract_OtherUnitState)
    {
        s.nFlags = 0;
        s.nLastChanger = ATTRACT_UNIT_NONE;
        s.nCounter = 0;
        // 0xFFFF is what -1 becomes in these 16-bit fields, so an untouched entry reads as no mode
        // at all.
        s.nMode = s.nModeArg = s.nNextMode = s.nNextModeArg = 0xFFFF;
    }
}

void attract_Reset(void)
{
    attract_ForgetCreditsRoll();
}

int attract_ModuleInit(void)
{
    Attract_nCurrentMode = Attract_nCurrentModeArg = -1;
    Attract_nNextMode = Attract_nNextModeArg = -1;
    // Starts at 1 because entry 0 is queued directly further down. The first pick then shows entry
    // 0 (mode 0) and queues entry 1 (mode 1), and the second shows mode 1 and queues mode 6.
    _attract_nNextModeInSequence = 1;
    Attract_nCounter = 0;
    _attract_bJustSwitchedModes = 0;
    Attract_nMasterTask = 0;
    Attract_bMessageBlock = 0;
    Attract_nMasterILastChangedModesWith = -1;
    Attract_bIAmMaster = 1;
    Attract_nMaster = _OwnUnit();
    Attract_nWhoIsInAttract = Attract_nWhoIsStartingRace = Attract_nWhoIsRacing = 0;
    _attract_nLastSeed = ATTRACT_SEED;
    Attract_nCreditsToPlay = 0;
    Attract_fMasterVolumeScaler = 1.0f;
    // Makes the first high score exchange start without waiting out the 900 seconds.
    _attract_bForceHSExchange = 1;
    _attract_bHSExchangeRunning = 0;
    _attract_fHSExchangeTime = _attract_fHSLastSendTime = 0.0f;
    _attract_nNextMovie = 0;
    _attract_nNextMultiplayerAd = 0;
    Attract_nContinueCountownTicks = 0;
    Attract_nHighScoreTrack = Attract_nScoreToHighlight = -1;
    Attract_nRaceOrLaps = 0;
    Attract_nHighScoreTrackToXmit = -1;
    memset(_attract_aSysmemMarkOpen, 0, sizeof _attract_aSysmemMarkOpen);
    memset(_attract_aObsysMarkOpen, 0, sizeof _attract_aObsysMarkOpen);
    attract_Reset();
    attract_ScreensInit();
    _attract_nNumDemoableTracks = attract_CountDemoScripts();
    _ResetUnitStates();
    attract_ClearAssetFlags();
    _attract_nNumMovies = attract_FindMovies();
    Gamenet_Hooks.pfnAttractHint = attract_Hint;
    Gamenet_Hooks.pfnAttractState = attract_StateCallback;
    // Written directly and not through attract_SetMode, so none of the mode's entry steps run here
    // and nothing is announced.
    Attract_nCurrentMode = ATTRACT_MODE_POWER_ON;
    Attract_nCurrentModeArg = 0;
    attract_SetNextMode(_attract_anAttractSequence[0], 0);
    attract_UnregisterDemoPostFade(); // a demo closed by the test switch left its node of the camera's list
    return 1;
}

void attract_Hint(int kind, int arg1, int arg2, int arg3)
{
    (void)kind;
    (void)arg1;
    (void)arg2;
    (void)arg3;
}

void attract_SetMasterVolumeScaler(float scale)
{
    sound_SetMasterVolumeScaler(scale);
    Attract_fMasterVolumeScaler = scale;
}

// Memory frames
// ---------------------------------------------------------------------------------------------------------

int attract_StartFrame(int k)
{
    // A frame with even one mark open is refused, since opening it again would overwrite the
    // handles needed for its release.
    if (k < 0 || k >= ATTRACT_NUM_FRAMES || _attract_aSysmemMarkOpen[k] || _attract_aObsysMarkOpen[k])
        return 0;
    _attract_SysmemFrame[k] = sysmem_StartFrame();
    _attract_ObsysFrame[k] = obsys_StartFrame();
    _attract_aSysmemMarkOpen[k] = 1;
    _attract_aObsysMarkOpen[k] = 1;
    return 1;
}

int attract_ReleaseFrame(int k)
{
    // Returns 0 for a frame that is not fully open, so a caller may try to release frames that
    // were never started.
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
    // One open mark is enough to count as open. Such a half-open frame can be neither started nor
    // released, and _attract_DropFrame is the way out of that state.
    return _attract_aSysmemMarkOpen[k] || _attract_aObsysMarkOpen[k];
}

static void _attract_StartFramesAndLoadAssets(void)
{
    // Runs before the processes are set up again. The demo's frame 1 is closed if open, while
    // frames 0 and 2 are kept when they are already open, so that their assets are not loaded a
    // second time.
    attract_StopMovie();
    if (_FrameOpen(1))
    {
        attract_UnloadAssets(ATTRACT_GROUP_DEMO, -1);
        // A frame that cannot be released must not stop attract mode: the cabinet would show nothing and
        // take no start. Its marks are dropped and the launch goes on.
        if (!attract_ReleaseFrame(1))
            _attract_DropFrame(1);
    }
    if (!_FrameOpen(0) && attract_StartFrame(0))
        attract_LoadAssets(ATTRACT_GROUP_SCREENS, -1);
    if (!_FrameOpen(2) && attract_StartFrame(2))
    {
        int row = Attract_nHighScoreTrack;
        // The track group is loaded for the title track of the high score row to be shown. A row
        // outside the table, such as the -1 left by _attract_Cleanup, gives the key -1.
        int key =
            row >= 0 && row < Attract_nNumHighScoreOptions ? Attract_HighScoreOptions[row].nTitleTrack : -1;
        attract_LoadAssets(ATTRACT_GROUP_TRACK, key);
    }
}

// Launch, clean-up and leaving
// ---------------------------------------------------------------------------------------------------------

static void _attract_Cleanup(void)
{
    // Assets, texts and the movie go first, because the frames released below hold the memory they
    // were loaded into.
    attract_UnloadAssets(ATTRACT_GROUP_SCREENS, -1);
    attract_UnloadAssets(ATTRACT_GROUP_TRACK, -1);
    attract_InsertCoinsMessage(0);
    attract_FreeContinueText();
    attract_RemovePowerOnText();
    attract_StopMovie();
    attract_EndCreditsRoll();
    attract_RemoveLegalLines();
    // Frame 0 is opened before frame 2 at launch and so is released after it, last of the four.
    // Frames that are not open are skipped by attract_ReleaseFrame.
    static const int order[] = {3, 1, 2, 0};
    for (int k : order)
        attract_ReleaseFrame(k);
    attract_UnregisterDemoPostFade();
    attract_ForgetHighScores();
    Attract_nHighScoreTrack = -1;
    if (_NetworkOn())
        gamenet_SetActiveUnitTimeWindow(ATTRACT_CLEANUP_WINDOW);
}

static void _attract_LaunchWrapper(void)
{
    if (_NetworkOn())
    {
        // Announces the join before the attract processes, gamenet_Work among them, are killed.
        gamenet_SetState(ATTRACT_LINK_JOIN);
        network_SetRollCall(0, 0.0f);
    }
    mproc_KillAll(ATTRACT_CLASS, ATTRACT_CLASS);
    network_SetDropEventCallback(gamenet_UnitDropCallback);
    Race_bHUDEnabled = 1;
    Race_nAbortAndLaunchAttract = -1;
    Race_nLaunchAttractArg = 0;
    // From here on attract_StateCallback ignores the other cabinets, so a late state message
    // cannot switch modes while the game's own screens are running.
    Attract_bMessageBlock = 1;
    operator_SetVolumeMode(1);
    wrapper_Launch(WRAPPER_STATE_GAME);
}

static void _attract_Master(void)
{
    // With no task pending there is nothing to do. Otherwise attract mode is torn down first, and
    // then either the wrapper or the demo race is launched.
    if (Attract_nMasterTask)
    {
        // Copied because the global is cleared before the launch. The launch may set up attract
        // state afresh, and a task left standing would keep attract_Work idle.
        int task = Attract_nMasterTask;
        _attract_Cleanup();
        mproc_KillAll(ATTRACT_CLASS, ATTRACT_CLASS);
        Attract_nMasterTask = 0;
        if (task == ATTRACT_TASK_SELECTION)
            _attract_LaunchWrapper();
        else
            attract_LaunchDemo(_attract_nDemoTrack);
        // This process belongs to ATTRACT_MASTER_CLASS, not to the ATTRACT_CLASS killed above, so
        // it has to end itself.
        mproc_Suicide();
    }
}

static void _attract_InitProc(void)
{
    // The working processes share ATTRACT_CLASS so that one mproc_KillAll call can remove them
    // together. The process that creates them then carries on as _attract_Master.
    mproc_Create(&Mproc_pDrawList, attract_Draw, ATTRACT_CLASS);
    mproc_Create(&Mproc_pDrawList, camera_DrawWorld, ATTRACT_CLASS);
    mproc_Create(&Mproc_pGameList, sound_Work, ATTRACT_CLASS);
    mproc_Create(&Mproc_pDrawList, attract_Work, ATTRACT_CLASS);
    mproc_Create(&Mproc_pGameList, text_gametext_Work, ATTRACT_CLASS);
    mproc_Create(&Mproc_pGameList, camera_Work, ATTRACT_CLASS);
    mproc_Create(&Mproc_pGameList, clock_Update, ATTRACT_CLASS);
    if (_NetworkOn())
        mproc_Create(&Mproc_pGameList, gamenet_Work, ATTRACT_CLASS);
    mproc_Sleep(_attract_Master, 1);
}

void attract_Launch(int mode, int arg)
{
    // The selection mode shows no attract screen. It tears everything down and goes straight to
    // the wrapper, so none of the setup below is needed.
    if (mode == ATTRACT_MODE_SELECTION)
    {
        democam_demoMode = 0;
        attract_ForceDisplay(1);
        // Must come before _attract_Cleanup, which releases the demo's frame 1 but unloads just
        // the screen and track groups.
        attract_UnloadAssets(ATTRACT_GROUP_DEMO, -1);
        _attract_Cleanup();
        _attract_LaunchWrapper();
        attract_SetMasterVolumeScaler(1.0f);
        return;
    }
    sound_CheckCurrentPlayList();
    _attract_StartFramesAndLoadAssets();
    mproc_KillAll(ATTRACT_CLASS, ATTRACT_CLASS);
    if (Attract_Hooks.pfnResetSystems)
        Attract_Hooks.pfnResetSystems();
    attract_SetMasterVolumeScaler(1.0f);
    attract_SetupDisplay();
    money_SetInfoStart();
    operator_SetVolumeMode(0);
    ffbnew_SetFFBMode(FFBNEW_MODE_SERVO); // the wheel held loosely at its centre
    ffbnew_SetFFBPosition(0.5f, 0.0f);
    sound_SetSysinfoProfile(1);
    clock_StartClock();
    Attract_nMasterTask = 0;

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
    Attract_pStartText = Attract_pCreditsText = nullptr;
    Attract_pContinueGametext[0] = Attract_pContinueGametext[1] = nullptr;
    Attract_bPowerOnText = 0;
    attract_ForgetHighScores();
    attract_ForgetLegalLines();
    _attract_nDemoTrack = 0;
    // Clears the old mode before the attract_SetMode call below. If it still read
    // ATTRACT_MODE_DEMO, that call would return without switching.
    Attract_nCurrentMode = 0;
    Attract_nCurrentModeArg = 0;
    Attract_nBackgroundImage = ATTRACT_BG_CLEAR;
    // Lifted before attract_SetMode, because entering the power-on mode sets the block again. The
    // coin message is likewise put up first, so that the power-on mode can take it down.
    Attract_bMessageBlock = 0;
    Attract_nContinueCountownTicks = 0;
    Attract_nCoinCount = 0;

    attract_InsertCoinsMessage(1);
    _attract_SetOnPlayersDime(0);
    attract_BuildLegalLines();

    mproc_Create(&Mproc_pSystemList, _attract_InitProc, ATTRACT_MASTER_CLASS);
    sound_SetBlockMask(-1);
    camera_SetFadeLevel(255);

    attract_SetMode(mode, arg);
    democam_demoMode = 0;
    _ResetUnitStates();

    if (mode == ATTRACT_MODE_CONTINUE)
    {
        Attract_nCreditsToPlay = coins_CreditsToContinue();
        money_SetInfoContinue();
    }
    else
    {
        Attract_nCreditsToPlay = coins_CreditsToStart();
        money_SetInfoStart();
    }
    // Modes other than the demo and the movie begin with the counter already at
    // ATTRACT_FADE_FRAMES. The switch flag has to be cleared as well, or the first attract_Work
    // would set the counter back to 0.
    Attract_nCounter = mode == ATTRACT_MODE_DEMO || mode == ATTRACT_MODE_MOVIE ? 0 : ATTRACT_FADE_FRAMES;
    _attract_bJustSwitchedModes = 0;
    attract_SetCreditsRollVolume(ATTRACT_CREDITS_VOLUME);
}

// Switching and choosing modes
// ---------------------------------------------------------------------------------------------------------

void attract_SetNextMode(int mode, int arg)
{
    if (mode != Attract_nNextMode || arg != Attract_nNextModeArg)
    {
        Attract_nNextMode = mode;
        Attract_nNextModeArg = arg;
    }
}

void attract_SetMode(int mode, int arg)
{
    // Each pass leaves the current mode and enters the wanted one. When the wanted mode cannot
    // start, a second pass tries the title with argument -1, which has no entry step that can
    // fail. The leaving steps may therefore run twice and must bear that.
    for (;;)
    {
        if (mode == Attract_nCurrentMode && arg == Attract_nCurrentModeArg)
            return;
        if (mode < 0 || mode > ATTRACT_MODE_SELECTION)
        {
            // "Hey! Invalid mode: %d, %d!!!!!!!!!! Defaulting to 0\n"
            mode = 0;
            arg = 0;
            // Tested again because the fallback to mode 0 may name the screen already showing,
            // which must not be restarted.
            if (mode == Attract_nCurrentMode && arg == Attract_nCurrentModeArg)
                return;
        }
        // Leave the current mode.
        switch (Attract_nCurrentMode)
        {
            case ATTRACT_MODE_BEST_RACE:
            case ATTRACT_MODE_BEST_LAPS:
                Attract_nScoreToHighlight = -1;
                break;
            case ATTRACT_MODE_DEMO:
                return; // a demo race ends only through a new launch
            case ATTRACT_MODE_MOVIE:
                if (attract_OpenMovieNumber() >= 0 && attract_OpenMovieNumber() != arg)
                    attract_StopMovie();
                attract_SleepLegalLines();
                break;
            case ATTRACT_MODE_CONTINUE:
                attract_FreeContinueText();
                break;
            case ATTRACT_MODE_CREDITS:
                attract_EndCreditsRoll();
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
                // The demo is not started here. The task is left for _attract_Master, which cleans
                // up and launches the race on _attract_nDemoTrack, while attract_Work stands
                // still.
                Attract_nMasterTask = ATTRACT_TASK_DEMO;
                _attract_nDemoTrack = arg;
                attract_ForceDisplay(1);
                attract_InsertCoinsMessage(0);
                attract_FreeContinueText();
                Attract_nBackgroundImage = ATTRACT_BG_NONE;
                break;
            case ATTRACT_MODE_MOVIE:
                // A movie already open under this number is used as it is, without opening it
                // again.
                if (attract_OpenMovieNumber() == arg && arg >= 0)
                    break;
                if (_attract_nNumMovies <= 0 || !attract_OpenMovie(arg))
                    retry = 1;
                else
                    camera_SetFadeLevel(0);
                break;
            case ATTRACT_MODE_JOIN_NOW:
                camera_SetFadeLevel(0);
                break;
            case ATTRACT_MODE_CONTINUE:
                // The sound settings are shared globals, so they are reset before the call and
                // again after it, to keep this category from leaking into the next sound.
                sound_SetEZToDefaults();
                sound_PlayEZ_SysvolCategory = 5;
                sound_PlayEZ(ATTRACT_CONTINUE_SOUND, 255, 128, 255, 1, nullptr);
                sound_SetEZToDefaults();
                // A countdown above zero is also what makes attract_StartButtonPushed treat the
                // press as a continue and not as a new game.
                Attract_nContinueCountownTicks = ATTRACT_CONTINUE_FRAMES;
                money_SetInfoContinue();
                break;
            case ATTRACT_MODE_CREDITS:
                // The credits play at volume 70 while a linked cabinet is racing and at 150
                // otherwise.
                attract_SetCreditsRollVolume(Attract_nWhoIsRacing ? ATTRACT_CREDITS_RACING_VOLUME
                                                                  : ATTRACT_CREDITS_VOLUME);
                if (!attract_StartCreditsRoll())
                    retry = 1;
                break;
            case ATTRACT_MODE_POWER_ON:
                Attract_bMessageBlock = 1;
                attract_InsertCoinsMessage(0);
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
        Attract_nCurrentMode = mode;
        Attract_nCurrentModeArg = arg;
        Attract_nCounter = 0;
        // Must be set before attract_AnnounceState, which sends it as flag bit 0. Without that bit
        // the linked cabinets would just queue the next mode and not switch to this one.
        _attract_bJustSwitchedModes = 1;
        attract_AnnounceState();
        return;
    }
}

void attract_PickMode(void)
{
    // Tested before the master check, so that every linked cabinet whose screen has finished turns
    // to the join screen, not just the master.
    if (Attract_nWhoIsStartingRace)
    {
        camera_SetFadeLevel(0);
        attract_SetMode(ATTRACT_MODE_JOIN_NOW, 0);
        return;
    }
    // The other cabinets choose nothing themselves. They stay on their screen until the master's
    // state reaches attract_StateCallback.
    if (!Attract_bIAmMaster)
        return;
    int entry = _attract_anAttractSequence[_attract_nNextModeInSequence];
    // The -1 at the end of the sequence wraps the position to the first entry.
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
    attract_SetMode(Attract_nNextMode, Attract_nNextModeArg);
    Attract_nMasterILastChangedModesWith = _OwnUnit();

    switch (entry)
    {
        case ATTRACT_MODE_BEST_RACE:
        case ATTRACT_MODE_BEST_LAPS:
        {
            int bit = entry == ATTRACT_MODE_BEST_RACE ? ATTRACT_HS_RACE : ATTRACT_HS_LAPS;
            int row;
            // Draws until a row carries the wanted flag. A draw equal to the number of rows is
            // thrown away, as it lies past the table. At least one row must carry each flag, or
            // the loop would not end.
            do
                row = xmath_RandomComboRange(0, Attract_nNumHighScoreOptions);
            while (row >= Attract_nNumHighScoreOptions || !(Attract_HighScoreOptions[row].nFlags & bit));
            attract_SetNextMode(entry, row);
            break;
        }
        case ATTRACT_MODE_BEST_SCORE:
            attract_SetNextMode(entry, 16 + xmath_RandomComboRange(0, 1));
            break;
        case ATTRACT_MODE_DEMO:
        {
            // The generator is seeded from a value kept for demos alone, so the track depends on
            // the earlier demo picks and not on other random draws. The first number drawn becomes
            // the next seed and the second picks the track.
            xmath_SeedRandomCombo(_attract_nLastSeed);
            _attract_nLastSeed = xmath_RandomCombo();
            int index = xmath_RandomComboRange(0, _attract_nNumDemoableTracks - 1);
            attract_SetNextMode(entry, attract_DemoableTrack(index));
            break;
        }
        case ATTRACT_MODE_MOVIE:
            // Advanced before use, so with three movies the order is 1, 2, 0, 1. The multiplayer
            // screens below step in the same way.
            _attract_nNextMovie++;
            if (_attract_nNextMovie >= _attract_nNumMovies)
                _attract_nNextMovie = 0;
            attract_SetNextMode(entry, attract_FoundMovie(_attract_nNextMovie));
            break;
        case ATTRACT_MODE_MULTIPLAYER:
            _attract_nNextMultiplayerAd = (_attract_nNextMultiplayerAd + 1) % 3;
            attract_SetNextMode(entry, _attract_nNextMultiplayerAd);
            break;
        case ATTRACT_MODE_UNUSED:
        // These entries leave the queued mode as it was.
        case ATTRACT_MODE_CONTINUE:
            break;
        default:
            attract_SetNextMode(entry, -1);
            break;
    }
}

// The start press and the frame's work
// ---------------------------------------------------------------------------------------------------------

void attract_StartButtonPushed(void)
{
    // Tells the linked cabinets at once, ahead of the teardown, which waits for _attract_Master.
    if (_NetworkOn())
        gamenet_SetState(ATTRACT_LINK_JOIN);
    attract_ForceDisplay(1);
    _attract_SetOnPlayersDime(1);
    attract_InsertCoinsMessage(0);
    attract_FreeContinueText();

    sound_SetEZToDefaults();
    sound_PlayEZ_nSoundGroupMask = 2;
    sound_SetBlockMask(-1);
    sound_PlayEZ(ATTRACT_START_SOUND, 255, 128, 255, 1, nullptr);
    // Gives the start sound its step right here, since the process that calls sound_Work is killed
    // once _attract_Master takes the selection task.
    sound_Work();

    Audits.SystemStats.nNumDemosSinceLastGame = 0;
    audits_Write();

    // A press during the countdown keeps the player's record and counts one more continue. At zero
    // the record is cleared for a new player.
    if (Attract_nContinueCountownTicks > 0)
    {
        Race_PlayerInfo.nFlags |= RACE_PLAYER_CONTINUE;
        Race_PlayerInfo.nContinues++;
    }
    else
        race_ClearPlayerInfo();

    if (Attract_nCurrentMode == ATTRACT_MODE_CREDITS)
        attract_EndCreditsRoll();
    if (Attract_nCurrentMode == ATTRACT_MODE_DEMO)
    {
        // During a demo the master process has already ended itself, so a task would find no
        // taker. The race is asked to abort and launch the selection mode instead.
        Race_nAbortAndLaunchAttract = ATTRACT_MODE_SELECTION;
        Race_nLaunchAttractArg = 0;
        attract_UnregisterDemoPostFade();
    }
    else
        Attract_nMasterTask = ATTRACT_TASK_SELECTION;
    sound_SetEZToDefaults();
}

// Runs the current mode's frame and returns nonzero when the mode has finished. A mode without a
// handler counts as finished, so the sequence moves on past it.
static int _attract_RunHandler(void)
{
    switch (Attract_nCurrentMode)
    {
        case ATTRACT_MODE_PRESENTS:
        case ATTRACT_MODE_TITLE:
        case ATTRACT_MODE_CHIP_LOGO:
        case ATTRACT_MODE_BOARD_LOGO:
        case ATTRACT_MODE_MULTIPLAYER:
            return attract_mode_Logo();
        case ATTRACT_MODE_BEST_RACE:
        case ATTRACT_MODE_BEST_SCORE:
        case ATTRACT_MODE_BEST_LAPS:
            return attract_mode_HighScores();
        case ATTRACT_MODE_DEMO:
            return attract_mode_Demo();
        case ATTRACT_MODE_MOVIE:
            return attract_mode_Movie();
        case ATTRACT_MODE_JOIN_NOW:
            return attract_mode_JoinNow();
        case ATTRACT_MODE_CONTINUE:
            return attract_mode_Continue();
        case ATTRACT_MODE_CREDITS:
            return attract_mode_Credits();
        case ATTRACT_MODE_POWER_ON:
            return attract_mode_PowerOn();
        default:
            return 1;
    }
}

static void _attract_GetNetStats(void);

void attract_Work(void)
{
    if (Attract_nMasterTask)
        return;
    if (_attract_bJustSwitchedModes)
    {
        // Zeroed again because a mode switched from inside a handler has its counter raised at the
        // end of that same frame, and one switched by a message can come at any point between
        // frames.
        Attract_nCounter = 0;
        _attract_bJustSwitchedModes = 0;
    }
    if (_NetworkOn() && Attract_nHighScoreTrackToXmit != -1)
    {
        gamenet_AnnounceHighScores(15, 1, Attract_nHighScoreTrackToXmit, 0);
        gamenet_AnnounceHighScores(15, 1, Attract_nHighScoreTrackToXmit, 1);
        Attract_nHighScoreTrackToXmit = -1;
    }
    attract_MonitorContinueCountdown();
    gamenet_SetSubState((uint8_t)Attract_nCurrentMode);
    // Must run before attract_PickMode, which relies on the master flag and on the mask of units
    // starting a race.
    _attract_GetNetStats();
    if (Attract_nCurrentMode == ATTRACT_MODE_POWER_ON)
    {
        // The power-on screen takes start presses without charge and without effect.
        controls_Click(&Controls_InputState.nEdges, MONEY_START_MASK);
    }
    else if (money_Monitor())
    {
        attract_StartButtonPushed();
        // Leaves before the handler runs, so a finished screen cannot pick another mode over the
        // selection just requested.
        return;
    }
    int finished = _attract_RunHandler();
    Attract_nCounter++;
    if (finished)
        attract_PickMode();
    // Sent after a possible switch, while the switch flag is still set. From the next frame the
    // flag is clear and the message carries the queued mode for the others to follow.
    attract_AnnounceState();
}

// Linked attract
// ---------------------------------------------------------------------------------------------------------

int attract_SomeoneJoining(void)
{
    return _NetworkOn() && gamenet_WhoIsInMode(ATTRACT_LINK_JOIN, -1) != 0;
}

static void _attract_GetNetStats(void)
{
    if (_NetworkOn())
    {
        int lowest = gamenet_LowestUnitInMode(ATTRACT_LINK_ATTRACT);
        // The lowest unit in attract leads. With units 1 and 3 in attract, unit 1 is master on
        // both cabinets without any negotiation. When no unit is found, the cabinet leads itself.
        Attract_nMaster = lowest >= 0 ? lowest : _OwnUnit();
        Attract_bIAmMaster = Attract_nMaster == _OwnUnit();
        Attract_nWhoIsStartingRace = gamenet_WhoIsInMode(ATTRACT_LINK_JOIN, -1);
        Attract_nWhoIsRacing = gamenet_WhoIsInMode(ATTRACT_LINK_RACING, -1);
        Attract_nWhoIsInAttract = gamenet_WhoIsInMode(ATTRACT_LINK_ATTRACT, -1);
        return;
    }
    Attract_nMaster = _OwnUnit();
    Attract_bIAmMaster = 1;
    Attract_nWhoIsStartingRace = Attract_nWhoIsRacing = 0;
    // A cabinet on its own is always master and the only unit in attract.
    Attract_nWhoIsInAttract = 1u << _OwnUnit();
}

// The state in its wire order.
static void _attract_PackState(const AttractStateMsg_t* s, uint8_t out[ATTRACT_STATE_MSG_SIZE])
{
    // Two single bytes, then five 16-bit values at offsets 2, 4, 6, 8 and 10, ending with byte 11.
    // _attract_UnpackState must keep to the same offsets.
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

void attract_AnnounceState(void)
{
    AttractStateMsg_t s;
    s.nFlags = (uint8_t)((_attract_bJustSwitchedModes ? 1 : 0) | (attract_MovieWaiting() ? 2 : 0));
    // The starting value -1 becomes 255 here, which equals ATTRACT_UNIT_NONE.
    s.nLastChanger = (uint8_t)Attract_nMasterILastChangedModesWith;
    s.nCounter = (uint16_t)Attract_nCounter;
    s.nMode = (uint16_t)Attract_nCurrentMode;
    s.nModeArg = (uint16_t)Attract_nCurrentModeArg;
    s.nNextMode = (uint16_t)Attract_nNextMode;
    s.nNextModeArg = (uint16_t)Attract_nNextModeArg;
    if (_NetworkOn())
    {
        uint8_t wire[ATTRACT_STATE_MSG_SIZE];
        _attract_PackState(&s, wire);
        // The cabinet's own bit is taken out, and with no one else in attract nothing is sent.
        uint32_t others = Attract_nWhoIsInAttract & ~(1u << _OwnUnit());
        if (others)
            gamenet_SendUserMessage(others, 0, ATTRACT_STATE_MSG_SIZE, wire);
    }
    // The own entry is kept up to date even without a network.
    Attract_OtherUnitState[_OwnUnit()] = s;
}

void attract_StateCallback(int unit, int length, const void* payload)
{
    // Only a whole state from another linked unit is taken.
    if (length != ATTRACT_STATE_MSG_SIZE || !payload || unit < 0 || unit >= ATTRACT_NUM_UNITS ||
        unit == _OwnUnit())
        return;
    if (Attract_bMessageBlock)
        return;
    AttractStateMsg_t s;
    _attract_UnpackState((const uint8_t*)payload, &s);
    // Only the master's state moves this cabinet. A state from another unit is just stored.
    if (unit == Attract_nMaster)
    {
        if (s.nFlags & 1)
        {
            if (s.nMode == ATTRACT_MODE_CONTINUE || Attract_nCurrentMode == ATTRACT_MODE_CONTINUE)
                return; // the continue screen is a cabinet's own
            int mode = s.nMode, arg = s.nModeArg;
            // The mode came from an unsigned field, so it cannot be negative and the upper bound
            // is enough. An unknown mode becomes mode 0 with argument 0.
            if (mode > ATTRACT_MODE_SELECTION)
                mode = arg = 0;
            attract_SetMode(mode, arg);
            Attract_nMasterILastChangedModesWith = unit;
        }
        else
            attract_SetNextMode(s.nNextMode, s.nNextModeArg);
    }
    Attract_OtherUnitState[unit] = s;
}

void attract_MonitorHighScoreUpdating(void)
{
    if (!Attract_bIAmMaster)
        return;
    float now = sound_UpdateTimer();
    if (!_attract_bHSExchangeRunning)
    {
        // An exchange starts 900 seconds after the last one ended, or at once when forced. It
        // sends one table per call, more than 0.4 seconds apart, so the 42 tables take about 17
        // seconds.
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
    // Splits the running number into kind and table: 20 is race table 20, 21 is lap table 0 and 41
    // is lap table 20.
    int table = _attract_nHSExchangeTable - (laps ? ATTRACT_HS_LAST_TABLE + 1 : 0);
    if (_NetworkOn())
        gamenet_AnnounceHighScores(15, 1, table, laps);
    // Steps on even without a network. After number 41 the exchange ends, and the wait for the
    // next one is counted from this moment.
    if (++_attract_nHSExchangeTable > 2 * ATTRACT_HS_LAST_TABLE + 1)
    {
        _attract_bHSExchangeRunning = 0;
        _attract_fHSExchangeTime = now;
    }
}
