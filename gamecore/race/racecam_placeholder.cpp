// Stand-ins for the race cameras until their module exists.
#include "gamecore/race/racecam_placeholder.h"

#include "gamecore/track/terrain.h"
#include "gamecore/track/tripwire.h"
#include "vornt/base/trace_placeholder.h"

// PLACEHOLDER: the race cameras' init replaces this; it hands the track its calls and reports the call.
int racecam_ModuleInit(void)
{
    Terrain_Hooks.pfnLoadCameras = racecam_LoadCameras;
    tripwire_FunctionTable[TRIPWIRE_FN_CAMERA_TAG] = racecam_TW_CameraTag;
    return placeholder_Trace("racecam_ModuleInit");
}

void racecam_Reset(void)
{
    placeholder_Trace("racecam_Reset");
}

void racecam_PostWork(void)
{
    placeholder_Trace("racecam_PostWork");
}

// PLACEHOLDER: reports the tripwire's id and the direction.
int racecam_TW_CameraTag(WorldOb_t* ob, WorldTripWire_t* tripwire, int direction)
{
    (void)ob;
    return placeholder_Trace("racecam_TW_CameraTag(%u,%d)", (unsigned)tripwire->id, direction);
}

// PLACEHOLDER: reports the kind and the track letter and loads nothing.
void racecam_LoadCameras(int kind, char letter)
{
    placeholder_Trace("racecam_LoadCameras(%d,%c)", kind, letter);
}

// PLACEHOLDER: the race cameras take every view; the call is reported.
int racecam_SetHomeCamera(int view)
{
    placeholder_Trace("racecam_SetHomeCamera(%d)", view);
    return view;
}

// PLACEHOLDER: reports the call.
void racecam_Teleport(void)
{
    placeholder_Trace("racecam_Teleport");
}

// PLACEHOLDER: the steady camera is not built; silent, as it may change every frame.
void racecam_SetUnitSteadyCam(float blend)
{
    (void)blend;
}

// PLACEHOLDER: the race cameras follow nobody yet.
void racecam_SetTargetRacer(Racer_t* racer)
{
    (void)racer;
}
