// World-block generator: the block's header, terrain mesh, sectors, edges and tables, field by field.
//
// World-block generator: the block's header, the terrain mesh embedded at 556, then the sectors, edges,
// connections, the sectors' pointer lists, tripwires and a fog table, each written field by field.
#include "tools/worldgen.h"

#include "vornt/base/xmath.h"
#include "platform/glide/glide.h"
#include "tools/pathgen.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace worldgen
{
namespace
{
constexpr float kPi = 3.14159265f;

struct Geometry
{
    float x, z;   // centre line
    float rx, rz; // unit vector to the right of the direction of travel
};

// The centre line and the right vector at position s (in sectors).
Geometry At(const World& w, float s)
{
    if (w.loop)
    {
        float a = 2 * kPi * s / (float)w.sectors;
        return {w.radius * xmath_cosf(a), w.radius * xmath_sinf(a), xmath_cosf(a), xmath_sinf(a)};
    }
    return {0, w.length * s, 1, 0};
}

// A triangle whose front face (the side (c1 - c0) x (c2 - c0) points to) is the side n points to.
meshgen::Triangle Facing(meshgen::V3 a, meshgen::V3 b, meshgen::V3 c, meshgen::V3 n)
{
    meshgen::Triangle t;
    t.c[0] = {a, n, 0, 0};
    t.c[1] = {b, n, 1, 0};
    t.c[2] = {c, n, 1, 1};
    float ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z, vx = c.x - a.x, vy = c.y - a.y, vz = c.z - a.z;
    float cx = uy * vz - uz * vy, cy = uz * vx - ux * vz, cz = ux * vy - uy * vx;
    if (cx * n.x + cy * n.y + cz * n.z < 0)
        std::swap(t.c[1], t.c[2]);
    return t;
}

// A quad of two triangles facing n.
void Quad(meshgen::Group& g, meshgen::V3 a, meshgen::V3 b, meshgen::V3 c, meshgen::V3 d, meshgen::V3 n)
{
    g.tris.push_back(Facing(a, b, c, n));
    g.tris.push_back(Facing(a, c, d, n));
}

// A quad of two triangles from corners a, b, c, d (in turn round the quad) with their texture coordinates.
void TexturedQuad(meshgen::Group& g, int material, const std::array<meshgen::V3, 4>& p,
                  const std::array<std::array<float, 2>, 4>& st, meshgen::V3 n)
{
    meshgen::Corner c[4];
    for (int k = 0; k < 4; k++)
        c[k] = {p[k], n, st[k][0], st[k][1]};
    for (auto [i, j] : {std::array<int, 2>{1, 2}, std::array<int, 2>{2, 3}})
    {
        meshgen::Triangle t = Facing(p[0], p[i], p[j], n);
        t.material = material;
        bool swapped = t.c[1].p.x != p[i].x || t.c[1].p.y != p[i].y || t.c[1].p.z != p[i].z;
        t.c[0] = c[0];
        t.c[1] = swapped ? c[j] : c[i];
        t.c[2] = swapped ? c[i] : c[j];
        g.tris.push_back(t);
    }
}

// The terrain: per sector a floor and a wall on each side, facing into the track, and the scenery.
meshgen::Mesh Terrain(const World& w)
{
    meshgen::Mesh m;
    m.flags = 1; // model space is world space
    m.materials.push_back({0, "", w.red, w.green, w.blue, 1, 0, 0, 0, 1});
    m.materials.push_back({0, "", w.wallColour[0], w.wallColour[1], w.wallColour[2], 1, 0, 0, 0, 2});
    int fence = -1, glass = -1;
    if (w.fenceSectors > 0)
    {
        fence = (int)m.materials.size();
        m.materials.push_back(
            {meshgen::kTextured | meshgen::kTwoSided, kFenceTexture, 1, 1, 1, 1, 0, 0, 0, 3});
    }
    if (w.glassSector >= 0)
    {
        glass = (int)m.materials.size();
        m.materials.push_back({meshgen::kTranslucent | meshgen::kTwoSided, "", w.glassColour[0],
                               w.glassColour[1], w.glassColour[2], w.glassColour[3], 0, 0, 0, 4});
    }
    m.groups.resize(w.sectors);
    for (int k = 0; k < w.sectors; k++)
    {
        meshgen::Group& g = m.groups[k];
        g.id = (uint16_t)(k + 1);
        Geometry a = At(w, (float)k), b = At(w, (float)k + 1);
        float h = w.width / 2;
        meshgen::V3 l0 = {a.x - a.rx * h, 0, a.z - a.rz * h}, r0 = {a.x + a.rx * h, 0, a.z + a.rz * h};
        meshgen::V3 l1 = {b.x - b.rx * h, 0, b.z - b.rz * h}, r1 = {b.x + b.rx * h, 0, b.z + b.rz * h};
        // The floor in rows along and columns across, so that lights have vertices to fall on.
        auto floor = [&](int i, int j)
        {
            float u = (float)i / (float)w.floorRows, v = (float)j / (float)w.floorColumns;
            meshgen::V3 l = {l0.x + (l1.x - l0.x) * u, 0, l0.z + (l1.z - l0.z) * u};
            meshgen::V3 r = {r0.x + (r1.x - r0.x) * u, 0, r0.z + (r1.z - r0.z) * u};
            return meshgen::V3{l.x + (r.x - l.x) * v, 0, l.z + (r.z - l.z) * v};
        };
        for (int i = 0; i < w.floorRows; i++)
            for (int j = 0; j < w.floorColumns; j++)
                Quad(g, floor(i, j), floor(i + 1, j), floor(i + 1, j + 1), floor(i, j + 1), {0, 1, 0});
        auto up = [&](meshgen::V3 p, float y) { return meshgen::V3{p.x, y, p.z}; };
        size_t walls = g.tris.size();
        Quad(g, l0, l1, up(l1, w.wallHeight), up(l0, w.wallHeight),
             {a.rx, 0, a.rz}); // the left wall faces right
        Quad(g, r0, r1, up(r1, w.wallHeight), up(r0, w.wallHeight),
             {-a.rx, 0, -a.rz}); // the right wall faces left
        for (size_t i = walls; i < g.tris.size(); i++)
            g.tris[i].material = 1;
        if (k < w.fenceSectors)
        {
            // Posts and rails standing inside the right wall; one texture width every 8 ft.
            float in = h - w.fenceInset, len = xmath_hypotf(b.x - a.x, b.z - a.z), s0 = (float)k * len / 8;
            meshgen::V3 f0 = {a.x + a.rx * in, 0, a.z + a.rz * in},
                        f1 = {b.x + b.rx * in, 0, b.z + b.rz * in};
            TexturedQuad(g, fence, {f0, f1, up(f1, w.fenceHeight), up(f0, w.fenceHeight)},
                         {{{s0, 0}, {s0 + len / 8, 0}, {s0 + len / 8, 1}, {s0, 1}}}, {-a.rx, 0, -a.rz});
        }
        if (k == w.glassSector)
        {
            Geometry c = At(w, (float)k + w.glassAt);
            meshgen::V3 gl = {c.x - c.rx * h, 0.5f, c.z - c.rz * h},
                        gr = {c.x + c.rx * h, 0.5f, c.z + c.rz * h};
            TexturedQuad(g, glass, {gl, gr, up(gr, w.glassHeight), up(gl, w.glassHeight)},
                         {{{0, 0}, {0, 0}, {0, 0}, {0, 0}}}, {c.rz, 0, -c.rx});
        }
    }
    if (w.lightSector >= 0)
    {
        meshgen::Light light;
        auto p = WorldPoint(w, (float)w.lightSector + w.lightAt, w.lightLateral, w.lightHeight);
        light.position = {p[0], p[1], p[2]};
        light.direction = {0, -1, 0};
        light.radius = w.lightRadius;
        light.red = w.lightColour[0], light.green = w.lightColour[1], light.blue = w.lightColour[2];
        light.id = 1;
        light.flags = 0x2; // lights its owner, the terrain
        m.lights.push_back(light);
    }
    return m;
}

// The fence's texels: posts every 16 texels and two rails, holes (alpha 0) between.
std::vector<uint8_t> FenceTexels()
{
    return r2gen::Texels('T', 64, 32, GR_TEXFMT_ARGB_1555,
                         [](uint32_t, uint32_t x, uint32_t y)
                         {
                             bool solid = x % 16 < 5 || (y >= 3 && y < 7) || (y >= 22 && y < 26);
                             return solid ? 0xFFE0u : 0x0000u; // yellow, opaque; or a hole
                         });
}

// The crate's texels: brown planks with dark seams.
std::vector<uint8_t> CrateTexels()
{
    return r2gen::Texels('T', 32, 32, GR_TEXFMT_RGB_565,
                         [](uint32_t, uint32_t x, uint32_t y)
                         { return y % 8 == 0 || x == 0 || x == 31 ? 0x5982u : 0x92C5u; });
}

meshgen::Mesh Crate()
{
    meshgen::Mesh m;
    m.materials.push_back({meshgen::kTextured, kCrateTexture, 1, 1, 1, 1, 0, 0, 0, 1});
    m.groups.resize(1);
    m.groups[0].id = 1;
    meshgen::AddBox(m.groups[0], 0, {-2, 0, -2}, {2, 4, 2});
    return m;
}

} // namespace

void BlockWriter::u32(uint32_t at, uint32_t v)
{
    for (int i = 0; i < 4; i++)
        object->data[at + i] = (uint8_t)(v >> (8 * i));
}

void BlockWriter::f32(uint32_t at, float v)
{
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    u32(at, bits);
}

void BlockWriter::ptr(uint32_t at, uint32_t target)
{
    u32(at, target);
    object->internal(at);
}

uint32_t BlockWriter::grow(uint32_t n)
{
    uint32_t at = (uint32_t)object->data.size();
    object->data.resize(at + n);
    return at;
}

std::array<float, 2> CentrePoint(const World& w, float s, float lateral)
{
    // Between the edges on either side, so that the point lies in the sector's straight-sided outline.
    float k = std::floor(s), t = s - k;
    Geometry a = At(w, k), b = At(w, k + 1);
    float d = lateral * w.width;
    return {(a.x + a.rx * d) * (1 - t) + (b.x + b.rx * d) * t,
            (a.z + a.rz * d) * (1 - t) + (b.z + b.rz * d) * t};
}

std::array<float, 3> WorldPoint(const World& w, float s, float lateral, float y)
{
    auto p = CentrePoint(w, s, lateral);
    return {p[0], y, p[1]};
}

Layout Write(r2gen::Archive& archive, const std::string& name, const World& w)
{
    if (name.empty() || name[0] != 'H' || w.sectors < 2)
        throw std::invalid_argument("a world block is an H object of two sectors or more: " + name);
    r2gen::Object& object = archive.object(name);
    Layout l;
    const meshgen::Mesh terrain = Terrain(w);
    l.mesh = meshgen::Embed(object, kHeaderSize, terrain);
    BlockWriter b{&object};
    const int n = w.sectors;
    l.sectorCount = (uint32_t)n;
    l.edgeCount = (uint32_t)(w.loop ? n : n + 1);
    l.connectionCount = (uint32_t)(w.loop ? n : n - 1);
    l.sectors = b.grow(l.sectorCount * kSectorSize);
    l.edges = b.grow(l.edgeCount * kEdgeSize);
    l.connections = b.grow(l.connectionCount * kConnectionSize);
    l.tripwires = b.grow(kTripwireSize);
    l.fog = b.grow(kFogTableSize);
    l.instanceCount = w.crateSector >= 0 ? 1 : 0;
    l.instances = l.instanceCount ? b.grow(kInstanceSize) : 0;
    if (w.fenceSectors > 0 && !archive.find(kFenceTexture))
        archive.texture(kFenceTexture, 64, 32, GR_TEXFMT_ARGB_1555, FenceTexels());
    if (w.crateSector >= 0)
    {
        if (!archive.find(kCrateMesh))
        {
            archive.texture(kCrateTexture, 32, 32, GR_TEXFMT_RGB_565, CrateTexels());
            meshgen::Write(archive, kCrateMesh, Crate());
        }
        // The crate: activation-managed, of its class and type, upright, scale and mass 1.
        auto p = WorldPoint(w, (float)w.crateSector + w.crateAt, w.crateLateral, 0);
        for (int i = 0; i < 3; i++)
            b.f32(l.instances + 4 * (uint32_t)i, p[(size_t)i]);
        uint32_t at = l.instances;
        b.u32(at + 16, (uint32_t)kCrateInstanceFlags << 16);                // angle_z 0, flags
        b.u32(at + 20, w.crateType | (uint32_t)(w.crateClass << 13) << 16); // id, activation word
        b.f32(at + 28, 1.0f);
        b.f32(at + 32, 1.0f);
        object.ref(kCrateMesh, at + 36);
    }

    // Header: 16 starts spread over sector 0, the counts and the arrays.
    b.u32(0, kStarts);
    for (uint32_t i = 0; i < kStarts; i++)
    {
        uint32_t at = 4 + 20 * i;
        auto p = CentrePoint(w, (float)(i / 4 + 0.5f) / 4, ((float)(i % 4) + 0.5f) / 4 - 0.5f);
        b.u32(at, 0);
        b.f32(at + 4, p[0]);
        b.f32(at + 12, p[1]);
        Geometry g = At(w, 0.5f);
        b.u32(at + 16, (uint32_t)std::lround(xmath_atan2f(-g.rz, g.rx) * 10430.378f) & 0xFFFF);
    }
    WriteTables(b, l);

    for (uint32_t e = 0; e < l.edgeCount; e++)
    {
        uint32_t at = l.edges + e * kEdgeSize;
        Geometry g = At(w, (float)e);
        b.f32(at, g.x - g.rx * w.width / 2);
        b.f32(at + 4, g.z - g.rz * w.width / 2);
        b.f32(at + 8, g.rx * w.width);
        b.f32(at + 12, g.rz * w.width);
        b.f32(at + 16, w.width);
        if ((int)e == w.fogEdge)
            b.ptr(at + 64, l.fog);
    }
    // Fog: colour, then levels rising from nothing near to full far.
    b.f32(l.fog, 0.6f);
    b.f32(l.fog + 4, 0.65f);
    b.f32(l.fog + 8, 0.7f);
    for (uint32_t i = 0; i < 64; i++)
        object.data[l.fog + 12 + i] = (uint8_t)(i * 4);

    // The lap tripwire record.
    b.u32(l.tripwires, w.lapTripwire);
    object.data[l.tripwires + 4] = 1; // function
    object.data[l.tripwires + 6] = w.lapCondition;

    for (uint32_t c = 0; c < l.connectionCount; c++)
    {
        uint32_t at = l.connections + c * kConnectionSize;
        uint32_t to = (c + 1) % l.sectorCount;
        b.ptr(at, l.sectors + c * kSectorSize);
        b.ptr(at + 4, l.sectors + to * kSectorSize);
        if ((int)to == w.lapSector)
        {
            b.u32(at + 20, w.lapTripwire);
            b.u32(at + 24, 1);
            b.ptr(at + 28, l.tripwires);
        }
    }

    for (int k = 0; k < n; k++)
    {
        uint32_t at = l.sectors + (uint32_t)k * kSectorSize;
        b.ptr(at, l.edges + (uint32_t)k * kEdgeSize);
        b.ptr(at + 4, l.edges + (uint32_t)((k + 1) % (int)l.edgeCount) * kEdgeSize);
        Geometry g = At(w, (float)k + 0.5f);
        b.f32(at + 8, -g.rz); // forward: the right vector turned a quarter to the left
        b.f32(at + 12, g.rx);
        for (uint32_t limits = 16; limits < 64; limits += 8)
            b.f32(at + limits + 4, 1.0f); // every limit 0..1
        b.u32(at + 80, 1);
        b.ptr(at + 84, l.mesh.group + (uint32_t)k * meshgen::kGroupSize);
        if (k == w.crateSector)
        {
            b.u32(at + 88, 1);
            b.ptr(at + 92, l.instances);
        }
        // Display list 0: itself first, then its neighbours in reach.
        std::vector<int> seen = {k};
        for (int d = 1; d <= w.displayReach; d++)
            for (int s : {k - d, k + d})
            {
                int t = w.loop ? (s + n) % n : s;
                if (t >= 0 && t < n && std::find(seen.begin(), seen.end(), t) == seen.end())
                    seen.push_back(t);
            }
        uint32_t list = b.grow((uint32_t)seen.size() * 4);
        for (size_t i = 0; i < seen.size(); i++)
            b.ptr(list + 4 * (uint32_t)i, l.sectors + (uint32_t)seen[i] * kSectorSize);
        b.ptr(at + 96, list);
        b.u32(at + 100, (uint32_t)seen.size());
        // Connections: the one from the sector before leads in, the one to the sector after leads out.
        int before = w.loop ? (k + n - 1) % n : k - 1;
        int after = w.loop || k < n - 1 ? k : -1;
        for (auto [count, array, c] :
             {std::array<int, 3>{128, 132, before}, std::array<int, 3>{136, 140, after}})
        {
            if (c < 0)
                continue;
            uint32_t one = b.grow(4);
            b.ptr(one, l.connections + (uint32_t)c * kConnectionSize);
            b.u32(at + (uint32_t)count, 1);
            b.ptr(at + (uint32_t)array, one);
        }
        b.u32(at + 164, 1);    // object ambient: motif 1
        b.f32(at + 168, 1.0f); // intensity
        for (uint32_t i = 0; i < 3; i++)
            b.f32(at + 172 + 4 * i, 1.0f);
    }
    l.collision = collgen::WriteWorld(object, collgen::FromMesh(terrain));
    pathgen::Write(object, w); // path 0 of a loop, after everything else
    l.size = (uint32_t)object.data.size();
    return l;
}
} // namespace worldgen
