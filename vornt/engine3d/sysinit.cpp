// Starts the engine for one game run, module by module in a fixed order.
//
// The engine start for one game run: the arena, the archive reader, the synchronised random generator and
// the engine's module table, walked in its fixed order.
#include "vornt/engine3d/sysinit.h"

#include "platform/win32/win32.h"

#include "vornt/engine3d/trigger.h"
#include "vornt/engine3d/actsys.h"
#include "vornt/engine3d/collide.h"
#include "vornt/engine3d/fog.h"
#include "vornt/engine3d/gutil.h"
#include "vornt/engine3d/light.h"
#include "vornt/engine3d/mesh3d.h"
#include "vornt/engine3d/motion.h"
#include "vornt/engine3d/particle.h"
#include "vornt/engine3d/skid.h"
#include "vornt/engine3d/spark.h"
#include "vornt/engine3d/syscoll.h"
#include "vornt/engine3d/worldob.h"
#include "vornt/engine3d/worldcoll.h"
#include "vornt/engine3d/plantsys.h"
#include "vornt/engine3d/waterfall.h"
#include "vornt/engine3d/world.h"
#include "vornt/base/gameheap.h"
#include "vornt/engine3d/material.h"
#include "vornt/base/obsys.h"
#include "vornt/base/r2file.h"
#include "vornt/sound/sample.h"
#include "vornt/sound/sound.h"
#include "vornt/sound/stream.h"
#include "vornt/engine3d/sysinit_table.h"
#include "vornt/engine3d/tmem.h"
#include "vornt/base/xfile.h"
#include "vornt/base/xfm.h"
#include "vornt/base/xmath.h"

#include <cstddef>

#define SYSINIT_SYNC_SEED 0x46295713u

// clang-format off
SysinitModuleInit_t sysinit_ModuleInitTable[SYSINIT_NUM_MODULES + 1] = {
    obsys_ModuleInit,
    tmem_ModuleInit,
    material_ModuleInit,
    xmath_ModuleInit,
    xfm_ModuleInit,
    mesh3d_ModuleInit,
    gutil_ModuleInit,
    light_ModuleInit,
    xfile_ModuleInit,
    world_ModuleInit,
    worldob_ModuleInit,
    worldlt_ModuleInit,
    waterfall_ModuleInit,
    motion_ModuleInit,
    collide_ModuleInit,
    fog_ModuleInit,
    plantsys_ModuleInit,
    worldcoll_ModuleInit,
    syscoll_ModuleInit,
    particle_ModuleInit,
    trigger_ModuleInit,
    skid_ModuleInit,
    spark_ModuleInit,
    sample_ModuleInit,
    sound_ModuleInit,
    stream_ModuleInit,
    NULL,
};
// clang-format on

// The modules' names, in the table's order, for the line that says which one did not start.
// clang-format off
static const char* const sysinit_apszModuleNames[SYSINIT_NUM_MODULES] = {
    "obsys", "tmem", "material", "xmath", "xfm", "mesh3d", "gutil", "light", "xfile", "world", "worldob",
    "worldlt", "waterfall", "motion", "collide", "fog", "plantsys", "worldcoll", "syscoll", "particle",
    "trigger", "skid", "spark", "sample", "sound", "stream",
};
// clang-format on

// Set once the arena and the archive reader are up; the close undoes only a start that got that far.
static int Sysinit_bStarted;

int sysinit_ModuleInit(void* base, unsigned size)
{
    Sysinit_bStarted = 0;
    // A start that fails names its module in every build (the cabinet then stays down).
    if (!gameheap_ModuleInit(base, size, 0))
    {
        plat_DebugPrintf("sysinit: module gameheap did not start\n");
        return 0;
    }
    if (!r2file_ModuleInit())
    {
        plat_DebugPrintf("sysinit: module r2file did not start\n");
        return 0;
    }
    Sysinit_bStarted = 1;
    xmath_sync_Seed(SYSINIT_SYNC_SEED);
    for (int i = 0; sysinit_ModuleInitTable[i]; i++)
    {
        if (!sysinit_ModuleInitTable[i]())
        {
            plat_DebugPrintf("sysinit: module %s did not start\n",
                             i < SYSINIT_NUM_MODULES ? sysinit_apszModuleNames[i] : "?");
            sysinit_ModuleClose();
            return 0;
        }
    }
    return 1;
}

void sysinit_ModuleClose(void)
{
    if (Sysinit_bStarted)
    {
        r2file_ModuleClose();
        world_Deattach();
        stream_ModuleClose();
    }
    Sysinit_bStarted = 0;
}
