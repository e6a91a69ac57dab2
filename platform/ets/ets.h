// The board's kernel services: port I/O, the interrupt controller, PCI configuration and tick settings.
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

// Maps ports first..first+count-1 to a device model (replacing any earlier mapping of those ports); the
// table is copied. Handlers run on the caller of inp/outp, under no platform lock: a model shared with
// its interrupt handler guards itself with plat_IrqDisable. Port access is no scheduling point.
void plat_PortMap(uint16_t first, uint16_t count, const PlatPortDevice_t* device);
// Removes the mapping of those ports; reads then return all ones, writes are dropped.
void plat_PortUnmap(uint16_t first, uint16_t count);
// Reads a byte from a port (0xFF where no device is mapped).
uint8_t inp(uint16_t port);
// Reads a 16-bit word from a port (0xFFFF where no device is mapped).
uint16_t inpw(uint16_t port);
// Reads a 32-bit word from a port (all ones where no device is mapped).
uint32_t inpd(uint16_t port);
// Writes a byte to a port (dropped where no device is mapped).
void outp(uint16_t port, uint8_t value);
// Writes a 16-bit word to a port (dropped where no device is mapped).
void outpw(uint16_t port, uint16_t value);
// Writes a 32-bit word to a port (dropped where no device is mapped).
void outpd(uint16_t port, uint32_t value);

// Interrupts ---------------------------------------------------------------------------------------

// Interrupt lines 0-15 reach vectors 0x08-0x0F (lines 0-7) and 0x70-0x77 (lines 8-15).
#define PLAT_IRQ_LINES 16
typedef void (*EtsInterruptHandler_t)(void);
typedef struct EtsSavedHandler_s
{
    EtsInterruptHandler_t pfnHandler;
} EtsSavedHandler_t;

// The vector of an interrupt line (-1 for no line).
int plat_IrqVector(int line);
// Saves the handler installed on vector (0-255) into saved (pfnHandler null when none); 0, or -1 for a
// bad vector or a null saved.
int EtsSaveInterruptHandler(EtsSavedHandler_t* saved, int vector);
// Installs handler on vector (null removes it); returns 0, or -1 for a vector outside 0-255.
int EtsSetInterruptHandler(int vector, EtsInterruptHandler_t handler);
// Restores a handler saved by EtsSaveInterruptHandler; as EtsSetInterruptHandler.
int EtsRestoreInterruptHandler(const EtsSavedHandler_t* saved, int vector);
// Enables delivery of a line at the interrupt controller (all lines start disabled).
void EtsPicEnable(int line);
// Stops delivery of a line at the interrupt controller.
void EtsPicDisable(int line);
// End of interrupt: clears the line's in-service bit; the line may be delivered again.
void EtsPicEOI(int line);

// Device models drive their line. A line is delivered when it is asserted, enabled, not in service and
// its vector has a handler, and no thread holds the interrupt lock; delivery sets its in-service bit
// and calls the handler with the interrupt lock held. A line still asserted after the handler's EOI is
// delivered again (level-triggered): the handler must make its device deassert the line. Lines go
// lowest number first.
void plat_IrqAssert(int line);
// Lowers a device's interrupt line, so that it is no longer delivered.
void plat_IrqDeassert(int line);
// Disables interrupts (cli): takes the global re-entrant interrupt lock that handlers run under,
// waiting while another thread holds it; returns the previous state (1 enabled, 0 already disabled).
int plat_IrqDisable(void);
// Undoes one plat_IrqDisable (sti when previous was 1); the outermost one frees the lock, and a pending
// line is delivered at once (in simulated time before the caller runs on).
void plat_IrqRestore(int previous);
// Real time: the calling thread (a device model's own) delivers the lines ready when its outermost
// plat_IrqRestore enables interrupts again, running their handlers there before the interrupt lock is
// freed, where the interrupt thread would otherwise be woken for them. Nothing changes in simulated or
// manual time, nor with manual delivery.
void plat_IrqTakeDeliveries(void);
// Delivery normally runs on the platform's interrupt thread, started with the first handler installed
// (a service thread named "interrupts"); manual delivery (nonzero) stops it, and tests then run the
// pending handlers on their own thread with plat_IrqDeliverPending.
void plat_IrqSetManualDelivery(int bManual);
// Runs the handler of every line deliverable now, once each, on the calling thread (taking the interrupt
// lock around each); returns how many ran (0 when the caller has interrupts disabled).
int plat_IrqDeliverPending(void);
// Real time: how many times the interrupt thread slept and was woken since it started (0 without one).
uint64_t plat_IrqThreadWakeups(void);
// Forgets every handler and line state, stops the interrupt thread and returns to thread delivery
// (between tests, called by a thread that does not hold the interrupt lock).
void plat_IrqReset(void);

// PCI ----------------------------------------------------------------------------------------------

typedef struct PlatPciDevice_s
{
    uint16_t vendorId;
    uint16_t deviceId;
    uint32_t classCode;  // class, subclass and programming interface, 24 bits
    uint8_t config[256]; // configuration space image; bytes 0-3 (ids) and 9-11 (class) are set from the
                         // fields by plat_PciAdd; bytes 0-3 and 8-11 ignore configuration writes
    void (*configWrite)(void* ctx, int reg, uint32_t value, int size); // optional, called after the image
                                                                       // took the write, outside any lock
    void* ctx;
} PlatPciDevice_t;

// A device's bus location as the kernel's PCI calls hand it out.
typedef uint32_t EtsPciDevice_t;

// Registers a simulated device on the bus (at the next free slot: bus << 16 | device << 11); returns its
// location. The device stays the caller's and must outlive its registration; its model may change
// config itself.
EtsPciDevice_t plat_PciAdd(PlatPciDevice_t* device);
// Removes every simulated device and clears plat_PciFailInit.
void plat_PciReset(void);
// Test hook: makes EtsPCIInit fail (nonzero) or succeed again.
void plat_PciFailInit(int bFail);
// Starts the kernel's PCI services: 0 on success, 1 when they fail.
int EtsPCIInit(void);
// Finds the index-th device (in registration order) with the ids: nonzero when found, its location in
// *device.
int EtsPCIFindDevice(uint16_t deviceId, uint16_t vendorId, int index, EtsPciDevice_t* device);
// Finds the index-th device whose whole 24-bit class code equals classCode: nonzero when found.
int EtsPCIFindDeviceByClass(uint32_t classCode, int index, EtsPciDevice_t* device);
// Configuration access, little-endian; reads of an unknown device or past byte 255 give all ones, such
// writes are dropped.
// Reads an 8-bit configuration register of a device.
uint8_t EtsPCIReadCfgByte(EtsPciDevice_t device, int reg);
// Reads a 16-bit configuration register of a device.
uint16_t EtsPCIReadCfgWord(EtsPciDevice_t device, int reg);
// Reads a 32-bit configuration register of a device.
uint32_t EtsPCIReadCfgDWord(EtsPciDevice_t device, int reg);
// Writes an 8-bit configuration register of a device.
void EtsPCIWriteCfgByte(EtsPciDevice_t device, int reg, uint8_t value);
// Writes a 16-bit configuration register of a device.
void EtsPCIWriteCfgWord(EtsPciDevice_t device, int reg, uint16_t value);
// Writes a 32-bit configuration register of a device.
void EtsPCIWriteCfgDWord(EtsPciDevice_t device, int reg, uint32_t value);

// Kernel tick settings -------------------------------------------------------------------------------

// Time slice and timer period in milliseconds (settings only: the host's scheduling is unchanged); both
// start at 10, values below 1 are ignored.
// The time slice in ms.
int EtsGetTimeSlice(void);
// Sets the time slice in ms (values below 1 are ignored).
void EtsSetTimeSlice(int ms);
// The timer period in ms.
int EtsGetTimerPeriod(void);
// Sets the timer period in ms (values below 1 are ignored).
void EtsSetTimerPeriod(int ms);
