// The game block: one zero-filled block reserved from the C library's heap early at start-up.
#pragma once

#include <cstddef>

#define MALLOC_GAMEBLOCK_SIZE 0x3500000u // 55,574,528 bytes

// The game block, null until malloc_ReserveGameBlock has run.
extern void* malloc_preInitHeapPointer;
// The heap allocation behind the reservation; it returns zero-filled memory (calloc). Tests replace it to
// make it fail.
extern void* (*Malloc_pfnHeapAlloc)(size_t size);

// Reserves the zero-filled game block on the first call; later calls return the same block.
// When the heap cannot give it, "Main Malloc Failed!" goes to the debug output and the cabinet stops.
void* malloc_ReserveGameBlock(void);
