// Stand-ins for the truck animation, its flames and the power-ups until their modules exist: the wheel
// measurements the truck physics needs, the module rows and the placed power-ups' object type.
#pragma once

#include "vornt/engine3d/worldob.h"
#include "vornt/base/xmath.h"

#include <cstdint>

typedef struct TruckWheelInfo_s TruckWheelInfo_t;

// PLACEHOLDER for the truck animation's loader and measurements: reads the truck animation object name and
// fills the wheel data from its four wheel entries (ids 0, 100, 200, 300) and their wheel tracks, the
// suspension travel being the tracks' translation in y at suspension +1 (frame 199) and -1 (frame 99);
// rotation keys are not evaluated. 1 when filled; 0 when the object is missing or malformed (nothing
// read past its data) or lacks a wheel.
int tranim_LoadWheelInfo(const char* name, TruckWheelInfo_t* out);

// PLACEHOLDER: module table and reset list rows of the truck animation, the flames and the power-ups.
int tranim_ModuleInit(void);
int flame_ModuleInit(void);
int powerup_ModuleInit(void);
void tranim_Reset(void);
void flame_Reset(void);
void powerup_Reset(void);
// PLACEHOLDER: the placed power-ups' object type: set-up, work and draw.
void powerup_Init(WorldOb_t* ob, WorldInstance_t* instance);
void powerup_Work(WorldOb_t* ob);
void powerup_Draw(WorldOb_t* ob);
