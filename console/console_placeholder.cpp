// Stand-ins for the console services not built yet. Each later module deletes its own stubs here.
#include "console/console_placeholder.h"

#include "vornt/trace_placeholder.h"

#include "platform/clock/clock.h"

#include <cstdarg>
#include <cstdio>

// PLACEHOLDER: the processor check replaces this; it reports the simulated processor's counter rate.
int hardware_caps_driver_QueryHardwareCaps(HardwareCaps_t* pCaps)
{
    pCaps->bValid = 1;
    pCaps->nFamily = 6;
    pCaps->nReserved = 1;
    pCaps->nClock = (unsigned)PLAT_TIMESTAMP_HZ;
    pCaps->fSecsPerClock = 1.0f / (float)PLAT_TIMESTAMP_HZ;
    return 1;
}

// PLACEHOLDER: the start-up module's empty print replaces this; until then tests can read its messages.
void _printfEmpty(const char* format, ...)
{
    char text[256];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    placeholder_Trace("_printfEmpty: %s", text);
}
