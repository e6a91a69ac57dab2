// Stand-in for the plant packages until their module exists: nothing is precalculated or drawn.
#include "vornt/engine3d/plantsys_placeholder.h"

#include "vornt/base/trace_placeholder.h"

// PLACEHOLDER: the plant packages replace this; there are no plants to prepare.
int plantsys_PrecalcPlants(void* package)
{
    (void)package;
    return 1;
}

// PLACEHOLDER: the plant packages replace this; the call is reported and nothing drawn.
int plantsys_RenderList(int count, const struct _PLInstance_s* instances)
{
    (void)instances;
    return placeholder_Trace("plantsys_RenderList(%d)", count);
}
