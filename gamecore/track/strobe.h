// Strobes: objects whose glow cards and lights blink.
//
// Strobes (object type 6): objects whose glow cards and lights blink on an on/off cycle or follow a light
// motif.
#pragma once

#include "vornt/engine3d/world.h"
#include "vornt/engine3d/worldob.h"

#include <cstdint>

#define STROBE_FLAG_GIVE_MOTIF 0x1 // the lights are still to be given the motif
#define STROBE_FLAG_HAS_CARD 0x2   // a glow card's colour and scale were recorded
#define STROBE_FLAG_HAS_LIGHT 0x4  // a light's intensity was recorded

// A strobe's state (the world object's user object).
typedef struct Strobe_s
{
    uint32_t nFlags;
    float fIntensity;
    uint32_t nOn, nOff; // frames
    uint32_t nPhase;    // frames added to the frame counter
    uint32_t nMotif;    // 0 none
    float fCardAlpha, fCardScale;
    RGBf_t CardColor; // the first glow card's colour
    float fLightIntensity;
} Strobe_t;

extern float Strobe_fScale; // every strobe's intensity is multiplied by it

// strobe_Reset; 1.
int strobe_ModuleInit(void);
// The global scale back to 1.
void strobe_Reset(void);
// Object type 6's set-up: the record from args and the mesh's first glow card and light.
void strobe_Init(WorldOb_t* ob, WorldInstance_t* instance);
// The record from args: on args & 0xFF, off (args >> 8) & 0xFF, phase ((args >> 16) & 0x1F) x (((args >> 21)
// & 0x1F) + 1), motif args >> 26.
void strobe_Decode(Strobe_t* strobe, uint32_t args);
// The intensity at a frame counter value without a motif: 2f - f^2 rising through the on part, falling the
// same way through the off part; 1 when on + off is 0.
float strobe_CycleIntensity(const Strobe_t* strobe, uint32_t frame);
// Once a frame: the intensity from the motif or the cycle, times the global scale.
void strobe_Work(WorldOb_t* ob);
// The glow cards (and lights) at the intensity, then the mesh at its level of detail.
void strobe_Draw(WorldOb_t* ob);
