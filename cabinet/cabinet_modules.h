// The real modules the cabinet's start-up cycle drives.
#pragma once

#include "console/main.h"

extern const MainModules_t Cabinet_Modules;
// The frames the run powers off after (0: no limit). A game that cannot start (its modules refused, as when
// the link's ports are taken) runs none of them, and the cabinet then powers off rather than run on.
extern unsigned Cabinet_nFrameLimit;
