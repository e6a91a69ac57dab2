// Host glue: the host-settings record and the stubs of the host's configuration file.
#include "console/htwintap.h"

HTWintapGuiSettings_t HTWintap_GuiSettings = {
    "c:\\pz3.r2", // pszArchiveFile
    2,            // nStartTrack
    1,            // nStartTruck
    0,            // bManualGearbox
    0,            // nStartRace
    1,            // bDronesOn
    1,            // bTimedGame
    1,            // bSoundOn
    11,           // nNumDrones
    0,            // bFrameRateDisplay
    0,            // nNumLaps
};

int htwintap_ModuleInit(void)
{
    return 1;
}

void htwintap_ModuleClose(void) {}

int ReadConfig(void)
{
    return 0;
}

int WriteConfig(void)
{
    return 0;
}
