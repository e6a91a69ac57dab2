// Tests a small simulated board in simulated time, from device interrupt to game thread.
//
// A small simulated board in simulated time: a device model raising its line from a timer thread, its
// interrupt handler reading it through the port bus, a frame-locked game thread that disables interrupts
// around shared data, and an I/O thread re-arming its timer under a critical section. Exact and repeatable.
#include "platform/clock/clock.h"
#include "platform/ets/ets.h"
#include "platform/sys/sys.h"
#include "platform/win32/win32.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
constexpr uint64_t kMs = 1000000;
constexpr int kLine = 6;
constexpr uint16_t kPort = 0x300;
constexpr int kFrames = 600; // 20 s at 30 frames per second

struct Board_s
{
    uint8_t status = 0; // device register: bit 0 = data ready (the line is asserted)
    uint32_t produced = 0;
    uint32_t consumed = 0;
    bool inside = false; // the game thread is inside its interrupts-disabled region
    int overlaps = 0;
    std::vector<uint64_t> deliveredAt;
    int frames = 0;
    uint32_t lag = 0; // items produced but not consumed, as the game saw them
    int ioTicks = 0;
    bool stop = false;
    HANDLE ioTimer = nullptr;
    CRITICAL_SECTION rearm;
    std::string trace;
} * g_pBoard;

// Port kPort reads the status; kPort + 1 hands out the data, which drops the line.
uint32_t _DeviceRead(void*, uint16_t port, int)
{
    Board_s* b = g_pBoard;
    if (port == kPort)
        return b->status;
    b->status = 0;
    plat_IrqDeassert(kLine);
    return b->produced;
}

void _Handler()
{
    Board_s* b = g_pBoard;
    if (b->inside)
        b->overlaps++;
    if (inp(kPort) & 1)
    {
        inp(kPort + 1);
        b->consumed++;
        b->deliveredAt.push_back(plat_ClockNowNs());
    }
    EtsPicEOI(kLine);
}

void _Device(void*)
{
    Board_s* b = g_pBoard;
    HANDLE timer = CreateWaitableTimer(nullptr, FALSE, "device");
    LARGE_INTEGER due;
    due.QuadPart = -(int64_t)(5 * kMs / 100);
    SetWaitableTimer(timer, &due, 5, nullptr, nullptr, FALSE);
    while (b->produced < (uint32_t)(kFrames * 1000 / 30 / 5))
    {
        WaitForSingleObject(timer, INFINITE);
        int previous = plat_IrqDisable();
        b->produced++;
        b->status = 1;
        plat_IrqAssert(kLine);
        plat_IrqRestore(previous); // delivered here, before this thread runs on
    }
    CloseHandle(timer);
}

void _IoThread(void*)
{
    Board_s* b = g_pBoard;
    for (;;)
    {
        WaitForSingleObject(b->ioTimer, INFINITE);
        if (b->stop)
            break;
        b->ioTicks++;
        EnterCriticalSection(&b->rearm);
        LARGE_INTEGER due;
        due.QuadPart = -(int64_t)(16 * kMs / 100);
        SetWaitableTimer(b->ioTimer, &due, 0, nullptr, nullptr, FALSE);
        LeaveCriticalSection(&b->rearm);
    }
}

void _Game(void* arg)
{
    Board_s* b = (Board_s*)arg;
    g_pBoard = b;
    PlatPortDevice_t model = {_DeviceRead, nullptr, nullptr};
    plat_PortMap(kPort, 2, &model);
    EtsSavedHandler_t saved;
    EtsSaveInterruptHandler(&saved, plat_IrqVector(kLine));
    EtsSetInterruptHandler(plat_IrqVector(kLine), _Handler);
    EtsPicEnable(kLine);

    InitializeCriticalSection(&b->rearm);
    b->ioTimer = CreateWaitableTimer(nullptr, FALSE, "io");
    LARGE_INTEGER due;
    due.QuadPart = -(int64_t)(16 * kMs / 100);
    SetWaitableTimer(b->ioTimer, &due, 0, nullptr, nullptr, FALSE);
    HANDLE io = (HANDLE)_beginthread(_IoThread, 8096, nullptr);
    plat_SetThreadName(io, "_ClIoTimerCallback");
    HANDLE device = (HANDLE)_beginthread(_Device, 0, nullptr);
    plat_SetThreadName(device, "device");

    // The frame lock: busy-wait on the time-stamp counter until each 1/30 s is over.
    uint64_t start = plat_ReadTimeStamp();
    for (int frame = 1; frame <= kFrames; frame++)
    {
        int previous = plat_IrqDisable();
        b->inside = true;
        b->lag += b->produced - b->consumed;
        b->frames++;
        b->inside = false;
        plat_IrqRestore(previous);
        while (plat_ReadTimeStamp() - start < (uint64_t)frame * PLAT_TIMESTAMP_HZ / 30)
        {
        }
    }

    // Close-down as the I/O module does it: stop flag, wake the thread at once, wait for it.
    b->stop = true;
    EnterCriticalSection(&b->rearm);
    due.QuadPart = -(int64_t)(1 * kMs / 100);
    SetWaitableTimer(b->ioTimer, &due, 0, nullptr, nullptr, FALSE);
    LeaveCriticalSection(&b->rearm);
    for (int i = 0; i < 10 && WaitForSingleObject(io, 100) != WAIT_OBJECT_0; i++)
    {
    }
    WaitForSingleObject(device, INFINITE);
    CloseHandle(io);
    CloseHandle(device);
    CloseHandle(b->ioTimer);
    DeleteCriticalSection(&b->rearm);
    EtsRestoreInterruptHandler(&saved, plat_IrqVector(kLine));
    plat_PortUnmap(kPort, 2);
    plat_IrqReset();
}
} // namespace

TEST(SimBoard, DevicesInterruptsAndThreadsRunExactlyAndRepeatably)
{
    plat_SetHaltThrows(1);
    plat_IrqReset();
    Board_s runs[2];
    for (Board_s& b : runs)
    {
        plat_SimSetTrace([](void* ctx, uint64_t ns, const char* thread)
                         { ((Board_s*)ctx)->trace += std::to_string(ns) + " " + thread + "\n"; },
                         &b);
        ASSERT_EQ(0, plat_SimRun(_Game, &b));
        plat_SimSetTrace(nullptr, nullptr);
    }
    Board_s& b = runs[0];
    EXPECT_EQ(runs[0].trace, runs[1].trace);
    EXPECT_EQ(runs[0].deliveredAt, runs[1].deliveredAt);

    EXPECT_EQ(kFrames, b.frames);
    EXPECT_EQ(4000u, b.produced);
    EXPECT_EQ(b.produced, b.consumed);
    EXPECT_EQ(0, b.overlaps) << "no handler ran inside the game's interrupts-disabled region";
    EXPECT_EQ(0u, b.lag) << "every interrupt was delivered before the game looked";
    ASSERT_EQ(4000u, b.deliveredAt.size());
    for (size_t i = 0; i < b.deliveredAt.size(); i++)
        ASSERT_EQ((i + 1) * 5 * kMs, b.deliveredAt[i]) << "delivery " << i << " came at once";
    EXPECT_EQ(20000 / 16, b.ioTicks) << "the I/O thread ticked every 16 ms until close-down";
}
