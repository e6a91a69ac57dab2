// The DS-1 chip on the bus: its PCI entry, register window, interrupt line, clock and sound output.
#include "platform/hw/ds1.h"
#include "platform/hw/ds1_chip.h"
#include "platform/hw/mmio.h"
#include "platform/clock/clock.h"
#include "platform/ets/ets.h"
#include "platform/host/sound.h"
#include "platform/sys/le.h"
#include "platform/win32/win32.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>

// Every access to the chip runs with interrupts disabled (the platform's interrupt lock), so a frame,
// a register access and the driver's interrupt handler never overlap; Ds1_mutex guards the chip itself
// and is never held across a platform call, which may switch threads. The line's state belongs to the
// interrupt lock.
static std::mutex Ds1_mutex;
static Ds1Chip* Ds1_pChip;
static PlatPciDevice_t Ds1_pciDevice;
static int Ds1_nLine;
static bool Ds1_bLineHigh;
static uint8_t Ds1_nCommand; // low byte of the PCI command word as last written
static std::string Ds1_trace;
static bool Ds1_bTracing;

static uintptr_t Ds1_hClockThread;
static HANDLE Ds1_hClockTimer;
static std::atomic<int> Ds1_bClockStop;

// Drives the interrupt line to level; interrupts are disabled by the caller.
static void _DriveLine(bool level)
{
    if (level == Ds1_bLineHigh)
        return;
    Ds1_bLineHigh = level;
    if (level)
        plat_IrqAssert(Ds1_nLine);
    else
        plat_IrqDeassert(Ds1_nLine);
}

// The window answers only while the memory-enable bit of the PCI command word is set.
static bool _MemoryEnabled(void)
{
    return Ds1_nCommand & 0x02;
}

static uint32_t _WindowRead(void*, uint32_t offset, int size)
{
    int irq = plat_IrqDisable();
    uint32_t value = 0xFFFFFFFFu >> (32 - 8 * size);
    {
        std::lock_guard<std::mutex> lock(Ds1_mutex);
        if (Ds1_pChip && _MemoryEnabled())
            value = Ds1_pChip->Read(offset, size);
    }
    plat_IrqRestore(irq);
    return value;
}

static void _WindowWrite(void*, uint32_t offset, uint32_t value, int size)
{
    int irq = plat_IrqDisable();
    bool bLevel = Ds1_bLineHigh;
    {
        std::lock_guard<std::mutex> lock(Ds1_mutex);
        if (Ds1_pChip && _MemoryEnabled())
        {
            Ds1_pChip->Write(offset, value, size);
            bLevel = Ds1_pChip->IrqLevel();
        }
    }
    _DriveLine(bLevel);
    plat_IrqRestore(irq);
}

// Configuration writes (the bus keeps the image): the chip follows the command word, and traces them.
static void _ConfigWrite(void*, int reg, uint32_t value, int size)
{
    std::lock_guard<std::mutex> lock(Ds1_mutex);
    if (reg <= 0x04 && 0x04 < reg + size)
        Ds1_nCommand = (uint8_t)(value >> (8 * (0x04 - reg)));
    if (Ds1_bTracing)
    {
        char line[32];
        snprintf(line, sizeof line, "C%d %02X %0*X\n", 8 * size, reg, 2 * size, (unsigned)value);
        Ds1_trace += line;
    }
}

int plat_Ds1Install(const Ds1Config_t* cfg)
{
    Ds1Config_t config;
    if (cfg)
        config = *cfg;
    else
        plat_Ds1DefaultConfig(&config);
    {
        std::lock_guard<std::mutex> lock(Ds1_mutex);
        if (Ds1_pChip)
            return -1;
        Ds1_pChip = new Ds1Chip(config);
        Ds1_nLine = config.irqLine;
        Ds1_bLineHigh = false;
        Ds1_nCommand = 0;
        if (Ds1_bTracing)
            Ds1_pChip->pTrace = &Ds1_trace;

        PlatPciDevice_t& d = Ds1_pciDevice;
        memset(&d, 0, sizeof d);
        d.vendorId = PLAT_DS1_VENDOR;
        d.deviceId = config.deviceId;
        d.classCode = PLAT_DS1_CLASS;
        le_Put16(d.config + 0x00, PLAT_DS1_VENDOR);
        le_Put16(d.config + 0x02, config.deviceId);
        le_Put32(d.config + 0x08, config.revision | (PLAT_DS1_CLASS << 8));
        le_Put32(d.config + 0x10, config.windowBase); // 32-bit memory window, not prefetchable
        d.config[0x3C] = config.irqLine;
        d.config[0x3D] = 1; // interrupt pin A
        d.config[0x48] = config.legacyControl;
        d.configWrite = _ConfigWrite;
    }
    plat_PciAdd(&Ds1_pciDevice);
    PlatMmioDevice_t window = {_WindowRead, _WindowWrite, nullptr};
    plat_MmioMap(config.windowBase, PLAT_DS1_WINDOW_SIZE, &window);
    return 0;
}

void plat_Ds1Remove(void)
{
    plat_Ds1StopClock();
    int irq = plat_IrqDisable();
    Ds1Chip* chip;
    {
        std::lock_guard<std::mutex> lock(Ds1_mutex);
        chip = Ds1_pChip;
        Ds1_pChip = nullptr;
    }
    _DriveLine(false);
    plat_IrqRestore(irq);
    if (!chip)
        return;
    // The PCI entry stays (the bus has no hot removal; plat_PciReset clears it); the window goes.
    plat_MmioUnmap(chip->config.windowBase);
    delete chip;
}

int plat_Ds1Step(int16_t* out)
{
    int16_t frame[2 * PLAT_DS1_FRAME_SAMPLES];
    int ran = -1;
    // Samples nobody takes are not made: the chip advances its voices alone (what the driver reads back).
    const bool bHeard = out || plat_SoundOutHeard();
    int irq = plat_IrqDisable();
    bool bLevel = Ds1_bLineHigh;
    {
        std::lock_guard<std::mutex> lock(Ds1_mutex);
        if (Ds1_pChip)
        {
            ran = Ds1_pChip->Frame(frame, bHeard) ? 1 : 0;
            bLevel = Ds1_pChip->IrqLevel();
        }
    }
    _DriveLine(bLevel);
    plat_IrqRestore(irq);
    if (ran < 0)
        return -1;
    plat_SoundOutWrite(frame, PLAT_DS1_FRAME_SAMPLES);
    if (out)
        memcpy(out, frame, sizeof frame);
    return ran;
}

// Platform time of the end of frame n counted from the clock's start: n × 256 / 48000 s.
static uint64_t _FrameDeadlineNs(uint64_t start, uint64_t n)
{
    const uint64_t num = 1000000000ull * PLAT_DS1_FRAME_SAMPLES;
    return start + (n * num + PLAT_DS1_SAMPLE_RATE - 1) / PLAT_DS1_SAMPLE_RATE;
}

// The chip's clock: one frame at each deadline; when the host fell far behind (a real clock stopped
// in a debugger), the count restarts from now rather than rushing to catch up.
static void _ClockThread(void*)
{
    plat_IrqTakeDeliveries(); // the frame's interrupt runs here, not on a thread woken for it
    uint64_t start = plat_ClockNowNs();
    uint64_t n = 0;
    while (!Ds1_bClockStop)
    {
        uint64_t due = _FrameDeadlineNs(start, ++n);
        LARGE_INTEGER at;
        at.QuadPart = (int64_t)((due + 99) / 100);
        SetWaitableTimer(Ds1_hClockTimer, &at, 0, nullptr, nullptr, FALSE);
        WaitForSingleObject(Ds1_hClockTimer, INFINITE);
        if (Ds1_bClockStop)
            break;
        plat_Ds1Step(nullptr);
        uint64_t now = plat_ClockNowNs();
        if (now > due + 100000000ull)
        {
            start = now;
            n = 0;
        }
    }
}

void plat_Ds1StartClock(void)
{
    if (Ds1_hClockThread)
        return;
    Ds1_bClockStop = 0;
    Ds1_hClockTimer = CreateWaitableTimer(nullptr, FALSE, nullptr);
    Ds1_hClockThread = _beginthread(_ClockThread, 0, nullptr);
    if (Ds1_hClockThread == (uintptr_t)-1)
    {
        Ds1_hClockThread = 0;
        CloseHandle(Ds1_hClockTimer);
        Ds1_hClockTimer = nullptr;
        return;
    }
    plat_SetThreadName((HANDLE)Ds1_hClockThread, "ds1_Clock");
}

void plat_Ds1StopClock(void)
{
    if (!Ds1_hClockThread)
        return;
    Ds1_bClockStop = 1;
    LARGE_INTEGER now;
    now.QuadPart = -1;
    SetWaitableTimer(Ds1_hClockTimer, &now, 0, nullptr, nullptr, FALSE);
    WaitForSingleObject((HANDLE)Ds1_hClockThread, INFINITE);
    CloseHandle((HANDLE)Ds1_hClockThread);
    CloseHandle(Ds1_hClockTimer);
    Ds1_hClockThread = 0;
    Ds1_hClockTimer = nullptr;
}

void plat_Ds1TraceBegin(void)
{
    std::lock_guard<std::mutex> lock(Ds1_mutex);
    Ds1_trace.clear();
    Ds1_bTracing = true;
    if (Ds1_pChip)
        Ds1_pChip->pTrace = &Ds1_trace;
}

std::string plat_Ds1TraceEnd(void)
{
    std::lock_guard<std::mutex> lock(Ds1_mutex);
    if (Ds1_pChip)
    {
        Ds1_pChip->TraceFlush();
        Ds1_pChip->pTrace = nullptr;
    }
    Ds1_bTracing = false;
    std::string trace;
    trace.swap(Ds1_trace);
    return trace;
}

void plat_Ds1GetStats(Ds1Stats_t* stats)
{
    std::lock_guard<std::mutex> lock(Ds1_mutex);
    if (Ds1_pChip)
        *stats = Ds1_pChip->stats;
    else
        memset(stats, 0, sizeof *stats);
}

uint16_t plat_Ds1CodecRegister(int reg)
{
    std::lock_guard<std::mutex> lock(Ds1_mutex);
    return (Ds1_pChip && reg >= 0 && reg < 0x80) ? Ds1_pChip->codec[reg >> 1] : 0xFFFF;
}
