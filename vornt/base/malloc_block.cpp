// The game block: reserved once in low memory, never freed.
#include "vornt/base/malloc_block.h"

#include "platform/sys/lowmem.h"
#include "platform/sys/sys.h"

#include <cstdlib>

void* malloc_preInitHeapPointer = NULL;

// Records in the block point at each other with 32-bit words, so it lies low; the kernel hands out fresh zero
// pages without touching them, so the start-up pays for no fill of 55 MB.
static void* _HeapAllocZeroed(size_t size)
{
    return lowmem_Alloc(size);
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
