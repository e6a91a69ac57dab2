// The engine start: the arena, the archive reader and the engine's module table.
#pragma once

// Starts the engine in the game block base of size bytes; 1 when every engine module started, else 0.
int sysinit_ModuleInit(void* base, unsigned size);
// Closes the engine (the archive, the world, the streaming); harmless when it is not started.
void sysinit_ModuleClose(void);
