// Render state: cached board setters, material-state records and their stack.
//
// Render state: cached blend, combine, alpha-test and chroma-key setters, the material-state record and its
// stack, the fixed board state, and the engine's colour floats.
#pragma once

#include "platform/sys/ref32.h"

#include <cstdint>

typedef struct TexDef_s TexDef_t;

#define MATERIAL_STACK_DEPTH 10

// The render state a draw routine sets up, in the order it is applied (21 words).
typedef struct MaterialState_s
{
    int nBlendSrc; // grAlphaBlendFunction colour factors (the alpha factors are always 0, 0)
    int nBlendDst;
    int nAlphaFunction; // grAlphaCombine
    int nAlphaFactor;
    int nAlphaLocal;
    int nAlphaOther;
    int bAlphaInvert;
    int bAlphaControlsItrgb; // grAlphaControlsITRGBLighting
    int nAlphaTestFunction;
    int nAlphaTestReference; // low byte used
    int nChromakeyMode;
    uint32_t nChromakeyValue;
    int nColorFunction; // grColorCombine
    int nColorFactor;
    int nColorLocal;
    int nColorOther;
    int bColorInvert;
    uint32_t nConstantColor; // ARGB word
    int bTileS;              // repeat flags of the texture
    int bTileT;
    ref32_t<TexDef_t> pTexture; // selected when applied; NULL leaves the texture as it is
} MaterialState_t;

// Colours as floats in memory order blue, green, red (, alpha): the order of a little-endian 0xAARRGGBB
// word. Setters take (red, green, blue) and store them in this order.
typedef struct
{
    float b, g, r;
} RGBf_t;
typedef struct
{
    float b, g, r, a;
} ARGBf_t;

// material_Reset; returns 1.
int material_ModuleInit(void);
// Sends every default to the board unconditionally, empties the stack and pushes the defaults (depth 1).
void material_Reset(void);
// Sends every cached value to the board again, unchanged: after a board re-open lost its registers.
void material_SendAll(void);
// Fills state from the cached values and the current texture (with its tile flags); returns state.
MaterialState_t* material_GetState(MaterialState_t* state);
// Applies every field through the cached setters, then selects the texture when there is one; returns state.
MaterialState_t* material_SetState(MaterialState_t* state);
// Fills state with the defaults; returns state.
MaterialState_t* material_SetStateToDefaults(MaterialState_t* state);
// Applies the defaults through the cached setters (texture and tiling untouched).
void material_Defaults(void);
// Saves the current state on the stack; the record written, or NULL (nothing saved) when the stack is full.
MaterialState_t* material_PushState(void);
// Drops n levels (to 0 at most) and applies the record at the new depth; the record applied.
MaterialState_t* material_PopState(int n);
// Number of records on the stack.
int material_GetStackDepth(void);

// Cached setters: each reaches the board only when a value differs from the cached one.
// Sets the alpha blend's source and destination factors.
void material_AlphaBlendFunction(int src, int dst);
// Sets the alpha combine.
void material_AlphaCombine(int function, int factor, int local, int other, int invert);
// Sets whether alpha controls iterated-colour lighting.
void material_AlphaControlsITRGBLighting(int on);
// Sets the alpha test's compare function.
void material_AlphaTestFunction(int function);
// Compared by its low byte.
void material_AlphaTestReferenceValue(int value);
// Sets the chroma key on or off.
void material_ChromakeyMode(int mode);
// Sets the chroma key's colour.
void material_ChromakeyValue(uint32_t value);
// Sets the colour combine.
void material_ColorCombine(int function, int factor, int local, int other, int invert);
// Sets the constant colour (ARGB).
void material_ConstantColorValue(uint32_t argb);

// The fixed board state the engine assumes: colour writes on and no alpha buffer, no board culling, no depth
// bias, w-buffer with less-or-equal and writes on, 4x4 dither, no fog, board 0.
void gfxdefs_SetDefaults(void);

// (red, green, blue) stored blue, green, red.
void material_SetRGBf(RGBf_t* color, float red, float green, float blue);
// (red, green, blue, alpha) stored blue, green, red, alpha.
void material_SetARGBf(ARGBf_t* color, float red, float green, float blue, float alpha);
// The ARGB word of a colour of 0..255 floats (each truncated and held to 0..255).
uint32_t material_ARGBfToColor(const ARGBf_t* color);
