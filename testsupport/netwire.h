// Link datagrams written and read byte by byte from their documented layouts, for tests that play peers.
#pragma once

#include <cstdint>
#include <vector>

typedef std::vector<uint8_t> Datagram;

// Little-endian fields at byte offsets; their own byte order on purpose, apart from platform/sys/le.h, so
// that a fault there shows. Each access outside the datagram throws std::out_of_range.
// Writes the low 16 bits of value at offset, low byte first.
void wire_Put16(Datagram& d, int offset, uint32_t value);
// Writes value's 32 bits at offset, low byte first.
void wire_Put32(Datagram& d, int offset, uint32_t value);
// The byte at offset.
uint32_t wire_U8(const Datagram& d, int offset);
// The 16-bit little-endian field at offset.
uint32_t wire_U16(const Datagram& d, int offset);
// The 32-bit little-endian field at offset.
uint32_t wire_U32(const Datagram& d, int offset);

// Fills both checksum fields (byte sum taken with the sum field 0 and its complement field 0xFFFF),
// whatever the length field says.
void wire_SealSum(Datagram& d);
// Sets the length field to the datagram's size, then wire_SealSum.
void wire_Seal(Datagram& d);
// 1 when the byte sum over the datagram equals the sum field and the complement field complements it.
int wire_SumOk(const Datagram& d);

// Transport datagrams (sealed). Addresses in network order.
// A zeroed datagram of length bytes with dest at 0, source 2, type 4 and dropped 5, its length field set.
Datagram wire_Header(uint32_t dest, uint32_t source, uint32_t type, int length, uint32_t dropped = 0);
// Roll call (type 0, 28 bytes): the address's bytes as given at 12, code 16, archive checksum 20, reply 24.
Datagram wire_HereIAm(uint32_t source, uint32_t dest, uint32_t addr, uint32_t code, uint32_t archive,
                      uint32_t reply);
// Ping (type 3, 20 bytes): id 12, reply flag 16.
Datagram wire_Ping(uint32_t source, uint32_t dest, uint32_t id, uint32_t reply);
// Drop-unit order (type 2, 20 bytes): the unit dropped at 12, flag 16.
Datagram wire_DropUnit(uint32_t source, uint32_t dest, uint32_t unit, uint32_t flag = 1);

// Game datagrams (type 1): kind at 12, state 13, substate 14, state data 15; the rest zero. Sealed.
Datagram wire_Game(uint32_t source, uint32_t dest, uint32_t kind, uint32_t state, uint32_t substate,
                   int length);
// A signal (kind 1, 36 bytes): code 16, flag 20, counter 24, argument 1 at 28, argument 2 at 32.
Datagram wire_Signal(uint32_t source, uint32_t dest, uint32_t state, uint32_t code, uint32_t flag,
                     uint32_t arg1, uint32_t arg2 = 0, uint32_t counter = 0, uint32_t substate = 0);
// Start data (kind 0, 52 bytes): join list 16, ready list 20, hints 24, truck 28, track 29, transmission 30,
// game 31, AI data 32-47 (four floats), flag 48.
Datagram wire_StartData(uint32_t source, uint32_t state, uint32_t join, uint32_t ready, int truck, int track,
                        int tranny, int game, uint32_t hints = 0, uint32_t flag = 0);
// Controls (kind 2, 68 bytes; kind 6 relays unit `flag`'s): flag 16, counter 20, six words 24-47, race-state
// bits 48, checksum 52, truck bytes 56-67.
Datagram wire_Controls(uint32_t source, uint32_t dest, uint32_t counter, const uint32_t controls[6],
                       uint32_t raceBits, uint32_t checksum, uint32_t kind = 2, uint32_t flag = 1);
// Reliable message (kind 5, 224 bytes): channel 16, id 20, length 24, payload 28.
Datagram wire_Reliable(uint32_t source, uint32_t dest, uint32_t state, uint32_t id,
                       const std::vector<uint8_t>& payload, uint32_t channel = 0);
// One high-score entry as it travels: value, truck, three initials.
struct WireHighScore
{
    uint32_t value;
    uint8_t truck;
    char initials[3];
};
// High scores (kind 3, 100 bytes): index 16, lap flag 17, no-answer flag 18, ten entries from 20.
Datagram wire_HighScores(uint32_t source, uint32_t index, uint32_t bLap, uint32_t bNoAnswer,
                         const WireHighScore entries[10]);
