// The empty debug print: the cabinet has no place to show module chatter, so it goes nowhere.
#include "vornt/base/dbgprint.h"

#include <cstdarg>
#include <cstdio>

void (*Dbgprint_pfnWatch)(const char* text);

void _printfEmpty(const char* format, ...)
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
