// The game block: one zero-filled block of low memory reserved early at start-up.
#pragma once

#include <cstddef>

#define MALLOC_GAMEBLOCK_SIZE 0x3500000u // 55,574,528 bytes

// The game block, null until malloc_ReserveGameBlock has run.
extern void* malloc_preInitHeapPointer;
// The allocation behind the reservation; it returns zero-filled low memory (lowmem_Alloc). Tests replace it
// to make it fail.
extern void* (*Malloc_pfnHeapAlloc)(size_t size);

// Reserves the zero-filled game block on the first call; later calls return the same block.
// When there is no room for it, "Main Malloc Failed!" goes to the debug output and the cabinet stops.
void* malloc_ReserveGameBlock(void);
