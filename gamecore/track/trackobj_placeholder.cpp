// Stand-ins for the track objects not built yet; each module that is built deletes its own stubs here.
#include "gamecore/track/trackobj_placeholder.h"

#include "vornt/base/trace_placeholder.h"
#include "vornt/engine3d/mesh3d.h"

// PLACEHOLDER: the kinematic figures' object type. Until kin_ai exists its instances are plain scenery: the
// set-up reports its call and does nothing more.
void kinai_alloc_ai_instance(WorldOb_t* ob, WorldInstance_t* instance)
{
    (void)ob, (void)instance;
    placeholder_Trace("kinai_alloc_ai_instance");
}

// The kinematic type's conversions between the immediate record and the live object.
ActsysDynamic_t* kinai_AllocDynamicFromImmd(ActsysImmd_t* immediate)
{
    return actsys_immdToDWOBFunc(immediate);
}

ActsysImmd_t* kinai_AllocImmdFromDynamic(ActsysDynamic_t* dynamic)
{
    return actsys_dwobToImmdFunc(dynamic);
}
