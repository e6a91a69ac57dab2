// System memory: allocation from the system side of the game arena.
#include "vornt/base/sysmem.h"

#include "vornt/base/gameheap.h"

#include <cstring>

// Forwards size queries, frame marks and allocations to the game heap, naming its system side
// wherever a side is passed; the Safe variants take the same path as the plain ones.
unsigned sysmem_GetSize(void)
{
    return gameheap_GetSize();
}

void* sysmem_StartFrame(void)
{
    return gameheap_StartFrame(GAMEHEAP_SYSTEM);
}

void sysmem_fReleaseFrame(void* mark)
{
    gameheap_ReleaseFrame(mark, GAMEHEAP_SYSTEM);
}

void* sysmem_fAlloc(unsigned size)
{
    return gameheap_Alloc(size, GAMEHEAP_SYSTEM);
}

void* sysmem_fAllocAndZero(unsigned size)
{
    void* p = sysmem_fAlloc(size);
    // A failed allocation skips the clear and is returned as null.
    if (p)
        memset(p, 0, size);
    return p;
}

void* sysmem_fSafeAlloc(unsigned size)
{
    return sysmem_fAlloc(size);
}

void* sysmem_fSafeAllocAndZero(unsigned size)
{
    return sysmem_fAllocAndZero(size);
}
