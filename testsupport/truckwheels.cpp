// The wheel data of a truck animation object by name, over a model of the standard groups.
#include "testsupport/truckwheels.h"

#include "gamecore/track/tranim.h"
#include "vornt/base/obsys.h"
#include "vornt/base/r2file.h"
#include "vornt/base/sysmem.h"
#include "vornt/engine3d/mesh3d.h"

#include <cstring>

// Gets the wheel data by parsing the animation object against a mesh that has group ids but no
// geometry. A null name, a wrong length or an unknown object returns 0 before anything is loaded.
// Each wheel must then accept a neutral pose before the data is written to out, so out stays
// untouched on failure. Both memory frames are released on success and failure alike, in the
// reverse of the order they were opened.
int truckwheels_Load(const char* name, TruckWheelInfo_t* out)
{
    if (!name || strlen(name) != R2FILE_NAME_LEN || !obsys_ObjectExists(name))
        return 0;
    static const uint16_t kIds[] = {
        0, 100, 200, 300, TRANIM_FRONT_AXLE_ID, TRANIM_REAR_AXLE_ID, TRANIM_BODY_ID};
    Mesh3dGrpDef_t groups[sizeof kIds / sizeof kIds[0]] = {};
    for (size_t i = 0; i < sizeof kIds / sizeof kIds[0]; i++)
        groups[i].nID = kIds[i];
    Mesh3d_t mesh = {};
    mesh.nGrpCount = sizeof kIds / sizeof kIds[0];
    mesh.pGrp = groups;
    const unsigned objects = obsys_StartFrame();
    void* system = sysmem_StartFrame();
    void* data = obsys_Load(name);
    TruckAnim_t* anim = data ? tranim_ParseLevel(data, obsys_GetObjectSize(name), &mesh, 'P') : nullptr;
    int ok = anim != nullptr;
    for (int w = 0; ok && w < TRANIM_NUM_WHEELS; w++)
        ok = tranim_SetWheelInfo(anim, w, 0.0f, 0, 0, &mesh, nullptr, nullptr) == 0;
    if (ok)
        tranim_SetPhysicsInfo(anim, out, &mesh);
    sysmem_fReleaseFrame(system);
    obsys_ReleaseFrame(objects);
    return ok;
}
