// The processor's identification and model-specific registers, kept in a table and acting on nothing.
#include "platform/hw/msr.h"

#include <cstring>
#include <map>
#include <mutex>

static std::mutex Msr_mutex;
static std::map<uint32_t, uint64_t> Msr_aRegs;
static int Msr_bMtrr = -1; // -1: power-on state not set yet

static void _PowerOn(int bMtrr)
{
    Msr_aRegs.clear();
    Msr_bMtrr = bMtrr;
    if (!bMtrr)
        return;
    Msr_aRegs[PLAT_MSR_MTRRCAP] = 0x508;             // write-combining, fixed ranges, 8 variable pairs
    Msr_aRegs[PLAT_MSR_MTRR_PHYSBASE0] = 0x00000006; // 0: write-back
    Msr_aRegs[PLAT_MSR_MTRR_PHYSBASE0 + 1] = 0xFF0000800ull; // 256 MB, valid
}

static void _EnsurePoweredOn(void)
{
    if (Msr_bMtrr < 0)
        _PowerOn(1);
}

void plat_Cpuid(uint32_t leaf, uint32_t regs[4])
{
    std::lock_guard<std::mutex> lock(Msr_mutex);
    _EnsurePoweredOn();
    memset(regs, 0, 4 * sizeof(uint32_t));
    if (leaf == 0)
    {
        regs[0] = 1;
        memcpy(&regs[1], "Trel", 4); // vendor text in ebx, edx, ecx
        memcpy(&regs[3], "vane", 4);
        memcpy(&regs[2], "Chip", 4);
    }
    else if (leaf == 1)
    {
        regs[0] = 0x00000652; // family 6, model 5, stepping 2
        regs[3] = (1u << 0) | (1u << 4) | (1u << 8) | (1u << 15) | (1u << 23) | (1u << 25) | (1u << 26);
        if (Msr_bMtrr)
            regs[3] |= (1u << 5) | (1u << 12);
    }
}

uint64_t plat_MsrRead(uint32_t msr)
{
    std::lock_guard<std::mutex> lock(Msr_mutex);
    _EnsurePoweredOn();
    auto it = Msr_aRegs.find(msr);
    return it == Msr_aRegs.end() ? 0 : it->second;
}

void plat_MsrWrite(uint32_t msr, uint64_t value)
{
    std::lock_guard<std::mutex> lock(Msr_mutex);
    _EnsurePoweredOn();
    Msr_aRegs[msr] = value;
}

void plat_MsrReset(int bMtrr)
{
    std::lock_guard<std::mutex> lock(Msr_mutex);
    _PowerOn(bMtrr);
}
