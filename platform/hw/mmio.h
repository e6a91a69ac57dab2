// Memory-mapped register windows of the simulated PCI devices: reads and writes at bus addresses.
#pragma once

#include <cstdint>

// A device model's window handlers: offset is from the window's base; size is 1, 2 or 4 bytes.
typedef struct PlatMmioDevice_s
{
    uint32_t (*read)(void* ctx, uint32_t offset, int size);
    void (*write)(void* ctx, uint32_t offset, uint32_t value, int size);
    void* ctx;
} PlatMmioDevice_t;

// Maps the bus addresses base..base+size-1 to a device model (the device is copied).
void plat_MmioMap(uint32_t base, uint32_t size, const PlatMmioDevice_t* device);
// Removes the window that starts at base; reads there then return all ones, writes are dropped.
void plat_MmioUnmap(uint32_t base);
// Register accesses by bus address, as the processor makes them through a device's base address.
// Reads an 8-bit register at a bus address.
uint8_t plat_MmioRead8(uint32_t address);
// Reads a 16-bit register at a bus address.
uint16_t plat_MmioRead16(uint32_t address);
// Reads a 32-bit register at a bus address.
uint32_t plat_MmioRead32(uint32_t address);
// Writes an 8-bit register at a bus address.
void plat_MmioWrite8(uint32_t address, uint8_t value);
// Writes a 16-bit register at a bus address.
void plat_MmioWrite16(uint32_t address, uint16_t value);
// Writes a 32-bit register at a bus address.
void plat_MmioWrite32(uint32_t address, uint32_t value);
