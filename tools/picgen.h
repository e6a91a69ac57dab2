// Picture generator: the front end's pictures and models, drawn at build time.
//
// Picture generator: the front end's pictures (screens, buttons, badges, boards) drawn at build time from
// layers of fills, gradients, frames, bars, discs, rings, arrows and words in the game font's face, in up
// to five languages; and the front end's models: a symbol built of blocks, a tyre, a copy of a model.
#pragma once

#include "tools/r2build.h"
#include "tools/r2gen.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace picgen
{
// The languages a national picture is drawn in, in the order of their name letters ('_' English, then
// 'G', 'F', 'I', 'S'), and the text parameter naming each translation ("" for English: the quoted text).
constexpr int kLanguages = 5;
extern const char kNationalLetters[kLanguages + 1];
extern const char* const kLanguageKeys[kLanguages];

// A colour with coverage, each 0..1.
struct Rgba
{
    float r = 0, g = 0, b = 0, a = 1;
};

// A picture being drawn: width x height colours, row 0 at the top.
struct Canvas
{
    uint32_t width = 0, height = 0;
    std::vector<Rgba> px;
    // Lays colour c over the pixel at (x, y) with coverage cover 0..1; nothing outside the picture.
    void blend(int x, int y, const Rgba& c, float cover = 1);
};

// Reads "RRGGBB" or "AARRGGBB" (hexadecimal); throws r2gen::DescError naming where.
Rgba ParseColour(const std::string& word, const std::string& where);
// Draws one layer line (its first word the layer: fill, gradient, frame, bar, disc, ring, arrow, text) on
// the canvas, text in the language 0..4; throws r2gen::DescError for a line it cannot draw.
void DrawLayer(Canvas& c, const r2gen::DescLine& l, int language, const std::string& face);
// The canvas as ARGB 4444 texels, the picture's bottom row first (texture coordinate t 0 at the bottom).
std::vector<uint8_t> Texels4444(const Canvas& c);
// 1 when every pixel of the canvas is fully covered.
bool Opaque(const Canvas& c);
// A picture at 8 bits: texels (bottom row first) indexing a palette of at most 256 colours 0xFFRRGGBB.
struct Paletted
{
    std::vector<uint8_t> texels;
    std::vector<uint32_t> palette;
};
// The canvas through a palette of its own colours (median cut over 5 bits a channel).
Paletted Palettise(const Canvas& c);
// The same with its mip chain, each smaller level the mean of the larger one's texels.
std::vector<uint8_t> MipTexels4444(const Canvas& c);
// The name of a national picture in a language: character 2 replaced by the language's letter.
std::string NationalName(const std::string& name, int language);

// picture NAME size=W,H [tiles=NAME,..] [national] [face=FILE]: layers as body lines; tiles cuts the picture
// into two tiles side by side or four, each W x H; national writes the five languages.
void MakePicture(const r2gen::Entry& e, r2gen::Archive& archive, r2gen::SideFiles& files);
// glyphmodel NAME symbol=C [height=3.2] [depth=0.6] [colour=RRGGBB] [face=FILE]: the symbol drawn in the font
// at a coarse grid, each covered cell a block, standing in x and y, facing +z.
void MakeGlyphModel(const r2gen::Entry& e, r2gen::Archive& archive, r2gen::SideFiles& files);
// tyre NAME [radius=4.9] [height=3] [segments=32] [colour=RRGGBB]: a tyre lying on its side, axis along y.
void MakeTyre(const r2gen::Entry& e, r2gen::Archive& archive, r2gen::SideFiles& files);
// modelcopy NAME from=OTHER: a copy of a model already in the archive under another name.
void MakeModelCopy(const r2gen::Entry& e, r2gen::Archive& archive, r2gen::SideFiles& files);
// script NAME file=FILE: a text object (an X name, such as the credits roll) read from a plain-text file
// beside the description.
void MakeScript(const r2gen::Entry& e, r2gen::Archive& archive, r2gen::SideFiles& files);
} // namespace picgen
