// The processor's identification and model-specific registers: a register bank that changes nothing.
#pragma once

#include <cstdint>

// Memory type range registers: capabilities, then base/mask pairs 0x200+2i / 0x201+2i.
#define PLAT_MSR_MTRRCAP 0xFE
#define PLAT_MSR_MTRR_PHYSBASE0 0x200
#define PLAT_MSR_MTRR_VARIABLE_PAIRS 8

// CPUID: eax, ebx, ecx, edx of leaf into regs. Leaf 1 reports a family-6 processor with the time-stamp
// counter, model-specific registers and memory type range registers (EDX bits 4, 5, 12) unless a test
// turned the range registers off.
void plat_Cpuid(uint32_t leaf, uint32_t regs[4]);
// Reads a model-specific register: the last value written, or its power-on value (0 for most).
uint64_t plat_MsrRead(uint32_t msr);
// Writes a model-specific register; it is only stored, nothing else changes.
void plat_MsrWrite(uint32_t msr, uint64_t value);
// Power-on state: 8 variable ranges (MTRRcap 0x508), pair 0 holding the first 256 MB as write-back memory,
// the other pairs free. bMtrr 0 makes the processor report neither range registers nor model-specific ones.
void plat_MsrReset(int bMtrr);
