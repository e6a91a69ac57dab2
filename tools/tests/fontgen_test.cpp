// Tests of the font generator's glyph table and accent image.
//
// Font generator: every glyph drawn inside its own cell of the glyph table, the blank left empty, the accent
// marks only in the accent image and inside their cells, and the accent file's rows flipped.
#include "tools/fontgen.h"

#include "gamecore/text/text_glyphs.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace
{
const char* const kFace = "/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed-Bold.ttf";

// Which cell each texel belongs to: glyph g as g + 1, accent mark a as 100 + a, none as 0.
std::vector<int> CellMap()
{
    std::vector<int> cell(256 * 256, 0);
    const int h = Text_Font0Metrics.nHeight;
    for (int g = 0; g < TEXT_FONT0_GLYPHS; g++)
    {
        int left = Text_aFont0Glyphs[g].nPosition & 0xFF, row = Text_aFont0Glyphs[g].nPosition >> 8 & 0xFF;
        for (int y = 0; y < h; y++)
            for (int x = 0; x < (int)Text_aFont0Glyphs[g].nWidth; x++)
            {
                int& c = cell[(255 - row * h - y) * 256 + left + x];
                EXPECT_TRUE(c == 0 || g >= TEXT_GLYPH_BLANK - 2)
                    << "glyph " << g << " overlaps glyph " << c - 1;
                c = g + 1;
            }
    }
    for (int a = 0; a < TEXT_ACCENT_MARKS; a++)
        for (int y = 0; y < h; y++)
            for (int x = 0; x < TEXT_ACCENT_WIDTH + 1; x++)
            {
                int& c = cell[(TEXT_ACCENT_TOP - y) * 256 + Text_aAccentColumn[a] + x];
                EXPECT_EQ(0, c) << "accent " << a << " overlaps glyph " << c - 1;
                c = 100 + a;
            }
    return cell;
}

TEST(Fontgen, GlyphsAndMarksStayInTheirCells)
{
    r2gen::FontStyle style;
    style.face = kFace;
    const std::vector<int> cell = CellMap();
    for (int accents = 0; accents < 2; accents++)
    {
        std::vector<uint16_t> t = r2gen::DrawFontTexels(style, accents);
        ASSERT_EQ(256u * 256, t.size());
        std::vector<int> ink(200, 0);
        for (size_t i = 0; i < t.size(); i++)
            if (t[i])
            {
                ASSERT_NE(0, cell[i])
                    << "ink outside every cell at row " << i / 256 << ", column " << i % 256;
                ink[cell[i]]++;
                EXPECT_EQ(0x0FFF, t[i] & 0x0FFF) << "glyphs are white";
            }
        for (int g = 0; g < TEXT_GLYPH_BLANK - 2; g++)
            EXPECT_GT(ink[g + 1], 20) << "glyph " << g;
        EXPECT_EQ(0, ink[TEXT_GLYPH_BLANK + 1]) << "the blank";
        for (int a = 0; a < TEXT_ACCENT_MARKS; a++)
            EXPECT_EQ(accents == 1, ink[100 + a] > 5) << "accent " << a;
    }
}

TEST(Fontgen, TheAccentFileHoldsTheTexelRowsBottomUpInFourByteEntries)
{
    std::vector<uint16_t> t(256 * 256, 0);
    t[0] = 0x1234;             // texel row 0, column 0
    t[255 * 256 + 7] = 0xABCD; // texel row 255, column 7
    std::vector<uint8_t> f = r2gen::FontAccentFile(t);
    ASSERT_EQ(262144u, f.size());
    EXPECT_EQ((std::vector<uint8_t>{0x34, 0x12, 0, 0}),
              std::vector<uint8_t>(f.begin() + 255 * 1024, f.begin() + 255 * 1024 + 4));
    EXPECT_EQ((std::vector<uint8_t>{0xCD, 0xAB, 0, 0}),
              std::vector<uint8_t>(f.begin() + 7 * 4, f.begin() + 7 * 4 + 4));
    std::vector<uint8_t> bytes = r2gen::FontTexelBytes(t);
    ASSERT_EQ(131072u, bytes.size());
    EXPECT_EQ(0xCD, bytes[2 * (255 * 256 + 7)]);
    EXPECT_EQ(0xAB, bytes[2 * (255 * 256 + 7) + 1]);
}

TEST(Fontgen, AMissingFontFileIsRefused)
{
    r2gen::FontStyle style;
    style.face = "/nowhere/none.ttf";
    EXPECT_THROW(r2gen::DrawFontTexels(style, false), std::runtime_error);
}
} // namespace
