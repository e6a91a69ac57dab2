// Tests of the archive writer's bytes, refusals, placement, faults and determinism.
//
// Archive writer: its bytes against hand-written layouts, the content it refuses, placement, fault options
// and determinism.
#include "tools/r2gen.h"

#include "testsupport/temproot.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

namespace
{
using r2gen::Archive;
using r2gen::Bytes;
using r2gen::Tagged;
using r2gen::WriteOptions;

// Turns bytes into a string so they compare directly with literals and file.substr(). Built from
// the iterator range, it keeps embedded zero bytes.
std::string Str(const std::vector<uint8_t>& v)
{
    return std::string(v.begin(), v.end());
}

// Checks the tagged stream byte by byte. Each literal is given an explicit length because the
// streams hold zero bytes, at which a plain C string would end.
TEST(R2gen, TaggedStreamMatchesTheHandWrittenBytes)
{
    // Two checkpoint records: FLAGS and TIME, record 0 the start time.
    const std::string expected("\x01\x00\x00\x00"
                               "\x06\x00\x00\x00"
                               "BEGIN_RECORD\0\x00NO_KEY\0"
                               "FLAGS\0\x02\x00\x00\x00\x00"
                               "TIME\0\x02\x3C\x00\x00\x00"
                               "BEGIN_RECORD\0\x00NO_KEY\0"
                               "FLAGS\0\x02\x00\x00\x00\x00"
                               "TIME\0\x02\x28\x00\x00\x00",
                               8 + 2 * (13 + 1 + 7 + 6 + 1 + 4 + 5 + 1 + 4));
    // The header word after the version counts tags, not records: two records of BEGIN_RECORD,
    // FLAGS and TIME give 6. The values are little-endian, so 60 is 3C 00 00 00.
    Tagged t;
    t.record().i("FLAGS", 0).i("TIME", 60).record().i("FLAGS", 0).i("TIME", 40);
    EXPECT_EQ(expected, Str(t.bytes()));

    // One tag of each type: name with its NUL, a type byte, then the value. 1.5f is 0x3FC00000,
    // stored as 00 00 C0 3F. The literal is split before "A" because A is a hex digit and would
    // otherwise extend the preceding \x00 escape.
    const std::string values("\x01\x00\x00\x00\x04\x00\x00\x00"
                             "A\0\x01\x00\x00\xC0\x3F"
                             "B\0\x00hi\0"
                             "C\0\x03\x00\x00\x80\x3F\x00\x00\x00\x40"
                             "D\0\x04\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x80\xBF",
                             8 + 7 + 6 + 11 + 15);
    EXPECT_EQ(values, Str(Tagged().f("A", 1.5f).str("B", "hi").vec2("C", 1, 2).vec3("D", 0, 0, -1).bytes()));
    // Sizes alone are checked here: the 8-byte header, then for each matrix a 2-byte name, a type
    // byte and 9 or 16 floats of 4 bytes, which makes 114 bytes.
    EXPECT_EQ(8u + 2 + 1 + 36 + 2 + 1 + 64,
              Tagged().mat3("E", std::vector<float>(9)).mat4("F", std::vector<float>(16)).bytes().size());
    // The header's version and count can be set by hand; the count is written as given even though
    // the stream holds no tags.
    EXPECT_EQ(Str(Bytes().u32(2).u32(7).v), Str(Tagged().version(2).count(7).bytes()));
}

TEST(R2gen, OneObjectArchiveMatchesTheHandWrittenLayout)
{
    // 0xCBF43926 is the standard check value of CRC-32 for these nine digits. It anchors the
    // function first, since the expected checksums below are computed with it.
    EXPECT_EQ(0xCBF43926u, r2gen::Crc32("123456789", 9));
    Archive a;
    // The object's single word is 4, equal to its data size, so the internal pointer aims exactly
    // at the end of the data, which is still accepted.
    a.object("XONE___0000", Bytes().u32(4).v).internal(0);
    TempRoot root;
    const std::string path = root.host("c", "ONE.R2");
    r2gen::Image img = a.build();
    img.write(path);
    const std::string file = root.read("c", "ONE.R2");
    // The directory starts at 0x200000 with one 76-byte entry, so the image begins at 0x20004C.
    // The assertion stops the test before the substr() calls below read a file of another length.
    ASSERT_EQ(0x200000u + 76 + 40, file.size());

    const std::string image("\x04\x00\x00\x58"         // kind 'X', size 4
                            "\x04\x00\x00\x00"         // data: an internal pointer to its end
                            "\x01\x00\x00\x00"         // one reference
                            "\0\0\0\0\0\0\0\0\0\0\0\0" // internal: empty name
                            "\x00\x00\x00\x00"         // at offset 0
                            "XONE___0000\0",
                            40);
    EXPECT_EQ(image, file.substr(0x20004C));
    // The CRC covers the whole 40-byte image, including its size word, reference list and name,
    // not just the object's data.
    uint32_t crc = r2gen::Crc32(image.data(), image.size());
    std::string entry = Str(Bytes().u32(0x20004C).u32(4).u32(1).v) + std::string("XONE___0000\0", 12) +
                        std::string(40, '\0') + Str(Bytes().u32(crc).v) + std::string(8, '\0');
    EXPECT_EQ(entry, file.substr(0x200000, 76));
    // 20 bytes of text and seven words make 48 bytes. 136 (0x88) is where the zero fill up to the
    // directory starts, and 0x200074 is the file's length: 0x200000 + 76 + 40.
    std::string header =
        std::string("Quorvantelisk Rules\0", 20) +
        Str(Bytes().u32(136).u32(0).u32(0x200074).u32(0x200000).u32(0x20004C).u32(0).u32(1).v);
    EXPECT_EQ(header, file.substr(0, 48));
    EXPECT_EQ(std::string(136 - 48, '\0'), file.substr(48, 136 - 48)) << "times and the rest are 0";
    EXPECT_EQ(std::string(0x200000 - 136, '\0'), file.substr(136, 0x200000 - 136));
    // With one object the checksum is its data size plus its image's CRC. How several objects
    // combine is checked in TheSameInputGivesTheSameBytes.
    EXPECT_EQ(4u + crc, img.checksum);
}

TEST(R2gen, RefusesContentTheFormatCannotHold)
{
    // Each case puts one fault into an otherwise empty archive. A new rule of the format needs
    // just another row here.
    struct Case
    {
        const char* what;
        std::function<void(Archive&)> add;
    } cases[] = {
        {"lower case", [](Archive& a) { a.object("Xlower_0000"); }},
        {"ten characters", [](Archive& a) { a.object("XSHORT_000"); }},
        {"character above 0x5F", [](Archive& a) { a.object("X`________"); }},
        {"added twice", [](Archive& a) { a.object("XTWICE_0000"), a.object("XTWICE_0000"); }},
        {"kinematic name not marked", [](Archive& a) { a.object("GXXMODEL_P0", std::vector<uint8_t>(220)); }},
        {"animation name not marked", [](Archive& a) { a.object("GSAFLAG__P0", std::vector<uint8_t>(220)); }},
        {"reference offset not a whole word",
         [](Archive& a) { a.object("XREF___0000", std::vector<uint8_t>(8)).internal(2); }},
        {"reference offset past the data",
         [](Archive& a) { a.object("XREF___0000", std::vector<uint8_t>(8)).internal(8); }},
        {"internal pointer outside",
         [](Archive& a) { a.object("XREF___0000", Bytes().u32(12).u32(0).v).internal(0); }},
        {"external word not 0",
         [](Archive& a)
         {
             // The target exists, so the refusal can come from nothing but the nonzero word at the
             // reference: a word that refers to another object must be 0 in the data.
             a.object("XTARGET_000");
             a.object("XREF___0000", Bytes().u32(1).v).ref("XTARGET_000", 0);
         }},
        {"target missing",
         [](Archive& a) { a.object("XREF___0000", Bytes().u32(0).v).ref("XNOWHERE___", 0); }},
        {"declared missing but present",
         [](Archive& a)
         {
             a.object("XTARGET_000");
             a.object("XREF___0000", Bytes().u32(0).v).missingRef("XTARGET_000", 0);
         }},
        {"too many references",
         [](Archive& a)
         {
             // Fills the reference list directly instead of through internal() or ref(), so the
             // count of 16384 (2^14) is what build() has to refuse.
             r2gen::Object& o = a.object("XREF___0000", Bytes().u32(0).v);
             o.refs.assign(16384, r2gen::Ref{"", 0});
         }},
        {"data of 2^23 bytes", [](Archive& a) { a.object("XBIG___0000", std::vector<uint8_t>(1u << 23)); }},
        {"location not a whole word", [](Archive& a) { a.object("XPLACED_000").at(0x300002); }},
        {"location at 2^29", [](Archive& a) { a.object("XPLACED_000").at(1u << 29); }},
        {"overlapping the directory", [](Archive& a) { a.object("XPLACED_000").at(0x1FFFF0); }},
        {"overlapping another image",
         [](Archive& a)
         {
             // The second image starts 16 bytes after the first. By the layout above, a size word,
             // a reference count and a name already take 4 + 4 + 12 = 20 bytes, so the two
             // collide.
             a.object("XPLACED_000").at(0x300000);
             a.object("XPLACED_001").at(0x300010);
         }},
        {"texels of the wrong size",
         [](Archive& a) { a.texture("TWRONG___A0", 2, 2, 11, std::vector<uint8_t>(7)); }},
        {"texture of 3 texels",
         [](Archive& a) { a.texture("TWRONG___A0", 3, 1, 3, std::vector<uint8_t>(3)); }},
        {"texture 16:1", [](Archive& a) { a.texture("TWRONG___A0", 16, 1, 3, std::vector<uint8_t>(16)); }},
        {"texture named like a mesh", [](Archive& a) { a.texture("GWRONG___A0", 1, 1, 3, {1}); }},
        {"tag of 52 characters",
         [](Archive& a) { a.tagged("DTAG_____00", Tagged().i(std::string(52, 'T'), 1)); }},
        {"string holding a NUL",
         [](Archive& a) { a.tagged("DTAG_____00", Tagged().str("S", std::string("a\0b", 3))); }},
        {"matrix of 8 values",
         [](Archive& a) { a.tagged("DTAG_____00", Tagged().mat3("M", std::vector<float>(8))); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Archive a;
        // Adding and building share one statement because a refusal may come from either step;
        // both must throw the same exception type.
        EXPECT_THROW(
            {
                c.add(a);
                a.build();
            },
            std::invalid_argument);
    }
}

// Builds one archive twice with different options. The gap is the space from 0x88, after the
// header, to the directory at 0x200000.
TEST(R2gen, PlacesImagesAndAppliesTheFaultOptions)
{
    Archive a;
    a.object("XFIRST_0000", Bytes().u32(1).v);
    // The data alone is 0x200000 bytes, more than the 0x200000 - 0x88 bytes of the gap, so this
    // image must go behind the directory.
    a.object("XHUGE__0000", std::vector<uint8_t>(0x200000));
    a.object("XTEXT__0000", std::vector<uint8_t>{'a', 'b', '\n', 'c', 'd'}).asText();
    a.object("XFAR___0000", Bytes().u32(2).v).at(0x1000000);
    // An empty slot still takes a directory entry: four objects and this one give 5 slots, and it
    // is slot 4 because it was added last.
    a.emptySlot();
    WriteOptions o;
    o.placeInGap = true;
    // A poke with an object's name counts from the start of its image, so offset 4 skips the size
    // word and hits the first data byte. With an empty name the offset is one in the file.
    o.pokes.push_back({"XFIRST_0000", 4, {9}});
    o.pokes.push_back({"", 0x2000000, {7}});
    r2gen::Image img = a.build(o);
    EXPECT_EQ(5u, img.slots);
    EXPECT_EQ(0x88u, img.placement("XFIRST_0000").location) << "the gap first";
    EXPECT_EQ(0x200000u + 5 * 76, img.placement("XHUGE__0000").location) << "too large for the gap";
    // The text follows XFIRST_0000 directly, although the object added between them did not fit: a
    // large image does not close the gap to later ones.
    EXPECT_EQ(0x88u + img.placement("XFIRST_0000").imageSize, img.placement("XTEXT__0000").location);
    EXPECT_EQ(0x1000000u, img.placement("XFAR___0000").location);
    EXPECT_EQ(0x2000001u, img.length) << "the far poke lengthens the file";

    TempRoot root;
    img.write(root.host("c", "PLACED.R2"));
    std::string file = root.read("c", "PLACED.R2");
    ASSERT_EQ(img.length, file.size());
    EXPECT_EQ(9, file[0x88 + 4]);
    EXPECT_EQ(7, file[0x2000000]);
    // Five bytes of text are padded to the next whole word, 8 bytes, with three line feeds. The +
    // 4 skips the image's size word.
    EXPECT_EQ("ab\ncd\n\n\n", file.substr(img.placement("XTEXT__0000").location + 4, 8))
        << "text padded with line feeds";
    EXPECT_EQ(std::string(76, '\0'), file.substr(0x200000 + 4 * 76, 76)) << "an empty slot";
    EXPECT_EQ(Str(Bytes().u32(1).v), file.substr(0x28, 4)) << "one empty slot counted in the header";
    EXPECT_EQ(Str(Bytes().u32(0x88).v), file.substr(0x24, 4)) << "the first object's location";

    // Resets the options so that the pokes and gap placement do not carry over into the second
    // build.
    o = WriteOptions();
    // The cut falls 16 bytes into the first directory entry, so the header stays whole and its
    // overridden fields can still be read back below.
    o.truncateAt = 0x200010;
    o.dirCount = 77;
    o.dirOffsetField = 0x1234;
    o.entries["XFIRST_0000"].word64 = 0xABCD;
    img = a.build(o);
    img.write(root.host("c", "CUT.R2"));
    file = root.read("c", "CUT.R2");
    EXPECT_EQ(0x200010u, file.size());
    EXPECT_EQ(Str(Bytes().u32(0x1234).v), file.substr(0x20, 4));
    EXPECT_EQ(Str(Bytes().u32(77).v), file.substr(0x2C, 4));
    EXPECT_THROW(img.placement("XNONE__0000"), std::invalid_argument);
}

TEST(R2gen, TheSameInputGivesTheSameBytes)
{
    // Makes a fresh archive on each call, so the comparison covers adding the content as well as
    // building it.
    auto make = []
    {
        Archive a;
        a.tagged("DTAG_____00",
                 Tagged().record().f("MASS", 28000).i("TRUCK_ID", 1).vec3("STABALIZER", .2f, .001f, .2f));
        a.texture("TTEX_____A0", 2, 2, 11, {0x00, 0xFC, 0xE0, 0x83, 0x1F, 0x80, 0xFF, 0xFF});
        // Two references to other objects, at bytes 0 and 4, each over a word of 0 as the writer
        // demands.
        a.object("XUSE___0000", Bytes().u32(0).u32(0).v).ref("TTEX_____A0", 0).ref("DTAG_____00", 4);
        return a.build();
    };
    r2gen::Image one = make(), two = make();
    // Must hold before the loop, which indexes both images with the first one's segment count.
    ASSERT_EQ(one.segments.size(), two.segments.size());
    for (size_t i = 0; i < one.segments.size(); i++)
    {
        EXPECT_EQ(one.segments[i].offset, two.segments[i].offset);
        EXPECT_EQ(one.segments[i].bytes, two.segments[i].bytes);
    }
    EXPECT_EQ(one.checksum, two.checksum);
    // Recomputes the checksum independently: size plus CRC for each object, combined by exclusive
    // or, so the order of the objects does not matter.
    uint32_t expected = 0;
    for (const r2gen::Placement& p : one.objects)
    {
        // Two other segments come before the object images, hence the 2; after them the images are
        // indexed by slot.
        const std::vector<uint8_t>& image = one.segments[2 + p.slot].bytes;
        // The low three bytes hold the data size; the fourth is the kind letter and must be left
        // out.
        uint32_t size = image[0] | image[1] << 8 | image[2] << 16;
        expected ^= size + r2gen::Crc32(image.data(), image.size());
    }
    EXPECT_EQ(expected, one.checksum);
}
} // namespace

TEST(R2gen, TexelChainsHoldEveryLevelLargestFirstInTheFormatsWidth)
{
    // Packs level, row and column into the texel's value, so a misplaced texel shows where it came
    // from: level 1, x 1, y 0 gives 0xA101.
    auto tag = [](uint32_t level, uint32_t x, uint32_t y) { return 0xA000 | level << 8 | y << 4 | x; };
    // 4x2 in a 16-bit format: 4x2, 2x1, then the chain ends (a side of 1).
    std::vector<uint8_t> m = r2gen::Texels('M', 4, 2, 10, tag);
    // 8 texels and then 2 make 10, or 20 bytes at two bytes each. Texel (3, 1) is number 1 * 4 + 3
    // = 7, so its low byte is m[14].
    ASSERT_EQ(r2gen::TexelBytes('M', 4, 2, 10), m.size());
    EXPECT_EQ(0x00, m[0]); // level 0, (0, 0), low byte first
    EXPECT_EQ(0xA0, m[1]);
    EXPECT_EQ(0x13, m[14]); // level 0, (3, 1)
    EXPECT_EQ(0xA1, m[17]); // level 1 starts after 8 texels
    EXPECT_EQ(0x01, m[18]); // level 1, (1, 0)
    // One level, 8-bit: the low byte of each texel.
    EXPECT_EQ((std::vector<uint8_t>{0x00, 0x01, 0x10, 0x11}), r2gen::Texels('T', 2, 2, 5, tag));
    // A side of 3 is answered with an empty result, not an exception, so callers have to check for
    // it.
    EXPECT_TRUE(r2gen::Texels('T', 3, 2, 5, tag).empty());
    r2gen::Archive a;
    // Passes the chain to the writer, which refuses texels of the wrong size, to show that both
    // agree on a chain's length.
    EXPECT_NO_THROW(a.texture("MCHAIN___A0", 4, 2, 10, m));
}
