// Pointer stacks: free lists of a fixed set of equal-sized blocks, filled once with every block's address.
#pragma once

#include "platform/sys/ref32.h"

#include <cstdint>

// A caller-owned stack of block addresses; the entries live in system memory, a 32-bit word each as on the
// cabinet, so that a stack takes the same room in every build.
typedef struct PStack_s
{
    int16_t nCapacity;
    int16_t nTop; // index of the top entry; -1 when empty
    ref32_t<void>* ppEntries;
} PStack_t;

// Takes an array of count entries from system memory and pushes base, base + stride, ... (count blocks);
// 1, or 0 (the stack left empty) when count is not 1..32767 or the array cannot be had.
int pstack_Init(PStack_t* stack, int stride, int count, void* base);
// Pushes the pointer; 1, or 0 when the stack is full (it is then left as it was).
int pstack_Push(PStack_t* stack, void* pointer);
// The top pointer, taken off; null when the stack is empty.
void* pstack_Pop(PStack_t* stack);
