// Stand-in for the computer trucks' explosion emitters (smoke and flames) until they are built.
#include "gamecore/race/aixplode_placeholder.h"

void aixplode_emittersInit(Racer_t* racer)
{
    // PLACEHOLDER: no emitters yet.
    (void)racer;
}
