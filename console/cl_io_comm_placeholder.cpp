// Stand-in for the I/O-board thread's EEPROM requests until the thread exists.
#include "console/cl_io_comm.h"

#include <atomic>

// PLACEHOLDER: the I/O-board thread (cl_io_comm) counts these requests and serves them from its 16 ms tick.
static std::atomic<int> Placeholder_nPendingWrites;
static std::atomic<int> Placeholder_nPendingReads;

int critauditsio_Write(void)
{
    return ++Placeholder_nPendingWrites;
}

int critauditsio_Read(void)
{
    ++Placeholder_nPendingReads;
    return 1;
}
