// Stand-in for the I/O-board thread until the thread exists.
#include "console/cl_io_comm.h"

#include <atomic>

// PLACEHOLDER: the I/O-board thread (cl_io_comm) counts these requests and serves them from its 16 ms tick.
static std::atomic<int> Placeholder_nPendingWrites;
static std::atomic<int> Placeholder_nPendingReads;
// PLACEHOLDER: the I/O-board thread starts the link; the stand-in board always answers, with all DIP
// switches off and no watchdog resets.
static int Placeholder_bCommEnabled;

int critauditsio_Write(void)
{
    return ++Placeholder_nPendingWrites;
}

int critauditsio_Read(void)
{
    ++Placeholder_nPendingReads;
    return 1;
}

int cl_io_comm_InitClIoAndCreateBackgroundThread(void)
{
    return 1;
}

int cl_io_comm_EnableComm(int flag)
{
    int previous = Placeholder_bCommEnabled;
    Placeholder_bCommEnabled = flag;
    return previous;
}

unsigned char cl_io_comm_GetCachedDIPSwitches(void)
{
    return 0;
}

unsigned short cl_io_comm_GetCachedWatchdogResets(void)
{
    return 0;
}
