// Stand-in for the computer trucks' explosions until their module exists: each call is only reported.
#include "gamecore/race/aixplode_placeholder.h"

#include "gamecore/framework/racer.h"
#include "vornt/base/trace_placeholder.h"

void aixplode_Reset(void)
{
    // PLACEHOLDER: no debris exists to forget.
    placeholder_Trace("aixplode_Reset");
}

void aixplode_emittersInit(Racer_t* racer)
{
    // PLACEHOLDER: no emitters yet.
    (void)racer;
}

void aixplode_SpewParts(int count, Racer_t* racer)
{
    // PLACEHOLDER: no debris is thrown; the call is reported.
    placeholder_Trace("aixplode_SpewParts(%d,%u)", count, (unsigned)racer->nSlot);
}
