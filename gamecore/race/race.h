// Race control: launching, running and finishing a race.
//
// Race control: the race launch, the race state word and its lockstep, the race master with its starter,
// monitor and game master, the checkpoints and laps, ranks and catch-up, and the finish with its results.
#pragma once

#include "gamecore/framework/clock.h"
#include "gamecore/framework/race.h"
#include "vornt/base/gametag.h"
#include "vornt/engine3d/world.h"
#include "vornt/engine3d/worldob.h"

#include <cstdint>

// The glow cards' texture a race loads.
#define RACE_GLOW_TEXTURE "T_WGLOW_A40"

// Race state bits (the description's nState, requested in nRequestedState).
#define RACE_STATE_GREEN 0x0001
#define RACE_STATE_TIME_EXPIRED 0x0002
#define RACE_STATE_HUMAN_FINISHED 0x0004
#define RACE_STATE_OVER 0x0008
#define RACE_STATE_TIME_EXTENDED 0x0010
#define RACE_STATE_CAMERA_DONE 0x0020
#define RACE_STATE_COUNT_2 0x0040
#define RACE_STATE_COUNT_1 0x0080
#define RACE_STATE_COUNT_GO 0x0100

// Contestant flags besides those of the description's header.
#define RACE_CONTESTANT_NOT_COUNTED 0x1000
#define RACE_CONTESTANT_RANKED 0x0200
#define RACE_CONTESTANT_LINKED 0x2000

// Racer flags race control reads and writes.
#define RACE_RACER_HUMAN 0x01
#define RACE_RACER_PLAYER 0x02
#define RACE_RACER_NOT_COUNTED 0x04
#define RACE_RACER_FINISHED 0x08
#define RACE_RACER_RANKED 0x80
#define RACE_RACER_HOLD 0x100
#define RACE_RACER_HUMAN_CLASS (RACE_RACER_HUMAN | RACE_RACER_RANKED)

// Race_PlayerInfo flag bits.
#define RACE_PLAYER_TIME_EXPIRED 0x1
#define RACE_PLAYER_CONTINUE 0x2
#define RACE_PLAYER_FREE_RACE 0x4
#define RACE_PLAYER_INITIALS 0x8

#define RACE_NUM_CHECKPOINTS 4
#define RACE_STARTER_TICKS 110
#define RACE_MAX_PROCESSES 50 // the process pool; a race never needs more

// The free-race marker's guard value, the same the credit gate keeps for free play.
#define RACE_FREE_RACE_GUARD 0x46524545u

// Finish-message kinds.
#define RACE_FINISH_WIN 0
#define RACE_FINISH_LOSS 1
#define RACE_FINISH_PLACE 2
#define RACE_FINISH_TIME_UP 3

// The player's record carried from one race to the next.
typedef struct
{
    uint8_t nFlags; // RACE_PLAYER_*
    char aInitials[3];
    uint16_t nContinues;
} RacePlayerInfo_t;

// A checkpoint record: its flags, its time in seconds and the highest lap it gave its time for.
typedef struct
{
    uint16_t nFlags;
    uint16_t nTime;
    int8_t nGivenLap;
} RaceCheckPoint_t;

// A checkpoint's tagged record: FLAGS and TIME as 16-bit integers.
typedef struct
{
    uint16_t nFlags;
    uint16_t nTime;
} RaceCheckPointTag_t;

// The checkpoint object's template, ended by a row with an empty name.
extern const GameTagTemplateField_t Race_aCheckPointTag[];

// What race control calls in the modules above it (the camera, the demo camera, the announcer, the HUD,
// attract mode, the selection screens and initials entry); the game module fills it at its module start,
// and a null member does nothing (a demo mode of 0, a fade level of 255, initials entry refusing).
typedef struct
{
    void (*pfnResetSystems)(void);  // the reset list every mode's launch runs
    int (*pfnSetFPUMode)(int mode); // the floating-point mode
    int (*pfnDemoMode)(void);
    int (*pfnGetFadeLevel)(void);
    void (*pfnFadeOut)(int frames);
    // Attract mode and the selection screens, by the numbers of gamecore/framework/screens.h: an attract
    // mode, a selection screen, a mask of tracks or trucks to lock or unlock, an asset group to release.
    void (*pfnAttractLaunch)(int screen, int arg);
    void (*pfnWrapperLaunch)(int mode);
    void (*pfnWrapperLockTrack)(int track, int lock);
    void (*pfnWrapperLockTruck)(int truck, int lock);
    void (*pfnWrapperUnloadAssets)(int group);
    // 1 when initials entry took over for the race's and the lap's slot.
    int (*pfnInitialsLaunch)(int raceScore, int lapScore, int table, int truck);
    // The high-score board the continue screen shows: table, entry to highlight (-1 none), race times or
    // laps; 0 when the board has a row for the table.
    int (*pfnAttractSetHSDisplayInfo)(int table, int entry, int raceOrLaps);
    // A phrase: priority, replacing, delay and deadline in frames.
    void (*pfnAnnounce)(uint32_t phrase, int priority, int replace, int delay, int deadline);
    // The race's processes of the modules above: the camera's work and world drawing, the announcer's
    // work, the HUD's work, the demo script and demo camera.
    void (*pfnCameraWork)(void);
    void (*pfnCameraDrawWorld)(void);
    void (*pfnAnnounceWork)(void);
    void (*pfnHudWork)(void);
    void (*pfnDemoScriptWork)(void);
    void (*pfnDemoCamWork)(void);
    // A demo race's script loaded and its signal callback set, once the racers and the track are in.
    void (*pfnDemoPreRaceInit)(void);
    // A stand-in at the wheel (a development option): writes the latched wheel and pedals just before the
    // player's controls are taken for the step, as a player at the cabinet would have moved them.
    void (*pfnLocalDriver)(void);
} RaceHooks_t;

extern RaceHooks_t Race_Hooks;

// The HUD's calls race control makes each frame and at the start and end of a race; the HUD fills it at its
// module start, and a null member does nothing.
typedef struct
{
    int (*pfnInitHud)(void);
    int (*pfnInitLapDisplay)(int laps);
    int (*pfnLapTime)(unsigned lap, const int* time);
    int (*pfnSetRPM)(float fraction);
    int (*pfnSetMPH)(int speed);
    int (*pfnSetGear)(int gear);
    int (*pfnSetShiftNowPulse)(unsigned pulse);
    int (*pfnSetAutoTrans)(int on);
    int (*pfnSetNitro)(float fraction);
    int (*pfnSetNitroFlash)(int bit);
    int (*pfnSetUnitNitroShock)(float fraction);
    int (*pfnSetDamage)(float fraction);
    int (*pfnSetDamageFlashRate)(unsigned rate);
    int (*pfnEnableDamageGaugeDisplay)(int on);
    int (*pfnEnableBombClockDisplay)(int on);
    int (*pfnSetRank)(int place);
    int (*pfnSetNumRacers)(int count);
    int (*pfnSetRacersAhead)(int count);
    int (*pfnSetClockSeconds)(int seconds);
    int (*pfnSetBombClockSeconds)(int seconds);
    int (*pfnSetPlayerWithCTFFlag)(unsigned unit);
    int (*pfnSetRPMGaugeScale)(float scale);
    int (*pfnSetPlaceGaugeScale)(float scale);
    int (*pfnSetClockGaugeScale)(float scale);
    int (*pfnSetNitroGaugeScale)(float scale);
    int (*pfnRPMGaugeGoTo)(float x, float y, uint32_t frames, uint32_t type);
    int (*pfnNitroGaugeGoTo)(float x, float y, uint32_t frames, uint32_t type);
    int (*pfnPlaceGaugeGoTo)(float x, float y, uint32_t frames, uint32_t type);
    int (*pfnClockGaugeGoTo)(float x, float y, uint32_t frames, uint32_t type);
    int (*pfnFlagIconGoTo)(float x, float y, float z, uint32_t frames, uint32_t type);
} RaceHudHooks_t;

extern RaceHudHooks_t Race_HudHooks;

// Race globals ---------------------------------------------------------------------------------------------
extern RaceDescription_t*& Race_pCurrentRace;
extern Racer_t* (&Race_pRacerByRank)[RACE_MAX_CONTESTANTS];
extern RacePlayerInfo_t& Race_PlayerInfo;
extern int& Race_bCatchupEnabled;
// The race's own listener, current from the launch on; the player's truck carries it (race_AltGameWork).
extern struct SoundMicrophone_s& Race_Microphone;
extern float& Race_fTrackLength;
extern uint16_t& Race_nCheckPointBonus;
extern int& Race_bOnTrack;
extern int Race_nNumDrones;
extern int Race_nNumLaps;       // a development choice: laps of every race when not 0, else each track's own
extern int& Race_nStarterState; // -1 waiting, 0..3 countdown steps, 4 done
extern int& Race_nStarterTicks;
extern int& Race_nStarterDeltaTicks;
extern unsigned& Race_nStartGameFrame;
extern int& Race_bHUDEnabled;
extern int& Race_nAbortAndLaunchAttract; // set by attract mode to end a demo race; -1 not aborting
extern int& Race_nLaunchAttractArg;
extern int& Race_nMaxFxRacers;
// The race's checkpoint records (the running race's record holds them).
extern RaceCheckPoint_t (&Race_aCheckPoint)[RACE_NUM_CHECKPOINTS];
extern int& Race_nCheckPoints;
// The name of the checkpoint object last loaded.
extern char (&Race_szCheckPointFile)[12];
extern int& Race_nFirstHumanRank;
extern float& Race_fUnitWorstCatchup;
extern float& Race_fUnitWorstOverPerformance;
extern float& Race_fOOUnitWorstOverPerformance;
extern uint8_t*& Race_pLapTimeArray; // 3 bytes a lap: minutes, seconds, hundredths; null when none
extern uint8_t*& Race_pBestLap;
extern Racer_t*& Race_pWinner;
extern ClockTime_t& Race_WinningTime;
extern ClockTime_t& Race_Time;
extern int& Race_nPlayerRank;
extern int& Race_nHighScoreTable;
extern int& Race_nRaceSlot;
extern int& Race_nLapSlot;
extern int& Race_nRaceScore;
extern int& Race_nLapScore;
extern uint32_t& Race_nStinger;
extern float& Race_fStingerSecs;
extern uint16_t& Race_nFOVAngle;
extern int& Race_bStareAtStats;

// Launch (race.cpp) -----------------------------------------------------------------------------------------
// Module table row: the race globals cleared, the game link's, the track's and the tripwires' calls handed
// down; 1.
int race_ModuleInit(void);
// Turns the description into a running race: 1 when it runs; 0 only when a start interrupted a demo load.
// A description that cannot run (no player in a non-demo race, a track that does not attach or has too
// few starts, no racer) is released as at a race's end and attract mode starts.
int race_Launch(RaceDescription_t* pDesc);
// The per-race variables back to their start.
void race_ClearRaceVars(void);
// The player's record cleared and the selection screens' track and truck unlocked (a new game).
void race_ClearPlayerInfo(void);
// Recomputes the description's humans, linked units, ranked and shown counts.
void race_SetContestants(void);
// Number of contestants that have a racer.
int race_NumRacers(void);
// The laps of a race on a track (0-18): the development choice when one is set, else the track's own.
uint8_t race_LapsOn(int track);

// Race state ---------------------------------------------------------------------------------------------
// Requests state bits for the current race, applied by race_UpdateState (nothing without a race).
void race_RequestState(uint32_t bits);
// Withdraws the requested state bits of the current race (nothing without one).
void race_ClearState(uint32_t bits);
// Applies the requests: directly in a demo race, else through the game link's lockstep.
void race_UpdateState(void);
// The running race's state word = bits; the triggers are the bits newly set. Nothing without a race.
void race_SetState(uint32_t bits);
// State word & mask.
uint32_t race_TestState(uint32_t mask);
// Triggers & mask, those triggers then cleared (each newly set bit is seen once).
uint32_t race_TestStateTriggers(uint32_t mask);
// State, requests and triggers 0.
void race_InitState(void);

// Master (race_master.cpp) -----------------------------------------------------------------------------
// The pre-race camera script, every frame until the race is green.
void race_DoPreraceCamScript(void);
// The text the countdown shows, or null while none.
const char* race_CountdownText(void);
// The finish message lines, empty strings when none.
const char* race_FinishMessageLine(int line);
// The top of a finish message line on the screen (y up from the bottom); -1 when the line is not shown.
float race_FinishMessageTop(int line);

// Checkpoints, laps, ranks (race_checkpoint.cpp) ---------------------------------------------------------
// The checkpoints of the track letter ("D" letter "TCHECKPT0"), the defaults when its records are not clean.
void race_LoadTrackCheckPoints(char letter);
// The records of a checkpoint object: the number after record 0; 0 and the defaults unchanged when the
// object is missing, damaged or holds fewer than two records.
int race_LoadCheckPoints(const char* name);
// Puts the default checkpoint records back, three of them counted.
void race_RestoreCheckPointDefaults(void);
// Tripwire function 1: sub-function 0 is the lap line.
int race_TW_EntryPoint(WorldOb_t* ob, WorldTripWire_t* tripwire, int direction);
// The lap line crossed by racer (forward nonzero).
void race_CheckPointHitRacer(Racer_t* racer, int forward);
// Game-list process: each racer's tripwires.
void race_UpdateTripwires(void);
// Up to passes bubble passes over the rank list by progress; the unfinished racers' places follow.
void race_SortContestants(int passes);
// The catch-up of the trailing humans.
void race_CalcCatchupSettings(void);
// Game-list process: catch-up, each racer's frame, ranks, field of view, counts.
void race_UpdateDynamics(void);
// Draw-list process: the trucks that carry the full or reduced effects.
void race_FxResourceAllocation(void);
// The racer's index among the contestants ordered by squared distance from the current camera's eye
// (nearest 0) and that squared distance to *distance when asked; -1 with no race, no camera or an unknown
// racer. The order is built once a frame, on first use.
int race_RacerPositionFromCamera(const Racer_t* racer, float* distance);
// The truck's speed in ft/s (0 without a truck).
float race_RacerSpeed(const Racer_t* racer);
// The effects level the budget gave the racer this frame: 3 full, 2 reduced, 0 none.
int race_FxLevel(const Racer_t* racer);
// The player's lap start (the starter's go).
void race_StartPlayerLap(void);

// Finish and results (race_finish.cpp) -------------------------------------------------------------------
// A racer completed its last lap.
void race_RacerFinished(Racer_t* racer);
// The table a race's result goes to, or -1 (a normal race: its track's table, none on the test track).
int race_OkayToHaveHighScore(int gameType, int contestants, int minimum, int track);
// 1 in a normal race with a best lap and exactly one human, on a track with lap tables (not the test track).
int race_OkayToHaveBestLap(void);
// 1 when finishing at place (-1: a win) earns a free race.
int race_FreeRaceOn(int place);
// Gives the player a free race: marks it for the next game and in the player's record.
void race_AwardFreeRace(void);
// 1 when a free race has been awarded.
int race_CheckForFreeRace(void);
// The racer's place, 0-based.
int race_GetRacerRank(Racer_t* racer);
// Queues the announcer's ending speech of a race the player won (won 1) or lost.
void race_DoEndingAnnounce(int won);
// The finish message of a kind for the player.
void race_FinishMessage(int kind);

// HUD feed, player messages and start banner (race_hud.cpp) ---------------------------------------------
#define RACE_MESSAGE_LIGHTS 4

typedef struct _GameText_s GameText_t;
typedef struct InfoGrid_s InfoGrid_t;

// The corners of a track's start banner: top-left, top-right, bottom-right, bottom-left.
typedef struct
{
    float fX1, fX2, fYTop, fYBottom, fZ1, fZ2;
} RaceBanner_t;

// What race control calls in the marquee module for the start banner; the marquee module fills it at its
// start, and a null member does nothing.
typedef struct
{
    void* (*pfnNew)(const Vec3_t* corners, float letterWidth, int maxLetters);
    int (*pfnSetText)(void* marquee, const char* text);
    int (*pfnSetPos)(void* marquee, uint16_t ticks);
    uint16_t (*pfnGetPosToCenter)(void* marquee);
    int (*pfnDraw)(void* marquee);
} RaceMarquisHooks_t;
extern RaceMarquisHooks_t Race_MarquisHooks;

// The player-message template back to its defaults.
void race_InitPlayerMessage(void);
// Shows text (copy: into the template's 40-character buffer) as the one player message, replacing the
// current one; the message, or null without a loaded race, in a demo race or when the text pool is empty.
GameText_t* race_SendPlayerMessage(const char* text, int copy);
// The current message removed and the light count reset.
void race_ClearPlayerMessages(void);
// The message's callback: 2 when it ended (no current message then), else 1.
int race_PlayerMessageCallback(GameText_t* entry);
// The next light slot of the current message (0..3), or -1 after the fourth.
int race_GetNextPlayerMessageLight(void);
// The current player message, or null.
GameText_t* race_CurrentPlayerMessage(void);
// Shows the checkpoint message low on the screen for 27 frames.
void race_SendCheckPointMessage(void);
// Shows the free-race message, small, for 150 frames.
void race_SendFreeRaceMessage(void);
// Shows the shortcut message.
void race_SendShortcutMessage(void);
// Nitro kinds 0..2 add 3, 3 and 6 seconds.
void race_SendNitroMessage(int kind);
// Shows the nitro warning, unless the player has finished.
void race_SendNitroWarningMessage(void);
// Shows the low-nitro message and keeps it as the current one.
void race_SendLowNitroMessage(void);
// Who carries the flag, or the bomb, now (the player: "YOU GOT ...").
void race_SendFlagMessage(void);
// Shows who carries the bomb now (the player: "YOU GOT ...").
void race_SendBombMessage(void);
// The HUD set up at launch (its gauges sliding in) and moved out at the finish.
void race_InitHud(void);
// Slides the HUD's gauges off the screen over 30 frames.
void race_HudExit(void);
// The HUD fed from the player's truck; once a frame by the monitor.
void race_UpdateHud(void);
// The bomb tick's period in frames for the frames left on the bomb, 0 for none.
int race_BombTickPeriod(int framesLeft);
// The countdown text's zoom, its callback.
void race_CountdownTextCallback(GameText_t* text);
// A track's banner corners: 1, or 0 for a track without a banner.
int race_BannerCorners(unsigned track, RaceBanner_t* out);
// The start banner of track: 0; -1 track above 18, -2 banner exists, -3 no banner for the track, -4 marquee
// not made, -5 text refused, -6 position refused.
int race_InitStartMarquis(unsigned track);
// Draw-list process: the banner shows the game clock.
void race_WorkAndDrawStartMarquis(void);

// Alternate game types (race_alt.cpp) -------------------------------------------------------------------
extern int& Race_nBombTimer;
extern float& Race_fUnitBombTimer;

// Game-list process: the bomb timer, the tires, each racer's counters, the flag and bomb rules.
void race_AltGameWork(void);
// Adds to the player's points counter; 0.
int race_AddCTFPoints(int points);
// The player's points counter.
int race_GetCTFPoints(void);
// A racer's derby points: 100 a hold point, 200 a tag frame, 2000 a snatch, 1000 for finishing first.
int race_CalcDerbyPoints(const Racer_t* racer);
// A racer's snag-the-flag points: 500 a snatch, 200 a second held, 2000 holding it and 1000 winning at the
// end.
int race_CalcCTFPoints(const Racer_t* racer);
// A racer's bombs-away points: 2000 a snatch, 100 a second held, 2000 holding it and 1000 winning at the end.
int race_CalcBombPoints(const Racer_t* racer);
// The racer's points in the running game type (0 outside the alternate games).
int race_AltGamePoints(const Racer_t* racer);
// 0-based rank by points among the human-class racers in the running game type.
int race_AltGameRank(const Racer_t* racer);
// 1 in a race whose game-type rules are the derby, snag the flag or bombs away.
int race_IsAltGame(void);
// A human-driven racer finished: the end watcher of the alternate game starts (once).
void race_StartAltGameEnd(void);
// The score box (for tests): null while none.
InfoGrid_t* race_ScoreBox(void);
// The endgame box (for tests): null while none.
InfoGrid_t* race_EndgameBox(void);
// The endgame box's lower edge on the screen (y up from the bottom) once it has grown to its full size; -1
// while there is no box.
float race_EndgameBoxBottom(void);
// The score box's points shown.
int race_ShownPoints(void);
