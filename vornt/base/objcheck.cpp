// Checks of loaded archive objects: records inside the object, and refusals that name it.
#include "vornt/base/objcheck.h"

#include <cstdarg>
#include <cstdio>

int objcheck_Refuse(const ObjCheck_t* o, const char* format, ...)
{
    char what[160];
    va_list args;
    va_start(args, format);
    vsnprintf(what, sizeof what, format, args);
    va_end(args);
    o->pfnPrint(">>> %s %s: %s.\n", o->pszKind, o->pszName, what);
    return 0;
}

int objcheck_InObject(const ObjCheck_t* o, const void* p, uint32_t count, unsigned size)
{
    if (!p)
        return count == 0;
    uintptr_t at = (uintptr_t)p, base = (uintptr_t)o->pBase;
    if (at < base || at - base > o->nSize || (at & 3))
        return 0;
    return (uint64_t)count * size <= o->nSize - (at - base);
}
