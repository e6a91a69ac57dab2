// The port I/O bus: inp/outp and their word and double-word forms dispatched to the mapped device models.
#include "platform/ets/ets.h"

#include <atomic>
#include <deque>
#include <mutex>

namespace
{
// Routes each port access through a table with one atomic pointer per port to the handlers of the
// device mapped there. Mapping copies the handlers into a list that only grows and then publishes
// the copy's address, so accesses need no lock and can finish on a mapping that has just been
// replaced. Ports_mutex guards only the list.
std::mutex Ports_mutex;
std::deque<PlatPortDevice_t> Ports_devices; // every mapping made; kept, since a read may still be using one
std::atomic<const PlatPortDevice_t*> Ports_apMap[0x10000];
} // namespace

void plat_PortMap(uint16_t first, uint16_t count, const PlatPortDevice_t* device)
{
    if (!device)
    {
        plat_PortUnmap(first, count);
        return;
    }
    std::lock_guard<std::mutex> lock(Ports_mutex);
    Ports_devices.push_back(*device);
    // A deque keeps its elements in place when it grows at the back, so the addresses already in
    // the map stay valid.
    const PlatPortDevice_t* d = &Ports_devices.back();
    // The 32-bit counter cannot wrap: first 0xFFF0 with count 0x20 maps 0xFFF0 to 0xFFFF and
    // stops.
    for (uint32_t port = first; port < (uint32_t)first + count && port <= 0xFFFF; port++)
        Ports_apMap[port].store(d, std::memory_order_release);
}

void plat_PortUnmap(uint16_t first, uint16_t count)
{
    for (uint32_t port = first; port < (uint32_t)first + count && port <= 0xFFFF; port++)
        Ports_apMap[port].store(nullptr, std::memory_order_release);
}

static uint32_t _Read(uint16_t port, int size, uint32_t mask)
{
    const PlatPortDevice_t* d = Ports_apMap[port].load(std::memory_order_acquire);
    if (!d || !d->read)
        return mask;
    // A wide access is one handler call at its first port, not split over the next ones; the mask
    // drops bits beyond its size.
    return d->read(d->ctx, port, size) & mask;
}

static void _Write(uint16_t port, uint32_t value, int size)
{
    const PlatPortDevice_t* d = Ports_apMap[port].load(std::memory_order_acquire);
    if (d && d->write)
        d->write(d->ctx, port, value, size);
}

uint8_t inp(uint16_t port)
{
    return (uint8_t)_Read(port, 1, 0xFF);
}

uint16_t inpw(uint16_t port)
{
    return (uint16_t)_Read(port, 2, 0xFFFF);
}

uint32_t inpd(uint16_t port)
{
    return _Read(port, 4, 0xFFFFFFFFu);
}

void outp(uint16_t port, uint8_t value)
{
    _Write(port, value, 1);
}

void outpw(uint16_t port, uint16_t value)
{
    _Write(port, value, 2);
}

void outpd(uint16_t port, uint32_t value)
{
    _Write(port, value, 4);
}
