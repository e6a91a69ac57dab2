// A 16550 UART on the port bus: registers, divisor latch, FIFOs, interrupt identification, optional pacing.
#pragma once

#include <cstdint>

// The far side of the serial line: receives each byte the UART has finished sending.
typedef struct UartLine_s
{
    void (*pfnReceive)(void* ctx, uint8_t byte);
    void* ctx;
} UartLine_t;

typedef struct UartConfig_s
{
    uint16_t base; // first of the eight ports (0x3F8 for COM1)
    int irq;       // interrupt line at the virtual interrupt controller (4 for COM1)
    int bNoFifo;   // behave as a 16450: no FIFOs, identification bits 6-7 stay 0
    int bPacing;   // bytes take their time on the line at the programmed baud rate (else they pass at once)
} UartConfig_t;

typedef struct Uart16550_s Uart16550_t;

// Creates a UART in its power-on state, maps its ports and registers its timed work; null on failure.
Uart16550_t* uart_Create(const UartConfig_t* config, const UartLine_t* line);
// Unmaps the ports, drops the interrupt line and frees the UART (once no thread uses its ports).
void uart_Destroy(Uart16550_t* uart);
// The far side sends bytes toward the host: they reach the receive FIFO at the line's pace, or at once
// as room frees up without pacing.
void uart_LineSend(Uart16550_t* uart, const uint8_t* bytes, int count);
// Time one character takes on the line at the current divisor and line settings, in nanoseconds.
uint64_t uart_CharTimeNs(const Uart16550_t* uart);
