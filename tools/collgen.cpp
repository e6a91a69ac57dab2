// Collision data generator: triangles, surfaces from meshes, the world grid and its byte layout.
#include "tools/collgen.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <stdexcept>
#include <tuple>

namespace collgen
{
namespace
{
using Vec = std::array<float, 3>;

Vec Of(const meshgen::V3& v)
{
    return {v.x, v.y, v.z};
}

Vec Minus(const Vec& a, const Vec& b)
{
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}

float Inner(const Vec& a, const Vec& b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

void Put(r2gen::Bytes& out, const Vec& v)
{
    out.f32(v[0]).f32(v[1]).f32(v[2]);
}

// Pads with zero bytes to the next multiple of 4 and returns the new size, which is the offset of
// whatever is appended next.
uint32_t Align(r2gen::Bytes& b)
{
    while (b.size() % 4)
        b.u8(0);
    return (uint32_t)b.size();
}
} // namespace

// The record is 4 zero bytes, the unit normal, the plane constant, 1 / det, axis and type as one
// byte each, three 16-bit indices, three edges and their squared lengths: 4 + 12 + 4 + 4 + 2 + 6 +
// 36 + 12 = 80 bytes.
void WriteTri(r2gen::Bytes& out, const std::array<meshgen::V3, 3>& p, const std::array<uint16_t, 3>& idx,
              uint8_t type)
{
    Vec t0 = Of(p[0]), e0 = Minus(Of(p[1]), t0), e1 = Minus(Of(p[2]), t0), e2 = Minus(Of(p[2]), Of(p[1]));
    Vec n = {e0[1] * e1[2] - e0[2] * e1[1], e0[2] * e1[0] - e0[0] * e1[2], e0[0] * e1[1] - e0[1] * e1[0]};
    float length = std::sqrt(Inner(n, n));
    // Written as a negation so that a NaN length is refused along with zero.
    if (!(length > 0))
        throw std::invalid_argument("a collision triangle has no area");
    for (float& c : n)
        c *= 1 / length;
    // The projection plane drops the normal's largest component; the point test's weights need 1 / det.
    int axis = std::fabs(n[0]) >= std::fabs(n[1]) && std::fabs(n[0]) >= std::fabs(n[2]) ? 0
               : std::fabs(n[1]) >= std::fabs(n[2])                                     ? 1
                                                                                        : 2;
    int u = axis == 0 ? 1 : 0, v = axis == 2 ? 1 : 2;
    // Up to its sign this is the unnormalised normal's component on the dropped axis, the largest
    // one, so it is not zero in exact arithmetic. Corners (0,0,0), (0,0,2), (2,0,0) give the
    // normal (0,4,0), axis 1 and det 0 * 0 - 2 * 2 = -4.
    float det = e0[u] * e1[v] - e0[v] * e1[u];
    out.u32(0);
    Put(out, n);
    out.f32(-Inner(n, t0)).f32(1 / det).u8((uint32_t)axis).u8(type);
    out.u16(idx[0]).u16(idx[1]).u16(idx[2]);
    for (const Vec& e : {e0, e1, e2})
        Put(out, e);
    for (const Vec& e : {e0, e1, e2})
        out.f32(Inner(e, e));
}

void SurfaceBuilder::add(const std::array<meshgen::V3, 3>& p, uint8_t type)
{
    std::array<uint16_t, 3> idx;
    for (int k = 0; k < 3; k++)
    {
        // The candidate index is the vertex count before any push; a corner already seen keeps its
        // first index, as emplace leaves an existing entry alone.
        auto [it, added] =
            m_seen.emplace(std::make_tuple(p[k].x, p[k].y, p[k].z), (uint16_t)surface.vertices.size());
        if (added)
        {
            if (surface.vertices.size() == 0xFFFF)
                throw std::invalid_argument("a collision surface holds at most 65535 vertices");
            surface.vertices.push_back(p[k]);
        }
        idx[k] = it->second;
    }
    if (surface.tris.size() == 0xFFFF)
        throw std::invalid_argument("a collision surface holds at most 65535 triangles");
    // Both lists grow together: types[t] belongs to tris[t].
    surface.tris.push_back(idx);
    surface.types.push_back(type);
}

Surface FromMesh(const meshgen::Mesh& m, uint8_t type)
{
    // One builder serves all groups, so vertices are shared across group borders too.
    SurfaceBuilder b;
    for (const meshgen::Group& g : m.groups)
        for (const meshgen::Triangle& t : g.tris)
            b.add({t.c[0].p, t.c[1].p, t.c[2].p}, type);
    return b.surface;
}

int CellOf(float v, float origin, int32_t n, float scale)
{
    // With scale = 1 / (cell * n) this is the distance from origin in cells: v 30, origin -20, n 7
    // and cell 20 give 50 * 7 / 140 = 2.5, so cell 2.
    float f = (v - origin) * (float)n * scale;
    if (!(f > 0))
        return 0;
    return f >= (float)n ? n - 1 : (int)f;
}

Grid MakeGrid(const Surface& s, float cell)
{
    Grid g;
    if (s.vertices.empty())
        return g;
    float lo[2] = {s.vertices[0].x, s.vertices[0].z}, hi[2] = {lo[0], lo[1]};
    for (const meshgen::V3& p : s.vertices)
    {
        lo[0] = std::min(lo[0], p.x), hi[0] = std::max(hi[0], p.x);
        lo[1] = std::min(lo[1], p.z), hi[1] = std::max(hi[1], p.z);
    }
    // The 2 extra cells are the margin, one on each side: x from 0 to 100 with cell 20 gives 5 + 2
    // = 7 columns from x0 = -20 to 120.
    g.nx = (int32_t)std::ceil((hi[0] - lo[0]) / cell) + 2;
    g.nz = (int32_t)std::ceil((hi[1] - lo[1]) / cell) + 2;
    g.x0 = lo[0] - cell;
    g.z0 = lo[1] - cell;
    g.sx = 1 / (cell * (float)g.nx);
    g.sz = 1 / (cell * (float)g.nz);
    g.cells.resize((size_t)g.nx * (size_t)g.nz);
    // Triangles are taken in index order, so each cell's list is ascending and without duplicates.
    for (size_t t = 0; t < s.tris.size(); t++)
    {
        float tlo[2] = {1e30f, 1e30f}, thi[2] = {-1e30f, -1e30f};
        for (uint16_t i : s.tris[t])
        {
            const meshgen::V3& p = s.vertices[i];
            tlo[0] = std::min(tlo[0], p.x), thi[0] = std::max(thi[0], p.x);
            tlo[1] = std::min(tlo[1], p.z), thi[1] = std::max(thi[1], p.z);
        }
        // The game's own cell function: a sphere overlapping the box lands in a cell that lists the triangle.
        for (int row = CellOf(tlo[1], g.z0, g.nz, g.sz); row <= CellOf(thi[1], g.z0, g.nz, g.sz); row++)
            for (int col = CellOf(tlo[0], g.x0, g.nx, g.sx); col <= CellOf(thi[0], g.x0, g.nx, g.sx); col++)
                g.cells[(size_t)row * (size_t)g.nx + (size_t)col].push_back((uint16_t)t);
    }
    return g;
}

Layout WriteWorld(r2gen::Object& object, const Surface& s, float cell)
{
    Layout l;
    l.grid = MakeGrid(s, cell);
    l.vertexCount = (uint32_t)s.vertices.size();
    l.triCount = (uint32_t)s.tris.size();
    r2gen::Bytes b;
    // The new data follows the block's own bytes in the same buffer, so every offset taken from b
    // is an offset within the object.
    b.v = std::move(object.data);
    l.vertices = Align(b);
    for (const meshgen::V3& p : s.vertices)
        Put(b, Of(p));
    // Needs no padding: vertices start aligned, and the 12-byte vertices and 80-byte triangles
    // keep to multiples of 4.
    l.tris = (uint32_t)b.size();
    for (size_t t = 0; t < s.tris.size(); t++)
        WriteTri(b, {s.vertices[s.tris[t][0]], s.vertices[s.tris[t][1]], s.vertices[s.tris[t][2]]}, s.tris[t],
                 s.types[t]);
    l.cells = (uint32_t)b.size();
    // The whole cell table is reserved before any list, so cell c lies at l.cells + 8 * c; an
    // empty cell keeps count 0 and pointer 0.
    b.zeros(l.grid.cells.size() * kCellSize);
    std::vector<uint32_t> pointers;
    for (size_t c = 0; c < l.grid.cells.size(); c++)
    {
        const std::vector<uint16_t>& list = l.grid.cells[c];
        if (list.empty())
            continue;
        uint32_t at = l.cells + (uint32_t)c * kCellSize;
        b.put32(at, (uint32_t)list.size());
        // Align runs before the word is stored, so the pointer is the padded offset where this
        // cell's indices begin.
        b.put32(at + 4, Align(b));
        pointers.push_back(at + 4);
        for (uint16_t t : list)
            b.u16(t);
    }
    Align(b);
    b.put32(kSurfaceOffset, l.vertexCount).put32(kSurfaceOffset + 4, l.triCount);
    b.put32(kGridOffset, (uint32_t)l.grid.nx).put32(kGridOffset + 4, (uint32_t)l.grid.nz);
    uint32_t at = kGridOffset + 8;
    for (float f : {l.grid.sx, l.grid.sz, l.grid.x0, l.grid.z0})
    {
        uint32_t w;
        std::memcpy(&w, &f, 4);
        b.put32(at, w);
        at += 4;
    }
    for (auto [word, target, present] : {std::tuple{kSurfaceOffset + 8, l.vertices, l.vertexCount > 0},
                                         std::tuple{kSurfaceOffset + 12, l.tris, l.triCount > 0},
                                         std::tuple{kGridOffset + 24, l.cells, !l.grid.cells.empty()}})
        if (present)
        {
            b.put32(word, target);
            pointers.push_back(word);
        }
    // The data must be back in the object before its pointer words are passed to internal, as it
    // was moved out above.
    object.data = std::move(b.v);
    for (uint32_t word : pointers)
        object.internal(word);
    return l;
}
} // namespace collgen
