// Stand-ins for the selection screens' and race control's calls from the game link until they exist.
#include "gamecore/gamenet_placeholder.h"

#include "gamecore/gamemodules_placeholder.h"
#include "vornt/trace_placeholder.h"

// PLACEHOLDER: the selection screens replace these three; each reports the call.
void wrapper_AssertTrackSelection(int track)
{
    placeholder_Trace("wrapper_AssertTrackSelection(%d)", track);
}

void wrapper_AssertGameSelection(int game)
{
    placeholder_Trace("wrapper_AssertGameSelection(%d)", game);
}

void wrapper_NetLaunch(void)
{
    placeholder_Trace("wrapper_NetLaunch");
}

// PLACEHOLDER: race control replaces this; the stand-in sets the bits in the running race's state word.
void race_SetState(uint32_t bits)
{
    if (Race_pCurrentRace)
        Race_pCurrentRace->nState |= (uint16_t)bits;
    placeholder_Trace("race_SetState(0x%x)", bits);
}
