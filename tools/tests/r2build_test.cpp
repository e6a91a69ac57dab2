// Tests of the archive builder's descriptions, generators and refusals.
//
// Archive builder: the description syntax, number words, what each generator writes, and the faults it
// refuses with their line.
#include "tools/r2build.h"

#include "tools/fontgen.h"
#include "tools/skygen.h"
#include "tools/worldgen.h"

#include "testsupport/temproot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace
{
using r2gen::Archive;
using r2gen::DescError;
using r2gen::Entry;

// The font the demo archive's game font is drawn from (Debian's fonts-dejavu-extra).
const char* const kBuildFace = "/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed-Bold.ttf";

// The archive a description's text makes.
Archive Build(const std::string& text, const std::string& dir = ".")
{
    // The parser stamps lines with the name test.r2d, so the faults expected further down begin
    // with "test.r2d:" and a line number. dir is where include files and the field files of base=
    // are looked up.
    Archive a;
    // Side files are collected apart from the archive and dropped on return. The font test has to
    // look at one, so it calls BuildEntries itself instead of going through this helper.
    r2gen::SideFiles files;
    r2gen::BuildEntries(r2gen::ParseDescription(text, "test.r2d", dir), a, files);
    return a;
}

// The message of the fault a description's text makes ("" when it makes none).
std::string Fault(const std::string& text, const std::string& dir = ".")
{
    // Parsing and building both run inside the try, so a fault from either stage comes back as
    // text. DescError alone is caught: another exception leaves the helper and fails the calling
    // test.
    try
    {
        Build(text, dir);
    }
    catch (const DescError& e)
    {
        return e.what();
    }
    // No expected message can be found in the empty string, so the refusal table fails on a text
    // that is wrongly let through.
    return "";
}

// Copies an object's bytes out by name. A name the archive lacks gives an empty vector, so a
// comparison with real expected bytes fails in the ordinary way instead of crashing on a null
// pointer.
std::vector<uint8_t> Data(Archive& a, const std::string& name)
{
    r2gen::Object* o = a.find(name);
    return o ? o->data : std::vector<uint8_t>{};
}

// Checks how lines are grouped and split. An unindented line opens an entry, an indented one joins
// the entry above it, and an include line is replaced by the entries of the file it names.
TEST(R2build, EntriesAreHeadLinesWithTheirIndentedBodies)
{
    TempRoot root;
    // The included file holds a head and an indented line, so the test also shows that an entry
    // from another file arrives with its body.
    root.write("c", "more.r2d", "tagged D_MORE_DATA   # from the included file\n    record\n");
    std::vector<Entry> e = r2gen::ParseDescription("# a comment line\n"
                                                   "\n"
                                                   "samplebank DG_SOUND100 rate=11025   # trailing comment\n"
                                                   "    0x10 tone hz=440 ms=5 desc=\"two words # kept\"\n"
                                                   "\tnext line\n"
                                                   "include more.r2d\n",
                                                   "top.r2d", root.path() + "/c");
    // One entry comes from this text and one from the include. The assertion stops the test before
    // e[1] is indexed.
    ASSERT_EQ(2u, e.size());
    EXPECT_EQ("samplebank", e[0].kind());
    EXPECT_EQ("DG_SOUND100", e[0].name());
    EXPECT_EQ((std::vector<std::string>{"samplebank", "DG_SOUND100", "rate=11025"}), e[0].head.words);
    EXPECT_EQ("top.r2d:3", e[0].head.where);
    // Four blanks and a tab both mark a body line.
    ASSERT_EQ(2u, e[0].body.size());
    // Quotes may open in the middle of a word. They are taken off, and the blanks and the #
    // between them stay part of the word, while the unquoted # after rate=11025 began a comment.
    EXPECT_EQ((std::vector<std::string>{"0x10", "tone", "hz=440", "ms=5", "desc=two words # kept"}),
              e[0].body[0].words);
    EXPECT_EQ("top.r2d:5", e[0].body[1].where);
    EXPECT_EQ("D_MORE_DATA", e[1].name());
    // Positions inside an included file carry that file's path, joined to the directory, and count
    // from 1 again. A fault there then points at the file that has to be edited.
    EXPECT_EQ(root.path() + "/c/more.r2d:1", e[1].head.where);
    EXPECT_EQ(1u, e[1].body.size());
}

// Whole numbers are accepted from -2^31 to 2^32 - 1 and come back as their 32-bit pattern: -1 is
// 0xFFFFFFFF and -2147483648 is 0x80000000. The words one step beyond either end throw instead of
// wrapping.
TEST(R2build, NumberWords)
{
    struct Case
    {
        // Two spellings are easy to get wrong: "010" is ten, because a leading zero does not mean
        // octal, and "0x" is refused for having no digit after the prefix.
        const char* word;
        bool ok;
        // Compared for accepted words alone; refused rows leave it at 0.
        uint32_t value;
    };
    // clang-format off
    const Case cases[] = {
        {"0x6E67FF6F", true, 0x6E67FF6Fu}, {"010", true, 10}, {"-1", true, 0xFFFFFFFFu},
        {"4294967295", true, 0xFFFFFFFFu}, {"-2147483648", true, 0x80000000u},
        {"4294967296", false, 0}, {"-2147483649", false, 0}, {"", false, 0}, {"1.5", false, 0},
        {"12x", false, 0}, {"0x", false, 0},
    };
    // clang-format on
    for (const Case& c : cases)
    {
        if (c.ok)
            EXPECT_EQ(c.value, r2gen::ParseInteger(c.word, "here")) << c.word;
        else
            EXPECT_THROW(r2gen::ParseInteger(c.word, "here"), DescError) << c.word;
    }
    // Real numbers may have an exponent. nan and inf, which strtod would take, are refused, and so
    // is a comma in place of the decimal point.
    EXPECT_DOUBLE_EQ(-0.4, r2gen::ParseNumber("-0.4", "here"));
    EXPECT_DOUBLE_EQ(1000, r2gen::ParseNumber("1e3", "here"));
    for (const char* bad : {"nan", "inf", "", "1,5"})
        EXPECT_THROW(r2gen::ParseNumber(bad, "here"), DescError) << bad;
}

// The text is compared byte for byte with the same records made through r2gen::Tagged, so the
// order and type of the items matter as much as their values.
TEST(R2build, ATaggedEntryWritesItsRecordsAndItems)
{
    Archive a = Build("tagged D_TEST_DATA\n"
                      "    record\n"
                      "    VOLUME   int    255\n"
                      "    NAME     string \"Two Words\"\n"
                      "    RADIUS   float  -0.5\n"
                      "    record   KEYED\n"
                      "    FLAGS    int    0x100\n"
                      "    AT       vec3   1 2 3\n"
                      "    SIZE     vec2   4 5\n"
                      "    ROT      mat3   1 0 0 0 1 0 0 0 1\n");
    // A bare record line opens an unnamed record and "record KEYED" opens a second one under that
    // name. Item lines go into the record opened last.
    r2gen::Tagged t;
    t.record().i("VOLUME", 255).str("NAME", "Two Words").f("RADIUS", -0.5f);
    t.record("KEYED").i("FLAGS", 0x100).vec3("AT", 1, 2, 3).vec2("SIZE", 4, 5);
    // No record is opened here, so ROT joins KEYED after SIZE, as it does in the text.
    t.mat3("ROT", {1, 0, 0, 0, 1, 0, 0, 0, 1});
    EXPECT_EQ(t.bytes(), Data(a, "D_TEST_DATA"));
}

// Profile lines carry their values by position. The figures differ from slot to slot, so a value
// stored in the wrong place changes the bytes and shows up.
TEST(R2build, ASoundProfileEntryWritesTheProfileKeys)
{
    Archive a = Build("soundprofile D_SOUNDSYS3\n"
                      "    volumes    255 1 2 3 4 5 6 7\n"
                      "    floors     200 11 12 13 14 15 16 17\n"
                      "    microphone 800 0.25 -0.4\n"
                      "    flags      0x100\n");
    r2gen::SoundProfileEntry p;
    p.mainVolume = 255;
    // The volumes line is the main volume followed by categories 0-6, and the floors line fills
    // categories 7-14. At c = 6, for instance, category 6 gets 7 and category 14 gets 17.
    for (int c = 0; c < 7; c++)
    {
        p.categoryVolume[c] = 1 + c;
        p.categoryVolume[8 + c] = 11 + c;
    }
    // The first value of the floors line has its own place ahead of the seven set in the loop,
    // which is why the loop starts its second half at 8.
    p.categoryVolume[7] = 200;
    // The microphone line's three values go to midRadius, fwdBias and rearBias, in that order.
    p.midRadius = 800;
    p.fwdBias = 0.25f;
    p.rearBias = -0.4f;
    p.flags = 0x100;
    EXPECT_EQ(r2gen::SoundProfile(p).bytes(), Data(a, "D_SOUNDSYS3"));
}

// The byte count a sample object begins with.
uint32_t ByteCount(const std::vector<uint8_t>& object)
{
    uint32_t bytes = 0;
    // Copied with memcpy because a byte vector promises no type to read a 32-bit word through. The
    // object must hold at least 4 bytes; both callers assert its size first.
    memcpy(&bytes, object.data(), 4);
    return bytes;
}

// A bank does three things that are checked here: it makes one object for each sound, lists the
// sounds under its own name, and reuses a sound that an earlier bank has already made.
TEST(R2build, ASampleBankWritesEachSampleAndListsIt)
{
    // The rate on the head line holds for sounds that give none, so the tone runs at 11025 while
    // the engine keeps its own 22050. A sound's id becomes its object name as S, eight hex digits
    // and two underscores.
    Archive a = Build("samplebank DG_SOUND100 rate=11025\n"
                      "    0x6E67FF6F tone hz=441 ms=100 amp=1 desc=coin\n"
                      "    0x2A engine hz=50 ms=30 loop rate=22050\n"
                      "samplebank DG_SOUND200\n"
                      "    0x2A engine hz=50 ms=30 loop rate=22050\n");
    // The tone: 1102.5 samples round to 1103, after the byte count the sound objects carry.
    std::vector<uint8_t> coin = Data(a, "S6E67FF6F__");
    // 4 + 2 * 1103 is 2210 bytes. Asserted, because the count and the samples are read from the
    // vector below.
    ASSERT_EQ(4u + 2 * 1103, coin.size());
    EXPECT_EQ(2u * 1103, ByteCount(coin));
    int16_t peak = 0;
    // Samples are 16-bit, low byte first, and start after the 4-byte count. The cast gives the
    // joined bytes their sign back, without which negative samples would look like the loudest
    // ones.
    for (size_t i = 4; i + 1 < coin.size(); i += 2)
        peak = std::max(peak, (int16_t)(coin[i] | coin[i + 1] << 8));
    EXPECT_GT(peak, 32000) << "full amplitude";

    // The engine: whole firing beats of two 441-sample cycles, 882 samples at least 30 ms.
    std::vector<uint8_t> engine = Data(a, "S0000002A__");
    // 30 ms at 22050 Hz would be 661.5 samples, which would end a loop in the middle of a beat.
    // The length therefore goes up to the next multiple of 882, here a single beat of 40 ms.
    ASSERT_EQ(4u + 2 * 882, engine.size());
    // The engine line has no desc=, so it is listed under its synthesizer's word. The sizes are
    // those of the samples without the leading byte count, and the looped engine carries a 4 where
    // the coin has 0.
    std::vector<r2gen::SampleEntry> list = {
        {"C:\\SOUNDS\\S6E67FF6F__.RAW", "coin", 0x6E67FF6F, 2 * 1103, 11025, 0, 0},
        {"C:\\SOUNDS\\S0000002A__.RAW", "engine", 0x2A, 2 * 882, 22050, 4, 0},
    };
    EXPECT_EQ(r2gen::SampleList(list).bytes(), Data(a, "DG_SOUND100"));
    // The second bank lists the same sound without a second object.
    EXPECT_EQ(r2gen::SampleList({list[1]}).bytes(), Data(a, "DG_SOUND200"));
    // Laying the archive out must succeed as well, although two banks name the same sample.
    EXPECT_NO_THROW(a.build());
}

// One entry gives two results from two drawings of the same face: the texture goes into the
// archive, and the accent image into the side files under the name given by accents=.
TEST(R2build, AFontEntryWritesTheFontTextureAndItsAccentImageBeside)
{
    Archive a;
    r2gen::SideFiles files;
    r2gen::BuildEntries(
        r2gen::ParseDescription(std::string("font TGWFONTAI40 face=") + kBuildFace + " accents=NEWFONT.RAW\n",
                                "test.r2d", "."),
        a, files);
    // Size and baseline are left at FontStyle's defaults because the entry sets neither, so the
    // test also ties the entry's defaults to the style's.
    r2gen::FontStyle style;
    style.face = kBuildFace;
    EXPECT_EQ(r2gen::TextureData(256, 256, 0xC, r2gen::FontTexelBytes(r2gen::DrawFontTexels(style, false))),
              Data(a, "TGWFONTAI40"));
    // The accent image has to be the sole side file; this is settled before it is looked up by
    // name.
    ASSERT_EQ(1u, files.size());
    EXPECT_EQ(r2gen::FontAccentFile(r2gen::DrawFontTexels(style, true)), files["NEWFONT.RAW"]);
}

// A sample entry names its object outright instead of deriving the name from an id, and has its
// whole sound on the head line. The bytes are laid out as a bank's samples are.
TEST(R2build, ASampleEntryWritesOneNamedSampleObject)
{
    Archive a = Build("sample SW_SELECT-- tone hz=441 ms=100 amp=1 loop\n"
                      "sample SLOWRATE001 tone hz=441 ms=100 rate=11025\n");
    // 44100 Hz unless said: 4,410 samples after their byte count, a loop without fades.
    std::vector<uint8_t> music = Data(a, "SW_SELECT--");
    // 44100 samples a second for 0.1 s make 4410, so no rounding is involved here.
    ASSERT_EQ(4u + 2 * 4410, music.size());
    EXPECT_EQ(2u * 4410, ByteCount(music));
    // Sample 4409 is the last one, in bytes 8822 and 8823; joining them with | is nonzero when
    // either is. A fade would bring this sample to silence and be heard as a gap each time the
    // loop came round.
    EXPECT_NE(0, music[4 + 2 * 4409] | music[5 + 2 * 4409]) << "no fade at the end of a loop";
    // At 11025 Hz the same 100 ms are 1102.5 samples, rounded up to 1103 as in a bank.
    EXPECT_EQ(4u + 2 * 1103, Data(a, "SLOWRATE001").size());
    EXPECT_EQ(2u, a.build().objects.size()) << "no list beside them";
}

// The base file decides which fields the record has and in what order; the truck's lines replace
// values and add nothing.
TEST(R2build, ATruckTuningRecordHoldsEveryBaseFieldWithTheTrucksOwnValues)
{
    TempRoot root;
    root.write("c", "base.fields",
               "# the shared values\nMASS 33000\nSTABALIZER 0.2 0.001 0.2\n\nTOP_SPEED_MPH 385\n");
    // The truck gives its two fields in the opposite order from the base and leaves MASS out, so
    // both the ordering and the filling in from the base are put to the test.
    Archive a = Build("truckphys DVPTESTERP0 base=base.fields\n"
                      "    TOP_SPEED_MPH 400\n"
                      "    STABALIZER 0.1 0 0.3\n",
                      root.path() + "/c");
    r2gen::Tagged t;
    // MASS is the base's 33000; the other two are the truck's. A field of one number becomes a
    // float item and one of three a vec3.
    t.record().f("MASS", 33000).vec3("STABALIZER", 0.1f, 0, 0.3f).f("TOP_SPEED_MPH", 400);
    EXPECT_EQ(t.bytes(), Data(a, "DVPTESTERP0"));
}

// The object is two tables, first the wheels and then their suspension keys, spelled out here
// field by field because the layout itself is what is being checked.
TEST(R2build, TruckAnimationDataHoldsTheWheelsAndTheirSuspensionKeys)
{
    // Wheel 3 comes first in the text, yet the tables are expected in the order 0 to 3: wheels are
    // placed by their number, not by their line.
    Archive a = Build("truckanim XTATESTERP0\n"
                      "    wheel 3 -5 -3 -7 radius=2.75 width=2.4 up=1 down=1.75\n"
                      "    wheel 0 -5 -3 8.5 radius=2.5 width=2 up=1.25 down=1.5\n"
                      "    wheel 1 5 -3 8.5 radius=2.5 width=2 up=1.25 down=1.5\n"
                      "    wheel 2 5 -3 -7 radius=2.75 width=2.4 up=1 down=1.75\n");
    r2gen::Bytes b;
    const float pos[4][3] = {{-5, -3, 8.5f}, {5, -3, 8.5f}, {5, -3, -7}, {-5, -3, -7}};
    // Half the width is stored, with a sign that follows the wheel's side: negative where x is
    // negative. Wheel 3, at x = -5 with width 2.4, gets -1.2, and wheel 2, at x = 5, gets 1.2.
    const float radius[4] = {2.5f, 2.5f, 2.75f, 2.75f}, half[4] = {-1.0f, 1.0f, 1.2f, -1.2f};
    const double up[4] = {1.25, 1.25, 1, 1}, down[4] = {1.5, 1.5, 1.75, 1.75};
    // The wheel table opens with the number of its rows.
    b.u32(4);
    for (int n = 0; n < 4; n++)
        b.u16(100 * n)
            .u16(32)
            .u32(0)
            .f32(pos[n][0])
            .f32(pos[n][1])
            .f32(pos[n][2])
            .f32(radius[n])
            .f32(half[n])
            .f32(0);
    // The second table opens with the same number of rows, one block of two keys for each wheel.
    b.u32(4);
    for (int n = 0; n < 4; n++)
    {
        // 100 * n is the figure the wheel's row in the first table began with, so the two tables
        // refer to the same wheel: wheel 3 is 300 in both.
        b.u32(2).u32(0).u32(100 * n).u32(0).u32(0);
        // The key over 0-99 spreads the upward travel across 99 steps: for wheel 0 that is 1.25 /
        // 99, about 0.0126 a step.
        b.u16(0).u16(99).f32(0).f32(0).f32(0).f32(0).f32((float)(up[n] / 99)).f32(0);
        // The key over 100-199 does the same for the downward travel, with the sign turned: for
        // wheel 0, -1.5 / 99, about -0.0152 a step.
        b.u16(100).u16(199).f32(0).f32(0).f32(0).f32(0).f32((float)(-down[n] / 99)).f32(0);
    }
    EXPECT_EQ(b.v, Data(a, "XTATESTERP0"));
}

// The entry's parameters are set by hand on a worldgen::World, and both routes must give the same
// bytes. This checks the wiring from parameter to field, not the shape of the world.
TEST(R2build, AWorldEntryWritesTheGeneratedBlockWithTheSceneryItAsks)
{
    Archive a = Build("world HTRACK___00 sectors=6 radius=150 width=30 fence=2 light=1 crate=3 fog=4\n");
    worldgen::World w;
    w.sectors = 6;
    w.radius = 150;
    w.width = 30;
    w.fenceSectors = 2;
    w.lightSector = 1;
    w.crateSector = 3;
    w.fogEdge = 4;
    // The generator writes several objects, so it gets an archive of its own from which each can
    // be fetched by name.
    Archive expected;
    worldgen::Write(expected, "HTRACK___00", w);
    for (const char* name :
         {"HTRACK___00", worldgen::kFenceTexture, worldgen::kCrateMesh, worldgen::kCrateTexture})
    {
        // Asserted first because Data gives an empty vector for a missing object, and two missing
        // ones would compare equal.
        ASSERT_NE(nullptr, a.find(name)) << name;
        EXPECT_EQ(Data(expected, name), Data(a, name)) << name;
    }
    // With no crate= the crate's mesh must be absent, not merely unused.
    Archive bare = Build("world HTRACK___00\n");
    EXPECT_EQ(nullptr, bare.find(worldgen::kCrateMesh)) << "scenery only where asked";
}

// First compares the entry with a dome written directly, then checks the geometry itself, since
// two equal copies could both be facing the wrong way.
TEST(R2build, ASkyDomeEntryWritesTheInwardDomeAndItsShadingTexture)
{
    Archive a = Build("skydome G_TESTDOMP0 texture=T_TESTDOMA0 radius=500 rings=4 segments=8 lowest=120\n");
    skygen::Dome d;
    d.texture = "T_TESTDOMA0", d.radius = 500, d.rings = 4, d.segments = 8, d.lowest = 120;
    Archive expected;
    skygen::WriteDome(expected, "G_TESTDOMP0", d);
    EXPECT_EQ(Data(expected, "G_TESTDOMP0"), Data(a, "G_TESTDOMP0"));
    EXPECT_EQ(Data(expected, "T_TESTDOMA0"), Data(a, "T_TESTDOMA0"));

    // Every triangle faces the dome's centre, and the rings reach from the zenith to 120 degrees down.
    meshgen::Mesh m = skygen::DomeMesh(d);
    ASSERT_EQ(1u, m.groups.size());
    // The ring at the zenith has 8 single triangles and the three rings below it 16 each: 8 + 48 =
    // 56.
    EXPECT_EQ(8u * (2 * 4 - 1), m.groups[0].tris.size()) << "one triangle a segment at the zenith, two below";
    // 1 is the zenith's height as a share of the radius, the highest a corner can be, so lower
    // corners replace it.
    float lowest = 1;
    for (const meshgen::Triangle& t : m.groups[0].tris)
    {
        meshgen::V3 p[3];
        // The comma keeps both steps in the loop body, so each corner is copied and then tried as
        // the lowest.
        for (int k = 0; k < 3; k++)
            p[k] = t.c[(size_t)k].p, lowest = std::min(lowest, p[k].y / d.radius);
        // u and v are two edges from the first corner; their cross product n is the triangle's
        // normal as its winding gives it.
        meshgen::V3 u = {p[1].x - p[0].x, p[1].y - p[0].y, p[1].z - p[0].z};
        meshgen::V3 v = {p[2].x - p[0].x, p[2].y - p[0].y, p[2].z - p[0].z};
        meshgen::V3 n = {u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
        // The sum of the corners is three times the triangle's middle as seen from the dome's
        // centre at the origin. Its dot product with n is negative when the normal points back at
        // the centre; the factor 3 does not change the sign.
        float outward = n.x * (p[0].x + p[1].x + p[2].x) + n.y * (p[0].y + p[1].y + p[2].y) +
                        n.z * (p[0].z + p[1].z + p[2].z);
        // The comparison is strict, so a triangle without area, whose product is 0, fails as well.
        EXPECT_LT(outward, 0.0f);
    }
    // The cosine of 120 degrees is -0.5, so the lowest ring lies half a radius below the centre.
    // The tolerance leaves room for float rounding.
    EXPECT_NEAR(std::cos(120.0 * 3.14159265 / 180), lowest, 1e-4);
    // The shading runs from the zenith's grey to the horizon's white, the last row at the horizon.
    std::vector<uint8_t> shade = skygen::ShadeTexels();
    // Texels take two bytes, so a row starts at 2 * row * width. The low four bits of its first
    // texel are one colour channel, enough to judge a grey by.
    auto grey = [&](uint32_t row) { return shade[2 * row * skygen::kShadeWidth] & 0xF; };
    EXPECT_EQ(11, grey(0));
    EXPECT_EQ(15, grey(skygen::kShadeHeight - 1));
}

// Pictures are judged by a few telling texels and counts rather than by all their bytes, so the
// drawing can be refined without breaking the test as long as these properties hold.
TEST(R2build, SkyTextureEntriesDrawTheSunsFlaresAndTilingClouds)
{
    Archive a = Build("skytexture TMFSUN1_A20 picture=sun colour=1,0.5,0\n"
                      "skytexture T_FFLR2_A20 picture=ring size=32\n"
                      "skytexture M_XCLOUDF20 picture=clouds size=64 seed=3\n");
    // A 9-word header, then ARGB 4444 texels.
    auto texel = [&](const std::string& name, uint32_t side, uint32_t x, uint32_t y)
    {
        const std::vector<uint8_t> d = Data(a, name);
        // The side length is read back from the header, so a picture of the wrong size is reported
        // before its texels are trusted as evidence.
        EXPECT_EQ(side, d[16] | d[17] << 8);
        // 36 bytes of header, then rows of two-byte texels. Texel (32, 32) of a 64-wide picture is
        // at 36 + 2 * (32 * 64 + 32) = 4196.
        size_t at = 36 + 2 * ((size_t)y * side + x);
        return (uint32_t)(d[at] | d[at + 1] << 8);
    };
    // The sun: opaque and tinted at its centre, clear in its corners.
    EXPECT_EQ(0xFF80u, texel("TMFSUN1_A20", 64, 32, 32));
    EXPECT_EQ(0u, texel("TMFSUN1_A20", 64, 0, 0) >> 12);
    // The ring: clear at its centre, seen on its circle.
    EXPECT_EQ(0u, texel("T_FFLR2_A20", 32, 16, 16) >> 12);
    // Row 29 is 13 texels from the centre of the 32-texel picture, where the circle runs. More
    // than 5 of 15 is enough to be seen and leaves the exact strength open.
    EXPECT_GT(texel("T_FFLR2_A20", 32, 16, 29) >> 12, 5u);
    // The clouds: a full mip chain whose largest level tiles: the last column follows on to the first.
    const std::vector<uint8_t> clouds = Data(a, "M_XCLOUDF20");
    // The seven levels hold 5461 texels, which makes 10922 bytes and, with the header, 10958.
    EXPECT_EQ(36u + 2 * (64 * 64 + 32 * 32 + 16 * 16 + 8 * 8 + 4 * 4 + 2 * 2 + 1), clouds.size());
    int seam = 0, inside = 0, clear = 0, cloud = 0;
    for (uint32_t y = 0; y < 64; y++)
    {
        auto alpha = [&](uint32_t x) { return (int)(texel("M_XCLOUDF20", 64, x, y) >> 12); };
        // When the picture repeats, column 0 follows column 63, so this is the step in alpha
        // across the join; the largest over the rows is kept.
        seam = std::max(seam, std::abs(alpha(63) - alpha(0)));
        for (uint32_t x = 0; x < 64; x++)
        {
            // Column 63 has no right-hand neighbour inside the picture; its step is the seam
            // measured above.
            if (x < 63)
                inside = std::max(inside, std::abs(alpha(x + 1) - alpha(x)));
            // The comparisons add 1 when they hold. Alpha 0 counts as clear and 12 or more of 15
            // as dense; what lies between counts for neither.
            clear += alpha(x) == 0, cloud += alpha(x) >= 12;
        }
    }
    // Measured against the steepest step inside the picture, the join needs no fixed threshold.
    EXPECT_LE(seam, inside) << "no seam where the picture meets its next copy";
    EXPECT_GT(clear, 200) << "clear sky between the puffs";
    EXPECT_GT(cloud, 200) << "dense puffs";
}

// Runs each bad description through Fault and looks for the expected message, position included
// wherever the position is known in advance.
TEST(R2build, FaultsAreRefusedWithTheirLine)
{
    TempRoot root;
    // A file that includes itself would recurse without end; the limit on nesting turns that into
    // a fault.
    root.write("c", "self.r2d", "include self.r2d\n");
    root.write("c", "base.fields", "MASS 33000\nSTABALIZER 0.2 0.001 0.2\n");
    root.write("c", "twice.fields", "MASS 33000\nMASS 30000\n");
    // One description and a part of the message it must cause. A part is enough, so messages that
    // begin with the temporary directory's path can be matched from the file name or the wording
    // on.
    struct Case
    {
        std::string text;
        std::string fault;
    };
    // The head lines of each kind; the faults stand in the lines after them.
    const std::string tag = "tagged D_GAME_DATA\n", profile = "soundprofile D_SOUNDSYS0\n";
    const std::string bank = "samplebank DG_SOUND100\n", tone = "    0x10 tone hz=440 ms=10";
    // Also left open at the end, for the size, baseline and accents cases.
    const std::string font = std::string("font TGWFONTAI40 face=") + kBuildFace;
    const std::string phys = "truckphys DVPTESTERP0 base=base.fields\n", anim = "truckanim XTATESTERP0\n";
    // Complete with its line break, so it can be doubled to give wheel 0 twice, or used once to
    // leave wheels 1-3 missing.
    const std::string wheel = "    wheel 0 -5 -3 8 radius=2.5 width=2 up=1 down=1\n";
    // clang-format off
    const std::vector<Case> cases = {
        {"    record\n",                     "test.r2d:1: an indented line before any entry"},
        {"tagged\n",                         "test.r2d:1: an entry needs a kind and a name"},
        {"\n\nmesh GBOX_______P0\n",         "test.r2d:3: unknown kind mesh"},
        {"tagged D_GAME_DATA colour=red\n",  "test.r2d:1: unknown parameter colour=red"},
        {tag + "    A int 12x\n",            "test.r2d:2: not a 32-bit whole number: \"12x\""},
        {tag + "    A vec3 1 2\n",           "test.r2d:2: types are"},
        {tag + "    A\n",                    "test.r2d:2: an item is TAG TYPE VALUE..."},
        {tag + "    A string \"open\n",      "test.r2d:2: a quote is not closed"},
        {tag + "    " + std::string(52, 'T') + " int 1\n", "test.r2d:2: tag too long"},
        {tag + tag,                          "test.r2d:2: object added twice: D_GAME_DATA"},
        {profile + "    volumes 1 2 3 4 5 6 7 8\n    microphone 800 0 0\n",
                                             "test.r2d:1: a sound profile needs its floors line"},
        {profile + "    volumes 1 2 3 4 5 6 7 256\n", "test.r2d:2: volumes are 0-255"},
        {profile + "    volumes 1 2 3\n",    "test.r2d:2: volumes takes 8 value(s)"},
        {profile + "    microphone 0 0 0\n", "test.r2d:2: the microphone radius must be above 0"},
        {profile + "    flags 1\n    flags 2\n", "test.r2d:3: flags given twice"},
        {bank + "    0x10 chime ms=10\n",    "test.r2d:2: sounds are tone, sweep, notes, noise or engine"},
        {bank + tone + " hx=3\n",            "test.r2d:2: unknown parameter hx=3"},
        {bank + tone + " looped\n",          "test.r2d:2: unknown word looped"},
        {bank + "    0x10 tone ms=10\n",     "test.r2d:2: needs hz=..."},
        {bank + "    0x10 tone hz=12000 ms=10\n", "test.r2d:2: hz must lie between 0 and half"},
        {bank + "    0x10 tone hz=440 ms=0\n", "test.r2d:2: ms must be above 0"},
        {bank + tone + " amp=1.5\n",         "test.r2d:2: amp is above 0 and at most 1"},
        {bank + tone + " desc=" + std::string(40, 'd') + "\n", "desc at most 39 characters"},
        {bank + "    0 tone hz=440 ms=10\n", "test.r2d:2: sample ids are not 0 and appear once"},
        {bank + tone + "\n" + tone + "\n",   "test.r2d:3: sample ids are not 0"},
        {bank + tone + "\nsamplebank DG_SOUND200\n    0x10 tone hz=441 ms=10\n",
                                             "test.r2d:4: sample S00000010__ is already made"},
        {font + " size=80\n",                "test.r2d:1: size is 8-64 pixels"},
        {font + " baseline=42\n",            "test.r2d:1: size is 8-64 pixels and baseline a row 1-41"},
        {font + " accents=../NEWFONT.RAW\n", "test.r2d:1: accents names a file beside the archive"},
        {font + "\n    size 30\n",           "test.r2d:2: a font entry has no body"},
        {"font TGWFONTAI40 face=/none.ttf\n", "test.r2d:1: cannot read the font /none.ttf"},
        {"sample XW_SELECT-- tone hz=440 ms=10\n", "test.r2d:1: a sample object's name begins with S"},
        {"sample SW_SELECT--\n",             "test.r2d:1: a sound names its synthesizer"},
        {"sample SW_SELECT-- tone hz=440 ms=10 desc=x\n", "test.r2d:1: unknown parameter desc=x"},
        {"sample SW_SELECT-- tone hz=440 ms=10\n    0x10\n", "test.r2d:2: a sample has no body lines"},
        {"sample SW_SELECT-- tone hz=440 ms=10\nsample SW_SELECT-- tone hz=440 ms=10\n",
                                             "test.r2d:2: object SW_SELECT-- is already made"},
        {"world GTRACK___00\n",             "test.r2d:1: a world block's name begins with H"},
        {"world HTRACK___00 sectors=2\n",   "test.r2d:1: a world has 3-256 sectors"},
        {"world HTRACK___00 crate=8\n",     "test.r2d:1: crate is a sector 0-7"},
        {"world HTRACK___00 radius=30\n",   "test.r2d:1: width is above 0 and radius above width"},
        {"world HTRACK___00\n    fence 2\n", "test.r2d:2: a world has no body lines"},
        {"skydome T_DOME___P0 texture=T_DOME___A0\n", "test.r2d:1: a sky dome's name begins with G"},
        {"block XPPART__0 size=1,1,1\n", "test.r2d:1: a block's name begins with G"},
        {"block GPPART__0 size=1,1\n", "test.r2d:1: size is X,Y,Z and colour R,G,B"},
        {"block GPPART__0 size=1,0,1\n", "test.r2d:1: each size is above 0 and at most 100 feet"},
        {"block GPPART__0 size=1,1,1 colour=2,0,0\n", "test.r2d:1: each colour is 0-1"},
        {"skydome G_DOME___P0\n",          "test.r2d:1: needs texture=..."},
        {"skydome G_DOME___P0 texture=M_DOME___A0\n", "test.r2d:1: texture names a T texture"},
        {"skydome G_DOME___P0 texture=T_DOME___A0 rings=0\n", "test.r2d:1: radius is above 0, rings 1-32"},
        {"skydome G_DOME___P0 texture=T_DOME___A0 lowest=180\n", "lowest 0-180 degrees"},
        {"skydome G_DOME___P0 texture=T_DOME___A0\n    ring 1\n", "test.r2d:2: a sky dome has no body lines"},
        {"skytexture G_FSUN1_A20 picture=sun\n", "test.r2d:1: a sky texture's name begins with T or M"},
        {"skytexture T_FSUN1_A20 picture=moon\n", "test.r2d:1: picture is sun, glow, ring, spot or clouds"},
        {"skytexture T_FSUN1_A20 picture=sun size=48\n", "test.r2d:1: size is a power of two 8-256"},
        {"skytexture T_FSUN1_A20 picture=sun colour=1,2,0\n", "test.r2d:1: colour is three values 0-1"},
        {"skytexture T_FSUN1_A20 picture=sun colour=1,1\n", "test.r2d:1: colour is three values 0-1"},
        {"skytexture T_FSUN1_A20 picture=sun\n    x\n", "test.r2d:2: a sky texture has no body lines"},
        {"include self.r2d\n",               "includes nest too deep"},
        {"include none.r2d\n",               "test.r2d:1: cannot read"},
        {"truckphys DVPTESTERP0\n",          "test.r2d:1: needs base=..."},
        {"truckphys DVPTESTERP0 base=no.fields\n", "test.r2d:1: cannot read"},
        {"truckphys DVPTESTERP0 base=twice.fields\n", "twice.fields:2: MASS given twice"},
        {phys + "    SPEED 1\n",              "test.r2d:2: SPEED is not a field of the base"},
        {phys + "    MASS 1 2 3\n",           "test.r2d:2: MASS takes 1 value(s), once"},
        {phys + "    MASS 1\n    MASS 2\n",    "test.r2d:3: MASS takes 1 value(s), once"},
        {phys + "    STABALIZER 1 2\n",       "test.r2d:2: a tuning field is NAME VALUE or NAME X Y Z"},
        {phys + "    MASS heavy\n",           "test.r2d:2: not a number"},
        {anim + wheel,                       "test.r2d:1: truck animation needs wheels 0-3"},
        {anim + wheel + wheel,               "test.r2d:3: wheels are 0-3, each once"},
        {anim + "    wheel 4 0 0 0 radius=1 width=1 up=1 down=1\n", "test.r2d:2: wheels are 0-3"},
        {anim + "    axle 0 0 0 0\n",         "test.r2d:2: a wheel is wheel N X Y Z"},
        {anim + "    wheel 0 0 0 0 radius=0 width=1 up=1 down=1\n", "radius and width are above 0"},
        {anim + "    wheel 0 0 0 0 radius=1 width=1 up=-1 down=1\n", "up and down at least 0"},
        {anim + "    wheel 0 0 0 0 radius=1 width=1 up=1\n", "test.r2d:2: needs down=..."},
    };
    // clang-format on
    for (const Case& c : cases)
    {
        // The directory is the one holding the files written above, so include and base= find them
        // there.
        std::string fault = Fault(c.text, root.path() + "/c");
        // Both the description and the message it really gave are printed, as the loop alone would
        // not tell which case failed.
        EXPECT_NE(std::string::npos, fault.find(c.fault)) << c.text << "\ngave: " << fault;
    }
}
} // namespace
