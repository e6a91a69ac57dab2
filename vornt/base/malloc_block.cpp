// The game block: reserved once through the C library's heap, never freed.
#include "vornt/base/malloc_block.h"

#include "platform/sys/sys.h"

#include <cstdlib>

void* malloc_preInitHeapPointer = NULL;

// calloc hands out fresh zero pages without touching them: the start-up pays for no fill of 55 MB.
static void* _HeapAllocZeroed(size_t size)
{
    return calloc(1, size);
}

void* (*Malloc_pfnHeapAlloc)(size_t size) = _HeapAllocZeroed;

void* malloc_ReserveGameBlock(void)
{
    if (malloc_preInitHeapPointer)
        return malloc_preInitHeapPointer;
    void* block = Malloc_pfnHeapAlloc(MALLOC_GAMEBLOCK_SIZE);
    if (!block)
        plat_Halt("Main Malloc Failed!"); // prints the reason to the debug output
    malloc_preInitHeapPointer = block;
    return block;
}
