// The processors the capability driver can read: a simulated one, and the host's own.
#include "console/cpuspeed.h"

#include "platform/clock/clock.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif
#include <cstring>

#define SIM_FLAGS 0x00000202u     // interrupts enabled, bit 1 always set
#define SIM_SIGNATURE 0x00000652u // family 6, model 5, stepping 2
#define SIM_FEATURES 0x0080A111u  // FPU, TSC, CX8, CMOV, MMX

// Simulated processor -----------------------------------------------------------------------------------

static unsigned _SimReadFlags(void)
{
    return SIM_FLAGS;
}

// Every flag of a later processor can be changed except bit 15 (always clear) and bit 1 (always set).
static unsigned _SimWriteFlags(unsigned value)
{
    return (value & ~0x8000u) | 0x2u;
}

static void _SimCpuid(unsigned leaf, unsigned regs[4])
{
    memset(regs, 0, 4 * sizeof regs[0]);
    if (leaf == 0)
    {
        regs[0] = 1; // highest leaf
        memcpy(&regs[1], "Genu", 4);
        memcpy(&regs[3], "ineI", 4);
        memcpy(&regs[2], "ntel", 4);
    }
    else if (leaf == 1)
    {
        regs[0] = SIM_SIGNATURE;
        regs[3] = SIM_FEATURES;
    }
}

static int _SimDivideKeepsZeroFlag(void)
{
    return 0;
}

const CpuProbe_t CpuProbe_Simulated = {
    _SimReadFlags,           _SimWriteFlags,     _SimCpuid,
    _SimDivideKeepsZeroFlag, plat_ReadTimeStamp, plat_TimeStampWaitGoal,
};

// Host processor ----------------------------------------------------------------------------------------

#if defined(__x86_64__) || defined(__i386__)
#if defined(__x86_64__)
#define _ReadHostFlags __builtin_ia32_readeflags_u64
#define _WriteHostFlags __builtin_ia32_writeeflags_u64
#else
#define _ReadHostFlags __builtin_ia32_readeflags_u32
#define _WriteHostFlags __builtin_ia32_writeeflags_u32
#endif

static unsigned _HostReadFlags(void)
{
    return (unsigned)_ReadHostFlags();
}

// Writes value to the flags, reads them back and puts the old flags back.
static unsigned _HostWriteFlags(unsigned value)
{
    auto saved = _ReadHostFlags();
    _WriteHostFlags(value);
    auto readBack = _ReadHostFlags();
    _WriteHostFlags(saved);
    return (unsigned)readBack;
}

static void _HostCpuid(unsigned leaf, unsigned regs[4])
{
    __cpuid(leaf, regs[0], regs[1], regs[2], regs[3]);
}

static int _HostDivideKeepsZeroFlag(void)
{
    unsigned char zero;
    __asm__ volatile("xorl %%edx, %%edx\n\t" // sets the zero flag
                     "movl $0x5555, %%eax\n\t"
                     "movl $2, %%ecx\n\t"
                     "divl %%ecx\n\t"
                     "setz %0"
                     : "=q"(zero)
                     :
                     : "eax", "ecx", "edx", "cc");
    return zero;
}

const CpuProbe_t CpuProbe_Host = {
    _HostReadFlags,           _HostWriteFlags,    _HostCpuid,
    _HostDivideKeepsZeroFlag, plat_ReadTimeStamp, plat_TimeStampWaitGoal,
};
#undef _ReadHostFlags
#undef _WriteHostFlags
#else
// A processor without the x86 flags and identification reads as the simulated one.
const CpuProbe_t CpuProbe_Host = CpuProbe_Simulated;
#endif
