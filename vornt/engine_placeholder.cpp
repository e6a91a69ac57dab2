// Stand-ins for the engine modules not built yet. Each later module deletes its own stubs here.
#include "vornt/engine_placeholder.h"

#include "vornt/mesh3d.h"
#include "vornt/obsys.h"
#include "vornt/trace_placeholder.h"

// PLACEHOLDER: activation, world objects, shadows and particles replace these.
void actsys_PerFrameStart(void)
{
    placeholder_Trace("actsys_PerFrameStart");
}

void worldob_CallAllWorkFcns(int ticks)
{
    placeholder_Trace("worldob_CallAllWorkFcns(%d)", ticks);
}

void shadow_PerFrameStart(void)
{
    placeholder_Trace("shadow_PerFrameStart");
}

void particle_FreeVertices(void)
{
    placeholder_Trace("particle_FreeVertices");
}

// PLACEHOLDER: the world, world-object, waterfall, collision, plant, particle, trigger, skid-mark and spark
// modules replace these initialisers; each stand-in reports its call and starts when the trace hook lets it.
int worldob_ModuleInit(void)
{
    return placeholder_Trace("worldob_ModuleInit");
}

int worldlt_ModuleInit(void)
{
    return placeholder_Trace("worldlt_ModuleInit");
}

int waterfall_ModuleInit(void)
{
    return placeholder_Trace("waterfall_ModuleInit");
}

int collide_ModuleInit(void)
{
    return placeholder_Trace("collide_ModuleInit");
}

int plantsys_ModuleInit(void)
{
    return placeholder_Trace("plantsys_ModuleInit");
}

int worldcoll_ModuleInit(void)
{
    return placeholder_Trace("worldcoll_ModuleInit");
}

int syscoll_ModuleInit(void)
{
    return placeholder_Trace("syscoll_ModuleInit");
}

int particle_ModuleInit(void)
{
    return placeholder_Trace("particle_ModuleInit");
}

int trigger_ModuleInit(void)
{
    return placeholder_Trace("trigger_ModuleInit");
}

int skid_ModuleInit(void)
{
    return placeholder_Trace("skid_ModuleInit");
}

int spark_ModuleInit(void)
{
    return placeholder_Trace("spark_ModuleInit");
}

// PLACEHOLDER: world objects, world lights, terrain and sector lighting, waterfalls and the world collision
// passes replace these; the world attaches and detaches through them, and meanwhile nothing is made.
void worldlt_InitSystem(void)
{
    placeholder_Trace("worldlt_InitSystem");
}

void worldob_InitSystem(void)
{
    placeholder_Trace("worldob_InitSystem");
}

void world_BuildTerrainLights(void)
{
    placeholder_Trace("world_BuildTerrainLights");
}

void world_ComputeObjectSectorLightInfo(void)
{
    placeholder_Trace("world_ComputeObjectSectorLightInfo");
}

void waterfall_DeleteAll(void)
{
    placeholder_Trace("waterfall_DeleteAll");
}

void worldob_Free(void)
{
    placeholder_Trace("worldob_Free");
}

void worldcoll_RemoveAll(void)
{
    placeholder_Trace("worldcoll_RemoveAll");
}

void worldlt_Free(void)
{
    placeholder_Trace("worldlt_Free");
}

// PLACEHOLDER: projected shadows replace these; meanwhile no mesh receives a shadow.
void shadow_InitReceiver(void)
{
    placeholder_Trace("shadow_InitReceiver");
}

int shadow_InitReceiverGroup(Mesh3dGrpDef_t* group)
{
    (void)group;
    return placeholder_Trace("shadow_InitReceiverGroup");
}

int shadow_CastOnPoly(const Mesh3dTriDef_t* tri, int mask, Mesh3dVtxCache_t* vertices[3])
{
    (void)tri, (void)mask, (void)vertices;
    return 0;
}

void shadow_Cast(void)
{
    placeholder_Trace("shadow_Cast");
}
