// Tests of game text letters.
//
// Game text letters: the formatter, widths, laying strings out into letters (escapes, small letters, tabs,
// centring, right to left, limits), the accent image, and the letters drawn on the software board.
#include "gamecore/tests/text_fixture.h"

#include <cmath>
#include <functional>

namespace
{
const float kH = 42.0f; // the font height

// Lays a string out into the queue and returns its letters.
std::vector<TextLetter_t> Layout(float x, float y, const char* s)
{
    uint16_t first = Text_nLetters;
    text_PrintStr(x, y, s);
    return std::vector<TextLetter_t>(Text_pBuffer + first, Text_pBuffer + Text_nLetters);
}

class Text : public TextBoard
{
  protected:
    void SetUp() override
    {
        TextBoard::SetUp();
        ASSERT_EQ(1, StartSolid());
        ASSERT_EQ(1, text_SetFont(0));
    }
};

TEST_F(Text, TheFormatterFollowsItsConversionsAndStopsAt83Characters)
{
    const std::string hundred(100, 'A');
    // clang-format off
    const std::vector<std::pair<std::string, std::function<void()>>> cases = {
        {"00042",      [] { text_PrintF(0, 0, "%05d", 42); }},
        {"  7",        [] { text_PrintF(0, 0, "%3d", 7); }},
        {"3.14",       [] { text_PrintF(0, 0, "%f", 3.14159); }},
        {"0.50",       [] { text_PrintF(0, 0, "%f", 0.5); }},
        {"0.50",       [] { text_PrintF(0, 0, "%f", -0.5); }},   // the sign is the whole part's
        {"-2.25",      [] { text_PrintF(0, 0, "%f", -2.25); }},
        {"0X000000FF", [] { text_PrintF(0, 0, "%x", 255); }},
        {"0X000000FF", [] { text_PrintF(0, 0, "%5x", 255); }},   // never padded
        {"CAR 3!",     [] { text_PrintF(0, 0, "%s %d!", "CAR", 3); }},
        {"0",          [] { text_PrintF(0, 0, "%d", 0); }},
        {"-0042",      [] { text_PrintF(0, 0, "%05d", -42); }},
        {"4000000000", [] { text_PrintF(0, 0, "%u", 4000000000u); }},
        {"AB",         [] { text_PrintF(0, 0, "A%qB", 1); }},     // an unknown conversion prints nothing
        {"d",          [] { text_PrintF(0, 0, "%09d", 5); }},     // '9' ends the width and is no conversion
        {"12",         [] { text_PrintF(0, 0, "12%"); }},
    };
    // clang-format on
    for (const auto& [expected, print] : cases)
    {
        print();
        EXPECT_EQ(expected, std::string(Text_aCharBuffer));
    }
    text_PrintF(0, 0, "%s%s", hundred.c_str(), hundred.c_str());
    EXPECT_EQ(std::string(83, 'A'), std::string(Text_aCharBuffer));
    text_PrintF(0, 0, hundred.c_str());
    EXPECT_EQ(std::string(83, 'A'), std::string(Text_aCharBuffer));
    char hex[11];
    EXPECT_STREQ("0XDEADBEEF", text_BuildHexString(0xDEADBEEFu, hex));
}

TEST_F(Text, WidthsComeFromTheGlyphTableWithEscapesAndSmallLetters)
{
    EXPECT_FLOAT_EQ(0.0f, text_StrWidth(""));
    EXPECT_FLOAT_EQ(26 + 1.5f + 40 + 1.5f, text_StrWidth("Aw"));
    EXPECT_FLOAT_EQ(26 + 1.5f + 24 + 1.5f, text_StrWidth("A^eB"));
    EXPECT_FLOAT_EQ(0.6f * 26 + 1.5f + 0.6f * 24 + 1.5f + 25 + 1.5f, text_StrWidth("^sAB^sC"));
    Text_fScale = 2.0f;
    EXPECT_FLOAT_EQ(2 * 10 + 1.5f, text_StrWidth("I"));
}

TEST_F(Text, EscapesSetAccentsAndSmallLettersAndTakeNoLetter)
{
    for (int available = 1; available >= 0; available--)
    {
        Text_bAccentsAvailable = available;
        std::vector<TextLetter_t> l = Layout(100, 300, "A^eB");
        ASSERT_EQ(2u, l.size());
        EXPECT_EQ(TEXT_ACCENT_NONE, l[0].nAccent);
        EXPECT_EQ(3, l[1].nAccent);
        EXPECT_EQ('B', l[1].cChar);
        EXPECT_EQ(available, l[0].bAccentString);
        EXPECT_EQ(available, l[1].bAccentString);
    }
    std::vector<TextLetter_t> l = Layout(100, 300, "^a1^c2^u3^x4^E5");
    ASSERT_EQ(5u, l.size());
    const int accents[] = {1, 2, 0, TEXT_ACCENT_NONE, 3};
    for (int i = 0; i < 5; i++)
        EXPECT_EQ(accents[i], l[i].nAccent) << i;

    l = Layout(100, 300, "^sAB^sC");
    ASSERT_EQ(3u, l.size());
    EXPECT_FLOAT_EQ(0.6f, l[0].fScale);
    EXPECT_FLOAT_EQ(0.6f, l[1].fScale);
    EXPECT_FLOAT_EQ(1.0f, l[2].fScale);
    EXPECT_FLOAT_EQ(100 + 0.6f * 26 + 1, l[1].fX);
    EXPECT_FLOAT_EQ(l[1].fX + 0.6f * 24 + 1, l[2].fX);
}

TEST_F(Text, TabsCentringAndRightToLeftPlaceTheLetters)
{
    std::vector<TextLetter_t> l = Layout(70, 300, "~A");
    ASSERT_EQ(1u, l.size());
    EXPECT_FLOAT_EQ(128, l[0].fX);

    Text_nStyle = TEXT_STYLE_PROPORTIONAL | TEXT_STYLE_CENTRE;
    l = Layout(256, 300, "AW");
    ASSERT_EQ(2u, l.size());
    EXPECT_FLOAT_EQ(256 - (26 + 1 + 40 + 1) / 2.0f, l[0].fX);

    // The letter after an escape that is no small-letter switch counts in the width like any letter.
    l = Layout(256, 300, "^AW");
    ASSERT_EQ(1u, l.size());
    EXPECT_FLOAT_EQ(256 - (26 + 1 + 40 + 1) / 2.0f, l[0].fX);
    l = Layout(256, 300, "^sA^sW");
    ASSERT_EQ(2u, l.size());
    EXPECT_FLOAT_EQ(256 - (0.6f * 26 + 1 + 40 + 1) / 2.0f, l[0].fX);

    // Fixed pitch: each letter set in by half its inset in a cell of the spacing; the pen moves on by the
    // cell, the half inset and a pixel. Centring counts a cell for every character taken.
    Text_nStyle = TEXT_STYLE_CENTRE;
    l = Layout(256, 300, "IW");
    ASSERT_EQ(2u, l.size());
    const float start = 256 - 2 * 31 / 2.0f;
    EXPECT_FLOAT_EQ(start + (31 - 10) / 2.0f, l[0].fX);
    EXPECT_FLOAT_EQ(start + 31 + (31 - 10) / 2.0f + 1 + (31 - 40) / 2.0f, l[1].fX);
    l = Layout(256, 300, "^AW");
    ASSERT_EQ(1u, l.size());
    EXPECT_FLOAT_EQ(256 - 3 * 31 / 2.0f + (31 - 40) / 2.0f, l[0].fX);

    // Right to left: the string ends at x; escapes are still read left to right.
    Text_nStyle = TEXT_STYLE_PROPORTIONAL | TEXT_STYLE_RIGHT_TO_LEFT;
    l = Layout(300, 300, "A^eW");
    ASSERT_EQ(2u, l.size());
    EXPECT_EQ('W', l[0].cChar);
    EXPECT_EQ(3, l[0].nAccent);
    EXPECT_FLOAT_EQ(300 - 40, l[0].fX);
    EXPECT_FLOAT_EQ(300 - 40 - 1 - 26, l[1].fX);
    EXPECT_EQ(TEXT_ACCENT_NONE, l[1].nAccent);

    Text_nStyle = TEXT_STYLE_PROPORTIONAL | TEXT_STYLE_HALF_DOWN;
    l = Layout(10, 300, "A");
    EXPECT_FLOAT_EQ(300 - kH / 2, l[0].fY);
}

TEST_F(Text, StringsAreCutAt80CharactersAndTheFramesLettersStayBelow1000)
{
    EXPECT_EQ(80u, Layout(0, 300, std::string(85, 'A').c_str()).size());
    // The print stops at the first character outside 32..127.
    EXPECT_EQ(2u, Layout(0, 300,
                         "AB\xC9"
                         "CD")
                      .size());
    EXPECT_EQ(3u, Layout(0, 300,
                         "A\x7F"
                         "B")
                      .size()); // 127 is a blank letter
    text_Flush();
    while (Text_nLetters < 995)
        text_PrintStr(0, 300, "A");
    text_PrintStr(0, 300, "ABCDE");
    EXPECT_EQ(995, Text_nLetters);
    text_PrintStr(0, 300, "ABCD");
    EXPECT_EQ(999, Text_nLetters);
    text_Flush();
    EXPECT_EQ(0, Text_nLetters);
}

TEST_F(Text, QueuedLettersWaitForTheFlushAndOthersAreDrawnAtOnce)
{
    text_PrintStr(100, 300, "A");
    EXPECT_FALSE(Lit(110, 280));
    EXPECT_EQ(1, Text_nLetters);
    text_Flush();
    EXPECT_TRUE(Lit(110, 280));
    Clear();
    Text_nAttr &= ~TEXT_ATTR_QUEUE;
    text_PrintStr(100, 300, "A");
    EXPECT_TRUE(Lit(110, 280));
    EXPECT_EQ(0, Text_nLetters);
}

// A game ended in the middle of its frame leaves its letters queued; the text module's start at the next
// game forgets them, so the next game's first flush draws none of them (nor reads the old game's fonts).
TEST_F(Text, TheModulesStartForgetsTheLettersAnEndedGameQueued)
{
    text_PrintStr(100, 300, "A");
    ASSERT_EQ(1, Text_nLetters);
    text_ResetSystem();
    EXPECT_EQ(0, Text_nLetters);
    text_Flush();
    EXPECT_FALSE(Lit(110, 280));
}

TEST_F(Text, ALetterCoversItsGlyphsWidthAndTheFontsHeight)
{
    text_PrintStr(100, 300, "AW");
    text_Flush();
    // 'A' 26 texels wide, a pixel apart, then 'W' 40 wide; 42 rows down from y.
    EXPECT_EQ(std::string(26, '#') + "." + std::string(40, '#') + "..", Row(280, 100, 169));
    EXPECT_EQ("." + std::string(42, '#') + ".", Column(110, 257, 301));

    // Centred on 256 and ended at 400, on the board.
    Clear();
    Text_nStyle = TEXT_STYLE_PROPORTIONAL | TEXT_STYLE_CENTRE;
    text_PrintStr(256, 300, "AW");
    Text_nStyle = TEXT_STYLE_PROPORTIONAL | TEXT_STYLE_RIGHT_TO_LEFT;
    text_PrintStr(400, 200, "AW");
    text_Flush();
    EXPECT_EQ("." + std::string(26, '#') + "." + std::string(40, '#') + ".", Row(280, 221, 290));
    EXPECT_EQ("." + std::string(26, '#') + "." + std::string(40, '#') + ".", Row(180, 332, 401));
}

TEST_F(Text, SmallLettersAreSixTenthsHighAndWide)
{
    // Without the accent image the small 'A' fills a box of 0.6 of the glyph; with it, the string holds
    // escapes and its letters are squashed below the marks' band like any accent string.
    const int w = (int)std::lround(0.6f * 26), h = (int)std::lround(0.6f * kH);
    for (int accents = 0; accents < 2; accents++)
    {
        StartSolid(accents);
        text_SetFont(0);
        text_PrintStr(100, 300, "^sA^sW");
        text_Flush();
        EXPECT_EQ(std::string(w, '#') + ".", Row(285, 100, 100 + w + 1));
        const int squash = accents ? 4 : 0; // 0.15 of the small letter's height, 3.78 pixels
        EXPECT_EQ("." + std::string(squash, '.') + std::string(h - squash, '#') + std::string(42 - h, '.'),
                  Column(105, 258, 301));
        // The full-size 'W' starts one pixel after the small 'A'.
        EXPECT_TRUE(Lit(100 + w + 2, 260));
    }
}

TEST_F(Text, AnAccentedLetterIsSquashedBelowItsMark)
{
    const int top = 300, squashed = (int)std::lround(0.15f * kH);
    text_PrintStr(100, top, "A^eB");
    text_Flush();
    // 'A' (no mark) keeps the top 15 % of its box empty; 'B' (x 127..150) has its mark there.
    EXPECT_EQ(std::string(squashed, '.') + std::string(42 - squashed, '#') + ".", Column(110, top - 43, top));
    EXPECT_EQ(std::string(kAccentRows, '#') + std::string(squashed - kAccentRows, '.') +
                  std::string(42 - squashed, '#') + ".",
              Column(135, top - 43, top));
}

TEST_F(Text, WithoutTheAccentImageEscapesAreReadButNoMarkIsDrawn)
{
    ASSERT_EQ(0, StartSolid(false));
    text_SetFont(0);
    text_PrintStr(100, 300, "A^eB");
    text_Flush();
    EXPECT_EQ(std::string(42, '#') + ".", Column(110, 257, 300));
    EXPECT_EQ(std::string(42, '#') + ".", Column(135, 257, 300));
    EXPECT_FALSE(Lit(152, 280)) << "two letters only";
}

TEST_F(Text, TheAccentImageMustBeExactlyItsSizeForA256By256SixteenBitFont)
{
    const std::string good = Bytes(r2gen::FontAccentFile(SolidFont(true)));
    EXPECT_EQ(0, Start(SolidFont(false), good.substr(1)));
    EXPECT_EQ(0, Start(SolidFont(false), good + "x"));
    EXPECT_EQ(1, Start(SolidFont(false), good));
    // The accent image replaced the texture: a font texture without glyphs draws them after the reset.
    EXPECT_EQ(1, Start(std::vector<uint16_t>(256 * 256, 0), good));
    text_SetFont(0);
    text_PrintStr(100, 300, "A");
    text_Flush();
    EXPECT_TRUE(Lit(110, 280));

    // A font texture of another size is not written over.
    r2gen::Archive a;
    a.texture(TEXT_FONT0_NAME, 128, 128, GR_TEXFMT_ARGB_4444, std::vector<uint8_t>(128 * 128 * 2, 0xFF));
    Open(a);
    EXPECT_EQ(0, text_ResetSystem());
    EXPECT_EQ(1, text_SetFont(0));
}

TEST_F(Text, AFontThatDidNotLoadDrawsNothing)
{
    EXPECT_EQ(0, Start({}, ""));
    EXPECT_EQ(0, text_SetFont(0));
    EXPECT_EQ(0, text_LoadFont(0));
    EXPECT_EQ(0, text_LoadFont(1));
    EXPECT_EQ(0, text_SetFont(1));
    text_PrintStr(100, 300, "ABC");
    EXPECT_EQ(0, Text_nLetters);
    text_Flush();
    EXPECT_FALSE(Lit(110, 280));
}

TEST_F(Text, ADropShadowFallsBelowAndRightOfTheLetter)
{
    gutil_ClearFrameBuffer3(0, 0, 255);
    Text_nAttr |= TEXT_ATTR_SHADOW;
    text_PrintStr(100, 300, "I");
    text_Flush();
    // 'I' is 10 wide: its shadow is 1.5 to the right and 5.46 up.
    EXPECT_NE(0, Red(105, 280));
    const FxU16 blue = glidesim_ReadPixel(GR_BUFFER_BACKBUFFER, 50, 50);
    EXPECT_NE(blue, glidesim_ReadPixel(GR_BUFFER_BACKBUFFER, 110, 280)) << "the shadow right of the letter";
    EXPECT_NE(blue, glidesim_ReadPixel(GR_BUFFER_BACKBUFFER, 105, 302)) << "the shadow above the letter";
    EXPECT_EQ(blue, glidesim_ReadPixel(GR_BUFFER_BACKBUFFER, 113, 280));
}

// With a drop shadow an accent mark is still drawn once, over the shadow's box.
TEST_F(Text, AnAccentMarkIsDrawnOnceAlsoWithADropShadow)
{
    Text_nAttr |= TEXT_ATTR_SHADOW;
    auto draws = [](const char* s)
    {
        glidesim_SetTrace(1);
        glidesim_ClearTrace();
        text_PrintStr(100, 300, s);
        text_Flush();
        int n = glidesim_TraceCount("grDrawTriangle") + glidesim_TraceCount("grDrawPolygon") +
                glidesim_TraceCount("grDrawPolygonVertexList");
        glidesim_SetTrace(0);
        return n;
    };
    const int plain = draws("AB");
    const int marked = draws("A^eB");
    Text_nAttr &= ~TEXT_ATTR_SHADOW;
    const int one = draws("A");
    ASSERT_GT(one, 0);
    EXPECT_EQ(plain + one, marked) << "the two letters with their shadows, and one mark";
}

TEST_F(Text, BackgroundQuadsAreDrawnBeforeTheLettersAndTheQueueHoldsEight)
{
    const std::vector<uint16_t> white(8 * 8, kOpaqueWhite);
    TexDef_t* texture = tmem_LoadTexture("TWHITE", 8, 8, GR_TEXFMT_ARGB_4444, white.data(), -1, nullptr);
    ASSERT_NE(nullptr, texture);
    for (int i = 0; i < 9; i++)
        text_QueueQuad(20.0f + 40 * i, 100, texture, 20, 20, GR_ASPECT_1x1, 0xFFFFFF, 255, 0, 0);
    text_PrintStr(20, 100, "I");
    text_Flush();
    for (int i = 0; i < 8; i++)
        EXPECT_TRUE(Lit(30 + 40 * i, 90)) << i;
    EXPECT_FALSE(Lit(30 + 40 * 8, 90)) << "the ninth was refused";
    Clear();
    text_PrintStr(20, 100, "I");
    text_Flush();
    EXPECT_FALSE(Lit(50, 90)) << "the queue was emptied";
}
} // namespace
