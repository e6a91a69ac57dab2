// Stand-in for the streaming thread until it exists.
#include "vornt/stream.h"

CRITICAL_SECTION stream_critSection;

// PLACEHOLDER: the streaming thread serves read-ahead requests; the stand-in only waits for power-off.
void stream_EntryPoint(void* arg)
{
    (void)arg;
    Sleep(INFINITE);
}
