// The real modules the cabinet's start-up cycle drives.
#pragma once

#include "console/main.h"

extern const MainModules_t Cabinet_Modules;
