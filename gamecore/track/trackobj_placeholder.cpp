// Stand-ins for the track objects not built yet; each module that is built deletes its own stubs here.
#include "gamecore/track/trackobj_placeholder.h"

#include "vornt/base/trace_placeholder.h"
#include "vornt/engine3d/mesh3d.h"

// PLACEHOLDER: each module's own init and reset replace these rows; a stub reports the call.

int destruct_ModuleInit(void)
{
    return placeholder_Trace("destruct_ModuleInit");
}

void destruct_Reset(void)
{
    placeholder_Trace("destruct_Reset");
}

// PLACEHOLDER: what the track attach calls; each reports its call and loads nothing.
int destruct_TrackInit(char letter)
{
    return placeholder_Trace("destruct_TrackInit(%c)", letter);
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
_PLACEHOLDER_INIT(destruct_Init)
_PLACEHOLDER_WORK(destruct_Work)
_PLACEHOLDER_DRAW(destruct_Draw)
_PLACEHOLDER_CONVERSIONS(destruct_instToImmdFunc, destruct_ImmdToDynamic, destruct_DynamicToImmd)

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
