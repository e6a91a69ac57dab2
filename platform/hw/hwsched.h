// Timed work of the device models: each device asks to run at a time of the platform clock; one pump runs it.
#pragma once

#include <cstdint>

#define HW_NEVER UINT64_MAX

// Does a device's work that is due at nowNs (platform time); returns when it next needs to run (HW_NEVER:
// only when asked again).
typedef uint64_t (*HwStepFn_t)(void* ctx, uint64_t nowNs);

// Platform time for the device models. Unlike plat_ClockNowNs it is no busy-wait step in simulated time:
// a model looking at the clock while it serves a port access must not move time on.
uint64_t hw_NowNs(void);
// Registers a device; returns its number, or -1 when the table is full. On the real and simulated clocks
// the first device starts the pump thread; on the manual clock nothing runs by itself (see hw_RunDue).
int hw_AddDevice(HwStepFn_t step, void* ctx);
// Unregisters a device; the last one stops the pump thread. Call with interrupts enabled.
void hw_RemoveDevice(int device);
// Asks for the device's step at atNs or earlier (the earliest request wins).
void hw_Schedule(int device, uint64_t atNs);
// Runs every step due at the platform clock's time until none is due; returns how many ran (tests on the
// manual clock call it after moving the clock).
int hw_RunDue(void);
// The earliest time a device wants to run (HW_NEVER: none).
uint64_t hw_NextDeadline(void);
// The time up to which the devices have done their work: the platform time, or, while the pump is late (a
// host that did not schedule its thread), the earliest deadline it has not served. A host that waits for a
// device's answer counts this time, so that the device's answer is not lost to the host's scheduling.
uint64_t hw_ServedNs(void);
// Tests: a held pump does no device work until it is let go, as a host that does not schedule its thread.
void hw_HoldPump(int bHold);
