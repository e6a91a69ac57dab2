// The trigger module: state the engine's module table clears at every start; nothing else uses it.
#include "vornt/engine3d/trigger.h"

#include <cstddef>

static int Trigger_bInitialised;
static unsigned Trigger_nMemSize;
static int Trigger_nCount;
static void* Trigger_pArray;

int trigger_ModuleInit(void)
{
    Trigger_bInitialised = 0;
    Trigger_nMemSize = 0;
    Trigger_nCount = 0;
    Trigger_pArray = NULL;
    return 1;
}
