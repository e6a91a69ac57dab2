// Fuzz tests of the archive reader, object loader and tagged-record parser with a fixed seed.
//
// Bounded random mutation (fixed seed) of whole archives and of tagged-record streams: the reader, the
// loader and the tagged-record parser meet damaged bytes without harm. Writes outside the object side show
// in a guard block on the system side and in guard bytes around the structures; the sanitizer build
// catches reads and writes outside the arena.
#include "archive_fixture.h"

#include "vornt/base/gametag.h"
#include "vornt/base/sysmem.h"

#include <random>

namespace
{
using r2gen::Archive;
using r2gen::Bytes;
using r2gen::Tagged;

// The fields differ in width and lie close together: nByte and the 7-byte szName fill 8 bytes, so
// aDir follows at offset 16 without padding. The whole record is 96 bytes.
struct Record
{
    float fMass;
    unsigned nFlags;
    unsigned char nByte;
    char szName[7];
    float aDir[3];
    float aXfm[16];
    short nShort;
};

// The byte arrays touch the records directly, so a write just before the first or just past the
// last record changes a guard byte.
struct Guarded
{
    unsigned char abBefore[16];
    Record aRecords[3];
    unsigned char abAfter[16];
};

#define ROW(...) TAG_ROW(Record, __VA_ARGS__)
// Each store width appears beside a field of that width. NAME is the key field, which lets a keyed
// record in the stream pick a structure by its name.
const GameTagTemplateField_t Template[] = {
    ROW("MASS", GAMETAG_TYPE_FLOAT, GAMETAG_STORE_F32, 0, fMass),
    ROW("FLAGS", GAMETAG_TYPE_INT, GAMETAG_STORE_U32, 0, nFlags),
    ROW("BYTE", GAMETAG_TYPE_INT, GAMETAG_STORE_U8, 0, nByte),
    ROW("NAME", GAMETAG_TYPE_STRING, GAMETAG_STORE_U8 | GAMETAG_KEY_FIELD, sizeof(Record::szName), szName),
    ROW("DIR", GAMETAG_TYPE_VEC3, GAMETAG_STORE_F32, 0, aDir),
    ROW("XFM", GAMETAG_TYPE_MAT4, GAMETAG_STORE_F32, 0, aXfm),
    ROW("SHORT", GAMETAG_TYPE_INT, GAMETAG_STORE_S16, 0, nShort),
    {"", 0, 0, 0, 0},
};
#undef ROW

Guarded Target;
unsigned LastColour;

// Steps from record 0 to 1 to 2 and then returns null, so a stream with more records than the
// array gets no fourth one. The argument must point at an element of Target.aRecords.
void* NextRecord(void* current)
{
    Record* r = (Record*)current + 1;
    return r < Target.aRecords + 3 ? r : nullptr;
}

// Covers the parser's different paths: an item ahead of the first record, plain records, a record
// keyed ALPHA, and the tags UNKNOWN and RAW, which have no template row. BYTE carries 300, more
// than its one-byte field can hold.
Tagged Stream()
{
    Tagged t;
    t.f("MASS", 1.0f).record().i("FLAGS", 5).str("NAME", "ALPHA").vec3("DIR", 1, 2, 3);
    t.record().mat4("XFM", std::vector<float>(16, 0.25f)).i("BYTE", 300).str("UNKNOWN", "skipped");
    t.record("ALPHA").i("SHORT", 7).item("RAW", 6, std::vector<uint8_t>(64, 3));
    return t;
}

// Gives the loader a graph rather than single objects: the world refers to a mesh, which refers to
// textures and a lower LOD, and the world also refers to itself at offset 16, so loading must cope
// with a cycle.
Archive Rich()
{
    Archive a;
    a.tagged("DSTREAM__00", Stream());
    a.texture("TPAL_____A0", 4, 4, 5, std::vector<uint8_t>(16, 1), {1, 2, 3});
    a.texture("TPAL2____K0", 2, 2, 5, std::vector<uint8_t>(4, 2), {1, 2, 3});
    // The 10 bytes are two per texel for a 2 by 2 level (8) and a 1 by 1 level (2).
    a.texture("MMIP_____A0", 2, 2, 11, std::vector<uint8_t>(10, 3));
    a.object("GLOD_____H0", std::vector<uint8_t>(OBSYS_MESH_SIZE));
    a.object("GXXKINEM1P0", std::vector<uint8_t>(OBSYS_MESH_SIZE)).asSpecial();
    a.object("GSACARD__P0", std::vector<uint8_t>(OBSYS_MESH_SIZE)).asSpecial();
    a.object("GMESH____P0", Bytes().u32(8).zeros(OBSYS_MESH_SIZE - 4).v)
        .internal(0)
        .ref("TPAL_____A0", 20)
        .ref("MMIP_____A0", 24)
        .ref("GLOD_____H0", OBSYS_LOWER_LOD_OFFSET);
    a.object("FPLANTS__00", Bytes().u32(0x556F).u32(0).u32(0).v);
    a.object("HWORLD___H0", std::vector<uint8_t>(OBSYS_WORLD_MESH_OFFSET + OBSYS_MESH_SIZE))
        .ref("FPLANTS__00", OBSYS_WORLD_PLANT_OFFSET)
        .ref("GMESH____P0", 0)
        .ref("GXXKINEM1P0", 4)
        .ref("GSACARD__P0", 8)
        .ref("TPAL2____K0", 12)
        .ref("HWORLD___H0", 16)
        .internal(20);
    return a;
}

class ArchiveFuzz : public ArchiveTest
{
  protected:
    void SetUp() override
    {
        // The base SetUp clears Obsys_Hooks, so it has to run before the hooks are set.
        ArchiveTest::SetUp();
        Obsys_Hooks.pfnLoadTexture = [](const char*, unsigned, unsigned, int, const void* texels, int,
                                        const unsigned* palette) -> void*
        {
            LastColour = palette ? palette[0] : 0; // the table must be readable
            return (void*)texels;
        };
        Obsys_Hooks.pfnLoadMipmap = [](const char*, unsigned, unsigned, int, const void* texels,
                                       const unsigned*) -> void* { return (void*)texels; };
        Obsys_Hooks.pfnLoadPlantPackage = [](const void* data, unsigned size) -> void*
        {
            return (void*)((const char*)data + size - 4); // the package's last word must lie within it
        };
    }

    // A guard block on the system side, and the guard bytes around the records.
    void Guard()
    {
        // The block comes out of the arena, so this must run again after each gameheap_FreeAll.
        // The pattern member keeps a copy outside the arena to compare with.
        guard = (unsigned char*)sysmem_fAlloc(sizeof pattern);
        memset(pattern, 0x5A, sizeof pattern);
        memcpy(guard, pattern, sizeof pattern);
        memset(&Target, 0xC3, sizeof Target);
    }

    void ExpectGuardsIntact()
    {
        EXPECT_EQ(0, memcmp(guard, pattern, sizeof pattern));
        for (unsigned char b : Target.abBefore)
            EXPECT_EQ(0xC3, b);
        for (unsigned char b : Target.abAfter)
            EXPECT_EQ(0xC3, b);
    }

    unsigned char pattern[4096];
    unsigned char* guard = nullptr;
};

// Changes 1..8 bytes: a random value, a flipped bit, or an extreme word.
void Mutate(std::vector<uint8_t>& bytes, size_t from, std::mt19937& rng)
{
    // Also keeps the modulo below from dividing by zero when there is nothing after from.
    if (bytes.size() <= from)
        return;
    int n = 1 + rng() % 8;
    for (int i = 0; i < n; i++)
    {
        // Picks from the range from to size - 1: with from 4 and 100 bytes, 4 to 99. A position
        // can come up twice, so fewer than n bytes may change.
        size_t at = from + rng() % (bytes.size() - from);
        switch (rng() % 4)
        {
            case 0:
                bytes[at] = (uint8_t)rng();
                break;
            case 1:
                bytes[at] ^= (uint8_t)(1 << (rng() % 8));
                break;
            case 2:
                bytes[at] = 0xFF;
                break;
            default:
                bytes[at] = (uint8_t)(rng() % 3);
                break;
        }
    }
}

TEST_F(ArchiveFuzz, MutatedArchivesOpenAndLoadWithoutHarm)
{
    Archive a = Rich();
    const r2gen::Image pristine = a.build();
    // The standard fixes the sequence of mt19937, and plain modulo is used instead of library
    // distributions, so an iteration number from a failure names the same mutation on another
    // platform.
    std::mt19937 rng(0x52324655);
    const std::string path = root.host("c", "TEST.R2");
    int opened = 0, loaded = 0;
    for (int iteration = 0; iteration < 250; iteration++)
    {
        SCOPED_TRACE(iteration);
        r2gen::Image damaged = pristine;
        // Mostly the images, often the directory, sometimes the header.
        unsigned pick = rng() % 10;
        // One run in ten damages segment 0, three in ten segment 1, and the rest one of the later
        // segments, of which there must be at least one for the modulo.
        size_t segment = pick == 0 ? 0 : pick < 4 ? 1 : 2 + rng() % (damaged.segments.size() - 2);
        Mutate(damaged.segments[segment].bytes, 0, rng);
        damaged.write(path);

        r2file_Close();
        gameheap_FreeAll();
        obsys_ModuleInit();
        // Has to follow the heap reset, which would take the block back, and precede the open, so
        // that the directory read is covered too.
        Guard();
        // A refused open does not end the iteration: the loads and reads below must be harmless
        // without a usable archive as well.
        if (r2file_OpenForRead(kPath) == 0)
            opened++;
        unsigned mark = obsys_StartFrame();
        // The names come from the undamaged image, since the damaged directory may no longer hold
        // them.
        for (const r2gen::Placement& p : pristine.objects)
        {
            loaded += obsys_Load(p.name.c_str()) != nullptr;
            unsigned char raw[64];
            obsys_LoadR2ObjectIntoMemory(p.name.c_str(), raw, sizeof raw);
            obsys_LoadR2ObjectIntoSysmemPartial(p.name.c_str(), raw, 4, 8);
        }
        gametag_ReadGameTagFile("DSTREAM__00", Template, Target.aRecords, NextRecord);
        // Objects grow up from one end of the arena and system memory down from the other, so the
        // two must not have crossed.
        EXPECT_LE((char*)obsys_GetFreeMemPointer(), (char*)sysmem_StartFrame());
        ExpectGuardsIntact();
        obsys_ReleaseFrame(mark);
        obsys_Reset();
    }
    // These floors keep the test from passing with nothing exercised. Ten objects in 250
    // iterations allow 2500 loads, of which more than 500 must succeed.
    EXPECT_GT(opened, 100) << "most mutations leave an archive that opens";
    EXPECT_GT(loaded, 500);
}

TEST_F(ArchiveFuzz, MutatedTaggedStreamsStayInsideTheirStructures)
{
    const std::vector<uint8_t> pristine = Stream().bytes();
    std::mt19937 rng(0x54414753);
    const std::string path = root.host("c", "TEST.R2");
    int complete = 0;
    for (int iteration = 0; iteration < 400; iteration++)
    {
        SCOPED_TRACE(iteration);
        std::vector<uint8_t> stream = pristine;
        Mutate(stream, 4, rng); // the version word stays, so the items are parsed
        // One stream in four gets a new length from 4 to size + 3. The version word is kept, and
        // the stream may also grow by up to three zero bytes.
        if (rng() % 4 == 0)
            stream.resize(rng() % stream.size() + 4);
        Archive a;
        a.object("DSTREAM__00", stream);
        a.build().write(path);
        r2file_Close();
        gameheap_FreeAll();
        obsys_ModuleInit();
        Guard();
        // Only the object's content is damaged, and the archive around it is built afterwards, so
        // the open has to succeed.
        ASSERT_EQ(0, r2file_OpenForRead(kPath));
        // Gives the keyed record a name to match. It must come after Guard, which fills the whole
        // of Target with 0xC3.
        for (int r = 0; r < 3; r++)
            strcpy(Target.aRecords[r].szName, "ALPHA");
        complete +=
            gametag_ReadGameTagFile("DSTREAM__00", Template, Target.aRecords, NextRecord) == GAMETAG_OK &&
            Gametag_nParseEnd == GAMETAG_OK;
        // Reads the same damaged stream with no template and no structure to store into.
        gametag_ReadGameTagFile("DSTREAM__00", nullptr, nullptr, nullptr);
        ExpectGuardsIntact();
    }
    EXPECT_GT(complete, 10);
}
} // namespace
