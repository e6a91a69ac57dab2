// Stand-in header of the skid marks until their module exists: the calls the world drawing and the track
// attach make.
#pragma once

typedef struct _tag_WorldSector_t WorldSector_t;
struct SkidChain_s;

// The skid marks' render state pushed and set, and popped.
void skid_SetMaterialState(void);
void skid_RestoreMaterialState(void);
// Once per frame, before the chains are drawn.
void skid_ResetStats(void);
// Draws one chain of a sector.
void skid_DrawChain(struct SkidChain_s* chain);
// Frees every chain of a sector that left the drawn list.
void skid_FreeSectorChains(WorldSector_t* sector);
// The skid-mark pools for a track (nothing with 0, 0, 0): 1 when skids are on.
int skid_Init(int nChains, int nSegments, float spacing);
// Skids off, every pool emptied.
void skid_Reset(void);
