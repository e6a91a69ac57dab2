// Checks of loaded archive objects: records that must lie inside the object, and refusals that name it.
#pragma once

#include <cstdint>

// The object under check: its data, size, name, what it is ("Mesh", "World") and where refusals print.
typedef struct ObjCheck_s
{
    const char* pBase;
    unsigned nSize;
    const char* pszName;
    const char* pszKind;
    void (*pfnPrint)(const char* format, ...);
} ObjCheck_t;

// Prints ">>> KIND NAME: what." and returns 0.
int objcheck_Refuse(const ObjCheck_t* o, const char* format, ...) __attribute__((format(printf, 2, 3)));
// 1 when count records of size bytes at p lie inside the object, word-aligned; NULL holds no records.
int objcheck_InObject(const ObjCheck_t* o, const void* p, uint32_t count, unsigned size);
