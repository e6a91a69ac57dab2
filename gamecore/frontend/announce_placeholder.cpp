// Stand-in for the announcer until its module exists.
#include "gamecore/frontend/announce_placeholder.h"

#include "vornt/base/trace_placeholder.h"

// PLACEHOLDER: the announcer's init and reset replace these; each reports the call.
int announce_ModuleInit(void)
{
    return placeholder_Trace("announce_ModuleInit");
}

void announce_Reset(void)
{
    placeholder_Trace("announce_Reset");
}
