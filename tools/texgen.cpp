// Procedural texture generator: tileable noise, its patterns, mip levels and the texture entry.
//
// Procedural texture generator: tileable value noise and the patterns drawn with it, box-filtered mip
// levels, and the archive builder's texture entry.
#include "tools/texgen.h"

#include "vornt/base/xmath.h"
#include "platform/glide/glide.h"

#include <algorithm>
#include <cmath>

namespace texgen
{
namespace
{
using Rgb = std::array<float, 3>;

// Mixes by multiplying and folding high bits into low ones; unsigned overflow wraps and is part of
// the mixing. Nothing but the arguments enters, so a recipe gives the same texture on every run,
// and changing a constant changes every pattern.
uint32_t Hash(uint32_t x, uint32_t y, uint32_t seed)
{
    uint32_t h = x * 0x8DA6B343u ^ y * 0xD8163841u ^ seed * 0xCB1AB31Fu;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    return h ^ (h >> 15);
}

// Keeps the top 24 bits, as many as a float holds exactly, so the result runs from 0 up to but not
// including 1. Converting all 32 bits could round up to 1.
float Unit(uint32_t h)
{
    return (float)(h >> 8) * (1.0f / 16777216.0f);
}

// Leaves 0 and 1 in place with a slope of zero at both, so neighbouring noise cells join without a
// crease; 0.25 becomes 0.15625. It does not clamp, so callers pass 0 to 1.
float Smooth(float t)
{
    return t * t * (3 - 2 * t);
}

// The clamp is needed because some patterns add grain to the amount: Ground's can run from about
// -0.075 to 1.075.
Rgb Mix(const Rgb& a, const Rgb& b, float t)
{
    t = std::clamp(t, 0.0f, 1.0f);
    return {a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t, a[2] + (b[2] - a[2]) * t};
}

// Does not limit the result, so a bright colour may pass 1 here; the packing functions clamp it at
// the end.
Rgb Scale(const Rgb& a, float k)
{
    return {a[0] * k, a[1] * k, a[2] * k};
}

// Noise summed over octaves from a coarse period down, each half the weight of the one before.
float Fractal(const Recipe& r, uint32_t x, uint32_t y, uint32_t period, int octaves, uint32_t salt)
{
    float sum = 0, weight = 1, total = 0;
    // Period 8 with three octaves sums periods 8, 4 and 2 at weights 1, 0.5 and 0.25. The test on
    // period ends the sum before halving reaches 0, which Noise could not take a remainder by.
    for (int o = 0; o < octaves && period >= 1; o++, period /= 2, weight *= 0.5f)
    {
        sum += weight * Noise(x, y, period, r.width, r.seed + salt + (uint32_t)o * 101);
        total += weight;
    }
    // Dividing by the weights used, 1.75 in that case, keeps the result within 0 to 1 however many
    // octaves ran.
    return sum / total;
}

// One texel of the pattern: its colour and whether it is solid (the fence's holes are not).
Rgb Texel(const Recipe& r, uint32_t x, uint32_t y, bool& solid)
{
    const float u = ((float)x + 0.5f) / (float)r.width, v = ((float)y + 0.5f) / (float)r.height;
    const float grain = Unit(Hash(x, y, r.seed * 7 + 3));
    // Set before the switch so that only Fence has to deal with holes.
    solid = true;
    switch (r.pattern)
    {
        case Pattern::Asphalt:
        {
            Rgb c = Scale(r.colour, 0.85f + 0.3f * Fractal(r, x, y, 8, 3, 1) + 0.1f * (grain - 0.5f));
            const float edge = std::min(u, 1 - u);
            // Distance to the nearer side, so one test draws both lines: at width 64 they cover
            // texels 2 and 3 and their mirror images 60 and 61.
            if (edge > 0.03f && edge < 0.06f)
                c = r.accent; // the edge lines
            // At width 64 this is texels 31 and 32. Drawing only the first half of the height
            // gives one dash and one gap per repeat of the texture.
            if (std::fabs(u - 0.5f) < 0.015f && v < 0.5f)
                c = r.accent; // the dashed centre line
            return c;
        }
        case Pattern::Dirt:
        {
            Rgb c =
                Mix(r.colour, r.accent, 0.25f + 0.6f * (Fractal(r, x, y, 16, 4, 2) - 0.5f) + 0.15f * grain);
            // Two tyre tracks along the road, their tread every few texels.
            for (float track : {0.3f, 0.7f})
                if (std::fabs(u - track) < 0.06f)
                    c = Scale(c, y % 4 < 2 ? 0.7f : 0.8f);
            return c;
        }
        case Pattern::Mud:
        {
            const float blot = Fractal(r, x, y, 16, 3, 3);
            // Stretches the middle of the noise: up to 0.4 is plain colour, from 0.65 on plain
            // accent, and 0.5 gives 0.4, smoothed to 0.352.
            Rgb c = Mix(r.colour, r.accent, Smooth(std::clamp((blot - 0.4f) * 4, 0.0f, 1.0f)));
            return blot > 0.62f && grain > 0.7f ? Mix(c, {1, 1, 1}, 0.3f) : c; // wet glints
        }
        case Pattern::Gravel:
        {
            // Halving the coordinates gives each two by two block of texels one hash, and so one
            // stone.
            const uint32_t stone = Hash(x / 2, y / 2, r.seed + 17);
            // One value picks both the colour and its brightness: below 0.3 the accent at 0.8 to
            // 1.1, otherwise the main colour at 0.87 to 1.15.
            const float shade = Unit(stone);
            return shade < 0.3f ? Scale(r.accent, 0.8f + shade) : Scale(r.colour, 0.75f + 0.4f * shade);
        }
        case Pattern::Water:
        {
            const float k = 2 * 3.14159265f;
            // A quarter turn per frame, so frames 0 to 3 make a full cycle and frame 0 follows
            // frame 3 without a jump.
            const float phase = (float)r.frame * 0.25f * k;
            // The waves complete whole cycles across u and v, which lets them tile, and take the
            // phase with opposite signs, so they travel against each other. The sum stays within 0
            // to 1, and the noise mixed in below does not move with the frame.
            const float wave =
                0.5f + 0.25f * xmath_sinf(k * 2 * v + phase) + 0.25f * xmath_sinf(k * (3 * u + v) - phase);
            return Mix(r.colour, r.accent, 0.6f * wave + 0.4f * Fractal(r, x, y, 16, 2, 4));
        }
        case Pattern::Ground:
            return Mix(r.colour, r.accent, Smooth(Fractal(r, x, y, 32, 4, 5)) + 0.15f * (grain - 0.5f));
        case Pattern::Blocks:
        {
            // Odd rows are shifted by half a block: even rows have upright joints at x 0 and 16,
            // odd rows at 8 and 24.
            const uint32_t row = y / 8, shift = row % 2 ? 8 : 0;
            const bool joint = y % 8 == 0 || (x + shift) % 16 == 0;
            return joint ? r.accent
                         : Scale(r.colour, 0.85f + 0.3f * Unit(Hash((x + shift) / 16, row, r.seed)));
        }
        case Pattern::Rock:
        {
            // Four bands over the height, each bent by up to 0.6 of a band by the noise.
            const float strata =
                0.5f + 0.5f * xmath_sinf(2 * 3.14159265f * (4 * v + 0.6f * Fractal(r, x, y, 16, 2, 6)));
            return Mix(r.colour, r.accent, 0.6f * strata + 0.4f * Fractal(r, x, y, 8, 3, 7));
        }
        case Pattern::Planks:
        {
            const uint32_t board = y / 8;
            // Boards are eight texels high, and their end seams move by 23 texels a board, so they
            // do not line up: x is 0 on board 0, 41 on board 1 and 18 on board 2.
            const bool seam = y % 8 == 0 || (x + board * 23) % 64 == 0;
            // Multiplying y by 8 makes the noise change eight times faster across the board than
            // along it, which draws it out into streaks. The board number in the seed gives each
            // board its own grain.
            const float streak = 0.8f + 0.3f * Noise(x, y * 8, 8, r.width, r.seed + board);
            return seam ? r.accent : Scale(r.colour, streak);
        }
        case Pattern::Fence:
        {
            // Posts, rails and wires in both diagonals. Adding the height keeps the difference
            // positive and, as a multiple of eight, leaves the wires where they are.
            solid = x % 16 < 3 || y % 8 < 1 || (x + y) % 8 == 0 || (x + r.height - y) % 8 == 0;
            // Holes get the accent colour too, so averaging in the lower levels brings in no
            // colour foreign to the fence.
            return x % 16 < 3 ? r.colour : r.accent;
        }
        case Pattern::Chequer:
            // Eight by four fields whatever the size; at width 64 each is eight texels wide.
            return ((x * 8 / r.width) + (y * 4 / r.height)) % 2 ? r.colour : r.accent;
        case Pattern::Foliage:
            return Mix(r.colour, r.accent, Fractal(r, x, y, 8, 3, 8) + 0.3f * (grain - 0.5f));
    }
    return r.colour;
}

uint32_t Pack565(const Rgb& c)
{
    // Rounds to the nearest step after clamping; a grey of 0.5 becomes 16, 32, 16, packed as
    // 0x8410.
    auto q = [](float v, int max) { return (uint32_t)std::lround(std::clamp(v, 0.0f, 1.0f) * (float)max); };
    return q(c[0], 31) << 11 | q(c[1], 63) << 5 | q(c[2], 31);
}

uint32_t Pack1555(const Rgb& c, bool solid)
{
    auto q = [](float v) { return (uint32_t)std::lround(std::clamp(v, 0.0f, 1.0f) * 31.0f); };
    // The top bit marks a solid texel; a hole keeps its colour bits.
    return (solid ? 0x8000u : 0u) | q(c[0]) << 10 | q(c[1]) << 5 | q(c[2]);
}

// One mip level: colours and coverage, row by row.
struct Level
{
    // Both vectors are indexed by y * width + x and must grow together.
    uint32_t width, height;
    std::vector<Rgb> colour;
    std::vector<float> cover;
};
} // namespace

float Noise(uint32_t x, uint32_t y, uint32_t period, uint32_t texels, uint32_t seed)
{
    // Lattice points every texels / period texels, wrapping at the period so the texture tiles.
    const float step = (float)texels / (float)std::max(period, 1u);
    // With 64 texels and period 8 a cell is 8 texels wide: x = 63 gives 7.875, in cell 7, blended
    // towards point 8, which the remainder below turns into point 0.
    const float fx = (float)x / step, fy = (float)y / step;
    const uint32_t ix = (uint32_t)fx, iy = (uint32_t)fy;
    const float tx = Smooth(fx - (float)ix), ty = Smooth(fy - (float)iy);
    auto at = [&](uint32_t i, uint32_t j) { return Unit(Hash(i % period, j % period, seed)); };
    const float top = at(ix, iy) + (at(ix + 1, iy) - at(ix, iy)) * tx;
    const float bottom = at(ix, iy + 1) + (at(ix + 1, iy + 1) - at(ix, iy + 1)) * tx;
    return top + (bottom - top) * ty;
}

// Only the fence needs an alpha bit; the others use it for finer green. Make and Texels both ask
// here, so the declared format matches the packed data.
uint32_t Format(const Recipe& r)
{
    return r.pattern == Pattern::Fence ? GR_TEXFMT_ARGB_1555 : GR_TEXFMT_RGB_565;
}

std::vector<uint8_t> Texels(const Recipe& r, char kind)
{
    std::vector<Level> levels(1);
    Level& top = levels[0];
    top.width = r.width, top.height = r.height;
    for (uint32_t y = 0; y < r.height; y++)
        for (uint32_t x = 0; x < r.width; x++)
        {
            bool solid = true;
            top.colour.push_back(Texel(r, x, y, solid));
            top.cover.push_back(solid ? 1.0f : 0.0f);
        }
    // Each lower level averages two by two texels of the one above.
    while (kind == 'M' && levels.back().width > 1 && levels.back().height > 1)
    {
        // This refers into the vector, so adding the new level must stay the last step of the
        // loop, since it may move the storage. Halving ends once either side is 1: 64 x 32 gives
        // six levels, the last 2 x 1.
        const Level& up = levels.back();
        Level down{up.width / 2, up.height / 2, {}, {}};
        for (uint32_t y = 0; y < down.height; y++)
            for (uint32_t x = 0; x < down.width; x++)
            {
                Rgb sum{0, 0, 0};
                float cover = 0;
                for (uint32_t k = 0; k < 4; k++)
                {
                    // k / 2 picks the row and k % 2 the column, so k = 3 is the lower right of the
                    // four texels.
                    const size_t i = (size_t)(2 * y + k / 2) * up.width + 2 * x + k % 2;
                    for (int c = 0; c < 3; c++)
                        sum[c] += up.colour[i][c] * 0.25f;
                    cover += up.cover[i] * 0.25f;
                }
                down.colour.push_back(sum);
                down.cover.push_back(cover);
            }
        levels.push_back(std::move(down));
    }
    const bool alpha = Format(r) == GR_TEXFMT_ARGB_1555;
    return r2gen::Texels(kind, r.width, r.height, Format(r),
                         [&](uint32_t level, uint32_t x, uint32_t y)
                         {
                             const Level& l = levels[level];
                             const size_t i = (size_t)y * l.width + x;
                             // Coverage is averaged unrounded from level to level and cut only
                             // here, so on the first lower level two solid texels out of four make
                             // a solid one.
                             return alpha ? Pack1555(l.colour[i], l.cover[i] >= 0.5f) : Pack565(l.colour[i]);
                         });
}

void Make(const r2gen::Entry& e, r2gen::Archive& archive, r2gen::SideFiles&)
{
    using r2gen::DescError;
    if (!e.body.empty())
        throw DescError(e.body[0].where, "a texture has no body lines");
    const char kind = e.name()[0];
    if (kind != 'T' && kind != 'M')
        throw DescError(e.head.where, "a texture's name begins with T or M");
    // clang-format off
    static const struct { const char* name; Pattern pattern; } kPatterns[] = {
        {"asphalt", Pattern::Asphalt}, {"dirt", Pattern::Dirt},     {"mud", Pattern::Mud},
        {"gravel", Pattern::Gravel},   {"water", Pattern::Water},   {"ground", Pattern::Ground},
        {"blocks", Pattern::Blocks},   {"rock", Pattern::Rock},     {"planks", Pattern::Planks},
        {"fence", Pattern::Fence},     {"chequer", Pattern::Chequer}, {"foliage", Pattern::Foliage},
    };
    // clang-format on
    r2gen::Params p(e.head, 2);
    const std::string pattern = p.text("pattern");
    Recipe r;
    r.width = p.integer("size", 64);
    // Read after size, since a texture without a height is square.
    r.height = p.integer("height", r.width);
    auto colour = [&](const char* key, std::array<float, 3>& out)
    {
        if (!p.has(key))
            return;
        std::vector<double> c = p.numbers(key);
        // An absent key has already returned, leaving the recipe's own colour; a given one must
        // have exactly three values.
        if (c.size() != 3 || std::any_of(c.begin(), c.end(), [](double v) { return v < 0 || v > 1; }))
            throw DescError(e.head.where, std::string(key) + " is three values 0-1");
        out = {(float)c[0], (float)c[1], (float)c[2]};
    };
    colour("colour", r.colour);
    colour("accent", r.accent);
    r.seed = p.integer("seed", 1);
    r.frame = (int)p.integer("frame", 0);
    p.finish();
    const auto* row = std::find_if(std::begin(kPatterns), std::end(kPatterns),
                                   [&](const auto& k) { return pattern == k.name; });
    if (row == std::end(kPatterns))
        throw DescError(e.head.where, "unknown pattern " + pattern);
    r.pattern = row->pattern;
    // A power of two shares no bit with the number below it: 64 & 63 is 0, while 96 & 95 is 64.
    // The halving of the mip levels and the eight-texel steps of the patterns depend on such
    // sides, so this is checked before any texel is made.
    auto side = [](uint32_t s) { return s >= 8 && s <= 256 && !(s & (s - 1)); };
    if (!side(r.width) || !side(r.height) || r.frame < 0 || r.frame > 3)
        throw DescError(e.head.where, "sides are powers of two 8-256 and frame is 0-3");
    archive.texture(e.name(), r.width, r.height, Format(r), Texels(r, kind));
}
} // namespace texgen
