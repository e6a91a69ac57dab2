// Archive writer: validates objects, places their images, fills the directory and header, writes the file.
#include "tools/r2gen.h"

#include "vornt/base/xmath.h"
#include "platform/sys/le.h"
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <stdexcept>

namespace r2gen
{
// Turns named objects into the bytes of an archive file. Bytes appends little-endian values, and
// Tagged and the texture helpers use it to encode object data. Archive collects the objects and an
// ordered slot list, and build() then checks each object, gives it a file position, and derives
// its directory entry and the header. The resulting Image holds segments, pokes and a final
// length, which Image::write puts on disk. Faults and pokes alter the output after the regular
// values have been worked out, so a deliberately damaged archive can be produced from valid
// objects.
const char kSignature[20] = "Quorvantelisk Rules";

// Table-driven CRC-32 in reflected form: the register starts as all ones and is complemented at
// the end, so zero bytes of input give 0.
uint32_t Crc32(const void* p, size_t n)
{
    static uint32_t table[256];
    // Entry 1 marks whether the table has been filled. Entry 0 could not serve, since it is 0 in
    // the finished table too.
    if (!table[1])
        for (uint32_t i = 0; i < 256; i++)
        {
            uint32_t c = i;
            for (int k = 0; k < 8; k++)
                c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[i] = c;
        }
    const uint8_t* b = static_cast<const uint8_t*>(p);
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; i++)
        crc = table[(crc ^ b[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

// Must agree with what BuildImage writes: kind word, data, reference count, references and a
// 12-byte name. dataSize is the padded size. With 8 data bytes and no references the result is 28.
uint32_t ImageSize(uint32_t dataSize, uint32_t refCount)
{
    return 4 + dataSize + 4 + kRefSize * refCount + 12;
}

// Bytes ---------------------------------------------------------------------------------------------------

Bytes& Bytes::u8(uint32_t x)
{
    v.push_back(static_cast<uint8_t>(x));
    return *this;
}

// Keeps the low 16 bits and drops the rest: 0x12345 is stored as 45 23.
Bytes& Bytes::u16(uint32_t x)
{
    uint8_t b[2];
    le_Put16(b, static_cast<uint16_t>(x));
    v.insert(v.end(), b, b + 2);
    return *this;
}

Bytes& Bytes::u32(uint32_t x)
{
    uint8_t b[4];
    le_Put32(b, x);
    v.insert(v.end(), b, b + 4);
    return *this;
}

// Copies the bit pattern rather than converting the value, so negative zero and NaN payloads keep
// their bits.
Bytes& Bytes::f32(float x)
{
    uint32_t w;
    memcpy(&w, &x, 4);
    return u32(w);
}

// Adds the terminating NUL itself. A NUL inside s is not looked for here; Tagged does that through
// CheckText before it calls this.
Bytes& Bytes::str(const std::string& s)
{
    return raw(s.data(), s.size()).u8(0);
}

Bytes& Bytes::raw(const void* p, size_t n)
{
    const uint8_t* b = static_cast<const uint8_t*>(p);
    v.insert(v.end(), b, b + n);
    return *this;
}

Bytes& Bytes::raw(const std::vector<uint8_t>& b)
{
    return raw(b.data(), b.size());
}

Bytes& Bytes::zeros(size_t n)
{
    v.resize(v.size() + n, 0);
    return *this;
}

// Overwrites four bytes in place, low byte first, and grows the buffer with zeros when the word
// reaches past the end. On a 2-byte buffer, offset 4 first extends it to 8 bytes.
Bytes& Bytes::put32(size_t offset, uint32_t x)
{
    if (offset + 4 > v.size())
        v.resize(offset + 4, 0);
    for (int i = 0; i < 4; i++)
        v[offset + i] = static_cast<uint8_t>(x >> (8 * i));
    return *this;
}

// Little-endian read in which bytes past the end count as 0, so a short buffer yields a partial
// word instead of an out-of-range access.
static uint32_t Get32(const std::vector<uint8_t>& v, size_t offset)
{
    uint32_t w = 0;
    for (int i = 0; i < 4 && offset + i < v.size(); i++)
        w |= static_cast<uint32_t>(v[offset + i]) << (8 * i);
    return w;
}

// Objects -------------------------------------------------------------------------------------------------

Object& Object::ref(const std::string& target, uint32_t offset)
{
    refs.push_back({target, offset, false});
    return *this;
}

// The empty name is what marks a reference as internal. The word already stored at offset is then
// the target position inside the same data, and CheckObject tests it against the data size.
Object& Object::internal(uint32_t offset)
{
    refs.push_back({"", offset, false});
    return *this;
}

// The flag reverses the name test in CheckObject: the target must be absent from the archive,
// where a plain ref must be present.
Object& Object::missingRef(const std::string& target, uint32_t offset)
{
    refs.push_back({target, offset, true});
    return *this;
}

// Fixes the file position. build() then leaves its own cursors where they were, so an image it
// places later can run into this one and is refused as an overlap.
Object& Object::at(uint32_t loc)
{
    location = loc;
    return *this;
}

// Changes only the padding: PaddedData fills the last word with newlines instead of zeros.
Object& Object::asText()
{
    text = true;
    return *this;
}

Object& Object::asSpecial()
{
    special = true;
    return *this;
}

// Tagged records ------------------------------------------------------------------------------------------

static void CheckText(const std::string& s, size_t maxLen, const char* what)
{
    // Strings are stored NUL-terminated with no length, so an embedded NUL would end the value
    // early and the remainder would be read as the next item. SIZE_MAX as maxLen leaves only the
    // NUL test.
    if (s.find('\0') != std::string::npos || s.size() > maxLen)
        throw std::invalid_argument(std::string(what) + " too long or holding a NUL: " + s);
}

// Appends tag, NUL, type byte and the already encoded value. The value's length is not stored, so
// the type code and the string terminator are all that tell where the next item starts.
Tagged& Tagged::item(const std::string& tag, uint8_t type, const std::vector<uint8_t>& value)
{
    CheckText(tag, kMaxTagLen, "tag");
    m_items.str(tag).u8(type).raw(value);
    m_nItems++;
    return *this;
}

// A record start is an ordinary string item with a reserved tag, so it adds one to the item count
// as well.
Tagged& Tagged::record(const std::string& key)
{
    CheckText(key, SIZE_MAX, "key");
    return item("BEGIN_RECORD", 0, Bytes().str(key).v);
}

Tagged& Tagged::str(const std::string& tag, const std::string& value)
{
    CheckText(value, SIZE_MAX, "string");
    return item(tag, 0, Bytes().str(value).v);
}

// Type codes 1, 3, 4, 5 and 6 stand for 1, 2, 3, 9 and 16 floats. A wrong number of values would
// shift every item after this one, hence the test against n.
Tagged& Tagged::words(const std::string& tag, uint8_t type, const std::vector<float>& values, size_t n)
{
    if (values.size() != n)
        throw std::invalid_argument("wrong number of values for " + tag);
    Bytes b;
    for (float x : values)
        b.f32(x);
    return item(tag, type, b.v);
}

Tagged& Tagged::f(const std::string& tag, float v)
{
    return words(tag, 1, {v}, 1);
}

Tagged& Tagged::i(const std::string& tag, uint32_t v)
{
    return item(tag, 2, Bytes().u32(v).v);
}

Tagged& Tagged::vec2(const std::string& tag, float x, float y)
{
    return words(tag, 3, {x, y}, 2);
}

Tagged& Tagged::vec3(const std::string& tag, float x, float y, float z)
{
    return words(tag, 4, {x, y, z}, 3);
}

Tagged& Tagged::mat3(const std::string& tag, const std::vector<float>& m)
{
    return words(tag, 5, m, 9);
}

Tagged& Tagged::mat4(const std::string& tag, const std::vector<float>& m)
{
    return words(tag, 6, m, 16);
}

Tagged& Tagged::version(uint32_t v)
{
    m_nVersion = v;
    return *this;
}

// Replaces the counted number of items in the output, even when it disagrees with the items added.
Tagged& Tagged::count(uint32_t n)
{
    m_nCount = n;
    return *this;
}

// Writes version, item count, then the items. The count covers record markers too: one record
// holding a single integer gives 2.
std::vector<uint8_t> Tagged::bytes() const
{
    return Bytes().u32(m_nVersion).u32(m_nCount.value_or(m_nItems)).raw(m_items.v).v;
}

// Textures ------------------------------------------------------------------------------------------------

uint32_t TexelBytes(char kind, uint32_t width, uint32_t height, uint32_t format)
{
    // x & (x - 1) clears the lowest set bit, leaving 0 only for a power of two: 64 & 63 is 0,
    // while 96 & 95 is 64.
    auto pow2 = [](uint32_t x) { return x >= 1 && x <= 256 && (x & (x - 1)) == 0; };
    // Neither side may exceed eight times the other: 256 x 32 passes, 256 x 16 does not. A result
    // of 0 means the combination is invalid, and the callers test for it.
    if (format > 15 || !pow2(width) || !pow2(height) || width > 8 * height || height > 8 * width)
        return 0;
    uint32_t bpp = format < 8 ? 1 : 2, bytes = width * height * bpp;
    // Kind M adds smaller levels until either side reaches 1. An 8 x 2 texture of format 0 takes
    // 16 bytes plus 4 for the 4 x 1 level, 20 in all.
    while (kind == 'M' && width > 1 && height > 1)
    {
        width /= 2;
        height /= 2;
        bytes += width * height * bpp;
    }
    return bytes;
}

// Asks the callback for each texel, row by row and largest level first. x and y are relative to
// the current level's size, not to level 0. An invalid size or format gives an empty vector.
std::vector<uint8_t> Texels(char kind, uint32_t width, uint32_t height, uint32_t format,
                            const std::function<uint32_t(uint32_t level, uint32_t x, uint32_t y)>& texel)
{
    Bytes b;
    if (TexelBytes(kind, width, height, format) == 0)
        return b.v;
    for (uint32_t level = 0;; level++)
    {
        for (uint32_t y = 0; y < height; y++)
            for (uint32_t x = 0; x < width; x++)
                format < 8 ? b.u8(texel(level, x, y) & 0xFF) : b.u16(texel(level, x, y) & 0xFFFF);
        // Has to stop at the same level as the loop in TexelBytes, or Archive::texture would
        // refuse the result for its size.
        if (kind != 'M' || width == 1 || height == 1)
            return b.v;
        width /= 2;
        height /= 2;
    }
}

// Lays out a 36-byte header, the palette at four bytes an entry, then the texels. With 256 palette
// entries the texels begin at 36 + 1024 = 1060. Nothing is validated here; Archive::texture does
// that first.
std::vector<uint8_t> TextureData(uint32_t width, uint32_t height, uint32_t format,
                                 const std::vector<uint8_t>& texels, const std::vector<uint32_t>& palette)
{
    Bytes b;
    b.u32(0).u32(static_cast<uint32_t>(palette.size())).u32(0).u32(format).u32(width).u32(height).zeros(12);
    for (uint32_t w : palette)
        b.u32(w);
    return b.raw(texels).v;
}

// The archive ---------------------------------------------------------------------------------------------

Object& Archive::object(const std::string& name, const std::vector<uint8_t>& data)
{
    // Names must be unique because references, directory faults and pokes all find their object by
    // name.
    if (find(name))
        throw std::invalid_argument("object added twice: " + name);
    m_objects.push_back(Object{name, data, {}, false, false, {}});
    // Slots hold indices into m_objects, with -1 for an empty one. The order of object() and
    // emptySlot() calls is therefore the directory order.
    m_slots.push_back(static_cast<int>(m_objects.size() - 1));
    return m_objects.back();
}

Object& Archive::object(const std::string& name, const Bytes& data)
{
    return object(name, data.v);
}

Object& Archive::tagged(const std::string& name, const Tagged& t)
{
    return object(name, t.bytes());
}

Object& Archive::texture(const std::string& name, uint32_t width, uint32_t height, uint32_t format,
                         const std::vector<uint8_t>& texels, const std::vector<uint32_t>& palette)
{
    char kind = name.empty() ? 0 : name[0];
    if (kind != 'T' && kind != 'M')
        throw std::invalid_argument("texture names begin with T or M: " + name);
    // For M names the expected size includes the smaller levels, so texels made by Texels need the
    // same kind letter as the name.
    uint32_t bytes = TexelBytes(kind, width, height, format);
    if (bytes == 0 || bytes != texels.size())
        throw std::invalid_argument("texels do not match the texture's size and format: " + name);
    return object(name, TextureData(width, height, format, texels, palette));
}

Archive& Archive::emptySlot()
{
    m_slots.push_back(-1);
    return *this;
}

Object* Archive::find(const std::string& name)
{
    for (Object& o : m_objects)
        if (o.name == name)
            return &o;
    return nullptr;
}

// Changes ASCII letters only, whatever the locale; other bytes pass through.
std::string Upper(std::string s)
{
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// 1 when name is 11 characters in 0x20..0x5F (space, digits, upper case, punctuation, underscore).
static bool IsArchiveName(const std::string& name)
{
    return name.size() == kNameLen &&
           std::all_of(name.begin(), name.end(), [](char c) { return c >= 0x20 && c <= 0x5F; });
}

static void Refuse(const std::string& name, const std::string& why)
{
    throw std::invalid_argument(name + ": " + why);
}

// The object's data padded to whole words, at least one.
static std::vector<uint8_t> PaddedData(const Object& o)
{
    std::vector<uint8_t> d = o.data;
    // Rounds up to a multiple of 4 with a minimum of 4: 0 becomes 4, 4 stays, 5 becomes 8. The
    // minimum keeps data.size() - 4 in CheckObject from wrapping below zero.
    size_t n = std::max<size_t>(4, (d.size() + 3) & ~size_t(3));
    d.resize(n, o.text ? '\n' : 0);
    return d;
}

// Expects the padded data, since offsets are measured against it, and the names of all objects, so
// that a reference may point to one added later.
static void CheckObject(const Object& o, const std::vector<uint8_t>& data, const std::set<std::string>& names)
{
    // Has to come first: the tests below index the second and third characters of the name.
    if (!IsArchiveName(o.name))
        Refuse(o.name, "names are 11 characters in 0x20..0x5F (no lower case)");
    bool trap = o.name[0] == 'G' && ((o.name[1] == 'X' && o.name[2] == 'X') || o.name[2] == 'A');
    if (trap && !o.special)
        Refuse(o.name, "the loader treats GXX and G?A names specially; mark the object special");
    if (data.size() >= kMaxSize)
        Refuse(o.name, "data too large");
    if (o.refs.size() >= kMaxRefs)
        Refuse(o.name, "too many references");
    for (const Ref& r : o.refs)
    {
        // The whole referenced word must lie inside the data. With 8 bytes, offsets 0 and 4 are
        // accepted.
        if (r.offset % 4 || r.offset > data.size() - 4)
            Refuse(o.name, "reference offset outside the data or not a whole word");
        uint32_t word = Get32(data, r.offset);
        if (r.name.empty())
        {
            // A target equal to the data size is allowed, which is the position just past the last
            // byte.
            if (word > data.size())
                Refuse(o.name, "internal reference pointing outside the data");
        }
        else if (r.missing)
        {
            if (r.name.size() > kNameLen || names.count(r.name))
                Refuse(o.name, "missing reference names an object the archive holds: " + r.name);
        }
        else if (!names.count(r.name))
            Refuse(o.name, "reference to an object the archive lacks: " + r.name);
        else if (word != 0)
            Refuse(o.name, "an external reference's word must hold 0");
    }
}

// The object's image: kind word, data, reference count, references, name.
static std::vector<uint8_t> BuildImage(const Object& o, const std::vector<uint8_t>& data)
{
    Bytes b;
    // The name's first character takes the top byte and the data size the lower 24 bits, so a size
    // of 2^24 or more would spill into the letter. For T with 64 bytes the word is 0x54000040.
    b.u32(static_cast<uint32_t>(o.name[0]) << 24 | static_cast<uint32_t>(data.size())).raw(data);
    b.u32(static_cast<uint32_t>(o.refs.size()));
    for (const Ref& r : o.refs)
    {
        std::string name = r.name;
        // An 11-character name gains one NUL, and an internal reference becomes twelve zero bytes.
        name.resize(12, '\0');
        b.raw(name.data(), 12).u32(r.offset);
    }
    std::string name = o.name;
    name.resize(12, '\0');
    return b.raw(name.data(), 12).v;
}

// Claims [start, start + len) of the file; throws when it overlaps an earlier claim.
static void Claim(std::vector<std::pair<uint64_t, uint64_t>>& used, uint64_t start, uint64_t len,
                  const std::string& what)
{
    // Ranges are half-open, so parts that merely touch are accepted: one ending at 64 and another
    // starting at 64 do not overlap.
    for (const auto& [s, e] : used)
        if (start < e && s < start + len)
            Refuse(what, "overlaps another part of the file");
    used.push_back({start, start + len});
}

// Walks the slots in order, placing one image and writing one directory entry for each used slot.
// The header comes last because it needs the end of the file, the lowest image and the number of
// empty slots.
Image Archive::build(const WriteOptions& options) const
{
    // Collected before any object is checked, so references can point forward in the slot order.
    std::set<std::string> names;
    for (const Object& o : m_objects)
        names.insert(o.name);
    uint32_t nSlots = static_cast<uint32_t>(m_slots.size());
    uint64_t dirEnd = kDirOffset + static_cast<uint64_t>(kDirEntrySize) * nSlots;
    if (m_objects.size() > kMaxObjects)
        Refuse("archive", "too many objects");

    Image img;
    img.slots = nSlots;
    std::vector<std::pair<uint64_t, uint64_t>> used;
    Claim(used, 0, kHeaderSize, "header");
    Claim(used, kDirOffset, dirEnd - kDirOffset, "directory");
    Bytes dir;
    // gapCursor moves through the space before the directory and cursor through the space after
    // it. end is the highest byte in use, wherever an image was put.
    uint64_t gapCursor = kFirstGapLocation, cursor = dirEnd, end = dirEnd;
    uint32_t firstObject = 0xFFFFFFFFu, emptySlots = 0;
    for (uint32_t slot = 0; slot < nSlots; slot++)
    {
        if (m_slots[slot] < 0)
        {
            dir.zeros(kDirEntrySize);
            emptySlots++;
            continue;
        }
        const Object& o = m_objects[m_slots[slot]];
        std::vector<uint8_t> data = PaddedData(o);
        CheckObject(o, data, names);
        std::vector<uint8_t> image = BuildImage(o, data);
        uint64_t loc;
        // A fixed location wins, then the gap if the whole image fits before the directory, then
        // the end. An image too big for the gap leaves gapCursor alone, so a smaller one later can
        // still use that space.
        if (o.location)
            loc = *o.location;
        else if (options.placeInGap && gapCursor + image.size() <= kDirOffset)
            loc = gapCursor, gapCursor += image.size();
        else
            loc = cursor, cursor += image.size();
        if (loc % 4 || loc >= kMaxLocation)
            Refuse(o.name, "locations are multiples of 4 below 2^29");
        Claim(used, loc, image.size(), o.name);
        end = std::max(end, loc + image.size());
        firstObject = std::min(firstObject, static_cast<uint32_t>(loc));

        // Directory entry: location, size, references, name, checksum word (the image's CRC-32).
        EntryFault fault;
        // Faults replace fields of the directory entry only. The image and its placement keep the
        // real name, size, references and location.
        if (auto it = options.entries.find(o.name); it != options.entries.end())
            fault = it->second;
        std::string name = fault.name.value_or(o.name);
        name.resize(12, '\0');
        uint32_t size = fault.size.value_or(static_cast<uint32_t>(data.size()));
        // Covers the image as built. Pokes are applied later and do not change this value, so a
        // poked image no longer matches it.
        uint32_t word64 = fault.word64.value_or(Crc32(image.data(), image.size()));
        dir.u32(fault.location.value_or(static_cast<uint32_t>(loc))).u32(size);
        dir.u32(fault.refCount.value_or(static_cast<uint32_t>(o.refs.size()))).raw(name.data(), 12);
        // Name and fields before this take 24 bytes and the 40 zeros bring the checksum word to
        // offset 64. The entry totals 76 bytes, which must equal kDirEntrySize.
        dir.zeros(40).u32(word64).zeros(8);
        // XOR over the entries makes the result independent of their order, and the sum wraps at
        // 32 bits. Overridden sizes and words count here too, so the checksum matches the entries
        // as written.
        if (size != 0)
            img.checksum ^= size + word64;
        img.objects.push_back(
            {o.name, slot, static_cast<uint32_t>(loc), static_cast<uint32_t>(image.size())});
        // Must follow the Placement above, which still needs the image's size before the vector is
        // moved away.
        img.segments.push_back({loc, std::move(image)});
    }

    Bytes header;
    std::string signature = options.signature;
    signature.resize(20, '\0');
    header.raw(signature.data(), 20).u32(options.headerSize).u32(options.version);
    // The stored length is that of the regular layout; pokes and truncation below change the file
    // but not this field.
    header.u32(static_cast<uint32_t>(end)).u32(options.dirOffsetField.value_or(kDirOffset));
    // With no objects, the end of the directory stands in for the first object's location.
    header.u32(firstObject == 0xFFFFFFFFu ? static_cast<uint32_t>(dirEnd) : firstObject);
    header.u32(emptySlots).u32(options.dirCount.value_or(nSlots)).u32(0).u32(0);
    // The fields so far take 56 bytes, so kHeaderSize must not be less or the subtraction would
    // wrap.
    header.zeros(kHeaderSize - header.size());
    img.segments.insert(img.segments.begin(), {kDirOffset, dir.v});
    // Inserted after the directory so that it lands in front of it: header, directory, then images
    // in slot order.
    img.segments.insert(img.segments.begin(), {0, header.v});

    img.length = end;
    for (const Poke& p : options.pokes)
    {
        // The offset counts from the start of the file, or from the start of the image when the
        // poke names an object.
        uint64_t at = p.offset;
        if (!p.object.empty())
        {
            const Placement& pl = img.placement(p.object);
            // Only pokes that name an object are held within bounds. placement() throws if the
            // name is unknown.
            if (p.offset + p.bytes.size() > pl.imageSize)
                Refuse(p.object, "poke outside the image");
            at += pl.location;
        }
        img.pokes.push_back({"", at, p.bytes});
        // A poke past the end lengthens the file. Truncation comes afterwards and can only shorten
        // it, so it also cuts off pokes.
        img.length = std::max(img.length, at + p.bytes.size());
    }
    if (options.truncateAt)
        img.length = std::min(img.length, *options.truncateAt);
    return img;
}

void Archive::write(const std::string& hostPath, const WriteOptions& options) const
{
    build(options).write(hostPath);
}

// Throws for an unknown name instead of returning null, so callers need no check.
const Placement& Image::placement(const std::string& name) const
{
    for (const Placement& p : objects)
        if (p.name == name)
            return p;
    throw std::invalid_argument("no such object: " + name);
}

void Image::write(const std::string& hostPath) const
{
    FILE* f = fopen(hostPath.c_str(), "wb");
    if (!f)
        throw std::runtime_error("cannot create " + hostPath);
    bool ok = true;
    auto put = [&](uint64_t offset, const std::vector<uint8_t>& bytes)
    {
        // Once a step fails ok stays false and the later writes are skipped, leaving the error to
        // be reported at the end.
        if (!bytes.empty())
            ok = ok && fseeko(f, static_cast<off_t>(offset), SEEK_SET) == 0 &&
                 fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    };
    for (const Segment& s : segments)
        put(s.offset, s.bytes);
    // Pokes go after the segments because they overwrite bytes those have just written.
    for (const Poke& p : pokes)
        put(p.offset, p.bytes);
    // fclose stands first so that it runs even after a failed write. Its own result matters as
    // well, since buffered data may fail only when flushed here.
    ok = fclose(f) == 0 && ok;
    std::error_code ec;
    // Done once the file is closed, so no buffered write can follow it. It cuts the file for
    // truncation, or extends it with zeros when the length lies beyond the last byte written.
    std::filesystem::resize_file(hostPath, length, ec);
    if (!ok || ec)
        throw std::runtime_error("cannot write " + hostPath);
}
// Each entry becomes one record, and fields without a value add no item, so the item count varies
// from entry to entry.
Tagged SampleList(const std::vector<SampleEntry>& entries)
{
    Tagged t;
    for (const SampleEntry& e : entries)
    {
        t.record();
        if (e.path)
            t.str("SAMPLE_FULL_PATH", *e.path);
        if (e.description)
            t.str("SAMPLE_DESCRIPTION", *e.description);
        // Pointers to the optionals let one loop emit the fields in a fixed order without copying
        // them; they stay valid because e outlives the loop.
        const std::pair<const char*, const std::optional<uint32_t>*> ints[] = {
            {"SAMPLE_ID", &e.id},       {"SAMPLE_SIZE", &e.size},       {"SAMPLE_RATE", &e.rate},
            {"SAMPLE_FLAGS", &e.flags}, {"SAMPLE_LOOP_POINT", &e.loop},
        };
        for (const auto& [tag, value] : ints)
            if (*value)
                t.i(tag, **value);
    }
    return t;
}

Tagged SoundProfile(const SoundProfileEntry& e)
{
    Tagged t;
    t.record();
    if (e.mainVolume)
        t.i("MAIN_VOLUME", *e.mainVolume);
    // The position in the array becomes part of the tag, so the value at index 3 is written as
    // CATEGORY_VOL_3 even when lower ones are absent.
    for (size_t k = 0; k < e.categoryVolume.size(); k++)
        if (e.categoryVolume[k])
            t.i("CATEGORY_VOL_" + std::to_string(k), *e.categoryVolume[k]);
    const std::pair<const char*, const std::optional<float>*> floats[] = {
        {"DEFAULT_MID_RAD", &e.midRadius},
        {"DEFAULT_FWD_BIAS", &e.fwdBias},
        {"DEFAULT_REAR_BIAS", &e.rearBias},
    };
    for (const auto& [tag, value] : floats)
        if (*value)
            t.f(tag, **value);
    if (e.flags)
        t.i("FLAGS", *e.flags);
    return t;
}

std::vector<int16_t> Tone(double hz, uint32_t rate, uint32_t count, int amplitude)
{
    std::vector<int16_t> s(count);
    // One cycle spans rate / hz samples: 1000 Hz at a rate of 8000 repeats every 8. rate must not
    // be 0, and amplitude has to fit in 16 bits.
    for (uint32_t i = 0; i < count; i++)
        s[i] = (int16_t)std::lround(amplitude * xmath_dsin(2.0 * M_PI * hz * i / rate));
    return s;
}

std::vector<int16_t> Noise(uint32_t count, uint32_t seed, int amplitude)
{
    std::vector<int16_t> s(count);
    // The shift-and-XOR steps below would keep a state of 0 at 0 for good, so seed 0 is replaced
    // by 1. Equal seeds give equal noise.
    uint32_t x = seed ? seed : 1;
    for (int16_t& v : s)
    {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        // The remainder runs from 0 to twice the amplitude and is then shifted down: amplitude 100
        // gives x % 201 - 100, from -100 to 100.
        v = (int16_t)((int)(x % (2u * amplitude + 1)) - amplitude);
    }
    return s;
}

// The optional word precedes the 16-bit samples, low byte first. A header and three samples make
// 10 bytes, which PaddedData later rounds up to 12.
std::vector<uint8_t> SampleData(const std::vector<int16_t>& samples, std::optional<uint32_t> header)
{
    Bytes b;
    if (header)
        b.u32(*header);
    for (int16_t v : samples)
        b.u16((uint16_t)v);
    return b.v;
}
} // namespace r2gen
