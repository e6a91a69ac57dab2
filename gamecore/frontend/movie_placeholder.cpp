// Stand-ins for the demo camera and the tunnel-vision effect until their modules exist.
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

int tvision_ModuleInit(void)
{
    return placeholder_Trace("tvision_ModuleInit");
}

void democam_Reset(void)
{
    placeholder_Trace("democam_Reset");
}

void tvision_Reset(void)
{
    placeholder_Trace("tvision_Reset");
}
