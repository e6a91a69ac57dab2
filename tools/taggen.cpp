// Racer-tag generator: the sixteen cells of the tag texture drawn at build time.
#include "tools/taggen.h"

#include "platform/glide/glide.h"

#include <cmath>
#include <cstdlib>

namespace taggen
{
namespace
{
struct Colour
{
    float r, g, b;
};

// clang-format off
// The cells' colours: units 1..4 in the first and second colour, the blink cells, the computer trucks and
// the flag carrier; the arrows are white.
const Colour kCellColour[16] = {
    {0.9f, 0.15f, 0.1f}, {0.1f, 0.35f, 0.95f}, {0.1f, 0.8f, 0.2f}, {0.95f, 0.85f, 0.1f},
    {0.95f, 0.5f, 0.1f}, {0.6f, 0.2f, 0.9f},   {0.1f, 0.85f, 0.85f}, {0.95f, 0.3f, 0.6f},
    {1.0f, 1.0f, 1.0f},  {0.55f, 0.55f, 0.55f}, {0.85f, 0.85f, 0.85f}, {1.0f, 1.0f, 1.0f},
    {1.0f, 1.0f, 1.0f},  {1.0f, 1.0f, 1.0f},   {1.0f, 1.0f, 1.0f},  {1.0f, 1.0f, 1.0f},
};
// clang-format on

uint16_t Pack(float a, Colour c)
{
    auto q = [](float v) { return (uint16_t)std::lround(std::fmin(std::fmax(v, 0.0f), 1.0f) * 15.0f); };
    return (uint16_t)(q(a) << 12 | q(c.r) << 8 | q(c.g) << 4 | q(c.b));
}

// The texel of cell n at (x, y) inside it, y counted from the cell's top: alpha and colour.
uint16_t CellTexel(int n, bool team, int x, int y)
{
    const float u = ((float)x + 0.5f) / (float)kCell * 2.0f - 1.0f; // -1..1 across
    const float v = 1.0f - ((float)y + 0.5f) / (float)kCell * 2.0f; // -1..1 up
    Colour c = kCellColour[n];
    if (team && n < 8)
        c = n < 4 ? Colour{0.9f, 0.15f, 0.1f} : Colour{0.1f, 0.35f, 0.95f};
    if (n >= 12)
    {
        // An arrow pointing down, right, up or left: a triangle with its tip at the edge.
        float along = n == 12 ? -v : n == 13 ? u : n == 14 ? v : -u;
        float across = (n == 12 || n == 14) ? u : v;
        bool in = along < 0.8f && along > -0.6f && std::fabs(across) < 0.7f * (0.8f - along) / 1.4f;
        return in ? Pack(1.0f, c) : 0;
    }
    const float r = std::sqrt(u * u + v * v);
    if (r > 0.9f)
        return 0;
    if (r > 0.78f)
        return Pack(1.0f, Colour{0.05f, 0.05f, 0.05f}); // a dark rim
    if (n == 11)
    {
        // The flag carrier: a chequered badge.
        bool dark = ((int)std::floor((u + 1.0f) * 4.0f) + (int)std::floor((v + 1.0f) * 4.0f)) & 1;
        return Pack(1.0f, dark ? Colour{0.05f, 0.05f, 0.05f} : Colour{1.0f, 1.0f, 1.0f});
    }
    // Units carry one to four white pips; the other cells are plain badges.
    int pips = n < 8 ? (n & 3) + 1 : 0;
    for (int i = 0; i < pips; i++)
    {
        float px = pips == 1 ? 0.0f : -0.45f + 0.9f * (float)i / (float)(pips - 1);
        if ((u - px) * (u - px) + v * v < 0.035f)
            return Pack(1.0f, Colour{1.0f, 1.0f, 1.0f});
    }
    return Pack(0.9f, c);
}
} // namespace

std::vector<uint8_t> TagTexels(bool team)
{
    std::vector<uint8_t> texels(kSize * kSize * 2);
    for (uint32_t row = 0; row < kSize; row++)
        for (uint32_t col = 0; col < kSize; col++)
        {
            // Texel rows count t from 0 at the bottom: cell row 0 sits at the top of t.
            uint32_t fromTop = kSize - 1 - row;
            int n = (int)((fromTop / kCell) * 4 + col / kCell);
            uint16_t t = CellTexel(n, team, (int)(col % kCell), (int)(fromTop % kCell));
            texels[(row * kSize + col) * 2] = (uint8_t)(t & 0xFF);
            texels[(row * kSize + col) * 2 + 1] = (uint8_t)(t >> 8);
        }
    return texels;
}

void Make(const r2gen::Entry& e, r2gen::Archive& archive, r2gen::SideFiles&)
{
    using r2gen::DescError;
    if (!e.body.empty())
        throw DescError(e.body[0].where, "a tag texture has no body lines");
    if (e.name()[0] != 'T')
        throw DescError(e.head.where, "a tag texture's name begins with T");
    r2gen::Params p(e.head, 2);
    bool team = p.flag("team");
    p.finish();
    archive.texture(e.name(), kSize, kSize, GR_TEXFMT_ARGB_4444, TagTexels(team));
}
} // namespace taggen
