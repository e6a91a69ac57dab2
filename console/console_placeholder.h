// Console services not built yet: the processor check, the empty debug print.
#pragma once

#include "console/main.h"

// What the processor check found.
typedef struct
{
    int bValid;
    unsigned nFamily;
    int nReserved;
    unsigned nClock;     // Hz
    float fSecsPerClock; // 1 / nClock
} HardwareCaps_t;
// Identifies the processor and measures its clock into pCaps; returns pCaps->bValid.
int hardware_caps_driver_QueryHardwareCaps(HardwareCaps_t* pCaps);

// The empty debug print: takes printf arguments and shows nothing.
void _printfEmpty(const char* format, ...) __attribute__((format(printf, 1, 2)));
