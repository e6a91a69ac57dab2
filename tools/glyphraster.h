// Draws glyphs from the font's outlines with a rasterizer of our own, so every build writes the same bytes.
//
// Glyphs drawn from the font's outlines by a rasterizer of our own: the font library's own rasterizer gives
// other coverage on 32- and 64-bit builds, and the archive must be the same bytes from either.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <vector>

namespace glyphraster
{
// A drawn glyph as the font library lays out its bitmaps: left and top of the bitmap from the pen's point on
// the baseline (top upward), rows of coverage 0..255 from the top, the advance in 1/64 pixels.
struct Bitmap
{
    int left = 0, top = 0;
    unsigned width = 0, rows = 0;
    std::vector<uint8_t> coverage;
    long advance = 0;

    // The coverage (0-255) of the pixel at row, column.
    uint8_t at(unsigned row, unsigned column) const
    {
        return coverage[(size_t)row * width + column];
    }
};

// Loads c's outline at the face's size and transform and draws it into out; false when the font lacks c.
bool Draw(FT_Face face, unsigned long c, Bitmap* out);
} // namespace glyphraster
