// Stand-in for the game's collision objects: the system collision module gets an empty handler matrix, a
// naming that knows no id and a terrain handler that answers with the engine's default response, so that
// every contact meets the engine's impulse responses until the game's own handlers exist.
#include "gamecore/track/gamecoll_placeholder.h"

#include "vornt/base/trace_placeholder.h"

// PLACEHOLDER: the game's matrix of object, racer and power-up handlers; every cell empty meanwhile.
WorldCollObjectToObjectHandler_t aGameCollHandler[GAMECOLL_NUM_KINDS * GAMECOLL_NUM_KINDS];

// PLACEHOLDER: reports its call; ready.
int gamecoll_ModuleInit(void)
{
    return placeholder_Trace("gamecoll_ModuleInit");
}

// PLACEHOLDER: reports its call, then starts both collision systems afresh as the real module does.
void gamecoll_Reset(void)
{
    placeholder_Trace("gamecoll_Reset");
    worldcoll_ResetSystem();
    syscoll_ResetSystem();
}

// PLACEHOLDER: reports its call, then hooks the stand-in handlers below as the real module hooks its own.
void gamecoll_HookCollisionHandlers(void)
{
    placeholder_Trace("gamecoll_HookCollisionHandlers");
    syscoll_HookCollisionHandlers(gamecoll_WorldCollObjectToTerrainHandler);
    syscoll_SetMappingFunctions(gamecoll_MapObjectIdToName, GAMECOLL_NUM_IDS, aGameCollHandler,
                                GAMECOLL_NUM_KINDS);
}

// PLACEHOLDER: no id has a name yet.
const char* gamecoll_MapObjectIdToName(int16_t id)
{
    (void)id;
    return "UNKNOWN";
}

// PLACEHOLDER: the engine's default terrain response.
int gamecoll_WorldCollObjectToTerrainHandler(WorldColl_t* wc, Vec3_t* point, Vec3_t* push, Vec3_t* normal,
                                             int surfaceType)
{
    return syscoll_WorldCollObjectToTerrainHandler(wc, point, push, normal, surfaceType);
}

// PLACEHOLDER: succeeds (unless the trace hook says otherwise) without a record of its own, so that colliding
// objects still stand in the world; they collide with nothing meanwhile. The call is reported with the
// instance's type.
SysColl_t* gamecoll_BuildCollisionObjectFromInstance(WorldOb_t* ob, WorldInstance_t* instance, int pooled)
{
    static SysColl_t s_standIn;
    (void)ob, (void)pooled;
    return placeholder_Trace("gamecoll_BuildCollisionObjectFromInstance(%u)", (unsigned)instance->id)
               ? &s_standIn
               : nullptr;
}
