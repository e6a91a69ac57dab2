// Stand-ins for the engine modules not built yet. Each later module deletes its own stubs here.
#include "vornt/engine3d/engine_placeholder.h"

#include "vornt/engine3d/mesh3d.h"
#include "vornt/base/obsys.h"
#include "vornt/base/trace_placeholder.h"

// PLACEHOLDER: the trigger module replaces this initialiser; the stand-in reports its call and starts when
// the trace hook lets it.
int trigger_ModuleInit(void)
{
    return placeholder_Trace("trigger_ModuleInit");
}
