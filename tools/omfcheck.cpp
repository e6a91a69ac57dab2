// Movie checker: reads a movie file with its own code and checks it against the format's rules.
//
// Movie checker: its own little-endian reads of the whole file, so that a mistake the writer and the player
// share still shows.
#include "tools/omfcheck.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace
{
// Layout sizes and upper limits in bytes, except kMaxStreams and kMaxBlocks, which are counts.
// They are spelled out here rather than shared with the writer, so a wrong value there still
// shows.
constexpr uint32_t kHeader = 20, kDescriptor = 28, kMaxStreams = 8, kMaxBlocks = 4096;
constexpr uint32_t kRing = 819200, kPictureBlock0 = 197632, kSoundBlock0 = 176400, kSoundBlock = 88200;

// Assembles the word byte by byte, so neither host byte order nor alignment matters. The casts
// come before the shifts because a top byte of 0x80 or more shifted by 24 would overflow a signed
// int.
uint32_t Get32(const uint8_t* p)
{
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

uint16_t Get16(const uint8_t* p)
{
    return (uint16_t)(p[0] | p[1] << 8);
}

// One stream's descriptor fields plus setupAt, the file offset of its set-up data, which is summed
// up rather than stored in the file.
struct Stream
{
    std::string tag;
    uint32_t blocks, setup;
    uint64_t setupAt;
};
} // namespace

// Works front to back: header, descriptors, block table, then each stream's blocks. Broken rules
// are counted and checking goes on, but a fault that would make later offsets unusable returns at
// once, without the closing count line.
OmfCheckReport omfcheck_Dump(const std::string& path, std::ostream& out, bool listBlocks)
{
    OmfCheckReport r;
    auto error = [&](const std::string& what)
    {
        out << "error: " << what << "\n";
        r.errors++;
    };
    std::ifstream f(path, std::ios::binary);
    // Reads raw bytes with no whitespace skipping. A file that cannot be opened gives an empty
    // vector, so it is reported both as unreadable and as lacking a header.
    const std::vector<uint8_t> b((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    r.length = b.size();
    if (!f.good() && !f.eof())
        error("cannot read " + path);
    if (b.size() < kHeader || memcmp(b.data(), "LI_OKOLB", 8) != 0)
    {
        error("no movie header");
        return r;
    }
    const uint16_t version = Get16(&b[8]);
    const uint32_t n = Get32(&b[16]);
    out << "movie " << path << ": " << b.size() << " bytes, version " << version << ", " << n << " streams\n";
    if (version != 1)
        error("version " + std::to_string(version));
    // Must pass before any descriptor is read; with 8 streams the descriptors end at byte 244.
    if (n > kMaxStreams || b.size() < kHeader + (uint64_t)kDescriptor * n)
    {
        error(std::to_string(n) + " streams: more than 8 or past the end");
        return r;
    }
    r.streams = (int)n;
    std::vector<Stream> streams;
    // Set-up data follows the descriptors in stream order. Both sums are 64-bit, so eight huge
    // 32-bit fields cannot wrap past the checks below.
    uint64_t at = kHeader + (uint64_t)kDescriptor * n, total = 0;
    for (uint32_t i = 0; i < n; i++)
    {
        const uint8_t* d = &b[kHeader + kDescriptor * i];
        Stream s{std::string((const char*)d, 4), Get32(d + 16), Get32(d + 24), at};
        at += s.setup;
        total += s.blocks;
        streams.push_back(s);
    }
    if (total > kMaxBlocks)
    {
        error(std::to_string(total) + " blocks in all, more than 4096");
        return r;
    }
    r.blocks = (uint32_t)total;
    const uint64_t table = at, blocksAt = table + 4 * total;
    // Once this passes, every set-up and table read below lies inside the file.
    if (blocksAt > b.size())
    {
        error("the set-up data and block table run past the end");
        return r;
    }
    uint64_t sum = 0;
    for (uint32_t k = 0; k < total; k++)
        sum += Get32(&b[table + 4 * k]);
    // With 2 streams, 24 set-up bytes and 3 blocks totalling 1000 bytes, the table starts at 100,
    // the blocks at 112, and the file must hold 1112.
    const uint64_t expected = blocksAt + sum;
    out << "size equation: 20 + 28 x " << n << " + set-ups " << table - kHeader - (uint64_t)kDescriptor * n
        << " + 4 x " << total << " + blocks " << sum << " = " << expected << "\n";
    if (expected != b.size())
        error("the file holds " + std::to_string(b.size()) + " bytes, the equation " +
              std::to_string(expected));
    // Table index of the current stream's block 0, as the table runs stream after stream: after a
    // stream of 3 blocks, the next one's block 2 is entry 5.
    uint32_t first = 0;
    for (uint32_t i = 0; i < n; i++)
    {
        const Stream& s = streams[i];
        const bool picture = s.tag == "VRB1" || s.tag == "VCB2" || s.tag == "VUB2", sound = s.tag == "1DUA";
        const std::string where = "stream " + std::to_string(i) + " " + s.tag;
        out << where << ": " << s.blocks << " blocks, set-up " << s.setup << " bytes";
        if (s.setup % 4)
            error(where + ": set-up size not a multiple of 4");
        if (picture && s.setup >= 4)
        {
            const uint16_t w = Get16(&b[s.setupAt]), h = Get16(&b[s.setupAt + 2]);
            out << ", " << w << " x " << h;
            if (s.tag == "VRB1" && (w != 512 || h != 384))
                error(where + ": 8-bit pictures are 512 x 384");
        }
        else if (picture)
            error(where + ": a picture set-up under 4 bytes");
        uint64_t bytes = 0;
        uint32_t largest = 0, empty = 0;
        for (uint32_t k = 0; k < s.blocks; k++)
        {
            const uint32_t size = Get32(&b[table + 4 * (uint64_t)(first + k)]);
            bytes += size;
            largest = size > largest ? size : largest;
            empty += size == 0;
            const std::string block = where + " block " + std::to_string(k);
            if (size % 4)
                error(block + ": " + std::to_string(size) + " bytes, not a multiple of 4");
            if (size > kRing)
                error(block + ": larger than the ring");
            if (picture && k == 0 && size > kPictureBlock0)
                error(block + ": picture block 0 over 197,632 bytes");
            // Sound block 0 must match its size exactly, while the other limits are maxima. Empty
            // blocks pass everywhere else and are only counted.
            if (sound && k == 0 && size != kSoundBlock0)
                error(block + ": sound block 0 is 176,400 bytes");
            if (sound && k > 0 && size > kSoundBlock)
                error(block + ": a sound block over 88,200 bytes");
        }
        out << ", " << bytes << " bytes of blocks, largest " << largest << ", " << empty << " empty\n";
        if (listBlocks)
            for (uint32_t k = 0; k < s.blocks; k++)
                out << "    block " << k << ": " << Get32(&b[table + 4 * (uint64_t)(first + k)]) << "\n";
        // Advances only after the listing, which still indexes from this stream's start.
        first += s.blocks;
    }
    out << r.errors << " errors\n";
    return r;
}
