// Stand-in for the selection screens until they exist.
#include "gamecore/frontend/wrapper_placeholder.h"

#include "gamecore/link/gamenet.h"
#include "vornt/base/trace_placeholder.h"

// PLACEHOLDER: the selection screens' init replaces this; it hands the game link its calls and reports the
// call.
int wrapper_ModuleInit(void)
{
    Gamenet_Hooks.pfnAssertTrackSelection = wrapper_AssertTrackSelection;
    Gamenet_Hooks.pfnAssertGameSelection = wrapper_AssertGameSelection;
    Gamenet_Hooks.pfnNetLaunch = wrapper_NetLaunch;
    return placeholder_Trace("wrapper_ModuleInit");
}

void wrapper_Reset(void)
{
    placeholder_Trace("wrapper_Reset");
}

// PLACEHOLDER: each reports the call.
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

// PLACEHOLDER: reports the screen; no selection screen starts.
void wrapper_Launch(int screen)
{
    placeholder_Trace("wrapper_Launch(%d)", screen);
}
