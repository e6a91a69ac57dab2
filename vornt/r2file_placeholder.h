// The data archive reader's calls that the network transport makes, until the reader exists.
#pragma once

#include <cstdint>

// The open archive's directory checksum (exclusive-or over the used directory entries).
uint32_t r2file_GetComprehensiveChecksum(void);
// The archive's open flag.
int r2file_IsR2Open(void);
