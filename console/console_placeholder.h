// Console services not built yet: the program's thread list, the processor check, the empty debug print.
#pragma once

#include "platform/win32/win32.h"

#define MAIN_MAX_THREADS 8

// Every thread the program starts, in order; the I/O thread's dump walks it.
extern HANDLE main_threadHandles[MAIN_MAX_THREADS];
extern int main_numThreadHandles;
// Appends a started thread to main_threadHandles (ignored when the list is full).
void main_AddThreadHandle(HANDLE thread);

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
