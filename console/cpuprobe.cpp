// The processors the capability driver can read: a simulated one, and the host's own.
#include "console/cpuspeed.h"

#include "platform/clock/clock.h"

#include <cpuid.h>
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

static unsigned _HostReadFlags(void)
{
    unsigned flags;
    __asm__ volatile("pushfl\n\tpopl %0" : "=r"(flags));
    return flags;
}

static unsigned _HostWriteFlags(unsigned value)
{
    unsigned saved, readBack;
    __asm__ volatile("pushfl\n\t"
                     "popl %0\n\t"
                     "pushl %2\n\t"
                     "popfl\n\t"
                     "pushfl\n\t"
                     "popl %1\n\t"
                     "pushl %0\n\t"
                     "popfl"
                     : "=&r"(saved), "=&r"(readBack)
                     : "r"(value)
                     : "cc", "memory");
    return readBack;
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
