// Kernel services: the port bus, interrupt delivery under the interrupt lock, PCI search, tick settings.
#include "platform/clock/clock.h"
#include "testsupport/lowtest.h"
#include "platform/clock/kernel.h"
#include "platform/ets/ets.h"
#include "platform/sys/sys.h"
#include "platform/win32/win32.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

namespace
{
// A device model with a few byte registers that logs every access.
struct Regs
{
    uint8_t reg[8] = {};
    std::vector<std::string> log;
};

PlatPortDevice_t RegsDevice(Regs* r, uint16_t base)
{
    static uint16_t s_base;
    s_base = base;
    PlatPortDevice_t d;
    d.read = [](void* ctx, uint16_t port, int size) -> uint32_t
    {
        Regs* r = (Regs*)ctx;
        r->log.push_back("r" + std::to_string(port - s_base) + "/" + std::to_string(size));
        return 0xA5A5A500u | r->reg[port - s_base];
    };
    d.write = [](void* ctx, uint16_t port, uint32_t value, int size)
    {
        Regs* r = (Regs*)ctx;
        r->log.push_back("w" + std::to_string(port - s_base) + "/" + std::to_string(size));
        r->reg[port - s_base] = (uint8_t)value;
    };
    d.ctx = r;
    return d;
}

// What the interrupt tests' handlers see.
struct IrqState
{
    std::atomic<int> runs{0};
    std::atomic<int> overlaps{0}; // a handler ran while another thread was inside plat_IrqDisable
    std::atomic<int> inside{0};
    int line = 4;
    bool ack = true; // the handler makes its device drop the line
    bool eoi = true;
    HANDLE ran = nullptr;
} g_irq;

void Handler()
{
    if (g_irq.inside.load())
        g_irq.overlaps++;
    g_irq.runs++;
    if (g_irq.ack)
        plat_IrqDeassert(g_irq.line);
    if (g_irq.eoi)
        EtsPicEOI(g_irq.line);
    if (g_irq.ran)
        SetEvent(g_irq.ran);
}

class Interrupts : public LowTest
{
  protected:
    void SetUp() override
    {
        plat_ClockInit(PLATCLOCK_MANUAL);
        plat_SetHaltThrows(1);
        plat_IrqReset();
        g_irq.runs = 0;
        g_irq.overlaps = 0;
        g_irq.inside = 0;
        g_irq.line = 4;
        g_irq.ack = true;
        g_irq.eoi = true;
        g_irq.ran = nullptr;
    }
    void TearDown() override
    {
        plat_IrqReset();
    }
};
} // namespace

TEST(Ports, DispatchToMappedDeviceModels)
{
    Regs uart;
    PlatPortDevice_t d = RegsDevice(&uart, 0x3F8);
    plat_PortMap(0x3F8, 8, &d);
    outp(0x3FB, 0x83);
    EXPECT_EQ(0x83, inp(0x3FB));
    EXPECT_EQ(0xA583, inpw(0x3FB)) << "word reads reach the model, cut to their size";
    EXPECT_EQ(0xA5A5A583u, inpd(0x3FB));
    outpw(0x3F9, 0x1234);
    outpd(0x3FA, 0x55);
    EXPECT_EQ((std::vector<std::string>{"w3/1", "r3/1", "r3/2", "r3/4", "w1/2", "w2/4"}), uart.log);
    EXPECT_EQ(0xFF, inp(0x2F8)) << "unmapped ports read all ones";
    EXPECT_EQ(0xFFFFFFFFu, inpd(0x400));
    plat_PortUnmap(0x3FC, 4);
    EXPECT_EQ(0xFF, inp(0x3FC));
    EXPECT_EQ(0x83, inp(0x3FB));
    outp(0x3FC, 1); // dropped
    EXPECT_EQ(7u, uart.log.size());
    plat_PortUnmap(0x3F8, 8);
    EXPECT_EQ(0xFF, inp(0x3FB));
}

TEST_F(Interrupts, ManualDeliveryFollowsMaskInServiceAndLevel)
{
    EXPECT_EQ(0x0C, plat_IrqVector(4));
    EXPECT_EQ(0x0B, plat_IrqVector(3));
    EXPECT_EQ(0x70, plat_IrqVector(8));
    EXPECT_EQ(0x77, plat_IrqVector(15));
    EXPECT_EQ(-1, plat_IrqVector(16));
    plat_IrqSetManualDelivery(1);
    EtsSavedHandler_t saved;
    ASSERT_EQ(0, EtsSaveInterruptHandler(&saved, 0x0C));
    EXPECT_EQ(nullptr, saved.pfnHandler);
    ASSERT_EQ(0, EtsSetInterruptHandler(0x0C, Handler));
    EXPECT_EQ(-1, EtsSetInterruptHandler(256, Handler));

    plat_IrqAssert(4);
    EXPECT_EQ(0, plat_IrqDeliverPending()) << "a line starts disabled at the controller";
    EtsPicEnable(4);
    g_irq.ack = false;
    g_irq.eoi = false;
    EXPECT_EQ(1, plat_IrqDeliverPending());
    EXPECT_EQ(0, plat_IrqDeliverPending()) << "in service until EOI";
    EtsPicEOI(4);
    EXPECT_EQ(1, plat_IrqDeliverPending()) << "still asserted: level-triggered";
    EtsPicEOI(4);
    plat_IrqDeassert(4);
    EXPECT_EQ(0, plat_IrqDeliverPending());

    // With interrupts disabled on this thread nothing is delivered; restoring lets it through.
    plat_IrqAssert(4);
    EXPECT_EQ(1, plat_IrqDisable());
    EXPECT_EQ(0, plat_IrqDisable());
    EXPECT_EQ(0, plat_IrqDeliverPending());
    plat_IrqRestore(0);
    EXPECT_EQ(0, plat_IrqDeliverPending());
    plat_IrqRestore(1);
    EXPECT_EQ(1, plat_IrqDeliverPending());
    EtsPicEOI(4);
    EtsPicDisable(4);
    EXPECT_EQ(0, plat_IrqDeliverPending());
    EXPECT_EQ(3, g_irq.runs.load());

    ASSERT_EQ(0, EtsRestoreInterruptHandler(&saved, 0x0C));
    EtsPicEnable(4);
    EXPECT_EQ(0, plat_IrqDeliverPending()) << "no handler, no delivery";
}

// In simulated time delivery is exact: an asserted line is delivered at once when interrupts are
// enabled, never while another thread is inside plat_IrqDisable, and the moment that thread leaves.
TEST_F(Interrupts, SimulatedDeliveryWaitsForTheInterruptLockAndComesAtOnce)
{
    struct Ctx
    {
        std::vector<std::string> log;
    } ctx;
    int rc = plat_SimRun(
        [](void* p)
        {
            Ctx* c = (Ctx*)p;
            auto note = [c](const char* what)
            { c->log.push_back(std::string(what) + " runs=" + std::to_string(g_irq.runs.load())); };
            EtsSetInterruptHandler(plat_IrqVector(4), Handler);
            EtsPicEnable(4);
            plat_IrqAssert(4);
            note("asserted");
            plat_IrqDeassert(4);

            // A device thread asserts while the game thread has interrupts disabled.
            HANDLE device = (HANDLE)_beginthread(
                [](void*)
                {
                    Sleep(3);
                    plat_IrqAssert(4);
                    plat_IrqDeassert(4);
                    plat_IrqAssert(4);
                },
                0, nullptr);
            plat_SetThreadName(device, "device");
            int previous = plat_IrqDisable();
            g_irq.inside = 1;
            Sleep(10);
            note("slept with interrupts off");
            g_irq.inside = 0;
            plat_IrqRestore(previous);
            note("restored");
            plat_IrqDeassert(4);
            WaitForSingleObject(device, INFINITE);
            CloseHandle(device);
            plat_IrqReset();
        },
        &ctx);
    EXPECT_EQ(0, rc);
    EXPECT_EQ(
        (std::vector<std::string>{"asserted runs=1", "slept with interrupts off runs=1", "restored runs=2"}),
        ctx.log);
    EXPECT_EQ(0, g_irq.overlaps.load());
}

// In real time the interrupt thread delivers too, and never while another thread holds the lock.
TEST_F(Interrupts, RealDeliveryNeverOverlapsTheInterruptLock)
{
    plat_ClockInit(PLATCLOCK_REAL);
    g_irq.ran = CreateEvent(nullptr, FALSE, FALSE, "ran");
    EtsSetInterruptHandler(plat_IrqVector(4), Handler);
    EtsPicEnable(4);
    for (int round = 0; round < 20; round++)
    {
        int previous = plat_IrqDisable();
        g_irq.inside = 1;
        plat_IrqAssert(4);
        Sleep(1);
        EXPECT_EQ(round, g_irq.runs.load());
        g_irq.inside = 0;
        plat_IrqDeassert(4);
        plat_IrqAssert(4);
        plat_IrqRestore(previous);
        ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(g_irq.ran, 10000)) << "round " << round;
        plat_IrqDeassert(4);
    }
    plat_IrqReset();
    EXPECT_EQ(0, g_irq.overlaps.load());
    EXPECT_GE(g_irq.runs.load(), 20);
    CloseHandle(g_irq.ran);
    g_irq.ran = nullptr;
}

// In real time the interrupt thread sleeps until a line can be delivered: the interrupt lock taken and freed,
// and lines that are masked, in service or asserted while the lock is held, wake it no more than once each
// for what it then delivers.
TEST_F(Interrupts, RealDeliverySleepsThroughChangesThatDeliverNothing)
{
    plat_ClockInit(PLATCLOCK_REAL);
    g_irq.ran = CreateEvent(nullptr, FALSE, FALSE, "ran");
    EtsSetInterruptHandler(plat_IrqVector(4), Handler);
    EtsSetInterruptHandler(plat_IrqVector(5), Handler);
    EtsPicEnable(4);
    plat_IrqAssert(4);
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(g_irq.ran, 10000)) << "the interrupt thread runs";
    const int kRounds = 200;
    const uint64_t before = plat_IrqThreadWakeups();
    for (int round = 0; round < kRounds; round++)
    {
        int previous = plat_IrqDisable();
        plat_IrqRestore(previous);
        plat_IrqAssert(5); // masked
        plat_IrqDeassert(5);
        Sleep(1); // the interrupt thread is back asleep before the next round
    }
    const uint64_t idle = plat_IrqThreadWakeups() - before;
    for (int round = 0; round < kRounds; round++)
    {
        int previous = plat_IrqDisable();
        plat_IrqAssert(4);
        plat_IrqRestore(previous);
        ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(g_irq.ran, 10000)) << "round " << round;
    }
    const uint64_t delivering = plat_IrqThreadWakeups() - before - idle;
    plat_IrqReset();
    EXPECT_LT(idle, (uint64_t)kRounds / 10) << "woken for changes that deliver nothing";
    EXPECT_LE(delivering, (uint64_t)kRounds + kRounds / 10) << "about one wake-up for each delivery";
    EXPECT_EQ(kRounds + 1, g_irq.runs.load());
    CloseHandle(g_irq.ran);
    g_irq.ran = nullptr;
}

// In real time a device model's thread that takes deliveries runs the handler of a line it raised itself when
// it enables interrupts again, before anyone else can take the lock, and the interrupt thread sleeps on;
// lines raised while another thread holds the lock still go to the interrupt thread.
TEST_F(Interrupts, RealDeliveryRunsOnADeviceThreadThatTakesDeliveries)
{
    plat_ClockInit(PLATCLOCK_REAL);
    static std::atomic<platk::Thread*> s_ranOn{nullptr};
    EtsSetInterruptHandler(plat_IrqVector(4),
                           []
                           {
                               s_ranOn = platk::CurrentThread();
                               Handler();
                           });
    EtsPicEnable(4);
    g_irq.ran = CreateEvent(nullptr, FALSE, FALSE, "ran");
    plat_IrqAssert(4);
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(g_irq.ran, 10000)) << "the interrupt thread runs";
    platk::Thread* irqThread = s_ranOn;
    struct Device
    {
        std::atomic<int> rounds{0};
        std::atomic<int> strangers{0}; // handlers that ran on another thread
        std::atomic<int> late{0};      // handlers that had not run when the restore returned
    } device;
    const uint64_t before = plat_IrqThreadWakeups();
    HANDLE thread = (HANDLE)_beginthread(
        [](void* arg)
        {
            Device* d = (Device*)arg;
            plat_IrqTakeDeliveries();
            for (int round = 0; round < 100; round++)
            {
                const int runs = g_irq.runs.load();
                int previous = plat_IrqDisable();
                plat_IrqAssert(4);
                plat_IrqRestore(previous);
                if (g_irq.runs.load() != runs + 1)
                    d->late++;
                if (s_ranOn.load() != platk::CurrentThread())
                    d->strangers++;
                d->rounds++;
                Sleep(1);
            }
        },
        0, &device);
    ASSERT_NE((HANDLE)-1, thread);
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(thread, 60000));
    CloseHandle(thread);
    EXPECT_EQ(100, device.rounds.load());
    EXPECT_EQ(0, device.late.load()) << "each handler ran inside its restore";
    EXPECT_EQ(0, device.strangers.load());
    EXPECT_LT(plat_IrqThreadWakeups() - before, 10u) << "the interrupt thread slept on";

    // A thread that takes no deliveries wakes the interrupt thread as before.
    ResetEvent(g_irq.ran); // set by the device's rounds
    int previous = plat_IrqDisable();
    plat_IrqAssert(4);
    plat_IrqRestore(previous);
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(g_irq.ran, 10000));
    EXPECT_EQ(irqThread, s_ranOn.load());
    plat_IrqReset();
    EXPECT_EQ(0, g_irq.overlaps.load());
    CloseHandle(g_irq.ran);
    g_irq.ran = nullptr;
}

// A thread whose thread-local record pointer reads empty while it holds the interrupt lock (the emulator can
// hand a thread another thread's thread-local block back after a signal handler) is still the owner: its
// restore frees the lock, where a second record for the same thread would wait for itself for ever.
TEST_F(Interrupts, AThreadThatLostItsThreadLocalRecordStillFreesTheInterruptLock)
{
    int previous = plat_IrqDisable();
    platk::Thread* self = platk::CurrentThread();
    ASSERT_NE(nullptr, self);
    platk::Kernel_pSelf = nullptr;
    plat_IrqRestore(previous);
    EXPECT_EQ(nullptr, platk::IrqLock()->pOwner.load()) << "the interrupt lock is free again";
    EXPECT_EQ(self, platk::CurrentThread()) << "the thread has its record back";
}

TEST(Pci, FindsDevicesByIdAndClassAndAccessesTheirConfiguration)
{
    plat_PciReset();
    struct Hook
    {
        int reg = -1;
        uint32_t value = 0;
    } hook;
    PlatPciDevice_t voodoo = {}, audio1 = {}, audio2 = {}, nic = {};
    voodoo.vendorId = 0x121A;
    voodoo.deviceId = 0x0002;
    voodoo.classCode = 0x040000;
    audio1.vendorId = audio2.vendorId = 0x1073;
    audio1.deviceId = audio2.deviceId = 0x000A;
    audio1.classCode = audio2.classCode = 0x040100;
    audio1.config[0x08] = 0x03;
    audio1.config[0x3C] = 5;
    audio1.configWrite = [](void* ctx, int reg, uint32_t value, int)
    {
        ((Hook*)ctx)->reg = reg;
        ((Hook*)ctx)->value = value;
    };
    audio1.ctx = &hook;
    nic.vendorId = 0x10EC;
    nic.deviceId = 0x8029;
    nic.classCode = 0x020000;
    EtsPciDevice_t locs[4] = {plat_PciAdd(&voodoo), plat_PciAdd(&audio1), plat_PciAdd(&audio2),
                              plat_PciAdd(&nic)};
    EXPECT_EQ(0, EtsPCIInit());

    struct
    {
        uint16_t device, vendor;
        int index;
        int found; // index into locs, -1 for none
    } byId[] = {{0x000A, 0x1073, 0, 1},  {0x000A, 0x1073, 1, 2}, {0x000A, 0x1073, 2, -1},
                {0x000C, 0x1073, 0, -1}, {0x0002, 0x121A, 0, 0}, {0x1073, 0x000A, 0, -1}};
    for (const auto& c : byId)
    {
        EtsPciDevice_t loc = 0xDEAD;
        EXPECT_EQ(c.found >= 0, EtsPCIFindDevice(c.device, c.vendor, c.index, &loc) != 0)
            << std::hex << c.vendor << ":" << c.device << " #" << c.index;
        if (c.found >= 0)
        {
            EXPECT_EQ(locs[c.found], loc);
        }
    }
    struct
    {
        uint32_t cls;
        int index;
        int found;
    } byClass[] = {{0x040100, 0, 1}, {0x040100, 1, 2},  {0x020000, 0, 3}, {0x020000, 1, -1},
                   {0x040000, 0, 0}, {0x030000, 0, -1}, {0x010000, 0, -1}};
    for (const auto& c : byClass)
    {
        EtsPciDevice_t loc = 0xDEAD;
        EXPECT_EQ(c.found >= 0, EtsPCIFindDeviceByClass(c.cls, c.index, &loc) != 0)
            << std::hex << c.cls << " #" << c.index;
        if (c.found >= 0)
        {
            EXPECT_EQ(locs[c.found], loc);
        }
    }

    EtsPciDevice_t a = locs[1];
    EXPECT_EQ(0x1073u, EtsPCIReadCfgWord(a, 0x00));
    EXPECT_EQ(0x000A1073u, EtsPCIReadCfgDWord(a, 0x00));
    EXPECT_EQ(0x04010003u, EtsPCIReadCfgDWord(a, 0x08)) << "class and revision";
    EXPECT_EQ(5, EtsPCIReadCfgByte(a, 0x3C));
    EtsPCIWriteCfgWord(a, 0x04, 0x0002);
    EXPECT_EQ(0x0002, EtsPCIReadCfgWord(a, 0x04));
    EXPECT_EQ(0x04, hook.reg);
    EXPECT_EQ(0x0002u, hook.value);
    EtsPCIWriteCfgDWord(a, 0x00, 0xFFFFFFFF);
    EtsPCIWriteCfgByte(a, 0x0B, 0x99);
    EXPECT_EQ(0x000A1073u, EtsPCIReadCfgDWord(a, 0x00)) << "ids ignore writes";
    EXPECT_EQ(0x04, EtsPCIReadCfgByte(a, 0x0B));
    EXPECT_EQ(0xFFFFFFFFu, EtsPCIReadCfgDWord(a, 0xFE)) << "past the end";
    EXPECT_EQ(0xFF, EtsPCIReadCfgByte(0x12345678, 0));
    EXPECT_EQ(0xFFFF, EtsPCIReadCfgWord(a + (10 << 11), 0)) << "an empty slot";

    plat_PciFailInit(1);
    EXPECT_NE(0, EtsPCIInit());
    plat_PciReset();
    EXPECT_EQ(0, EtsPCIInit());
    EXPECT_EQ(0, EtsPCIFindDeviceByClass(0x040100, 0, nullptr));
}

TEST(Ticks, TimeSliceAndTimerPeriodAreSettings)
{
    int slice = EtsGetTimeSlice(), period = EtsGetTimerPeriod();
    EtsSetTimeSlice(1);
    EtsSetTimerPeriod(1);
    EtsSetTimerPeriod(0);
    EXPECT_EQ(1, EtsGetTimeSlice());
    EXPECT_EQ(1, EtsGetTimerPeriod());
    EtsSetTimeSlice(slice);
    EtsSetTimerPeriod(period);
    EXPECT_EQ(slice, EtsGetTimeSlice());
    EXPECT_EQ(period, EtsGetTimerPeriod());
}
