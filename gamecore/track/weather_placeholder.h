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

// PLACEHOLDER: wind generators for the plants' sway: a handle for ob (null without the weather, which is not
// built yet), and its direction (when given), radius and strength; 1 when set, 0 for a null handle.
void* weather_RegisterWindgenWorldOb(WorldOb_t* ob, float radius, float strength, int keepDirection, int kind,
                                     int (*callback)(WorldOb_t* ob));
int weather_SetWindgenWorldObProperties(void* handle, const Vec3_t* direction, float radius, float strength);
