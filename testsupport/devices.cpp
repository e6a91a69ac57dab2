// Drives the device models on the manual clock for tests.
#include "testsupport/devices.h"

#include "platform/clock/clock.h"
#include "platform/ets/ets.h"
#include "platform/hw/hwsched.h"

// Alternates between running interrupts and due device work until both are quiet, and jumping the
// clock to the next deadline or the end, whichever comes first.
void RunDevices(uint64_t ns)
{
    uint64_t end = plat_ClockNowNs() + ns;
    for (;;)
    {
        while (plat_IrqDeliverPending() || hw_RunDue())
        {
        }
        uint64_t next = hw_NextDeadline();
        if (next > end)
            next = end;
        if (next <= plat_ClockNowNs())
            break;
        plat_ClockAdvanceNs(next - plat_ClockNowNs());
    }
}
