// Stand-in for the game's collision objects: the system collision module gets an empty handler matrix, a
// naming that knows no id and a terrain handler that answers with the engine's default response, so that
// every contact meets the engine's impulse responses until the game's own handlers exist.
#include "gamecore/track/gamecoll_placeholder.h"

#include "gamecore/framework/racer.h"
#include "gamecore/physics/physics.h"
#include "vornt/base/sysmem.h"
#include "vornt/base/trace_placeholder.h"
#include "vornt/engine3d/mesh3d.h"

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

// PLACEHOLDER: succeeds without a record of its own, as the instances' records do; the call is reported with
// the id.
SysColl_t* gamecoll_BuildCollisionObjectFromId(int id, WorldOb_t* ob, int pooled)
{
    static SysColl_t s_idStandIn;
    (void)ob, (void)pooled;
    return placeholder_Trace("gamecoll_BuildCollisionObjectFromId(%d)", id) ? &s_idStandIn : nullptr;
}

// The class records of the trucks: human-driven (id 19, kind 2) and computer-driven (id 20, kind 3).
static const CollClass_t _aRacerClass[2] = {
    {0x1, 19, 2, 255, 5, 0, 0.85f, 0.1f, 0.2f},
    {0x1, 20, 3, 255, 4, 0, 0.85f, 0.1f, 0.2f},
};

SysColl_t* gamecoll_BuildCollisionObjectFromRacer(Racer_t* racer)
{
    void* mark = sysmem_StartFrame();
    PhysicsCar_t* car = racer->pCar;
    WorldOb_t* ob = racer->pWorldOb;
    car->pWorldColl = nullptr;
    SysColl_t* rec = syscoll_Alloc(0);
    if (!rec)
        return nullptr;
    car->pWorldColl = rec;
    const CollClass_t* cls =
        &_aRacerClass[(racer->nFlags & (RACER_FLAG_HUMAN | RACER_FLAG_HUMAN_LIKE)) ? 0 : 1];
    // The model's spheres and one per tire, moved out toward the tire's outer face.
    CollSphereList_t* own = ob->pMesh ? ob->pMesh->pCollSphereList : nullptr;
    uint32_t n = own ? own->nCollSphereArrayCount : 0;
    CollSphereList_t* list = own;
    CollSphereList_t* grown = (CollSphereList_t*)sysmem_fSafeAlloc(sizeof(CollSphereList_t));
    CollSphere_t* spheres =
        grown ? (CollSphere_t*)sysmem_fSafeAlloc((n + PHYSICS_NUM_TIRES) * sizeof(CollSphere_t)) : nullptr;
    if (spheres)
    {
        for (uint32_t i = 0; i < n; i++)
            spheres[i] = own->pCollSphereArray[i];
        for (int t = 0; t < PHYSICS_NUM_TIRES; t++)
        {
            const PhysicsTire_t* tire = &car->aTire[t];
            CollSphere_t* s = &spheres[n + t];
            float d = tire->fRadius * 0.75f - tire->fWidth * 0.5f;
            d = d > 0.0f ? d : 0.0f;
            s->nFlags = 0;
            s->nId = 0;
            s->fRadius = tire->fRadius;
            s->Center = tire->ModelPos_MS;
            s->Center.p[0] += (tire->nFlags & TIRE_FLAG_MINUS_X) ? d : -d;
        }
        grown->nCollSphereArrayCount = n + PHYSICS_NUM_TIRES;
        grown->pCollSphereArray = spheres;
        list = grown;
    }
    if (!syscoll_BuildCollisionObject(rec, cls, nullptr, nullptr, ob, list, nullptr))
    {
        car->pWorldColl = nullptr;
        sysmem_fReleaseFrame(mark);
        return nullptr;
    }
    car->pWorldColl = rec;
    rec->pUser = racer;
    return rec;
}
