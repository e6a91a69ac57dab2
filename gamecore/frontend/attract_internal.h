// Attract mode's shared state and the calls between its files (sequencer, screens, power-on and continue).
#pragma once

#include "gamecore/frontend/attract.h"
#include "gamecore/frontend/marquis.h"
#include "gamecore/text/text.h"

#include <cstdint>

#define ATTRACT_CLASS 0x800u
#define ATTRACT_MASTER_CLASS 0x8800u
#define ATTRACT_SEQUENCE_LENGTH 37
#define ATTRACT_NUM_FRAMES 4
#define ATTRACT_NUM_ASSETS 47
#define ATTRACT_NUM_BACKGROUNDS 7
#define ATTRACT_NUM_HS_OPTIONS 18
#define ATTRACT_HS_ENTRIES 10
#define ATTRACT_FADE_FRAMES 30
#define ATTRACT_CONTINUE_FRAMES 450
#define ATTRACT_POWER_ON_FRAMES 300
#define ATTRACT_ASPECT_NONE 0xFFFF
#define ATTRACT_BG_NONE (-1)
#define ATTRACT_BG_CLEAR (-2)
#define ATTRACT_TASK_DEMO 1
#define ATTRACT_TASK_SELECTION 2
#define ATTRACT_START_SOUND 0x7608683Du
#define ATTRACT_CONTINUE_SOUND 0x96C209FDu

// Asset groups.
#define ATTRACT_GROUP_SCREENS 1
#define ATTRACT_GROUP_DEMO 2
#define ATTRACT_GROUP_TRACK 4
#define ATTRACT_GROUP_CHROMA 8

// High-score option flags.
#define ATTRACT_HS_RACE 0x01
#define ATTRACT_HS_LAPS 0x02
#define ATTRACT_HS_SCORE 0x04
#define ATTRACT_HS_SMALL_TITLE 0x08
#define ATTRACT_HS_MIRRORED 0x10

typedef struct TexDef_s TexDef_t;

typedef struct
{
    uint32_t nGroup;
    char szName[12];
    int32_t nKey;
    uint16_t nAspect;
    uint16_t nFlags; // bit 0 loaded
    void* pObject;
} AttractAsset_t;

typedef struct
{
    int16_t nKey;
    uint16_t nTitleTrack;
    uint16_t nFlags;
} HighScoreOption_t;

// Sequencer state.
extern int Attract_nCurrentMode, Attract_nCurrentModeArg;
extern int Attract_nNextMode, Attract_nNextModeArg;
extern int Attract_nCounter;
extern int Attract_nMasterTask;
extern int Attract_bMessageBlock;
extern int Attract_nMasterILastChangedModesWith;
extern int Attract_nMaster, Attract_bIAmMaster;
extern uint32_t Attract_nWhoIsInAttract, Attract_nWhoIsStartingRace, Attract_nWhoIsRacing;
extern int Attract_nCreditsToPlay;
extern float Attract_fMasterVolumeScaler;
extern AttractStateMsg_t Attract_OtherUnitState[ATTRACT_NUM_UNITS];

// Screens.
extern AttractAsset_t Attract_aAsset[ATTRACT_NUM_ASSETS + 1];
extern const HighScoreOption_t Attract_HighScoreOptions[ATTRACT_NUM_HS_OPTIONS + 1];
extern int Attract_nNumHighScoreOptions;
extern int Attract_nBackgroundImage;
extern GameText_t* Attract_pStartText;
extern GameText_t* Attract_pCreditsText;
extern int Attract_bHSBuilt, Attract_bHSScoresIn, Attract_bHSMoving, Attract_bHSVisible;
extern int Attract_nHSTrack, Attract_nHSWhat, Attract_bHSHalfHeight, Attract_bHSHalfHeightRequest;

// Power-on, continue and join.
extern int Attract_nContinueCountownTicks;
extern int Attract_nCoinCount;
extern int Attract_bPowerOnText;
extern GameText_t* Attract_pContinueGametext[2];

// Sequencer (attract.cpp).
// Leaves the current mode for mode with arg (an unknown mode gives 0); a demo race is left only by a new
// launch.
void attract_SetMode(int mode, int arg);
// Makes mode with arg the one the sequencer enters at its next switch.
void attract_SetNextMode(int mode, int arg);
// On the master: enters the planned mode and plans the next from the cycle; join-now while a unit starts a
// race.
void attract_PickMode(void);
// Packs this unit's attract state, sends it to the other linked units in attract mode and keeps a copy.
void attract_AnnounceState(void);
// On the master: starts the high-score exchange with the linked units at its interval and steps it.
void attract_MonitorHighScoreUpdating(void);
// Sets the sound manager's master volume scale and remembers it.
void attract_SetMasterVolumeScaler(float scale);
// Opens memory frame k (system memory and archive objects): 1, or 0 for k out of range or a frame already
// open.
int attract_StartFrame(int k);
// Releases memory frame k: 1, or 0 for k out of range or a frame not open.
int attract_ReleaseFrame(int k);
// Attract mode's work process for a frame: the counter, high-score sends, continue countdown and the mode's
// step.
void attract_Work(void);
// A paid start: the join state, the start sound, the player's record; the selection screens follow.
void attract_StartButtonPushed(void);
// 1 when a linked unit is choosing its race (the join state).
int attract_SomeoneJoining(void);

// Screens (attract_screens.cpp).
// Sets up the screens' material, counts the high-score options and forgets any board.
void attract_ScreensInit(void);
// Loads the pictures of group (a track group's only for key) not yet loaded; a picture the archive lacks is
// skipped.
int attract_LoadAssets(uint32_t group, int key);
// Marks the pictures of group unloaded (a track group's only for key, or all with key -1); frees nothing.
void attract_UnloadAssets(uint32_t group, int key);
// Marks every picture of the table unloaded.
void attract_ClearAssetFlags(void);
// The aspect code of a width x height picture; ATTRACT_ASPECT_NONE for a zero side.
uint16_t attract_AspectCode(unsigned width, unsigned height);
// Draws picture row at (x, y) scaled, greyed and faded; nothing for a row out of range or not loaded.
void attract_DrawAsset(int row, float x, float y, const void* orientation, float sx, float sy, int grey,
                       int alpha, int centred);
// Draws picture row at (x, y) at its own size, full colour, opaque.
void attract_Draw2DAssetEZ(int row, float x, float y);
// Draws four-tile background image (after clearing the screen when clear is set); nothing for an unknown
// image.
void attract_DrawBackground(int image, int alpha, int grey, int clear);
// Makes image the background, lifts the fade and draws it at once.
void attract_ForceDisplay(int image);
// Shows (show 1) or removes the start and credits texts that follow the credit state.
void attract_InsertCoinsMessage(int show);
// Builds the board of option row's race or lap table: 0 built or already up, negative for a row or table
// missing.
int attract_BuildHighScores(int row, int laps);
// Steps the built board a frame: slides its lines in and blinks the mirrored tracks' title.
void attract_WorkHighScores(void);
// Draws the built board's title and lines, the newest entry or a moving line blinking.
void attract_DrawHighScores(void);
// Forgets the board without freeing its marquees.
void attract_ForgetHighScores(void);
// The high-score option row of table key; -1 for none or a negative key.
int attract_FindHSIndexFor(int table);
// One board line into out (at most size bytes): place, marker, initials, score or time.
void attract_FormatHSLine(char* out, unsigned size, int place, const char initials[3], uint32_t value,
                          int score);
// Attract mode's draw process for a frame: the background, then the current mode's screen.
void attract_Draw(void);
// Sets the full-screen view, attract mode's camera and scissor, fade lifted.
void attract_SetupDisplay(void);
// One frame of a logo screen: fades, background, start text; 1 when the screen's time is up or a unit joins.
int attract_mode_Logo(void);
// One frame of a high-score screen: the board slid in and worked; 1 when the screen's time is up or a unit
// joins.
int attract_mode_HighScores(void);

// Power-on, continue and join (attract_poweron.cpp).
// One frame of the power-on screen with the units' states (a view button restarts it); 1 once over, title
// next.
int attract_mode_PowerOn(void);
// Draws the power-on screen's background.
void attract_draw_PowerOn(void);
// Removes the power-on screen's texts.
void attract_RemovePowerOnText(void);
// One frame of the continue screen over the half-height board: 1 when its countdown ends (title next) or a
// unit joins.
int attract_mode_Continue(void);
// Draws the continue screen's pictures and board once its fade-in has passed.
void attract_draw_Continue(void);
// Counts the continue countdown down a frame: a coin adds time, a view button takes some away.
void attract_MonitorContinueCountdown(void);
// Removes the continue countdown's texts.
void attract_FreeContinueText(void);
// One frame of the join-now screen: 1 once no unit is joining, or the continue screen while its countdown
// lasts.
int attract_mode_JoinNow(void);
// Draws the join-now screen: the continue countdown while it lasts and the count of linked players.
void attract_draw_JoinNow(void);
