// Stand-in for the engine's host-settings module until the engine start exists.
#include "vornt/wintap.h"

// PLACEHOLDER: the engine start (sysinit/wintap) keeps the pointer in its own module.
HTWintapGuiSettings_t* Wintap_pGuiSettings = nullptr;

int wintap_ModuleInit(HTWintapGuiSettings_t* settings)
{
    Wintap_pGuiSettings = settings;
    return 1;
}
