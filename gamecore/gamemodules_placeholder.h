// Game modules not built yet: what the game's start, reset and close tables and its main loop call in them.
#pragma once

#include "gamecore/clock.h"
#include "gamecore/coins.h"
#include "gamecore/gamecoll_placeholder.h"
#include "gamecore/controls.h"
#include "gamecore/money.h"
#include "gamecore/race.h"
#include "gamecore/timer.h"
#include "vornt/worldob.h"

#include <cstdint>

// Module table rows: start the module for one game run; nonzero when it is ready.
int shadow_ModuleInit(void);
int cardanim_CardInit(void);
int race_ModuleInit(void);
int racer_ModuleInit(void);
int trucks_ModuleInit(void);
int physcoll_ModuleInit(void);
int tracks_ModuleInit(void);
int weather_ModuleInit(void);
int terrain_ModuleInit(void);
int racecam_ModuleInit(void);
int democam_ModuleInit(void);
int highscore_ModuleInit(void);
int marquis_ModuleInit(void);
int destruct_ModuleInit(void);
int hud_ModuleInit(void);
int rsound_ModuleInit(void);
int genanim_ModuleInit(void);
int strobe_ModuleInit(void);
int tranim_ModuleInit(void);
int carAI_ModuleInit(void);
int powerup_ModuleInit(void);
int feedback_ModuleInit(void);
int flame_ModuleInit(void);
int attract_ModuleInit(void);
int initials_ModuleInit(void);
int wrapper_ModuleInit(void);
int announce_ModuleInit(void);
int mvplayer_ModuleInit(void);
int credits_ModuleInit(void);
int tvision_ModuleInit(void);

// Reset list rows: prepare the module for a new mode.
void particle_Reset(void);
void shadow_Reset(void);
void destruct_Reset(void);
void feedback_Reset(void);
// The steering force-feedback effects' step on every I/O tick.
void ffbnew_DoFFB(void);
void flasher_Init(void);
// Advances the HUD flashers by ticks of 1/60 s.
void flasher_Update(int ticks);
void hud_Reset(void);
void physcoll_Reset(void);
void powerup_Reset(void);
void weather_Reset(void);
void racecam_Reset(void);
void marquis_Reset(void);
void democam_Reset(void);
void racer_Reset(void);
void rsound_Reset(void);
void strobe_Reset(void);
void terrain_Reset(void);
void genanim_Reset(void);
void tranim_Reset(void);
void tracks_Reset(void);
void trucks_Reset(void);
void flame_Reset(void);
void wrapper_Reset(void);
void announce_Reset(void);
void mvplayer_Reset(void);
void tvision_Reset(void);
// A reset with a result (ignored by the reset list): 1.
int carAI_Reset(void);

// The high scores written at game close (1 when written).
int highscore_Write(void);
// The high-score tables back to their defaults (the operator menus' reset).
void highscore_RestoreDefaults(void);

// Drawing of the front end and the race at the end of a frame.
void hud_Draw(void);
void racecam_PostWork(void);

// The demo camera's mode: 0 no demo race, 1 a demo race, 2 a demo race whose script is missing or ended.
extern int democam_demoMode;

// Attract mode started at a screen (14: the power-on screen).
void attract_Launch(int screen, int arg);

// Race launch.
// The race running, or null.
extern RaceDescription_t* Race_pCurrentRace;
// Computer trucks take part, and how many a full race has (from the host settings).
extern int Race_bDrones;
extern int Race_nNumDrones;
// 1 when the race is running.
int race_Launch(RaceDescription_t* pDesc);

// Tripwire handlers (function codes 1, 2 and 3 of the tripwire dispatcher).
// Checkpoints and laps: a lap-line crossing of a racer's truck, 1 forward or 0 backward.
int race_TW_EntryPoint(WorldOb_t* ob, WorldTripWire_t* tripwire, int direction);
// Track animations: the command the tripwire's sub-function and arguments select.
int genanim_TW_EntryPoint(WorldOb_t* ob, WorldTripWire_t* tripwire);
// Race cameras' tag; does nothing.
int racecam_TW_CameraTag(WorldOb_t* ob, WorldTripWire_t* tripwire, int direction);

// Track table: the development start reads the default laps and flag bit 0 (raced with race flag 4); the
// operator menus show the tracks without the hidden flag.
#define TRACKS_NUM_TRACKS 19
#define TRACKS_FLAG_HIDDEN 0x8000
struct _TrackInfo_s
{
    char pszTrackName[24];
    float fDifficulty;
    int (*pInit)(void);
    uint8_t nLapCount;
    char pszTrackObName[12];
    char pszLoadingScreenObName[12];
    char cTexChar;
    uint32_t nFlags;
};
extern struct _TrackInfo_s Tracks_aInfo[TRACKS_NUM_TRACKS];
// Truck table: the operator menus' audit pages name the twelve main trucks (rows 0-11).
#define TRUCKS_NUM_TRUCKS 16
struct TruckData_s
{
    char pszTruckName[24];
};
extern struct TruckData_s Trucks_aInfo[TRUCKS_NUM_TRUCKS];
// Replaces each wished truck (-1: any) with the truck to use and writes a paint per contestant.
void trucks_GenerateDroneList(int16_t* pWished, int16_t* pPaints, int count);
