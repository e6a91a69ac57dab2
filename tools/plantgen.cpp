// Plant-package generator: the demo and track plants and the package's byte layout.
//
// Plant-package generator: the demo tree and bush, the tracks' trees and bushes with their leaf texture, and
// the package's byte layout.
#include "tools/plantgen.h"

#include "platform/glide/glide.h"
#include "tools/texgen.h"
#include "vornt/base/xmath.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace plantgen
{
namespace
{
void _V(r2gen::Bytes& b, const V3& v)
{
    b.f32(v[0]).f32(v[1]).f32(v[2]);
}

void _Segment(r2gen::Bytes& b, const Segment& s)
{
    b.u32(s.shape).u32(s.flags);
    _V(b, s.attach);
    _V(b, s.angles);
    _V(b, s.offset);
    _V(b, s.scale);
    _V(b, s.stiffness);
    b.u32((uint32_t)s.children.size());
    for (const Segment& c : s.children)
        _Segment(b, c);
}
// A random value 0..1 of clump i's component k: the procedural textures' noise at a lattice point.
float _Random(uint32_t seed, uint32_t i, uint32_t k)
{
    return texgen::Noise(i, k, 256, 256, seed);
}

// A segment of a plant: a poster of shape leaning by angles (x, z) from its parent's axis at attach.
Segment _Poster(uint32_t shape, V3 attach, float leanX, float leanZ, float stiffness)
{
    Segment s;
    s.shape = shape, s.flags = 0x1, s.attach = attach, s.angles = {leanX, 0, leanZ};
    s.stiffness = {stiffness, stiffness, stiffness};
    return s;
}
} // namespace

std::vector<uint8_t> Write(const Package& p)
{
    r2gen::Bytes b;
    b.u32(0x556F).u32(0).u32((uint32_t)p.textures.size());
    for (const std::string& t : p.textures)
    {
        char name[12] = {};
        t.copy(name, 11);
        b.raw(name, 12);
    }
    b.u32((uint32_t)p.shapes.size());
    for (const Shape& s : p.shapes)
    {
        for (int i = 0; i < 10; i++)
            b.u32(0);
        b.u32((uint32_t)s.points.size());
        for (const V3& v : s.points)
            _V(b, v);
        b.u32((uint32_t)s.tris.size());
        for (const Tri& t : s.tris)
        {
            b.u32(t.v[0]).u32(t.v[1]).u32(t.v[2]);
            for (int c = 0; c < 3; c++)
                b.f32(t.s[c]).f32(t.t[c]);
            _V(b, t.normal);
            b.zeros(16).u32(t.texture).zeros(28);
        }
    }
    b.u32((uint32_t)p.plants.size());
    for (const Plant& pl : p.plants)
    {
        for (int i = 0; i < 10; i++)
            b.u32(0);
        _V(b, pl.top);
        b.u32(0);
        _Segment(b, pl.root);
    }
    return b.v;
}

Shape Card(float w, float h, uint32_t texture)
{
    Shape s;
    s.points = {V3{0, 0, 0}, V3{w, 0, 0}, V3{w, h, 0}, V3{0, h, 0}};
    Tri a, c;
    a.v = {0, 1, 2}, a.s = {0, 1, 1}, a.t = {1, 1, 0}, a.texture = texture;
    c.v = {0, 2, 3}, c.s = {0, 1, 0}, c.t = {1, 0, 0}, c.texture = texture;
    s.tris = {a, c};
    return s;
}

Package Demo(char letter)
{
    Package p;
    const std::string l(1, letter);
    p.textures = {"TPLBARK" + l + "A00", "TPLLEAF" + l + "A00"};
    p.shapes = {Card(1.0f, 8.0f, 0), Card(4.0f, 4.0f, 1), Card(0.6f, 2.0f, 0)};
    // A tree: a trunk card, two branches turned either way, each with a leaf poster.
    Segment leaf;
    leaf.shape = 1, leaf.flags = 0x1, leaf.attach = {0, 2, 0}, leaf.stiffness = {0.2f, 0.2f, 0.2f};
    Segment branch;
    branch.shape = 2, branch.attach = {0.5f, 6, 0}, branch.angles = {0, 0, 6000},
    branch.stiffness = {0.5f, 0.5f, 0.5f};
    branch.children = {leaf};
    Segment branch2 = branch;
    branch2.angles = {0, 0, -6000};
    Plant tree;
    tree.top = {0, 12, 0};
    tree.root.shape = 0, tree.root.stiffness = {0.9f, 0.9f, 0.9f};
    tree.root.children = {branch, branch2};
    // A bush: a short stem and three leaf cards round it.
    Plant bush;
    bush.top = {0, 3, 0};
    bush.root.shape = 2, bush.root.stiffness = {0.6f, 0.6f, 0.6f};
    for (int i = 0; i < 3; i++)
    {
        Segment card;
        card.shape = 1, card.attach = {0, 1, 0}, card.angles = {0, (float)(i * 21845), 0};
        card.offset = {-2, -1, 0}, card.stiffness = {0.3f, 0.3f, 0.3f};
        bush.root.children.push_back(card);
    }
    p.plants = {tree, bush};
    return p;
}

Package TrackPlants(const std::string& bark, const std::string& leaves)
{
    Package p;
    p.textures = {bark, leaves};
    p.shapes = {Card(1.4f, 7.5f, 0), Card(8.5f, 8.5f, 1), Card(6.5f, 4.5f, 1), Card(5.0f, 3.5f, 1)};
    // The tree: its trunk turns to the viewer about its own axis, as do the crown's three leaf posters that
    // stand on it a little apart, leaning either way and back; deeper segments sway more.
    Plant tree;
    tree.top = {0, 14, 0};
    tree.root = _Poster(0, {0, 0, 0}, 0, 0, 0.9f);
    tree.root.children = {_Poster(1, {0, 4.5f, 0}, 0, 0, 0.5f), _Poster(1, {0, 5.5f, 0}, 1200, 2600, 0.4f),
                          _Poster(1, {0, 5.0f, 0}, -1200, -2600, 0.4f)};
    // The bush: a broad leaf poster on the ground and two smaller ones leaning out of it.
    Plant bush;
    bush.top = {0, 4.5f, 0};
    bush.root = _Poster(2, {0, 0, 0}, 0, 0, 0.6f);
    bush.root.children = {_Poster(3, {0, 0, 0}, 900, 4200, 0.3f), _Poster(3, {0, 0, 0}, -900, -4200, 0.3f)};
    p.plants = {tree, bush};
    return p;
}

std::vector<uint8_t> LeafTexels(const std::vector<uint16_t>& foliage, uint32_t width, uint32_t height,
                                uint32_t size, uint32_t seed)
{
    // Clumps inside the crown's circle, each a disc: its centre and radius in texels.
    struct Clump
    {
        float x, y, r;
    };
    const float n = (float)size, crown = 0.47f * n;
    std::vector<Clump> clumps;
    for (uint32_t i = 0; i < 36; i++)
    {
        const float a = 6.2831853f * _Random(seed, i, 0), d = std::sqrt(_Random(seed, i, 1));
        const float r = n * (0.09f + 0.06f * _Random(seed, i, 2));
        const float reach = std::max(crown - r, 0.0f) * d;
        clumps.push_back({n / 2 + reach * xmath_cosf(a), n / 2 + reach * xmath_sinf(a), r});
    }
    auto texel = [&](uint32_t, uint32_t x, uint32_t y) -> uint32_t
    {
        // The clump drawn last over the texel lies in front: shaded round, darker at its rim and lower down.
        const float px = (float)x + 0.5f, py = (float)y + 0.5f;
        float shade = -1;
        for (const Clump& c : clumps)
        {
            const float d = xmath_hypotf(px - c.x, py - c.y) / c.r;
            if (d < 1)
                shade = (d > 0.86f ? 0.62f : 0.78f + 0.4f * (1 - d)) * (1.1f - 0.35f * py / n);
        }
        if (shade < 0 || foliage.empty())
            return 0;
        const uint32_t f = foliage[(size_t)(y % height) * width + x % width];
        auto channel = [&](uint32_t v, uint32_t max)
        { return std::min((uint32_t)std::lround((float)v * shade), max); };
        const uint32_t c = channel(f >> 11, 31) << 11 | channel((f >> 5) & 63, 63) << 5 | channel(f & 31, 31);
        return c ? c : 0x0841u; // never the key colour
    };
    return r2gen::Texels('T', size, size, GR_TEXFMT_RGB_565, texel);
}

std::string WriteTrackPlants(r2gen::Archive& archive, char letter, const std::string& bark,
                             const std::string& foliage)
{
    const std::string name = std::string("F") + letter + "PLANTS_00";
    if (archive.find(name))
        return name;
    // The textures' headers (colour-table length, format, width, height), then the top level's texels.
    auto header = [&](const std::string& texture)
    {
        const r2gen::Object* o = archive.find(texture);
        std::array<uint32_t, 6> w{};
        for (size_t i = 0; o && o->data.size() >= 36 && i < w.size(); i++)
            w[i] = (uint32_t)o->data[4 * i] | (uint32_t)o->data[4 * i + 1] << 8 |
                   (uint32_t)o->data[4 * i + 2] << 16 | (uint32_t)o->data[4 * i + 3] << 24;
        if (!o || w[4] == 0 || w[5] == 0 || o->data.size() < 36 + 4 * (size_t)w[1] + (size_t)w[4] * w[5])
            throw std::invalid_argument("the plants' texture " + texture + " is not in the archive");
        return w;
    };
    const std::array<uint32_t, 6> f = header(foliage), b = header(bark);
    if (f[1] != 0 || f[3] != GR_TEXFMT_RGB_565 || archive.find(foliage)->data.size() < 36 + 2 * f[4] * f[5])
        throw std::invalid_argument("the plants' foliage texture " + foliage + " is not an RGB 565 texture");
    const std::vector<uint8_t>& data = archive.find(foliage)->data;
    std::vector<uint16_t> texels(f[4] * f[5]);
    for (size_t i = 0; i < texels.size(); i++)
        texels[i] = (uint16_t)(data[36 + 2 * i] | data[37 + 2 * i] << 8);
    const std::string leaves = std::string("TPLLEAF") + letter + "A00";
    constexpr uint32_t kLeafSize = 64;
    archive.texture(leaves, kLeafSize, kLeafSize, GR_TEXFMT_RGB_565,
                    LeafTexels(texels, f[4], f[5], kLeafSize, (uint32_t)letter));
    // The drawing takes a triangle's texture coordinates as the board does, in texels of its texture's
    // extent: 256 along its longer side, less along the shorter.
    Package p = TrackPlants(bark, leaves);
    const std::array<uint32_t, 2> sizes[2] = {{b[4], b[5]}, {kLeafSize, kLeafSize}};
    for (Shape& shape : p.shapes)
        for (Tri& tri : shape.tris)
        {
            const std::array<uint32_t, 2>& size = sizes[tri.texture];
            const float longer = (float)std::max(size[0], size[1]);
            for (int c = 0; c < 3; c++)
                tri.s[c] *= 256.0f * (float)size[0] / longer, tri.t[c] *= 256.0f * (float)size[1] / longer;
        }
    archive.object(name, Write(p));
    return name;
}
} // namespace plantgen
