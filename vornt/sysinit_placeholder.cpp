// Stand-in for the engine start until the engine's module table exists.
#include "vornt/sysinit.h"

#include "vornt/gameheap.h"

// PLACEHOLDER: the engine start makes the block the arena, starts the archive reader, seeds the synchronised
// random generator and runs its 26 module initialisers; the stand-in only makes the arena.
int sysinit_ModuleInit(void* base, unsigned size)
{
    return gameheap_ModuleInit(base, size, 0);
}

// PLACEHOLDER: the engine close closes the archive, the world and the streaming.
void sysinit_ModuleClose(void) {}
