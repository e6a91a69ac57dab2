// Stand-in for the engine start until the engine's module table exists.
#include "vornt/sysinit.h"

// PLACEHOLDER: the engine start makes the block the arena and runs its 26 module initialisers.
int sysinit_ModuleInit(void* base, unsigned size)
{
    (void)size;
    return base != nullptr;
}

// PLACEHOLDER: the engine close closes the archive, the world and the streaming.
void sysinit_ModuleClose(void)
{
}
