// The 8 x 8 font: the code-page layout of a few well-known glyphs and the three glyph writers.
#include "textlib/font8x8.h"

#include <gtest/gtest.h>

// Pixel (col, row) of a glyph.
static int Bit(int c, int col, int row)
{
    // The leftmost pixel is the top bit: column 0 shifts by 7 and column 7 by 0, so a row byte of
    // 0x80 lights column 0 only.
    return (font8x8_get_char(c)[row] >> (7 - col)) & 1;
}

// The sampled pixels were picked to tell neighbouring glyphs and mirrored or upside-down data
// apart: a corner piece, for instance, is checked both where its arms run and where they must not.
TEST(Font8x8, LayoutOfTheCodePage)
{
    struct
    {
        int c;
        const char* what;
        int col, row, on;
    } cases[] = {
        {' ', "a blank has no pixels", 3, 3, 0},
        {0xFF, "the other blank has none either", 3, 3, 0},
        {0xDB, "the full block fills the corner", 0, 0, 1},
        {0xDB, "and the opposite corner", 7, 7, 1},
        {0xDC, "the lower half block is empty on top", 4, 0, 0},
        {0xDC, "and full at the bottom", 4, 7, 1},
        {0xDF, "the upper half block is full on top", 4, 0, 1},
        {0xC4, "the horizontal line reaches both edges", 0, 3, 1},
        {0xC4, "", 7, 4, 1},
        {0xB3, "the vertical line reaches both edges", 3, 0, 1},
        {0xB3, "", 4, 7, 1},
        {0xDA, "the top-left corner goes right", 7, 3, 1},
        {0xDA, "and down", 3, 7, 1},
        {0xDA, "but not up", 3, 0, 0},
        {0xD9, "the bottom-right corner goes left", 0, 3, 1},
        {0xD9, "and up", 3, 0, 1},
        {0x10, "the right triangle's point is at the left edge's middle row", 0, 3, 1},
        {0x10, "and it is widest there", 6, 3, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.on, Bit(c.c, c.col, c.row)) << std::hex << c.c << " " << c.what;
    // Accented letters carry their base letter with a mark on top.
    for (int row = 2; row < 7; row++)
        EXPECT_EQ(font8x8_get_char('a')[row], font8x8_get_char(0x84)[row]) << "a with diaeresis row " << row;
    EXPECT_NE(0, font8x8_get_char(0x84)[0]);
    EXPECT_EQ(0, font8x8_get_char('a')[0]);
    // Every printable character has pixels.
    for (int c = 0x21; c < 0x7F; c++)
    {
        // The rows are ORed together, so the result is 0 only when all 64 pixels are blank.
        int pixels = 0;
        for (int row = 0; row < 8; row++)
            pixels |= font8x8_get_char(c)[row];
        EXPECT_NE(0, pixels) << (char)c;
    }
    // These two compare addresses, not glyph bytes: 0x141 and 0x41 must reach the same table
    // entry, and so must -60, whose low 8 bits are 0xC4, as a signed char would pass it.
    EXPECT_EQ(font8x8_get_char(0x41), font8x8_get_char(0x141)); // the low 8 bits choose
    EXPECT_EQ(font8x8_get_char(0xC4), font8x8_get_char(-60));
}

TEST(Font8x8, WritersPaintForegroundBackgroundOrBoth)
{
    enum
    {
        // Three different values let each pixel show whether it was left alone, painted as
        // foreground or painted as background.
        OLD = 0x0101,
        FG = 0xF800,
        BG = 0x001F,
    };
    const int stride = 20; // pixels between rows, more than the glyph's width
    struct
    {
        const char* name;
        void (*write)(unsigned short*, int, int);
        // The colour expected where the glyph bit is 1 and where it is 0; OLD means that the
        // writer must skip such pixels.
        int onSet, onClear;
    } writers[] = {
        {"both", [](unsigned short* d, int lb, int c) { font8x8_write(d, lb, c, FG, BG); }, FG, BG},
        {"background only", [](unsigned short* d, int lb, int c) { font8x8_write_xfg(d, lb, c, BG); }, OLD,
         BG},
        {"foreground only", [](unsigned short* d, int lb, int c) { font8x8_write_xbg(d, lb, c, FG); }, FG,
         OLD},
    };
    for (const auto& w : writers)
    {
        unsigned short pixels[8 * stride];
        for (unsigned short& p : pixels)
            p = OLD;
        // The writers take the row distance in bytes, so 20 pixels of 2 bytes are passed as 40.
        w.write(pixels, stride * 2, 'M');
        for (int row = 0; row < 8; row++)
        {
            for (int col = 0; col < 8; col++)
                ASSERT_EQ(Bit('M', col, row) ? w.onSet : w.onClear, pixels[row * stride + col])
                    << w.name << " " << col << "," << row;
            // The 12 columns right of the glyph catch a writer that paints too wide or steps rows
            // by the wrong distance.
            for (int col = 8; col < stride; col++)
                ASSERT_EQ(OLD, pixels[row * stride + col]) << w.name << ": outside the glyph";
        }
    }
}
