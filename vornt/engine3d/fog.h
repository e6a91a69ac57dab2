// Fog: the board's fog table and colour, blended between tables and switched on and off.
//
// Fog: the board's fog table and colour kept in step with what the engine last sent, tables blended between
// two and scaled by a master level, and fog switched on and off.
#pragma once

#include "platform/glide/glide.h"

#include <cstdint>

// A fog description (76 bytes): its colour (0..1, red first) and the board's 64-level table.
typedef struct FogTable_s
{
    float fUnitRed;
    float fUnitGreen;
    float fUnitBlue;
    GrFog_t aFogTable[GR_FOG_TABLE_SIZE];
} FogTable_t;

static_assert(sizeof(FogTable_t) == 76, "a fog table is 76 bytes");

// Fog off, colour white, master scale 1, an all-zero table sent; returns 1.
int fog_ModuleInit(void);
// Zeroes the colour and the table.
void fog_ZeroTable(FogTable_t* table);
// Makes the table current: with force everything is sent, otherwise only the colour or the table that
// differs.
void fog_SetTable(const FogTable_t* table, int force);
// Makes the blend of a (t = 0) and b (t = 1) current, scaled by the master level; the tables are not changed.
void fog_BlendAndSetTable(float t, const FogTable_t* a, const FogTable_t* b, int force);
// The master level the blended tables are scaled by; returns the previous one.
float fog_SetMasterScale(float scale);
// Fog on (table fog) or off; returns the previous state.
int fog_Enable(int on);
// 1 when fog is on, else 0.
int fog_GetEnableState(void);
// The current table and colour, as last sent.
const FogTable_t* fog_GetCurrentTable(void);
