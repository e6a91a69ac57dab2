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
extern int _attract_nCurrentMode, _attract_nCurrentModeArg;
extern int _attract_nNextMode, _attract_nNextModeArg;
extern int _attract_nNextModeInSequence;
extern int _attract_nCounter;
extern int _attract_bJustSwitchedModes;
extern int _attract_nMasterTask;
extern int _attract_bMessageBlock;
extern int _attract_nMasterILastChangedModesWith;
extern int _attract_nMaster, _attract_bIAmMaster;
extern uint32_t _attract_nWhoIsInAttract, _attract_nWhoIsStartingRace, _attract_nWhoIsRacing;
extern uint32_t _attract_nLastSeed;
extern int _attract_nCreditsToPlay;
extern float _attract_fMasterVolumeScaler;
extern AttractStateMsg_t _attract_OtherUnitState[ATTRACT_NUM_UNITS];
extern const int _attract_anAttractSequence[ATTRACT_SEQUENCE_LENGTH + 1];

// Screens.
extern AttractAsset_t _AttractAsset[ATTRACT_NUM_ASSETS + 1];
extern const HighScoreOption_t _attract_HighScoreOptions[ATTRACT_NUM_HS_OPTIONS + 1];
extern int _attract_nNumHighScoreOptions;
extern int _attract_nBackgroundImage;
extern GameText_t* _attract_pStartText;
extern GameText_t* _attract_pCreditsText;
extern int _attract_bHSBuilt, _attract_bHSScoresIn, _attract_bHSMoving, _attract_bHSVisible;
extern int _attract_nHSTrack, _attract_nHSWhat, _attract_bHSHalfHeight, _attract_bHSHalfHeightRequest;
extern Marquis_t* _attract_pHighScoreTitle;
extern Marquis_t* _attract_apHighScoreCookie[ATTRACT_HS_ENTRIES];

// Power-on, continue and join.
extern int _attract_nContinueCountownTicks;
extern int _attract_nCoinCount;
extern int _attract_bPowerOnText;
extern GameText_t* _attract_pContinueGametext[2];

// Sequencer (attract.cpp).
void _attract_SetMode(int mode, int arg);
void _attract_SetNextMode(int mode, int arg);
void _attract_PickMode(void);
void _attract_AnnounceState(void);
void _attract_GetNetStats(void);
void _attract_MonitorHighScoreUpdating(void);
void _attract_SetMasterVolumeScaler(float scale);
int _attract_StartFrame(int k);
int _attract_ReleaseFrame(int k);
void _attract_Cleanup(void);
void _attract_Work(void);
// A paid start: the join state, the start sound, the player's record; the selection screens follow.
void _attract_StartButtonPushed(void);
// 1 when a linked unit is choosing its race (the join state).
int _attract_SomeoneJoining(void);

// Screens (attract_screens.cpp).
void _attract_ScreensInit(void);
int _attract_LoadAssets(uint32_t group, int key);
void _attract_UnloadAssets(uint32_t group, int key);
void _attract_ClearAssetFlags(void);
uint16_t _attract_AspectCode(unsigned width, unsigned height);
void _attract_DrawAsset(int row, float x, float y, const void* orientation, float sx, float sy, int grey,
                        int alpha, int centred);
void _attract_Draw2DAssetEZ(int row, float x, float y);
void _attract_DrawBackground(int image, int alpha, int grey, int clear);
void _attract_ForceDisplay(int image);
void _attract_InsertCoinsMessage(int show);
// The start text's phrase for the credit state: 40 press start, 41 insert coin, 43 credits to play.
int _attract_StartPhrase(int freePlay, int missing, int creditsToPlay, int wholeCredits);
int _attract_BuildHighScores(int row, int laps);
void _attract_WorkHighScores(void);
void _attract_DrawHighScores(void);
void _attract_SetHighScoresToStartPos(void);
void _attract_ForgetHighScores(void);
int _attract_FindHSIndexFor(int table);
// One board line into out (at most size bytes): place, marker, initials, score or time.
void _attract_FormatHSLine(char* out, unsigned size, int place, const char initials[3], uint32_t value,
                           int score);
void _attract_Draw(void);
void _attract_SetupDisplay(void);
int _attract_mode_Logo(void);
int _attract_mode_HighScores(void);

// Power-on, continue and join (attract_poweron.cpp).
int _attract_mode_PowerOn(void);
void _attract_draw_PowerOn(void);
int _attract_BuildPowerOnText(void);
void _attract_RemovePowerOnText(void);
int _attract_mode_Continue(void);
void _attract_draw_Continue(void);
void _attract_MonitorContinueCountdown(void);
int _attract_BuildContinueText(void);
void _attract_FreeContinueText(void);
int _attract_GetCoinCount(void);
int _attract_mode_JoinNow(void);
void _attract_draw_JoinNow(void);
// The power-on countdown's seconds at a frame of the screen.
int _attract_PowerOnSeconds(int frame);
// The status text and colour of a unit on the power-on screen.
const char* _attract_UnitStatus(int unit, const struct NetDiagStats_s* stats, char* buffer, unsigned size,
                                int colour[4]);
