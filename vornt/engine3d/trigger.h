// The trigger module's start: its only entry in the engine's module table.
#pragma once

// Clears the module's state (initialised flag, memory size, trigger count, trigger array); returns 1.
int trigger_ModuleInit(void);
