// Render state: sends the board only what changes, and saves and restores whole states on a stack.
//
// Render state: a shadow of the board's blend and combine registers, so that only changes reach the board,
// and a stack of whole states that draw routines push and pop around their work.
#include "vornt/engine3d/material.h"

#include "platform/glide/glide.h"
#include "vornt/engine3d/tmem.h"

#include <cstddef>

// Setters compare each value with a shadow copy and call Glide only when it differs, so the two
// must agree: a register set by a direct Glide call stays unknown to the setters until
// material_Reset sends everything again. The stack sits on top of this: a push copies the shadow
// plus the current texture and its tiling, and a pop sends a saved record back through the same
// setters, so restoring a nearly equal state costs few board calls. material_Reset has to come
// before other use, since it fills the shadow and the bottom record. The last functions set
// registers outside the shadow and pack colours.
static_assert(sizeof(MaterialState_t) == 21 * 4, "a material state is 21 words");

// What the board was last sent.
static MaterialState_t Material_shadow;
static MaterialState_t Material_aStack[MATERIAL_STACK_DEPTH];
// Index of the next free record, so the newest saved state is at Material_nDepth - 1. It is 1
// after a reset, because record 0 holds the defaults.
static int Material_nDepth;
// Above zero only while the stack is full, because pops use up this count before they lower the
// depth.
static int Material_nRefused; // pushes refused on a full stack, not yet popped

MaterialState_t* material_SetStateToDefaults(MaterialState_t* state)
{
    // Source x alpha + destination x (1 - alpha), the usual translucency.
    state->nBlendSrc = GR_BLEND_SRC_ALPHA;
    state->nBlendDst = GR_BLEND_ONE_MINUS_SRC_ALPHA;
    // The alpha that reaches the blend and the alpha test is the texture's alone; the iterated
    // alpha is left free for the colour combine below.
    state->nAlphaFunction = GR_COMBINE_FUNCTION_SCALE_OTHER;
    state->nAlphaFactor = GR_COMBINE_FACTOR_ONE;
    state->nAlphaLocal = GR_COMBINE_LOCAL_ITERATED;
    state->nAlphaOther = GR_COMBINE_OTHER_TEXTURE;
    state->bAlphaInvert = FXFALSE;
    state->bAlphaControlsItrgb = FXFALSE;
    // Pixels with alpha below 16 are dropped: 15 fails, 16 passes.
    state->nAlphaTestFunction = GR_CMP_GEQUAL;
    state->nAlphaTestReference = 16;
    state->nChromakeyMode = GR_CHROMAKEY_DISABLE;
    state->nChromakeyValue = 0;
    // Colour is texture x iterated colour + iterated alpha, so a vertex's alpha brightens all
    // three channels equally instead of making it translucent.
    state->nColorFunction = GR_COMBINE_FUNCTION_SCALE_OTHER_ADD_LOCAL_ALPHA;
    state->nColorFactor = GR_COMBINE_FACTOR_LOCAL;
    state->nColorLocal = GR_COMBINE_LOCAL_ITERATED;
    state->nColorOther = GR_COMBINE_OTHER_TEXTURE;
    state->bColorInvert = FXFALSE;
    state->nConstantColor = 0xFFFFFFFFu;
    state->bTileS = 0;
    state->bTileT = 0;
    // With no texture in the record, applying it leaves the selected texture and its tiling as
    // they are.
    state->pTexture = NULL;
    return state;
}

// Sends every cached value to the board.
void material_SendAll(void)
{
    const MaterialState_t* s = &Material_shadow;
    // The last two factors are for the alpha channel; the shadow keeps only the colour factors.
    grAlphaBlendFunction(s->nBlendSrc, s->nBlendDst, GR_BLEND_ZERO, GR_BLEND_ZERO);
    grAlphaCombine(s->nAlphaFunction, s->nAlphaFactor, s->nAlphaLocal, s->nAlphaOther, s->bAlphaInvert);
    grAlphaControlsITRGBLighting(s->bAlphaControlsItrgb);
    grAlphaTestFunction(s->nAlphaTestFunction);
    grAlphaTestReferenceValue((GrAlpha_t)s->nAlphaTestReference);
    grChromakeyMode(s->nChromakeyMode);
    grChromakeyValue(s->nChromakeyValue);
    grColorCombine(s->nColorFunction, s->nColorFactor, s->nColorLocal, s->nColorOther, s->bColorInvert);
    grConstantColorValue(s->nConstantColor);
}

void material_Reset(void)
{
    material_SetStateToDefaults(&Material_shadow);
    // Sent without comparing, because the board may hold anything at this point and the cached
    // setters would skip values that merely match the fresh shadow.
    material_SendAll();
    Material_nDepth = 1;
    Material_nRefused = 0;
    material_SetStateToDefaults(&Material_aStack[0]);
}

int material_ModuleInit(void)
{
    material_Reset();
    return 1;
}

// Cached setters -------------------------------------------------------------------------------------------

void material_AlphaBlendFunction(int src, int dst)
{
    MaterialState_t* s = &Material_shadow;
    if (src == s->nBlendSrc && dst == s->nBlendDst)
        return;
    s->nBlendSrc = src;
    s->nBlendDst = dst;
    grAlphaBlendFunction(src, dst, GR_BLEND_ZERO, GR_BLEND_ZERO);
}

void material_AlphaCombine(int function, int factor, int local, int other, int invert)
{
    MaterialState_t* s = &Material_shadow;
    if (function == s->nAlphaFunction && factor == s->nAlphaFactor && local == s->nAlphaLocal &&
        other == s->nAlphaOther && invert == s->bAlphaInvert)
        return;
    s->nAlphaFunction = function;
    s->nAlphaFactor = factor;
    s->nAlphaLocal = local;
    s->nAlphaOther = other;
    s->bAlphaInvert = invert;
    grAlphaCombine(function, factor, local, other, invert);
}

void material_AlphaControlsITRGBLighting(int on)
{
    if (on == Material_shadow.bAlphaControlsItrgb)
        return;
    Material_shadow.bAlphaControlsItrgb = on;
    grAlphaControlsITRGBLighting(on);
}

void material_AlphaTestFunction(int function)
{
    if (function == Material_shadow.nAlphaTestFunction)
        return;
    Material_shadow.nAlphaTestFunction = function;
    grAlphaTestFunction(function);
}

void material_AlphaTestReferenceValue(int value)
{
    // Only the low byte counts, as the board takes 8 bits: with 16 in the shadow, 0x110 also reads
    // as 16 and nothing is sent.
    if ((value & 0xFF) == (Material_shadow.nAlphaTestReference & 0xFF))
        return;
    Material_shadow.nAlphaTestReference = value & 0xFF;
    grAlphaTestReferenceValue((GrAlpha_t)value);
}

void material_ChromakeyMode(int mode)
{
    if (mode == Material_shadow.nChromakeyMode)
        return;
    Material_shadow.nChromakeyMode = mode;
    grChromakeyMode(mode);
}

void material_ChromakeyValue(uint32_t value)
{
    if (value == Material_shadow.nChromakeyValue)
        return;
    Material_shadow.nChromakeyValue = value;
    grChromakeyValue(value);
}

void material_ColorCombine(int function, int factor, int local, int other, int invert)
{
    MaterialState_t* s = &Material_shadow;
    if (function == s->nColorFunction && factor == s->nColorFactor && local == s->nColorLocal &&
        other == s->nColorOther && invert == s->bColorInvert)
        return;
    s->nColorFunction = function;
    s->nColorFactor = factor;
    s->nColorLocal = local;
    s->nColorOther = other;
    s->bColorInvert = invert;
    grColorCombine(function, factor, local, other, invert);
}

void material_ConstantColorValue(uint32_t argb)
{
    if (argb == Material_shadow.nConstantColor)
        return;
    Material_shadow.nConstantColor = argb;
    grConstantColorValue(argb);
}

// Whole states and the stack ------------------------------------------------------------------------------

MaterialState_t* material_GetState(MaterialState_t* state)
{
    // The copy below overwrites the whole record, and the shadow's tile fields never follow the
    // real tiling. The caller's values are put back so that they survive when no texture is
    // current.
    int tileS = state->bTileS, tileT = state->bTileT;
    *state = Material_shadow;
    state->bTileS = tileS;
    state->bTileT = tileT;
    // Texture and tiling are tracked by tmem, not by the shadow, so they are asked for here.
    state->pTexture = tmem_GetCurrentTexdef();
    if (state->pTexture)
        tmem_GetTileMode(state->pTexture, &state->bTileS, &state->bTileT);
    return state;
}

// Applies the blend, combine, test and key fields through the cached setters.
static void _ApplyRenderFields(const MaterialState_t* s)
{
    material_AlphaBlendFunction(s->nBlendSrc, s->nBlendDst);
    material_AlphaCombine(s->nAlphaFunction, s->nAlphaFactor, s->nAlphaLocal, s->nAlphaOther,
                          s->bAlphaInvert);
    material_AlphaControlsITRGBLighting(s->bAlphaControlsItrgb);
    material_AlphaTestFunction(s->nAlphaTestFunction);
    material_AlphaTestReferenceValue(s->nAlphaTestReference);
    material_ChromakeyMode(s->nChromakeyMode);
    material_ChromakeyValue(s->nChromakeyValue);
    material_ColorCombine(s->nColorFunction, s->nColorFactor, s->nColorLocal, s->nColorOther,
                          s->bColorInvert);
    material_ConstantColorValue(s->nConstantColor);
}

MaterialState_t* material_SetState(MaterialState_t* state)
{
    _ApplyRenderFields(state);
    // A record saved with no texture current does not deselect the one in use now.
    if (state->pTexture)
    {
        tmem_Select(state->pTexture);
        tmem_SetTileMode(state->pTexture, state->bTileS, state->bTileT);
    }
    return state;
}

void material_Defaults(void)
{
    MaterialState_t defaults;
    // Texture and tiling stay as they are; only the registers return to their defaults.
    _ApplyRenderFields(material_SetStateToDefaults(&defaults));
}

MaterialState_t* material_PushState(void)
{
    // A push past the last record would overwrite memory beyond the stack: it is refused instead and
    // counted, so that its matching pop leaves the levels below in place.
    if (Material_nDepth >= MATERIAL_STACK_DEPTH)
    {
        Material_nRefused++;
        return NULL;
    }
    // The returned record lives in the stack and is overwritten when a later push reuses its slot.
    return material_GetState(&Material_aStack[Material_nDepth++]);
}

MaterialState_t* material_PopState(int n)
{
    if (n > 0 && Material_nRefused > 0)
    {
        // Refused pushes were the latest, so they are popped first. With 2 refused, a pop of 3
        // clears both and then lowers the depth by 1.
        int refused = n < Material_nRefused ? n : Material_nRefused;
        Material_nRefused -= refused;
        n -= refused;
        // The state of a refused push was not saved: the nearest saved one stands in for it.
        if (n == 0)
            return material_SetState(&Material_aStack[Material_nDepth - 1]);
    }
    // Popping more levels than exist stops at record 0 instead of indexing below the array.
    Material_nDepth = n >= Material_nDepth ? 0 : Material_nDepth - n;
    return material_SetState(&Material_aStack[Material_nDepth]);
}

int material_GetStackDepth(void)
{
    return Material_nDepth;
}

// Fixed board state and colours ----------------------------------------------------------------------------

void gfxdefs_SetDefaults(void)
{
    // Colour writes on, alpha writes off: in Glide the alpha planes share the auxiliary buffer
    // with depth, which is in use here.
    grColorMask(FXTRUE, FXFALSE);
    grCullMode(GR_CULL_DISABLE);
    grDepthBiasLevel(0);
    grDepthBufferMode(GR_DEPTHBUFFER_WBUFFER);
    // Equal depth passes, so a second pass over the same surface still draws.
    grDepthBufferFunction(GR_CMP_LEQUAL);
    grDepthMask(FXTRUE);
    grDitherMode(GR_DITHER_4x4);
    grFogMode(GR_FOG_DISABLE);
    grSstSelect(0);
}

void material_SetRGBf(RGBf_t* color, float red, float green, float blue)
{
    color->b = blue;
    color->g = green;
    color->r = red;
}

void material_SetARGBf(ARGBf_t* color, float red, float green, float blue, float alpha)
{
    color->b = blue;
    color->g = green;
    color->r = red;
    color->a = alpha;
}

static uint32_t _Channel(float v)
{
    // Channels run 0 to 255, not 0 to 1. Values outside are clamped before the cast and fractions
    // are cut off: 127.9 gives 127.
    return v <= 0.0f ? 0u : v >= 255.0f ? 255u : (uint32_t)v;
}

uint32_t material_ARGBfToColor(const ARGBf_t* color)
{
    // Alpha goes in the top byte, then red, green, blue: a 255, r 128, g 0, b 300 gives
    // 0xFF8000FF.
    return _Channel(color->a) << 24 | _Channel(color->r) << 16 | _Channel(color->g) << 8 | _Channel(color->b);
}
