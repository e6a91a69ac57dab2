// Archive checker: reads an archive with its own code, byte by byte, and checks it against the format.
//
// Archive checker: reads an archive with its own code, byte by byte from the layout, so that a mistake the
// game's reader and the writer share still shows.
#include "tools/r2check.h"

#include "tools/r2gen.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

namespace r2gen
{
namespace
{
constexpr uint32_t kMeshSize = 220;        // a mesh record
constexpr uint32_t kWorldMeshOffset = 556; // a world block's embedded mesh
// A world block's particle types: the count and table words of its header, the 88-byte records, and the
// sizes of the particles' function tables the records index.
constexpr uint32_t kParticleCountAt = 516, kParticleTableAt = 520, kParticleTypeSize = 88;
constexpr uint32_t kMaxParticleTypes = 256, kMaxParticleFrames = 256;
// An index is valid from 0 up to its table's size less one, or -1 for none; the first table
// therefore takes -1 to 3.
constexpr int kParticleFcns[4] = {4, 1, 3, 1}; // card, mesh, work, collide

// Its own byte-order read, on purpose: the checker shares no code with the reader and writer it checks.
uint32_t Le32(const uint8_t* p)
{
    // The top byte is widened to unsigned before the shift, since a byte of 0x80 or more shifted
    // by 24 would not fit a signed int.
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

std::string Hex(uint64_t v)
{
    std::ostringstream s;
    s << "0x" << std::hex << v;
    return s.str();
}

// The printable text of a fixed name field.
std::string NameText(const uint8_t* p, size_t n)
{
    std::string s;
    // Stops at the first NUL or after n bytes, so the field need not be terminated. Unprintable
    // bytes become '?', which keeps damaged names readable in messages.
    for (size_t i = 0; i < n && p[i]; i++)
        s += p[i] >= 0x20 && p[i] < 0x7F ? static_cast<char>(p[i]) : '?';
    return s;
}

// One used directory slot as read from the file. The slot is its position in the directory, and
// word64 is the word at byte 64 of the raw entry, which CheckImage compares with the image's
// CRC-32.
struct Entry
{
    uint32_t slot, loc, size, refs, word64;
    std::string name;
};

// Holds the state of one check of one archive. The header gives the slot count, the directory
// fills m_entries and m_names, and the image checks rely on both, so the steps in Run cannot be
// reordered.
class Checker
{
  public:
    Checker(const std::string& path, std::ostream& out, const CheckOptions& options)
        : m_path(path), m_out(out), m_options(options)
    {
    }

    // A bad header or an unreadable directory stops the run, since nothing after it could be
    // located. Other faults are counted and checking goes on. The totals line is printed in either
    // case, even when quiet.
    CheckReport Run()
    {
        m_file.open(m_path, std::ios::binary);
        std::error_code ec;
        m_length = std::filesystem::file_size(m_path, ec);
        if (!m_file || ec)
            Error("archive", "cannot be read");
        else if (CheckHeader() && ReadDirectory())
        {
            CheckDirectory();
            // Images are checked only after the whole directory is read, because a reference may
            // name an object in a later slot.
            for (const Entry& e : m_entries)
                CheckImage(e);
            if (!m_options.quiet)
                m_out << "directory checksum " << Hex(m_report.checksum) << ", " << m_report.used
                      << " objects, " << m_report.slots - m_report.used << " empty slots\n";
        }
        m_out << m_report.errors << " errors, " << m_report.warnings << " warnings, " << m_report.missingRefs
              << " missing references\n";
        return m_report;
    }

  private:
    // Only reports and counts; the caller decides whether it can go on after the fault.
    void Error(const std::string& where, const std::string& what)
    {
        m_out << "error: " << where << ": " << what << "\n";
        m_report.errors++;
    }

    void Warning(const std::string& where, const std::string& what)
    {
        m_out << "warning: " << where << ": " << what << "\n";
        m_report.warnings++;
    }

    // Fills buffer with n bytes from offset, or returns false. The range is tested by subtraction,
    // because offset + n could wrap round for large values.
    bool Read(uint64_t offset, uint8_t* buffer, size_t n)
    {
        if (offset > m_length || n > m_length - offset)
            return false;
        // A read that failed earlier leaves the stream's fail bit set, and the seek would then do
        // nothing.
        m_file.clear();
        m_file.seekg(static_cast<std::streamoff>(offset));
        m_file.read(reinterpret_cast<char*>(buffer), static_cast<std::streamsize>(n));
        return static_cast<size_t>(m_file.gcount()) == n;
    }

    // Returns false for a fault that makes the layout unknown: signature, header size or version.
    // The location and count fields are only stored here, for CheckDirectory to compare once the
    // images are known.
    bool CheckHeader()
    {
        uint8_t h[kHeaderSize];
        if (!Read(0, h, sizeof h))
        {
            Error("header", "the file is shorter than the header");
            return false;
        }
        bool ok = true;
        if (memcmp(h, kSignature, sizeof kSignature) != 0)
            Error("header", "bad signature '" + NameText(h, 20) + "'"), ok = false;
        if (Le32(h + 0x14) != kHeaderSize)
            Error("header", "header size " + std::to_string(Le32(h + 0x14))), ok = false;
        if (Le32(h + 0x18) != 0)
            Error("header", "version " + std::to_string(Le32(h + 0x18))), ok = false;
        // Counted as an error, but ok stays true: the directory is read at kDirOffset whatever
        // this field holds.
        if (Le32(h + 0x20) != kDirOffset)
            Error("header", "directory offset field " + Hex(Le32(h + 0x20)) + ": the game reads it at " +
                                Hex(kDirOffset) + ", the menus' reader at the field");
        m_nSlots = Le32(h + 0x2C);
        m_freeDiskLoc = Le32(h + 0x1C);
        m_objectDiskLoc = Le32(h + 0x24);
        m_freeCount = Le32(h + 0x28);
        m_report.slots = static_cast<int>(m_nSlots);
        if (ok && !m_options.quiet)
            m_out << "archive " << m_path << ": " << m_nSlots << " slots, " << m_length << " bytes\n";
        return ok;
    }

    bool ReadDirectory()
    {
        // An archive of no slots has no directory to read.
        uint64_t bytes = static_cast<uint64_t>(m_nSlots) * kDirEntrySize;
        // Tested before the buffer is allocated, so a damaged slot count cannot ask for more
        // memory than the file's length. The first comparison also keeps m_length - bytes from
        // wrapping.
        if (bytes && (bytes > m_length || kDirOffset > m_length - bytes))
        {
            Error("directory", std::to_string(m_nSlots) + " entries run past the end of the file");
            return false;
        }
        std::vector<uint8_t> dir(bytes);
        Read(kDirOffset, dir.data(), dir.size());
        if (!m_options.quiet)
            m_out << "slot  doid  location    size      refs  name\n";
        for (uint32_t i = 0; i < m_nSlots; i++)
        {
            const uint8_t* e = &dir[static_cast<size_t>(i) * kDirEntrySize];
            // The raw entry holds location, size and reference count at bytes 0, 4 and 8, the
            // 12-byte name at 12 and the checksum word at 64.
            Entry entry{i, Le32(e), Le32(e + 4), Le32(e + 8), Le32(e + 64), NameText(e + 12, 12)};
            // A size of zero marks an empty slot. It joins neither m_entries nor the checksum, so
            // the doid column counts used slots only and falls behind the slot number after each
            // gap.
            if (entry.size == 0)
            {
                if (!m_options.quiet)
                    m_out << Pad(i, 4) << "  -     (empty)\n";
                continue;
            }
            std::string where = "slot " + std::to_string(i) + " " + entry.name;
            CheckEntry(entry, e, where);
            // The sum wraps at 32 bits before the XOR: size 8 with word 0xFFFFFFFE contributes 6.
            // Because XOR is used, the order of the entries does not matter.
            m_report.checksum ^= entry.size + entry.word64;
            if (!m_options.quiet)
                m_out << Pad(i, 4) << "  " << Pad(m_entries.size(), 4) << "  " << Pad(Hex(entry.loc), 10)
                      << "  " << Pad(entry.size, 8) << "  " << Pad(entry.refs, 4) << "  " << entry.name
                      << "\n";
            m_entries.push_back(entry);
        }
        m_report.used = static_cast<int>(m_entries.size());
        if (m_entries.size() > kMaxObjects)
            Error("directory", "more than 65536 objects");
        return true;
    }

    // Right-aligns v in width characters; a longer value is kept whole and pushes its row out of
    // line.
    template <typename T> static std::string Pad(T v, size_t width)
    {
        std::ostringstream s;
        s << v;
        std::string t = s.str();
        return t.size() < width ? std::string(width - t.size(), ' ') + t : t;
    }

    // Checks one entry by its directory fields alone and registers its name. It runs for each used
    // slot, so m_names is complete by the time the references are looked up.
    void CheckEntry(const Entry& entry, const uint8_t* raw, const std::string& where)
    {
        bool nameOk = raw[12 + kNameLen] == 0;
        // Every character must be in range, so a NUL before the end fails: a short name has to be
        // filled up, for example with spaces. The range ends below the lower-case letters.
        for (uint32_t k = 0; k < kNameLen; k++)
            nameOk = nameOk && raw[12 + k] >= 0x20 && raw[12 + k] <= 0x5F;
        if (!nameOk)
            Error(where, "names are 11 characters in 0x20..0x5F and a NUL");
        // Keys are upper-cased here and in the lookups, so names match whatever their case. On a
        // duplicate, emplace keeps the first slot and returns false.
        if (!m_names.emplace(r2gen::Upper(entry.name), entry.slot).second)
            Error(where, "name used twice");
        if (entry.loc % 4 || entry.loc >= kMaxLocation)
            Error(where, "location " + Hex(entry.loc) + " is not a multiple of 4 below 2^29");
        if (entry.size % 4 || entry.size >= kMaxSize)
            Error(where, "size " + std::to_string(entry.size) + " is not a multiple of 4 below 2^23");
        if (entry.refs >= kMaxRefs)
            Error(where, std::to_string(entry.refs) + " references (the limit is 16383)");
    }

    void CheckDirectory()
    {
        // Images must not overlap each other, the header or the directory.
        std::vector<std::pair<uint64_t, const Entry*>> spans;
        // Starts at the end of the directory, so in an archive without objects the free location
        // is expected right there.
        uint64_t end = kDirOffset + static_cast<uint64_t>(m_nSlots) * kDirEntrySize;
        uint32_t first = static_cast<uint32_t>(end);
        for (const Entry& e : m_entries)
        {
            spans.push_back({e.loc, &e});
            first = std::min(first, e.loc);
            end = std::max(end, e.loc + ImageLen(e));
            uint64_t imageEnd = e.loc + ImageLen(e);
            // An image clashes with the directory when it starts before the directory's end and
            // finishes after its start. One lying wholly between the header and the directory
            // passes.
            if (e.loc < kHeaderSize ||
                (e.loc < kDirOffset + uint64_t(m_nSlots) * kDirEntrySize && imageEnd > kDirOffset))
                Error(e.name, "image overlaps the header or the directory");
        }
        // Sorted by location, so comparing neighbours is enough: if an image reaches into any
        // later one, it also reaches into the one right after it. Images that merely touch are
        // accepted.
        std::sort(spans.begin(), spans.end());
        for (size_t i = 1; i < spans.size(); i++)
            if (spans[i - 1].first + ImageLen(*spans[i - 1].second) > spans[i].first)
                Error(spans[i].second->name, "image overlaps " + spans[i - 1].second->name);
        // The header's bookkeeping fields only earn warnings, as the images are found through the
        // directory and not through them.
        if (m_freeDiskLoc != end)
            Warning("header", "free location " + Hex(m_freeDiskLoc) + " is not the end of the images");
        if (m_objectDiskLoc != first)
            Warning("header", "object location " + Hex(m_objectDiskLoc) + " is not the first image");
        if (m_freeCount != m_nSlots - m_entries.size())
            Warning("header",
                    "free count " + std::to_string(m_freeCount) + " is not the number of empty slots");
    }

    // An image is a kind word, the data, a reference count, the references and a 12-byte name.
    // With 8 bytes of data and no references that is 4 + 8 + 4 + 0 + 12 = 28. The sum is 64-bit,
    // so large fields cannot wrap it.
    static uint64_t ImageLen(const Entry& e)
    {
        return 4 + uint64_t(e.size) + 4 + uint64_t(kRefSize) * e.refs + 12;
    }

    void CheckImage(const Entry& e)
    {
        // An entry beyond the limits was named when the directory was read; its image is not read.
        if (e.refs >= kMaxRefs || e.size >= kMaxSize)
            return;
        uint64_t len = ImageLen(e);
        // Keeps the read below inside the file; the result of Read is therefore not tested again.
        if (e.loc > m_length || len > m_length - e.loc)
        {
            Error(e.name, "image runs past the end of the file");
            return;
        }
        std::vector<uint8_t> img(len);
        Read(e.loc, img.data(), img.size());
        const uint8_t* data = &img[4];
        // The name's first letter sits in the top byte above the size: a 'T' object (0x54) of
        // 0x100 bytes has the word 0x54000100. Sizes below 2^23 never reach that byte.
        if (Le32(&img[0]) != (static_cast<uint32_t>(static_cast<uint8_t>(e.name[0])) << 24 | e.size))
            Error(e.name, "kind word " + Hex(Le32(&img[0])) + " is not the first letter and the size");
        if (Le32(data + e.size) != e.refs)
            Error(e.name, "image holds " + std::to_string(Le32(data + e.size)) +
                              " references, the directory " + std::to_string(e.refs));
        const uint8_t* trailer = &img[len - 12];
        if (NameText(trailer, 12) != e.name || trailer[11] != 0)
            Error(e.name, "trailing name '" + NameText(trailer, 12) + "' differs");
        // The CRC covers the whole image, from the kind word to the trailing name, so a change to
        // any part of it shows here.
        if (Crc32(img.data(), img.size()) != e.word64)
            Warning(e.name, "checksum word is not the image's CRC-32");
        CheckRefs(e, data, data + e.size + 4);
        // The first letter of the name chooses the content check. Objects with other letters get
        // only the general checks above.
        switch (e.name[0])
        {
            case 'T':
            case 'M':
                CheckTexture(e, data);
                break;
            case 'D':
                CheckTagged(e, data);
                break;
            case 'O':
                CheckScript(e, data);
                break;
            case 'G':
            case 'H':
                // A 'G' object needs 220 bytes and an 'H' object 556 + 220 = 776. The latter also
                // covers the particle words at 516 and 520, which CheckParticleTypes reads without
                // a test of its own.
                if (e.size < (e.name[0] == 'H' ? kWorldMeshOffset : 0) + kMeshSize)
                    Error(e.name, "too small to hold a mesh");
                else if (e.name[0] == 'H')
                    CheckParticleTypes(e, data);
                break;
        }
    }

    // A world block's particle types: the table and each type's frame lists inside the data, the collision
    // mesh among the frames (or none), the function indexes within their tables (or none), finite values.
    void CheckParticleTypes(const Entry& e, const uint8_t* data)
    {
        const uint32_t n = Le32(data + kParticleCountAt), table = Le32(data + kParticleTableAt);
        if (!n)
            return;
        // The order matters: the limit on n keeps n * 88 small (at most 22528), and table <=
        // e.size keeps the subtraction from wrapping.
        if (n > kMaxParticleTypes || table > e.size || n * kParticleTypeSize > e.size - table)
        {
            Error(e.name, std::to_string(n) + " particle types do not lie inside the data");
            return;
        }
        // Offset 0 means that the list is absent, whatever the count. Otherwise count 4-byte words
        // must fit between at and the end of the data.
        auto inside = [&](uint32_t at, uint32_t count)
        { return at == 0 || (at <= e.size && count * 4 <= e.size - at); };
        for (uint32_t i = 0; i < n; i++)
        {
            const uint8_t* t = data + table + i * kParticleTypeSize;
            const std::string where = e.name + " particle type " + std::to_string(i);
            const uint32_t frames = t[48] | t[49] << 8;
            // Read as signed, since a negative index means no collision mesh.
            const int collision = static_cast<int16_t>(t[50] | t[51] << 8);
            if (frames > kMaxParticleFrames || !inside(Le32(t + 52), frames) || !inside(Le32(t + 56), frames))
                Error(where, "its " + std::to_string(frames) + " frames do not lie inside the data");
            // The index is only held against the frame count when the second list, at byte 56, is
            // present.
            if (collision >= 0 && Le32(t + 56) && collision >= static_cast<int>(frames))
                Error(where, "collision mesh " + std::to_string(collision) + " of " + std::to_string(frames) +
                                 " frames");
            for (int k = 0; k < 4; k++)
            {
                // Four signed 16-bit indexes stand at bytes 80, 82, 84 and 86, one for each table
                // in kParticleFcns.
                const int f = static_cast<int16_t>(t[80 + 2 * k] | t[81 + 2 * k] << 8);
                if (f < -1 || f >= kParticleFcns[k])
                    Error(where, "function " + std::to_string(f) + " of table " + std::to_string(k) +
                                     " is not one of its " + std::to_string(kParticleFcns[k]));
            }
            for (uint32_t at = 60; at < 80; at += 4)
            {
                const uint32_t bits = Le32(t + at);
                // All exponent bits set means infinity or NaN in a 32-bit IEEE float. Testing the
                // bits needs no conversion: 1.0 is 0x3F800000 and passes.
                if ((bits & 0x7F800000u) == 0x7F800000u)
                    Error(where, "value at byte " + std::to_string(at) + " is not finite");
            }
        }
    }

    // Each reference is a 12-byte name followed by the offset of the data word it applies to. An
    // empty name makes it internal, and the word is then itself an offset into the same data.
    void CheckRefs(const Entry& e, const uint8_t* data, const uint8_t* refs)
    {
        for (uint32_t i = 0; i < e.refs; i++)
        {
            const uint8_t* r = refs + kRefSize * i;
            uint32_t offset = Le32(r + 12);
            std::string name = NameText(r, 12);
            std::string where = e.name + " reference " + std::to_string(i);
            if (m_options.listRefs)
                m_out << "    " << e.name << " +" << offset << " -> " << (name.empty() ? "(internal)" : name)
                      << "\n";
            if (!memchr(r, 0, 12))
                Error(where, "name without a NUL");
            // The size is tested first because e.size - 4 would wrap for smaller data. With 8
            // bytes of data only offsets 0 and 4 pass. A bad offset skips the rest, as there is no
            // word to read.
            if (e.size < 4 || offset % 4 || offset > e.size - 4)
            {
                Error(where, "offset " + std::to_string(offset) + " outside the data or not a whole word");
                continue;
            }
            uint32_t word = Le32(data + offset);
            if (name.empty())
            {
                // A word equal to the size is accepted: it points just past the last byte.
                if (word > e.size)
                    Error(where, "internal offset " + std::to_string(word) + " outside the data");
            }
            else if (!m_names.count(r2gen::Upper(name)))
            {
                // A missing target is a warning with its own count in the report, not an error.
                Warning(where, "names missing object " + name);
                m_report.missingRefs++;
            }
            else if (word != 0)
                Warning(where, "external reference word holds " + Hex(word));
        }
    }

    // A demo script: the count, then 152-byte keyframes (frame, flags, look-at, offset, distance, the eye's
    // locks, heading, elevation, smoothing, a signal and its two words).
    void CheckScript(const Entry& e, const uint8_t* data)
    {
        // The frame limit is ten minutes at 30 frames a second, 18000. When the word at byte 8 has
        // the bits of kFollow, the keyframe follows a racer instead of looking at a point.
        constexpr uint32_t kKey = 152, kMaxFrame = 10 * 60 * 30, kFollow = 0x7F7FFFFF;
        // Byte offsets of the floats within a keyframe. The listing below uses them by position in
        // f: 0 to 2 look-at, 3 to 5 offset, then distance, heading, elevation and smoothing. A
        // change in their order must be made there too.
        static const uint32_t kFloats[] = {8, 12, 16, 24, 28, 32, 36, 56, 60, 68};
        const uint32_t count = e.size >= 4 ? Le32(data) : 0;
        // The division comes first so that a huge count is refused before 4 + 152 * count could
        // wrap. Two keyframes need exactly 308 bytes.
        if (e.size < 4 || count > (e.size - 4) / kKey || 4 + kKey * count != e.size)
        {
            Error(e.name, "a demo script of " + std::to_string(e.size) +
                              " bytes is not 4 + 152 x its count " + std::to_string(count));
            return;
        }
        if (m_options.listScripts)
            m_out << e.name << ": " << count << " keyframes\n";
        // Starting at 0 refuses a negative first frame. Equal frames in a row are allowed, since
        // only a step back is an error.
        int32_t previous = 0;
        for (uint32_t k = 0; k < count; k++)
        {
            const uint8_t* key = data + 4 + kKey * k;
            const std::string where = e.name + " keyframe " + std::to_string(k);
            const int32_t frame = static_cast<int32_t>(Le32(key));
            if (frame < previous || frame > static_cast<int32_t>(kMaxFrame))
                Error(where, "frame " + std::to_string(frame) + " out of order or past ten minutes");
            previous = frame;
            float f[sizeof kFloats / sizeof kFloats[0]];
            for (size_t i = 0; i < sizeof kFloats / sizeof kFloats[0]; i++)
            {
                const uint32_t bits = Le32(key + kFloats[i]);
                memcpy(&f[i], &bits, sizeof f[i]);
                // NaN differs from itself, and infinity minus infinity is NaN, so only a finite
                // value passes both comparisons.
                if (!(f[i] == f[i] && f[i] - f[i] == 0.0f) && !(i == 0 && bits == kFollow))
                    Error(where, "the float at " + std::to_string(kFloats[i]) + " is not finite");
            }
            // The checks are all done above this point; the rest only builds the listing.
            if (!m_options.listScripts)
                continue;
            std::ostringstream line;
            line << "    " << frame << " flags " << Hex(Le32(key + 4));
            if (Le32(key + 8) == kFollow)
                line << " follow racer " << f[1];
            else
                line << " look-at " << f[0] << "," << f[1] << "," << f[2];
            line << " offset " << f[3] << "," << f[4] << "," << f[5] << " distance " << f[6] << " heading "
                 << f[7] << " elevation " << f[8] << " smoothing " << f[9] << " locks " << Le32(key + 44)
                 << "," << Le32(key + 48) << "," << Le32(key + 52);
            // Each of these words packs two 16-bit values, shown only when flag 0x2000 is set. A
            // first word of 0x00050010 is listed as "at 16 p 5": the low half is read as signed,
            // the high half as unsigned.
            const int32_t a = static_cast<int32_t>(Le32(key + 80)), b = static_cast<int32_t>(Le32(key + 84));
            if (Le32(key + 4) & 0x2000)
                line << " signal " << static_cast<int32_t>(Le32(key + 76)) << " at "
                     << static_cast<int16_t>(a & 0xFFFF) << " p " << ((uint32_t)a >> 16) << ","
                     << (b & 0xFFFF) << "," << ((uint32_t)b >> 16);
            m_out << line.str() << "\n";
        }
    }

    void CheckTexture(const Entry& e, const uint8_t* data)
    {
        if (e.size < 36)
        {
            Error(e.name, "texture shorter than its header");
            return;
        }
        uint32_t n = Le32(data + 4), format = Le32(data + 12), w = Le32(data + 16), h = Le32(data + 20);
        // TexelBytes gives the bytes the texels need for this kind letter, size and format; 0 is
        // taken as a combination that is not allowed.
        uint32_t texels = TexelBytes(e.name[0], w, h, format);
        if (texels == 0)
            Error(e.name, "texture " + std::to_string(w) + "x" + std::to_string(h) + " format " +
                              std::to_string(format) + " is not allowed");
        else if (n > (e.size - 36) / 4 || texels > e.size - 36 - 4 * n)
            Error(e.name, "colour table and texels run past the data");
        if (m_options.listTagged)
            m_out << "    " << e.name << ": " << w << "x" << h << " format " << format << ", " << n
                  << " colour-table words\n";
    }

    // Walks the items with the cursor p: after the version and the count, each item is a
    // NUL-terminated tag, a type byte and a value. An item that cannot be measured ends the walk,
    // as the start of the next one is then unknown.
    void CheckTagged(const Entry& e, const uint8_t* data)
    {
        const uint8_t* p = data + 8;
        const uint8_t* end = data + e.size;
        // Reads a NUL-terminated string at p and moves p past it. Without a NUL before the end it
        // returns false and leaves p where it was.
        auto str = [&](std::string& s)
        {
            const uint8_t* nul = p < end ? static_cast<const uint8_t*>(memchr(p, 0, end - p)) : nullptr;
            if (!nul)
                return false;
            s.assign(reinterpret_cast<const char*>(p), nul - p);
            p = nul + 1;
            return true;
        };
        if (e.size < 8 || Le32(data) != 1)
        {
            Error(e.name, "tagged records need version 1 and an item count");
            return;
        }
        // Value length in 32-bit words by type. Type 0 is text, which str measures instead, so its
        // entry is never used. ListField repeats these counts and must be kept in step.
        static const uint32_t words[7] = {0, 1, 1, 2, 3, 9, 16};
        uint32_t count = Le32(data + 4);
        if (m_options.listTagged && !m_options.quiet)
            m_out << "    " << e.name << ": tagged, " << count << " items\n";
        // The count needs no limit beforehand: an item takes at least two bytes, a tag's NUL and a
        // type, so too large a count stops at the first item past the data.
        for (uint32_t i = 0; i < count; i++)
        {
            std::string where = e.name + " item " + std::to_string(i), tag, text;
            if (!str(tag) || p >= end)
                return Error(where, "runs past the data");
            uint8_t type = *p++;
            if (tag.size() > kMaxTagLen)
                Warning(where, "tag longer than 51 characters never matches a template");
            // A record start carries the record's name as text after the type byte. A wrong type
            // is reported, but the text is still read, so the walk can go on.
            if (tag == "BEGIN_RECORD")
            {
                if (type != 0)
                    Error(where, "record start of type " + std::to_string(type));
                if (!str(text))
                    return Error(where, "runs past the data");
                if (m_options.listTagged)
                    m_out << "    record " << text << "\n";
                continue;
            }
            // A type above 6 has no known length. Returning here also keeps the index into words
            // within the table.
            if (type > 6)
                return Error(where, "type " + std::to_string(type));
            // Text moves p past itself, while for the other types p stays on the value, so that
            // the two calls below can read it; p then steps over it at the end of the loop.
            if (type == 0 ? !str(text) : static_cast<uint64_t>(end - p) < 4 * words[type])
                return Error(where, "runs past the data");
            CheckMarkKey(where, tag, type, p, text);
            if (m_options.listTagged)
                ListField(tag, type, p, text);
            if (type != 0)
                p += 4 * words[type];
        }
        // Zeros and newlines may pad the data to its full size; the first other byte gives one
        // warning and ends the check.
        while (p < end)
            if (*p != 0 && *p != '\n')
                return Warning(e.name, "bytes after the last item");
            else
                p++;
    }

    // A key of a surface's tyre marks as the surfaces' reader takes it: the mark's texture one of the
    // archive's textures, its figures finite.
    void CheckMarkKey(const std::string& where, const std::string& tag, uint8_t type, const uint8_t* value,
                      const std::string& text)
    {
        static const char* const kFigures[] = {"SKID_TEXTPERFEET", "SKID_X_SCALE",  "SKID_BASE_ALPHA",
                                               "SKID_FADE_FACTOR", "SKID_FADE_MIN", "SKID_FADE_KILL"};
        if (tag == "SKID_TEXTURE_NAME")
        {
            // Upper-cased because the keys of m_names are, so the text may be written in either
            // case.
            const std::string name = r2gen::Upper(text);
            if (type != 0 || !m_names.count(name) || (name[0] != 'T' && name[0] != 'M'))
                Error(where, "mark texture '" + text + "' is not a texture of the archive");
            return;
        }
        // Only type 1, a single float, is tested, by the same exponent bits as the particle
        // values.
        for (const char* figure : kFigures)
            if (tag == figure && type == 1 && (Le32(value) & 0x7F800000u) == 0x7F800000u)
                Error(where, tag + " is not finite");
    }

    // Type 2 is printed as a signed number and in hexadecimal, text in quotes and the rest as
    // floats. For text, value already points past the string, so only text may be used.
    void ListField(const std::string& tag, uint8_t type, const uint8_t* value, const std::string& text)
    {
        m_out << "      " << tag << " =";
        if (type == 0)
            m_out << " \"" << text << "\"";
        else if (type == 2)
            m_out << " " << static_cast<int32_t>(Le32(value)) << " (" << Hex(Le32(value)) << ")";
        else
            for (uint32_t k = 0; k < (type == 1   ? 1u
                                      : type == 3 ? 2u
                                      : type == 4 ? 3u
                                      : type == 5 ? 9u
                                                  : 16u);
                 k++)
            {
                uint32_t w = Le32(value + 4 * k);
                float f;
                // Copies the bits into a float; converting the integer would change the value
                // instead.
                memcpy(&f, &w, 4);
                m_out << " " << f;
            }
        m_out << "\n";
    }

    std::string m_path;
    // A reference to the caller's stream, which must outlive the checker.
    std::ostream& m_out;
    CheckOptions m_options;
    std::ifstream m_file;
    uint64_t m_length = 0;
    uint32_t m_nSlots = 0, m_freeDiskLoc = 0, m_objectDiskLoc = 0, m_freeCount = 0;
    // Used slots in directory order. CheckDirectory keeps pointers into it while it sorts, so
    // nothing may be added once ReadDirectory is done.
    std::vector<Entry> m_entries;
    // Upper-cased name to slot, filled by CheckEntry and searched by CheckRefs and CheckMarkKey.
    std::map<std::string, uint32_t> m_names;
    CheckReport m_report;
};
} // namespace

// Each call makes its own Checker, so no state passes from one archive to the next. A file that
// cannot be opened comes back as an error in the report.
CheckReport CheckArchive(const std::string& hostPath, std::ostream& out, const CheckOptions& options)
{
    return Checker(hostPath, out, options).Run();
}
} // namespace r2gen
