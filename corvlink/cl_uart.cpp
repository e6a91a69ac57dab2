// The link's 16550 driver: port set-up, frame transmission and the interrupt handler of COM1 and COM2.
#include "corvlink/corvlink.h"
#include "corvlink/cl_internal.h"
#include "platform/ets/ets.h"

// 16550 registers, as offsets from the port's base.
#define UART_DATA 0 // receive buffer / transmit holding
#define UART_IER 1
#define UART_DLL 0 // divisor latch, while LCR bit 7 is set
#define UART_DLM 1
#define UART_IIR 2 // interrupt identification (read) / FIFO control (write)
#define UART_LCR 3
#define UART_MCR 4
#define UART_LSR 5
#define UART_MSR 6

#define LSR_DATA_READY 0x01
#define LSR_THR_EMPTY 0x20

// Interrupt identification bits 1-2.
#define IIR_MODEM_STATUS 0
#define IIR_THR_EMPTY 1
#define IIR_RECEIVED 2 // received data or character time-out
#define IIR_LINE_STATUS 3

// Bounds on one pass of the handler, so that a device that never quietens cannot hold the interrupt.
#define CL_MAX_SERVICE_ROUNDS 64
#define CL_MAX_BYTES_PER_ROUND 256

std::atomic<uint32_t> cl_bytes_in;
std::atomic<uint32_t> cl_bytes_out;
std::atomic<uint32_t> cl_frames_out;

typedef struct ClUartPort_s
{
    uint16_t base;
    int irq;
    int vector;
    int nBurst; // bytes written per transmit-empty interrupt: 16 with a working FIFO, else 1
    int nRxCount;
    int nTxLength;
    int nTxIndex;
    uint8_t aRx[CL_WIRE_MAX];
    uint8_t aTx[CL_WIRE_MAX];
    EtsInterruptHandler_t pfnHandler;
    EtsSavedHandler_t savedHandler;
} ClUartPort_t;

static void _Com1Handler(void);
static void _Com2Handler(void);

static ClUartPort_t Cl_aUartPorts[2] = {
    {0x3F8, 4, 0, 1, 0, 0, 0, {}, {}, _Com1Handler, {}},
    {0x2F8, 3, 0, 1, 0, 0, 0, {}, {}, _Com2Handler, {}},
};

static int _ValidPort(int port)
{
    return CL_ASSERT(port == 0 || port == 1);
}

int cl_uart_init(int port)
{
    if (!_ValidPort(port))
        return -1;
    ClUartPort_t* p = &Cl_aUartPorts[port];
    uint16_t base = p->base;
    int flags = plat_IrqDisable();

    outp(base + UART_IIR, 0x00);
    inp(base + UART_DATA);
    outp(base + UART_IIR, 0xC1);
    outp(base + UART_IIR, 0xC7); // FIFOs on and cleared, receive trigger at 14 bytes
    if ((inp(base + UART_IIR) & 0xC0) == 0xC0)
        p->nBurst = 16;
    else
    {
        p->nBurst = 1;
        outp(base + UART_IIR, 0x00);
    }
    outp(base + UART_LCR, 0x80);
    outp(base + UART_DLL, 3); // 115,200 / 3 = 38,400 baud
    outp(base + UART_DLM, 0);
    outp(base + UART_LCR, 0x03); // 8 data bits, no parity, 1 stop bit

    p->vector = plat_IrqVector(p->irq);
    EtsSavedHandler_t previous;
    EtsSaveInterruptHandler(&previous, p->vector);
    if (previous.pfnHandler != p->pfnHandler)
        p->savedHandler = previous;
    EtsSetInterruptHandler(p->vector, p->pfnHandler);
    p->nRxCount = 0;
    p->nTxLength = 0;
    p->nTxIndex = 0;

    outp(base + UART_IER, 0x0F); // received data, transmit empty, line status, modem status
    outp(base + UART_MCR, 0x0B); // DTR, RTS, OUT2 (lets the interrupt out)
    inp(base + UART_LSR);
    inp(base + UART_DATA);
    inp(base + UART_IIR);
    inp(base + UART_MSR);
    EtsPicEnable(p->irq);
    plat_IrqRestore(flags);
    return 0;
}

void cl_uart_transmit(int port, const uint8_t* bytes, int length)
{
    if (!_ValidPort(port) || !CL_ASSERT(length > 0 && length <= CL_WIRE_MAX))
        return;
    ClUartPort_t* p = &Cl_aUartPorts[port];
    int flags = plat_IrqDisable();
    if (p->nTxIndex == p->nTxLength)
    {
        cl_frames_out++;
        for (int i = 0; i < length; i++)
            p->aTx[i] = bytes[i];
        p->nTxLength = length;
        p->nTxIndex = 0;
        if (inp(p->base + UART_LSR) & LSR_THR_EMPTY)
        {
            outp(p->base + UART_DATA, p->aTx[p->nTxIndex++]);
            cl_bytes_out++;
        }
    }
    plat_IrqRestore(flags);
}

// Reads every byte the UART holds; each END hands the bytes gathered since the last one to SLIP.
static void _Receive(int port, ClUartPort_t* p)
{
    for (int n = 0; n < CL_MAX_BYTES_PER_ROUND && (inp(p->base + UART_LSR) & LSR_DATA_READY); n++)
    {
        uint8_t d = inp(p->base + UART_DATA);
        if (p->nRxCount >= CL_WIRE_MAX)
            p->nRxCount = 0; // no END within the largest frame: drop what was gathered
        p->aRx[p->nRxCount++] = d;
        cl_bytes_in++;
        if (d == CL_SLIP_END)
        {
            cl_slip_receive(port, p->aRx, p->nRxCount);
            p->nRxCount = 0;
        }
    }
}

static void _Transmit(ClUartPort_t* p)
{
    if (!(inp(p->base + UART_LSR) & LSR_THR_EMPTY))
        return;
    for (int k = 0; k < p->nBurst && p->nTxIndex < p->nTxLength; k++)
    {
        outp(p->base + UART_DATA, p->aTx[p->nTxIndex++]);
        cl_bytes_out++;
    }
}

// Handlers run under the platform's interrupt lock, which stands for the raised interrupt priority.
static void _ServicePort(int port)
{
    ClUartPort_t* p = &Cl_aUartPorts[port];
    for (int round = 0; round < CL_MAX_SERVICE_ROUNDS; round++)
    {
        uint8_t iir = inp(p->base + UART_IIR);
        if (iir & 1)
            break;
        switch ((iir >> 1) & 3)
        {
            case IIR_MODEM_STATUS:
                inp(p->base + UART_MSR);
                break;
            case IIR_RECEIVED:
                _Receive(port, p);
                break;
            case IIR_LINE_STATUS:
                inp(p->base + UART_LSR);
                break;
            case IIR_THR_EMPTY:
                _Transmit(p);
                break;
        }
    }
    EtsPicEOI(p->irq);
}

static void _Com1Handler(void)
{
    _ServicePort(0);
}

static void _Com2Handler(void)
{
    _ServicePort(1);
}
