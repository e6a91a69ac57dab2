// The program-image checksum of the start-up cycle, as the network transport calls it.
#pragma once

#include <cstdint>

// The 32-bit wrapping sum of the program's code and read-only data as little-endian words.
uint32_t exe_checksum_Generate(void);
