// Stand-in for the skid marks until their module exists: no chain is ever made, so none is drawn or freed.
#include "vornt/engine3d/skid_placeholder.h"

#include "vornt/base/trace_placeholder.h"

// PLACEHOLDER: the skid marks replace these; each reports its call and changes nothing.
void skid_SetMaterialState(void)
{
    placeholder_Trace("skid_SetMaterialState");
}

void skid_RestoreMaterialState(void)
{
    placeholder_Trace("skid_RestoreMaterialState");
}

void skid_ResetStats(void) {}

void skid_DrawChain(struct SkidChain_s* chain)
{
    (void)chain;
    placeholder_Trace("skid_DrawChain");
}

void skid_FreeSectorChains(WorldSector_t* sector)
{
    (void)sector;
    placeholder_Trace("skid_FreeSectorChains");
}

// PLACEHOLDER: no pool is made and skids stay off; the call is reported with its sizes.
int skid_Init(int nChains, int nSegments, float spacing)
{
    placeholder_Trace("skid_Init(%d,%d,%g)", nChains, nSegments, spacing);
    return 0;
}

void skid_Reset(void)
{
    placeholder_Trace("skid_Reset");
}
