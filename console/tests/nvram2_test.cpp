// Record database: byte layout, CRC-32, version tolerance, damaged files and safe replacement of a file.
#include "console/nvram2.h"
#include "testsupport/lowtest.h"
#include "testsupport/nvrm_bytes.h"
#include "testsupport/temproot.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace
{
struct Sub1
{
    int n;
    unsigned char b;
};

struct Rnd1
{
    int n;
    float f;
    int bFlag;
    unsigned char c;
    int a[3];
    Sub1 sub;
};

struct TestRec
{
    int n;
    int bFlag;
};

struct VerT
{
    int a, b, c;
};

struct Cnt1
{
    int a[3];
    int tail;
};

struct Dmg1
{
    int x;
    int arr[2];
    unsigned char flag;
};

struct Keep
{
    int n;
};

// Declares the test types once per program; later declarations would be refused anyway.
void declareTypes()
{
    static bool declared = false;
    if (declared)
        return;
    declared = true;
    nvram2_ModuleInit();

    static Rnd1 rnd;
    ASSERT_EQ(1, nvram2_AddType("Rnd1", 2, sizeof rnd, &rnd));
    nvram2_AddInt(&rnd.n, 1);
    nvram2_AddFloat(&rnd.f, 1);
    nvram2_AddBool(&rnd.bFlag, 1);
    nvram2_SetLabel("a flag");
    nvram2_AddByte(&rnd.c, 2);
    nvram2_AddArray(&rnd.a, 1, "_int", 3);
    nvram2_AddSubType(&rnd.sub, 1, "Sub1"); // declared below, before the first write
    static Sub1 sub;
    nvram2_AddType("Sub1", 1, sizeof sub, &sub);
    nvram2_AddInt(&sub.n, 1);
    nvram2_AddByte(&sub.b, 1);

    static TestRec test;
    nvram2_AddType("Test", 1, sizeof test, &test);
    nvram2_AddInt(&test.n, 1);
    nvram2_AddBool(&test.bFlag, 1);

    static VerT ver;
    nvram2_AddType("VerT", 4, sizeof ver, &ver);
    nvram2_AddInt(&ver.a, 1);
    nvram2_AddInt(&ver.b, 1);
    nvram2_AddInt(&ver.c, 4);

    static Cnt1 cnt;
    nvram2_AddType("Cnt1", 1, sizeof cnt, &cnt);
    nvram2_AddArray(&cnt.a, 1, "_int", 3);
    nvram2_AddInt(&cnt.tail, 1);

    static Dmg1 dmg;
    nvram2_AddType("Dmg1", 2, sizeof dmg, &dmg);
    nvram2_AddInt(&dmg.x, 1);
    nvram2_AddArray(&dmg.arr, 1, "_int", 2);
    nvram2_AddByte(&dmg.flag, 1);

    static Keep keep;
    nvram2_AddType("Keep", 1, sizeof keep, &keep);
    nvram2_AddInt(&keep.n, 1);
    nvram2_AddType("Bad1", 1, sizeof keep, &keep);
    nvram2_AddArray(&keep.n, 1, "Nope", 1); // an element type that is never declared
}

class Nvram2 : public LowTest
{
  protected:
    void SetUp() override
    {
        declareTypes();
    }
    TempRoot root;
};

std::string hex(const std::string& s)
{
    std::string out;
    char b[4];
    for (unsigned char c : s)
    {
        snprintf(b, sizeof b, "%02X ", c);
        out += b;
    }
    return out;
}
} // namespace

TEST(Nvram2Crc, StandardCrc32)
{
    const char* check = "123456789";
    EXPECT_EQ(0xCBF43926u, nvram2_CrcData(check, 9));
    EXPECT_EQ(0x2144DF1Cu, nvram2_CrcData("\0\0\0\0", 4));
    EXPECT_EQ(0u, nvram2_CrcData(nullptr, 4));
    EXPECT_EQ(0xFFFFFFFFu, nvram2_CrcDataPartial(nullptr, 4, 0xFFFFFFFFu));
    // Partial runs from the initial value, Final over the last piece: the CRC of the whole.
    for (unsigned split = 0; split <= 9; split++)
    {
        unsigned crc = nvram2_CrcDataPartial(check, split, 0xFFFFFFFFu);
        EXPECT_EQ(0xCBF43926u, nvram2_CrcDataFinal(check + split, 9 - split, crc)) << split;
    }
}

TEST_F(Nvram2, WritesTheDocumentedBytesAndReadsThemBack)
{
    // A record with an int and a bool, as laid out in the file format.
    TestRec test = {0x11223344, 1};
    ASSERT_EQ(1, nvram2_WriteFile("test.nvr", "Test", &test));
    const unsigned char golden[] = {0x4E, 0x56, 0x52, 0x4D, 0x15, 0x00, 0x00, 0x00, 0xEE, 0x42,
                                    0x3C, 0x40, 0x02, 0x00, 0x00, 0x00, 0x54, 0x65, 0x73, 0x74,
                                    0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x08, 0x00,
                                    0x00, 0x00, 0x44, 0x33, 0x22, 0x11, 0x01};
    EXPECT_EQ(hex(std::string((const char*)golden, sizeof golden)), hex(root.read("d", "test.nvr")));

    // Every field kind: int, float, bool, byte, an array of plain values and a sub-type.
    Rnd1 rnd = {0x11223344, 1.5f, 1, 0xAB, {7, -1, 0x01020304}, {0x55667788, 0x99}};
    ASSERT_EQ(1, nvram2_WriteFile("rnd.nvr", "Rnd1", &rnd));
    NvrmBytes data;
    data.array("Rnd1", 2, 1, sizeof(Rnd1)).u32(0x11223344).u32(0x3FC00000).u8(1).u8(0xAB);
    data.array("_int", 1, 3, 4).u32(7).u32(0xFFFFFFFF).u32(0x01020304);
    data.array("Sub1", 1, 1, sizeof(Sub1)).u32(0x55667788).u8(0x99);
    EXPECT_EQ(hex(nvrmFile(data.str())), hex(root.read("d", "rnd.nvr")));

    // A bool takes one byte and reads back into the first byte of its value only.
    Rnd1 out;
    memset(&out, 0, sizeof out);
    out.bFlag = (int)0xAABBCC00;
    ASSERT_EQ(1, nvram2_ReadFile("RND.NVR", "Rnd1", &out));
    EXPECT_EQ(rnd.n, out.n);
    EXPECT_EQ(rnd.f, out.f);
    EXPECT_EQ((int)0xAABBCC01, out.bFlag);
    EXPECT_EQ(rnd.c, out.c);
    EXPECT_EQ(0, memcmp(rnd.a, out.a, sizeof rnd.a));
    EXPECT_EQ(rnd.sub.n, out.sub.n);
    EXPECT_EQ(rnd.sub.b, out.sub.b);
}

TEST_F(Nvram2, AnotherVersionOfATypeKeepsTheDefaultsOfFieldsItLacks)
{
    struct Case
    {
        const char* what;
        std::string data;
        int ok;
        VerT expect;
    } cases[] = {
        {"version 3 lacks c", NvrmBytes().array("VerT", 3, 1, 8).u32(10).u32(20).str(), 1, {10, 20, 3}},
        {"version 4 has c",
         NvrmBytes().array("VerT", 4, 1, 12).u32(10).u32(20).u32(30).str(),
         1,
         {10, 20, 30}},
        // A later program's version: the fields whose range holds it are read, as from an older one.
        {"version 5 is newer",
         NvrmBytes().array("VerT", 5, 1, 12).u32(10).u32(20).u32(30).str(),
         1,
         {10, 20, 30}},
        {"version 5 with a field this program does not know",
         NvrmBytes().array("VerT", 5, 1, 16).u32(10).u32(20).u32(30).u32(40).str(),
         0,
         {1, 2, 3}},
        // The stored element size is the writer's memory layout: ignored, every field is read as declared.
        {"version 4 of another size",
         NvrmBytes().array("VerT", 4, 1, 8).u32(10).u32(20).u32(30).str(),
         1,
         {10, 20, 30}},
        {"version 3 of another size",
         NvrmBytes().array("VerT", 3, 1, 99).u32(10).u32(20).str(),
         1,
         {10, 20, 3}},
    };
    for (const Case& c : cases)
    {
        root.write("d", "ver.nvr", nvrmFile(c.data));
        VerT out = {1, 2, 3};
        EXPECT_EQ(c.ok, nvram2_ReadFile("ver.nvr", "VerT", &out)) << c.what;
        EXPECT_EQ(c.expect.a, out.a) << c.what;
        EXPECT_EQ(c.expect.b, out.b) << c.what;
        EXPECT_EQ(c.expect.c, out.c) << c.what;
    }
}

TEST_F(Nvram2, ArrayCountsThatDifferFromTheDeclaration)
{
    // More stored elements than declared: the surplus is passed over and the field after it still reads.
    NvrmBytes longer;
    longer.array("Cnt1", 1, 1, sizeof(Cnt1))
        .array("_int", 1, 5, 4)
        .u32(1)
        .u32(2)
        .u32(3)
        .u32(4)
        .u32(5)
        .u32(99);
    root.write("d", "cnt.nvr", nvrmFile(longer.str()));
    Cnt1 out = {{-1, -1, -1}, -1};
    ASSERT_EQ(1, nvram2_ReadFile("cnt.nvr", "Cnt1", &out));
    EXPECT_EQ(1, out.a[0]);
    EXPECT_EQ(3, out.a[2]);
    EXPECT_EQ(99, out.tail);

    // Fewer: the rest keep their values.
    NvrmBytes shorter;
    shorter.array("Cnt1", 1, 1, sizeof(Cnt1)).array("_int", 1, 2, 4).u32(1).u32(2).u32(98);
    root.write("d", "cnt.nvr", nvrmFile(shorter.str()));
    Cnt1 out2 = {{-1, -1, -1}, -1};
    ASSERT_EQ(1, nvram2_ReadFile("cnt.nvr", "Cnt1", &out2));
    EXPECT_EQ(2, out2.a[1]);
    EXPECT_EQ(-1, out2.a[2]);
    EXPECT_EQ(98, out2.tail);
}

TEST_F(Nvram2, ADuplicateTypeIsRefusedWithItsFields)
{
    static int first[2] = {5, 6};
    static int second[2];
    ASSERT_EQ(1, nvram2_AddType("Dupl", 1, sizeof(int), &first[0]));
    ASSERT_EQ(1, nvram2_AddInt(&first[0], 1));
    EXPECT_EQ(0, nvram2_AddType("Duplicate", 1, sizeof second, &second)); // same first four characters
    EXPECT_EQ(0, nvram2_AddInt(&second[0], 1));
    EXPECT_EQ(0, nvram2_AddInt(&second[1], 1));
    ASSERT_EQ(1, nvram2_WriteFile("dup.nvr", "Dupl", first));
    EXPECT_EQ(nvrmFile(NvrmBytes().array("Dupl", 1, 1, 4).u32(5).str()), root.read("d", "dup.nvr"));
}

TEST_F(Nvram2, ADamagedFileIsRefusedAndLeavesTheDestinationUntouched)
{
    Dmg1 good = {0x01020304, {11, 12}, 0x7F};
    ASSERT_EQ(1, nvram2_WriteFile("dmg.nvr", "Dmg1", &good));
    const std::string file = root.read("d", "dmg.nvr");
    // Data part: type header at 16, x at 32, nested header at 36, elements at 52, flag at 60.
    ASSERT_EQ(16u + 45u, file.size());
    auto setU32 = [](size_t at, uint32_t v, bool fixCrc)
    {
        return [=](std::string& f)
        {
            f.replace(at, 4, NvrmBytes().u32(v).str());
            if (fixCrc)
                nvrmFixCrc(f);
        };
    };
    // A later version of the record or of its nested array, with the same fields, is no damage.
    for (size_t at : {20u, 40u})
    {
        std::string later = file;
        setU32(at, at == 20 ? 3 : 2, true)(later);
        root.write("d", "dmg.nvr", later);
        Dmg1 out = {};
        EXPECT_EQ(1, nvram2_ReadFile("dmg.nvr", "Dmg1", &out)) << at;
        EXPECT_TRUE(out.x == good.x && out.arr[0] == good.arr[0] && out.arr[1] == good.arr[1] &&
                    out.flag == good.flag)
            << at;
    }
    struct Case
    {
        const char* what;
        std::function<void(std::string&)> damage;
    } cases[] = {
        {"magic", [](std::string& f) { f[0] = 'X'; }},
        {"length beyond the file", setU32(4, 46, false)},
        {"length far beyond the file", setU32(4, 0xFFFFFFF0u, false)},
        {"length zero", setU32(4, 0, false)},
        {"length short of the record",
         [&](std::string& f) { f = nvrmFile(file.substr(16, 44)) + file.back(); }},
        {"crc", [](std::string& f) { f[9] ^= 1; }},
        {"file version 1", setU32(12, 1, false)},
        {"file version 3", setU32(12, 3, false)},
        {"a data byte", [](std::string& f) { f[33] ^= 0x40; }},
        {"type name", [](std::string& f) { f[16] = 'X', nvrmFixCrc(f); }},
        {"type version with no fields", setU32(20, 0, true)},
        {"record count 0", setU32(24, 0, true)},
        {"record count 2", setU32(24, 2, true)},
        {"record count huge", setU32(24, 0xFFFFFFFFu, true)},
        {"nested type name", [](std::string& f) { f.replace(36, 4, "_flt"), nvrmFixCrc(f); }},
        {"nested count past the data", setU32(44, 3, true)},
        {"nested count leaving data over", setU32(44, 1, true)},
        {"nested count huge", setU32(44, 0xFFFFFFFFu, true)},
        {"nested count huge of empty elements",
         [&](std::string& f) { setU32(40, 0, false)(f), setU32(44, ~0u, true)(f); }},
        {"empty file", [](std::string& f) { f.clear(); }},
        {"cut inside the header", [](std::string& f) { f.resize(10); }},
        {"cut inside the data", [](std::string& f) { f.resize(f.size() - 1); }},
    };
    for (const Case& c : cases)
    {
        std::string damaged = file;
        c.damage(damaged);
        root.write("d", "dmg.nvr", damaged);
        Dmg1 out;
        memset(&out, 0xA5, sizeof out);
        Dmg1 before = out;
        EXPECT_EQ(0, nvram2_ReadFile("dmg.nvr", "Dmg1", &out)) << c.what;
        EXPECT_EQ(0, memcmp(&before, &out, sizeof out)) << c.what;
    }

    // Every cut is refused, and no single changed byte makes the reader stray outside the data (the
    // sanitizer build checks the reads): the header's bytes are refused, the record's may read as values.
    for (size_t n = 0; n < file.size(); n++)
    {
        root.write("d", "dmg.nvr", file.substr(0, n));
        Dmg1 out;
        EXPECT_EQ(0, nvram2_ReadFile("dmg.nvr", "Dmg1", &out)) << "cut at " << n;
        std::string flipped = file;
        flipped[n] ^= 0x5A;
        if (n >= 16)
            nvrmFixCrc(flipped);
        root.write("d", "dmg.nvr", flipped);
        int ok = nvram2_ReadFile("dmg.nvr", "Dmg1", &out);
        if (n < 16)
        {
            EXPECT_EQ(0, ok) << "flip at " << n;
        }
    }
}

// Another element size stored for the record or a nested array (another build's memory layout) changes
// nothing: the fields are read as the type declares them.
TEST_F(Nvram2, TheStoredElementSizeIsIgnoredWhenReading)
{
    Dmg1 good = {0x01020304, {11, 12}, 0x7F};
    ASSERT_EQ(1, nvram2_WriteFile("dmg.nvr", "Dmg1", &good));
    const std::string file = root.read("d", "dmg.nvr");
    for (size_t at : {28u, 48u}) // the record's element size, the nested array's
        for (uint32_t size : {0u, 1u, 8u, (uint32_t)sizeof(Dmg1) + 4, 0xFFFFFFFFu})
        {
            std::string other = file;
            other.replace(at, 4, NvrmBytes().u32(size).str());
            nvrmFixCrc(other);
            root.write("d", "dmg.nvr", other);
            Dmg1 out = {};
            EXPECT_EQ(1, nvram2_ReadFile("dmg.nvr", "Dmg1", &out)) << at << " " << size;
            EXPECT_EQ(good.x, out.x) << at << " " << size;
            EXPECT_EQ(good.arr[1], out.arr[1]) << at << " " << size;
            EXPECT_EQ(good.flag, out.flag) << at << " " << size;
        }
}

TEST_F(Nvram2, AFailedWriteLeavesTheOldFile)
{
    Keep keep = {1};
    ASSERT_EQ(1, nvram2_WriteFile("Keep1.nvr", "Keep", &keep));
    const std::string old = root.read("d", "Keep1.nvr");
    keep.n = 2;
    EXPECT_EQ(0, nvram2_WriteFile("Keep1.nvr", "Bad1", &keep)); // cannot be serialised
    EXPECT_EQ(0, nvram2_WriteFile("Keep1.nvr", "Zzzz", &keep)); // no such type
    mkdir(root.host("d", "Keep1.nvr.tmp").c_str(), 0777);       // the new file cannot be created
    EXPECT_EQ(0, nvram2_WriteFile("Keep1.nvr", "Keep", &keep));
    rmdir(root.host("d", "Keep1.nvr.tmp").c_str());
    EXPECT_EQ(old, root.read("d", "Keep1.nvr"));

    // A file is replaced whatever the case of its name, and nothing is left beside it.
    root.write("d", "KEEP2.NVR", "junk");
    ASSERT_EQ(1, nvram2_WriteFile("Keep2.nvr", "Keep", &keep));
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(root.path() + "/d"))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ((std::vector<std::string>{"KEEP2.NVR", "Keep1.nvr"}), names);
    EXPECT_EQ(nvrmFile(NvrmBytes().array("Keep", 1, 1, 4).u32(2).str()), root.read("d", "KEEP2.NVR"));
}

TEST_F(Nvram2, TwoCopies)
{
    Keep keep = {7};
    EXPECT_EQ(2, nvram2_WriteCopies("k1.nvr", "k2.nvr", "Keep", &keep));
    Keep out = {0};
    EXPECT_EQ(1, nvram2_ReadCopies("k1.nvr", "k2.nvr", "Keep", &out));
    root.write("d", "k1.nvr", "bad");
    out.n = 0;
    EXPECT_EQ(2, nvram2_ReadCopies("k1.nvr", "k2.nvr", "Keep", &out));
    EXPECT_EQ(7, out.n);
    root.write("d", "k2.nvr", "bad");
    out.n = 0;
    EXPECT_EQ(0, nvram2_ReadCopies("k1.nvr", "k2.nvr", "Keep", &out));
    EXPECT_EQ(0, out.n);
}
