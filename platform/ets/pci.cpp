// PCI configuration space of the simulated devices: registration, search by ids and class, config access.
#include "platform/ets/ets.h"

#include <mutex>
#include <vector>

namespace
{
// Keeps a list of registered device models and answers configuration reads, writes and searches
// from each model's own 256-byte image. A device's place in the list fixes its location: searches
// turn an index into a location, and accesses turn that location back into the same entry.
// Pci_mutex guards the list, the failure flag and the image accesses of the configuration calls; a
// device's write hook runs only after it is released.
std::mutex Pci_mutex;
std::vector<PlatPciDevice_t*> Pci_devices; // device i sits at slot i + 1 (slot 0 is the host bridge's)
bool Pci_bFailInit = false;
} // namespace

// Slot n is bus n / 32, device n % 32, function 0, encoded as the configuration address does.
static EtsPciDevice_t _Location(size_t index)
{
    // Index 0 gives slot 1 and location 0x0800; index 31 gives slot 32, which is bus 1, device 0,
    // location 0x10000.
    size_t slot = index + 1;
    return (EtsPciDevice_t)((slot / 32) << 16 | (slot % 32) << 11);
}

// Inverse of _Location; the caller holds Pci_mutex, as the list is read here.
static PlatPciDevice_t* _Device(EtsPciDevice_t location)
{
    // A nonzero function number, register bits or bits above the bus byte name no device, which
    // also turns away the all-ones value plat_PciAdd returns for null.
    if (location & 0xFF0007FFu)
        return nullptr;
    size_t slot = (location >> 16 & 0xFF) * 32 + (location >> 11 & 0x1F);
    if (slot == 0 || slot > Pci_devices.size())
        return nullptr;
    return Pci_devices[slot - 1];
}

// The identification registers (ids, revision, class) read as the device says and ignore writes.
static bool _ReadOnly(int reg)
{
    return reg < 4 || (reg >= 8 && reg < 12);
}

EtsPciDevice_t plat_PciAdd(PlatPciDevice_t* device)
{
    if (!device)
        return (EtsPciDevice_t)-1;
    device->config[0] = (uint8_t)device->vendorId;
    device->config[1] = (uint8_t)(device->vendorId >> 8);
    device->config[2] = (uint8_t)device->deviceId;
    device->config[3] = (uint8_t)(device->deviceId >> 8);
    // Byte 8, the revision, stays as the caller filled it. A classCode of 0x0C0310 goes into bytes
    // 9 to 11 as 0x10, 0x03, 0x0C.
    device->config[9] = (uint8_t)device->classCode;
    device->config[10] = (uint8_t)(device->classCode >> 8);
    device->config[11] = (uint8_t)(device->classCode >> 16);
    std::lock_guard<std::mutex> lock(Pci_mutex);
    Pci_devices.push_back(device);
    return _Location(Pci_devices.size() - 1);
}

void plat_PciReset(void)
{
    std::lock_guard<std::mutex> lock(Pci_mutex);
    // Only the pointers go, since the devices belong to the caller; the next one added gets slot 1
    // again.
    Pci_devices.clear();
    Pci_bFailInit = false;
}

void plat_PciFailInit(int bFail)
{
    std::lock_guard<std::mutex> lock(Pci_mutex);
    Pci_bFailInit = bFail != 0;
}

int EtsPCIInit(void)
{
    std::lock_guard<std::mutex> lock(Pci_mutex);
    return Pci_bFailInit ? 1 : 0;
}

// The index-th device that match accepts.
template <typename Match> static int _Find(int index, EtsPciDevice_t* device, Match match)
{
    std::lock_guard<std::mutex> lock(Pci_mutex);
    // index counts down only on a match: with index 1 the first match sees 1 and is passed over,
    // the second sees 0 and is returned. When nothing is found, *device keeps its old value.
    for (size_t i = 0; i < Pci_devices.size(); i++)
        if (match(Pci_devices[i]) && index-- == 0)
        {
            if (device)
                *device = _Location(i);
            return 1;
        }
    return 0;
}

int EtsPCIFindDevice(uint16_t deviceId, uint16_t vendorId, int index, EtsPciDevice_t* device)
{
    return _Find(index, device,
                 [=](const PlatPciDevice_t* d)
                 { return d->deviceId == deviceId && d->vendorId == vendorId; });
}

int EtsPCIFindDeviceByClass(uint32_t classCode, int index, EtsPciDevice_t* device)
{
    return _Find(index, device,
                 [=](const PlatPciDevice_t* d) { return d->classCode == (classCode & 0xFFFFFF); });
}

// Little-endian read of size bytes; all ones for an unknown device or a register outside the space.
static uint32_t _ReadCfg(EtsPciDevice_t location, int reg, int size)
{
    std::lock_guard<std::mutex> lock(Pci_mutex);
    PlatPciDevice_t* d = _Device(location);
    // The whole access must fit, so a dword may start at 252 but not at 253. All ones for 4 bytes
    // is spelled out because shifting a 32-bit value by 32 is undefined.
    if (!d || reg < 0 || reg + size > 256)
        return size == 4 ? 0xFFFFFFFFu : (1u << (8 * size)) - 1;
    uint32_t value = 0;
    // Goes from the highest byte down, so bytes 0x34, 0x12 give 0x1234; reg needs no alignment.
    for (int i = size - 1; i >= 0; i--)
        value = value << 8 | d->config[reg + i];
    return value;
}

static void _WriteCfg(EtsPciDevice_t location, int reg, uint32_t value, int size)
{
    void (*hook)(void*, int, uint32_t, int);
    void* ctx;
    {
        std::lock_guard<std::mutex> lock(Pci_mutex);
        PlatPciDevice_t* d = _Device(location);
        if (!d || reg < 0 || reg + size > 256)
            return;
        // Each byte is tested by itself: a word written at 3 leaves byte 3 alone and puts its high
        // half in byte 4.
        for (int i = 0; i < size; i++)
            if (!_ReadOnly(reg + i))
                d->config[reg + i] = (uint8_t)(value >> (8 * i));
        // Copied under the lock and called after it, so that the hook can itself use the
        // configuration calls; Pci_mutex is not recursive and would deadlock.
        hook = d->configWrite;
        ctx = d->ctx;
    }
    // The hook gets the value as written, including bytes that the image ignored.
    if (hook)
        hook(ctx, reg, value, size);
}

uint8_t EtsPCIReadCfgByte(EtsPciDevice_t device, int reg)
{
    return (uint8_t)_ReadCfg(device, reg, 1);
}

uint16_t EtsPCIReadCfgWord(EtsPciDevice_t device, int reg)
{
    return (uint16_t)_ReadCfg(device, reg, 2);
}

uint32_t EtsPCIReadCfgDWord(EtsPciDevice_t device, int reg)
{
    return _ReadCfg(device, reg, 4);
}

void EtsPCIWriteCfgByte(EtsPciDevice_t device, int reg, uint8_t value)
{
    _WriteCfg(device, reg, value, 1);
}

void EtsPCIWriteCfgWord(EtsPciDevice_t device, int reg, uint16_t value)
{
    _WriteCfg(device, reg, value, 2);
}

void EtsPCIWriteCfgDWord(EtsPciDevice_t device, int reg, uint32_t value)
{
    _WriteCfg(device, reg, value, 4);
}
