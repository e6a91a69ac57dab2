// Stand-in for the program-image checksum until the start-up cycle computes it.
#include "console/exe_checksum_placeholder.h"

// PLACEHOLDER: the start-up cycle's exe_checksum_Generate (the sum over the program's read-only segments)
// replaces this file and its header. Every process of one binary agrees on this value, as on the real sum.
uint32_t exe_checksum_Generate(void)
{
    return 0x7E1A0C0Du;
}
