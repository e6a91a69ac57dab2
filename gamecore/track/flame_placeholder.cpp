// Stand-in for the flames' module rows until the flames exist.
#include "gamecore/track/flame_placeholder.h"

#include "vornt/base/trace_placeholder.h"

// PLACEHOLDER: the flames' own init and reset replace these rows; a stub reports the call.

int flame_ModuleInit(void)
{
    return placeholder_Trace("flame_ModuleInit");
}

void flame_Reset(void)
{
    placeholder_Trace("flame_Reset");
}
