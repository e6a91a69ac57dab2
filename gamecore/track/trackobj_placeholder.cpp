// Stand-ins for the track objects not built yet; each module that is built deletes its own stubs here.
#include "gamecore/track/trackobj_placeholder.h"

#include "vornt/base/trace_placeholder.h"
#include "vornt/engine3d/mesh3d.h"

// PLACEHOLDER: each module's own init and reset replace these rows; a stub reports the call.

int cardanim_CardInit(void)
{
    return placeholder_Trace("cardanim_CardInit");
}

int destruct_ModuleInit(void)
{
    return placeholder_Trace("destruct_ModuleInit");
}

int genanim_ModuleInit(void)
{
    return placeholder_Trace("genanim_ModuleInit");
}

int strobe_ModuleInit(void)
{
    return placeholder_Trace("strobe_ModuleInit");
}

void destruct_Reset(void)
{
    placeholder_Trace("destruct_Reset");
}

void strobe_Reset(void)
{
    placeholder_Trace("strobe_Reset");
}

void genanim_Reset(void)
{
    placeholder_Trace("genanim_Reset");
}

// PLACEHOLDER: the track animations replace this; it reports the tripwire's id.
int genanim_TW_EntryPoint(WorldOb_t* ob, WorldTripWire_t* tripwire)
{
    (void)ob;
    return placeholder_Trace("genanim_TW_EntryPoint(%u)", (unsigned)tripwire->id);
}

// PLACEHOLDER: what the track attach calls; each reports its call and loads nothing.
int destruct_TrackInit(char letter)
{
    return placeholder_Trace("destruct_TrackInit(%c)", letter);
}

void cardanim_AllocBaseAnims(void)
{
    placeholder_Trace("cardanim_AllocBaseAnims");
}

int plant_Init(void* plantList)
{
    return plantList ? placeholder_Trace("plant_Init") : 0;
}

// PLACEHOLDER: the object types of placed objects. Until each type's module exists its objects are plain
// scenery: the set-up reports its call and does nothing more, work does nothing, drawing draws the mesh as
// the engine draws an object without a draw function, and the activation conversions are the engine's
// standard ones.
// Until its module exists an object of this type is plain scenery: drawn as the engine draws an object
// without a draw function.
static void _DrawPlain(WorldOb_t* ob)
{
    if (ob->pMesh)
        mesh3d_DrawWithLod(ob->pMesh, MESH3D_ALL_PLANES, 1, (int)(ob->nFlags & WORLDOB_FLAG_LOD_RECEIVER));
}

#define _PLACEHOLDER_INIT(name)                                                                              \
    void name(WorldOb_t* ob, WorldInstance_t* instance)                                                      \
    {                                                                                                        \
        (void)ob, (void)instance;                                                                            \
        placeholder_Trace(#name);                                                                            \
    }
#define _PLACEHOLDER_WORK(name)                                                                              \
    void name(WorldOb_t* ob)                                                                                 \
    {                                                                                                        \
        (void)ob;                                                                                            \
    }
#define _PLACEHOLDER_DRAW(name)                                                                              \
    void name(WorldOb_t* ob)                                                                                 \
    {                                                                                                        \
        _DrawPlain(ob);                                                                                      \
    }
#define _PLACEHOLDER_CONVERSIONS(toImmd, toDynamic, backToImmd)                                              \
    ActsysImmd_t* toImmd(WorldInstance_t* instance)                                                          \
    {                                                                                                        \
        placeholder_Trace(#toImmd);                                                                          \
        return actsys_instToImmdFunc(instance);                                                              \
    }                                                                                                        \
    ActsysDynamic_t* toDynamic(ActsysImmd_t* immediate)                                                      \
    {                                                                                                        \
        return actsys_immdToDWOBFunc(immediate);                                                             \
    }                                                                                                        \
    ActsysImmd_t* backToImmd(ActsysDynamic_t* dynamic)                                                       \
    {                                                                                                        \
        return actsys_dwobToImmdFunc(dynamic);                                                               \
    }

_PLACEHOLDER_INIT(kinai_alloc_ai_instance)
_PLACEHOLDER_INIT(cardanim_AllocInstance)
_PLACEHOLDER_INIT(obstruct_Init)
_PLACEHOLDER_INIT(strobe_Init)
_PLACEHOLDER_INIT(destruct_Init)
_PLACEHOLDER_INIT(genanim_Init)
_PLACEHOLDER_WORK(obstruct_Work)
_PLACEHOLDER_WORK(strobe_Work)
_PLACEHOLDER_WORK(destruct_Work)
_PLACEHOLDER_DRAW(cardanim_Draw)
_PLACEHOLDER_DRAW(strobe_Draw)
_PLACEHOLDER_DRAW(destruct_Draw)
_PLACEHOLDER_DRAW(genanim_Draw)
_PLACEHOLDER_CONVERSIONS(destruct_instToImmdFunc, destruct_ImmdToDynamic, destruct_DynamicToImmd)
_PLACEHOLDER_CONVERSIONS(genanim_instToImmdFunc, genanim_ImmdToDynamic, genanim_DynamicToImmd)

// The kinematic type's conversions between the immediate record and the live object.
ActsysDynamic_t* kinai_AllocDynamicFromImmd(ActsysImmd_t* immediate)
{
    return actsys_immdToDWOBFunc(immediate);
}

ActsysImmd_t* kinai_AllocImmdFromDynamic(ActsysDynamic_t* dynamic)
{
    return actsys_dwobToImmdFunc(dynamic);
}

#undef _PLACEHOLDER_INIT
#undef _PLACEHOLDER_WORK
#undef _PLACEHOLDER_DRAW
#undef _PLACEHOLDER_CONVERSIONS

// PLACEHOLDER: the frame-animated objects replace these; no object is found meanwhile, so the weather hooks
// no tree, and the setters answer 0.
GenAnimInfo_t* genanim_FindGACookie(int id)
{
    (void)id;
    return NULL;
}

void* genanim_GetGAUserData(GenAnimInfo_t* anim)
{
    (void)anim;
    return NULL;
}

int genanim_SetGAUserData(GenAnimInfo_t* anim, void* data)
{
    (void)anim, (void)data;
    return 0;
}

int genanim_SetDrawCB(GenAnimInfo_t* anim, GenAnimDrawCB_t fn)
{
    (void)anim, (void)fn;
    return 0;
}

int genanim_SetDrawFlag(GenAnimInfo_t* anim, int flag)
{
    (void)anim, (void)flag;
    return 0;
}

int genanim_SetFrameRate(GenAnimInfo_t* anim, float rate)
{
    (void)anim, (void)rate;
    return 0;
}

int genanim_SetFrameRange(GenAnimInfo_t* anim, float first, float last)
{
    (void)anim, (void)first, (void)last;
    return 0;
}

int genanim_SetFrame(GenAnimInfo_t* anim, float frame)
{
    (void)anim, (void)frame;
    return 0;
}
