// Stand-ins for the engine modules not built yet. Each later module deletes its own stubs here.
#include "vornt/engine3d/engine_placeholder.h"

#include "vornt/engine3d/mesh3d.h"
#include "vornt/base/obsys.h"
#include "vornt/base/trace_placeholder.h"

// PLACEHOLDER: shadows and particles replace these.
void shadow_PerFrameStart(void)
{
    placeholder_Trace("shadow_PerFrameStart");
}

void particle_FreeVertices(void)
{
    placeholder_Trace("particle_FreeVertices");
}

// PLACEHOLDER: the plant, particle, trigger, skid-mark and spark
// modules replace these initialisers; each stand-in reports its call and starts when the trace hook lets it.
int plantsys_ModuleInit(void)
{
    return placeholder_Trace("plantsys_ModuleInit");
}

int particle_ModuleInit(void)
{
    return placeholder_Trace("particle_ModuleInit");
}

int shadow_ModuleInit(void)
{
    return placeholder_Trace("shadow_ModuleInit");
}

void particle_Reset(void)
{
    placeholder_Trace("particle_Reset");
}

void shadow_Reset(void)
{
    placeholder_Trace("shadow_Reset");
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

// PLACEHOLDER: projected shadows replace these; no caster is made meanwhile, the call is reported with the
// shadow's name.
ShadowCaster_t* shadow_AllocCaster(WorldOb_t* ob, const char* textureName, float scaleU, float scaleV,
                                   float offsetU, float offsetV)
{
    (void)ob, (void)scaleU, (void)scaleV, (void)offsetU, (void)offsetV;
    placeholder_Trace("shadow_AllocCaster(%s)", textureName);
    return nullptr;
}

void shadow_DeallocCaster(ShadowCaster_t* caster)
{
    (void)caster;
    placeholder_Trace("shadow_DeallocCaster");
}
