// The 16550 UART model: what the host's driver sees through ports base..base+7 and the interrupt line.
#include "platform/hw/uart16550.h"

#include "platform/ets/ets.h"
#include "platform/hw/hwsched.h"
#include "platform/hw/irqlock.h"

#include <deque>

#define UART_FIFO_SIZE 16
#define UART_CLOCK_HZ 115200ull // baud rate at divisor 1

// Line status bits.
#define LSR_DR 0x01
#define LSR_OE 0x02
#define LSR_THRE 0x20
#define LSR_TEMT 0x40
#define LSR_ERRORS 0x1E

// Interrupt identification values (bits 6-7 are added while the FIFOs are on).
#define IIR_NONE 0x01
#define IIR_MODEM 0x00
#define IIR_THRE 0x02
#define IIR_RX_DATA 0x04
#define IIR_LINE 0x06
#define IIR_TIMEOUT 0x0C

// Modem status as the board's side holds it: CTS, DSR and DCD on, nothing changing.
#define MSR_STEADY 0xB0

typedef struct UartFifo_s
{
    uint8_t a[UART_FIFO_SIZE];
    int nHead;
    int nCount;
} UartFifo_t;

struct Uart16550_s
{
    UartConfig_t config;
    UartLine_t line;
    int device;
    PlatPortDevice_t ports;

    uint8_t ier, lcr, mcr, scr, dll, dlm;
    int bFifoOn;
    int nTrigger;
    UartFifo_t rx, tx;
    uint8_t lsrErrors;
    int bThrePending;
    std::deque<uint8_t> lineIn; // bytes on the wire toward the receive FIFO

    // Pacing: the byte in the transmit shift register and when it is out; the next arrival from the line;
    // the last receive activity, from which the character time-out runs.
    int bShifting;
    uint8_t shiftByte;
    uint64_t shiftDoneNs;
    uint64_t rxNextNs;
    uint64_t rxActivityNs;
};

static int _FifoCapacity(const Uart16550_t* u)
{
    return u->bFifoOn ? UART_FIFO_SIZE : 1;
}

static int _FifoPush(Uart16550_t* u, UartFifo_t* f, uint8_t byte)
{
    if (f->nCount >= _FifoCapacity(u))
        return 0;
    f->a[(f->nHead + f->nCount++) % UART_FIFO_SIZE] = byte;
    return 1;
}

static uint8_t _FifoPop(UartFifo_t* f)
{
    uint8_t byte = f->a[f->nHead];
    f->nHead = (f->nHead + 1) % UART_FIFO_SIZE;
    f->nCount--;
    return byte;
}

uint64_t uart_CharTimeNs(const Uart16550_t* u)
{
    unsigned divisor = (unsigned)u->dll | (unsigned)u->dlm << 8;
    if (divisor == 0)
        divisor = 65536;
    unsigned bits = 1 + 5 + (u->lcr & 3) + ((u->lcr & 8) ? 1 : 0) + ((u->lcr & 4) ? 2 : 1);
    return (uint64_t)bits * divisor * 1000000000ull / UART_CLOCK_HZ;
}

// Without pacing the line is infinitely fast: the receive FIFO fills from it whenever there is room.
static void _FillRxAtOnce(Uart16550_t* u)
{
    while (!u->lineIn.empty() && _FifoPush(u, &u->rx, u->lineIn.front()))
        u->lineIn.pop_front();
}

// Moves the next byte of the transmit FIFO into the shift register at time now.
static void _StartShift(Uart16550_t* u, uint64_t now)
{
    if (u->bShifting || u->tx.nCount == 0)
        return;
    u->shiftByte = _FifoPop(&u->tx);
    u->bShifting = 1;
    u->shiftDoneNs = now + uart_CharTimeNs(u);
    if (u->tx.nCount == 0)
        u->bThrePending = 1;
}

// Brings a paced UART up to time now: bytes finish sending and bytes arrive, in their order.
static void _Advance(Uart16550_t* u, uint64_t now)
{
    while (u->bShifting && u->shiftDoneNs <= now)
    {
        uint64_t done = u->shiftDoneNs;
        uint8_t byte = u->shiftByte;
        u->bShifting = 0;
        _StartShift(u, done);
        u->line.pfnReceive(u->line.ctx, byte);
    }
    while (!u->lineIn.empty() && u->rxNextNs <= now)
    {
        uint64_t at = u->rxNextNs;
        if (!_FifoPush(u, &u->rx, u->lineIn.front()))
            u->lsrErrors |= LSR_OE;
        u->lineIn.pop_front();
        u->rxActivityNs = at;
        u->rxNextNs = at + uart_CharTimeNs(u);
    }
}

static int _TimeoutDue(const Uart16550_t* u, uint64_t now)
{
    if (!u->bFifoOn || u->rx.nCount == 0 || u->rx.nCount >= u->nTrigger)
        return 0;
    if (!u->config.bPacing)
        return u->lineIn.empty();
    return now >= u->rxActivityNs + 4 * uart_CharTimeNs(u);
}

// The highest-priority pending interrupt, as the identification register shows it (without bits 6-7).
static uint8_t _Identify(const Uart16550_t* u, uint64_t now)
{
    if ((u->ier & 0x04) && (u->lsrErrors & LSR_ERRORS))
        return IIR_LINE;
    if (u->ier & 0x01)
    {
        if (u->rx.nCount >= (u->bFifoOn ? u->nTrigger : 1))
            return IIR_RX_DATA;
        if (_TimeoutDue(u, now))
            return IIR_TIMEOUT;
    }
    if ((u->ier & 0x02) && u->bThrePending)
        return IIR_THRE;
    return IIR_NONE;
}

// After any change: drive the interrupt line (OUT2 gates it) and ask for the next timed step.
static void _Settle(Uart16550_t* u, uint64_t now)
{
    if (_Identify(u, now) != IIR_NONE && (u->mcr & 0x08))
        plat_IrqAssert(u->config.irq);
    else
        plat_IrqDeassert(u->config.irq);
    if (!u->config.bPacing)
        return;
    uint64_t next = HW_NEVER;
    if (u->bShifting)
        next = u->shiftDoneNs;
    if (!u->lineIn.empty() && u->rxNextNs < next)
        next = u->rxNextNs;
    if (u->bFifoOn && u->rx.nCount > 0 && u->rx.nCount < u->nTrigger && !_TimeoutDue(u, now))
    {
        uint64_t timeout = u->rxActivityNs + 4 * uart_CharTimeNs(u);
        if (timeout < next)
            next = timeout;
    }
    if (next != HW_NEVER)
        hw_Schedule(u->device, next);
}

static uint64_t _Step(void* ctx, uint64_t now)
{
    Uart16550_t* u = (Uart16550_t*)ctx;
    _Advance(u, now);
    _Settle(u, now);
    return HW_NEVER; // _Settle has asked for the next step
}

static void _WriteThr(Uart16550_t* u, uint8_t value, uint64_t now)
{
    u->bThrePending = 0;
    _FifoPush(u, &u->tx, value); // a full FIFO loses the byte, as the chip does
    if (u->config.bPacing)
    {
        _StartShift(u, now);
        return;
    }
    while (u->tx.nCount)
        u->line.pfnReceive(u->line.ctx, _FifoPop(&u->tx));
    u->bThrePending = 1;
}

static void _WriteFcr(Uart16550_t* u, uint8_t value)
{
    static const int s_aTriggers[4] = {1, 4, 8, 14};
    if (u->config.bNoFifo)
        return;
    int bOn = value & 0x01;
    if (bOn != u->bFifoOn)
    {
        u->rx = {};
        u->tx = {};
        u->bFifoOn = bOn;
    }
    if (!bOn)
        return;
    if (value & 0x02)
        u->rx = {};
    if (value & 0x04)
        u->tx = {};
    u->nTrigger = s_aTriggers[value >> 6];
}

static uint8_t _ReadLsr(Uart16550_t* u)
{
    uint8_t lsr = u->lsrErrors;
    if (u->rx.nCount)
        lsr |= LSR_DR;
    if (u->tx.nCount == 0)
    {
        lsr |= LSR_THRE;
        if (!u->bShifting)
            lsr |= LSR_TEMT;
    }
    u->lsrErrors = 0;
    return lsr;
}

static uint32_t _PortRead(void* ctx, uint16_t port, int)
{
    Uart16550_t* u = (Uart16550_t*)ctx;
    HwIrqLock lock;
    uint64_t now = hw_NowNs();
    int bDlab = u->lcr & 0x80;
    uint8_t value = 0;
    if (u->config.bPacing)
        _Advance(u, now);
    switch (port - u->config.base)
    {
        case 0:
            if (bDlab)
                value = u->dll;
            else if (u->rx.nCount)
            {
                value = _FifoPop(&u->rx);
                u->rxActivityNs = now;
                if (!u->config.bPacing)
                    _FillRxAtOnce(u);
            }
            break;
        case 1:
            value = bDlab ? u->dlm : u->ier;
            break;
        case 2:
            value = _Identify(u, now);
            if (value == IIR_THRE)
                u->bThrePending = 0;
            if (u->bFifoOn)
                value |= 0xC0;
            break;
        case 3:
            value = u->lcr;
            break;
        case 4:
            value = u->mcr;
            break;
        case 5:
            value = _ReadLsr(u);
            break;
        case 6:
            value = MSR_STEADY;
            break;
        case 7:
            value = u->scr;
            break;
    }
    _Settle(u, now);
    return value;
}

static void _PortWrite(void* ctx, uint16_t port, uint32_t value32, int)
{
    Uart16550_t* u = (Uart16550_t*)ctx;
    uint8_t value = (uint8_t)value32;
    HwIrqLock lock;
    uint64_t now = hw_NowNs();
    int bDlab = u->lcr & 0x80;
    if (u->config.bPacing)
        _Advance(u, now);
    switch (port - u->config.base)
    {
        case 0:
            if (bDlab)
                u->dll = value;
            else
                _WriteThr(u, value, now);
            break;
        case 1:
            if (bDlab)
                u->dlm = value;
            else
            {
                // Enabling the transmit interrupt while the holding register is empty raises it at once.
                if ((value & 0x02) && !(u->ier & 0x02) && u->tx.nCount == 0)
                    u->bThrePending = 1;
                u->ier = value & 0x0F;
            }
            break;
        case 2:
            _WriteFcr(u, value);
            break;
        case 3:
            u->lcr = value;
            break;
        case 4:
            u->mcr = value & 0x1F;
            break;
        case 7:
            u->scr = value;
            break;
    }
    _Settle(u, now);
}

Uart16550_t* uart_Create(const UartConfig_t* config, const UartLine_t* line)
{
    Uart16550_t* u = new Uart16550_t{};
    u->config = *config;
    u->line = *line;
    u->nTrigger = 1;
    u->device = hw_AddDevice(_Step, u);
    if (u->device < 0)
    {
        delete u;
        return nullptr;
    }
    u->ports = {_PortRead, _PortWrite, u};
    plat_PortMap(config->base, 8, &u->ports);
    return u;
}

void uart_Destroy(Uart16550_t* u)
{
    if (!u)
        return;
    plat_PortUnmap(u->config.base, 8);
    plat_IrqDeassert(u->config.irq);
    hw_RemoveDevice(u->device);
    delete u;
}

void uart_LineSend(Uart16550_t* u, const uint8_t* bytes, int count)
{
    HwIrqLock lock;
    uint64_t now = hw_NowNs();
    if (u->config.bPacing)
    {
        _Advance(u, now);
        if (u->lineIn.empty() && count > 0)
            u->rxNextNs = now + uart_CharTimeNs(u);
    }
    u->lineIn.insert(u->lineIn.end(), bytes, bytes + count);
    if (!u->config.bPacing)
        _FillRxAtOnce(u);
    _Settle(u, now);
}
