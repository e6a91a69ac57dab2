// Texture memory: the texture definitions, their placement and download, and their selection for drawing.
//
// Texture memory: the table of texture definitions, placement in the texture units' memory, downloads,
// release back to a mark, and selection for drawing with the fewest board calls.
#pragma once

#include "platform/glide/glide.h"

#include <cstdint>

#define TMEM_MAX_TEXDEFS 350
#define TMEM_MAX_TMUS 2
#define TMEM_FLAG_OWN_COMBINE 0x1 // selection leaves the texture combine to the caller

// Where a texture lives (nTmuLoadIndex) and how it was last selected (nTmuSelIndex).
#define TMEM_TMU0 0
#define TMEM_TMU1 1
#define TMEM_TWINS 2 // the same image on both units
#define TMEM_SPLIT 3 // a mip chain, even levels on one unit and odd levels on the other

// A texture's place in one unit: nothing there when nTextureBytes is 0.
typedef struct
{
    uint32_t nTmemStartAddress;
    uint32_t nTextureBytes;
    int nEvenOdd; // GR_MIPMAPLEVELMASK_*
} TMUTexInfo_t;

typedef struct TexDef_s
{
    char szObName[12]; // archive object name, compared without case
    uint32_t nFlags;   // TMEM_FLAG_*
    int nTmuLoadIndex;
    int nTmuSelIndex;
    uint32_t nWidth;
    uint32_t nHeight;
    const uint32_t* pPalette; // 256 ARGB words for the palettised formats, or NULL
    int bOddLODsOnTMU0;       // split textures: unit 0 holds the odd levels
    GrTexInfo TexInfo;
    TMUTexInfo_t aTMUTexInfo[TMEM_MAX_TMUS];
} TexDef_t;

extern TexDef_t Tmem_aTexDef[TMEM_MAX_TEXDEFS];
// Texel units of a texture's S and T sides by its aspect-ratio code 0..6: the longer side spans 0..256.
extern const float Tmem_afTexScale_S[7];
extern const float Tmem_afTexScale_T[7];
extern int Tmem_nTMUCount;                     // units in use
extern uint32_t tmem_anFreePtr[TMEM_MAX_TMUS]; // next free address of each unit
extern int Tmem_bDisableMipmapping;            // split textures drawn from one unit without mip-mapping
// Diagnostics (printf-like); prints nothing unless replaced.
extern void (*Tmem_pfnPrint)(const char* format, ...);

// Empties the table and hands the object loader its texture handlers; returns 1.
int tmem_ModuleInit(void);
// At each game start: releases everything, sets up the units (combine, mip-mapping, filters, LOD bias) and
// loads the fallback texture "tdummyTex10" (2x2, opaque red) on unit 0.
void tmem_Init(void);
// Empties the table, every unit's memory free again, the cached state forgotten.
void tmem_ReleaseAll(void);
// Forgets the current texture, the downloaded palette, the clamp modes and the sources, so that the next
// selection issues those calls again (mip-mapping and combine shadows stay).
void tmem_InvalidateCacheState(void);
// After a board re-open lost its registers: sends every unit's fixed set-up again and forgets every cached
// texture state, mip-mapping and combines included.
void tmem_SendAll(void);
// The current texture, or NULL.
TexDef_t* tmem_GetCurrentTexdef(void);
// The mark for tmem_obsys_ReleaseBlock: the index of the next free entry.
int tmem_obsys_GetBlock(void);
// Drops every definition from the mark on; unit memory back to just after the entry below it. arenaMark:
// the arena address released with it (a palette downloaded from there is forgotten), or NULL.
void tmem_obsys_ReleaseBlock(int mark, void* arenaMark);
// The first definition of that name (any case), or NULL.
TexDef_t* tmem_FindTexture(const char* name);
// One level on a unit (0, 1, or -1 for the manager's choice); NULL (with a diagnostic) when the texture
// is not one the board can take, the table is full or no suitable unit has room.
TexDef_t* tmem_LoadTexture(const char* name, unsigned width, unsigned height, int format, const void* data,
                           int tmu, const uint32_t* palette);
// One level on both units; NULL as above.
TexDef_t* tmem_LoadTextureTwins(const char* name, unsigned width, unsigned height, int format,
                                const void* data, const uint32_t* palette);
// A full mip chain (data: every level, largest first), split by level parity over the two units; with one
// unit only the largest level. NULL as above.
TexDef_t* tmem_LoadMipmap(const char* name, unsigned width, unsigned height, int format, const void* data,
                          const uint32_t* palette);
// Downloads new image data into the memory the definition already has.
void tmem_Replace(TexDef_t* def, const void* data);
// The box {x0, y0, x1, y1} of level lod's texels whose alpha may be above bound (empty: x0 > x1), from the
// texels the texture was last sent with; 0 when that is not known (any texel may be).
int tmem_AlphaBox(const TexDef_t* def, int lod, int bound, int box[4]);
// A new palette for the definition; the same palette as the last downloaded one is downloaded again.
void tmem_PaletteChange(TexDef_t* def, const uint32_t* palette);
// The repeat flags the definition's unit is set to (0, 0 for NULL).
void tmem_GetTileMode(const TexDef_t* def, int* tileS, int* tileT);
// Repeat (non-zero) or clamp (zero) along each axis on the definition's units; NULL does nothing.
void tmem_SetTileMode(const TexDef_t* def, int tileS, int tileT);
// Makes the texture current; its selection index (0, 1 or 3), 0 for NULL.
int tmem_Select(TexDef_t* def);
// A twins texture on both units at once (selection index 2), current texture and combine untouched save
// that the current texture is forgotten; anything else goes through tmem_Select.
void tmem_SelectTextureTwins(TexDef_t* def);
// Unit 0's texture combine, on a two-unit board only.
void tmem_SetTexCombineMode(int rgbFunction, int rgbFactor, int alphaFunction, int alphaFactor, int rgbInvert,
                            int alphaInvert);
// A unit's texture combine; reaches the board only when an argument changed.
void tmem_TexCombine(int tmu, int rgbFunction, int rgbFactor, int alphaFunction, int alphaFactor,
                     int rgbInvert, int alphaInvert);
// Bytes left in a unit.
int tmem_GetFreeMem(int tmu);
