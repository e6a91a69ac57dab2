// Fog: keeps the board's fog table and colour up to date and blends tables between sectors.
//
// Fog: a shadow of the board's fog table and colour so that only changes reach it, the blend of two tables
// (the world's neighbouring sectors) scaled by a master level, and the fog switch.
#include "vornt/engine3d/fog.h"

#include "vornt/base/xmath.h"

#include <cstring>

static FogTable_t Fog_current; // what the board was last sent
static int Fog_bEnabled;
static float Fog_fMasterScale = 1.0f;

// A fog level held to a byte: scaled levels above 255 stay 255.
static GrFog_t _Level(float v)
{
    return v <= 0.0f ? 0 : v >= 255.0f ? 255 : (GrFog_t)xmath_Trunc(v);
}

// 0..1 to 0..255, held to the byte so that a component out of range cannot reach its neighbour's bits.
static uint32_t _Channel(float v)
{
    return _Level(255.0f * v);
}

static void _SendColour(void)
{
    grFogColorValue(_Channel(Fog_current.fUnitRed) << 16 | _Channel(Fog_current.fUnitGreen) << 8 |
                    _Channel(Fog_current.fUnitBlue));
}

int fog_ModuleInit(void)
{
    grFogMode(GR_FOG_DISABLE);
    Fog_bEnabled = 0;
    Fog_fMasterScale = 1.0f;
    fog_ZeroTable(&Fog_current);
    Fog_current.fUnitRed = Fog_current.fUnitGreen = Fog_current.fUnitBlue = 1.0f;
    grFogTable(Fog_current.aFogTable);
    grFogColorValue(0xFFFFFF);
    return 1;
}

void fog_ZeroTable(FogTable_t* table)
{
    memset(table, 0, sizeof *table);
}

void fog_SetTable(const FogTable_t* table, int force)
{
    int colour = force || table->fUnitRed != Fog_current.fUnitRed ||
                 table->fUnitGreen != Fog_current.fUnitGreen || table->fUnitBlue != Fog_current.fUnitBlue;
    int levels = force || memcmp(table->aFogTable, Fog_current.aFogTable, sizeof table->aFogTable) != 0;
    Fog_current = *table;
    if (levels)
        grFogTable(Fog_current.aFogTable);
    if (colour)
        _SendColour();
}

static int _Equal(const FogTable_t* a, const FogTable_t* b)
{
    return a->fUnitRed == b->fUnitRed && a->fUnitGreen == b->fUnitGreen && a->fUnitBlue == b->fUnitBlue &&
           memcmp(a->aFogTable, b->aFogTable, sizeof a->aFogTable) == 0;
}

void fog_BlendAndSetTable(float t, const FogTable_t* a, const FogTable_t* b, int force)
{
    // Always a copy: the world's tables are blended and scaled anew every frame.
    FogTable_t result;
    const FogTable_t* whole = t == 0.0f ? a : t == 1.0f ? b : _Equal(a, b) ? a : NULL;
    if (whole)
    {
        result = *whole;
        if (Fog_fMasterScale < 1.0f)
            for (int i = 0; i < GR_FOG_TABLE_SIZE; i++)
                result.aFogTable[i] = _Level((float)whole->aFogTable[i] * Fog_fMasterScale);
    }
    else
    {
        float s = 1.0f - t;
        result.fUnitRed = t * b->fUnitRed + s * a->fUnitRed;
        result.fUnitGreen = t * b->fUnitGreen + s * a->fUnitGreen;
        result.fUnitBlue = t * b->fUnitBlue + s * a->fUnitBlue;
        for (int i = 0; i < GR_FOG_TABLE_SIZE; i++)
            result.aFogTable[i] = _Level((t * b->aFogTable[i] + s * a->aFogTable[i]) * Fog_fMasterScale);
    }
    fog_SetTable(&result, force);
}

float fog_SetMasterScale(float scale)
{
    float previous = Fog_fMasterScale;
    Fog_fMasterScale = scale;
    return previous;
}

int fog_Enable(int on)
{
    int previous = Fog_bEnabled;
    on = on != 0;
    if (on != previous)
        grFogMode(on ? GR_FOG_WITH_TABLE : GR_FOG_DISABLE);
    Fog_bEnabled = on;
    return previous;
}

int fog_GetEnableState(void)
{
    return Fog_bEnabled;
}

const FogTable_t* fog_GetCurrentTable(void)
{
    return &Fog_current;
}
