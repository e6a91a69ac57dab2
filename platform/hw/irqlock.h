// Scoped "interrupts disabled" for the device models: the platform's global interrupt lock.
#pragma once

#include "platform/ets/ets.h"

// Holds the interrupt lock for its lifetime, as the host's own cli/sti pairs do.
struct HwIrqLock
{
    HwIrqLock() : nPrevious(plat_IrqDisable()) {}
    ~HwIrqLock()
    {
        plat_IrqRestore(nPrevious);
    }
    HwIrqLock(const HwIrqLock&) = delete;
    HwIrqLock& operator=(const HwIrqLock&) = delete;
    int nPrevious;
};
