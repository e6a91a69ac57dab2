// Processor capabilities: identification, clock measurement, time-stamp readings and the 60 Hz timer driver.
#pragma once

#include <cstdint>

#define HWCAPS_NOT_GENUINE 0x8000 // added to the family when the vendor is not "GenuineIntel"
#define HWCAPS_NO_FAMILY 0xFFFF   // the identification has no leaf 1

typedef struct
{
    int bValid;          // 1 when the processor could be identified
    unsigned nFamily;    // 4 = 486 class, 5 = Pentium class, 6 = later; plus HWCAPS_NOT_GENUINE
    int nReserved;       // always 1
    unsigned nClock;     // measured clock in Hz (whole MHz); 0 when never measured
    float fSecsPerClock; // 1 / nClock
} HardwareCaps_t;

// How the driver reaches the processor; tests replace it with a processor of their own.
typedef struct
{
    // The flags register: its value, and what it reads back after value was written (then restored).
    unsigned (*pfnReadFlags)(void);
    unsigned (*pfnWriteFlags)(unsigned value);
    // The identification instruction for a leaf: regs = eax, ebx, ecx, edx.
    void (*pfnCpuid)(unsigned leaf, unsigned regs[4]);
    // The divide test of processors without the identification: nonzero when dividing 0x5555 by 2 leaves
    // a set zero flag set.
    int (*pfnDivideKeepsZeroFlag)(void);
    // The 64-bit time-stamp counter.
    uint64_t (*pfnReadTimeStamp)(void);
    // Optional: told that the caller busy-waits until the counter reads stamp (lets simulated time go
    // straight there).
    void (*pfnTimeStampGoal)(uint64_t stamp);
} CpuProbe_t;

// A simulated "GenuineIntel" family 6 processor with a time-stamp counter: the platform's 400 MHz counter.
extern const CpuProbe_t CpuProbe_Simulated;
// The host's own identification, with the platform's time-stamp counter.
extern const CpuProbe_t CpuProbe_Host;

// The probe in use (CpuProbe_Simulated unless the program or a test chooses another).
extern const CpuProbe_t* HardwareCaps_pProbe;
// Nonzero: the clock is measured whatever the vendor (a host processor of another maker can run the
// cabinet); 0: only a "GenuineIntel" processor is measured.
extern int HardwareCaps_bMeasureAnyVendor;
// The capabilities found at start-up.
extern HardwareCaps_t HardwareCaps_Data;

// Identifies the processor and measures its clock into caps; returns caps->bValid (0 without the
// identification instruction). A clock that cannot be measured leaves caps->nClock as it was.
int hardware_caps_driver_QueryHardwareCaps(HardwareCaps_t* caps);
// Queries HardwareCaps_Data unless it is valid already; returns its valid flag.
int cpuspeed_Init(void);
// Reads the time-stamp counter as two 32-bit halves.
void cpuTimeStamp(unsigned* high, unsigned* low);
// Tells the probe that the caller busy-waits until the counter reads high:low (nothing without a goal call).
void cpuTimeStampGoal(unsigned high, unsigned low);
// The 64-bit difference time1 - time0 into two halves; returns the low half.
unsigned diffTime64(unsigned high0, unsigned low0, unsigned high1, unsigned low1, unsigned* highOut,
                    unsigned* lowOut);

// Starts the 60 Hz timer driver at the kernel's millisecond tick count now.
void timer_driver_Init(void);
// Whole 60ths of a second since timer_driver_Init.
int timer_driver_60thSecsElapsed(void);
