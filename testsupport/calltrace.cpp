// Call log of test doubles.
#include "testsupport/calltrace.h"

#include <cstdarg>
#include <cstdio>

// Formats a noted call, cut to 255 characters, and returns the installed hook's answer, or 1
// without a hook.
CalltraceHook_t Calltrace_pHook;

int calltrace_Note(const char* format, ...)
{
    if (!Calltrace_pHook)
        return 1;
    char text[256];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return Calltrace_pHook(text);
}
