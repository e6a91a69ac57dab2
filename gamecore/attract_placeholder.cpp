// Stand-in for the attract mode's hint entry until attract mode exists.
#include "gamecore/attract_placeholder.h"

// PLACEHOLDER: attract mode (its hint entry, which does nothing) replaces this file and its header.
void attract_Hint(int kind, int arg1, int arg2, int arg3)
{
    (void)kind;
    (void)arg1;
    (void)arg2;
    (void)arg3;
}
