// Stand-ins for the engine modules not built yet. Each later module deletes its own stubs here.
#include "vornt/engine_placeholder.h"

#include "vornt/mesh3d.h"
#include "vornt/obsys.h"
#include "vornt/trace_placeholder.h"

// PLACEHOLDER: activation, lights, meshes, world objects, shadows and particles replace these.
void actsys_PerFrameStart(void)
{
    placeholder_Trace("actsys_PerFrameStart");
}

void light_ResetVertexHeap(void)
{
    placeholder_Trace("light_ResetVertexHeap");
}

void mesh3d_BeginXLucent(void)
{
    placeholder_Trace("mesh3d_BeginXLucent");
}

void light_GenerateMotifs(void)
{
    placeholder_Trace("light_GenerateMotifs");
}

void worldob_CallAllWorkFcns(int ticks)
{
    placeholder_Trace("worldob_CallAllWorkFcns(%d)", ticks);
}

void shadow_PerFrameStart(void)
{
    placeholder_Trace("shadow_PerFrameStart");
}

void mesh3d_EndXLucent(void)
{
    placeholder_Trace("mesh3d_EndXLucent");
}

void particle_FreeVertices(void)
{
    placeholder_Trace("particle_FreeVertices");
}

// PLACEHOLDER: the mesh, light, world, world-object, waterfall, collision, plant, particle, trigger,
// skid-mark and spark modules replace these initialisers; each stand-in reports its call and starts when the
// trace hook lets it.
// The mesh module takes the loader's mesh fix-up and sets its lighting defaults here; mesh drawing's start,
// when built, keeps doing both and adds its caches.
int mesh3d_ModuleInit(void)
{
    Obsys_Hooks.pfnFixupMesh = mesh3d_FixupLoadedMesh;
    mesh3d_ClearLightList();
    mesh3d_SetSpotAttenuationFactor(5.0f);
    mesh3d_SetWhiteSat(0.0f);
    mesh3d_SetAmbientLight(1.0f, 1.0f, 1.0f, 1.0f);
    mesh3d_SetAmbientLight2(0.0f, 0.0f, 0.0f, 0.0f);
    mesh3d_SetAmbientEffects(1.0f);
    return placeholder_Trace("mesh3d_ModuleInit");
}

int light_ModuleInit(void)
{
    return placeholder_Trace("light_ModuleInit");
}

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

// PLACEHOLDER: the light motifs replace this: motif 1 is the colour given, every animated motif is dark.
void light_GetMotifColor(RGBf_t* out, int motif, float scale, const RGBf_t* colour)
{
    if (motif == 1)
        material_SetRGBf(out, colour->r * scale, colour->g * scale, colour->b * scale);
    else
        material_SetRGBf(out, 0.0f, 0.0f, 0.0f);
}
