// Tests of the object loader.
//
// Object loader: reference graphs, marks, failed loads, texture runs and colour tables, special references
// and modes, fix-ups, plant packages, raw reads and the load interrupt.
#include "archive_fixture.h"

#include "platform/sys/lowmem.h"
#include "vornt/base/sysmem.h"

#include <sys/mman.h>

#include <csetjmp>
#include <cstdint>
#include <deque>
#include <string>

namespace
{
using r2gen::Archive;
using r2gen::Bytes;
using r2gen::WriteOptions;

// Texture memory standing in for the real one: remembers every load.
struct FakeTexture
{
    std::string name;
    unsigned width, height;
    int format;
    int where; // 0 or 1 a unit, -1 the manager's choice, 2 both, 3 split
    // The pointer is kept rather than the colours, so the tests can tell by address which textures
    // share one table.
    const unsigned* palette;
    // Each test texture that matters is filled with its own byte value, so this byte shows which
    // image reached the load call.
    unsigned char firstTexel;
};

// A deque does not move its elements when it grows or shrinks at the end, so addresses already
// patched into records stay valid. Those records hold 32-bit words, hence the low allocator.
std::deque<FakeTexture, LowAllocator<FakeTexture>> Textures; // records point at them
// This counts textures, not bytes. Lowering it makes the next load report full texture memory.
size_t TextureCapacity;
// Each entry holds the texture mark and the object memory address passed to the release hook.
std::vector<std::pair<int, void*>> Releases;
int Invalidations;
// Each entry holds where a mesh starts and how many bytes of its object remain from there.
std::vector<std::pair<void*, unsigned>> FixedMeshes;

// The three load hooks all end here and differ in the value they pass for where. A null return
// stands for full texture memory.
void* AddTexture(const char* name, unsigned w, unsigned h, int format, const void* texels, int where,
                 const unsigned* palette)
{
    if (Textures.size() >= TextureCapacity)
        return nullptr;
    Textures.push_back({name, w, h, format, where, palette, *(const unsigned char*)texels});
    return &Textures.back();
}

// The hooks are plain function pointers, so the lambdas cannot capture anything and all their
// state lives in the variables above. That state is cleared here so one test's loads do not show
// up in the next.
void InstallFakes()
{
    Textures.clear();
    TextureCapacity = 100;
    Releases.clear();
    Invalidations = 0;
    FixedMeshes.clear();
    Obsys_Hooks.pfnFindTexture = [](const char* name) -> void*
    {
        // The search runs from the oldest texture, so when a name has been loaded twice the first
        // one is found.
        for (FakeTexture& t : Textures)
            if (t.name == name)
                return &t;
        return nullptr;
    };
    Obsys_Hooks.pfnLoadTexture = [](const char* name, unsigned w, unsigned h, int format, const void* texels,
                                    int tmu, const unsigned* palette)
    { return AddTexture(name, w, h, format, texels, tmu, palette); };
    Obsys_Hooks.pfnLoadTextureTwins =
        [](const char* name, unsigned w, unsigned h, int format, const void* texels, const unsigned* palette)
    { return AddTexture(name, w, h, format, texels, 2, palette); };
    Obsys_Hooks.pfnLoadMipmap =
        [](const char* name, unsigned w, unsigned h, int format, const void* texels, const unsigned* palette)
    { return AddTexture(name, w, h, format, texels, 3, palette); };
    Obsys_Hooks.pfnTextureLoadIndex = [](const void* def) { return ((const FakeTexture*)def)->where; };
    // The mark is simply the number of textures loaded. Releasing to it cuts the list back to that
    // length, which drops the later loads and keeps the earlier ones at their addresses.
    Obsys_Hooks.pfnGetBlock = [] { return (int)Textures.size(); };
    Obsys_Hooks.pfnReleaseBlock = [](int mark, void* arena)
    {
        Releases.push_back({mark, arena});
        Textures.resize((size_t)mark);
    };
    Obsys_Hooks.pfnInvalidateCacheState = [] { Invalidations++; };
    Obsys_Hooks.pfnFixupMesh = [](void* object, unsigned size, unsigned meshOffset, const char*)
    {
        FixedMeshes.push_back({(char*)object + meshOffset, size - meshOffset});
        return 1;
    };
}

class Obsys : public ArchiveTest
{
  protected:
    void SetUp() override
    {
        ArchiveTest::SetUp();
        InstallFakes();
    }

    // Records keep pointers as 32-bit words even in a 64-bit program, so the word is widened
    // before it becomes a pointer.
    static void* Ptr(const void* data, unsigned offset)
    {
        return (void*)(uintptr_t)Word(data, offset);
    }
};

// XTOP references XMIDDLE and XSHARED, itself by name, a missing object, and holds an internal pointer;
// XMIDDLE references XLEAF and XSHARED; XSHARED points into itself.
Archive Graph()
{
    Archive a;
    a.object("XLEAF__0000", Bytes().u32(0x1234).v);
    a.object("XSHARED_000", Bytes().u32(0xAAAA).u32(0).v).internal(4);
    a.object("XMIDDLE_000", Bytes().u32(0).u32(0).v).ref("XLEAF__0000", 0).ref("XSHARED_000", 4);
    // Of the six words, the one at 8 holds the offset 12, to be turned into an address, and the
    // last one is plain data that must arrive unchanged. XSHARED is reached both from here and
    // through XMIDDLE.
    a.object("XTOP___0000", Bytes().u32(0).u32(0).u32(12).u32(0).u32(0).u32(0x5555).v)
        .ref("XMIDDLE_000", 0)
        .ref("XSHARED_000", 4)
        .internal(8)
        .missingRef("XNOTHERE___", 12)
        .ref("XTOP___0000", 16);
    return a;
}

TEST_F(Obsys, LoadsAnObjectWithEverythingItReferencesOnce)
{
    ASSERT_EQ(0, Open(Graph()));
    char* before = ObjectEnd();
    // The lower-case name must find the upper-case object.
    char* top = (char*)obsys_Load("xtop___0000");
    ASSERT_NE(nullptr, top);
    char name[12];
    ASSERT_EQ(1, obsys_GetObjectNameFromSystemMemPointer(top, name));
    EXPECT_STREQ("XTOP___0000", name);
    EXPECT_EQ('X', top[-4]) << "block header: kind letter, 0, doid";
    EXPECT_EQ(0, top[-3]);
    // The doid is a 16-bit number in the upper half of the header word. XTOP is the last of the
    // four objects, and counting starts at 0.
    EXPECT_EQ(3, *(unsigned short*)(top - 2));

    char* middle = (char*)obsys_FindObjectInMemory("XMIDDLE_000");
    char* shared = (char*)obsys_FindObjectInMemory("xshared_000");
    char* leaf = (char*)obsys_FindObjectInMemory("XLEAF__0000");
    ASSERT_TRUE(middle && shared && leaf);
    EXPECT_LT(middle, top) << "references are placed before the requester";
    EXPECT_EQ(middle, Ptr(top, 0));
    EXPECT_EQ(shared, Ptr(top, 4));
    EXPECT_EQ(top + 12, Ptr(top, 8)) << "internal references become data address + stored offset";
    EXPECT_EQ(nullptr, Ptr(top, 12)) << "a missing reference is patched with 0";
    EXPECT_TRUE(Printed(">>> Object XTOP___0000 references non-existant object XNOTHERE___."));
    EXPECT_EQ(top, Ptr(top, 16));
    EXPECT_EQ(0x5555u, Word(top, 20));
    EXPECT_EQ(leaf, Ptr(middle, 0));
    EXPECT_EQ(shared, Ptr(middle, 4));
    EXPECT_EQ(shared, Ptr(shared, 4));
    EXPECT_EQ(0x1234u, Word(leaf, 0));
    // The blocks take 8, 12, 12 and 28 bytes, 60 in all, each with a 4-byte header. Loading
    // XSHARED once for each of its two references would make it 72.
    EXPECT_EQ(before + (4 + 4) + (4 + 8) + (4 + 8) + (4 + 24), ObjectEnd())
        << "four blocks, each loaded once";

    // A second load reads nothing; another copy shares what it references.
    char* end = ObjectEnd();
    EXPECT_EQ(top, obsys_Load("XTOP___0000"));
    EXPECT_EQ(end, ObjectEnd());
    char* copy = (char*)obsys_LoadAnother("XTOP___0000");
    ASSERT_NE(nullptr, copy);
    EXPECT_NE(top, copy);
    // The second copy adds just its own header and 24 bytes of data, as the objects it references
    // are already in memory.
    EXPECT_EQ(end + 4 + 24, ObjectEnd());
    EXPECT_EQ(middle, Ptr(copy, 0));
    EXPECT_EQ(shared, Ptr(copy, 4));
    EXPECT_EQ(copy, Ptr(copy, 16)) << "the copy's reference to its own name is the copy";
    EXPECT_EQ(top, obsys_FindObjectInMemory("XTOP___0000")) << "lookups find the first copy";

    EXPECT_EQ(nullptr, obsys_Load("XABSENT_000"));
    EXPECT_TRUE(Printed(">>> Object XABSENT_000 doesn't exist in R2."));
    // An anonymous block has no name. The buffer still holds XTOP's name from the earlier call, so
    // the empty string shows that a failed lookup clears it.
    EXPECT_EQ(0, obsys_GetObjectNameFromSystemMemPointer(obsys_Alloc(8), name));
    EXPECT_STREQ("", name);
}

TEST_F(Obsys, MarksReleaseObjectsBlocksAndTextures)
{
    Archive a = Graph();
    a.texture("TMARK____A0", 2, 2, 11, std::vector<uint8_t>(8, 1));
    a.object("XTEXUSER_00", Bytes().u32(0).v).ref("TMARK____A0", 0);
    ASSERT_EQ(0, Open(a));
    char* origin = ObjectEnd();
    // Releases and invalidations are counted from here on, leaving out whatever opening the
    // archive caused.
    Releases.clear();
    Invalidations = 0;

    // An anonymous block larger than a 16-bit word count can say is still walked past.
    char* big = (char*)obsys_Alloc(0x50000);
    ASSERT_NE(nullptr, big);
    // 0x50000 bytes are 0x14000 words, more than 0xFFFF. An anonymous block has 1 in the header
    // byte where an object has its kind letter.
    EXPECT_EQ(1, big[-4]);
    unsigned mark = obsys_StartFrame();
    EXPECT_EQ(big + 0x50000, ObjectEnd());
    EXPECT_EQ((unsigned)(ObjectEnd() - origin) / 4, mark) << "words above the origin; no textures yet";
    EXPECT_LE(mark, (8u + 0x50000) / 4) << "the block, and a filler word where its data needed aligning";
    ASSERT_NE(nullptr, obsys_Load("XTOP___0000"));
    char* user = (char*)obsys_Load("XTEXUSER_00");
    ASSERT_NE(nullptr, user);
    EXPECT_EQ(&Textures[0], Ptr(user, 0));
    unsigned inner = obsys_StartFrame();
    // A mark packs two positions into 32 bits: the low 22 hold words of object memory and the
    // upper 10 hold the value of the texture mark hook. With one texture and n words it is (1 <<
    // 22) | n.
    EXPECT_EQ(1u, inner >> 22) << "texture memory's mark in the high bits";
    EXPECT_EQ((unsigned)(ObjectEnd() - origin) / 4, inner & 0x3FFFFF);
    EXPECT_NE(nullptr, obsys_FindObjectInMemory("XLEAF__0000"));

    // Going back to the outer mark also drops everything under the inner one. Lookups by name must
    // forget the released objects and textures, or they would return memory that is about to be
    // reused.
    obsys_ReleaseFrame(mark);
    EXPECT_EQ(big + 0x50000, ObjectEnd());
    EXPECT_EQ(nullptr, obsys_FindObjectInMemory("XTOP___0000"));
    EXPECT_EQ(nullptr, obsys_FindObjectInMemory("XLEAF__0000"));
    EXPECT_EQ(nullptr, obsys_FindObjectInMemory("TMARK____A0"));
    ASSERT_EQ(1u, Releases.size());
    EXPECT_EQ(0, Releases[0].first);
    // The hook gets the object memory end as it stands after the release, together with texture
    // mark 0, since no texture was loaded when the mark was taken.
    EXPECT_EQ(big + 0x50000, Releases[0].second);
    EXPECT_EQ(1, Invalidations);
    EXPECT_NE(nullptr, obsys_Load("XLEAF__0000"));
    EXPECT_EQ(nullptr, obsys_Alloc(obsys_GetSize())) << "the block's header needs room too";
    // The reported size is all the free memory, and each block spends 4 bytes of it on its header,
    // so this request takes exactly what is left.
    EXPECT_NE(nullptr, obsys_Alloc(obsys_GetSize() - 4));
}

TEST_F(Obsys, AFailedLoadLeavesBothMemoriesAsTheyWere)
{
    Archive a;
    a.texture("TFIRST___A0", 4, 4, 11, std::vector<uint8_t>(32, 2));
    a.texture("TSECOND__A0", 4, 4, 11, std::vector<uint8_t>(32, 3), {7, 8});
    a.object("XREF___0000", std::vector<uint8_t>(64, 9));
    a.object("XTOP___0000", Bytes().u32(0).u32(0).u32(0).u32(0).v)
        .ref("TSECOND__A0", 0)
        .ref("XREF___0000", 4)
        .ref("TFIRST___A0", 8)
        .internal(12);
    // The complete archive is laid out once to learn where each image lies; the cases below then
    // cut the same layout at different places.
    r2gen::Image full = a.build();
    struct Case
    {
        const char* what;
        const char* object; // the image the file is cut in
        unsigned offset;    // bytes of it that remain
    } cases[] = {
        {"in the texture run", "TSECOND__A0", 10},
        {"in a referenced object", "XREF___0000", 30},
        {"in the requester's trailing name", "XTOP___0000", full.placement("XTOP___0000").imageSize - 1},
        {"in the requester's references", "XTOP___0000", 40},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        WriteOptions o;
        // The cut is a position in the file: the start of the chosen image plus the bytes of it to
        // keep. Opening still succeeds, and the failure appears when the load reaches the missing
        // bytes.
        o.truncateAt = full.placement(c.object).location + c.offset;
        r2file_Close();
        ASSERT_EQ(0, Open(a, o));
        Textures.clear();
        char* end = ObjectEnd();
        // The returned address serves as a mark of system memory. Getting the same one after the
        // failed load means that nothing allocated during it was left behind.
        void* sys = sysmem_StartFrame();
        EXPECT_EQ(nullptr, obsys_Load("XTOP___0000"));
        EXPECT_EQ(end, ObjectEnd());
        // Textures loaded before the failure have to be taken back too, or they would stay in
        // texture memory with no object using them.
        EXPECT_TRUE(Textures.empty());
        EXPECT_EQ(sys, sysmem_StartFrame()) << "the need list is given back";
    }
    r2file_Close();
    ASSERT_EQ(0, Open(a));
    EXPECT_NE(nullptr, obsys_Load("XTOP___0000"));
    EXPECT_EQ(2u, Textures.size());
}

TEST_F(Obsys, TexturesLoadInDiskOrderAndShareColourTables)
{
    const std::vector<uint32_t> shared = {0x00FF0000, 0x0000FF00, 0x000000FF, 0x00FFFFFF};
    Archive a;
    a.texture("TUNIT0___A0", 4, 2, 5, std::vector<uint8_t>(8, 0x10), shared);
    a.texture("TUNIT1___K0", 2, 4, 5, std::vector<uint8_t>(8, 0x11), shared);
    a.texture("TAUTO____10", 8, 8, 11, std::vector<uint8_t>(128, 0x12), {1, 2});
    // A full chain for 4 by 4 has levels of 16, 4 and 1 texels, at two bytes each.
    std::vector<uint8_t> chain(2 * (16 + 4 + 1), 0x13);
    a.texture("MCHAIN___A0", 4, 4, 10, chain);
    a.object("XOTHER_0000", Bytes().u32(0).v);
    a.texture("TLATER___A0", 1, 1, 5, {0x14}, shared); // not next to the others on disk
    // The references are listed in the opposite order to the images on disk, so loading in
    // reference order would fail the order checks below.
    a.object("XUSER__0000", Bytes().u32(0).u32(0).u32(0).u32(0).u32(0).v)
        .ref("TLATER___A0", 0)
        .ref("MCHAIN___A0", 4)
        .ref("TAUTO____10", 8)
        .ref("TUNIT1___K0", 12)
        .ref("TUNIT0___A0", 16);
    ASSERT_EQ(0, Open(a));
    char* origin = ObjectEnd();
    char* user = (char*)obsys_Load("XUSER__0000");
    ASSERT_NE(nullptr, user);
    ASSERT_EQ(5u, Textures.size());

    // Disk order, units by the tenth character, mip chains split.
    const char* order[] = {"TUNIT0___A0", "TUNIT1___K0", "TAUTO____10", "MCHAIN___A0", "TLATER___A0"};
    // The tenth character is A for unit 0, K for unit 1 and 1 for the manager's choice. MCHAIN
    // also has an A there, but its mip chain takes the split load instead.
    const int where[] = {0, 1, -1, 3, 0};
    for (int i = 0; i < 5; i++)
    {
        SCOPED_TRACE(order[i]);
        EXPECT_EQ(order[i], Textures[i].name);
        EXPECT_EQ(where[i], Textures[i].where);
        EXPECT_EQ(0x10 + i, Textures[i].firstTexel);
        // Reversed references put the i-th image on disk in the word at 16 - 4 * i: TUNIT0 at 16,
        // TLATER at 0.
        EXPECT_EQ(&Textures[i], Ptr(user, 16 - 4 * i));
    }
    EXPECT_EQ(4u, Textures[0].width);
    EXPECT_EQ(2u, Textures[0].height);
    EXPECT_EQ(5, Textures[0].format);

    // One colour-table block per distinct table, kept on the object side.
    const unsigned* table = Textures[0].palette;
    ASSERT_NE(nullptr, table);
    EXPECT_EQ(table, Textures[1].palette);
    EXPECT_EQ(table, Textures[4].palette);
    EXPECT_NE(table, Textures[2].palette);
    EXPECT_EQ(nullptr, Textures[3].palette);
    EXPECT_EQ(0, memcmp(table, shared.data(), 16));
    EXPECT_EQ(2u, Textures[2].palette[1]);
    EXPECT_TRUE((char*)table > origin && (char*)table < user);
    EXPECT_EQ(OBSYS_BLOCK_COLOR_TABLE, ((const char*)table)[-4]);
    // The upper half of the header word holds the number of colours here, in the place where an
    // object has its doid.
    EXPECT_EQ(4, ((const unsigned short*)table)[-1]);
    // The four-colour table takes 4 + 16 = 20 bytes and the two-colour one 4 + 8 = 12. XUSER's
    // data follows its own 4-byte header.
    EXPECT_EQ(origin + 20 + 12 + 4, user) << "two colour tables, then XUSER's block";

    // A texture already loaded is reused unless it lives on another unit.
    EXPECT_EQ(&Textures[0], obsys_LoadIntoSpecificTmu("TUNIT0___A0", 0));
    // A split texture already serves unit 1, so no second copy is loaded.
    EXPECT_EQ(&Textures[3], obsys_LoadIntoSpecificTmu("MCHAIN___A0", 1));
    EXPECT_EQ(5u, Textures.size());
    obsys_LoadIntoSpecificTmu("TUNIT0___A0", 1);
    EXPECT_EQ(1, Textures[5].where);
    // The lookup finds the first copy, on unit 0, which does not serve both units, so a third copy
    // is loaded. Its colours match the existing table, and that table is used again.
    obsys_LoadIntoSpecificTmu("TUNIT0___A0", 2);
    EXPECT_EQ(2, Textures[6].where);
    EXPECT_EQ(table, Textures[6].palette);
}

// Texture images that follow each other on disk come in with one read, however the references list them;
// objects between them part the runs.
TEST_F(Obsys, AdjacentTextureImagesAreReadWithOneRead)
{
    // Index 0 counts the reads with the three images side by side, index 1 with an object between
    // each pair.
    unsigned reads[2];
    for (int apart = 0; apart < 2; apart++)
    {
        Archive a;
        a.texture("TONE_____A0", 2, 2, 5, std::vector<uint8_t>(4, 0x21), {1});
        if (apart)
            a.object("XGAP1__0000", Bytes().u32(0).v);
        a.texture("TTWO_____A0", 2, 2, 5, std::vector<uint8_t>(4, 0x22), {2});
        if (apart)
            a.object("XGAP2__0000", Bytes().u32(0).v);
        a.texture("TTHREE___A0", 2, 2, 5, std::vector<uint8_t>(4, 0x23), {3});
        a.object("XUSER__0000", Bytes().u32(0).u32(0).u32(0).v)
            .ref("TTHREE___A0", 0)
            .ref("TONE_____A0", 4)
            .ref("TTWO_____A0", 8);
        ASSERT_EQ(0, Open(a));
        // Without this, the second round would find the first round's textures by name and have
        // nothing to read.
        Textures.clear();
        unsigned before = R2file_nRawReads;
        ASSERT_NE(nullptr, obsys_Load("XUSER__0000"));
        reads[apart] = R2file_nRawReads - before;
        ASSERT_EQ(3u, Textures.size());
        // The texel bytes rise in disk order although the references start with TTHREE.
        for (int i = 0; i < 3; i++)
            EXPECT_EQ(0x21 + i, Textures[i].firstTexel) << apart << " " << i;
        r2file_Close();
    }
    // The gap objects are not referenced and are not loaded, so the rounds differ just in the
    // texture runs: three against one, a difference of two reads.
    EXPECT_EQ(reads[1] - 2, reads[0]) << "three reads apart, one together";
}

TEST_F(Obsys, FullOrInvalidTexturesLeaveTheirWordsNull)
{
    Archive a;
    a.texture("TFITS____A0", 2, 2, 11, std::vector<uint8_t>(8));
    a.texture("TFULL____A0", 2, 2, 11, std::vector<uint8_t>(8));
    // The 12 bytes are the right amount for 3 by 2 at two bytes a texel; the width of 3 is what
    // makes it invalid.
    a.object("TODD_____A0", r2gen::TextureData(3, 2, 11, std::vector<uint8_t>(12)));
    // 8 by 8 at two bytes a texel needs 128 bytes, and just 120 are there.
    a.object("TSHORT___A0", r2gen::TextureData(8, 8, 11, std::vector<uint8_t>(120)));
    a.object("TNOROOM__A0", Bytes().u32(0).u32(50).u32(0).u32(5).u32(1).u32(1).zeros(12).u32(1).v);
    // Four bytes are too few to hold a texture's sizes, so the loader must check the length before
    // reading them.
    a.object("TTINY____A0", Bytes().u32(0).v);
    a.object("XUSER__0000", std::vector<uint8_t>(24))
        .ref("TFITS____A0", 0)
        .ref("TFULL____A0", 4)
        .ref("TODD_____A0", 8)
        .ref("TSHORT___A0", 12)
        .ref("TNOROOM__A0", 16)
        .ref("TTINY____A0", 20);
    ASSERT_EQ(0, Open(a));
    // TFITS comes first on disk and takes the one place. TFULL is well formed and fails for lack
    // of room, which gives a different message from the malformed ones.
    TextureCapacity = 1;
    char* user = (char*)obsys_Load("XUSER__0000");
    ASSERT_NE(nullptr, user) << "the load goes on";
    EXPECT_EQ(&Textures[0], Ptr(user, 0));
    for (unsigned offset = 4; offset < 24; offset += 4)
        EXPECT_EQ(nullptr, Ptr(user, offset)) << offset;
    EXPECT_TRUE(Printed("WARNING: Not enough texture memory to load 'TFULL____A0'."));
    for (const char* name : {"TODD_____A0", "TSHORT___A0", "TNOROOM__A0", "TTINY____A0"})
        EXPECT_TRUE(Printed(std::string(">>> Object ") + name + " is not a valid texture.")) << name;
}

// A reference whose target lies where a record's 32-bit word cannot reach (a texture record above 4 GB on a
// 64-bit machine) stops the load with the pointer fields' message, rather than patching in its low half.
using ObsysDeathTest = Obsys;
// The hook below cannot capture a local variable, so the address is passed to it through this one.
void* ObsysHighTexture;
TEST_F(ObsysDeathTest, AReferenceToAnAddressAboveAWordsReachStopsTheLoad)
{
    if (sizeof(void*) == 4)
        GTEST_SKIP() << "every address of a 32-bit program fits a record's word";
    // In this style the child process starts the program again and runs this test from the top, so
    // it makes its own high mapping.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const size_t size = 4096;
    void* high = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(MAP_FAILED, high);
    ASSERT_GT((uintptr_t)high, 0xFFFFFFFFu) << "the kernel maps a 64-bit program's blocks high";
    ObsysHighTexture = high;
    Archive a;
    a.texture("THIGH____A0", 2, 2, 11, std::vector<uint8_t>(8));
    a.object("XHIGHUSER00", std::vector<uint8_t>(4)).ref("THIGH____A0", 0);
    ASSERT_EQ(0, Open(a));
    // Reporting the texture as already loaded sends this address straight to the patching of
    // XHIGHUSER00's word.
    Obsys_Hooks.pfnFindTexture = [](const char*) { return ObsysHighTexture; };
    EXPECT_DEATH(obsys_Load("XHIGHUSER00"), "does not fit a record's 32-bit pointer field");
    munmap(high, size);
}

// A mesh record with room for the lower-detail word at 216.
std::vector<uint8_t> Mesh()
{
    return std::vector<uint8_t>(OBSYS_MESH_SIZE);
}

TEST_F(Obsys, SpecialModesSkipTexturesAndLowerDetail)
{
    Archive a;
    a.texture("TSKIN____A0", 1, 1, 3, {7});
    a.object("GTRUCK___H0", Mesh());
    a.object("GTRUCK___P0", Mesh()).ref("TSKIN____A0", 20).ref("GTRUCK___H0", OBSYS_LOWER_LOD_OFFSET);
    ASSERT_EQ(0, Open(a));

    // The first argument skips loading textures and the second skips the lower-detail mesh; the
    // later calls with (0, 0) and (1, 0) separate the two.
    obsys_SetSpecialMode(1, 1);
    char* mesh = (char*)obsys_Load("GTRUCK___P0");
    ASSERT_NE(nullptr, mesh);
    EXPECT_TRUE(Textures.empty());
    EXPECT_EQ(nullptr, Ptr(mesh, 20)) << "the texture is not in texture memory";
    EXPECT_EQ(nullptr, obsys_FindObjectInMemory("GTRUCK___H0"));
    EXPECT_EQ(nullptr, Ptr(mesh, OBSYS_LOWER_LOD_OFFSET)) << "left as stored";
    ASSERT_EQ(1u, FixedMeshes.size());
    EXPECT_EQ(mesh, FixedMeshes[0].first);
    EXPECT_EQ(OBSYS_MESH_SIZE, FixedMeshes[0].second);

    obsys_SetSpecialMode(0, 0);
    // obsys_Load would hand back the copy made with both skips on. A further copy is needed to
    // have the references resolved again under the new mode.
    char* full = (char*)obsys_LoadAnother("GTRUCK___P0");
    ASSERT_NE(nullptr, full);
    ASSERT_EQ(1u, Textures.size());
    EXPECT_EQ(&Textures[0], Ptr(full, 20));
    EXPECT_EQ(obsys_FindObjectInMemory("GTRUCK___H0"), Ptr(full, OBSYS_LOWER_LOD_OFFSET));
    // One came from the first load. This one adds the new copy of GTRUCK___P0 and the lower-detail
    // mesh it now brings in.
    EXPECT_EQ(3u, FixedMeshes.size()) << "both meshes of the second load are fixed up";

    // With the texture loaded, skipping textures still finds it.
    obsys_SetSpecialMode(1, 0);
    // The mode stops loads from disk, not lookups, so a texture already in texture memory is still
    // patched in.
    char* third = (char*)obsys_LoadAnother("GTRUCK___P0");
    EXPECT_EQ(&Textures[0], Ptr(third, 20));
    EXPECT_EQ(1u, Textures.size());
}

TEST_F(Obsys, KinematicAndAnimationReferencesGoToTheSpecialTables)
{
    Archive a;
    a.object("GXXKINEM1P0", Mesh()).asSpecial();
    a.object("GXXKINEM1P1", Mesh()).asSpecial();
    a.object("GXXOTHER_P0", Mesh()).asSpecial();
    a.object("GSAFLAG__P0", Mesh()).asSpecial();
    a.object("XWORLD_0000", std::vector<uint8_t>(20))
        .ref("GXXKINEM1P0", 0)
        .ref("GXXKINEM1P1", 4)
        .ref("GXXOTHER_P0", 8)
        .ref("GSAFLAG__P0", 12)
        .ref("GSAFLAG__P0", 16);
    ASSERT_EQ(0, Open(a));
    char* world = (char*)obsys_Load("XWORLD_0000");
    ASSERT_NE(nullptr, world);
    // The key is the six characters from the fourth on. GXXKINEM1P0 and GXXKINEM1P1 both give
    // KINEM1 and share an entry, so three names make two entries.
    ASSERT_EQ(2, obsys_numSpecialFixups);
    EXPECT_EQ(0, memcmp(obsys_specialFixup[0], "KINEM1", 6));
    EXPECT_EQ(0, memcmp(obsys_specialFixup[1], "OTHER_", 6));
    EXPECT_EQ(obsys_specialFixup[0], Ptr(world, 0)) << "the key's address is the model's identity";
    EXPECT_EQ(obsys_specialFixup[0], Ptr(world, 4));
    EXPECT_EQ(obsys_specialFixup[1], Ptr(world, 8));
    // The GSA name is kept whole in a table of its own, and its two references make one entry.
    // Unlike the keyed models, its word gets the address of the loaded object.
    ASSERT_EQ(1, obsys_numSpecialFixups2DAnim);
    EXPECT_STREQ("GSAFLAG__P0", obsys_specialFixup2DAnim[0]);
    EXPECT_EQ(obsys_FindObjectInMemory("GSAFLAG__P0"), Ptr(world, 12));
    EXPECT_NE(nullptr, Ptr(world, 12));
    obsys_Reset();
    EXPECT_EQ(0, obsys_numSpecialFixups);
    EXPECT_EQ(0, obsys_numSpecialFixups2DAnim);
}

TEST_F(Obsys, MeshesAndWorldBlocksAreFixedUpAndTooSmallOnesRefused)
{
    Archive a;
    // An H object has its mesh at a fixed offset rather than at the start. The 8 extra bytes check
    // that the size given to the fix-up runs to the end of the object.
    a.object("HWORLD___H0", std::vector<uint8_t>(OBSYS_WORLD_MESH_OFFSET + OBSYS_MESH_SIZE + 8));
    a.object("HSMALL___H0", std::vector<uint8_t>(OBSYS_WORLD_MESH_OFFSET + OBSYS_MESH_SIZE - 4));
    a.object("GSMALL___P0", std::vector<uint8_t>(OBSYS_MESH_SIZE - 4));
    // A D object of 8 bytes could not hold a mesh; it loads because its kind has no mesh to fix
    // up.
    a.object("DNOFIXUP_00", std::vector<uint8_t>(8));
    ASSERT_EQ(0, Open(a));
    char* world = (char*)obsys_Load("HWORLD___H0");
    ASSERT_NE(nullptr, world);
    ASSERT_EQ(1u, FixedMeshes.size());
    EXPECT_EQ(world + OBSYS_WORLD_MESH_OFFSET, FixedMeshes[0].first);
    EXPECT_EQ(OBSYS_MESH_SIZE + 8, FixedMeshes[0].second);
    char* end = ObjectEnd();
    EXPECT_EQ(nullptr, obsys_Load("HSMALL___H0"));
    EXPECT_EQ(nullptr, obsys_Load("GSMALL___P0"));
    EXPECT_TRUE(Printed(">>> Object GSMALL___P0 is too small to hold a mesh."));
    // The size is refused without leaving the rejected objects' blocks in memory.
    EXPECT_EQ(end, ObjectEnd());
    EXPECT_NE(nullptr, obsys_Load("DNOFIXUP_00"));
    EXPECT_EQ(1u, FixedMeshes.size());
}

// The hooks leave here what they were given, as the package image may be gone by the time the test
// looks at it.
struct PlantCall
{
    unsigned nMagic = 0, nSize = 0;
    int nTexturesLoaded = 0;
};
PlantCall Plant;
int PlantPackage; // its address stands for the parsed package

TEST_F(Obsys, APlantPackageGoesToItsWorldBlockAndItsImageIsDropped)
{
    Archive a;
    a.texture("TLEAF____A0", 1, 1, 5, {3}, {0x123456});
    // Three words and a 12-byte name make the 24 bytes the hook is told about, and put the name at
    // offset 12.
    a.object("FPLANTS__00", Bytes().u32(0x556F).u32(0).u32(1).raw("TLEAF____A0", 12).v);
    a.object("HWORLD___H0", std::vector<uint8_t>(OBSYS_WORLD_MESH_OFFSET + OBSYS_MESH_SIZE))
        .ref("FPLANTS__00", OBSYS_WORLD_PLANT_OFFSET);
    ASSERT_EQ(0, Open(a));

    // Without a plant module the world's plant word stays 0.
    char* world = (char*)obsys_Load("HWORLD___H0");
    ASSERT_NE(nullptr, world);
    EXPECT_EQ(0u, Word(world, OBSYS_WORLD_PLANT_OFFSET));
    // The world's data is the last thing in object memory, so the plant image it references has
    // left no block behind.
    EXPECT_EQ(world + OBSYS_WORLD_MESH_OFFSET + OBSYS_MESH_SIZE, ObjectEnd());

    Obsys_Hooks.pfnLoadPlantPackage = [](const void* data, unsigned size) -> void*
    {
        memcpy(&Plant.nMagic, data, 4);
        Plant.nSize = size;
        return &PlantPackage;
    };
    world = (char*)obsys_LoadAnother("HWORLD___H0");
    ASSERT_NE(nullptr, world);
    EXPECT_EQ(&PlantPackage, Ptr(world, OBSYS_WORLD_PLANT_OFFSET));
    EXPECT_EQ(0x556Fu, Plant.nMagic) << "the data after the kind word";
    EXPECT_EQ(24u, Plant.nSize);
    EXPECT_EQ(world + OBSYS_WORLD_MESH_OFFSET + OBSYS_MESH_SIZE, ObjectEnd()) << "the image was dropped";

    // A plant module that loads its textures leaves blocks after the image, which then stays.
    Obsys_Hooks.pfnLoadPlantPackage = [](const void* data, unsigned) -> void*
    {
        // The buffer is zeroed and one byte longer than the 11 characters copied, which terminates
        // the name.
        char name[12] = {};
        memcpy(name, (const char*)data + 12, 11);
        Plant.nTexturesLoaded += obsys_Load(name) != nullptr;
        // The first word is read after the nested load on purpose: had that load overwritten the
        // image, the value would be wrong.
        memcpy(&Plant.nMagic, data, 4);
        return &PlantPackage;
    };
    Plant = PlantCall{};
    world = (char*)obsys_LoadAnother("HWORLD___H0");
    ASSERT_NE(nullptr, world);
    EXPECT_EQ(1, Plant.nTexturesLoaded);
    EXPECT_EQ(0x556Fu, Plant.nMagic) << "the image survived the nested load";
    EXPECT_EQ(&PlantPackage, Ptr(world, OBSYS_WORLD_PLANT_OFFSET));
    EXPECT_EQ(0x123456u, Textures.back().palette[0]);
    char* end = ObjectEnd();
    // The table holds one colour, so it ends 4 bytes on. Dropping the image beneath it would
    // release this block as well, and the texture still points at it.
    EXPECT_EQ(end, (char*)Textures.back().palette + 4) << "the colour table is the last block";

    EXPECT_EQ(nullptr, obsys_Load("FPLANTS__00")) << "plant packages are reached through their world";
}

TEST_F(Obsys, RawReadsTakeTheDataAfterTheKindWord)
{
    Archive a;
    // The first word is marked as an internal reference holding 8. A normal load would turn it
    // into an address; the raw reads must leave it at 8.
    a.object("SSAMPLE_000", Bytes().u32(8).u32(0x11223344).u32(0x55667788).v).internal(0);
    ASSERT_EQ(0, Open(a));
    EXPECT_EQ(1, obsys_ObjectExists("ssample_000"));
    EXPECT_EQ(0, obsys_ObjectExists("SSAMPLE_001"));
    // The size covers the three data words and leaves out the kind word and the references.
    EXPECT_EQ(12u, obsys_GetObjectSize("SSAMPLE_000"));
    EXPECT_EQ(0u, obsys_GetObjectSize("SMISSING_00"));
    EXPECT_TRUE(Printed(">>> Object SMISSING_00 doesn't exist in R2."));

    unsigned buffer[4] = {};
    EXPECT_EQ(12, obsys_LoadR2ObjectIntoMemory("SSAMPLE_000", buffer, 12));
    EXPECT_EQ(8u, buffer[0]) << "no references are patched";
    EXPECT_EQ(0x55667788u, buffer[2]);
    // One byte too few gives -1 and no partial copy, while a missing object gives 0. A caller that
    // wants the byte count has to treat both as failures.
    EXPECT_EQ(-1, obsys_LoadR2ObjectIntoMemory("SSAMPLE_000", buffer, 11));
    EXPECT_EQ(0, obsys_LoadR2ObjectIntoMemory("SMISSING_00", buffer, 16));

    unsigned sys = sysmem_GetSize();
    unsigned* copy = (unsigned*)obsys_LoadR2ObjectIntoSysmem("SSAMPLE_000");
    ASSERT_NE(nullptr, copy);
    EXPECT_EQ(0x11223344u, copy[1]);
    // System memory is handed out in multiples of a pointer's alignment: the 12 bytes take 16 with
    // 8-byte pointers and 12 with 4-byte ones.
    EXPECT_EQ(sys - (12 + alignof(void*) - 1) / alignof(void*) * alignof(void*), sysmem_GetSize());
    EXPECT_EQ(nullptr, obsys_LoadR2ObjectIntoSysmem("SMISSING_00"));

    unsigned part = 0;
    EXPECT_EQ(0, obsys_LoadR2ObjectIntoSysmemPartial("SSAMPLE_000", &part, 4, 4));
    EXPECT_EQ(0x11223344u, part);
    // A read of no bytes at the very end is still in range, whereas offset 9 with 4 bytes would
    // end at 13 of 12.
    EXPECT_EQ(0, obsys_LoadR2ObjectIntoSysmemPartial("SSAMPLE_000", &part, 12, 0));
    EXPECT_EQ(-1, obsys_LoadR2ObjectIntoSysmemPartial("SSAMPLE_000", &part, 9, 4));
    // In 32 bits, 0xFFFFFFFC + 8 wraps round to 4, which would look like a range inside the
    // object. The bounds check must hold without relying on that sum.
    EXPECT_EQ(-1, obsys_LoadR2ObjectIntoSysmemPartial("SSAMPLE_000", &part, 0xFFFFFFFC, 8));
    EXPECT_EQ(-1, obsys_LoadR2ObjectIntoSysmemPartial("SMISSING_00", &part, 0, 4));

    // A truncated image reads short.
    WriteOptions cut;
    cut.truncateAt = image.placement("SSAMPLE_000").location + 8;
    r2file_Close();
    ASSERT_EQ(0, Open(a, cut));
    // The buffer is large enough this time, so the 0 comes from the short read.
    EXPECT_EQ(0, obsys_LoadR2ObjectIntoMemory("SSAMPLE_000", buffer, 16));
    sys = sysmem_GetSize();
    EXPECT_EQ(nullptr, obsys_LoadR2ObjectIntoSysmem("SSAMPLE_000"));
    EXPECT_EQ(sys, sysmem_GetSize()) << "released again";
    EXPECT_EQ(-1, obsys_LoadR2ObjectIntoSysmemPartial("SSAMPLE_000", &part, 4, 4));
}

// The loader calls InterruptTest during a load, and setting this to 1 makes it break off.
int Interrupt;
int InterruptTest()
{
    return Interrupt;
}

TEST_F(Obsys, TheLoadInterruptJumpsBackToItsCaller)
{
    ASSERT_EQ(0, Open(Graph()));
    // The loader keeps the pointer to the jump buffer between calls, so the buffer has to stay in
    // place for as long as the interrupt is set.
    static jmp_buf env, other;
    EXPECT_EQ(-1, obsys_SetLoadInterrupt(nullptr, &env));
    EXPECT_EQ(-1, obsys_SetLoadInterrupt(InterruptTest, nullptr));
    ASSERT_EQ(0, obsys_SetLoadInterrupt(InterruptTest, &other));
    // The second setting replaces the first and is reported but not refused. No setjmp is done on
    // other, so the jump below depends on env having taken its place.
    EXPECT_EQ(0, obsys_SetLoadInterrupt(InterruptTest, &env));
    EXPECT_TRUE(Printed("Obsys: LoadInterrupt reassignment"));

    Interrupt = 0;
    EXPECT_NE(nullptr, obsys_Load("XLEAF__0000"));
    Interrupt = 1;
    volatile int jumped = 0;
    // setjmp returns 0 the first time and non-zero when the interrupted load jumps back here, so
    // obsys_Load does not return in that case.
    if (setjmp(env) == 0)
        obsys_Load("XTOP___0000");
    else
        jumped = 1;
    EXPECT_EQ(1, jumped);
    // The jump leaves the loader half way, and a partly loaded object must not be found by name
    // afterwards.
    EXPECT_EQ(nullptr, obsys_FindObjectInMemory("XTOP___0000"));

    // Interrupt is still 1, so the next load can finish only because the interrupt has been
    // cleared.
    EXPECT_EQ(0, obsys_ClearLoadInterrupt());
    EXPECT_NE(nullptr, obsys_Load("XTOP___0000"));
    obsys_SetLoadInterrupt(InterruptTest, &env);
    // Interrupt is still 1 here as well. Had the reset left the interrupt in place, the load below
    // would jump back to the setjmp above instead of returning.
    obsys_Reset();
    EXPECT_NE(nullptr, obsys_LoadAnother("XTOP___0000")) << "the reset list clears the interrupt";
}
} // namespace
