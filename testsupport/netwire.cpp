// Link datagrams written and read byte by byte from their documented layouts.
#include "testsupport/netwire.h"

#include <cstddef>

// Builds link datagrams field by field at fixed byte offsets and reads them back, low byte first
// whatever the host's order. Each builder starts from wire_Header, directly or through wire_Game,
// which gives a zeroed buffer of the final length with the common fields set. It then fills its
// own fields and calls wire_Seal last, since any later change would make the checksum wrong.
// Offsets going through at() throw when they lie outside the datagram.
void wire_Put16(Datagram& d, int offset, uint32_t value)
{
    d.at(offset) = (uint8_t)value;
    d.at(offset + 1) = (uint8_t)(value >> 8);
}

// The low half goes first: 0x12345678 is stored as 78 56 34 12.
void wire_Put32(Datagram& d, int offset, uint32_t value)
{
    wire_Put16(d, offset, value & 0xFFFF);
    wire_Put16(d, offset + 2, value >> 16);
}

uint32_t wire_U8(const Datagram& d, int offset)
{
    return d.at(offset);
}

uint32_t wire_U16(const Datagram& d, int offset)
{
    return d.at(offset) | (uint32_t)d.at(offset + 1) << 8;
}

uint32_t wire_U32(const Datagram& d, int offset)
{
    return wire_U16(d, offset) | wire_U16(d, offset + 2) << 16;
}

// Adds up all bytes, the checksum fields included, and keeps the low 16 bits.
static uint32_t _Sum(const Datagram& d)
{
    uint32_t sum = 0;
    for (uint8_t b : d)
        sum += b;
    return sum & 0xFFFF;
}

// Stores the byte sum at 8 and its complement at 10. Datagrams under 12 bytes have no room for
// both and stay as they are.
void wire_SealSum(Datagram& d)
{
    if (d.size() < 12)
        return;
    // 0 and 0xFFFF add 510 to the sum, as does any value with its complement. A sum of 0x0234 is
    // stored as 34 02 CB FD, also 510, so the total still holds once the fields are filled.
    wire_Put16(d, 8, 0);
    wire_Put16(d, 10, 0xFFFF);
    uint32_t sum = _Sum(d);
    wire_Put16(d, 8, sum);
    wire_Put16(d, 10, ~sum & 0xFFFF);
}

void wire_Seal(Datagram& d)
{
    // The length is written first because the sum covers it.
    wire_Put16(d, 6, (uint32_t)d.size());
    wire_SealSum(d);
}

// Checks the sum and its complement, but not the length field at 6.
int wire_SumOk(const Datagram& d)
{
    return d.size() >= 12 && _Sum(d) == wire_U16(d, 8) && wire_U16(d, 10) == (~wire_U16(d, 8) & 0xFFFF);
}

// The length must be at least 8, or writing the size field throws. Bytes not set here stay zero.
Datagram wire_Header(uint32_t dest, uint32_t source, uint32_t type, int length, uint32_t dropped)
{
    Datagram d(length, 0);
    wire_Put16(d, 0, dest);
    wire_Put16(d, 2, source);
    d.at(4) = (uint8_t)type;
    d.at(5) = (uint8_t)dropped;
    wire_Seal(d);
    return d;
}

Datagram wire_HereIAm(uint32_t source, uint32_t dest, uint32_t addr, uint32_t code, uint32_t archive,
                      uint32_t reply)
{
    Datagram d = wire_Header(dest, source, 0, 28);
    // The address is kept in network order, i.e. its bytes as they appear on the wire.
    for (int i = 0; i < 4; i++)
        d[12 + i] = ((const uint8_t*)&addr)[i];
    wire_Put32(d, 16, code);
    wire_Put32(d, 20, archive);
    wire_Put32(d, 24, reply);
    wire_Seal(d);
    return d;
}

Datagram wire_Ping(uint32_t source, uint32_t dest, uint32_t id, uint32_t reply)
{
    Datagram d = wire_Header(dest, source, 3, 20);
    wire_Put32(d, 12, id);
    wire_Put32(d, 16, reply);
    wire_Seal(d);
    return d;
}

Datagram wire_DropUnit(uint32_t source, uint32_t dest, uint32_t unit, uint32_t flag)
{
    Datagram d = wire_Header(dest, source, 2, 20);
    wire_Put32(d, 12, unit);
    wire_Put32(d, 16, flag);
    wire_Seal(d);
    return d;
}

// Adds kind, state and substate at 12 to 14, so length must be 15 or more; byte 15 stays zero.
Datagram wire_Game(uint32_t source, uint32_t dest, uint32_t kind, uint32_t state, uint32_t substate,
                   int length)
{
    Datagram d = wire_Header(dest, source, 1, length);
    d.at(12) = (uint8_t)kind;
    d.at(13) = (uint8_t)state;
    d.at(14) = (uint8_t)substate;
    wire_Seal(d);
    return d;
}

// The counter lies at 24, ahead of the two arguments, unlike in the parameter order.
Datagram wire_Signal(uint32_t source, uint32_t dest, uint32_t state, uint32_t code, uint32_t flag,
                     uint32_t arg1, uint32_t arg2, uint32_t counter, uint32_t substate)
{
    Datagram d = wire_Game(source, dest, 1, state, substate, 36);
    wire_Put32(d, 16, code);
    wire_Put32(d, 20, flag);
    wire_Put32(d, 24, counter);
    wire_Put32(d, 28, arg1);
    wire_Put32(d, 32, arg2);
    wire_Seal(d);
    return d;
}

Datagram wire_StartData(uint32_t source, uint32_t state, uint32_t join, uint32_t ready, int truck, int track,
                        int tranny, int game, uint32_t hints, uint32_t flag)
{
    Datagram d = wire_Game(source, 0xF, 0, state, 0, 52);
    wire_Put32(d, 16, join);
    wire_Put32(d, 20, ready);
    wire_Put32(d, 24, hints);
    // These four are cut to one byte each, so -1 is sent as 0xFF.
    d[28] = (uint8_t)truck;
    d[29] = (uint8_t)track;
    d[30] = (uint8_t)tranny;
    d[31] = (uint8_t)game;
    wire_Put32(d, 48, flag);
    wire_Seal(d);
    return d;
}

Datagram wire_Controls(uint32_t source, uint32_t dest, uint32_t counter, const uint32_t controls[6],
                       uint32_t raceBits, uint32_t checksum, uint32_t kind, uint32_t flag)
{
    Datagram d = wire_Game(source, dest, kind, 4, 0, 68);
    wire_Put32(d, 16, flag);
    wire_Put32(d, 20, counter);
    // The six control words fill 24 to 47, right up to the race bits at 48.
    for (int i = 0; i < 6; i++)
        wire_Put32(d, 24 + 4 * i, controls[i]);
    wire_Put32(d, 48, raceBits);
    wire_Put32(d, 52, checksum);
    for (int i = 56; i < 68; i++)
        d[i] = 0xFF;
    wire_Seal(d);
    return d;
}

Datagram wire_Reliable(uint32_t source, uint32_t dest, uint32_t state, uint32_t id,
                       const std::vector<uint8_t>& payload, uint32_t channel)
{
    Datagram d = wire_Game(source, dest, 5, state, 0, 224);
    wire_Put32(d, 16, channel);
    wire_Put32(d, 20, id);
    wire_Put32(d, 24, (uint32_t)payload.size());
    // The payload starts at 28, so 196 bytes reach the end of the 224; a shorter one leaves zeros
    // behind it.
    for (size_t i = 0; i < payload.size() && i < 196; i++)
        d[28 + i] = payload[i];
    wire_Seal(d);
    return d;
}

Datagram wire_HighScores(uint32_t source, uint32_t index, uint32_t bLap, uint32_t bNoAnswer,
                         const WireHighScore entries[10])
{
    Datagram d = wire_Game(source, 0xF, 3, 1, 0, 100);
    d[16] = (uint8_t)index;
    d[17] = (uint8_t)bLap;
    wire_Put16(d, 18, bNoAnswer);
    // Each entry takes 8 bytes: entry 1 has its value at 28, truck at 32 and initials at 33 to 35.
    // The tenth ends at byte 99, the datagram's last.
    for (int i = 0; i < 10; i++)
    {
        wire_Put32(d, 20 + 8 * i, entries[i].value);
        d[24 + 8 * i] = entries[i].truck;
        for (int k = 0; k < 3; k++)
            d[25 + 8 * i + k] = (uint8_t)entries[i].initials[k];
    }
    wire_Seal(d);
    return d;
}
