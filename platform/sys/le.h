// Little-endian 16- and 32-bit words in byte buffers, as the cabinet's files, archives and chips store them.
#pragma once

#include <cstdint>

// The 16-bit little-endian word at p.
static inline uint16_t le_Get16(const void* p)
{
    const uint8_t* b = (const uint8_t*)p;
    return (uint16_t)(b[0] | b[1] << 8);
}

// The 32-bit little-endian word at p.
static inline uint32_t le_Get32(const void* p)
{
    const uint8_t* b = (const uint8_t*)p;
    return (uint32_t)b[0] | (uint32_t)b[1] << 8 | (uint32_t)b[2] << 16 | (uint32_t)b[3] << 24;
}

// Stores v at p as a 16-bit little-endian word.
static inline void le_Put16(void* p, uint16_t v)
{
    uint8_t* b = (uint8_t*)p;
    b[0] = (uint8_t)v;
    b[1] = (uint8_t)(v >> 8);
}

// Stores v at p as a 32-bit little-endian word.
static inline void le_Put32(void* p, uint32_t v)
{
    le_Put16(p, (uint16_t)v);
    le_Put16((uint8_t*)p + 2, (uint16_t)(v >> 16));
}
