// Whole-program services: power-off requests and stopping a thread for good.
#include "platform/sys/sys.h"

#include "platform/clock/kernel.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

void plat_RequestPowerOff(void)
{
    platk::RequestPowerOff();
}

int plat_PowerOffRequested(void)
{
    return platk::PowerOffRequested() ? 1 : 0;
}

void plat_RequestReset(void)
{
    platk::RequestReset();
}

int plat_ResetRequested(void)
{
    return platk::ResetRequested() ? 1 : 0;
}

void plat_SetHaltThrows(int bThrow)
{
    platk::SetHaltThrows(bThrow != 0);
}

[[noreturn]] void plat_Halt(const char* reason)
{
    const char* text = reason ? reason : "halted";
    size_t n = strlen(text);
    fprintf(stderr, "%s%s", text, n && text[n - 1] == '\n' ? "" : "\n");
    fflush(stderr);
    if (platk::HaltThrows())
        throw PlatHalt_s{reason};
    bool started;
    {
        platk::Guard lk = platk::Lock();
        platk::Thread* self = platk::Self(lk);
        started = self->bStarted;
        platk::Wait(lk, self, platk::PowerObject(), platk::kNever);
    }
    // Powered off: a thread the platform started ends, the program's own thread ends the program.
    if (started)
        platk::ExitThread();
    exit(0);
}
