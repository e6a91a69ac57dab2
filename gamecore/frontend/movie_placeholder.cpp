// Stand-ins for the movie player and the demo camera until their modules exist.
#include "gamecore/frontend/movie_placeholder.h"

#include "gamecore/track/terrain.h"
#include "vornt/base/trace_placeholder.h"

// PLACEHOLDER: the demo camera owns it; no demo race meanwhile.
int democam_demoMode;

static int _DemoMode(void)
{
    return democam_demoMode;
}

// PLACEHOLDER: the demo camera's init replaces this; it hands the track the demo mode and reports the call.
int democam_ModuleInit(void)
{
    Terrain_Hooks.pfnDemoMode = _DemoMode;
    return placeholder_Trace("democam_ModuleInit");
}

int mvplayer_ModuleInit(void)
{
    return placeholder_Trace("mvplayer_ModuleInit");
}

void mvplayer_Reset(void)
{
    placeholder_Trace("mvplayer_Reset");
}

void democam_Reset(void)
{
    placeholder_Trace("democam_Reset");
}
