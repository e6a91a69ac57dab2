// The modules' debug print: nowhere, as on the board, unless a watcher takes the text.
#include "vornt/base/dbgprint.h"

#include <cstdarg>
#include <cstdio>

void (*Dbgprint_pfnWatch)(const char* text);

void dbgprint_Printf(const char* format, ...)
{
    if (!Dbgprint_pfnWatch)
        return;
    char text[256];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    Dbgprint_pfnWatch(text);
}
