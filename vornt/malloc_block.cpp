// The game block: reserved once through the C library's heap, never freed.
#include "vornt/malloc_block.h"

#include "platform/sys/sys.h"

#include <cstdlib>
#include <cstring>

void* malloc_preInitHeapPointer = NULL;
void* (*Malloc_pfnHeapAlloc)(size_t size) = malloc;

void* malloc_ReserveGameBlock(void)
{
    if (malloc_preInitHeapPointer)
        return malloc_preInitHeapPointer;
    void* block = Malloc_pfnHeapAlloc(MALLOC_GAMEBLOCK_SIZE);
    if (!block)
        plat_Halt("Main Malloc Failed!"); // prints the reason to the debug output
    memset(block, 0, MALLOC_GAMEBLOCK_SIZE);
    malloc_preInitHeapPointer = block;
    return block;
}
