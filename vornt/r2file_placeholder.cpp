// Stand-in for the data archive reader's checksum and open flag until the reader exists.
#include "vornt/r2file_placeholder.h"

// PLACEHOLDER: the data archive reader (r2file) replaces this file and its header; until then no archive
// is ever open, so linked cabinets skip the archive comparison.
uint32_t r2file_GetComprehensiveChecksum(void)
{
    return 0;
}

// PLACEHOLDER: see above.
int r2file_IsR2Open(void)
{
    return 0;
}
