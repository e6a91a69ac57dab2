// The link's byte layers between frames and the UART: parity, the two check bytes and SLIP framing.
#include "corvlink/corvlink.h"
#include "corvlink/cl_internal.h"

std::atomic<uint32_t> cl_checksum_errors;
std::atomic<uint32_t> cl_framing_errors;
std::atomic<uint32_t> cl_parity_errors;

void cl_error_print(const char*, ...) {}

// Parity ----------------------------------------------------------------------------------------------

// Number of 1 bits of the XOR of the bytes, modulo 2.
static int _Parity(const uint8_t* bytes, int length)
{
    uint8_t p = 0;
    for (int i = 0; i < length; i++)
        p ^= bytes[i];
    return __builtin_parity(p);
}

int cl_encrypt_init(int port)
{
    return cl_check_init(port);
}

void cl_encrypt_transmit(int port, uint8_t* frame, int length)
{
    frame[0] &= 0x7F;
    if (_Parity(frame, length))
        frame[0] |= 0x80;
    cl_check_transmit(port, frame, length);
}

void cl_encrypt_receive(int, uint8_t* bytes, int length)
{
    if (length != CL_FRAME_SIZE)
        return;
    if (_Parity(bytes, length))
    {
        cl_parity_errors++;
        return;
    }
    cl_receive(bytes);
}

// Check bytes -------------------------------------------------------------------------------------------

// Ones'-complement byte addition: the carry out of bit 7 comes back in at bit 0.
static uint8_t _OnesAdd(uint8_t a, uint8_t b)
{
    unsigned sum = a + b;
    return (uint8_t)(sum > 255 ? sum - 255 : sum);
}

// The running sums c (of the bytes) and b (of the c values).
static void _RunSums(const uint8_t* bytes, int length, uint8_t* c, uint8_t* b)
{
    *c = 0;
    *b = 0;
    for (int i = 0; i < length; i++)
    {
        *c = _OnesAdd(*c, bytes[i]);
        *b = _OnesAdd(*b, *c);
    }
}

// X and Y for length bytes.
static void _CheckBytes(const uint8_t* bytes, int length, uint8_t* x, uint8_t* y)
{
    uint8_t c, b;
    _RunSums(bytes, length, &c, &b);
    *x = (uint8_t)~_OnesAdd(c, b);
    *y = (uint8_t)~_OnesAdd(c, *x);
}

int cl_check_init(int port)
{
    return cl_slip_init(port);
}

void cl_check_transmit(int port, const uint8_t* bytes, int length)
{
    uint8_t buffer[CL_FRAME_SIZE + 2];
    if (!CL_ASSERT(length >= 0 && length <= CL_FRAME_SIZE))
        return;
    for (int i = 0; i < length; i++)
        buffer[i] = bytes[i];
    _CheckBytes(bytes, length, &buffer[length], &buffer[length + 1]);
    cl_slip_transmit(port, buffer, length + 2);
}

void cl_check_receive(int port, uint8_t* bytes, int length)
{
    if (length <= 2)
        return;
    uint8_t c, b;
    _RunSums(bytes, length, &c, &b);
    if (c != 0xFF || b != 0xFF)
    {
        cl_checksum_errors++;
        return;
    }
    cl_encrypt_receive(port, bytes, length - 2);
}

// SLIP --------------------------------------------------------------------------------------------------

int cl_slip_init(int port)
{
    return cl_uart_init(port);
}

int cl_slip_encode(const uint8_t* bytes, int length, uint8_t* out, int size)
{
    int n = 0;
    if (size < 2)
        return -1;
    out[n++] = CL_SLIP_END;
    for (int i = 0; i < length; i++)
    {
        uint8_t d = bytes[i];
        int special = d == CL_SLIP_END || d == CL_SLIP_ESC;
        if (n + 1 + special >= size)
            return -1;
        if (special)
        {
            out[n++] = CL_SLIP_ESC;
            d = d == CL_SLIP_END ? CL_SLIP_ESC_END : CL_SLIP_ESC_ESC;
        }
        out[n++] = d;
    }
    out[n++] = CL_SLIP_END;
    return n;
}

void cl_slip_transmit(int port, const uint8_t* bytes, int length)
{
    uint8_t wire[CL_WIRE_MAX];
    int n = cl_slip_encode(bytes, length, wire, sizeof(wire));
    if (!CL_ASSERT(n > 0))
        return;
    cl_uart_transmit(port, wire, n);
}

// The walk ends at the first END or at the received count, whichever comes first: an escape byte at the
// end of the line never reaches past what was received, and an END always ends the frame.
void cl_slip_receive(int port, const uint8_t* buffer, int length)
{
    uint8_t frame[CL_WIRE_MAX];
    int n = 0;
    if (length > CL_WIRE_MAX)
        length = CL_WIRE_MAX;
    for (int i = 0; i < length; i++)
    {
        uint8_t d = buffer[i];
        if (d == CL_SLIP_END)
            break;
        if (d == CL_SLIP_ESC)
        {
            if (i + 1 >= length || buffer[i + 1] == CL_SLIP_END)
            {
                cl_framing_errors++;
                break;
            }
            d = buffer[++i];
            if (d == CL_SLIP_ESC_END)
                d = CL_SLIP_END;
            else if (d == CL_SLIP_ESC_ESC)
                d = CL_SLIP_ESC;
            else
                cl_framing_errors++;
        }
        frame[n++] = d;
    }
    if (n > 0)
        cl_check_receive(port, frame, n);
}
