// Data archive reader: header checks, the packed directory, lookups, raw reads and the directory checksum.
#include "archive_fixture.h"

#include <string>

namespace
{
using r2gen::Archive;
using r2gen::Bytes;
using r2gen::WriteOptions;

// Builds archives in memory, opens them through the fixture and compares what the r2file_ calls
// return with what was put in. After Open, the fixture's image holds the writer's own figures,
// such as placements and the checksum, to hold the reader's answers against. The reader keeps one
// archive as global state, so cases that follow one another in a test start with
// r2file_ModuleInit, and a close or a failed open must leave no directory or checksum behind.
class R2file : public ArchiveTest
{
};

// Five slots, 1 and 3 empty.
Archive FiveSlots()
{
    // The data sizes are 4, 8 and 12 bytes, so an entry taken for another shows in its size. The
    // two internal references come back in the reference table as the words at bytes 12 and 28.
    Archive a;
    a.object("XFIRST_OB00", Bytes().u32(0x11111111).v);
    a.emptySlot();
    a.object("DSECOND_000", Bytes().u32(1).u32(0).v);
    a.emptySlot();
    a.object("ATHIRD_0000", Bytes().u32(7).u32(0).u32(9).v).internal(4).internal(0);
    return a;
}

TEST_F(R2file, OpensAnArchiveAndLooksUpItsObjects)
{
    EXPECT_EQ(0, r2file_IsR2Open());
    ASSERT_EQ(0, Open(FiveSlots()));
    EXPECT_EQ(1, r2file_IsR2Open());
    EXPECT_EQ(image.checksum, r2file_GetComprehensiveChecksum());
    EXPECT_NE(0u, r2file_GetComprehensiveChecksum());

    // Doids count the used slots only.
    EXPECT_EQ(0, r2file_NameToDoid("XFIRST_OB00"));
    // This object sits in slot 2 but has doid 1, because the empty slot 1 is skipped.
    EXPECT_EQ(1, r2file_NameToDoid("DSECOND_000"));
    EXPECT_EQ(2, r2file_NameToDoid("athird_0000")) << "lookups ignore case";
    // Names have 11 characters; one with 10 or 12 must not match on the part it shares.
    EXPECT_EQ(-1, r2file_NameToDoid("ATHIRD_000"));
    EXPECT_EQ(-1, r2file_NameToDoid("ATHIRD_00000"));
    // Three used slots give doids 0 to 2, so 3 is the first one past the end. A failed lookup
    // gives -1, and that too must yield null here.
    EXPECT_EQ(nullptr, r2file_DoidToDir(3));
    EXPECT_EQ(nullptr, r2file_DoidToDir(-1));
    R2DirEntry_t* e = r2file_FindObjectNameInDir("Athird_0000");
    ASSERT_NE(nullptr, e);
    EXPECT_EQ(e, r2file_DoidToDir(2));
    EXPECT_EQ(2, r2file_DirToDoid(e));

    // Room for the 11 characters and the terminator.
    char name[12];
    r2file_GetObNameFromDir(name, e);
    EXPECT_STREQ("ATHIRD_0000", name);
    R2XDirEntry_t x;
    r2file_ExpandDirEntry(e, &x);
    EXPECT_STREQ("ATHIRD_0000", x.szName);
    EXPECT_EQ(image.placement("ATHIRD_0000").location, x.nDiskLoc);
    EXPECT_EQ(12u, x.nDataSize);
    EXPECT_EQ(2u, x.nRefCount);
    // 12 bytes of data, two references of 16 bytes each and 20 bytes more make 64.
    EXPECT_EQ(12u + 32 + 20, r2file_GetDiskImageSize(&x));
    EXPECT_EQ(image.placement("ATHIRD_0000").imageSize, r2file_GetDiskImageSize(&x));

    // The reference table, and raw reads at a position or running on.
    unsigned char refs[32];
    ASSERT_EQ(1, r2file_LoadRefTable_Dir(refs, e));
    EXPECT_EQ(0, refs[0]) << "internal references have empty names";
    EXPECT_EQ(4u, Word(refs, 12));
    EXPECT_EQ(0u, Word(refs, 28));
    unsigned words[2];
    // These reads depend on their order. Eight bytes from the location give the kind word and the
    // first data word, 7; the read at -1 then goes on from there and gets the second data word, 0.
    ASSERT_EQ(1, r2file_ReadRaw(words, 8, (long)x.nDiskLoc));
    EXPECT_EQ(('A' << 24) | 12u, words[0]) << "the location points at the image's kind word";
    EXPECT_EQ(7u, words[1]);
    ASSERT_EQ(1, r2file_ReadRaw(words, 4, -1));
    EXPECT_EQ(0u, words[0]);
    EXPECT_EQ(1, r2file_ReadRaw(words, 0, -1));
    EXPECT_EQ(1, r2file_Position(0));
    // Only 4 of the 8 bytes asked for are left in the file, and a partial read counts as a
    // failure.
    EXPECT_EQ(0, r2file_ReadRaw(words, 8, (long)image.length - 4)) << "a short read";
    EXPECT_EQ(0, r2file_ReadRaw(words, 4, 0x7FFFFFF0)) << "nothing there";

    EXPECT_EQ(1, r2file_GetDestMemTypeFromName("TTEX"));
    EXPECT_EQ(1, r2file_GetDestMemTypeFromFirstChar('m'));
    EXPECT_EQ(0, r2file_GetDestMemTypeFromFirstChar('G'));

    EXPECT_EQ(1, r2file_Close());
    EXPECT_EQ(0, r2file_IsR2Open());
    EXPECT_EQ(0u, r2file_GetComprehensiveChecksum());
    EXPECT_EQ(nullptr, r2file_FindObjectNameInDir("XFIRST_OB00"));
    EXPECT_EQ(0, r2file_ReadRaw(words, 4, 0));
}

TEST_F(R2file, RejectedHeadersLeaveItClosedButFlaggedOpen)
{
    struct Case
    {
        const char* what;
        WriteOptions options;
        const char* message;
    };
    WriteOptions badSignature, size135, version1, shortFile;
    // The expected message quotes only the first 19 characters of this longer text.
    badSignature.signature = "Quorvantelisk Rulez and more";
    size135.headerSize = 135;
    version1.version = 1;
    shortFile.truncateAt = 100;
    const Case cases[] = {
        {"signature", badSignature, ">>> Invalid R2 header signature: 'Quorvantelisk Rulez'"},
        {"header size", size135, ">>> Unsupported R2 header size: 135"},
        {"version", version1, ">>> Unsupported R2 version: 1"},
        {"short header", shortFile, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Without this, a message from the case before could satisfy Printed or spoil the check
        // for no message.
        Messages().clear();
        r2file_ModuleInit();
        EXPECT_EQ(1, Open(FiveSlots(), c.options));
        EXPECT_EQ(1, r2file_IsR2Open()) << "peers then see checksum 0";
        EXPECT_EQ(0u, r2file_GetComprehensiveChecksum());
        EXPECT_EQ(nullptr, r2file_FindObjectNameInDir("XFIRST_OB00"));
        if (*c.message)
            EXPECT_TRUE(Printed(c.message));
        else
            EXPECT_TRUE(Messages().empty()) << "a short header fails without a message";
    }

    // A missing file fails and leaves the open flag as it was.
    r2file_ModuleInit();
    EXPECT_EQ(1, r2file_OpenForRead("c:\\missing.r2"));
    EXPECT_EQ(0, r2file_IsR2Open());
    ASSERT_EQ(0, Open(FiveSlots()));
    // The flag stays at 1 from the archive opened before, yet the checksum falls to 0, so the flag
    // alone does not tell that a directory is loaded.
    EXPECT_EQ(1, r2file_OpenForRead("c:\\missing.r2"));
    EXPECT_EQ(1, r2file_IsR2Open());
    EXPECT_EQ(0u, r2file_GetComprehensiveChecksum());
}

TEST_F(R2file, AnEmptyDirectoryOpens)
{
    // Checksum 0 and an open flag of 1 are also what a rejected header leaves; only the result of
    // Open, 0 here and 1 there, tells the two apart.
    EXPECT_EQ(0, Open(Archive()));
    EXPECT_EQ(1, r2file_IsR2Open());
    EXPECT_EQ(0u, r2file_GetComprehensiveChecksum());
    EXPECT_EQ(nullptr, r2file_DoidToDir(0));
}

TEST_F(R2file, PackingKeepsEveryLocationSizeAndCountAtTheLimits)
{
    // The directory alone is read at open, so entries may claim any place and size.
    struct Case
    {
        // The locations and sizes are multiples of 4. The last two rows are bitwise complements
        // within the limits: 0x15555554 + 0x0AAAAAA8 = 0x1FFFFFFC, and 0x2AAA + 0x1555 = 16383. A
        // bit lost or spilled into a neighbouring field therefore shows in one of them.
        unsigned nLoc, nSize, nRefs;
    } cases[] = {
        {0x88, 4, 0},
        {0x1FFFFC, 0x7FFFFC, 16383},
        {0x1FFFFFFC, 4, 1},
        {0x15555554, 0x2AAAA8, 0x2AAA},
        {0x0AAAAAA8, 0x555554, 0x1555},
    };
    Archive a;
    WriteOptions o;
    // The characters reach from the space, 0x20, to the underscore, 0x5F, both ends of a range of
    // 64 codes.
    const char* names[] = {"XPACK_00000", "X_PACK[\\]^_", "X !\"#$%&'()", "X?@ABCDEFGH", "XPQRSTUVWXY"};
    int i = 0;
    for (const Case& c : cases)
    {
        a.object(names[i]);
        o.entries[names[i]].location = c.nLoc;
        o.entries[names[i]].size = c.nSize;
        o.entries[names[i]].refCount = c.nRefs;
        i++;
    }
    ASSERT_EQ(0, Open(a, o));
    for (i = 0; i < 5; i++)
    {
        SCOPED_TRACE(names[i]);
        R2XDirEntry_t x;
        R2DirEntry_t* e = r2file_DoidToDir(i);
        ASSERT_NE(nullptr, e);
        r2file_ExpandDirEntry(e, &x);
        EXPECT_STREQ(names[i], x.szName);
        EXPECT_EQ(cases[i].nLoc, x.nDiskLoc);
        EXPECT_EQ(cases[i].nSize, x.nDataSize);
        EXPECT_EQ(cases[i].nRefs, x.nRefCount);
        // The single-field getters must agree with the expanded entry.
        EXPECT_EQ(cases[i].nLoc, r2file_GetDiskLocFromDir(e));
        EXPECT_EQ(cases[i].nSize, r2file_GetDiskSizeFromDir(e));
        EXPECT_EQ(cases[i].nRefs, r2file_GetRefCountFromDir(e));
    }
}

TEST_F(R2file, TheChecksumDependsOnSizesAndWordsNotOrder)
{
    auto checksumOf = [&](const std::vector<std::string>& order, unsigned word)
    {
        Archive a;
        WriteOptions o;
        for (const std::string& n : order)
        {
            a.object(n, std::vector<uint8_t>(n == "XBBBBBBBBBB" ? 8 : 4));
            // The second letter sets the word: 'A' is 0x41, so XAAAAAAAAAA gets 0x1041.
            o.entries[n].word64 = n == "XCCCCCCCCCC" ? word : 0x1000 + (unsigned)n[1];
        }
        r2file_ModuleInit();
        // A lambda that returns a value cannot use ASSERT_EQ, which returns void on failure.
        EXPECT_EQ(0, Open(a, o));
        EXPECT_EQ(image.checksum, r2file_GetComprehensiveChecksum());
        return r2file_GetComprehensiveChecksum();
    };
    unsigned abc = checksumOf({"XAAAAAAAAAA", "XBBBBBBBBBB", "XCCCCCCCCCC"}, 5);
    // Size and word are added for each object and the sums combined by exclusive or: 0x1045 ^
    // 0x104A ^ 9 = 6. With the last word 6 instead of 5, the result is 5.
    EXPECT_EQ((4u + 0x1041) ^ (8u + 0x1042) ^ (4u + 5), abc);
    EXPECT_EQ(abc, checksumOf({"XCCCCCCCCCC", "XAAAAAAAAAA", "XBBBBBBBBBB"}, 5));
    EXPECT_NE(abc, checksumOf({"XAAAAAAAAAA", "XBBBBBBBBBB", "XCCCCCCCCCC"}, 6));
}
} // namespace
