// Tests of the picture generator's pictures, models and refusals.
//
// Picture generator: layers drawn where asked with the top row stored last, tiles cut in order, the five
// languages' names and words, opaque pictures through a palette of their own colours, block-built symbols,
// the tyre and model copies, and the faults refused with their line.
#include "tools/picgen.h"
#include "tools/r2build.h"

#include "testsupport/temproot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace
{
using r2gen::Archive;

// Short descriptions are built into an archive in memory, and the stored bytes of the resulting
// objects are read back and compared with what was asked for. PicBuild parses and builds the text
// and drops the side files; a DescError passes through it to the caller. PicRead turns a texture
// object into a PicTexture, whose at() gives a colour in one form for both texel formats, so most
// picture tests needn't know how texels are packed. Rows are counted as stored, so picture row r
// of a picture h high is read at h - 1 - r.
Archive PicBuild(const std::string& text, const std::string& dir = ".")
{
    Archive a;
    r2gen::SideFiles files;
    r2gen::BuildEntries(r2gen::ParseDescription(text, "pic.r2d", dir), a, files);
    return a;
}

// Gives the refusal's message, or an empty string if the text builds, which then matches no
// expected fault. Exceptions of other types are not caught and fail the test by themselves.
std::string PicFault(const std::string& text)
{
    try
    {
        PicBuild(text);
    }
    catch (const r2gen::DescError& e)
    {
        return e.what();
    }
    return "";
}

uint32_t PicWord(const std::vector<uint8_t>& d, size_t at)
{
    // Lowest byte first. The top byte is cast before its shift because a byte of 128 or more,
    // promoted to int, would be shifted into the sign bit. The caller must make sure that four
    // bytes follow at.
    return d[at] | d[at + 1] << 8 | d[at + 2] << 16 | (uint32_t)d[at + 3] << 24;
}

// A texture object read back: format, sides, palette and each texel as 0xAARRGGBB, row 0 the stored first.
struct PicTexture
{
    uint32_t format = 0, width = 0, height = 0;
    std::vector<uint32_t> palette;
    std::vector<uint8_t> raw;
    uint32_t at(uint32_t x, uint32_t storedRow) const
    {
        const size_t i = (size_t)storedRow * width + x;
        // Format 5 holds one byte a texel, an index into the palette; anything else is read as two
        // bytes a texel. The checked at() calls make a short object throw instead of reading past
        // its end.
        if (format == 5)
            return palette.at(raw.at(i));
        const uint32_t v = raw.at(2 * i) | raw.at(2 * i + 1) << 8;
        // Four bits a channel, alpha on top, widened by 17 so that 0 stays 0 and 15 becomes 255:
        // 0xFF00 reads as 0xFFFF0000.
        return ((v >> 12) * 17) << 24 | (((v >> 8) & 15) * 17) << 16 | (((v >> 4) & 15) * 17) << 8 |
               (v & 15) * 17;
    }
};

// Takes the object apart by fixed offsets: palette count at 4, format at 12, width at 16, height
// at 20, then the palette from 36 and the texels straight after it. With 256 colours the texels
// begin at 36 + 1024 = 1060; with none they begin at 36. A missing object is reported and gives an
// empty texture, on which at() throws.
PicTexture PicRead(Archive& a, const std::string& name)
{
    PicTexture t;
    const r2gen::Object* o = a.find(name);
    EXPECT_NE(nullptr, o) << name;
    if (!o)
        return t;
    const std::vector<uint8_t>& d = o->data;
    const uint32_t n = PicWord(d, 4);
    t.format = PicWord(d, 12), t.width = PicWord(d, 16), t.height = PicWord(d, 20);
    for (uint32_t i = 0; i < n; i++)
        t.palette.push_back(PicWord(d, 36 + 4 * i));
    // Everything up to the object's end is kept, so smaller mip levels would be in raw as well,
    // though at() addresses the first level by its width.
    t.raw.assign(d.begin() + 36 + 4 * n, d.end());
    return t;
}

TEST(Picgen, LayersLandWhereAskedWithTheTopRowStoredLast)
{
    // The picture is 8 high, so the bar's rows 0 and 1 are stored as rows 7 and 6, and the disc's
    // centre row 5 as row 2.
    Archive a = PicBuild("picture TTESTPIC_A10 size=16,8\n"
                         "    bar 0 0 16 2 FF0000\n"  // the top two rows red
                         "    disc 12 5 2 0000FF\n"); // a blue disc lower right
    PicTexture t = PicRead(a, "TTESTPIC_A10");
    EXPECT_EQ(0xCu, t.format) << "not opaque: 16 bits with alpha";
    EXPECT_EQ(16u, t.width);
    EXPECT_EQ(8u, t.height);
    EXPECT_EQ(0xFFFF0000u, t.at(3, 7)) << "picture row 0 is the last stored row";
    EXPECT_EQ(0xFFFF0000u, t.at(3, 6));
    // Just the alpha is compared here, as the colour bits of a clear texel aren't part of what is
    // promised.
    EXPECT_EQ(0u, t.at(3, 5) >> 24) << "clear where nothing is drawn";
    EXPECT_EQ(0xFF0000FFu, t.at(12, 2)) << "the disc's centre: picture row 5";
    // On the disc's row but well to its left, so a disc drawn mirrored or too wide would show.
    EXPECT_EQ(0u, t.at(2, 2) >> 24);
}

TEST(Picgen, TilesAreCutLeftToRightThenTopToBottom)
{
    // A 16 x 16 picture in four 8 x 8 tiles, one quarter coloured each.
    Archive a = PicBuild("picture TTILE1__A10 size=8,8 tiles=TTILE2__A10,TTILE3__A10,TTILE4__A10\n"
                         "    fill 000000\n"
                         "    bar 0 0 8 8 FF0000\n"
                         "    bar 8 0 8 8 00FF00\n"
                         "    bar 0 8 8 8 0000FF\n"
                         "    bar 8 8 8 8 FFFFFF\n");
    // clang-format off
    const struct { const char* name; uint32_t colour; } tiles[] = {
        {"TTILE1__A10", 0xFFFF0000u}, {"TTILE2__A10", 0xFF00FF00u},
        {"TTILE3__A10", 0xFF0000FFu}, {"TTILE4__A10", 0xFFFFFFFFu},
    };
    // clang-format on
    for (const auto& tile : tiles)
    {
        PicTexture t = PicRead(a, tile.name);
        EXPECT_EQ(5u, t.format) << tile.name << ": opaque, so 8 bits through a palette";
        // The palette has its full 256 entries even for a tile of one colour.
        EXPECT_EQ(256u, t.palette.size());
        // Every texel is compared, so a cut that is off by a single row or column shows up as a
        // neighbour's colour.
        for (uint32_t y = 0; y < 8; y++)
            for (uint32_t x = 0; x < 8; x++)
                ASSERT_EQ(tile.colour, t.at(x, y)) << tile.name << " " << x << "," << y;
    }
}

TEST(Picgen, ANationalPictureIsWrittenInFiveLanguagesWithTheirWords)
{
    // The first picture translates its word for two languages, the second for none; together they
    // cover a national copy with its own words and one that falls back on the English.
    Archive a = PicBuild("picture TW_WORD_A10 size=64,16 national\n"
                         "    text 32 8 12 FFFFFF \"RACE\" de=\"RENNEN\" fr=\"COURSE\"\n"
                         "picture TW_SAME_A10 size=64,16 national\n"
                         "    text 32 8 12 FFFFFF \"RACE\"\n");
    const std::vector<uint8_t>& en = a.find("TW_WORD_A10")->data;
    for (const char* other : {"TWGWORD_A10", "TWFWORD_A10"})
        EXPECT_NE(en, a.find(other)->data) << other << " has its own words";
    for (const char* same : {"TWIWORD_A10", "TWSWORD_A10"})
        EXPECT_EQ(en, a.find(same)->data) << same << " has no translation: the English words";
    // The language letter takes the place of the underscore after TW, so TW_SAME_A10 is also found
    // as TWGSAME_A10, TWFSAME_A10 and so on.
    for (char l : std::string("GFIS"))
        EXPECT_EQ(a.find("TW_SAME_A10")->data, a.find(std::string("TW") + l + "SAME_A10")->data);
    EXPECT_EQ("TWGWORD_A10", picgen::NationalName("TW_WORD_A10", 1));
    // A letter that stands for no language must not have produced a picture.
    EXPECT_EQ(nullptr, a.find("TWXWORD_A10"));
}

TEST(Picgen, AnOpaquePictureKeepsItsColoursThroughItsPalette)
{
    // A gradient across 128 columns and a bar: more colours than the palette holds.
    Archive a = PicBuild("picture TGRADE__A10 size=128,16\n"
                         "    gradient 000000 FFC020 across\n"
                         "    bar 0 0 128 4 2060C0\n"
                         "    disc 30 7 2 FF00FF\n");
    PicTexture t = PicRead(a, "TGRADE__A10");
    ASSERT_EQ(5u, t.format);
    int worst = 0;
    // The gradient runs from 0 at column 0 to its full colour at column 127, so column 64 should
    // be near 129, 97, 16. Stored row 0 is picture row 15, which neither the bar nor the disc
    // reaches.
    for (uint32_t x = 0; x < 128; x++)
    {
        const uint32_t c = t.at(x, 0); // the bottom row: the gradient alone
        const int want[3] = {(int)std::lround(255.0 * x / 127), (int)std::lround(192.0 * x / 127),
                             (int)std::lround(32.0 * x / 127)};
        for (int ch = 0; ch < 3; ch++)
            worst = std::max(worst, std::abs((int)((c >> (16 - 8 * ch)) & 255) - want[ch]));
    }
    EXPECT_LE(worst, 12) << "each colour within a few steps of the drawn one";
    // Stored row 15 is picture row 0, inside the bar, and stored row 8 is picture row 7, the
    // disc's centre. The disc covers only about a dozen of 2048 texels, so this shows that a rare
    // colour isn't lost when the palette is chosen.
    const uint32_t bar = t.at(100, 15), disc = t.at(30, 8);
    const uint32_t drawn[2][2] = {{bar, 0xFF2060C0u},
                                  {disc, 0xFFFF00FFu}}; // the bar on the top rows, the disc
    for (const auto& d : drawn)
        for (int ch = 0; ch < 4; ch++)
            EXPECT_NEAR((int)((d[1] >> (8 * ch)) & 255), (int)((d[0] >> (8 * ch)) & 255), 8)
                << std::hex << d[1];
}

TEST(Picgen, AnMPictureCarriesItsMipChain)
{
    // The bar covers the left half and the rest stays clear, so the picture is stored at two bytes
    // a texel with no palette.
    Archive a = PicBuild("picture MTESTMIPT20 size=32,32\n"
                         "    bar 0 0 16 32 FFFFFF\n");
    const std::vector<uint8_t>& d = a.find("MTESTMIPT20")->data;
    // The levels add up to 1365 texels, from 32 x 32 down to one, which makes 36 + 2730 = 2766
    // bytes.
    EXPECT_EQ(36u + 2 * (32 * 32 + 16 * 16 + 8 * 8 + 4 * 4 + 2 * 2 + 1), d.size());
    // The last level, one texel: half covered.
    const uint32_t last = d[d.size() - 2] | d[d.size() - 1] << 8;
    // Alpha is the top four bits. Averaging a half at 15 with a half at 0 gives 7.5, so 7, 8 and 9
    // are accepted, whichever way the levels are rounded.
    EXPECT_NEAR(8, (int)(last >> 12), 1);
}

TEST(Picgen, SymbolsAreBuiltOfBlocksInTheirOwnShapes)
{
    // The order matters for the last two lines: a modelcopy can only name a model made earlier in
    // the description.
    Archive a = PicBuild("glyphmodel GTESTSYMAP0 symbol=A\n"
                         "glyphmodel GTESTSYMIP0 symbol=I\n"
                         "glyphmodel GTESTSYMDP0 symbol=- height=2 depth=1 colour=FF0000\n"
                         "tyre GTESTTYREP0 radius=3 height=2 segments=12\n"
                         "modelcopy GTESTCOPYP0 from=GTESTTYREP0\n");
    // Object size stands in for the number of blocks, since more blocks need more data.
    const size_t letterA = a.find("GTESTSYMAP0")->data.size(), letterI = a.find("GTESTSYMIP0")->data.size();
    EXPECT_GT(letterA, letterI) << "an A takes more blocks than an I";
    EXPECT_LT(a.find("GTESTSYMDP0")->data.size(), letterI) << "a dash takes fewer still";
    const r2gen::Object* tyre = a.find("GTESTTYREP0");
    const r2gen::Object* copy = a.find("GTESTCOPYP0");
    ASSERT_TRUE(tyre && copy);
    EXPECT_EQ(tyre->data, copy->data);
    // The reference lists must be of equal length before the loop indexes both by the tyre's
    // count. The data alone wouldn't prove the copy, because names and offsets of references are
    // kept beside it.
    ASSERT_EQ(tyre->refs.size(), copy->refs.size());
    for (size_t i = 0; i < tyre->refs.size(); i++)
    {
        EXPECT_EQ(tyre->refs[i].name, copy->refs[i].name);
        EXPECT_EQ(tyre->refs[i].offset, copy->refs[i].offset);
    }
}

TEST(Picgen, AScriptIsItsFileAsAText)
{
    TempRoot root;
    root.write("c", "roll.txt", "Speed 20\nText THE END\n");
    // The length is given because a string made from the bare literal would stop at the NUL; 6
    // counts "Text ", with its space, and the NUL itself.
    root.write("c", "bad.txt", std::string("Text \0", 6));
    // The directory passed is the one the files were written to, as file= is looked up beside the
    // description.
    Archive a = PicBuild("script X_CREDITS__ file=roll.txt\n", root.path() + "/c");
    const r2gen::Object* o = a.find("X_CREDITS__");
    ASSERT_NE(nullptr, o);
    // The bytes must come through unchanged, the final newline included.
    EXPECT_EQ(std::string("Speed 20\nText THE END\n"), std::string(o->data.begin(), o->data.end()));
    EXPECT_TRUE(o->text);
    try
    {
        // PicFault can't be used here, as it builds with the default directory and wouldn't find
        // bad.txt.
        PicBuild("script X_CREDITS__ file=bad.txt\n", root.path() + "/c");
        ADD_FAILURE() << "a file with a NUL is refused";
    }
    catch (const r2gen::DescError& e)
    {
        EXPECT_NE(std::string::npos, std::string(e.what()).find("bad.txt is empty or not plain text"));
    }
}

TEST(Picgen, FaultsAreRefusedWithTheirLine)
{
    const std::string pic = "picture TTESTPIC_A10 size=16,16\n";
    // clang-format off
    const struct { std::string text, fault; } cases[] = {
        {"picture GTESTPIC_A10 size=16,16\n",         "pic.r2d:1: a picture's name begins with T"},
        {"picture TTESTPIC_A10 size=12,16\n",         "pic.r2d:1: size is W,H, each a power of two 8-256"},
        {"picture TTESTPIC_A10 size=512,16\n",        "pic.r2d:1: size is W,H"},
        {"picture TTESTPIC_A10 size=256,16\n",        "pic.r2d:1: a picture's sides are at most 8:1 apart"},
        {"picture TTESTPIC_A10 size=16\n",            "pic.r2d:1: size is W,H"},
        {"picture MTEST size=-6,16\n",                "pic.r2d:1: size is W,H"},
        {"picture TTESTPIC_A10 size=4294967304,16\n", "pic.r2d:1: size is W,H"}, // 2^32 + 8
        {"picture TTESTPIC_A10 size=16,16 tiles=TA,TB\n", "pic.r2d:1: tiles names one more tile"},
        {"picture TTESTPIC_A10 size=16,16 tiles=GA_______\n", "pic.r2d:1: tiles are of the picture's kind"},
        {"picture TTESTPIC_A10 size=16,16 national\n", "pic.r2d:1: tiles are of the picture's kind; a national"},
        {pic + "    paint 1 2\n",                     "pic.r2d:2: layers are fill, gradient"},
        {pic + "    fill red\n",                      "pic.r2d:2: a colour is RRGGBB or AARRGGBB"},
        {pic + "    fill FF00FF 1\n",                 "pic.r2d:2: too many words after fill"},
        {pic + "    bar 0 0 4\n",                     "pic.r2d:2: bar takes 4 numbers first"},
        {pic + "    bar 0 0 4 1025 FFFFFF\n",         "pic.r2d:2: bar's numbers lie within -1024..1024"},
        {pic + "    text 4 8e109 10 FFFFFF \"A\"\n",  "pic.r2d:2: text's numbers lie within -1024..1024"},
        {pic + "    disc 4 4 2\n",                    "pic.r2d:2: disc needs its colour"},
        {pic + "    arrow 8 8 4 sideways FFFFFF\n",   "pic.r2d:2: an arrow points left, right, up or down"},
        {pic + "    text 8 8 12 FFFFFF\n",            "pic.r2d:2: text X Y SIZE COLOUR \"WORDS\""},
        {pic + "    text 8 8 2 FFFFFF \"A\"\n",       "pic.r2d:2: a text's size is 4-200 pixels"},
        {pic + "    text 8 8 12 FFFFFF \"A\" nl=\"B\"\n", "pic.r2d:2: unknown parameter nl=B"},
        {"glyphmodel TTESTSYMAP0 symbol=A\n",          "pic.r2d:1: a glyph model's name begins with G"},
        {"glyphmodel GTESTSYMAP0 symbol=AB\n",         "pic.r2d:1: symbol is one character"},
        {"glyphmodel GTESTSYMAP0 symbol=\" \"\n",      "pic.r2d:1: the font draws nothing for this symbol"},
        {"glyphmodel GTESTSYMAP0 symbol=A\n    x\n",   "pic.r2d:2: a glyph model has no body lines"},
        {"tyre GTESTTYREP0 segments=4\n",              "pic.r2d:1: radius and height above 0"},
        {"modelcopy GTESTCOPYP0 from=GNOTHEREP0\n",    "pic.r2d:1: from names a G model made earlier"},
        {"script DTESTSCRIPT file=a.txt\n",            "pic.r2d:1: a script's name begins with X"},
        {"script XTESTSCRIPT file=../a.txt\n",         "pic.r2d:1: file names a file beside the description"},
        {"script XTESTSCRIPT file=none.txt\n",         "pic.r2d:1: cannot read none.txt"},
    };
    // clang-format on
    for (const auto& c : cases)
    {
        const std::string got = PicFault(c.text);
        // The message must begin with the expected text, so file and line number are checked too,
        // while the table may leave off the end of a long message. A text that builds gives an
        // empty string, and find then returns npos, not 0.
        EXPECT_EQ(0u, got.find(c.fault)) << c.text << "gave: " << got;
    }
}
} // namespace
