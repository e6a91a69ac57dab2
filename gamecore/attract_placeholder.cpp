// Stand-ins for the attract mode's hint entry and linked-state channel until attract mode exists.
#include "gamecore/attract_placeholder.h"

#include "vornt/trace_placeholder.h"

// PLACEHOLDER: attract mode (its hint entry, which does nothing) replaces this file and its header.
void attract_Hint(int kind, int arg1, int arg2, int arg3)
{
    (void)kind;
    (void)arg1;
    (void)arg2;
    (void)arg3;
}

// PLACEHOLDER: attract mode takes the linked attract state here; the stand-in reports the unit, the length
// and the payload's first byte.
void attract_StateCallback(int unit, int length, const void* payload)
{
    placeholder_Trace("attract_StateCallback(%d,%d,%d)", unit, length,
                      length > 0 ? *(const unsigned char*)payload : -1);
}
