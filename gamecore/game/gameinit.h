// Game start, reset and close: the module table, the reset list, the close list and the floating-point mode.
#pragma once

#include "vornt/base/gametag.h"
#include "vornt/sound/sound.h"

#include <cstdint>

#define GAMEINIT_NUM_MODULES 50
#define GAMEINIT_NUM_RESETS 40

// A row of the module table: the module's init (nonzero when ready) and the name shown when it fails.
typedef struct
{
    int (*pInit)(void);
    const char* pszName;
} GameinitModule_t;
typedef void (*GameinitFunc_t)(void);

// The game-settings record "D_GAME_DATA": volumes and microphone defaults for the sound system.
typedef struct
{
    uint8_t aVolume[8]; // main, engines, tires, collision, music, ambient, voice, effects
    float fMicRadius;
    float fMicFwdBias;
    float fMicRearBias;
} GameInitData_t;

// The fifty game modules in start order, ended by a row with no init.
extern const GameinitModule_t gameinit_ModuleTable[GAMEINIT_NUM_MODULES + 1];
// The forty resets every mode's launch runs, engine modules first, ended by null.
extern const GameinitFunc_t gameinit_ResetList[GAMEINIT_NUM_RESETS + 1];
// What the game close runs after writing the files, ended by null.
extern const GameinitFunc_t gameinit_CloseList[];
// Template of "D_GAME_DATA", ended by a row with an empty name.
extern const GameTagTemplateField_t gameinit_SettingsReadWriteTemplate[];
extern GameInitData_t GameInitData;

// The engine's drawing on a fresh software 3D board, as far as a game run without sound needs it: the arena
// over base, the object loader and archive reader, the board opened in the arcade mode, texture memory,
// transforms, graphics utilities, fog, meshes, lights and plants. 0 when the board did not open.
int gameinit_StartEngine(void* base, unsigned size);
// Texture memory, the record database, the game settings, the module table, then the processor measured
// again for the cycle timer. 1, or 0 when a module failed to start.
int gameinit_ModuleInit(void);
// Runs a module table's inits in order; at the first that returns 0 prints "Game module init failure in
// module %s!\n" to the empty debug print and returns 0, leaving the later modules unstarted. Else 1.
int gameinit_StartModules(const GameinitModule_t* pTable);
// Runs the reset list in order.
void gameinit_ResetSystems(void);
// Writes operator settings, audits and high scores, then runs the close list.
void gameinit_ModuleClose(void);
// Mode 0, 1, 2: resets the floating-point state and sets 24-, 53- or 64-bit precision with rounding toward
// zero; other modes change nothing. Returns the mode that was in force before.
int gameinit_SetFPUMode(int mode);
// The precision in force: 0 24-bit, 1 53-bit, 2 64-bit.
int gameinit_ReadFPUMode(void);
