// Game modules not built yet: what the game's start, reset and close tables and its main loop call in them.
#pragma once

#include "gamecore/clock.h"
#include "gamecore/coins.h"
#include "gamecore/gamecoll_placeholder.h"
#include "gamecore/controls.h"
#include "gamecore/money.h"
#include "gamecore/race.h"
#include "gamecore/timer.h"
#include "vornt/actsys.h"
#include "vornt/worldob.h"

#include <cstdint>

// Module table rows: start the module for one game run; nonzero when it is ready.
int shadow_ModuleInit(void);
int cardanim_CardInit(void);
int race_ModuleInit(void);
int racer_ModuleInit(void);
int physcoll_ModuleInit(void);
int weather_ModuleInit(void);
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
void genanim_Reset(void);
void tranim_Reset(void);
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

// What the track attach calls in modules not built yet.
// The destructible objects' part map of the track letter: 1, or 0 without one.
int destruct_TrackInit(char letter);
// The billboard cards' animation bases for the 2-D animations the world's load met.
void cardanim_AllocBaseAnims(void);
// The swaying plants of the world's plant list: 1, or 0 without one.
int plant_Init(void* plantList);
// The checkpoints of the track letter.
void race_LoadTrackCheckPoints(char letter);
// The race cameras: kind 1 those of the track letter.
void racecam_LoadCameras(int kind, char letter);

// The object types of the track's placed objects (rows of terrain_WobTable): set-up, work and draw, and the
// activation conversions of the activation-managed ones.
void kinai_alloc_ai_instance(WorldOb_t* ob, WorldInstance_t* instance);
ActsysDynamic_t* kinai_AllocDynamicFromImmd(ActsysImmd_t* immediate);
ActsysImmd_t* kinai_AllocImmdFromDynamic(ActsysDynamic_t* dynamic);
void powerup_Init(WorldOb_t* ob, WorldInstance_t* instance);
void powerup_Work(WorldOb_t* ob);
void powerup_Draw(WorldOb_t* ob);
void cardanim_AllocInstance(WorldOb_t* ob, WorldInstance_t* instance);
void cardanim_Draw(WorldOb_t* ob);
void obstruct_Init(WorldOb_t* ob, WorldInstance_t* instance);
void obstruct_Work(WorldOb_t* ob);
void strobe_Init(WorldOb_t* ob, WorldInstance_t* instance);
void strobe_Work(WorldOb_t* ob);
void strobe_Draw(WorldOb_t* ob);
void destruct_Init(WorldOb_t* ob, WorldInstance_t* instance);
void destruct_Work(WorldOb_t* ob);
void destruct_Draw(WorldOb_t* ob);
ActsysImmd_t* destruct_instToImmdFunc(WorldInstance_t* instance);
ActsysDynamic_t* destruct_ImmdToDynamic(ActsysImmd_t* immediate);
ActsysImmd_t* destruct_DynamicToImmd(ActsysDynamic_t* dynamic);
void genanim_Init(WorldOb_t* ob, WorldInstance_t* instance);
void genanim_Draw(WorldOb_t* ob);
ActsysImmd_t* genanim_instToImmdFunc(WorldInstance_t* instance);
ActsysDynamic_t* genanim_ImmdToDynamic(ActsysImmd_t* immediate);
ActsysImmd_t* genanim_DynamicToImmd(ActsysDynamic_t* dynamic);
void weather_InitCloud(WorldOb_t* ob, WorldInstance_t* instance);
void weather_WorkCloud(WorldOb_t* ob);
void weather_DrawCloud(WorldOb_t* ob);
