// The code checksum: a 32-bit sum over the program's code and constant data that linked cabinets compare.
#pragma once

#include <cstdint>

// One range of the sum: 32-bit words from nStart (rounded up to 4) through the word at nEnd rounded down
// to 8. A table of ranges ends with an entry whose nEnd is 0.
typedef struct
{
    uintptr_t nStart;
    uintptr_t nEnd;
} ExeChecksumRange_t;

// The last code checksum computed (0xFFFFFFFF before the first).
extern uint32_t ExeChecksum_nChecksum;

// The wrapping sum of the little-endian words of every range of the table; a range whose end lies before
// its start adds nothing.
uint32_t exe_checksum_Sum(const ExeChecksumRange_t* ranges);
// Sums the program's read-only segments (code and constant data, identical in every process of one
// binary), stores the result in ExeChecksum_nChecksum and returns it.
uint32_t exe_checksum_Generate(void);
