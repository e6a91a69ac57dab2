// Plant-package generator: the demo tree and bush, and the package's byte layout.
#include "tools/plantgen.h"

#include "tools/r2gen.h"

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
} // namespace plantgen
