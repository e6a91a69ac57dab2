// Tests of the tagged-record reader.
//
// Tagged records: every value type and storage format, records by callback and by key, load failures and
// streams that break off part-way.
#include "archive_fixture.h"

#include "vornt/base/gametag.h"

#include <cstddef>

namespace
{
using r2gen::Archive;
using r2gen::Bytes;
using r2gen::Tagged;

// The structure the tests read records into, with a field for each mix of value type and storage
// format they try. A template row ties a tag in the stream to one of these fields, and the reader
// narrows or copies the value into it. The tests fill the structures with a pattern first, so a
// field that was not written can be told from one that was.
struct Tuning
{
    float fMass;
    unsigned nFlags;
    unsigned short nSmall;
    unsigned char nByte;
    // Sits right behind nByte, so a store wider than one byte would show up here.
    unsigned char nGuard;
    int nSigned;
    short nShort;
    signed char nTiny;
    // Room for eight characters and the terminator: "12345678" just fits and "123456789" is
    // refused.
    char szName[9];
    float aPos[2];
    float aDir[3];
    float aRot[9];
    float aXfm[16];
    unsigned char aLow[3];
};

#define ROW(...) TAG_ROW(Tuning, __VA_ARGS__)
// Only the string row gives a size, the room in its field. BADSTORE has a storage format outside
// the known range and points at nFlags, so a value stored through it by mistake would overwrite a
// field the fault test checks.
const GameTagTemplateField_t TuningTemplate[] = {
    ROW("MASS", GAMETAG_TYPE_FLOAT, GAMETAG_STORE_F32, 0, fMass),
    ROW("FLAGS", GAMETAG_TYPE_INT, GAMETAG_STORE_U32, 0, nFlags),
    ROW("SMALL", GAMETAG_TYPE_INT, GAMETAG_STORE_U16, 0, nSmall),
    ROW("BYTE", GAMETAG_TYPE_INT, GAMETAG_STORE_U8, 0, nByte),
    ROW("SIGNED", GAMETAG_TYPE_INT, GAMETAG_STORE_S32, 0, nSigned),
    ROW("SHORT", GAMETAG_TYPE_INT, GAMETAG_STORE_S16, 0, nShort),
    ROW("TINY", GAMETAG_TYPE_INT, GAMETAG_STORE_S8, 0, nTiny),
    ROW("NAME", GAMETAG_TYPE_STRING, GAMETAG_STORE_U8, sizeof(Tuning::szName), szName),
    ROW("POS", GAMETAG_TYPE_VEC2, GAMETAG_STORE_F32, 0, aPos),
    ROW("DIR", GAMETAG_TYPE_VEC3, GAMETAG_STORE_F32, 0, aDir),
    ROW("ROT", GAMETAG_TYPE_MAT3, GAMETAG_STORE_F32, 0, aRot),
    ROW("XFM", GAMETAG_TYPE_MAT4, GAMETAG_STORE_F32, 0, aXfm),
    ROW("LOW", GAMETAG_TYPE_VEC3, GAMETAG_STORE_U8, 0, aLow),
    ROW("BADSTORE", GAMETAG_TYPE_INT, 7, 0, nFlags),
    {"", 0, 0, 0, 0},
};

// The structures are static because NextItem is passed as a plain function pointer and has no
// fixture object to reach them through.
class Gametag : public ArchiveTest
{
  protected:
    void SetUp() override
    {
        ArchiveTest::SetUp();
        memset(items, 0xEE, sizeof items);
    }

    // Packs the records into an archive of one object, reads it into items[0] onwards and returns
    // the reader's code. That code tells of load and template failures; a fault inside the stream
    // shows in Gametag_nParseEnd instead.
    int Read(const Tagged& t, GameTagNextStructCallBack next = nullptr,
             const GameTagTemplateField_t* templ = TuningTemplate)
    {
        Archive a;
        a.tagged("DTUNING_P00", t);
        // A test may call Read several times, so the archive of the call before is closed first.
        r2file_Close();
        EXPECT_EQ(0, Open(a));
        char* end = ObjectEnd();
        int rc = gametag_ReadGameTagFile("DTUNING_P00", templ, &items[0], next);
        EXPECT_EQ(end, ObjectEnd()) << "the object is dropped again";
        return rc;
    }

    static void* NextItem(void* current)
    {
        // Steps to the next structure and returns null after the third, which tells the reader
        // there are no more.
        Tuning* t = (Tuning*)current + 1;
        return t < items + 3 ? t : nullptr;
    }

    static Tuning items[3];
};
Tuning Gametag::items[3];

TEST_F(Gametag, EveryTypeAndStorageFormatFillsItsField)
{
    // Multiples of 0.5 are exact in a float, so the last elements can be compared for equality: 8
    // * 0.5 = 4 and 15 * 0.5 = 7.5.
    std::vector<float> rot(9), xfm(16);
    for (int i = 0; i < 9; i++)
        rot[i] = 0.5f * i;
    for (int i = 0; i < 16; i++)
        xfm[i] = 0.5f * i;
    Tagged t;
    // MASS comes before the first record start. That start does not move on to another structure,
    // so MASS and FLAGS both land in items[0] and the count is 1.
    t.f("MASS", 28000.5f).record().i("FLAGS", 0x80000001).i("SMALL", 0x12345678).i("BYTE", 0x1234);
    // The stream holds 32-bit integers and the row decides how much is kept: 0x17F in a signed
    // byte leaves 0x7F.
    t.i("SIGNED", (uint32_t)-5).i("SHORT", (uint32_t)-2).i("TINY", 0x17F).str("NAME", "12345678");
    t.vec2("POS", 1.5f, -2.5f).vec3("DIR", 0.2f, 0.001f, 0.2f).mat3("ROT", rot).mat4("XFM", xfm);
    // Each component is narrowed by itself: 0x101 becomes 1 and 0x2FF becomes 0xFF.
    t.item("LOW", GAMETAG_TYPE_VEC3, Bytes().u32(0x101).u32(0x2FF).u32(3).v);
    ASSERT_EQ(GAMETAG_OK, Read(t));
    const Tuning& s = items[0];
    EXPECT_EQ(28000.5f, s.fMass) << "fields before the first record go to the first structure";
    EXPECT_EQ(0x80000001u, s.nFlags);
    EXPECT_EQ(0x5678, s.nSmall);
    EXPECT_EQ(0x34, s.nByte) << "the low 8 bits";
    EXPECT_EQ(0xEE, s.nGuard) << "nothing past the stored byte";
    EXPECT_EQ(-5, s.nSigned);
    EXPECT_EQ(-2, s.nShort);
    EXPECT_EQ(0x7F, s.nTiny);
    EXPECT_STREQ("12345678", s.szName);
    EXPECT_EQ(1.5f, s.aPos[0]);
    EXPECT_EQ(-2.5f, s.aPos[1]);
    EXPECT_EQ(0.2f, s.aDir[0]);
    EXPECT_EQ(0.001f, s.aDir[1]);
    EXPECT_EQ(0.2f, s.aDir[2]);
    EXPECT_EQ(4.0f, s.aRot[8]);
    EXPECT_EQ(7.5f, s.aXfm[15]);
    EXPECT_EQ(1, s.aLow[0]) << "three words stored as three bytes";
    EXPECT_EQ(0xFF, s.aLow[1]);
    EXPECT_EQ(3, s.aLow[2]);
    EXPECT_EQ(1, Gametag_nStructCount);
    EXPECT_EQ(0xEE, items[1].nByte);
}

TEST_F(Gametag, UnknownTagsAreSkippedAndAStreamCanBeWalkedWithoutATemplate)
{
    Tagged t;
    // An unknown item still has to be stepped over by its exact length. FLAGS after the text and
    // the second record after the 64 bytes would be misread if either skip were wrong.
    t.record()
        .str("UNKNOWN_TEXT", "whatever")
        .i("FLAGS", 3)
        .item("UNKNOWN_MAT", 6, std::vector<uint8_t>(64, 1));
    t.record().f("MASS", 2.0f);
    EXPECT_EQ(GAMETAG_OK, Read(t, NextItem));
    EXPECT_EQ(3u, items[0].nFlags);
    EXPECT_EQ(2.0f, items[1].fMass);
    EXPECT_EQ(2, Gametag_nStructCount);

    memset(items, 0xEE, sizeof items);
    // With no template nothing is stored, so the second record needs no structure and is counted
    // although there is no callback.
    EXPECT_EQ(GAMETAG_OK, Read(t, nullptr, nullptr));
    EXPECT_EQ(0xEEEEEEEEu, items[0].nFlags) << "only walked";
    EXPECT_EQ(2, Gametag_nStructCount);
}

TEST_F(Gametag, NoKeyRecordsTakeTheCallbacksStructuresInTurn)
{
    Tagged t;
    // The first record uses the structure passed in; the callback is needed only from the second
    // on.
    for (int i = 0; i < 3; i++)
        t.record().i("FLAGS", 10 + i);
    EXPECT_EQ(GAMETAG_OK, Read(t, NextItem));
    EXPECT_EQ(10u, items[0].nFlags);
    EXPECT_EQ(11u, items[1].nFlags);
    EXPECT_EQ(12u, items[2].nFlags);

    // Without a callback the first record is stored and the second has no structure.
    memset(items, 0xEE, sizeof items);
    EXPECT_EQ(GAMETAG_OK, Read(t));
    // Running out of structures ends the walk but does not fail the read, so the return value
    // alone does not show that records were left over.
    EXPECT_EQ(GAMETAG_NO_STRUCT, Gametag_nParseEnd);
    EXPECT_EQ(10u, items[0].nFlags);
    EXPECT_EQ(0xEEEEEEEEu, items[1].nFlags);
    // The record that found no structure is counted, and the third is not reached.
    EXPECT_EQ(2, Gametag_nStructCount);

    // A fourth record finds the callback's structures used up.
    t.record().i("FLAGS", 13);
    EXPECT_EQ(GAMETAG_OK, Read(t, NextItem));
    EXPECT_EQ(GAMETAG_NO_STRUCT, Gametag_nParseEnd);
    EXPECT_EQ(12u, items[2].nFlags);
}

TEST_F(Gametag, KeyedRecordsFindTheStructureHoldingTheirKey)
{
    // The key flag is combined with the storage format. It marks NAME as the field to compare with
    // the key in a record start.
    const GameTagTemplateField_t keyed[] = {
        ROW("NAME", GAMETAG_TYPE_STRING, GAMETAG_STORE_U8 | GAMETAG_KEY_FIELD, sizeof(Tuning::szName),
            szName),
        ROW("FLAGS", GAMETAG_TYPE_INT, GAMETAG_STORE_U32, 0, nFlags),
        {"", 0, 0, 0, 0},
    };
    Tagged t;
    // The records come in another order than the structures. ALPHA is found after GAMMA, so the
    // search starts again from the first structure for each record.
    t.record("GAMMA").i("FLAGS", 3).record("ALPHA").i("FLAGS", 1);
    const char* keys[] = {"ALPHA", "BETA", "GAMMA"};
    // The keys must be in the structures before the read, since a record is matched against what
    // is already there.
    auto fill = [&]
    {
        memset(items, 0xEE, sizeof items);
        for (int i = 0; i < 3; i++)
            strcpy(items[i].szName, keys[i]);
    };
    fill();
    Archive a;
    a.tagged("DKEYED__000", t);
    a.tagged("DUNKNOWNKEY", Tagged().record("DELTA").i("FLAGS", 4));
    ASSERT_EQ(0, Open(a));
    EXPECT_EQ(GAMETAG_OK, gametag_ReadGameTagFile("DKEYED__000", keyed, items, NextItem));
    EXPECT_EQ(1u, items[0].nFlags);
    EXPECT_EQ(0xEEEEEEEEu, items[1].nFlags);
    EXPECT_EQ(3u, items[2].nFlags);
    EXPECT_EQ(GAMETAG_OK, Gametag_nParseEnd);
    EXPECT_EQ(GAMETAG_OK, gametag_ReadGameTagFile("DUNKNOWNKEY", keyed, items, NextItem));
    // DELTA is held by none of the three structures; the read ends there but still returns
    // GAMETAG_OK.
    EXPECT_EQ(GAMETAG_NO_STRUCT, Gametag_nParseEnd);
    // This template has a NAME row too, but without the key flag, so the reader has nothing to
    // match GAMMA against.
    EXPECT_EQ(GAMETAG_OK, gametag_ReadGameTagFile("DKEYED__000", TuningTemplate, items, NextItem));
    EXPECT_EQ(GAMETAG_NO_STRUCT, Gametag_nParseEnd) << "a key needs a key field";
    fill();
    // The first record asks for GAMMA while items[0] holds ALPHA, and without a callback the
    // reader cannot move on.
    EXPECT_EQ(GAMETAG_OK, gametag_ReadGameTagFile("DKEYED__000", keyed, items, nullptr));
    EXPECT_EQ(GAMETAG_NO_STRUCT, Gametag_nParseEnd)
        << "without a callback only the first structure is looked at";
}

TEST_F(Gametag, LoadFailuresReturnTheirCodesAndReleaseTheObject)
{
    // Object names are exactly 11 characters: this one has 10 and D_TOOLONG___ has 12.
    EXPECT_EQ(GAMETAG_BAD_NAME, gametag_ReadGameTagFile("D_TOOSHORT", TuningTemplate, items, nullptr))
        << "no archive is needed to refuse the name";
    Archive a;
    a.tagged("DVERSION2__", Tagged().version(2).record());
    a.tagged("DCUT_____00", Tagged().record().i("FLAGS", 1));
    // An object of another kind: its name is well formed and present, but it does not load as
    // tagged data.
    a.texture("TTEXTURE_A0", 1, 1, 3, {1});
    // With no content there is no version to accept, so this gives the same code as a wrong
    // version.
    a.object("DEMPTY___00");
    r2gen::WriteOptions o;
    // The directory still lists the object, so the failure comes from loading it and not from
    // finding it.
    o.entries["DCUT_____00"].location = 0x10000000; // beyond the end of the file
    ASSERT_EQ(0, Open(a, o));
    char* end = ObjectEnd();
    EXPECT_EQ(GAMETAG_BAD_NAME, gametag_ReadGameTagFile("D_TOOLONG___", TuningTemplate, items, nullptr));
    EXPECT_EQ(GAMETAG_NOT_IN_ARCHIVE, gametag_ReadGameTagFile("DMISSING___", TuningTemplate, items, nullptr));
    EXPECT_EQ(GAMETAG_LOAD_FAILED, gametag_ReadGameTagFile("DCUT_____00", TuningTemplate, items, nullptr));
    EXPECT_EQ(GAMETAG_LOAD_FAILED, gametag_ReadGameTagFile("TTEXTURE_A0", TuningTemplate, items, nullptr));
    EXPECT_EQ(GAMETAG_BAD_VERSION, gametag_ReadGameTagFile("DVERSION2__", TuningTemplate, items, nullptr));
    EXPECT_EQ(GAMETAG_BAD_VERSION, gametag_ReadGameTagFile("DEMPTY___00", TuningTemplate, items, nullptr));
    // One check after all the failures: whatever any of them had loaded has been dropped again.
    EXPECT_EQ(end, ObjectEnd());
    EXPECT_EQ(0xEEEEEEEEu, items[0].nFlags);
}

// The read still succeeds: the structures keep what was stored before the fault.
TEST_F(Gametag, AStreamBrokenPartWayReportsTheFaultAndKeepsWhatWasStored)
{
    struct Case
    {
        const char* what;
        Tagged tail; // follows a record that sets FLAGS to 7
        // Expected in Gametag_nParseEnd; the read itself returns GAMETAG_OK in every case.
        int code;
    } cases[] = {
        {"type byte above 6", Tagged().item("MASS", 7, Bytes().u32(0).v), GAMETAG_BAD_TYPE},
        {"type differs from the row", Tagged().f("FLAGS", 1.0f), GAMETAG_TYPE_MISMATCH},
        {"storage format above 6", Tagged().i("BADSTORE", 1), GAMETAG_NOT_STORED},
        {"record start of type 1", Tagged().item("BEGIN_RECORD", 1, Bytes().str("NO_KEY").v),
         GAMETAG_BAD_RECORD_TYPE},
        {"string longer than its field", Tagged().str("NAME", "123456789"), GAMETAG_STRING_TOO_LONG},
        {"value cut by the end", Tagged().item("MASS", 1, {1, 2}), GAMETAG_PAST_END},
        {"string cut by the end", Tagged().item("NAME", 0, {'a', 'b'}), GAMETAG_PAST_END},
        {"more items counted than present", Tagged().i("SMALL", 1).count(9), GAMETAG_PAST_END},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        memset(items, 0xEE, sizeof items);
        std::vector<uint8_t> tail = c.tail.bytes();
        uint32_t count;
        // A stream starts with 8 bytes, the item count in the second four. It is read from the
        // tail because one case sets a false count.
        memcpy(&count, &tail[4], 4);
        // The 2 stands for the record start and FLAGS. The tail that claims 9 items makes 11 in
        // all with three present, so the reader runs past the end.
        std::vector<uint8_t> stream = Tagged().record().i("FLAGS", 7).count(2 + count).bytes();
        // Leaves out the tail's own 8 leading bytes, which would otherwise be read as an item.
        stream.insert(stream.end(), tail.begin() + 8, tail.end());
        Archive a;
        a.object("DTUNING_P00", stream);
        r2file_Close();
        ASSERT_EQ(0, Open(a));
        EXPECT_EQ(GAMETAG_OK, gametag_ReadGameTagFile("DTUNING_P00", TuningTemplate, items, nullptr));
        EXPECT_EQ(c.code, Gametag_nParseEnd);
        EXPECT_EQ(7u, items[0].nFlags) << "fields before the fault stay stored";
        // Neither end of the name is touched, so a string that is too long or cut off is not
        // stored in part.
        EXPECT_EQ(0xEE, (unsigned char)items[0].szName[0]);
        EXPECT_EQ(0xEE, (unsigned char)items[0].szName[8]);
    }
}
// A string row with no room is a fault of the template, not of the data: it is told on standard error with
// the tag, and the read stores nothing, even when the stream has no such string.
TEST_F(Gametag, AStringRowWithNoRoomIsRefusedWithItsTagBeforeAnythingIsRead)
{
    // FLAGS is a sound row ahead of the bad one, and the stream holds FLAGS alone. It still stays
    // unwritten, which shows that the whole template is checked before any value is stored.
    const GameTagTemplateField_t noRoom[] = {
        ROW("FLAGS", GAMETAG_TYPE_INT, GAMETAG_STORE_U32, 0, nFlags),
        ROW("NAME", GAMETAG_TYPE_STRING, GAMETAG_STORE_U8, 0, szName),
        {"", 0, 0, 0, 0},
    };
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(GAMETAG_BAD_TEMPLATE, Read(Tagged().i("FLAGS", 7), nullptr, noRoom));
    EXPECT_EQ(0xEEEEEEEEu, items[0].nFlags);
    std::string told = ::testing::internal::GetCapturedStderr();
    // The message has to name both the object being read and the row at fault.
    EXPECT_NE(std::string::npos, told.find("DTUNING_P00")) << told;
    EXPECT_NE(std::string::npos, told.find("\"NAME\"")) << told;
    // The full template passes although BADSTORE has an unknown storage format; that is reported
    // only when a stream holds the tag.
    EXPECT_EQ(GAMETAG_OK, gametag_CheckTemplate(TuningTemplate, "the test template"));
}
} // namespace

#undef ROW
