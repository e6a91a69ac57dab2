// Picture generator: layered pictures in the game font's face and the front end's block-built models.
#include "tools/picgen.h"

#include "vornt/base/xmath.h"
#include "tools/glyphraster.h"
#include "tools/meshgen.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>

namespace picgen
{
using r2gen::DescError;
using r2gen::DescLine;
using r2gen::Params;

// Both tables are indexed by the same language number, so a new language needs an entry at the
// same place in each.
const char kNationalLetters[kLanguages + 1] = "_GFIS";
const char* const kLanguageKeys[kLanguages] = {"", "de", "fr", "it", "es"};

// The face words are drawn in unless a picture names another: the game font's own.
static const char kDefaultFace[] = "/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed-Bold.ttf";

#define PICGEN_MAX_SIDE 256u
#define PICGEN_GLYPH_GRID 12 // cells across a block-built symbol's height
#define PICGEN_TEXFMT_ARGB_4444 0xC
#define PICGEN_TEXFMT_P_8 0x5
#define PICGEN_PALETTE 256

// Lays the colour over the pixel with unpremultiplied alpha: the weighted sum is divided by the
// resulting alpha. Opaque red at half cover keeps full red at alpha 0.5 over a clear pixel; over
// opaque black it gives red 0.5 at alpha 1.
void Canvas::blend(int x, int y, const Rgba& c, float cover)
{
    // Points outside the picture are dropped, so layers may run over its edges without clipping
    // themselves.
    if (x < 0 || y < 0 || x >= (int)width || y >= (int)height)
        return;
    float k = std::clamp(cover, 0.0f, 1.0f) * c.a;
    if (k <= 0)
        return;
    Rgba& d = px[(size_t)y * width + (size_t)x];
    float a = k + d.a * (1 - k);
    if (a > 0)
    {
        d.r = (c.r * k + d.r * d.a * (1 - k)) / a;
        d.g = (c.g * k + d.g * d.a * (1 - k)) / a;
        d.b = (c.b * k + d.b * d.a * (1 - k)) / a;
    }
    d.a = a;
}

// The digits are checked first, so stoul can neither fail nor exceed 32 bits here. 80FF0000 gives
// alpha 128 / 255, about 0.5; six digits mean alpha 1.
Rgba ParseColour(const std::string& word, const std::string& where)
{
    if ((word.size() != 6 && word.size() != 8) ||
        word.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        throw DescError(where, "a colour is RRGGBB or AARRGGBB in hexadecimal, not \"" + word + "\"");
    uint32_t v = (uint32_t)std::stoul(word, nullptr, 16);
    Rgba c;
    c.a = word.size() == 8 ? (float)(v >> 24) / 255.0f : 1.0f;
    c.r = (float)((v >> 16) & 255) / 255.0f;
    c.g = (float)((v >> 8) & 255) / 255.0f;
    c.b = (float)(v & 255) / 255.0f;
    return c;
}

// One FreeType library and face per font file for the whole build: the pictures draw many words.
class Font
{
  public:
    explicit Font(const std::string& file)
    {
        if (FT_Init_FreeType(&m_lib))
            throw std::runtime_error("the font library does not start");
        // The destructor does not run for an object whose constructor throws, so the library is
        // released here by hand.
        if (FT_New_Face(m_lib, file.c_str(), 0, &m_face))
        {
            FT_Done_FreeType(m_lib);
            throw std::runtime_error("cannot read the font " + file);
        }
    }
    ~Font()
    {
        FT_Done_Face(m_face);
        FT_Done_FreeType(m_lib);
    }
    // The object owns two FreeType handles; a copy would release them twice.
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // The glyph of c drawn at size pixels (valid until the next call), or null when the font lacks it.
    const glyphraster::Bitmap* Glyph(unsigned long c, int size)
    {
        FT_Set_Pixel_Sizes(m_face, 0, (FT_UInt)size);
        return glyphraster::Draw(m_face, c, &m_glyph) ? &m_glyph : nullptr;
    }
    // The advance of the text's characters at size pixels.
    int Width(const std::u32string& text, int size)
    {
        // Characters the font lacks add nothing, as in _Text, so the measured width matches what
        // is drawn. Advances are in 1/64 pixel and are cut to whole pixels in both places.
        int w = 0;
        for (char32_t ch : text)
            if (const glyphraster::Bitmap* g = Glyph(ch, size))
                w += (int)(g->advance >> 6);
        return w;
    }

    static Font& Of(const std::string& file)
    {
        // Fonts stay open until the program ends, and returned references stay valid as more are
        // added. If opening one throws, its entry stays null and the next call tries again.
        static std::map<std::string, std::unique_ptr<Font>> fonts;
        std::unique_ptr<Font>& f = fonts[file];
        if (!f)
            f = std::make_unique<Font>(file);
        return *f;
    }

  private:
    FT_Library m_lib = nullptr;
    FT_Face m_face = nullptr;
    glyphraster::Bitmap m_glyph;
};

// UTF-8 to code points; a byte that starts no valid sequence stands for itself.
static std::u32string _Utf32(const std::string& s)
{
    std::u32string out;
    for (size_t i = 0; i < s.size();)
    {
        unsigned char c = (unsigned char)s[i];
        // The first byte tells how many follow: C3 A9 has one extra byte and gives 3 << 6 | 0x29 =
        // 0xE9. A sequence cut off by the string's end falls back to its single byte.
        int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        if (i + (size_t)extra >= s.size() + (extra ? 0 : 1))
            extra = 0;
        char32_t v = extra ? (char32_t)(c & (0x3F >> extra)) : c;
        for (int k = 1; k <= extra; k++)
            v = (v << 6) | ((unsigned char)s[i + (size_t)k] & 0x3F);
        out += v;
        i += (size_t)extra + 1;
    }
    return out;
}

// Writes the text with its centre (or left end) at x and its capitals' middle at y, shrinking it to fit
// within the picture's width less a margin.
static void _Text(Canvas& c, const std::string& face, const std::u32string& text, int x, int y, int size,
                  const Rgba& colour, bool left, const Rgba* shadow)
{
    Font& f = Font::Of(face);
    const int room = (int)c.width - 4;
    // Stops at 6 pixels even if the text is still too wide; blend then drops what lies outside.
    // The baseline, shadow and glyphs below all use the shrunk size.
    while (size > 6 && f.Width(text, size) > room)
        size--;
    int pen = left ? x : x - f.Width(text, size) / 2;
    const int baseline = y + (size * 36) / 100; // capitals stand about 0.72 of the size
    for (char32_t ch : text)
    {
        const glyphraster::Bitmap* g = f.Glyph(ch, size);
        if (!g)
            continue;
        // The shadow is drawn before the letter so that the letter covers it, and is skipped when
        // null. It lies a sixteenth of the size to the right and down, at least one pixel: 2
        // pixels at size 32.
        for (const Rgba* col : {shadow, &colour})
        {
            if (!col)
                continue;
            const int off = col == shadow ? std::max(1, size / 16) : 0;
            for (unsigned r = 0; r < g->rows; r++)
                for (unsigned k = 0; k < g->width; k++)
                    c.blend(pen + g->left + (int)k + off, baseline - g->top + (int)r + off, *col,
                            g->at(r, k) / 255.0f);
        }
        pen += (int)(g->advance >> 6);
    }
}

// The whole numbers after a layer's name: exactly count of them, each within a few pictures' sides of the
// picture (a layer's loops run over sums of them, so a larger one would overflow or run for ever).
static std::vector<int> _Ints(const DescLine& l, size_t count)
{
    if (l.words.size() < count + 1)
        throw DescError(l.where, l.words[0] + " takes " + std::to_string(count) + " numbers first");
    const double reach = 4.0 * PICGEN_MAX_SIDE;
    std::vector<int> v;
    for (size_t i = 1; i <= count; i++)
    {
        const double n = r2gen::ParseNumber(l.words[i], l.where);
        // Written as a negated test so that NaN is refused too. A fraction is then cut toward
        // zero: 2.7 becomes 2.
        if (!(n >= -reach && n <= reach))
            throw DescError(l.where, l.words[0] + "'s numbers lie within -" + std::to_string((int)reach) +
                                         ".." + std::to_string((int)reach) + ": \"" + l.words[i] + "\"");
        v.push_back((int)n);
    }
    return v;
}

// The colour word at index i of the line.
static Rgba _ColourAt(const DescLine& l, size_t i)
{
    if (l.words.size() <= i)
        throw DescError(l.where, l.words[0] + " needs its colour");
    return ParseColour(l.words[i], l.where);
}

// The words after index i must be none.
static void _NoMore(const DescLine& l, size_t i)
{
    // i is the number of words the line may have: fill and its colour are 2, so a third word
    // throws.
    if (l.words.size() > i)
        throw DescError(l.where, "too many words after " + l.words[0]);
}

// Layers are drawn in the order of their lines, each over what the canvas already holds. Only text
// depends on language and face.
void DrawLayer(Canvas& c, const DescLine& l, int language, const std::string& face)
{
    const std::string& layer = l.words[0];
    const int W = (int)c.width, H = (int)c.height;
    if (layer == "fill")
    {
        Rgba col = _ColourAt(l, 1);
        _NoMore(l, 2);
        for (int y = 0; y < H; y++)
            for (int x = 0; x < W; x++)
                c.blend(x, y, col);
    }
    else if (layer == "gradient") // TOP BOTTOM [across]: top to bottom, or left to right
    {
        Rgba a = _ColourAt(l, 1), b = _ColourAt(l, 2);
        // The word counts only in fourth place; anything else there fails in _NoMore, which then
        // allows three words.
        bool across = l.words.size() == 4 && l.words[3] == "across";
        _NoMore(l, across ? 4 : 3);
        for (int y = 0; y < H; y++)
            for (int x = 0; x < W; x++)
            {
                // t runs from 0 in the first row or column to 1 in the last. A side of one pixel
                // would divide by zero and takes 0 instead.
                float t = across ? (W > 1 ? (float)x / (float)(W - 1) : 0)
                                 : (H > 1 ? (float)y / (float)(H - 1) : 0);
                Rgba m{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
                       a.a + (b.a - a.a) * t};
                c.blend(x, y, m);
            }
    }
    else if (layer == "frame") // WIDTH COLOUR
    {
        // A width of half the shorter side or more fills the whole picture.
        int w = _Ints(l, 1)[0];
        Rgba col = _ColourAt(l, 2);
        _NoMore(l, 3);
        for (int y = 0; y < H; y++)
            for (int x = 0; x < W; x++)
                if (x < w || y < w || x >= W - w || y >= H - w)
                    c.blend(x, y, col);
    }
    else if (layer == "bar") // X Y W H COLOUR
    {
        std::vector<int> v = _Ints(l, 4);
        Rgba col = _ColourAt(l, 5);
        _NoMore(l, 6);
        for (int y = v[1]; y < v[1] + v[3]; y++)
            for (int x = v[0]; x < v[0] + v[2]; x++)
                c.blend(x, y, col);
    }
    else if (layer == "disc" || layer == "ring") // X Y R [WIDTH] COLOUR, soft-edged
    {
        const bool ring = layer == "ring";
        std::vector<int> v = _Ints(l, ring ? 4 : 3);
        Rgba col = _ColourAt(l, ring ? 5 : 4);
        _NoMore(l, ring ? 6 : 5);
        // A disc's inner of -1 keeps the second term of cover at 1.5 or more, so it never limits a
        // disc.
        const float r = (float)v[2], inner = ring ? r - (float)v[3] : -1.0f;
        for (int y = v[1] - v[2] - 1; y <= v[1] + v[2] + 1; y++)
            for (int x = v[0] - v[2] - 1; x <= v[0] + v[2] + 1; x++)
            {
                float d = xmath_hypotf((float)(x - v[0]), (float)(y - v[1]));
                // Cover falls from 1 to 0 over one pixel around the radius, which is why the loops
                // reach one pixel further: with r 10 it is 1 at distance 9.5, 0.5 at 10 and 0 at
                // 10.5. blend clamps values outside that range.
                float cover = std::min(r + 0.5f - d, d - inner + 0.5f);
                c.blend(x, y, col, cover);
            }
    }
    else if (layer == "arrow") // X Y SIZE left|right|up|down COLOUR: a solid triangle pointing that way
    {
        std::vector<int> v = _Ints(l, 3);
        if (l.words.size() < 5)
            throw DescError(l.where, "arrow X Y SIZE left|right|up|down COLOUR");
        const std::string& dir = l.words[4];
        Rgba col = _ColourAt(l, 5);
        _NoMore(l, 6);
        const int s = v[2];
        for (int dy = -s; dy <= s; dy++)
            for (int dx = -s; dx <= s; dx++)
            {
                // Along: from the base (-s) to the tip (+s); the half-width narrows to the tip.
                int along = dir == "right" ? dx : dir == "left" ? -dx : dir == "down" ? dy : -dy;
                int side = (dir == "right" || dir == "left") ? dy : dx;
                if (dir != "right" && dir != "left" && dir != "up" && dir != "down")
                    throw DescError(l.where, "an arrow points left, right, up or down");
                // With s 8 the base (along -8) reaches 8 pixels to either side of the axis, and
                // the tip (along 8) is a single pixel.
                if (std::abs(side) * 2 <= s - along)
                    c.blend(v[0] + dx, v[1] + dy, col);
            }
    }
    else if (layer == "text") // X Y SIZE COLOUR "WORDS" [left] [shadow=COLOUR] [de= fr= it= es=]
    {
        std::vector<int> v = _Ints(l, 3);
        Rgba col = _ColourAt(l, 4);
        if (l.words.size() < 6)
            throw DescError(l.where, "text X Y SIZE COLOUR \"WORDS\"");
        Params p(l, 6);
        std::string words = l.words[5];
        // The keys of all languages are read whatever the current one is, with the main words as
        // the fallback; only the current language's text is kept.
        for (int k = 1; k < kLanguages; k++)
        {
            std::string t = p.text(kLanguageKeys[k], words);
            if (k == language)
                words = t;
        }
        bool left = p.flag("left");
        std::optional<Rgba> shadow;
        if (p.has("shadow"))
            shadow = ParseColour(p.text("shadow"), l.where);
        p.finish();
        if (v[2] < 4 || v[2] > 200)
            throw DescError(l.where, "a text's size is 4-200 pixels");
        _Text(c, face, _Utf32(words), v[0], v[1], v[2], col, left, shadow ? &*shadow : nullptr);
    }
    else
        throw DescError(l.where,
                        "layers are fill, gradient, frame, bar, disc, ring, arrow and text, not " + layer);
}

// Rows go out bottom first and each texel low byte first: opaque red is 0xFF00, stored as 00 FF.
// Channels are rounded to 0-15, so 0.5 becomes 8.
std::vector<uint8_t> Texels4444(const Canvas& c)
{
    std::vector<uint8_t> out;
    out.reserve(c.px.size() * 2);
    auto q = [](float v) { return (uint32_t)std::lround(std::clamp(v, 0.0f, 1.0f) * 15.0f); };
    for (uint32_t row = 0; row < c.height; row++)
        for (uint32_t x = 0; x < c.width; x++)
        {
            const Rgba& p = c.px[(size_t)(c.height - 1 - row) * c.width + x];
            uint32_t v = q(p.a) << 12 | q(p.r) << 8 | q(p.g) << 4 | q(p.b);
            out.push_back((uint8_t)(v & 255));
            out.push_back((uint8_t)(v >> 8));
        }
    return out;
}

bool Opaque(const Canvas& c)
{
    return std::all_of(c.px.begin(), c.px.end(), [](const Rgba& p) { return p.a >= 1.0f; });
}

// The colour as 15 bits, 5 per channel: the key colours are counted and looked up by.
static uint32_t _Key15(const Rgba& p)
{
    // Alpha is left out, which suits MakePicture, as it palettises opaque tiles only. Counting and
    // lookup both use this key, so each pixel finds its index.
    auto q = [](float v) { return (uint32_t)std::lround(std::clamp(v, 0.0f, 1.0f) * 31.0f); };
    return q(p.r) << 10 | q(p.g) << 5 | q(p.b);
}

// Starts with one box of all the colours and splits until there are 256 boxes or none holds two
// colours. A picture of at most 256 different 15-bit colours therefore gives each its own entry.
Paletted Palettise(const Canvas& c)
{
    // Median cut over the picture's 15-bit colours, weighted by how often each appears.
    std::map<uint32_t, uint32_t> counts;
    for (const Rgba& p : c.px)
        counts[_Key15(p)]++;
    struct Box
    {
        std::vector<std::pair<uint32_t, uint32_t>> colours; // key, count
    };
    std::vector<Box> boxes(1);
    boxes[0].colours.assign(counts.begin(), counts.end());
    auto channel = [](uint32_t key, int ch) { return (key >> (10 - 5 * ch)) & 31; };
    while (boxes.size() < PICGEN_PALETTE)
    {
        // The box with the widest channel range splits at its weighted median.
        int best = -1, bestCh = 0;
        uint32_t bestRange = 0;
        for (size_t i = 0; i < boxes.size(); i++)
            for (int ch = 0; ch < 3; ch++)
            {
                uint32_t lo = 31, hi = 0;
                for (const auto& [key, n] : boxes[i].colours)
                    lo = std::min(lo, channel(key, ch)), hi = std::max(hi, channel(key, ch));
                // On equal ranges the earlier box and channel win. A box of a single colour is
                // passed over, as it cannot be split.
                if (boxes[i].colours.size() > 1 && hi - lo > bestRange)
                    best = (int)i, bestCh = ch, bestRange = hi - lo;
            }
        if (best < 0)
            break;
        auto& v = boxes[(size_t)best].colours;
        // The key breaks ties, so that the order, and with it the palette, is fully determined.
        std::sort(v.begin(), v.end(),
                  [&](const auto& a, const auto& b)
                  {
                      return channel(a.first, bestCh) < channel(b.first, bestCh) ||
                             (channel(a.first, bestCh) == channel(b.first, bestCh) && a.first < b.first);
                  });
        uint64_t total = 0, run = 0;
        for (const auto& kv : v)
            total += kv.second;
        // The number of colours that stay in the lower box. With counts 1, 1 and 6 half the weight
        // is reached only at the third, so the loop ends with 3 and the clamp brings it to 2.
        // Neither box may be empty, since the mean below divides by its count.
        size_t cut = 1;
        for (; cut < v.size(); cut++)
        {
            run += v[cut - 1].second;
            if (run * 2 >= total)
                break;
        }
        cut = std::clamp<size_t>(cut, 1, v.size() - 1);
        Box upper;
        upper.colours.assign(v.begin() + (long)cut, v.end());
        // v refers into boxes, and push_back may move them, so v is trimmed before that and not
        // used after.
        v.resize(cut);
        boxes.push_back(upper);
    }
    Paletted out;
    std::map<uint32_t, uint8_t> index;
    for (size_t i = 0; i < boxes.size(); i++)
    {
        uint64_t n = 0, r = 0, g = 0, b = 0;
        for (const auto& [key, count] : boxes[i].colours)
        {
            n += count, r += channel(key, 0) * count, g += channel(key, 1) * count,
                b += channel(key, 2) * count;
            // There are at most 256 boxes, so the number fits a byte.
            index[key] = (uint8_t)i;
        }
        // Turns a sum of 5-bit values into their mean at 8 bits, rounded to the nearest: one pixel
        // with channel 16 gives (4080 + 15) / 31 = 132.
        auto e = [&](uint64_t sum) { return (uint32_t)((sum * 255 + n * 31 / 2) / (n * 31)); };
        out.palette.push_back(0xFF000000u | e(r) << 16 | e(g) << 8 | e(b));
    }
    // The board takes whole tables: the unused entries are black.
    out.palette.resize(PICGEN_PALETTE, 0xFF000000u);
    // Bottom row first, as in Texels4444.
    for (uint32_t row = 0; row < c.height; row++)
        for (uint32_t x = 0; x < c.width; x++)
            out.texels.push_back(index[_Key15(c.px[(size_t)(c.height - 1 - row) * c.width + x])]);
    return out;
}

std::vector<uint8_t> MipTexels4444(const Canvas& c)
{
    // Each level's texel: the mean of the 2^level square of picture pixels it covers.
    return r2gen::Texels('M', c.width, c.height, PICGEN_TEXFMT_ARGB_4444,
                         [&](uint32_t level, uint32_t x, uint32_t y)
                         {
                             // y counts from the bottom while the canvas counts from the top: in a
                             // picture 16 high, row 0 of level 1 covers canvas rows 14 and 15.
                             const uint32_t n = 1u << level, row0 = c.height - (y + 1) * n;
                             float r = 0, g = 0, b = 0, a = 0;
                             for (uint32_t dy = 0; dy < n; dy++)
                                 for (uint32_t dx = 0; dx < n; dx++)
                                 {
                                     const Rgba& p = c.px[(size_t)(row0 + dy) * c.width + x * n + dx];
                                     // Colours are weighted by alpha so that clear pixels do not
                                     // darken the edges. One opaque red pixel among three clear
                                     // ones gives full red with alpha 0.25, stored as 4.
                                     r += p.r * p.a, g += p.g * p.a, b += p.b * p.a, a += p.a;
                                 }
                             auto q = [](float v)
                             { return (uint32_t)std::lround(std::clamp(v, 0.0f, 1.0f) * 15.0f); };
                             // A wholly clear square has no alpha to divide by and becomes texel
                             // 0.
                             const float k = a > 0 ? 1 / a : 0;
                             return q(a / (float)(n * n)) << 12 | q(r * k) << 8 | q(g * k) << 4 | q(b * k);
                         });
}

std::string NationalName(const std::string& name, int language)
{
    std::string n = name;
    // T1_LOGO in language 1 becomes T1GLOGO. Names under three characters and language numbers out
    // of range come back unchanged.
    if (n.size() > 2 && language >= 0 && language < kLanguages)
        n[2] = kNationalLetters[language];
    return n;
}

// A side as the description gives it: a whole power of two 8-256, checked as a number before it is
// converted (a negative or huge value has no unsigned value).
static bool _Side(double v)
{
    if (!(v >= 8.0 && v <= (double)PICGEN_MAX_SIDE) || v != std::floor(v))
        return false;
    const uint32_t n = (uint32_t)v;
    // A power of two has a single bit set: 64 & 63 is 0, while 24 & 23 is 16 and is refused.
    return !(n & (n - 1));
}

// Splits a comma-separated list of names.
static std::vector<std::string> _Names(const std::string& list)
{
    std::vector<std::string> names;
    size_t at = 0;
    // The test is <= so that a comma at the end yields a last, empty name, which MakePicture
    // refuses rather than ignores.
    while (at <= list.size())
    {
        size_t comma = list.find(',', at);
        names.push_back(list.substr(at, comma == std::string::npos ? std::string::npos : comma - at));
        if (comma == std::string::npos)
            break;
        at = comma + 1;
    }
    return names;
}

// The header is checked before anything is drawn or stored. Then, for each language, one canvas
// the size of all tiles together is drawn and cut up, so that layers run on across the tiles'
// borders. Four names of 64 x 64 make a canvas of 128 x 128.
void MakePicture(const r2gen::Entry& e, r2gen::Archive& archive, r2gen::SideFiles&)
{
    const char kind = e.name()[0];
    if (kind != 'T' && kind != 'M')
        throw DescError(e.head.where, "a picture's name begins with T, or M for one with its mip chain");
    Params p(e.head, 2);
    std::vector<double> size = p.numbers("size");
    bool national = p.flag("national");
    std::string face = p.text("face", kDefaultFace);
    // A picture drawn whole and cut into tiles, left to right and top to bottom: two side by side, or four.
    std::vector<std::string> names{e.name()};
    if (p.has("tiles"))
        for (const std::string& n : _Names(p.text("tiles")))
            names.push_back(n);
    p.finish();
    if (size.size() != 2 || !_Side(size[0]) || !_Side(size[1]))
        throw DescError(e.head.where, "size is W,H, each a power of two 8-256");
    if (size[0] > 8 * size[1] || size[1] > 8 * size[0])
        throw DescError(e.head.where, "a picture's sides are at most 8:1 apart");
    if (names.size() != 1 && names.size() != 2 && names.size() != 4)
        throw DescError(e.head.where, "tiles names one more tile (side by side) or three (two by two)");
    // The picture's own name is in the list and is checked too. NationalName overwrites character
    // 2, so another character than '_' there would be lost.
    for (const std::string& n : names)
        if (n.size() < 3 || n[0] != kind || (national && n[2] != '_'))
            throw DescError(e.head.where,
                            "tiles are of the picture's kind; a national picture's have '_' at character 2");
    const uint32_t w = (uint32_t)size[0], h = (uint32_t)size[1];
    const uint32_t cols = names.size() == 1 ? 1 : 2, rows = names.size() == 4 ? 2 : 1;
    for (int language = 0; language < (national ? kLanguages : 1); language++)
    {
        Canvas c;
        c.width = w * cols;
        c.height = h * rows;
        c.px.assign((size_t)c.width * c.height, Rgba{0, 0, 0, 0});
        for (const DescLine& l : e.body)
            DrawLayer(c, l, language, face);
        for (size_t i = 0; i < names.size(); i++)
        {
            Canvas tile;
            tile.width = w;
            tile.height = h;
            // Of four tiles the last (i = 3) lies in column 1 and row 1, so it starts at (w, h).
            const uint32_t x0 = (uint32_t)(i % cols) * w, y0 = (uint32_t)(i / cols) * h;
            for (uint32_t y = 0; y < h; y++)
                for (uint32_t x = 0; x < w; x++)
                    tile.px.push_back(c.px[(size_t)(y0 + y) * c.width + x0 + x]);
            // An opaque picture is stored at 8 bits through its own palette, the rest at 16.
            const std::string name = national ? NationalName(names[i], language) : names[i];
            // Decided for each tile, so tiles of one picture can differ in format. M tiles always
            // take the 16-bit form with their mip levels.
            if (kind == 'T' && Opaque(tile))
            {
                Paletted pal = Palettise(tile);
                archive.texture(name, w, h, PICGEN_TEXFMT_P_8, pal.texels, pal.palette);
            }
            else
                archive.texture(name, w, h, PICGEN_TEXFMT_ARGB_4444,
                                kind == 'M' ? MipTexels4444(tile) : Texels4444(tile));
        }
    }
}

// Models -------------------------------------------------------------------------------------------------

static std::array<float, 3> _ModelColour(const Params& p, const char* otherwise)
{
    // An eight-digit colour is accepted, but its alpha is dropped.
    Rgba c = ParseColour(p.text("colour", otherwise), p.where());
    return {c.r, c.g, c.b};
}

// Checks the name's first letter as well as the body. The three model makers call it before
// reading their parameters.
static void _NoBody(const r2gen::Entry& e, const char* what)
{
    if (!e.body.empty())
        throw DescError(e.body[0].where, std::string(what) + " has no body lines");
    if (e.name()[0] != 'G')
        throw DescError(e.head.where, std::string(what) + "'s name begins with G");
}

void MakeGlyphModel(const r2gen::Entry& e, r2gen::Archive& archive, r2gen::SideFiles&)
{
    _NoBody(e, "a glyph model");
    Params p(e.head, 2);
    std::u32string symbol = _Utf32(p.text("symbol"));
    float height = (float)p.number("height", 3.2), depth = (float)p.number("depth", 0.6);
    std::array<float, 3> colour = _ModelColour(p, "F0C020");
    std::string face = p.text("face", kDefaultFace);
    p.finish();
    if (symbol.size() != 1 || !(height > 0 && height <= 50) || !(depth > 0 && depth <= 50))
        throw DescError(e.head.where, "symbol is one character; height and depth above 0, at most 50");
    // The glyph drawn a cell per pixel, a block per cell at least half covered.
    const int grid = PICGEN_GLYPH_GRID;
    Canvas c;
    // The 4 extra cells match the margin _Text takes off the width, which leaves 12 cells; a wider
    // symbol is drawn smaller.
    c.width = c.height = (uint32_t)grid + 4;
    c.px.assign((size_t)c.width * c.height, Rgba{0, 0, 0, 0});
    _Text(c, face, symbol, (int)c.width / 2, (int)c.height / 2, grid, Rgba{1, 1, 1, 1}, false, nullptr);
    meshgen::Mesh m;
    m.materials.push_back({0, "", colour[0], colour[1], colour[2], 1, 0.6f, 0.4f, 0, 1});
    m.groups.resize(1);
    m.groups[0].id = 1;
    // The symbol stands on the top of initials entry's tyre, read by its camera, which looks along -y with +z
    // up: its face towards +y, its top along +z and its right along +x, its lowest block on z 0.
    const float cell = height / (float)grid, half = (float)c.width / 2;
    // The scan runs row by row downwards, so the last hit leaves the lowest covered row here.
    uint32_t bottom = 0;
    for (uint32_t i = 0; i < c.px.size(); i++)
        if (c.px[i].a >= 0.5f)
            bottom = i / c.width;
    for (uint32_t y = 0; y < c.height; y++)
        for (uint32_t x = 0; x < c.width; x++)
            if (c.px[(size_t)y * c.width + x].a >= 0.5f)
            {
                // Column 8, the canvas's middle, lands on x 0 and the row bottom on z 0. At the
                // default height of 3.2 a cell is about 0.267 wide.
                float right = ((float)x - half) * cell, up = (float)((int)bottom - (int)y) * cell;
                meshgen::AddBox(m.groups[0], 0, {right, -depth / 2, up},
                                {right + cell, depth / 2, up + cell});
            }
    // Reached when the font lacks the symbol, when it is blank, and when no cell is half covered.
    // The check comes before the bounding sphere, so no empty model is stored.
    if (m.groups[0].tris.empty())
        throw DescError(e.head.where, "the font draws nothing for this symbol");
    m.spheres.push_back(meshgen::BoundingSphere(m, 0));
    meshgen::Write(archive, e.name(), m);
}

void MakeTyre(const r2gen::Entry& e, r2gen::Archive& archive, r2gen::SideFiles&)
{
    _NoBody(e, "a tyre");
    Params p(e.head, 2);
    float radius = (float)p.number("radius", 4.9), height = (float)p.number("height", 3);
    uint32_t segments = p.integer("segments", 32);
    std::array<float, 3> colour = _ModelColour(p, "202022"), hub = {0.55f, 0.55f, 0.58f};
    p.finish();
    if (!(radius > 0 && radius <= 100 && height > 0 && height <= 100) || segments < 6 || segments > 64)
        throw DescError(e.head.where, "radius and height above 0, at most 100; segments 6-64");
    meshgen::Mesh m;
    // The order matters: AddCylinder below is given 0 and 1 as the indices of these two materials.
    m.materials.push_back({0, "", colour[0], colour[1], colour[2], 1, 0.2f, 0.2f, 0, 1});
    m.materials.push_back({0, "", hub[0], hub[1], hub[2], 1, 0.8f, 0.6f, 0, 2});
    m.groups.resize(1);
    m.groups[0].id = 1;
    meshgen::AddCylinder(m.groups[0], 0, 1, {0, -height / 2, 0}, radius, height, (int)segments);
    m.spheres.push_back(meshgen::BoundingSphere(m, 0));
    meshgen::Write(archive, e.name(), m);
}

void MakeModelCopy(const r2gen::Entry& e, r2gen::Archive& archive, r2gen::SideFiles&)
{
    _NoBody(e, "a model copy");
    Params p(e.head, 2);
    std::string from = p.text("from");
    p.finish();
    const r2gen::Object* src = archive.find(from);
    if (!src || from.empty() || from[0] != 'G')
        throw DescError(e.head.where, "from names a G model made earlier in the description");
    // src points into the archive, so the object is copied out before the new entry is added. The
    // references go along with the data, since they tell where its pointers lie.
    r2gen::Object copy = *src;
    r2gen::Object& o = archive.object(e.name(), copy.data);
    o.refs = copy.refs;
}

void MakeScript(const r2gen::Entry& e, r2gen::Archive& archive, r2gen::SideFiles&)
{
    if (!e.body.empty())
        throw DescError(e.body[0].where, "a script has no body lines");
    if (e.name()[0] != 'X')
        throw DescError(e.head.where, "a script's name begins with X");
    Params p(e.head, 2);
    const std::string file = p.text("file");
    p.finish();
    // Refusing a slash and a leading dot keeps the name to a plain file in the description's
    // directory, so ".." cannot lead out of it.
    if (file.empty() || file.find('/') != std::string::npos || file[0] == '.')
        throw DescError(e.head.where, "file names a file beside the description");
    std::ifstream in(e.dir.empty() ? file : e.dir + "/" + file, std::ios::binary);
    if (!in)
        throw DescError(e.head.where, "cannot read " + file);
    std::vector<uint8_t> text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Bytes 1-126 pass, which includes tabs and line ends; letters outside ASCII are refused.
    if (text.empty() || std::any_of(text.begin(), text.end(), [](uint8_t c) { return c == 0 || c > 126; }))
        throw DescError(e.head.where, file + " is empty or not plain text");
    archive.object(e.name(), text).asText();
}
} // namespace picgen
