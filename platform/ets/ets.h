// Kernel services of the cabinet's board: port I/O bus, interrupt controller, PCI configuration, tick settings.
#pragma once

#include <cstdint>

// Port I/O -----------------------------------------------------------------------------------------

// A device model's port handlers: read returns the value at port (size 1, 2 or 4 bytes), write stores one.
typedef struct PlatPortDevice_s
{
    uint32_t (*read)(void* ctx, uint16_t port, int size);
    void (*write)(void* ctx, uint16_t port, uint32_t value, int size);
    void* ctx;
} PlatPortDevice_t;

// Maps ports first..first+count-1 to a device model (replacing any earlier mapping of those ports).
void plat_PortMap(uint16_t first, uint16_t count, const PlatPortDevice_t* device);
// Removes the mapping of those ports; reads then return all ones, writes are dropped.
void plat_PortUnmap(uint16_t first, uint16_t count);
uint8_t inp(uint16_t port);
uint16_t inpw(uint16_t port);
uint32_t inpd(uint16_t port);
void outp(uint16_t port, uint8_t value);
void outpw(uint16_t port, uint16_t value);
void outpd(uint16_t port, uint32_t value);

// Interrupts ---------------------------------------------------------------------------------------

// Interrupt lines 0-15 reach vectors 0x08-0x0F (lines 0-7) and 0x70-0x77 (lines 8-15).
#define PLAT_IRQ_LINES 16
typedef void (*EtsInterruptHandler_t)(void);
typedef struct EtsSavedHandler_s
{
    EtsInterruptHandler_t pfnHandler;
} EtsSavedHandler_t;

// The vector of an interrupt line.
int plat_IrqVector(int line);
// Saves the handler installed on vector into saved (pfnHandler null when none).
int EtsSaveInterruptHandler(EtsSavedHandler_t* saved, int vector);
// Installs handler on vector (null removes it); returns 0.
int EtsSetInterruptHandler(int vector, EtsInterruptHandler_t handler);
// Restores a handler saved by EtsSaveInterruptHandler.
int EtsRestoreInterruptHandler(const EtsSavedHandler_t* saved, int vector);
// Enables or disables delivery of a line at the interrupt controller.
void EtsPicEnable(int line);
void EtsPicDisable(int line);
// End of interrupt: the line may be delivered again.
void EtsPicEOI(int line);

// Device models drive their line: asserted (level) lines are delivered while enabled and not in service.
void plat_IrqAssert(int line);
void plat_IrqDeassert(int line);
// Disables interrupts (takes the global re-entrant interrupt lock handlers run under); returns the
// previous state for plat_IrqRestore.
int plat_IrqDisable(void);
void plat_IrqRestore(int previous);
// Delivery normally runs on the platform's interrupt thread, started with the first handler; tests may
// choose manual delivery and run every pending handler on the calling thread.
void plat_IrqSetManualDelivery(int bManual);
// Runs the handlers of every deliverable line now; returns how many ran.
int plat_IrqDeliverPending(void);
// Forgets every handler, line state and the interrupt thread (between tests).
void plat_IrqReset(void);

// PCI ----------------------------------------------------------------------------------------------

typedef struct PlatPciDevice_s
{
    uint16_t vendorId;
    uint16_t deviceId;
    uint32_t classCode; // class, subclass and programming interface, 24 bits
    uint8_t config[256]; // configuration space image; words 0-2 and 0x08-0x0B are kept in step with the ids
    void (*configWrite)(void* ctx, int reg, uint32_t value, int size); // optional write hook
    void* ctx;
} PlatPciDevice_t;

// A device's bus location as the kernel's PCI calls hand it out.
typedef uint32_t EtsPciDevice_t;

// Registers a simulated device on the bus (at the next free slot); returns its location.
EtsPciDevice_t plat_PciAdd(PlatPciDevice_t* device);
// Removes every simulated device.
void plat_PciReset(void);
// Starts the kernel's PCI services: 0 on success.
int EtsPCIInit(void);
// Finds the index-th device with the ids: nonzero when found, its location in *device.
int EtsPCIFindDevice(uint16_t deviceId, uint16_t vendorId, int index, EtsPciDevice_t* device);
// Finds the index-th device of a 24-bit class code: nonzero when found.
int EtsPCIFindDeviceByClass(uint32_t classCode, int index, EtsPciDevice_t* device);
uint8_t EtsPCIReadCfgByte(EtsPciDevice_t device, int reg);
uint16_t EtsPCIReadCfgWord(EtsPciDevice_t device, int reg);
uint32_t EtsPCIReadCfgDWord(EtsPciDevice_t device, int reg);
void EtsPCIWriteCfgByte(EtsPciDevice_t device, int reg, uint8_t value);
void EtsPCIWriteCfgWord(EtsPciDevice_t device, int reg, uint16_t value);
void EtsPCIWriteCfgDWord(EtsPciDevice_t device, int reg, uint32_t value);

// Kernel tick settings -------------------------------------------------------------------------------

// Time slice and timer period in milliseconds (settings only: the host's scheduling is unchanged).
int EtsGetTimeSlice(void);
void EtsSetTimeSlice(int ms);
int EtsGetTimerPeriod(void);
void EtsSetTimerPeriod(int ms);
