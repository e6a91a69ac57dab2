// Font generator: each glyph of the game font drawn into its cell, the accent marks into theirs.
//
// Font generator: FreeType draws each glyph of the game font, squeezed sideways where its cell is narrower,
// centred in its cell on a common baseline; the accent marks go to their own cells.
#include "tools/fontgen.h"

#include "tools/glyphraster.h"
#include "gamecore/text/text_glyphs.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <stdexcept>

namespace r2gen
{
namespace
{
constexpr int kSide = TEXT_FONT_TEXTURE_SIDE;
constexpr int kMargin = 1; // texels kept clear at each side of a glyph
// The characters the accent marks show, in accent order: umlaut, grave, circumflex, acute.
constexpr FT_ULong kAccentChars[TEXT_ACCENT_MARKS] = {0x00A8, 0x0060, 0x02C6, 0x00B4};
constexpr int kAccentBottom = 10; // the cell row an accent mark's lowest texel sits on

// One FreeType library and face for the time of a drawing.
class Face
{
  public:
    Face(const FontStyle& style)
    {
        if (FT_Init_FreeType(&m_lib))
            throw std::runtime_error("the font library does not start");
        if (FT_New_Face(m_lib, style.face.c_str(), 0, &m_face))
        {
            FT_Done_FreeType(m_lib);
            throw std::runtime_error("cannot read the font " + style.face);
        }
        FT_Set_Pixel_Sizes(m_face, 0, (FT_UInt)style.size);
    }
    ~Face()
    {
        FT_Done_Face(m_face);
        FT_Done_FreeType(m_lib);
    }
    Face(const Face&) = delete;
    Face& operator=(const Face&) = delete;

    // Draws a character at most width pixels wide (0: any width), squeezing it sideways when it is wider;
    // the bitmap (valid until the next call), or null when the font lacks it.
    const glyphraster::Bitmap* Draw(FT_ULong c, int width)
    {
        FT_Set_Transform(m_face, nullptr, nullptr);
        if (!glyphraster::Draw(m_face, c, &m_glyph))
            return nullptr;
        int drawn = (int)m_glyph.width;
        if (width > 0 && drawn > width)
        {
            FT_Matrix squeeze = {(FT_Fixed)(65536.0 * width / drawn), 0, 0, 65536};
            FT_Set_Transform(m_face, &squeeze, nullptr);
            if (!glyphraster::Draw(m_face, c, &m_glyph))
                return nullptr;
        }
        return &m_glyph;
    }

  private:
    FT_Library m_lib = nullptr;
    FT_Face m_face = nullptr;
    glyphraster::Bitmap m_glyph;
};

// Copies a drawn bitmap into the texels: its left column at x, the cell's top texel row at top (rows run
// downward in the cell and so toward lower texel rows), its row 0 at cell row y; nothing outside the
// cell's columns [left, right) and rows [0, height).
void Place(std::vector<uint16_t>& texels, const glyphraster::Bitmap& bm, int x, int y, int left, int right,
           int top, int height)
{
    for (unsigned by = 0; by < bm.rows; by++)
        for (unsigned bx = 0; bx < bm.width; bx++)
        {
            int cx = x + (int)bx, cy = y + (int)by;
            if (cx < left || cx >= right || cy < 0 || cy >= height)
                continue;
            unsigned coverage = bm.at(by, bx) >> 4;
            if (coverage)
                texels[(size_t)(top - cy) * kSide + cx] = (uint16_t)(coverage << 12 | 0x0FFF);
        }
}

// The first character of the map that shows a glyph (its capital).
int CharOfGlyph(int glyph)
{
    for (int c = TEXT_FIRST_CHAR; c <= TEXT_LAST_CHAR; c++)
        if (Text_aCharToGlyph[c - TEXT_FIRST_CHAR] == glyph)
            return c;
    return 0;
}
} // namespace

std::vector<uint16_t> DrawFontTexels(const FontStyle& style, bool accents)
{
    Face face(style);
    std::vector<uint16_t> texels((size_t)kSide * kSide, 0);
    const int h = Text_Font0Metrics.nHeight;
    for (int g = 0; g < TEXT_FONT0_GLYPHS; g++)
    {
        int c = CharOfGlyph(g);
        // The blank and the characters that share its cell stay empty.
        if (!c || c == ' ' || Text_aCharToGlyph[c - TEXT_FIRST_CHAR] == TEXT_GLYPH_BLANK ||
            Text_aFont0Glyphs[g].nPosition == Text_aFont0Glyphs[TEXT_GLYPH_BLANK].nPosition)
            continue;
        const int left = (int)(Text_aFont0Glyphs[g].nPosition & 0xFF);
        const int row = (int)(Text_aFont0Glyphs[g].nPosition >> 8 & 0xFF);
        const int w = (int)Text_aFont0Glyphs[g].nWidth;
        const glyphraster::Bitmap* glyph = face.Draw((FT_ULong)c, w - 2 * kMargin);
        if (!glyph)
            continue;
        const int x = left + (w - (int)glyph->width) / 2;
        Place(texels, *glyph, x, style.baseline - glyph->top, left, left + w, kSide - 1 - row * h, h);
    }
    if (accents)
        for (int a = 0; a < TEXT_ACCENT_MARKS; a++)
        {
            const glyphraster::Bitmap* glyph = face.Draw(kAccentChars[a], TEXT_ACCENT_WIDTH - 2 * kMargin);
            if (!glyph)
                continue;
            const int left = Text_aAccentColumn[a];
            const int x = left + (TEXT_ACCENT_WIDTH - (int)glyph->width) / 2;
            Place(texels, *glyph, x, kAccentBottom + 1 - (int)glyph->rows, left, left + TEXT_ACCENT_WIDTH,
                  TEXT_ACCENT_TOP, h);
        }
    return texels;
}

std::vector<uint8_t> FontTexelBytes(const std::vector<uint16_t>& texels)
{
    std::vector<uint8_t> bytes;
    bytes.reserve(texels.size() * 2);
    for (uint16_t t : texels)
    {
        bytes.push_back((uint8_t)t);
        bytes.push_back((uint8_t)(t >> 8));
    }
    return bytes;
}

std::vector<uint8_t> FontAccentFile(const std::vector<uint16_t>& texels)
{
    std::vector<uint8_t> file((size_t)kSide * kSide * 4, 0);
    for (int row = 0; row < kSide; row++)
        for (int col = 0; col < kSide; col++)
        {
            uint16_t t = texels[(size_t)(kSide - 1 - row) * kSide + col];
            file[((size_t)row * kSide + col) * 4] = (uint8_t)t;
            file[((size_t)row * kSide + col) * 4 + 1] = (uint8_t)(t >> 8);
        }
    return file;
}
} // namespace r2gen
