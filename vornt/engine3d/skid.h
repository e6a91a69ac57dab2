// Skid marks: chains of segments behind sliding tires, faded, recycled and drawn with the terrain.
//
// Skid marks: chains of ground segments behind sliding tires, kept in the sector where they started, fading
// or widening by their surface, recycled oldest first, and drawn as textured strips with the terrain.
#pragma once

#include "platform/sys/ref32.h"
#include "vornt/base/linklist.h"
#include "vornt/base/xmath.h"

#include <cstdint>

typedef struct _tag_WorldSector_t WorldSector_t;
typedef struct TexDef_s TexDef_t;

#define SKID_TYPE_ZMODE1 0x1 // drawn with z-buffer mode 1 instead of 2
#define SKID_TYPE_UNLIT 0x2  // full white
#define SKID_CHAIN_ANIMATES 0x2
#define SKID_MAX_CHAIN 63 // segments a chain holds before the next starts a new one
#define SKID_UNSEEN_FRAMES 10

// A surface's skid description as the skid marks read it (the surface records keep this layout).
typedef struct SkidType_s
{
    char szName[12];
    uint32_t nFlags; // SKID_TYPE_*
    ref32_t<TexDef_t> pTexture;
    float fLengthFactor;    // texture repeats per foot, times the texture's scale
    float fGrowthRate;      // relative width growth per frame
    float fFadeRate;        // strength lost per frame
    float fMinStrength;     // strength never drops below this
    float fRemoveThreshold; // a segment at or below it goes
    float fSpare;
} SkidType_t;

typedef struct SkidSegment_s SkidSegment_t;
typedef void (*SkidUpdateFcn_t)(SkidSegment_t* seg);

// A segment (100 bytes).
struct SkidSegment_s
{
    ref32_t<SkidType_t> pSkidType;
    float fStrength; // opacity 0..1
    Vec3_t Pos;
    Vec3_t Side; // unit lateral direction
    Vec3_t Normal;
    float fHalfWidth;
    ref32fn_t<SkidUpdateFcn_t> pUpdateFcn; // per-draw update, may mark the segment dirty
    ref32_t<void> pUpdateData;
    float fLength; // to the next kept segment; 0 = recompute
    uint32_t nLastUpdate;
    uint32_t bDirty; // edges to rebuild
    Vec3_t LeftEdge, RightEdge;
    Link_t Link;
};

// A chain (52 bytes).
typedef struct SkidChain_s
{
    Link_t Link;       // free list or sector list
    Link_t ClosedLink; // closed list, oldest first
    ref32_t<WorldSector_t> pSector;
    LinkRoot_t Segments; // oldest first
    uint32_t nLastExtended;
    ref32_t<ref32_t<struct SkidChain_s>> ppOwner; // the tire's slot while open
    uint8_t nBias;
    uint8_t nPad;
    uint16_t nChainFlags;
    uint32_t nLastSeen;
} SkidChain_t;

// skid_Reset; 1.
int skid_ModuleInit(void);
// Skids off, every list emptied, spacing 0; open chains are forgotten without touching their owners' slots.
void skid_Reset(void);
// Carves nChains chains and nSegments segments from system memory, sets the spacing, empties every sector's
// list and turns skids on: 1, or 0 (skids stay off) when memory is short or a count is 0.
int skid_Init(int nChains, int nSegments, float spacing);
// A new segment (strength raised to the type's minimum); NULL when off, too faint or none is free.
SkidSegment_t* skid_New(SkidType_t* type, float strength, float halfWidth, const Vec3_t* pos,
                        const Vec3_t* side, const Vec3_t* normal);
// Appends a segment to a tire's chain (NULL: a new one), breaking it when needed; the chain now open for the
// tire, or NULL (the segment is then freed).
SkidChain_t* skid_AddToChain(SkidChain_t* chain, ref32_t<SkidChain_t>* ppOwner, WorldSector_t* sector,
                             SkidSegment_t* seg, uint8_t bias);
// After the frame's append: 1 when the chain stays (closed or extended, or closed now); 0 when freed or off.
int skid_ValidateChain(SkidChain_t* chain);
// Frees every chain of the sector.
void skid_FreeSectorChains(WorldSector_t* sector);
// Processes (fade, growth, age) and draws one chain.
void skid_DrawChain(SkidChain_t* chain);
// Pushes the skid marks' render state and sets it.
void skid_SetMaterialState(void);
// Pops the skid marks' render state and puts back the depth and dither settings.
void skid_RestoreMaterialState(void);
// Once per frame; does nothing.
void skid_ResetStats(void);
// The number of free segments.
unsigned skid_CountFreeSegments(void);
// The number of free chains.
unsigned skid_CountFreeChains(void);
// The number of closed chains.
unsigned skid_CountClosedChains(void);

static_assert(sizeof(SkidSegment_t) == 100, "a skid segment is 100 bytes");
static_assert(sizeof(SkidChain_t) == 52, "a skid chain is 52 bytes");
