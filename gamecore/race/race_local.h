// Race control's calls between its own files.
#pragma once

#include "console/network.h"
#include "gamecore/race/race.h"
#include "gamecore/text/text.h"
#include "vornt/base/xfm.h"
#include "vornt/sound/sound.h"

#include <csetjmp>

#define RACE_FPS 30
#define RACE_BOMB_FRAMES (RACE_FPS * 20)
#define RACE_MESSAGE_CHARS 40
#define RACE_FINISH_LINES 6

// Race control's state that lasts a game: its start values are the fields' own, and race_ModuleInit puts
// every field back to them at each game start, so that nothing a closed game left reaches the next one. The
// module's files reach the fields through their old names (references bound to them).
typedef struct RaceGame_s
{
    // launch and release
    int nKeptView = 1;
    RaceDescription_t* pCurrentRace;
    Racer_t* pRacerByRank[RACE_MAX_CONTESTANTS];
    RacePlayerInfo_t PlayerInfo;
    int bOnTrack;
    int nMaxFxRacers = 4;
    void* pSysMark;
    unsigned nObMark;
    int bMarked;
    int nRememberedTrack = -1;
    // alternate game types, microphone
    SoundMicrophone_t Microphone;
    // race master, starter, countdown
    int bHUDEnabled;
    int nAbortAndLaunchAttract = -1;
    int nLaunchAttractArg;
} RaceGame_t;

// Race control's state that lasts one race: put back to the fields' start values at every launch (and at
// each game start), so that nothing of a race closed at any point, or never released, reaches the next.
typedef struct RaceRun_s
{
    // launch and release
    float fPreraceCamRadius;
    int bCatchupEnabled;
    float fTrackLength;
    uint16_t nCheckPointBonus;
    int bStareAtStats;
    jmp_buf DemoAbortJmpEnv;
    uint16_t nTriggers;
    // alternate game types, microphone
    int nBombTimer = RACE_BOMB_FRAMES;
    float fUnitBombTimer = 1.0f;
    int nCTFPoints;     // the player's points counter
    int nShownPoints;   // what the score box shows
    unsigned nAltFrame; // frames of the race's game list, the same on every linked cabinet
    int bAltEndStarted; // the end watcher runs or ran
    InfoGrid_t* pScoreBox;
    InfoGrid_t* pEndgameBox;
    int nEndgameFrames;
    float fEndgameScale;
    // checkpoints, lap times, effects budget, camera order
    RaceCheckPoint_t aCheckPoint[RACE_NUM_CHECKPOINTS];
    int nCheckPoints;
    char szCheckPointFile[12];
    int nFirstHumanRank = -1;
    float fUnitWorstCatchup;
    float fUnitWorstOverPerformance;
    float fOOUnitWorstOverPerformance;
    uint8_t* pLapTimeArray;
    uint8_t* pBestLap;
    uint16_t nFOVAngle;
    int nLapTimeIndex = -1;
    int bLapRunning; // the lap at Race_nLapTimeIndex has begun and not yet ended
    float fFOVTerm;
    RaceCheckPointTag_t aScratch[RACE_NUM_CHECKPOINTS + 1];
    int nScratchRecords;
    uint8_t anFxLevel[RACE_MAX_CONTESTANTS];
    const Racer_t* apByCamera[RACE_MAX_CONTESTANTS];
    float afCameraDist2[RACE_MAX_CONTESTANTS];
    int nByCamera;
    unsigned nByCameraFrame = ~0u;
    const XfmCamera_t* pByCameraCam;
    const RaceDescription_t* pByCameraRace;
    // finish and results
    Racer_t* pWinner;
    ClockTime_t WinningTime;
    ClockTime_t Time;
    int nPlayerRank = -1;
    int nHighScoreTable = -1;
    int nRaceSlot = -1;
    int nLapSlot = -1;
    int nRaceScore;
    int nLapScore;
    uint32_t nStinger;
    float fStingerSecs;
    int nPlaceCounter;
    int nHumanPlaceCounter;
    int nFinishCounter;
    int nPlayerFinishOrder = -1;
    uint32_t nFreeRaceMarker;
    char aszFinishLine[RACE_FINISH_LINES][96];
    GameText_t* apFinishText[RACE_FINISH_LINES];
    int nFinishLines;
    // HUD feed, player messages, start banner
    GameText_t PlayerMessageTemplate;
    char szPlayerMessage[RACE_MESSAGE_CHARS];
    GameText_t* pPlayerMessage;
    int nPlayerMessageLights;
    int nHudFrames;
    int nReminderFrames;
    int nCoachStage;
    int nStuckStage;
    unsigned nStuckFrames;
    Sound_t* pLowNitroSound;
    GameText_t* pLowNitroMessage;
    int bNitroGaugeIn;
    int bBombTickB;
    void* pStartBanner;
    // race master, starter, countdown
    int nStarterState = -1;
    int nStarterTicks;
    int nStarterDeltaTicks;
    unsigned nStartGameFrame;
    int bCountText[4];
    const char* pszCountdown;
    GameText_t* pCountdownText;
    int nPreraceStep;
    int nPreraceCountdown;
    int bLowTimeArmed;
    int nNextBeep;
    int nSecondsLeft;
    int nStingerStep;
    Sound_t* pStingerSound;
    int bFirstMonitorFrame;
    double fFirstFrameStart;
} RaceRun_t;

extern RaceGame_t Race_Game;
extern RaceRun_t Race_Run;
// Race control's race state back to its start values (every launch, and race_ModuleInit).
void race_ClearRun(void);

// 1 in a demo race (the demo camera says so).
int race_DemoMode(void);
// Everything the race loaded released, as at a race's end (demo: no history, no selection-screen assets).
void race_ReleaseRaceData(int demo);
// The bounding radius of the player's truck: the pre-race camera's tether length (set by the launch).
extern float& Race_fPreraceCamRadius;
// The player's truck view kept for a continue.
extern int& Race_nKeptView;
// The race cameras' pre-race set-up of the launch: follow the player, confinement off, the view, the first
// pre-race place.
void race_InitRaceCameras(int demo);
// The player finished: the view kept for a continue, the finish camera swinging in slowly.
void race_FinishCamera(void);
// The player's camera view kept for a continue (the next launch of a continuing player starts in it).
void race_KeepPlayerView(void);
// The race master process created in the system list; 0 when no process record was free.
int race_CreateMaster(void);
// The first frame of a linked race: meets the other players there, racing on without any still loading
// 10 s after it began (dropped from the network and the game link), then watches them with a 1.5 s roll call.
void race_FirstFrameSync(void);
// The free-race marker cleared (every launch).
void race_ClearFreeRaceMarker(void);
// The finish counters and results back to their start (race_ClearRaceVars).
void race_ClearResults(void);
// The lap-time bookkeeping back to its start (race_ClearRaceVars).
void race_ClearLapTimes(void);
// The results of a finishing racer (only the player's count).
void race_FinishResults(Racer_t* racer);
// The player's finish order, -1 before the player finished.
int race_PlayerFinishOrder(void);
// Human places given at the finish so far.
int race_HumanPlacesGiven(void);
// The running lap and its time so far on the game clock: 1, or 0 while no lap runs.
int race_CurrentLapTime(int* lap, ClockTime_t* out);
// The score box follows the player's points (alternate game types) until the player has finished, then hides.
void race_UpdateScoreBox(void);
// The start banner forgotten with the race's memory.
void race_ForgetStartMarquis(void);
// The alternate game types' state back to its start (every launch).
void race_AltGameReset(void);
// The alternate game types' state as regions of memory (*pnRegions of them), so that tests can run several
// linked cabinets in one process.
const NetContextRegion_t* race_AltContextRegions(int* pnRegions);
// Seconds the race runs on once a human has finished: 2 after the player's finish in an unlinked race,
// else 5 (linked cabinets, or another human finished first).
int race_ExitDelaySeconds(int playerFinished, int linkedUnits);
// Makes the race's own microphone current, at the sound settings' radius (the launch).
void race_StartMicrophone(void);
// The race's microphone moved to the player's truck, facing where it travels (not in a demo race).
void race_MicrophoneFollowsPlayer(void);
// The player's score box in an alternate game (not in a demo race).
void race_InitScoreBox(void);
// The player's endgame statistics box of the running game type, drawn from the next frame on.
void race_BuildEndgameStats(void);
