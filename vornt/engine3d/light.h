// Lights: dynamic light records, animated light motifs and glow cards.
//
// Lights: the dynamic light record and its set-up, the light motifs (animated colours: flicker, pulses, a
// colour wheel, lightning), and glow cards with their per-frame vertex heap.
#pragma once

#include "platform/sys/ref32.h"
#include "vornt/engine3d/material.h"
#include "vornt/base/xmath.h"

#include <cstdint>

typedef struct Light_s Light_t;
typedef struct _Mesh3d_s Mesh3d_t;

#define LIGHT_NUM_MOTIFS 45    // entries of the motif table; motif 1 is a light's own constant colour
#define LIGHT_MAX_SPOT_FOCUS 6 // spot focus codes 0..6

// Light flags.
#define LIGHT_FLAG_ON 0x01
#define LIGHT_FLAG_NO_INCIDENCE 0x02 // N.L taken as 1
#define LIGHT_FLAG_DARK 0x04         // subtracts light
#define LIGHT_FLAG_FILL 0x10         // lights back faces too, no highlight
#define LIGHT_FLAG_POSITIONAL 0x20
#define LIGHT_FLAG_DIRECTIONAL 0x40
#define LIGHT_FLAG_ACTIVE 0x80 // on and not culled for the group being drawn (scratch)

// Light types.
#define LIGHT_TYPE_OMNI 0
#define LIGHT_TYPE_DIRECTIONAL 1
#define LIGHT_TYPE_SPOT 2
#define LIGHT_TYPE_FLASH 3

// Glow-card flags (the upper 16 bits keep the card's last spin angle).
#define LIGHT_GLOWCARD_DIRECTIONAL 0x1
#define LIGHT_GLOWCARD_FADE_WITH_ANGLE 0x2
#define LIGHT_GLOWCARD_AMBIENT_DIMMED 0x4

// The visible cone or beam of a light, drawn by the world (96 bytes).
typedef struct LightRender_s
{
    uint32_t nFlags;
    ref32_t<Light_t> pLight; // linked when the light is made from a mesh's light definition
    Orient_t Orient_BS;
    float fLength;
    float fConeRadius;
    Vec2_t Scale_LS;
    float fOOMaxLODDist;
    ref32_t<TexDef_t> pTexDef;
    float fAlpha;
    float fOOMapScrollRate;
    float fLightColorScale;
    float fLightSampleFactor;
} LightRender_t;

// A dynamic light (168 bytes). Colours are stored blue, green, red. The camera- and model-space values are
// caches keyed by the transform stack's keys.
struct Light_s
{
    Vec3_t WorldSpacePos;
    Vec3_t WorldSpaceDir; // unit; directional: toward the light; spot: from the target toward the light
    float fWorldSpaceRadius;
    float fRadialAttenuation; // a in (r^2 - a d^2) / r^2
    RGBf_t Color;
    float fIntensity;
    uint32_t nId;
    uint8_t nFlags; // LIGHT_FLAG_*
    uint8_t nType;  // LIGHT_TYPE_*
    uint8_t nMotif; // 1: its own constant colour
    uint8_t nSpotFocusCode;
    ref32_t<Mesh3d_t> pIntersectMesh; // last mesh tested against, under nIntersectStackKey
    uint32_t nIntersectStackKey;
    uint32_t nCamSpaceStackKeyPos;
    Vec3_t CamSpacePos;
    float fCamSpaceRadius;
    uint32_t nCamSpaceStackKeyDir;
    Vec3_t CamSpaceDir;
    uint32_t nModSpaceStackKey;
    Vec3_t ModSpacePos;
    float fModSpaceRadius, fModSpaceRadius2, fModSpaceInvRadius2;
    Vec3_t ModSpaceUnitDir;
    uint32_t nColorCalcFrame; // frame of the last scaled-colour computation
    RGBf_t ScaledColor;       // colour x intensity x motif
    float fSpecIntensity;     // grey level of the scaled colour
    ref32_t<LightRender_t> pLightRender;
    uint8_t bNoIncidenceAtten, bDarkLight, bFillLight; // copies of flag bits for the group being drawn
    uint8_t nReserved3;
};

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

#define LIGHT_MOTIF_CONSTANT 1 // a light's own colour
#define LIGHT_MOTIF_LIGHTNING 36
#define LIGHT_GLOW_HEAP_SIZE 2048 // glow-card vertices per frame (four a card)
#define LIGHT_GLOW_TWINKLE_FIRST 1000
#define LIGHT_GLOW_TWINKLE_LAST 2000

typedef struct Mesh3dLightDef_s Mesh3dLightDef_t;

// A motif's current value, colour blue, green, red, then intensity.
typedef struct LightMotif_s
{
    float b, g, r, fIntensity;
} LightMotif_t;

extern LightMotif_t Light_aLightMotifTable[LIGHT_NUM_MOTIFS];
extern int Light_bLightningEnabled;
extern float Light_fLightningWhiteSat; // the current flash x white saturation, for the world's drawing
extern int Light_nGlowPreset;          // the glow cards' render-state preset, -1 none

// Motif table, lightning defaults, the three light presets (the third is the glow cards'), an empty glow
// heap; 0 when the first preset cannot be registered.
int light_ModuleInit(void);
// Every motif dark and every generator at the start of its cycle.
void light_InitMotifTable(void);
// Once per frame: lightning, the flicker motifs, every generated motif and its phase-shifted copies.
void light_GenerateMotifs(void);
// Sets the lightning motif's flash level.
void light_SetMotifLightningIntensity(float level);
// Sets the scale of the white saturation a lightning flash adds.
void light_SetMotifLightningWhiteSat(float value);
// Frames between flashes and frames a flash lasts, each an inclusive range.
void light_SetLightningMotifFreqDur(int minGap, int maxGap, int minLength, int maxLength);
// out = colour x scale for motif 1, else the motif's current colour x scale (three floats).
void light_GetMotifColor(RGBf_t* out, int motif, float scale, const RGBf_t* colour);
// value for motif 1, else value x the motif's current intensity.
float light_GetMotifIntensity(int motif, float value);
// 1 when the motifs and intensities are equal and, for motif 1, the colours too.
int light_CompareMotifColor(int motif1, float intensity1, const RGBf_t* colour1, int motif2, float intensity2,
                            const RGBf_t* colour2);

// Initialisers: white, intensity 1, on, motif 1, every cache stale.
// An omni light at (x, y, z) with its radius and attenuation.
void light_InitOmniLight(Light_t* light, float x, float y, float z, float radius, float attenuation);
// A directional light along (dx, dy, dz).
void light_InitDirLight(Light_t* light, float dx, float dy, float dz);
// A spot light at (x, y, z) pointing along (dx, dy, dz).
void light_InitSpotLight(Light_t* light, float x, float y, float z, float dx, float dy, float dz,
                         float radius, float attenuation);
// A light from a mesh's light definition (owner unused), its render record linked both ways; returns the
// definition's render record, or type - 2 as a pointer for a type it does not make (the light untouched).
LightRender_t* light_InitFromMeshLightDef(void* owner, Light_t* light, Mesh3dLightDef_t* def);
// 1 when a light is made from the definition (its type is omni or spot), else 0.
int light_MakesMeshLight(const Mesh3dLightDef_t* def);
// Sets the intensity; the colour is recomputed at the next use.
void light_SetIntensity(Light_t* light, float intensity);
// Sets the colour; it is recomputed at the next use.
void light_SetColor(Light_t* light, float red, float green, float blue);
// Sets colour and intensity together; the colour is recomputed at the next use.
void light_SetColorAndIntensity(Light_t* light, float intensity, float red, float green, float blue);
// Sets the light's motif; the colour is recomputed at the next use.
void light_SetMotif(Light_t* light, int motif);
// Direction normalised unless unit; its cached values recomputed at the next use.
void light_SetDirection(Light_t* light, float dx, float dy, float dz);
// Direction from the target toward the light.
void light_SetSpotLightTarget(Light_t* light, float x, float y, float z);
// Sets the spot's focus code 0..6 (the power of its cone; higher ones are taken as 6).
void light_SetSpotFocusCode(Light_t* light, int code);
// Sets the id by which the game finds the light among its object's lights (a truck's head and tail lights).
void light_SetId(Light_t* light, uint32_t id);
// Turns the light on (on nonzero) or off.
void light_TurnOn(Light_t* light, int on);
// Nothing to draw.
void light_Draw(Light_t* light);

// The glow texture: texture when not NULL, else the texture object name when not NULL; the previous one.
TexDef_t* light_InitGlowTexture(TexDef_t* texture, const char* name);
// No glow texture (no cards drawn) until the next light_InitGlowTexture: for when its memory is released.
void light_DropGlowTexture(void);
// Empties the glow vertex heap (once per frame).
void light_ResetVertexHeap(void);
// The level 0..1 that dims ambient-dimmed cards by 1 - level; the previous level.
float light_SetGlowCardAmbientIntensity(float level);
// Draws count cards of the array in the current model space as translucent glow triangles.
void light_RenderGlowCards(LightGlowCard_t* cards, int count);

static_assert(sizeof(Light_t) == 168, "a light is 168 bytes");
static_assert(sizeof(LightRender_t) == 96, "a light render record is 96 bytes");
static_assert(sizeof(LightGlowCard_t) == 60, "a glow card is 60 bytes");
