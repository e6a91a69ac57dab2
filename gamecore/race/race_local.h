// Race control's calls between its own files.
#pragma once

#include "console/network.h"
#include "gamecore/race/race.h"

// 1 in a demo race (the demo camera says so).
int race_DemoMode(void);
// Everything the race loaded released, as at a race's end (demo: no history, no selection-screen assets).
void race_ReleaseRaceData(int demo);
// The bounding radius of the player's truck: the pre-race camera's tether length (set by the launch).
extern float Race_fPreraceCamRadius;
// The player's truck view kept for a continue.
extern int Race_nKeptView;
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
