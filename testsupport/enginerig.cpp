// The engine's drawing modules started on a fresh software 3D board.
#include "testsupport/enginerig.h"

#include "platform/sys/lowmem.h"
#include "platform/glide/glidesim.h"
#include "vornt/engine3d/fog.h"
#include "vornt/base/gameheap.h"
#include "vornt/engine3d/gutil.h"
#include "vornt/engine3d/init3dfx.h"
#include "vornt/engine3d/light.h"
#include "vornt/engine3d/mesh3d.h"
#include "vornt/engine3d/plantsys.h"
#include "vornt/base/obsys.h"
#include "vornt/base/r2file.h"
#include "vornt/engine3d/tmem.h"
#include "vornt/base/xfm.h"

bool enginerig_Start(LowVector<unsigned char>& arena)
{
    gameheap_ModuleInit(arena.data(), (unsigned)arena.size(), 0);
    obsys_ModuleInit();
    r2file_ModuleInit();
    glidesim_Reset();
    init3dfx_ModuleInit();
    if (init3dfx_Init(1, nullptr, 0) != 0)
        return false;
    tmem_ModuleInit();
    tmem_Init();
    xfm_ModuleInit();
    gutil_ModuleInit();
    fog_ModuleInit();
    mesh3d_ModuleInit();
    light_ModuleInit();
    plantsys_ModuleInit();
    return true;
}
