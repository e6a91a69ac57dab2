// Link datagrams written and read byte by byte from their documented layouts.
#include "testsupport/netwire.h"

void wire_Put16(Datagram& d, int offset, uint32_t value)
{
    d.at(offset) = (uint8_t)value;
    d.at(offset + 1) = (uint8_t)(value >> 8);
}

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

static uint32_t _Sum(const Datagram& d)
{
    uint32_t sum = 0;
    for (uint8_t b : d)
        sum += b;
    return sum & 0xFFFF;
}

void wire_SealSum(Datagram& d)
{
    if (d.size() < 12)
        return;
    wire_Put16(d, 8, 0);
    wire_Put16(d, 10, 0xFFFF);
    uint32_t sum = _Sum(d);
    wire_Put16(d, 8, sum);
    wire_Put16(d, 10, ~sum & 0xFFFF);
}

void wire_Seal(Datagram& d)
{
    wire_Put16(d, 6, (uint32_t)d.size());
    wire_SealSum(d);
}

int wire_SumOk(const Datagram& d)
{
    return d.size() >= 12 && _Sum(d) == wire_U16(d, 8) && wire_U16(d, 10) == (~wire_U16(d, 8) & 0xFFFF);
}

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
