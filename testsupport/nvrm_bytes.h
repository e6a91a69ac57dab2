// Builds record files byte by byte from a record's documented layout, apart from the record database.
#pragma once

#include <cstdint>
#include <string>

// Little-endian byte string of a record file's data part; its own byte order on purpose, apart from
// platform/sys/le.h, so that a fault there shows.
class NvrmBytes
{
  public:
    // Appends v as four bytes, lowest first.
    NvrmBytes& u32(uint32_t v)
    {
        for (int i = 0; i < 4; i++)
            m_bytes += (char)(v >> (8 * i));
        return *this;
    }
    // Appends one byte.
    NvrmBytes& u8(uint8_t v)
    {
        m_bytes += (char)v;
        return *this;
    }
    // A type array header: name (NUL-padded to 4), version, element count, element size.
    NvrmBytes& array(const char* name, uint32_t version, uint32_t count, uint32_t size)
    {
        std::string n(name);
        n.resize(4, '\0');
        m_bytes += n;
        return u32(version).u32(count).u32(size);
    }
    // The bytes appended so far.
    const std::string& str() const
    {
        return m_bytes;
    }

  private:
    std::string m_bytes;
};

// CRC-32 computed bit by bit: reflected polynomial 0xEDB88320, initial and final complement.
inline uint32_t nvrmCrc(const std::string& data)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char c : data)
    {
        crc ^= c;
        for (int k = 0; k < 8; k++)
            crc = (crc >> 1) ^ ((crc & 1) ? 0xEDB88320u : 0);
    }
    return ~crc;
}

// A whole record file: "NVRM", the data length, its CRC-32, format version 2, the data.
inline std::string nvrmFile(const std::string& data)
{
    return "NVRM" + NvrmBytes().u32((uint32_t)data.size()).u32(nvrmCrc(data)).u32(2).str() + data;
}

// Recomputes the header's CRC after the data part of a file was changed on purpose.
inline void nvrmFixCrc(std::string& file)
{
    std::string crc = NvrmBytes().u32(nvrmCrc(file.substr(16))).str();
    file.replace(8, 4, crc);
}
