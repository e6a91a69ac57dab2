// Archive writer: builds data archives from explicit byte layouts, with fault injection.
//
// Archive writer: builds data archives (header, directory, object images, tagged records, textures) from
// explicit byte layouts, with fault injection for damaged archives.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace r2gen
{
constexpr uint32_t kHeaderSize = 136;
constexpr uint32_t kDirOffset = 0x200000;
constexpr uint32_t kDirEntrySize = 76;
constexpr uint32_t kNameLen = 11;
constexpr uint32_t kRefSize = 16;
constexpr uint32_t kFirstGapLocation = 0x88; // the free space between the header and the directory
constexpr uint32_t kMaxLocation = 1u << 29;
constexpr uint32_t kMaxSize = 1u << 23;
constexpr uint32_t kMaxRefs = 16384;
constexpr uint32_t kMaxObjects = 65536;
constexpr uint32_t kMaxTagLen = 51;
extern const char kSignature[20];

// CRC-32 (reflected polynomial 0xEDB88320, initial and final complement) of n bytes.
uint32_t Crc32(const void* p, size_t n);
// Bytes of an object image: kind word, data, reference count, references, name.
uint32_t ImageSize(uint32_t dataSize, uint32_t refCount);
// s with its letters a-z upper-cased, as archive names are written.
std::string Upper(std::string s);

// Little-endian values appended to a byte vector.
class Bytes
{
  public:
    // Appends v's low byte.
    Bytes& u8(uint32_t v);
    // Appends v's low 16 bits.
    Bytes& u16(uint32_t v);
    // Appends v's 32 bits.
    Bytes& u32(uint32_t v);
    // Appends v's IEEE bits.
    Bytes& f32(float v);
    // Appends the string's bytes and its NUL.
    Bytes& str(const std::string& s);
    // Appends n bytes from p as they stand.
    Bytes& raw(const void* p, size_t n);
    // Appends b's bytes as they stand.
    Bytes& raw(const std::vector<uint8_t>& b);
    // Appends n zero bytes.
    Bytes& zeros(size_t n);
    // Overwrites the word at offset.
    Bytes& put32(size_t offset, uint32_t v);
    // How many bytes were written so far.
    size_t size() const
    {
        return v.size();
    }
    std::vector<uint8_t> v;
};

// A reference in an object image; an empty name is internal.
struct Ref
{
    std::string name;
    uint32_t offset = 0;
    bool missing = false; // names an object the archive deliberately lacks
};

// One archive object: name, data and references.
struct Object
{
    std::string name;
    std::vector<uint8_t> data; // padded to a multiple of 4 (at least 4) when written
    std::vector<Ref> refs;
    bool text = false;    // padded with line feeds instead of zeros
    bool special = false; // allowed a name the loader treats specially ("GXX..." or "G?A...")
    std::optional<uint32_t> location;

    // The word at offset (which holds 0) becomes the address of target's data.
    Object& ref(const std::string& target, uint32_t offset);
    // The word at offset holds an offset from the data start and becomes an address inside this object.
    Object& internal(uint32_t offset);
    // A reference to a name the archive must not hold.
    Object& missingRef(const std::string& target, uint32_t offset);
    // Places the image at a file offset.
    Object& at(uint32_t loc);
    // Marks the object text: padded with line feeds instead of zeros.
    Object& asText();
    // Allows the object a name the loader treats specially.
    Object& asSpecial();
};

// A tagged-record stream: version, item count, then items (tag, type byte, value).
class Tagged
{
  public:
    // Starts a record; "NO_KEY" hands it the caller's next structure.
    Tagged& record(const std::string& key = "NO_KEY");
    // The typed items: a tag (with its NUL) and its type byte, then the value. Each throws
    // std::invalid_argument for a tag too long or holding a NUL.
    // A string item (type 0), the value with its NUL; a value holding a NUL is refused.
    Tagged& str(const std::string& tag, const std::string& value);
    // A float item (type 1).
    Tagged& f(const std::string& tag, float v);
    // A 32-bit integer item (type 2).
    Tagged& i(const std::string& tag, uint32_t v);
    // A two-float item (type 3).
    Tagged& vec2(const std::string& tag, float x, float y);
    // A three-float item (type 4).
    Tagged& vec3(const std::string& tag, float x, float y, float z);
    // A 3x3 matrix item (type 5): m holds nine floats, else std::invalid_argument.
    Tagged& mat3(const std::string& tag, const std::vector<float>& m);
    // A 4x4 matrix item (type 6): m holds sixteen floats, else std::invalid_argument.
    Tagged& mat4(const std::string& tag, const std::vector<float>& m);
    // Any item: a tag, a type byte and raw value bytes (for damaged streams).
    Tagged& item(const std::string& tag, uint8_t type, const std::vector<uint8_t>& value);
    // Overrides the version word (1 by default).
    Tagged& version(uint32_t v);
    // Overrides the item count written (by default the number of items added).
    Tagged& count(uint32_t n);
    // The stream: version, item count, then the items.
    std::vector<uint8_t> bytes() const;

  private:
    Tagged& words(const std::string& tag, uint8_t type, const std::vector<float>& values, size_t n);
    Bytes m_items;
    uint32_t m_nItems = 0;
    uint32_t m_nVersion = 1;
    std::optional<uint32_t> m_nCount;
};

// Texture data: nine header words (word 1 colour-table length, 3 format, 4 width, 5 height), the colour
// table, the texels.
std::vector<uint8_t> TextureData(uint32_t width, uint32_t height, uint32_t format,
                                 const std::vector<uint8_t>& texels,
                                 const std::vector<uint32_t>& palette = {});
// Bytes of the texels of a T (one level) or M (full mip chain) texture; 0 for a size or format that is not
// allowed (sides powers of two up to 256, at most 8:1, formats 0..15).
uint32_t TexelBytes(char kind, uint32_t width, uint32_t height, uint32_t format);

// The texels of a T (one level) or M (every level down to a shorter side of 1, largest first) texture, each
// texel texel(level, x, y) stored in 1 byte (formats 0..7) or 2 bytes (8..15) in rows of the level's width;
// empty for a size or format that is not allowed.
std::vector<uint8_t> Texels(char kind, uint32_t width, uint32_t height, uint32_t format,
                            const std::function<uint32_t(uint32_t level, uint32_t x, uint32_t y)>& texel);

// One record of a sample list; fields left empty are left out of the record (the reader then keeps the
// previous record's value).
struct SampleEntry
{
    std::optional<std::string> path, description;
    std::optional<uint32_t> id, size, rate, flags, loop;
};
// A sample list: one record per entry.
Tagged SampleList(const std::vector<SampleEntry>& entries);
// A sound volume profile ("D_SOUNDSYS0".."D_SOUNDSYS6"); keys left empty are left out of the record.
struct SoundProfileEntry
{
    std::optional<uint32_t> mainVolume;
    std::array<std::optional<uint32_t>, 16> categoryVolume; // "CATEGORY_VOL_0".."CATEGORY_VOL_15"
    std::optional<float> midRadius, fwdBias, rearBias;
    std::optional<uint32_t> flags;
};
// A volume profile object: one record.
Tagged SoundProfile(const SoundProfileEntry& e);
// count signed 16-bit samples of a sine tone of hz at rate, peak amplitude.
std::vector<int16_t> Tone(double hz, uint32_t rate, uint32_t count, int amplitude);
// count samples of white noise from seed, within +-amplitude.
std::vector<int16_t> Noise(uint32_t count, uint32_t seed, int amplitude);
// A sample object's data: the samples, after a 4-byte byte count when header is set (its value: the
// count to write, so a damaged one can be made).
std::vector<uint8_t> SampleData(const std::vector<int16_t>& samples, std::optional<uint32_t> header = {});
// The header a sample object normally carries: the samples' byte count.
inline uint32_t SampleBytes(const std::vector<int16_t>& samples)
{
    return (uint32_t)(samples.size() * 2);
}

// Overrides of one directory entry's fields, to damage an archive.
struct EntryFault
{
    std::optional<uint32_t> location, size, refCount, word64;
    std::optional<std::string> name; // the 12 name bytes (padded with NULs)
};

// A byte patch after writing: at an offset into an object's image, or into the file when object is empty.
struct Poke
{
    std::string object;
    uint64_t offset = 0;
    std::vector<uint8_t> bytes;
};

struct WriteOptions
{
    std::string signature = std::string(kSignature, sizeof kSignature);
    uint32_t headerSize = kHeaderSize;
    uint32_t version = 0;
    std::optional<uint32_t> dirCount;       // the header's entry count
    std::optional<uint32_t> dirOffsetField; // the header's directory offset
    bool placeInGap = false;                // objects go between the header and the directory while they fit
    std::map<std::string, EntryFault> entries;
    std::vector<Poke> pokes;
    std::optional<uint64_t> truncateAt; // the file is cut to this length
};

// A run of bytes at a file offset.
struct Segment
{
    uint64_t offset = 0;
    std::vector<uint8_t> bytes;
};

// Where an object landed.
struct Placement
{
    std::string name;
    uint32_t slot = 0;
    uint32_t location = 0;
    uint32_t imageSize = 0;
};

// A built archive: its byte runs (everything else reads as zero), length and layout.
struct Image
{
    std::vector<Segment> segments;
    std::vector<Poke> pokes; // file offsets
    uint64_t length = 0;
    std::vector<Placement> objects;
    uint32_t checksum = 0; // the directory checksum
    uint32_t slots = 0;

    // Where the object name lies; throws std::invalid_argument when the image holds none of that name.
    const Placement& placement(const std::string& name) const;
    // Writes the file, sparse where nothing is written. Throws std::runtime_error when it cannot.
    void write(const std::string& hostPath) const;
};

// An archive being put together; objects keep their addresses while more are added.
class Archive
{
  public:
    // Adds an object of those bytes in the next directory slot; throws std::invalid_argument for a name
    // added before.
    Object& object(const std::string& name, const std::vector<uint8_t>& data = {});
    // Adds an object of data's bytes, as above.
    Object& object(const std::string& name, const Bytes& data);
    // Adds an object holding the tagged-record stream's bytes, as above.
    Object& tagged(const std::string& name, const Tagged& t);
    // A T or M texture; the texel count must match the kind, size and format.
    Object& texture(const std::string& name, uint32_t width, uint32_t height, uint32_t format,
                    const std::vector<uint8_t>& texels, const std::vector<uint32_t>& palette = {});
    // An empty directory slot at this point of the directory.
    Archive& emptySlot();
    // The object added under name, or null.
    Object* find(const std::string& name);
    // Checks every object and lays the archive out. Throws std::invalid_argument for content the format
    // cannot hold (bad names, sizes, references); damage comes only from the options.
    Image build(const WriteOptions& options = {}) const;
    // Builds the archive and writes it to hostPath; throws as build and Image::write do.
    void write(const std::string& hostPath, const WriteOptions& options = {}) const;

  private:
    std::deque<Object> m_objects;
    std::vector<int> m_slots; // object index per directory slot, -1 empty
};
} // namespace r2gen
