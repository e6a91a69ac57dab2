// Pointer stacks: a fixed set of blocks handed out by popping and given back by pushing.
#include "gamecore/track/pstack.h"

#include "vornt/base/sysmem.h"

#include <cstddef>

#define PSTACK_MAX_COUNT 32767 // the capacity and top index are 16-bit

int pstack_Init(PStack_t* stack, int stride, int count, void* base)
{
    stack->nCapacity = 0;
    stack->nTop = -1;
    stack->ppEntries = NULL;
    // A count that the 16-bit capacity cannot hold would wrap it; none at all has nothing to hand out.
    if (count < 1 || count > PSTACK_MAX_COUNT)
        return 0;
    ref32_t<void>* entries = (ref32_t<void>*)sysmem_fSafeAlloc((unsigned)count * sizeof(ref32_t<void>));
    if (!entries)
        return 0;
    stack->ppEntries = entries;
    stack->nCapacity = (int16_t)count;
    for (int i = 0; i < count; i++)
        pstack_Push(stack, (char*)base + (ptrdiff_t)i * stride);
    return 1;
}

int pstack_Push(PStack_t* stack, void* pointer)
{
    if (stack->nTop + 1 >= stack->nCapacity)
        return 0;
    stack->ppEntries[++stack->nTop] = pointer;
    return 1;
}

void* pstack_Pop(PStack_t* stack)
{
    if (stack->nTop < 0)
        return NULL;
    return stack->ppEntries[stack->nTop--];
}
