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
void attract_SetMode(int mode, int arg);
void attract_SetNextMode(int mode, int arg);
void attract_PickMode(void);
void attract_AnnounceState(void);
void attract_MonitorHighScoreUpdating(void);
void attract_SetMasterVolumeScaler(float scale);
int attract_StartFrame(int k);
int attract_ReleaseFrame(int k);
void attract_Work(void);
// A paid start: the join state, the start sound, the player's record; the selection screens follow.
void attract_StartButtonPushed(void);
// 1 when a linked unit is choosing its race (the join state).
int attract_SomeoneJoining(void);

// Screens (attract_screens.cpp).
void attract_ScreensInit(void);
int attract_LoadAssets(uint32_t group, int key);
void attract_UnloadAssets(uint32_t group, int key);
void attract_ClearAssetFlags(void);
uint16_t attract_AspectCode(unsigned width, unsigned height);
void attract_DrawAsset(int row, float x, float y, const void* orientation, float sx, float sy, int grey,
                       int alpha, int centred);
void attract_Draw2DAssetEZ(int row, float x, float y);
void attract_DrawBackground(int image, int alpha, int grey, int clear);
void attract_ForceDisplay(int image);
void attract_InsertCoinsMessage(int show);
int attract_BuildHighScores(int row, int laps);
void attract_WorkHighScores(void);
void attract_DrawHighScores(void);
void attract_ForgetHighScores(void);
int attract_FindHSIndexFor(int table);
// One board line into out (at most size bytes): place, marker, initials, score or time.
void attract_FormatHSLine(char* out, unsigned size, int place, const char initials[3], uint32_t value,
                          int score);
void attract_Draw(void);
void attract_SetupDisplay(void);
int attract_mode_Logo(void);
int attract_mode_HighScores(void);

// Power-on, continue and join (attract_poweron.cpp).
int attract_mode_PowerOn(void);
void attract_draw_PowerOn(void);
void attract_RemovePowerOnText(void);
int attract_mode_Continue(void);
void attract_draw_Continue(void);
void attract_MonitorContinueCountdown(void);
void attract_FreeContinueText(void);
int attract_mode_JoinNow(void);
void attract_draw_JoinNow(void);
