// The device models' pump: a platform thread that sleeps on a waitable timer until the next device deadline.
#include "platform/hw/hwsched.h"
#include "platform/hw/irqlock.h"

#include "platform/clock/clock.h"
#include "platform/clock/kernel.h"
#include "platform/win32/win32.h"

#include <atomic>

#define HW_MAX_DEVICES 8
// Steps in one hw_RunDue or pump pass, so that a device that keeps asking for "now" cannot spin forever.
#define HW_MAX_STEPS_PER_PASS 1000

typedef struct HwDevice_s
{
    HwStepFn_t pfnStep;
    void* ctx;
    uint64_t deadline;
} HwDevice_t;

// Every field is touched with interrupts disabled, which serialises the models with the host's port access
// and its interrupt handlers.
static struct
{
    HwDevice_t aDevices[HW_MAX_DEVICES];
    int nDevices;
    HANDLE hTimer;
    uintptr_t hThread;
    uint64_t armedNs; // deadline the timer is armed for (HW_NEVER: not armed)
    std::atomic<int> bStop;
    int bHeld; // tests: the pump does no work
} Hw_Sched;

// Arms the pump's timer for atNs unless it already goes off no later.
static void _Arm(uint64_t atNs)
{
    if (!Hw_Sched.hTimer || atNs >= Hw_Sched.armedNs)
        return;
    Hw_Sched.armedNs = atNs;
    LARGE_INTEGER due;
    due.QuadPart = (int64_t)(atNs / 100 + 1); // absolute, in 100 ns units of platform time
    SetWaitableTimer(Hw_Sched.hTimer, &due, 0, nullptr, nullptr, FALSE);
}

uint64_t hw_NowNs(void)
{
    return platk::NowNs(); // the clock's time needs no lock
}

uint64_t hw_NextDeadline(void)
{
    HwIrqLock lock;
    uint64_t next = HW_NEVER;
    for (int i = 0; i < HW_MAX_DEVICES; i++)
        if (Hw_Sched.aDevices[i].pfnStep && Hw_Sched.aDevices[i].deadline < next)
            next = Hw_Sched.aDevices[i].deadline;
    return next;
}

uint64_t hw_ServedNs(void)
{
    HwIrqLock lock;
    uint64_t now = hw_NowNs();
    uint64_t next = hw_NextDeadline();
    return next < now ? next : now;
}

void hw_HoldPump(int bHold)
{
    HwIrqLock lock;
    Hw_Sched.bHeld = bHold;
    if (!bHold)
    {
        Hw_Sched.armedNs = HW_NEVER;
        _Arm(0); // wakes the pump for the work it owes
    }
}

int hw_RunDue(void)
{
    HwIrqLock lock;
    int ran = 0;
    for (int pass = 0; pass < HW_MAX_STEPS_PER_PASS; pass++)
    {
        uint64_t now = hw_NowNs();
        HwDevice_t* due = nullptr;
        for (int i = 0; i < HW_MAX_DEVICES && !due; i++)
            if (Hw_Sched.aDevices[i].pfnStep && Hw_Sched.aDevices[i].deadline <= now)
                due = &Hw_Sched.aDevices[i];
        if (!due)
            break;
        // Requests made by the step itself stand beside the time it returns.
        due->deadline = HW_NEVER;
        uint64_t next = due->pfnStep(due->ctx, now);
        if (next < due->deadline)
            due->deadline = next;
        ran++;
    }
    return ran;
}

static unsigned _PumpThread(void*)
{
    plat_IrqTakeDeliveries(); // the interrupts the devices' steps raise run here, not on a thread woken for
                              // them
    while (!Hw_Sched.bStop)
    {
        {
            HwIrqLock lock;
            Hw_Sched.armedNs = HW_NEVER;
            if (!Hw_Sched.bHeld)
            {
                hw_RunDue();
                _Arm(hw_NextDeadline());
            }
        }
        WaitForSingleObject(Hw_Sched.hTimer, INFINITE);
    }
    return 0;
}

static void _StartPump(void)
{
    Hw_Sched.bStop = 0;
    Hw_Sched.bHeld = 0;
    Hw_Sched.armedNs = HW_NEVER;
    Hw_Sched.hTimer = CreateWaitableTimer(nullptr, FALSE, nullptr);
    unsigned id;
    Hw_Sched.hThread = _beginthreadex(nullptr, 0, _PumpThread, nullptr, 0, &id);
    if (Hw_Sched.hThread == (uintptr_t)-1)
        Hw_Sched.hThread = 0;
    else
        plat_SetThreadName((HANDLE)Hw_Sched.hThread, "hw_pump");
}

static void _StopPump(void)
{
    if (Hw_Sched.hThread)
    {
        Hw_Sched.bStop = 1;
        {
            HwIrqLock lock;
            Hw_Sched.armedNs = HW_NEVER;
            _Arm(0);
        }
        WaitForSingleObject((HANDLE)Hw_Sched.hThread, INFINITE);
        CloseHandle((HANDLE)Hw_Sched.hThread);
        Hw_Sched.hThread = 0;
    }
    if (Hw_Sched.hTimer)
    {
        CloseHandle(Hw_Sched.hTimer);
        Hw_Sched.hTimer = nullptr;
    }
}

int hw_AddDevice(HwStepFn_t step, void* ctx)
{
    int device = -1;
    int bStart = 0;
    {
        HwIrqLock lock;
        for (int i = 0; i < HW_MAX_DEVICES && device < 0; i++)
        {
            if (!Hw_Sched.aDevices[i].pfnStep)
            {
                Hw_Sched.aDevices[i] = {step, ctx, HW_NEVER};
                Hw_Sched.nDevices++;
                device = i;
            }
        }
        bStart = device >= 0 && Hw_Sched.nDevices == 1 && plat_ClockMode() != PLATCLOCK_MANUAL;
    }
    if (bStart)
        _StartPump();
    return device;
}

void hw_RemoveDevice(int device)
{
    if (device < 0 || device >= HW_MAX_DEVICES)
        return;
    int bStop = 0;
    {
        HwIrqLock lock;
        if (Hw_Sched.aDevices[device].pfnStep)
        {
            Hw_Sched.aDevices[device] = {};
            bStop = --Hw_Sched.nDevices == 0;
        }
    }
    if (bStop)
        _StopPump();
}

void hw_Schedule(int device, uint64_t atNs)
{
    if (device < 0 || device >= HW_MAX_DEVICES)
        return;
    HwIrqLock lock;
    HwDevice_t* d = &Hw_Sched.aDevices[device];
    if (d->pfnStep && atNs < d->deadline)
    {
        d->deadline = atNs;
        _Arm(atNs);
    }
}
