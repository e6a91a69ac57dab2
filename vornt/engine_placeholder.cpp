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
int world_ModuleInit(void)
{
    return placeholder_Trace("world_ModuleInit");
}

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

// PLACEHOLDER: the world detaches its world block.
void world_Deattach(void)
{
    placeholder_Trace("world_Deattach");
}

// PLACEHOLDER: the world sets these when it attaches a block; meanwhile no terrain mesh and no freeze.
Mesh3d_t* World_pMesh;
int World_bFreeze;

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
