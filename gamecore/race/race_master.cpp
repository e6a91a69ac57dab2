// The race master's processes from the countdown to the next mode.
//
// The race master: the race's process lists, the pre-race camera and the starter's countdown, the monitor
// that watches time and finishes, the stinger, and the game master that ends the race and starts the next
// mode.
#include "console/network.h"
#include "gamecore/framework/audits.h"
#include "gamecore/framework/coins.h"
#include "gamecore/framework/highscore.h"
#include "gamecore/framework/mproc.h"
#include "gamecore/framework/screens.h"
#include "gamecore/link/gamenet.h"
#include "gamecore/race/race_local.h"
#include "gamecore/race/race.h"
#include "gamecore/race/aixplode.h"
#include "gamecore/race/racecam.h"
#include "gamecore/text/text.h"
#include "gamecore/track/destruct.h"
#include "gamecore/track/flame.h"
#include "gamecore/track/plant.h"
#include "gamecore/track/powerup.h"
#include "gamecore/track/tracks.h"
#include "gamecore/track/tvision.h"
#include "gamecore/track/weather.h"
#include "vornt/base/dbgprint.h"
#include "vornt/engine3d/actsys.h"
#include "vornt/engine3d/glcount.h"
#include "vornt/engine3d/particle.h"
#include "vornt/engine3d/worldcoll.h"
#include "vornt/sound/sound.h"

#include <cstdio>
#include <cstring>

// Runs a race from countdown to next mode as a chain of processes, each handing over to the next
// with mproc_Sleep. race_CreateMaster resets the starter and queues _race_MasterInit, which
// creates the working processes and becomes _race_Monitor; when the race is over that becomes
// _race_GameMaster, which tears down and launches what follows. Outside a demo, the starter and
// the pre-race camera script run beside it. These parts meet through race state bits, requested in
// one place and tested in another, such as camera done, the counts, green and over.
int& Race_nStarterState = Race_Run.nStarterState;
int& Race_nStarterTicks = Race_Run.nStarterTicks;
int& Race_nStarterDeltaTicks = Race_Run.nStarterDeltaTicks;
unsigned& Race_nStartGameFrame = Race_Run.nStartGameFrame;
// From here on the fields belong to Race_Game, which outlasts a single race, unlike the Race_Run
// fields above.
int& Race_bHUDEnabled = Race_Game.bHUDEnabled;
int& Race_nAbortAndLaunchAttract = Race_Game.nAbortAndLaunchAttract;
// Handed to the attract launch together with the mode number when a demo ends.
int& Race_nLaunchAttractArg = Race_Game.nLaunchAttractArg;

// Samples of the starter, the clock and the finish.
#define RACE_SND_START 0x78BAE7F6u
#define RACE_SND_COUNT_2 0x71EDF24Eu
#define RACE_SND_COUNT_1 0x48BA5759u
#define RACE_SND_GO 0xE580CDB1u
#define RACE_SND_LOW_TIME 0xB8981EC9u
#define RACE_SND_BEEP 0x4CBE2476u
#define RACE_SND_FANFARE 0x09002874u
#define RACE_SND_CROWD 0xF72020C6u

// Below this truck speed (5 mph, in ft/s) a human counts as stopped when the time has run out.
#define RACE_STOPPED_SPEED 7.3333335f

// The countdown's pending texts and its shown text.
static int (&Race_bCountText)[4] = Race_Run.bCountText;
// The text itself, kept apart from its on-screen entry so that race_CountdownText can report it
// even when no entry could be made.
static const char*& Race_pszCountdown = Race_Run.pszCountdown;
static GameText_t*& Race_pCountdownText = Race_Run.pCountdownText;
// The pre-race camera script.
static int& Race_nPreraceStep = Race_Run.nPreraceStep;
// Ticks left of the running camera move, lowered by the starter's tick delta in
// race_DoPreraceCamScript.
static int& Race_nPreraceCountdown = Race_Run.nPreraceCountdown;
// The low-time warning: armed, the next beep.
static int& Race_bLowTimeArmed = Race_Run.bLowTimeArmed;
// The second at which the next beep sounds: 3, 2, 1, then 0 for no more.
static int& Race_nNextBeep = Race_Run.nNextBeep;
// Seconds left, read once a frame by the monitor.
static int& Race_nSecondsLeft = Race_Run.nSecondsLeft;
// Which part of the finish sequence _StingerCallback plays when its alarm next fires.
static int& Race_nStingerStep = Race_Run.nStingerStep;
static Sound_t*& Race_pStingerSound = Race_Run.pStingerSound;
static int& Race_bFirstMonitorFrame = Race_Run.bFirstMonitorFrame;

// Text
// ---------------------------------------------------------------------------------------------------------

static void _ShowCountdown(const char* text)
{
    // The old text goes first, so two counts are not shown at once. A null text just clears the
    // display.
    if (Race_pCountdownText)
        text_gametext_RemoveString(Race_pCountdownText);
    Race_pCountdownText = nullptr;
    // Stores the pointer and not a copy, so the caller's text must stay valid; the countdown
    // passes string literals.
    Race_pszCountdown = text;
    if (text)
        Race_pCountdownText = text_gametext_AddStringEZ(text, 256.0f, 192.0f);
    if (Race_pCountdownText)
    {
        // Both the callback and the draw flag are set, so that race_CountdownTextCallback can zoom
        // the text while it is drawn.
        Race_pCountdownText->pfnCallback = race_CountdownTextCallback;
        Race_pCountdownText->nFlags |= GAMETEXT_FLAG_DRAW_CALLBACK;
    }
}

const char* race_CountdownText(void)
{
    return Race_pszCountdown;
}

static void _Play(uint32_t sample)
{
    sound_PlayEZ(sample, 200, 128, 255, 1, nullptr);
}

// The starter ----------------------------------------------------------------------------------------------

static void _StarterTick(void)
{
    // Set even while the starter waits in state -1, because the camera script times its moves with
    // this delta.
    Race_nStarterDeltaTicks = Game_nFrameCount;
    // Ticks hold at -1, until the camera is done. The floor at 0 lets _race_StarterGo test for
    // exactly 0 although a step may be larger than one.
    if (Race_nStarterState != -1)
    {
        Race_nStarterTicks -= Race_nStarterDeltaTicks;
        if (Race_nStarterTicks < 0)
            Race_nStarterTicks = 0;
    }
}

// Does two things at different times: the start itself when green arrives, and the removal of the
// last text when the ticks run out. The start frame number tells which of them is due.
static void _race_StarterGo(void)
{
    _StarterTick();
    if (race_TestState(RACE_STATE_GREEN) && Race_nStartGameFrame == 0)
    {
        // Zero means "not started" to the test above, so a frame counter of 0 is stored as 1 and
        // the start cannot happen twice.
        Race_nStartGameFrame = Gameloop_nFrameCounter ? Gameloop_nFrameCounter : 1;
        dbgprint_Printf("Game started at frame %d\n", (int)Gameloop_nFrameCounter);
        race_ClearState(RACE_STATE_COUNT_GO);
        racecam_SetState(RACECAM_STATE_RACE);
        Racecam_bConfinementEnabled = 1;
        // Clocks and the player's lap begin before the racers are released, all in the same pass.
        clock_StartAll();
        race_StartPlayerLap();
        for (int i = 0; i < RACE_MAX_CONTESTANTS; i++)
            if (Race_pRacerByRank[i])
                racer_StartRacer(Race_pRacerByRank[i]);
        // A demo has no countdown text to take down, so its starter ends here.
        if (race_DemoMode())
        {
            mproc_Suicide();
            return;
        }
    }
    // Until now "GO!!!" has stayed up, through the last ticks after green. State 4 lies outside
    // the range in which the text zooms.
    if (Race_nStartGameFrame && Race_nStarterTicks == 0)
    {
        _ShowCountdown(nullptr);
        Race_nStarterState = 4;
        mproc_Suicide();
    }
}

// One step of the countdown: its state bit arrived, or the request at below, the text at show.
typedef struct
{
    uint32_t nArrived;  // the bit that ends this step
    uint32_t nPrevious; // the request cleared when it arrives
    uint32_t nSample;   // played when it arrives
    int nRequestBelow;  // ticks below which the bit is requested
    int nShowAt;        // ticks at or below which the next text shows
    // Appears ahead of the step's sound: the text is due at 85 ticks, say, while the bit is first
    // requested below 80.
    const char* pszNext;
} RaceCountStep_t;

// clang-format off
static const RaceCountStep_t Race_aCountSteps[3] = {
    //  arrived               previous                 sample            below  show  text
    {RACE_STATE_COUNT_2,  RACE_STATE_CAMERA_DONE, RACE_SND_COUNT_2, 80, 85, "2"},
    {RACE_STATE_COUNT_1,  RACE_STATE_COUNT_2,     RACE_SND_COUNT_1, 50, 55, "1"},
    {RACE_STATE_COUNT_GO, RACE_STATE_COUNT_1,     RACE_SND_GO,      20, 25, "GO!!!"},
};
// clang-format on

static void _race_StarterCountdown(void)
{
    // Advances the ticks first, so every comparison below sees this frame's value.
    _StarterTick();
    int s = Race_nStarterState;
    if (s == -1)
    {
        // Waits for the bit that the camera script requests when it heads home. Until then the
        // state is -1 and no starter time passes.
        if (race_TestState(RACE_STATE_CAMERA_DONE))
        {
            Race_nStarterState = 0;
            _Play(RACE_SND_START);
            Racer_bEnableViewChange = 1; // the view buttons choose the player's view from now on
            _ShowCountdown("3");
            Race_bCountText[0] = 0;
        }
        return;
    }
    if (s >= 0 && s < 3)
    {
        const RaceCountStep_t* st = &Race_aCountSteps[s];
        // The step ends when the bit is seen, not when the ticks say so. On its arrival the state
        // moves on and the rest waits for the next pass, so one pass cannot skip a step.
        if (race_TestState(st->nArrived))
        {
            race_ClearState(st->nPrevious);
            Race_nStarterState = s + 1;
            _Play(st->nSample);
            return;
        }
        // Asked for again on each pass until the bit arrives, as the ticks stay below the limit.
        if (Race_nStarterTicks < st->nRequestBelow)
            race_RequestState(st->nArrived);
        // The flag lets each text appear once, although the tick condition stays true from then
        // on. Index s + 1 is used because slot 0 belongs to "3".
        if (Race_nStarterTicks <= st->nShowAt && Race_bCountText[s + 1])
        {
            Race_bCountText[s + 1] = 0;
            _ShowCountdown(st->pszNext);
        }
        return;
    }
    // At 14 ticks the last count has arrived and green is requested. _race_StarterGo takes over
    // and waits for that bit, with the ticks still running down.
    if (s == 3 && Race_nStarterTicks <= 14)
    {
        race_RequestState(RACE_STATE_GREEN);
        mproc_Sleep(_race_StarterGo, 1);
    }
}

// Fills the starter's ticks and marks all four texts as pending before the countdown first looks
// at them, then hands over to it.
static void _race_FreeRaceNotice(void)
{
    Race_nStarterTicks = RACE_STARTER_TICKS;
    Race_nStarterDeltaTicks = 0;
    for (int i = 0; i < 4; i++)
        Race_bCountText[i] = 1;
    if (!race_DemoMode() && race_FreeRaceOn(-1))
        race_SendFreeRaceMessage();
    mproc_Sleep(_race_StarterCountdown, 1);
}

// Moves the camera in three steps: a first sweep of 30 ticks, the way home in 15, then holding
// there and following view changes. It asks for camera done as the way home begins, so the
// countdown starts during that move. Green ends the script at any step.
void race_DoPreraceCamScript(void)
{
    if (race_TestState(RACE_STATE_GREEN))
    {
        mproc_Suicide();
        return;
    }
    if (Race_nPreraceCountdown > 0)
    {
        // Uses the delta that _StarterTick left, and stops at 0 so that the steps can test for
        // equality.
        Race_nPreraceCountdown -= Race_nStarterDeltaTicks;
        if (Race_nPreraceCountdown < 0)
            Race_nPreraceCountdown = 0;
    }
    // Frames the race view takes to settle after a view change, for views 0, 1 and 2.
    static const int kViewMove[3] = {4, 10, 10};
    static const Vec3_t kNoOffset = {{0.0f, 0.0f, 0.0f}};
    switch (Race_nPreraceStep)
    {
        case 0:
        case 1:
            // The countdown starts at 0, so the first sweep is set on the script's first pass.
            if (Race_nPreraceCountdown == 0)
            {
                racecam_SetPreraceCam(Race_fPreraceCamRadius, 5461, 13652, &kNoOffset, 30);
                Race_nPreraceStep = 2;
                Race_nPreraceCountdown = 30;
            }
            break;
        case 2:
            if (Race_nPreraceCountdown == 0)
            {
                // The home placement is where the race camera takes over when the starter switches
                // it to RACECAM_STATE_RACE.
                racecam_SetPreraceCam(RACECAM_HOME_LENGTH, RACECAM_HOME_ANGLE, RACECAM_HOME_ANGLE, nullptr,
                                      15);
                race_RequestState(RACE_STATE_CAMERA_DONE);
                Race_nPreraceStep = 3;
                Race_nPreraceCountdown = 15;
            }
            break;
        case 3:
            if (Racer_bChangeViews)
            {
                int move = kViewMove[Racer_nCurrentCamera % 3];
                // Takes the longer of the time left and the new view's settling time: with 6 ticks
                // left and a move of 10 the result is 10, with 12 left it stays 12.
                racecam_SetPreraceCam(RACECAM_HOME_LENGTH, RACECAM_HOME_ANGLE, RACECAM_HOME_ANGLE, nullptr,
                                      Race_nPreraceCountdown > move ? Race_nPreraceCountdown : move);
            }
            break;
        default:
            // Any other step goes home at once, in 0 frames, and still requests camera done, as
            // the starter would wait forever without it.
            racecam_SetPreraceCam(RACECAM_HOME_LENGTH, RACECAM_HOME_ANGLE, RACECAM_HOME_ANGLE, nullptr, 0);
            race_RequestState(RACE_STATE_CAMERA_DONE);
            mproc_Suicide();
            break;
    }
}

// The race's processes
// ---------------------------------------------------------------------------------------

static void _CameraWork(void)
{
    // The process table holds fixed functions, so wrappers like this one look up the hook at each
    // call. A hook may then be set after the process was made, or stay null.
    if (Race_Hooks.pfnCameraWork)
        Race_Hooks.pfnCameraWork();
}
static void _CameraDrawWorld(void)
{
    if (Race_Hooks.pfnCameraDrawWorld)
        Race_Hooks.pfnCameraDrawWorld();
}
static void _AnnounceWork(void)
{
    if (Race_Hooks.pfnAnnounceWork)
        Race_Hooks.pfnAnnounceWork();
}
static void _HudWork(void)
{
    if (Race_Hooks.pfnHudWork)
        Race_Hooks.pfnHudWork();
}
static void _DemoScriptWork(void)
{
    if (Race_Hooks.pfnDemoScriptWork)
        Race_Hooks.pfnDemoScriptWork();
}
static void _DemoCamWork(void)
{
    if (Race_Hooks.pfnDemoCamWork)
        Race_Hooks.pfnDemoCamWork();
}
static void _SendControls(void)
{
    // Runs ahead of the send, within the same pass, so that what the hook does to the controls
    // goes out in this frame.
    if (Race_Hooks.pfnLocalDriver)
        Race_Hooks.pfnLocalDriver();
    racer_SendLocalControls(nullptr);
}
static void _DrawTags(void)
{
    racer_DrawAllRacerTags(nullptr);
}
static void _WorldCollWork(void)
{
    worldcoll_Work();
}

#define RACE_STORM_TRACK 0 // the tunnel's track and its mirror
#define RACE_STORM_TRACK_MIRROR 9

// When a process of the table is made.
#define RACE_PROC_ALWAYS 0
#define RACE_PROC_NET 1
#define RACE_PROC_DEMO 2
#define RACE_PROC_NOT_DEMO 3
#define RACE_PROC_STORM 4 // the tracks the storm runs on

// As each list runs its newest process first, the rows work from the bottom up. In the draw list
// the world is drawn first, then the tags, the banner, the weather and the particles, and the HUD
// comes last. The network's row appears four times, so a linked race serves it at four points of a
// frame. Moving a row changes what it sees of the others' results.
typedef struct
{
    int bDraw; // the draw list, else the game list
    MprocFunc_t pfn;
    int nWhen;
} RaceProcess_t;

// The race's processes in the order they are made (each list runs its newest first).
// clang-format off
static const RaceProcess_t Race_aProcesses[] = {
    // draw  work                        when
    {0, gamenet_Work,                RACE_PROC_NET},
    {0, race_UpdateTripwires,        RACE_PROC_ALWAYS},
    {0, sound_Work,                  RACE_PROC_ALWAYS},
    {0, text_gametext_Work,          RACE_PROC_ALWAYS},
    {0, tvision_Work,                RACE_PROC_STORM},
    {0, aixplode_Work,               RACE_PROC_ALWAYS},
    {0, actsys_Work,                 RACE_PROC_ALWAYS},
    {0, _AnnounceWork,               RACE_PROC_ALWAYS},
    {0, gamenet_Work,                RACE_PROC_NET},
    {0, _CameraWork,                 RACE_PROC_ALWAYS},
    {0, _DemoScriptWork,             RACE_PROC_DEMO},
    {0, _DemoCamWork,                RACE_PROC_DEMO},
    {0, racecam_Work,                RACE_PROC_NOT_DEMO},
    {0, destruct_GeneralWork,        RACE_PROC_ALWAYS},
    {0, plant_Update,                RACE_PROC_ALWAYS},
    {0, weather_Work,                RACE_PROC_ALWAYS},
    {0, flame_Work,                  RACE_PROC_ALWAYS},
    {0, race_AltGameWork,            RACE_PROC_ALWAYS},
    {0, _WorldCollWork,              RACE_PROC_ALWAYS},
    {0, gamenet_Work,                RACE_PROC_NET},
    {0, _SendControls,               RACE_PROC_NOT_DEMO},
    {1, _HudWork,                    RACE_PROC_NOT_DEMO},
    {0, race_UpdateState,            RACE_PROC_ALWAYS},
    {0, race_UpdateDynamics,         RACE_PROC_ALWAYS},
    {0, powerup_MotionModeUpdate,    RACE_PROC_ALWAYS},
    {1, race_FxResourceAllocation,   RACE_PROC_ALWAYS},
    {1, particle_Work,               RACE_PROC_ALWAYS},
    {1, weather_Draw,                RACE_PROC_ALWAYS},
    {1, race_WorkAndDrawStartMarquis, RACE_PROC_ALWAYS},
    {0, gamenet_Work,                RACE_PROC_NET},
    {1, _DrawTags,                   RACE_PROC_NOT_DEMO},
    {1, _CameraDrawWorld,            RACE_PROC_ALWAYS},
};
// clang-format on

static int _Wanted(int when, int demo)
{
    // Decided once, when the master starts; a process left out then is not added later in the
    // race.
    switch (when)
    {
        case RACE_PROC_NET:
            return Network_bEnabled != 0;
        case RACE_PROC_DEMO:
            return demo;
        case RACE_PROC_NOT_DEMO:
            return !demo;
        case RACE_PROC_STORM:
            return Race_pCurrentRace && (Race_pCurrentRace->nTrack == RACE_STORM_TRACK ||
                                         Race_pCurrentRace->nTrack == RACE_STORM_TRACK_MIRROR);
        default:
            return 1;
    }
}

static void _race_Monitor(void);
static void _race_GameMaster(void);

// Runs for one pass. It sets up the start, creates the wanted processes in table order and then
// continues as the monitor.
static void _race_MasterInit(void)
{
    int demo = race_DemoMode();
    if (!demo)
    {
        Race_bHUDEnabled = 1;
        mproc_Create(&Mproc_pSystemList, _race_FreeRaceNotice, MPROC_CLASS_PRERACE);
        mproc_Create(&Mproc_pSystemList, race_DoPreraceCamScript, MPROC_CLASS_PRERACE);
        Race_nPreraceStep = 0;
        Race_nPreraceCountdown = 0;
    }
    else
    {
        Race_bHUDEnabled = 0;
        // A demo skips the countdown: state 3 with no ticks left and green requested at once
        // leaves _race_StarterGo as the one start process it needs.
        Race_nStarterState = 3;
        Race_nStarterTicks = 0;
        Race_nStartGameFrame = 0;
        race_RequestState(RACE_STATE_GREEN);
        mproc_Create(&Mproc_pGameList, _race_StarterGo, MPROC_CLASS_PRERACE);
        Race_nPreraceStep = -1;
    }
    for (const RaceProcess_t& p : Race_aProcesses)
        if (_Wanted(p.nWhen, demo))
            mproc_Create(p.bDraw ? &Mproc_pDrawList : &Mproc_pGameList, p.pfn, MPROC_CLASS_RACE);
    // The same process goes on as the monitor from its next turn.
    mproc_Sleep(_race_Monitor, 1);
}

// Resets what the starter, the low-time warning and the stinger remember, so the master finds
// clean values at its first turn. Returns 1 when the process was created and 0 when not.
int race_CreateMaster(void)
{
    Race_nStarterState = -1;
    Race_nStarterTicks = RACE_STARTER_TICKS;
    Race_nStartGameFrame = 0;
    Race_bLowTimeArmed = 1;
    Race_nNextBeep = 3;
    Race_pszCountdown = nullptr;
    Race_pCountdownText = nullptr;
    Race_nStingerStep = 0;
    Race_pStingerSound = nullptr;
    // Makes the monitor run _race_FirstFrame on its first pass, after the race's processes exist.
    Race_bFirstMonitorFrame = 1;
    return mproc_Create(&Mproc_pSystemList, _race_MasterInit, MPROC_CLASS_MASTER | MPROC_CLASS_RACE) !=
           nullptr;
}

// The monitor ----------------------------------------------------------------------------------------------

// The first frame waits this long for the other players to load the race; any still missing then race
// without this cabinet and this one without them. A load that keeps the others longer would leave this
// cabinet's frame unfinished for as long, and the I/O board's watchdog is not petted during a frame.
#define RACE_FIRST_SYNC_SECS GAMENET_WAIT_LIMIT_SECS

static double& Race_fFirstFrameStart = Race_Run.fFirstFrameStart;

// Given the units still awaited, it returns those to go on waiting for. Past the time limit it
// drops them from both the network and the game link and returns 0, so neither layer waits for
// them again.
static uint32_t _race_FirstFrameSyncCallback(uint32_t waitMask)
{
    if (!waitMask || network_UpdateNetworkTimer() - Race_fFirstFrameStart <= RACE_FIRST_SYNC_SECS)
        return waitMask;
    dbgprint_Printf("Race: units %x did not load in time; racing without them\n", (unsigned)waitMask);
    network_DropUnits(waitMask);
    gamenet_DropUnits(waitMask);
    return 0;
}

// Does nothing in an unlinked race, in a demo or when no other player is left.
void race_FirstFrameSync(void)
{
    if (Network_bEnabled && !race_DemoMode() && Gamenet_nOtherPlayers)
    {
        // Taken before the sync because the callback measures its limit from here.
        Race_fFirstFrameStart = network_UpdateNetworkTimer();
        // The launch set this same roll call before the load, and setting it again unchanged would keep the
        // times last heard from before the load: a load longer than the roll call's time would drop every
        // other player at the first look. Ending it first starts the 15 s afresh from this frame.
        network_SetRollCall(0, 0.0f);
        network_SetRollCall(Gamenet_nOtherPlayers, 15.0f);
        Gamenet_pSyncCallback = _race_FirstFrameSyncCallback;
        gamenet_Sync(1, Gamenet_nOtherPlayers);
        // Once everyone has arrived a much shorter silence is enough to count a player as gone.
        network_SetRollCall(Gamenet_nOtherPlayers, 1.5f);
    }
}

static void _race_FirstFrame(void)
{
    // The music starts after the other players have been met, so waiting for a slow load does not
    // use it up.
    race_FirstFrameSync();
    if (Race_pCurrentRace)
        tracks_StartMusic();
    sound_EnableSleepKill(1);
}

static void _race_LowTimeWarning(int secs)
{
    // Above 10 seconds everything is armed again, so time won during the race brings the full
    // warning back later.
    if (secs > 10)
    {
        Race_bLowTimeArmed = 1;
        Race_nNextBeep = 3;
        return;
    }
    // Sounds once per spell: the first look at 10 seconds or less plays it and disarms it.
    if (Race_bLowTimeArmed)
    {
        Race_bLowTimeArmed = 0;
        _Play(RACE_SND_LOW_TIME);
    }
    // The monitor calls this many times within one second, and lowering the next beep keeps each
    // to one sound. At 3, 2 and 1 it beeps; at 0 the second test stops it.
    if (secs == Race_nNextBeep && secs >= 1)
    {
        _Play(RACE_SND_BEEP);
        Race_nNextBeep--;
    }
}

// Plays the end in stages, driven by an alarm. A returned count sets off the next stage and 0 ends
// the sequence. A player who did not finish gets the stinger and a fade of 15; a finisher gets the
// stinger with a fade of 30, then the crowd, then another fade.
static int _StingerCallback(struct Alarm_s* alarm)
{
    (void)alarm;
    int finished = race_PlayerFinishOrder() >= 0;
    switch (Race_nStingerStep)
    {
        case 0:
            sound_SetSysinfoProfile(6);
            Race_pStingerSound = tracks_PlayFinishStinger(Race_nStinger);
            if (finished)
            {
                Race_nStingerStep = 1;
                if (Race_Hooks.pfnFadeOut)
                    Race_Hooks.pfnFadeOut(30);
                return 1;
            }
            if (Race_Hooks.pfnFadeOut)
                Race_Hooks.pfnFadeOut(15);
            return 0;
        case 1:
            _Play(RACE_SND_CROWD);
            Race_nStingerStep = 2;
            // A fifth of the stinger's length, in sixtieths of a second: 5 s give 0.2 * 5 * 60 =
            // 60.
            return (int)(0.2f * Race_fStingerSecs * 60.0f);
        default:
            if (Race_Hooks.pfnFadeOut)
                Race_Hooks.pfnFadeOut(30);
            return 0;
    }
}

// Empty ranks and drones are passed over. The monitor compares the count with the race's number of
// humans to see whether all of them have come to rest.
static int _HumansStopped(void)
{
    int n = 0;
    for (int i = 0; i < RACE_MAX_CONTESTANTS; i++)
    {
        Racer_t* r = Race_pRacerByRank[i];
        if (r && (r->nFlags & RACE_RACER_HUMAN) && race_RacerSpeed(r) < RACE_STOPPED_SPEED)
            n++;
    }
    return n;
}

static void _RaceOver(void)
{
    RaceDescription_t* d = Race_pCurrentRace;
    int demo = race_DemoMode();
    if (demo)
    {
        if (Race_Hooks.pfnFadeOut)
            Race_Hooks.pfnFadeOut(15);
    }
    else
    {
        gamenet_SetState(GAMENET_POSTRACE);
        // True for a plain race, and for the race and team types when a game type is set.
        int normal = !(d->nFlags & RACE_FLAG_GAME_TYPE) || d->nGameType == RACE_GAME_RACE ||
                     d->nGameType == RACE_GAME_TEAM;
        Race_nStingerStep = 0;
        if (race_PlayerFinishOrder() >= 0)
        {
            _Play(RACE_SND_FANFARE);
            // Leaves the fanfare 60 ticks before the stinger begins.
            clock_SetAlarm(60, _StingerCallback);
        }
        else
        {
            // Without a finish the stinger and its length are chosen here, and the alarm below is
            // set to twice the finisher's delay.
            Race_nStinger = 0xEE41F433u;
            Race_fStingerSecs = 3.5f;
            if (normal)
                race_FinishMessage(RACE_FINISH_TIME_UP);
            race_KeepPlayerView();
            clock_SetAlarm(120, _StingerCallback);
        }
        // The game master does not leave until this is set. In the other game types it is left as
        // it stands here.
        if (normal)
            Race_bStareAtStats = 1;
    }
    mproc_Sleep(_race_GameMaster, 1);
}

int race_ExitDelaySeconds(int playerFinished, int linkedUnits)
{
    return playerFinished && linkedUnits == 0 ? 2 : 5;
}

// Watches the race once a frame. When time runs out the racers are held and the race ends once
// they stand still or the short exit delay is over; an extension undoes this, and a human's finish
// cuts the remaining time short.
static void _race_Monitor(void)
{
    RaceDescription_t* d = Race_pCurrentRace;
    if (!d)
    {
        mproc_Suicide();
        return;
    }
    // Read once, so every decision in this pass uses the same second.
    Race_nSecondsLeft = clock_GetTimer();
    if (Race_bFirstMonitorFrame)
    {
        Race_bFirstMonitorFrame = 0;
        _race_FirstFrame();
    }
    int demo = race_DemoMode();
    // A demo that was asked to give way to an attract mode ends through the same path as a
    // finished race.
    if (demo && Race_nAbortAndLaunchAttract >= 0)
        race_RequestState(RACE_STATE_OVER);
    if (race_TestState(RACE_STATE_OVER))
    {
        _RaceOver();
        return;
    }
    // Acts on the moment the time expires: all racers are held and the clock gets 2 more seconds
    // for them to roll to a stop.
    if (race_TestStateTriggers(RACE_STATE_TIME_EXPIRED))
    {
        for (int i = 0; i < RACE_MAX_CONTESTANTS; i++)
            if (Race_pRacerByRank[i])
                Race_pRacerByRank[i]->nFlags |= RACE_RACER_HOLD;
        clock_SetExitDelay(2);
    }
    if (race_TestStateTriggers(RACE_STATE_TIME_EXTENDED))
    {
        for (int i = 0; i < RACE_MAX_CONTESTANTS; i++)
            if (Race_pRacerByRank[i])
                Race_pRacerByRank[i]->nFlags &= ~(uint32_t)RACE_RACER_HOLD;
        // Both bits are cleared together, so a later expiry can trigger again.
        race_ClearState(RACE_STATE_TIME_EXPIRED | RACE_STATE_TIME_EXTENDED);
    }
    if (race_TestState(RACE_STATE_TIME_EXPIRED))
    {
        // Ends early when every human stands still, without waiting for the rest of the delay.
        if (Clock_bTimeout || _HumansStopped() == d->nNumHumans)
            race_RequestState(RACE_STATE_OVER);
    }
    else
    {
        if (race_TestState(RACE_STATE_HUMAN_FINISHED))
        {
            int delay = race_ExitDelaySeconds(race_PlayerFinishOrder() >= 0, d->nNumLinkedUnits);
            // Shortens the clock and does not lengthen it: with 20 s left and a delay of 5 it
            // becomes 5, but 4 s left stay 4.
            if (Race_nSecondsLeft >= delay)
                clock_SetExitDelay(delay);
        }
        else if (!demo)
            _race_LowTimeWarning(Race_nSecondsLeft);
        // With a finisher the timeout ends the race outright. Without one it first goes to
        // expired, where an extension can still rescue it.
        if (Clock_bTimeout)
            race_RequestState(race_TestState(RACE_STATE_HUMAN_FINISHED) ? RACE_STATE_OVER
                                                                        : RACE_STATE_TIME_EXPIRED);
    }
    if (Race_bHUDEnabled && !demo)
        race_UpdateHud();
}

// The game master ------------------------------------------------------------------------------------------

static void _race_GameMaster(void)
{
    race_UpdateState();
    if (Race_nAbortAndLaunchAttract < 0)
    {
        // Without a fade hook the level counts as full, so a missing HUD layer cannot hold the
        // race open.
        int level = Race_Hooks.pfnGetFadeLevel ? Race_Hooks.pfnGetFadeLevel() : 255;
        // Waits until the screen has faded and the statistics have had their turn. A requested
        // attract mode skips both.
        if (level < 254 || !Race_bStareAtStats)
            return;
    }
    dbgprint_Printf("GameMaster exitting!\n");
    // The race's processes stop before the data they work on is released below.
    mproc_KillAll(MPROC_CLASS_RACE, MPROC_CLASS_RACE);

    RaceDescription_t* d = Race_pCurrentRace;
    // What the launches need is copied into locals here, ahead of the release; after it the race
    // description is not read again.
    int demo = race_DemoMode();
    int finished = race_PlayerFinishOrder() >= 0;
    int track = d ? d->nTrack : 0;
    int gameType = d ? d->nGameType : RACE_GAME_RACE;
    int truck = 0;
    if (d)
        for (int i = 0; i < d->nNumContestants; i++)
            if (d->aContestants[i].nFlags & RACE_CONTESTANT_PLAYER)
                truck = d->aContestants[i].nTruck;
    if (!demo && d)
    {
        audits_FinishARace(Race_nPlayerRank, d->nNumLinkedUnits, Race_nRaceSlot, Race_nLapSlot);
        // No rank means the player did not reach the finish, which is noted for what comes after
        // the race.
        if (Race_nPlayerRank < 0)
            Race_PlayerInfo.nFlags |= RACE_PLAYER_TIME_EXPIRED;
        // A win counts if the race held someone besides the linked players. Alone with three
        // drones, 0 + 1 < 4 holds; with two linked units and no drones, 2 + 1 < 3 does not.
        if (race_PlayerFinishOrder() == 0 && d->nNumLinkedUnits + 1 < d->nNumContestants)
            Audits.PlayerStats.nOverallFirsts++;
        coins_SetGameInProgress(0);
    }
    // Racers are cleaned up while the race's data is still there.
    for (int i = 0; i < RACE_MAX_CONTESTANTS; i++)
        if (Race_pRacerByRank[i])
            racer_CleanUpAfterRace(Race_pRacerByRank[i]);
    tracks_KillMusic();
    sound_KillSoundsByGroupMask(1, 0);
    sound_SetBlockMask(2);
    if (finished && Race_Hooks.pfnWrapperLockTrack)
        Race_Hooks.pfnWrapperLockTrack(WRAPPER_LOCKED_TRACK_MASK, 0);

    race_ReleaseRaceData(demo);
    // Written after the statistics above were updated, so this race is included.
    audits_Write();
    highscore_Write();
    if (!demo)
        gamenet_AnnounceRaceExit();
    // Ends the roll call before the next mode, in which these players may no longer answer.
    if (Network_bEnabled)
        network_SetRollCall(0, 0.0f);

    if (demo)
    {
        if (Race_Hooks.pfnAttractLaunch)
            Race_Hooks.pfnAttractLaunch(Race_nAbortAndLaunchAttract, Race_nLaunchAttractArg);
    }
    else if ((Race_nRaceSlot >= 0 || Race_nLapSlot >= 0) && Race_Hooks.pfnInitialsLaunch &&
             Race_Hooks.pfnInitialsLaunch(Race_nRaceScore, Race_nLapScore, Race_nHighScoreTable, truck))
    {
    }
    else
    {
        // Reached when the player earned no table slot, or when there is no initials screen or it
        // declined. The high-score display is set up first, since the attract mode launched below
        // may use it.
        if (Race_Hooks.pfnAttractSetHSDisplayInfo)
            Race_Hooks.pfnAttractSetHSDisplayInfo(
                (Race_nRaceSlot >= 0 || Race_nLapSlot >= 0)
                    ? track
                    : race_OkayToHaveHighScore(gameType, Race_nNumDrones + 1, Race_nNumDrones + 1, track),
                -1, 0);
        // A free race is looked at just for a player without a table slot, and it starts the game
        // wrapper anew; otherwise the attract mode follows.
        if (!(Race_nRaceSlot >= 0 || Race_nLapSlot >= 0) && race_CheckForFreeRace())
        {
            if (Race_Hooks.pfnWrapperLaunch)
                Race_Hooks.pfnWrapperLaunch(WRAPPER_STATE_GAME);
        }
        else if (Race_Hooks.pfnAttractLaunch)
            Race_Hooks.pfnAttractLaunch(ATTRACT_MODE_CONTINUE, 0);
    }
    mproc_Suicide();
}
