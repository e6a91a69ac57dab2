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

// PLACEHOLDER: the mesh, graphics-utility, light, world, world-object, waterfall, collision, fog,
// plant, particle, trigger, skid-mark and spark modules replace these initialisers; each stand-in reports its
// call and starts when the trace hook lets it.
// The mesh module takes the loader's mesh fix-up here; mesh drawing's start, when built, keeps doing so.
int mesh3d_ModuleInit(void)
{
    Obsys_Hooks.pfnFixupMesh = mesh3d_FixupLoadedMesh;
    return placeholder_Trace("mesh3d_ModuleInit");
}

int gutil_ModuleInit(void)
{
    return placeholder_Trace("gutil_ModuleInit");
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

int fog_ModuleInit(void)
{
    return placeholder_Trace("fog_ModuleInit");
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

// PLACEHOLDER: mesh lighting replaces this.
void mesh3d_SetAmbientLight(float red, float green, float blue, float intensity)
{
    placeholder_Trace("mesh3d_SetAmbientLight(%g,%g,%g,%g)", (double)red, (double)green, (double)blue,
                      (double)intensity);
}

// PLACEHOLDER: graphics utilities, scissor and viewport replace these.
int Viewport_hres = 512;
int Viewport_vres = 400;

static int Gutil_nZbufferState = 1;

int gutil_ZbufferSetState(int state)
{
    placeholder_Trace("gutil_ZbufferSetState(%d)", state);
    int previous = Gutil_nZbufferState;
    Gutil_nZbufferState = state;
    return previous;
}

void gutil_DrawSolidBox(float x0, float x1, float y0, float y1)
{
    placeholder_Trace("gutil_DrawSolidBox(%g,%g,%g,%g)", (double)x0, (double)x1, (double)y0, (double)y1);
}

void scissor_SetToViewport(void)
{
    placeholder_Trace("scissor_SetToViewport");
}
