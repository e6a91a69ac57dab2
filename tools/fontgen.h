// Font generator: the game font's glyph texture and accent image drawn from a scalable font file.
//
// Font generator: draws the game font's glyphs from a scalable font file into the fixed texel cells of the
// game's glyph table, and the accent marks into the accent image that replaces the font texture.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace r2gen
{
constexpr uint32_t kFontSide = 256; // texels of the font texture's sides

// How the glyphs are drawn: the font file, its pixel size and the baseline's row inside a glyph cell.
struct FontStyle
{
    std::string face;
    double size = 40;
    int baseline = 35;
};

// The 256 x 256 font texture in ARGB 4444 texels, texel row 0 (texture coordinate t 0) first: every glyph
// white with its coverage as alpha in its cell, the rest 0; with accents also the four accent marks.
// Throws std::runtime_error when the font file cannot be read.
std::vector<uint16_t> DrawFontTexels(const FontStyle& style, bool accents);
// The texels as little-endian bytes, for a texture object.
std::vector<uint8_t> FontTexelBytes(const std::vector<uint16_t>& texels);
// The accent image file of these texels: 256 rows of 256 entries of 4 bytes (the pixel, then 2 zero
// bytes), file row i holding texel row 255 - i.
std::vector<uint8_t> FontAccentFile(const std::vector<uint16_t>& texels);
} // namespace r2gen
