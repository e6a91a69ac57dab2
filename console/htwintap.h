// Host glue: the host-settings record compiled into the program, and the configuration stubs.
#pragma once

#include "vornt/base/wintap.h"

// The host settings: archive "c:\pz3.r2", track 2, truck 1, automatic, attract mode first, 11 computer
// trucks, timed game, sound on, no frame-rate display.
extern HTWintapGuiSettings_t HTWintap_GuiSettings;

// The host-glue module: returns 1.
int htwintap_ModuleInit(void);
// Does nothing.
void htwintap_ModuleClose(void);
// Configuration read stub that the game phases call first: does nothing, returns 0.
int ReadConfig(void);
// Configuration write stub: does nothing, returns 0.
int WriteConfig(void);
