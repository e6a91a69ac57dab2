// Stand-in for the weather until its module exists.
#include "gamecore/track/weather_placeholder.h"

#include "vornt/base/trace_placeholder.h"
#include "vornt/engine3d/mesh3d.h"

// PLACEHOLDER: the weather's init and reset replace these; a stub reports the call.

int weather_ModuleInit(void)
{
    return placeholder_Trace("weather_ModuleInit");
}

void weather_Reset(void)
{
    placeholder_Trace("weather_Reset");
}

// PLACEHOLDER: a placed cloud is plain scenery until the weather exists.
void weather_InitCloud(WorldOb_t* ob, WorldInstance_t* instance)
{
    (void)ob, (void)instance;
    placeholder_Trace("weather_InitCloud");
}

void weather_WorkCloud(WorldOb_t* ob)
{
    (void)ob;
}

void weather_DrawCloud(WorldOb_t* ob)
{
    if (ob->pMesh)
        mesh3d_DrawWithLod(ob->pMesh, MESH3D_ALL_PLANES, 1, (int)(ob->nFlags & WORLDOB_FLAG_LOD_RECEIVER));
}

// PLACEHOLDER: no wind generators until the weather exists; the racers go on without.
void* weather_RegisterWindgenWorldOb(WorldOb_t* ob, float radius, float strength, int keepDirection, int kind,
                                     int (*callback)(WorldOb_t* ob))
{
    (void)ob, (void)radius, (void)strength, (void)keepDirection, (void)kind, (void)callback;
    return nullptr;
}

int weather_SetWindgenWorldObProperties(void* handle, const Vec3_t* direction, float radius, float strength)
{
    (void)direction, (void)radius, (void)strength;
    return handle != nullptr;
}
