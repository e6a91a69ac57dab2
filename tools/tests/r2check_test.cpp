// Archive checker and r2dump: a clean archive lists clean, and every kind of damage is named.
#include "tools/r2check.h"
#include "tools/r2gen.h"

#include "testsupport/buildpaths.h"
#include "testsupport/temproot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <functional>
#include <sstream>
#include <string>
#include <sys/wait.h>

namespace
{
using r2gen::Archive;
using r2gen::Bytes;
using r2gen::Poke;
using r2gen::Tagged;
using r2gen::WriteOptions;

// The sound archive that the tests damage: four objects and an empty slot, with references between
// them. Offsets and sizes in the damage cases below are worked out from these exact objects, so a
// change here has to be carried over to them.
Archive Clean()
{
    Archive a;
    a.tagged("DTAG_____00",
             Tagged().record().f("MASS", 2.5f).i("ID", 3).str("NAME", "TRUCK").vec3("V", 1, 2, 3));
    a.texture("TTEX_____A0", 2, 2, 5, {0, 1, 2, 3}, {0xFF0000, 0x00FF00});
    // Takes a place in the directory without holding an object, which makes five slots but four
    // used.
    a.emptySlot();
    // 220 bytes are enough for the checker to accept a mesh. The word at 0 is an internal pointer
    // and the word at 20 refers to the texture, so both kinds of link are present.
    a.object("GMESH____P0", std::vector<uint8_t>(220)).ref("TTEX_____A0", 20).internal(0);
    // Two words, each filled by a reference. The one at 4 names an object that is not there, which
    // a sound archive may do: it costs a warning, not an error.
    a.object("XUSE___0000", Bytes().u32(0).u32(0).v).ref("GMESH____P0", 0).missingRef("XGONE__0000", 4);
    return a;
}

// Writes the archive to a temporary file with the damage described by o, runs the checker on that
// file, and gives back the report, with the printed text in out.
r2gen::CheckReport Check(const Archive& a, const WriteOptions& o, std::string& out,
                         const r2gen::CheckOptions& options = {})
{
    TempRoot root;
    const std::string path = root.host("c", "CHECK.R2");
    a.write(path, o);
    std::ostringstream s;
    r2gen::CheckReport report = r2gen::CheckArchive(path, s, options);
    // Assigned, not appended, so a test can use the same string for several checks.
    out = s.str();
    return report;
}

// The references and tagged values are listed too, so the text shows what the checker read as well
// as that it found no error.
TEST(R2check, ACleanArchiveListsClean)
{
    std::string out;
    r2gen::CheckOptions options;
    options.listRefs = options.listTagged = true;
    r2gen::CheckReport report = Check(Clean(), {}, out, options);
    EXPECT_EQ(0, report.errors) << out;
    // The single warning is the reference to XGONE__0000, which is also counted apart as a missing
    // reference.
    EXPECT_EQ(1, report.warnings) << out;
    EXPECT_EQ(1, report.missingRefs);
    EXPECT_EQ(4, report.used);
    EXPECT_EQ(5, report.slots);
    // Clean makes the same archive each time, so a second build gives the checksum that the file
    // must report.
    EXPECT_EQ(Clean().build().checksum, report.checksum);
    for (const char* text :
         {"DTAG_____00", "GMESH____P0 +20 -> TTEX_____A0", "(empty)", "MASS = 2.5", "NAME = \"TRUCK\"",
          "ID = 3 (0x3)", "V = 1 2 3", "2x2 format 5, 2 colour-table words",
          "names missing object XGONE__0000", "0 errors, 1 warnings, 1 missing references"})
        EXPECT_NE(std::string::npos, out.find(text)) << text << "\n" << out;

    // Quiet drops the listing of objects even with the reference and tagged listings still
    // switched on.
    options.quiet = true;
    Check(Clean(), {}, out, options);
    EXPECT_EQ(std::string::npos, out.find("DTAG_____00")) << out;
}

// No entries: no directory to read, in a file that may end with the header.
TEST(R2check, AnArchiveOfNoEntriesIsClean)
{
    std::string out;
    WriteOptions headerOnly;
    // The file stops right after the header, so an attempt to read a directory would run past its
    // end.
    headerOnly.truncateAt = r2gen::kHeaderSize;
    r2gen::CheckReport report = Check(Archive(), headerOnly, out);
    EXPECT_EQ(0, report.errors) << out;
    EXPECT_EQ(0, report.slots) << out;
    // The same empty archive at its full written length must give the same answer.
    report = Check(Archive(), {}, out);
    EXPECT_EQ(0, report.errors) << out;
    EXPECT_EQ(0, report.slots) << out;
    EXPECT_EQ(0, report.used) << out;
}

// An entry beyond a limit whose image ends inside the file is named for the limit, not for the file's end.
TEST(R2check, AnEntryBeyondALimitIsNamedForTheLimitOnly)
{
    // The damage changes one field of one directory entry through the write options; the finding
    // is the wording of the limit it breaks.
    struct Case
    {
        const char* what;
        std::function<void(WriteOptions&)> damage;
        const char* finding;
    } cases[] = {
        {"references", [](WriteOptions& o) { o.entries["XUSE___0000"].refCount = 16384; },
         "16384 references"},
        {"size", [](WriteOptions& o) { o.entries["XUSE___0000"].size = 1u << 23; }, "below 2^23"},
    };
    for (const Case& c : cases)
    {
        WriteOptions o;
        c.damage(o);
        std::string out;
        Check(Clean(), o, out);
        EXPECT_NE(std::string::npos, out.find(c.finding)) << c.what << "\n" << out;
        // One wrong field should give one finding. Once the limit is named, the impossible extent
        // must not be reported a second time as a file that is too short.
        EXPECT_EQ(std::string::npos, out.find("runs past the end of the file")) << c.what << "\n" << out;
    }
}

// Each case spoils one thing in a fresh copy of the archive. Damage to header and directory goes
// through the write options, damage inside an image through pokes at byte offsets, and an unfit
// object is added to the archive itself.
TEST(R2check, NamesEveryKindOfDamage)
{
    // An image is a 4-byte kind word, the data, a 4-byte reference count, 16 bytes for each
    // reference and the object's name. A reference is a 12-byte name followed by a 4-byte offset.
    // The pokes below count from the start of the image.
    struct Case
    {
        const char* what;
        std::function<void(Archive&, WriteOptions&)> damage;
        const char* finding;
    } cases[] = {
        {"signature", [](Archive&, WriteOptions& o) { o.signature = "Quorvantelisk"; },
         "error: header: bad signature"},
        {"header size", [](Archive&, WriteOptions& o) { o.headerSize = 135; },
         "error: header: header size 135"},
        {"version", [](Archive&, WriteOptions& o) { o.version = 1; }, "error: header: version 1"},
        {"short file", [](Archive&, WriteOptions& o) { o.truncateAt = 100; }, "shorter than the header"},
        {"directory offset field", [](Archive&, WriteOptions& o) { o.dirOffsetField = 0x88; },
         "directory offset field 0x88"},
        {"directory past the end", [](Archive&, WriteOptions& o) { o.dirCount = 100000; },
         "run past the end"},
        {"location not a whole word",
         [](Archive&, WriteOptions& o) { o.entries["XUSE___0000"].location = 0x200202; },
         "is not a multiple of 4"},
        {"size not a whole word", [](Archive&, WriteOptions& o) { o.entries["XUSE___0000"].size = 6; },
         "size 6 is not a multiple of 4"},
        {"too many references", [](Archive&, WriteOptions& o) { o.entries["XUSE___0000"].refCount = 16384; },
         "16384 references"},
        {"lower-case name", [](Archive&, WriteOptions& o) { o.entries["XUSE___0000"].name = "Xuse___0000"; },
         "names are 11 characters"},
        {"name used twice", [](Archive&, WriteOptions& o) { o.entries["XUSE___0000"].name = "DTAG_____00"; },
         "name used twice"},
        {"image cut off", [](Archive&, WriteOptions& o) { o.truncateAt = 0x200000 + 5 * 76 + 8; },
         "image runs past the end of the file"},
        {"images overlapping",
         [](Archive& a, WriteOptions& o)
         { o.entries["XUSE___0000"].location = a.build().placement("GMESH____P0").location + 8; },
         "overlaps"},
        {"image in the directory",
         [](Archive&, WriteOptions& o) { o.entries["XUSE___0000"].location = 0x200010; },
         "overlaps the header or the directory"},
        {"kind word",
         [](Archive&, WriteOptions& o) {
             // The last byte of the 4-byte kind word, just ahead of the data.
             o.pokes.push_back(Poke{"XUSE___0000", 3, {'Y'}});
         },
         "kind word"},
        {"image's reference count",
         [](Archive&, WriteOptions& o) {
             // XUSE___0000 has 8 bytes of data, so its count is at 4 + 8 = 12. It becomes 3 while
             // the directory still says 2.
             o.pokes.push_back(Poke{"XUSE___0000", 12, {3}});
         },
         "image holds 3 references"},
        {"trailing name",
         [](Archive&, WriteOptions& o) {
             // Two references of 16 bytes follow the count, so the trailing name starts at 48 and
             // this is its second letter: XUSE becomes XZSE.
             o.pokes.push_back(Poke{"XUSE___0000", 4 + 8 + 4 + 32 + 1, {'Z'}});
         },
         "trailing name 'XZSE___0000'"},
        {"reference offset",
         [](Archive&, WriteOptions& o) {
             // Byte 28 is the offset of the first reference, after its 12-byte name. 6 is no
             // multiple of 4, and a word there would also end beyond the 8 bytes of data.
             o.pokes.push_back(Poke{"XUSE___0000", 4 + 8 + 4 + 12, {6}});
         },
         "offset 6 outside the data or not a whole word"},
        {"reference name without NUL",
         [](Archive&, WriteOptions& o) {
             // Names have 11 characters, so the twelfth byte of the field must be the NUL that
             // ends them.
             o.pokes.push_back(Poke{"XUSE___0000", 4 + 8 + 4 + 11, {'X'}});
         },
         "name without a NUL"},
        {"internal pointer",
         [](Archive&, WriteOptions& o) {
             // The first data word is the internal pointer. 224 is a whole word but lies beyond
             // the 220 bytes of data, so the range check has to catch it.
             o.pokes.push_back(Poke{"GMESH____P0", 4, {224}});
         },
         "internal offset 224 outside the data"},
        {"tagged version",
         [](Archive&, WriteOptions& o) {
             // Data byte 0, where tagged data keeps its version.
             o.pokes.push_back(Poke{"DTAG_____00", 4, {2}});
         },
         "tagged records need version 1"},
        {"tagged type",
         [](Archive&, WriteOptions& o) {
             // After 8 bytes of version and count, the record start takes 21 bytes. "MASS" and its
             // NUL take 5 more, which brings this byte to the type of item 1, the record start
             // being item 0.
             o.pokes.push_back(Poke{"DTAG_____00", 4 + 8 + 21 + 5, {9}});
         },
         "item 1: type 9"},
        {"tagged record type",
         [](Archive&, WriteOptions& o) {
             // The record start's own type follows its 13-byte tag.
             o.pokes.push_back(Poke{"DTAG_____00", 4 + 8 + 13, {1}});
         },
         "record start of type 1"},
        {"tagged count",
         [](Archive&, WriteOptions& o) {
             // Data byte 4 is the count. At 50 it asks for far more than the record start and four
             // values that are there, and reading has to stop at the end of the data.
             o.pokes.push_back(Poke{"DTAG_____00", 8, {50}});
         },
         "runs past the data"},
        {"texture size",
         [](Archive&, WriteOptions& o) {
             // Data byte 16 is the width; 3 is not a size that textures may have.
             o.pokes.push_back(Poke{"TTEX_____A0", 4 + 16, {3}});
         },
         "texture 3x2 format 5 is not allowed"},
        {"texture table",
         [](Archive&, WriteOptions& o) {
             // Data byte 4 decides where the colour table and texels come to lie, and with 9 there
             // they no longer fit.
             o.pokes.push_back(Poke{"TTEX_____A0", 4 + 4, {9}});
         },
         "colour table and texels run past the data"},
        {"mesh too small",
         [](Archive& a, WriteOptions&) { a.object("GSMALL___P0", std::vector<uint8_t>(8)); },
         "GSMALL___P0: too small to hold a mesh"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A new copy for each case, so that one case's damage cannot reach the next.
        Archive a = Clean();
        WriteOptions o;
        c.damage(a, o);
        std::string out;
        r2gen::CheckReport report = Check(a, o, out);
        // At least one, because a single damaged field may upset several checks; the wording below
        // picks out the one that matters.
        EXPECT_GE(report.errors, 1) << out;
        EXPECT_NE(std::string::npos, out.find(c.finding)) << out;
    }

    // A checksum word that is not the image's CRC-32 is readable: a warning.
    WriteOptions salted;
    // The write option replaces the checksum word in the directory entry and leaves the image as
    // it was.
    salted.entries["XUSE___0000"].word64 = 12345;
    std::string out;
    r2gen::CheckReport report = Check(Clean(), salted, out);
    EXPECT_EQ(0, report.errors);
    EXPECT_NE(std::string::npos, out.find("warning: XUSE___0000: checksum word is not the image's CRC-32"))
        << out;
}

// Runs r2dump with arguments; its exit status, and its output in out.
int RunDump(const std::string& args, std::string& out)
{
    // Standard error is joined to the output, so that messages printed there, such as the usage
    // text, can be searched as well.
    FILE* p = popen((buildpaths_Binary("r2dump") + " " + args + " 2>&1").c_str(), "r");
    out.clear();
    char buf[512];
    // Reads until the program closes its end. Doing this before pclose matters: a program with
    // more output than the pipe holds would otherwise wait for a reader.
    while (p && fgets(buf, sizeof buf, p))
        out += buf;
    int status = p ? pclose(p) : -1;
    // Gives -1 when the program could not be started or did not exit by itself, a value that no
    // expected exit status equals.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A world block of one particle type of two frames (both texture words pointing at the same texture) at the
// end of its data, changed by the case's edit of the type's bytes or the header's count.
TEST(R2check, AWorldBlocksParticleTypesAreReadByTheirOwnChecks)
{
    // The type table starts at 776, its one entry takes 88 bytes, the two frame words start at
    // 864, and the data ends at 872. With nothing behind the frames, a count one too high already
    // runs out of the data.
    constexpr uint32_t kTable = 556 + 220, kFrames = kTable + 88, kSize = kFrames + 8;
    // Stores a word low byte first, whatever the byte order of the machine running the test.
    auto put32 = [](std::vector<uint8_t>& d, uint32_t at, uint32_t v)
    {
        for (int i = 0; i < 4; i++)
            d[at + i] = (uint8_t)(v >> 8 * i);
    };
    struct Case
    {
        const char* what;
        // Works on a valid block. Two types would need 176 bytes from 776, and three frames would
        // end at 876, both past 872. Frame numbers run from 0, so collision mesh 2 of 2 is one too
        // far, and 0x7F800000 is infinity as a float.
        std::function<void(std::vector<uint8_t>&)> edit;
        const char* finding; // "" clean
    } cases[] = {
        {"intact", [](std::vector<uint8_t>&) {}, ""},
        {"too many types", [&](std::vector<uint8_t>& d) { put32(d, 516, 2); }, "2 particle types do not lie"},
        {"frames past the data", [&](std::vector<uint8_t>& d) { d[kTable + 48] = 3; },
         "its 3 frames do not lie"},
        {"collision mesh past the frames",
         [&](std::vector<uint8_t>& d)
         { put32(d, kTable + 48, 2 | 2u << 16), put32(d, kTable + 56, kFrames); },
         "collision mesh 2 of 2 frames"},
        {"card function 4", [&](std::vector<uint8_t>& d) { d[kTable + 80] = 4; }, "function 4 of table 0"},
        {"work function -2", [&](std::vector<uint8_t>& d) { put32(d, kTable + 84, 0xFFFE); },
         "function -2 of table 2"},
        {"gravity not finite", [&](std::vector<uint8_t>& d) { put32(d, kTable + 60, 0x7F800000u); },
         "value at byte 60 is not finite"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Starts as zeros, so fields not set below read as 0.
        std::vector<uint8_t> d(kSize);
        // Word 516 counts the particle types and word 520 points at their table.
        put32(d, 516, 1);
        put32(d, 520, kTable);
        put32(d, kTable + 40, 0x100);
        // Two 16-bit halves share this word: the frame count is the low one, the collision mesh
        // the high one, where 0xFFFF is -1 and stands for none.
        put32(d, kTable + 48, 2 | 0xFFFFu << 16); // two frames, no collision mesh
        put32(d, kTable + 52, kFrames);
        // Split the same way, so the case that stores 0xFFFE here asks for work function -2.
        put32(d, kTable + 84, 1 | 0xFFFFu << 16); // work 1, no collision function
        // The edit has to come before the bytes are handed to the archive.
        c.edit(d);
        Archive a;
        a.texture("TTEX_____A0", 2, 2, 5, {0, 1, 2, 3}, {0xFF0000, 0x00FF00});
        // The table pointer is declared internal and both frame words refer to the same texture,
        // which is allowed.
        a.object("HWORLD___00", d).internal(520).ref("TTEX_____A0", kFrames).ref("TTEX_____A0", kFrames + 4);
        std::string out;
        const r2gen::CheckReport report = Check(a, {}, out);
        if (!c.finding[0])
        {
            EXPECT_EQ(0, report.errors) << out;
            continue;
        }
        // Exactly one: the damage must be named by its own check without setting off others.
        EXPECT_EQ(1, report.errors) << out;
        EXPECT_NE(std::string::npos, out.find(c.finding)) << out;
    }
}

// Exit status 0 means no errors, 1 that errors were found or the file could not be read, and 2
// that the command line was wrong.
TEST(R2check, TheProgramExitsByWhatItFound)
{
    TempRoot root;
    const std::string good = root.host("c", "GOOD.R2"), bad = root.host("c", "BAD.R2");
    Clean().write(good);
    WriteOptions o;
    o.version = 3;
    Clean().write(bad, o);
    std::string out;
    // Still 0 although this archive has a missing reference, since warnings do not count against
    // it.
    EXPECT_EQ(0, RunDump("--refs " + good, out));
    EXPECT_NE(std::string::npos, out.find("XUSE___0000 +0 -> GMESH____P0")) << out;
    // --quiet leaves out the listing but not the errors.
    EXPECT_EQ(1, RunDump("--quiet " + bad, out));
    EXPECT_NE(std::string::npos, out.find("error: header: version 3")) << out;
    EXPECT_EQ(2, RunDump("", out));
    EXPECT_NE(std::string::npos, out.find("usage: r2dump")) << out;
    EXPECT_EQ(1, RunDump(root.host("c", "MISSING.R2"), out));
}

// A surface record's tyre-mark keys: the texture must be one of the archive's textures, the figures finite.
TEST(R2check, ASurfacesMarkKeysAreReadByTheirOwnChecks)
{
    const float inf = std::numeric_limits<float>::infinity();
    // One texture name and two figures for the surface record. An empty finding marks a record
    // that must pass, such as the lower-case name, which still finds its texture.
    struct Case
    {
        const char* what;
        const char* texture;
        float length, fade;
        const char* finding; // "" clean
    } cases[] = {
        {"intact", "TTEX_____A0", 0.1f, 0.02f, ""},
        {"lower case name", "ttex_____a0", 0.1f, 0.02f, ""},
        {"missing texture", "TGONE____00", 0.1f, 0.02f, "mark texture 'TGONE____00' is not a texture"},
        {"names a mesh", "GMESH____P0", 0.1f, 0.02f, "mark texture 'GMESH____P0' is not a texture"},
        {"empty name", "", 0.1f, 0.02f, "mark texture '' is not a texture"},
        {"length infinite", "TTEX_____A0", inf, 0.02f, "SKID_TEXTPERFEET is not finite"},
        {"fade not a number", "TTEX_____A0", 0.1f, std::nanf(""), "SKID_FADE_KILL is not finite"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Built on the clean archive, so the texture to be found and the mesh to be refused as one
        // are both present.
        Archive a = Clean();
        a.tagged("DSURFACE_00", Tagged()
                                    .record()
                                    .f("PEAK_FRICTION", 1)
                                    .str("SKID_TEXTURE_NAME", c.texture)
                                    .f("SKID_TEXTPERFEET", c.length)
                                    .f("SKID_FADE_KILL", c.fade));
        std::string out;
        const r2gen::CheckReport report = Check(a, {}, out);
        if (!c.finding[0])
        {
            EXPECT_EQ(0, report.errors) << out;
            continue;
        }
        // One error for one bad key; the two sound keys beside it must raise nothing.
        EXPECT_EQ(1, report.errors) << out;
        EXPECT_NE(std::string::npos, out.find(c.finding)) << out;
    }
}
} // namespace
