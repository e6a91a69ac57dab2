// Call log of the stand-ins for modules not built yet.
#include "vornt/base/trace_placeholder.h"

#include <cstdarg>
#include <cstdio>

// PLACEHOLDER: goes once every module a stand-in replaces is built.
PlaceholderTraceHook_t Placeholder_pTraceHook;

int placeholder_Trace(const char* format, ...)
{
    if (!Placeholder_pTraceHook)
        return 1;
    char text[256];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return Placeholder_pTraceHook(text);
}
