// Stand-in for the computer drivers' counts and lead-human figures until the computer drivers exist.
#include "gamecore/race/carai_placeholder.h"

#include "vornt/base/trace_placeholder.h"

// PLACEHOLDER: the computer drivers count their racers at the pre-race set-up; meanwhile a test or the
// race launch's stand-in sets them, and no race has computer drivers.
int carai_NumAI = 0;
int carai_NumHuman = 0;

// PLACEHOLDER: the speed regulation picks the leading human and measures it every frame; meanwhile
// there is none, at the back of the pack.
Racer_t* carAI_curLeadHuman = nullptr;
float carAI_leadHumanPosition = 0.0f;

// PLACEHOLDER: the computer drivers' init and reset replace these; each reports the call.

int carAI_ModuleInit(void)
{
    return placeholder_Trace("carAI_ModuleInit");
}

int carAI_Reset(void)
{
    placeholder_Trace("carAI_Reset");
    return 1;
}
