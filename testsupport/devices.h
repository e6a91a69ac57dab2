// Drives the device models on the manual clock for tests.
#pragma once

#include <cstdint>

// Moves the manual clock on by ns, stopping at every device deadline on the way to run the devices' due
// work and every pending interrupt until all is quiet.
void RunDevices(uint64_t ns);
