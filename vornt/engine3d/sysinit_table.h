// The engine's module table, for those who check its order.
#pragma once

#define SYSINIT_NUM_MODULES 26

// A module initialiser: 1 when the module started.
typedef int (*SysinitModuleInit_t)(void);
// The 26 initialisers in the order they run, then NULL.
extern SysinitModuleInit_t sysinit_ModuleInitTable[SYSINIT_NUM_MODULES + 1];
