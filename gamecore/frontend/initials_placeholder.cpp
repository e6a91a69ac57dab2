// Stand-in for the initials entry until its module exists.
#include "gamecore/frontend/initials_placeholder.h"

#include "vornt/base/trace_placeholder.h"

// PLACEHOLDER: the initials entry's init replaces this; it reports the call.
int initials_ModuleInit(void)
{
    return placeholder_Trace("initials_ModuleInit");
}
