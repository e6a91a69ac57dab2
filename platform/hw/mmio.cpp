// Memory-mapped register windows: a small table of device windows looked up by bus address.
#include "platform/hw/mmio.h"

#include <mutex>
#include <vector>

namespace
{
struct Window
{
    uint32_t base;
    uint32_t size;
    PlatMmioDevice_t device;
};

} // namespace

static std::mutex Mmio_mutex;
static std::vector<Window> Mmio_aWindows;

// The window holding address, copied out so that the handler runs without the table's lock.
static bool _FindWindow(uint32_t address, Window* out)
{
    std::lock_guard<std::mutex> lock(Mmio_mutex);
    for (const Window& w : Mmio_aWindows)
    {
        if (address - w.base < w.size)
        {
            *out = w;
            return true;
        }
    }
    return false;
}

static uint32_t _Read(uint32_t address, int size)
{
    Window w;
    if (!_FindWindow(address, &w) || !w.device.read)
        return 0xFFFFFFFFu >> (32 - 8 * size);
    return w.device.read(w.device.ctx, address - w.base, size);
}

static void _Write(uint32_t address, uint32_t value, int size)
{
    Window w;
    if (_FindWindow(address, &w) && w.device.write)
        w.device.write(w.device.ctx, address - w.base, value, size);
}

void plat_MmioMap(uint32_t base, uint32_t size, const PlatMmioDevice_t* device)
{
    plat_MmioUnmap(base);
    std::lock_guard<std::mutex> lock(Mmio_mutex);
    Mmio_aWindows.push_back(Window{base, size, *device});
}

void plat_MmioUnmap(uint32_t base)
{
    std::lock_guard<std::mutex> lock(Mmio_mutex);
    for (size_t i = 0; i < Mmio_aWindows.size(); i++)
    {
        if (Mmio_aWindows[i].base == base)
        {
            Mmio_aWindows.erase(Mmio_aWindows.begin() + i);
            return;
        }
    }
}

uint8_t plat_MmioRead8(uint32_t address)
{
    return (uint8_t)_Read(address, 1);
}

uint16_t plat_MmioRead16(uint32_t address)
{
    return (uint16_t)_Read(address, 2);
}

uint32_t plat_MmioRead32(uint32_t address)
{
    return _Read(address, 4);
}

void plat_MmioWrite8(uint32_t address, uint8_t value)
{
    _Write(address, value, 1);
}

void plat_MmioWrite16(uint32_t address, uint16_t value)
{
    _Write(address, value, 2);
}

void plat_MmioWrite32(uint32_t address, uint32_t value)
{
    _Write(address, value, 4);
}
