// Stand-ins for the engine modules not built yet. Each later module deletes its own stubs here.
#include "vornt/engine_placeholder.h"

#include "vornt/trace_placeholder.h"

// PLACEHOLDER: the engine's frame counting replaces these (same arithmetic).
unsigned Gameloop_nFrameCounter;
float Gameloop_fFrameCounter;
int Gameloop_bOddFrame;
unsigned Gameloop_nDeltaFrames;
float Gameloop_fDeltaFrames;
int Gameloop_nMissedFrames;
unsigned Gameloop_nTargetFieldsPerFrame;
float Gameloop_fTargetFieldsPerFrame;
float Gameloop_fTargetFrameTime;
float Gameloop_fTargetFPS;
int Gameloop_nApproxTargetFPS;

void glcount_SetTargetFrameRate(unsigned fieldsPerFrame)
{
    Gameloop_nTargetFieldsPerFrame = fieldsPerFrame;
    Gameloop_fTargetFieldsPerFrame = (float)fieldsPerFrame;
    Gameloop_fTargetFrameTime = (float)fieldsPerFrame * 0.016666668f;
    Gameloop_fTargetFPS = 1.0f / Gameloop_fTargetFrameTime;
    Gameloop_nApproxTargetFPS = (int)Gameloop_fTargetFPS;
}

void glcount_Reset(void)
{
    Gameloop_nFrameCounter = 1;
    Gameloop_fFrameCounter = 1.0f;
    Gameloop_bOddFrame = 1;
    Gameloop_nDeltaFrames = 0;
    Gameloop_fDeltaFrames = 0.0f;
    Gameloop_nMissedFrames = 0;
}

void glcount_Advance(unsigned n, int missed)
{
    float old = Gameloop_fFrameCounter;
    Gameloop_nFrameCounter += n;
    Gameloop_bOddFrame = Gameloop_nFrameCounter & 1;
    Gameloop_fFrameCounter = (float)Gameloop_nFrameCounter;
    Gameloop_nDeltaFrames = n;
    Gameloop_nMissedFrames = missed;
    Gameloop_fDeltaFrames = Gameloop_fFrameCounter - old;
    placeholder_Trace("glcount_Advance(%u,%d)", n, missed);
}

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

// PLACEHOLDER: rigid-body motion and mesh lighting replace these.
void motion_SetMinVelocity(float v)
{
    placeholder_Trace("motion_SetMinVelocity(%.4f)", (double)v);
}

void mesh3d_SetAmbientLight(float red, float green, float blue, float intensity)
{
    placeholder_Trace("mesh3d_SetAmbientLight(%g,%g,%g,%g)", (double)red, (double)green, (double)blue,
                      (double)intensity);
}

// PLACEHOLDER: texture memory replaces these.
void tmem_Init(void)
{
    placeholder_Trace("tmem_Init");
}

void tmem_InvalidateCacheState(void)
{
    placeholder_Trace("tmem_InvalidateCacheState");
}

// PLACEHOLDER: materials, graphics utilities, scissor and viewport replace these.
int Viewport_hres = 512;
int Viewport_vres = 400;

MaterialState_t* material_PushState(void)
{
    placeholder_Trace("material_PushState");
    return nullptr;
}

MaterialState_t* material_PopState(int levels)
{
    placeholder_Trace("material_PopState(%d)", levels);
    return nullptr;
}

void material_Defaults(void)
{
    placeholder_Trace("material_Defaults");
}

void material_ColorCombine(int function, int factor, int local, int other, int invert)
{
    placeholder_Trace("material_ColorCombine(%d,%d,%d,%d,%d)", function, factor, local, other, invert);
}

void material_AlphaCombine(int function, int factor, int local, int other, int invert)
{
    placeholder_Trace("material_AlphaCombine(%d,%d,%d,%d,%d)", function, factor, local, other, invert);
}

void material_AlphaBlendFunction(int src, int dst)
{
    placeholder_Trace("material_AlphaBlendFunction(%d,%d)", src, dst);
}

void material_ConstantColorValue(uint32_t argb)
{
    placeholder_Trace("material_ConstantColorValue(%08X)", argb);
}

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
