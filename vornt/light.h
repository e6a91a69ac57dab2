// Lights: the records of light renders and glow cards that meshes carry.
#pragma once

#include "vornt/material.h"
#include "vornt/xmath.h"

#include <cstdint>

typedef struct Light_s Light_t;

#define LIGHT_NUM_MOTIFS 45    // entries of the motif table; motif 1 is a light's own constant colour
#define LIGHT_MAX_SPOT_FOCUS 6 // spot focus codes 0..6

// Glow-card flags (the upper 16 bits keep the card's last spin angle).
#define LIGHT_GLOWCARD_DIRECTIONAL 0x1
#define LIGHT_GLOWCARD_FADE_WITH_ANGLE 0x2
#define LIGHT_GLOWCARD_AMBIENT_DIMMED 0x4

// The visible cone or beam of a light, drawn by the world (96 bytes).
typedef struct LightRender_s
{
    uint32_t nFlags;
    Light_t* pLight; // linked when the light is made from a mesh's light definition
    Orient_t Orient_BS;
    float fLength;
    float fConeRadius;
    Vec2_t Scale_LS;
    float fOOMaxLODDist;
    TexDef_t* pTexDef;
    float fAlpha;
    float fOOMapScrollRate;
    float fLightColorScale;
    float fLightSampleFactor;
} LightRender_t;

// A small camera-facing textured quad at a light of a mesh (60 bytes).
typedef struct LightGlowCard_s
{
    uint32_t nFlags; // LIGHT_GLOWCARD_*
    uint32_t nId;    // ids 1000..2000 twinkle
    Vec3_t Position_MS;
    Vec3_t UnitDirection_MS;
    ARGBf_t UnitColor;
    float fScale;
    float fZTug;     // depth-bias value used while drawing
    float fWhiteSat; // twinkle state
} LightGlowCard_t;

static_assert(sizeof(LightRender_t) == 96, "a light render record is 96 bytes");
static_assert(sizeof(LightGlowCard_t) == 60, "a glow card is 60 bytes");
