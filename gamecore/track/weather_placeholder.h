// Stand-in for the weather until its module exists: its module rows and its placed clouds.
#pragma once

#include "vornt/engine3d/world.h"
#include "vornt/engine3d/worldob.h"

// PLACEHOLDER: the weather module replaces this header and its file.
int weather_ModuleInit(void);
void weather_Reset(void);
// The placed clouds' object type: set-up, work and draw.
void weather_InitCloud(WorldOb_t* ob, WorldInstance_t* instance);
void weather_WorkCloud(WorldOb_t* ob);
void weather_DrawCloud(WorldOb_t* ob);
