// Stand-in for the tunnel-vision effect until its module exists.
#include "gamecore/frontend/movie_placeholder.h"

#include "vornt/base/trace_placeholder.h"

// PLACEHOLDER: the tunnel vision's init replaces this; it reports the call.
int tvision_ModuleInit(void)
{
    return placeholder_Trace("tvision_ModuleInit");
}

// PLACEHOLDER: reports the call.
void tvision_Reset(void)
{
    placeholder_Trace("tvision_Reset");
}
