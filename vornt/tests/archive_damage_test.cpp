// Tests that damaged archives fail cleanly without reads or writes past a buffer.
//
// Damaged archives, each built with the writer: every one fails cleanly (a refused open, a failed load with
// nothing left behind, or a patched 0 with a message) and nothing is read or written past a buffer.
#include "archive_fixture.h"

#include "vornt/base/gametag.h"
#include "vornt/base/sysmem.h"

#include <functional>

namespace
{
using r2gen::Archive;
using r2gen::Bytes;
using r2gen::Poke;
using r2gen::WriteOptions;

// The first two outcomes end in the test loop, where they share the checks for an archive with no
// objects and differ only in the open's result, 1 or 0. The other three need an open that returned
// 0 and go through Exercise.
enum Outcome
{
    OPEN_FAILS, // the archive is refused at open: no objects, checksum 0
    DIR_FAILS,  // the open succeeds with an empty directory: no objects, checksum 0
    LOAD_FAILS, // XTOP___0000 does not load and the arena is as before
    LOAD_WARNS, // XTOP___0000 loads and the message is printed
    TAG_FAILS,  // reading DTAG_____00 returns the code
};

struct Damage
{
    const char* what;
    // Runs on a fresh Base before the archive is built. Changes to the Archive alter the content
    // to be written, while changes to the WriteOptions falsify the written file, such as its
    // counts, directory entries or single bytes.
    std::function<void(Archive&, WriteOptions&)> damage;
    Outcome outcome;
    const char* message; // printed, when not empty
    int code = 0;        // TAG_FAILS: the result
};

constexpr uint32_t kTopSize = 12; // XTOP: a word referencing XLEAF, an internal pointer, the texture

// Offset of reference i's name, and of its offset word, inside XTOP's image.
uint32_t RefName(uint32_t i)
{
    // Counts from the start of the image: the kind word (4), the data (12), one more word (4),
    // then 16 bytes for each reference in the order Base adds them. Reference 0 is thus at 20 and
    // reference 2 at 52.
    return 4 + kTopSize + 4 + 16 * i;
}

uint32_t RefOffset(uint32_t i)
{
    // The name field takes 12 bytes, 11 characters and a NUL, so reference 0 keeps its offset word
    // at 32.
    return RefName(i) + 12;
}

// The objects become directory entries 0 to 3 in this order. The cases rely on it: their messages
// name entry 2 for XLEAF__0000 and entry 3 for XTOP___0000, so an object placed ahead of these
// would shift the numbers.
Archive Base()
{
    Archive a;
    a.tagged("DTAG_____00", r2gen::Tagged().record().str("NAME", "SHORT"));
    // Four texels in 8 bytes, two bytes each, so the texel data is exactly as long as the size
    // needs.
    a.texture("TTEX_____A0", 2, 2, 11, std::vector<uint8_t>(8, 5));
    a.object("XLEAF__0000", Bytes().u32(1).u32(2).v);
    // The words at 0 and 8 are placeholders for the two named references. The 8 at offset 4 is
    // itself a data offset, which loading turns into the address top + 8.
    a.object("XTOP___0000", Bytes().u32(0).u32(8).u32(0).v)
        .ref("XLEAF__0000", 0)
        .internal(4)
        .ref("TTEX_____A0", 8);
    return a;
}

void Entry(WriteOptions& o, const char* name, std::function<void(r2gen::EntryFault&)> f)
{
    f(o.entries[name]);
}

// The offset includes the kind word, unlike that of the fixture's PokeWord, which adds those 4
// bytes itself. The internal pointer at data offset 4 is therefore poked at 8.
void PokeTop(WriteOptions& o, uint32_t offset, const std::vector<uint8_t>& bytes)
{
    o.pokes.push_back(Poke{"XTOP___0000", offset, bytes});
}

// Rows give the name, the damage, the outcome, the message and, for TAG_FAILS, the code. Numbers
// sit at the edge of a check where they can: 56512728 entries of 76 bytes make 2^32 + 32, which is
// only 32 in 32-bit arithmetic.
const Damage Cases[] = {
    {"wrong signature", [](Archive&, WriteOptions& o) { o.signature = "Quorvantelisk Ruler"; }, OPEN_FAILS,
     "Invalid R2 header signature"},
    {"wrong header size", [](Archive&, WriteOptions& o) { o.headerSize = 76; }, OPEN_FAILS,
     "Unsupported R2 header size: 76"},
    {"entry count whose directory size wraps", [](Archive&, WriteOptions& o) { o.dirCount = 56512728; },
     DIR_FAILS, ""},
    {"entry count of all ones", [](Archive&, WriteOptions& o) { o.dirCount = 0xFFFFFFFF; }, DIR_FAILS, ""},
    {"entry count past the end of the file",
     [](Archive&, WriteOptions& o)
     {
         // The file ends after eight 76-byte entries from 0x200000, so the ninth that the count
         // promises cannot be read.
         o.dirCount = 9;
         o.truncateAt = 0x200000 + 76 * 8;
     },
     DIR_FAILS, "Error reading R2 directory"},
    {"location at 2^29",
     [](Archive&, WriteOptions& o) { Entry(o, "XLEAF__0000", [](auto& e) { e.location = 1u << 29; }); },
     DIR_FAILS, "Bad R2 directory entry 2"},
    {"location not a whole word",
     [](Archive&, WriteOptions& o) { Entry(o, "XTOP___0000", [](auto& e) { e.location = 0x200402; }); },
     DIR_FAILS, "Bad R2 directory entry 3"},
    {"size at 2^23",
     [](Archive&, WriteOptions& o) { Entry(o, "XLEAF__0000", [](auto& e) { e.size = 1u << 23; }); },
     DIR_FAILS, "Bad R2 directory entry"},
    {"reference count over the limit",
     [](Archive&, WriteOptions& o) { Entry(o, "XTOP___0000", [](auto& e) { e.refCount = 16384; }); },
     DIR_FAILS, "Bad R2 directory entry 3"},
    {"lower-case name",
     [](Archive&, WriteOptions& o) { Entry(o, "XTOP___0000", [](auto& e) { e.name = "xtop___0000"; }); },
     DIR_FAILS, "Bad R2 directory entry 3"},
    {"name cut by a NUL",
     [](Archive&, WriteOptions& o)
     { Entry(o, "XTOP___0000", [](auto& e) { e.name = std::string("XTOP\0__0000", 11); }); },
     DIR_FAILS, "Bad R2 directory entry 3"},
    {"reference offset outside its object",
     [](Archive&, WriteOptions& o) { PokeTop(o, RefOffset(0), Bytes().u32(kTopSize - 2).v); }, LOAD_FAILS,
     "has a reference outside its data"},
    {"reference offset far outside",
     [](Archive&, WriteOptions& o) { PokeTop(o, RefOffset(2), Bytes().u32(0xFFFFFFFC).v); }, LOAD_FAILS,
     "has a reference outside its data"},
    {"internal pointer outside its object",
     [](Archive&, WriteOptions& o) { PokeTop(o, 8, Bytes().u32(kTopSize + 4).v); }, LOAD_FAILS,
     "internal reference outside its data"},
    {"reference name without its NUL",
     [](Archive&, WriteOptions& o) { PokeTop(o, RefName(2), std::vector<uint8_t>(12, 'T')); }, LOAD_FAILS,
     "has a reference with a bad name"},
    {"reference to a missing object",
     [](Archive&, WriteOptions& o) { PokeTop(o, RefName(0), Bytes().raw("XGONE__0000", 11).v); }, LOAD_WARNS,
     "references non-existant object XGONE__0000"},
    {"reference count past the end of the file",
     [](Archive&, WriteOptions& o) { Entry(o, "XTOP___0000", [](auto& e) { e.refCount = 16383; }); },
     LOAD_FAILS, ""},
    {"image past the end of the file",
     [](Archive&, WriteOptions& o) { Entry(o, "XLEAF__0000", [](auto& e) { e.location = 0x1FFFFFF0; }); },
     LOAD_FAILS, "Error reading object XLEAF__0000"},
    {"truncated file",
     [](Archive& a, WriteOptions& o) { o.truncateAt = a.build().placement("XTOP___0000").location + 30; },
     LOAD_FAILS, ""},
    {"size larger than the arena",
     [](Archive&, WriteOptions& o) { Entry(o, "XLEAF__0000", [](auto& e) { e.size = 0x7FFFFC; }); },
     LOAD_FAILS, "Not enough memory to load XLEAF__0000"},
    {"colour table longer than the texture",
     [](Archive&, WriteOptions& o) {
         // With four-byte colours this count makes 2^32 bytes, which wraps to 0 in 32 bits, so a
         // length check on the wrapped product would let it through.
         o.pokes.push_back(Poke{"TTEX_____A0", 8, Bytes().u32(0x40000000).v});
     },
     LOAD_WARNS, "Object TTEX_____A0 is not a valid texture"},
    {"texture larger than its texels",
     [](Archive&, WriteOptions& o) {
         o.pokes.push_back(Poke{"TTEX_____A0", 20, Bytes().u32(256).v});
     },
     LOAD_WARNS, "Object TTEX_____A0 is not a valid texture"},
    {"plant package for an object too small to hold it",
     [](Archive& a, WriteOptions&)
     {
         // The package is a single word, and XTOP___0000 has only 12 bytes of data to receive it.
         // The new reference is appended, so the erase below removes the XLEAF__0000 one at the
         // front and leaves offset 0 with a single reference.
         a.object("FPLANT___00", Bytes().u32(0x556F).v);
         a.find("XTOP___0000")->ref("FPLANT___00", 0);
         a.find("XTOP___0000")->refs.erase(a.find("XTOP___0000")->refs.begin());
     },
     LOAD_WARNS, "Object XTOP___0000 cannot hold plant package FPLANT___00"},
    {"string longer than its field",
     [](Archive& a, WriteOptions&)
     { a.find("DTAG_____00")->data = r2gen::Tagged().record().str("NAME", "LONGER_THAN_NINE").bytes(); },
     TAG_FAILS, "", GAMETAG_STRING_TOO_LONG},
    {"tagged stream cut short",
     [](Archive&, WriteOptions& o) { Entry(o, "DTAG_____00", [](auto& e) { e.size = 24; }); }, TAG_FAILS, "",
     GAMETAG_PAST_END},
    {"tagged item count too high",
     [](Archive&, WriteOptions& o) {
         o.pokes.push_back(Poke{"DTAG_____00", 8, Bytes().u32(1000).v});
     },
     TAG_FAILS, "", GAMETAG_PAST_END},
};

struct Names
{
    char szName[9];
    static const GameTagTemplateField_t Template[];
};
// The size comes from the array, so the limit follows szName. SHORT needs 6 of the 9 bytes, while
// LONGER_THAN_NINE has 16 characters and cannot fit.
const GameTagTemplateField_t Names::Template[] = {
    {"NAME", GAMETAG_TYPE_STRING, 0, sizeof(Names::szName), 0},
    {"", 0, 0, 0, 0},
};

class ArchiveDamage : public ArchiveTest
{
  protected:
    // Loads XTOP___0000 or reads DTAG_____00 from the opened archive and checks the outcome.
    void Exercise(const Damage& c, int rc);
};

TEST_F(ArchiveDamage, EveryDamagedArchiveFailsCleanly)
{
    for (const Damage& c : Cases)
    {
        SCOPED_TRACE(c.what);
        Archive a = Base();
        WriteOptions o;
        c.damage(a, o);
        // Without this, a message from an earlier case could satisfy the check at the end of the
        // loop.
        Messages().clear();
        // Open writes each case to the same path, so the previous archive is closed first.
        // Emptying the arena keeps objects loaded by one case from being found by the next.
        r2file_Close();
        gameheap_FreeAll();
        int rc = Open(a, o);
        if (c.outcome == OPEN_FAILS || c.outcome == DIR_FAILS)
        {
            EXPECT_EQ(c.outcome == OPEN_FAILS ? 1 : 0, rc) << "a directory that cannot be read is no failure";
            // Both a refused archive and one with an unreadable directory still report as open;
            // what shows the failure is the zero checksum and the load that finds nothing.
            EXPECT_EQ(1, r2file_IsR2Open());
            EXPECT_EQ(0u, r2file_GetComprehensiveChecksum());
            EXPECT_EQ(nullptr, obsys_Load("XTOP___0000"));
        }
        else
            Exercise(c, rc);
        // A case with an empty message makes no claim about what is printed, not even that nothing
        // is.
        if (*c.message)
        {
            EXPECT_TRUE(Printed(c.message)) << (Messages().empty() ? "(nothing printed)" : Messages().back());
        }
    }
}

void ArchiveDamage::Exercise(const Damage& c, int rc)
{
    // A failed assertion returns from this method only, so the loop still goes on to the remaining
    // cases.
    ASSERT_EQ(0, rc);
    // Both ends of the arena are noted before the load or read, so that anything left behind on
    // either side shows as a moved pointer.
    char* end = ObjectEnd();
    void* sys = sysmem_StartFrame();
    if (c.outcome == TAG_FAILS)
    {
        Names n;
        memset(&n, 0xEE, sizeof n);
        // The call itself returns GAMETAG_OK even for a damaged stream. The reason the parse
        // stopped is in Gametag_nParseEnd, which is what the case's code is compared with.
        EXPECT_EQ(GAMETAG_OK, gametag_ReadGameTagFile("DTAG_____00", Names::Template, &n, nullptr));
        EXPECT_EQ(c.code, Gametag_nParseEnd);
    }
    else
    {
        char* top = (char*)obsys_Load("XTOP___0000");
        EXPECT_EQ(c.outcome == LOAD_FAILS, top == nullptr);
        if (top)
        {
            EXPECT_EQ(nullptr, (void*)(uintptr_t)Word(top, 8)) << "no texture memory in this test";
        }
        else
        {
            // XTOP___0000 pulls in other objects, so a failure must also give back the space of
            // those loaded on its behalf.
            EXPECT_EQ(end, ObjectEnd());
        }
    }
    EXPECT_EQ(sys, sysmem_StartFrame());
}

// The control for the damage cases: the same base loads here with its pointers set and its string
// read, so a failure there comes from the damage and not from the base.
TEST_F(ArchiveDamage, TheUndamagedBaseLoads)
{
    ASSERT_EQ(0, Open(Base()));
    char* top = (char*)obsys_Load("XTOP___0000");
    ASSERT_NE(nullptr, top);
    EXPECT_EQ(obsys_FindObjectInMemory("XLEAF__0000"), (void*)(uintptr_t)Word(top, 0));
    EXPECT_EQ(top + 8, (void*)(uintptr_t)Word(top, 4));
    EXPECT_TRUE(Printed("Not enough texture memory to load 'TTEX_____A0'")) << "no texture memory installed";
    Names n;
    EXPECT_EQ(GAMETAG_OK, gametag_ReadGameTagFile("DTAG_____00", Names::Template, &n, nullptr));
    EXPECT_STREQ("SHORT", n.szName);
}
} // namespace
