// The engine's pointer to the host-settings record.
#include "vornt/base/wintap.h"

HTWintapGuiSettings_t* Wintap_pGuiSettings;

int wintap_ModuleInit(HTWintapGuiSettings_t* settings)
{
    Wintap_pGuiSettings = settings;
    return 1;
}
