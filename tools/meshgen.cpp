// Mesh generator: the shapes, a mesh's tables and bounds, and the mesh object's byte layout.
//
// Mesh generator: shapes, the shared-element tables of a mesh (positions, normals, lighting records,
// per-material texture coordinates), bounds, and the byte layout of the mesh object with its references.
#include "tools/meshgen.h"

#include "vornt/base/xmath.h"
#include "tools/collgen.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <stdexcept>
#include <tuple>

namespace meshgen
{
namespace
{
constexpr float kPi = 3.14159265f;

V3 Add(V3 a, V3 b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}

V3 Sub(V3 a, V3 b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

V3 Scale(V3 a, float s)
{
    return {a.x * s, a.y * s, a.z * s};
}

float Dot(V3 a, V3 b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

V3 Cross(V3 a, V3 b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

float Length(V3 a)
{
    return std::sqrt(Dot(a, a));
}

// A zero vector comes back as zero instead of being divided by its length, so a corner without a
// normal is stored with a zero normal.
V3 Unit(V3 a)
{
    float l = Length(a);
    return l > 0 ? Scale(a, 1 / l) : V3{};
}

float Get(V3 a, int axis)
{
    return axis == 0 ? a.x : axis == 1 ? a.y : a.z;
}

// Table keys compare floats by bit pattern, so two elements merge only when they are exactly
// equal. Nearly equal values stay apart, and so do 0.0 (0x00000000) and -0.0 (0x80000000).
uint32_t Bits(float f)
{
    uint32_t w;
    memcpy(&w, &f, 4);
    return w;
}

using Key = std::tuple<uint32_t, uint32_t, uint32_t>;

Key KeyOf(V3 v)
{
    return {Bits(v.x), Bits(v.y), Bits(v.z)};
}

// A table of distinct values, numbered in the order they were first met.
template <typename K, typename T> struct Table
{
    std::map<K, uint32_t> index;
    std::vector<T> items;

    uint32_t Get(const K& key, const T& item)
    {
        // The number offered is the one a new item would get. If the key is already there, emplace
        // leaves the old entry alone, so the first item stays and its number is returned; index
        // and items must therefore grow together.
        auto [it, added] = index.emplace(key, (uint32_t)items.size());
        if (added)
            items.push_back(item);
        return it->second;
    }
};

// An axis-aligned extent with its bound.
struct Extent
{
    // The limits start inverted so that the first point sets both. Without points they stay
    // inverted, which is why Centre and Writer::bound test for an empty extent first.
    V3 lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
    // Kept because the radius is measured from the final centre, which is known only after the
    // last Grow. A corner shared by several triangles is held once per use.
    std::vector<V3> points;

    void Grow(V3 p)
    {
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
        points.push_back(p);
    }
    V3 Centre() const
    {
        return points.empty() ? V3{} : Scale(Add(lo, hi), 0.5f);
    }
    // Distance from the box's centre to the farthest point, not the smallest possible sphere. For
    // the eight corners of a box from (0, 0, 0) to (2, 2, 2) the centre is (1, 1, 1) and the
    // radius about 1.73. With no points it is 0.
    float Radius() const
    {
        float r = 0;
        for (V3 p : points)
            r = std::max(r, Length(Sub(p, Centre())));
        return r;
    }
    // Bits 0, 1 and 2 of i choose the high side of x, y and z: corner 5 (binary 101) is (hi.x,
    // lo.y, hi.z).
    V3 Corner(int i) const
    {
        return {i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z};
    }
};

// A stored triangle as numbers into Built's tables. BuildTables fills it, and WriteGroups turns
// the material's own tc numbers into mesh-wide ones.
struct BuiltTri
{
    int material;
    uint32_t vtx[3], vl[3], tc[3]; // tc: index within the material's coordinates
    V3 centre, normal;
    float radius;
};

// A run of neighbouring triangles in Built::tris that share one group and one material; first is
// the run's index in tris.
struct BuiltList
{
    uint32_t first, count;
    int material;
};

// Every shared element of a mesh, numbered.
// A vertex: its place and its intensity word.
struct Point
{
    V3 p;
    uint32_t intensity;
};

struct Built
{
    // Keyed by place and intensity, so one place used by two groups of different intensity gives
    // two vertices.
    Table<std::tuple<uint32_t, uint32_t, uint32_t, uint32_t>, Point> points;
    Table<Key, V3> normals;
    // One entry for each distinct pairing of vertex and normal. A full box has 8 vertices and 6
    // normals but 24 pairings, as each corner meets three faces.
    Table<std::pair<uint32_t, uint32_t>, std::pair<uint32_t, uint32_t>> lights;        // (vertex, normal)
    std::vector<Table<std::pair<uint32_t, uint32_t>, std::pair<float, float>>> coords; // per material
    std::vector<uint32_t> coordBase;                                                   // per material
    std::vector<BuiltTri> tris;
    std::vector<BuiltList> lists;
    std::vector<std::pair<uint32_t, uint32_t>> groupLists; // first list, count
    std::vector<Extent> groupExtent;
    Extent meshExtent;
    // Keyed by place alone, so vertices that differ only in intensity become one collision point.
    // There are never more of these than vertices, so the 65535 limit on vertices covers them too.
    Table<Key, V3> collPoints;
    uint32_t coordCount = 0;
};

// A group's triangles in the order the mesh stores them: by material, otherwise as given.
std::vector<Triangle> SortedByMaterial(const Group& g)
{
    // Sorts a copy, leaving the caller's group as given. BuildTables and StoredTriangles both take
    // their order from here, which keeps their triangle indexes in step.
    std::vector<Triangle> sorted = g.tris;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const Triangle& x, const Triangle& y) { return x.material < y.material; });
    return sorted;
}

// Walks the groups once, numbering each element as it is first met, and collects lists, triangles
// and extents on the way. Throws std::invalid_argument for a bad material index, a triangle
// without area or too many elements.
Built BuildTables(const Mesh& m)
{
    Built b;
    b.coords.resize(m.materials.size());
    for (const Group& g : m.groups)
    {
        const std::vector<Triangle> sorted = SortedByMaterial(g);
        // A group intensity of 0 means the mesh's own is used.
        const uint32_t intensity = g.vertexIntensity ? g.vertexIntensity : m.vertexIntensity;
        b.groupLists.push_back({(uint32_t)b.lists.size(), 0});
        b.groupExtent.emplace_back();
        for (const Triangle& t : sorted)
        {
            // Must come before the index is used to pick the material's coordinate table below.
            if (t.material < 0 || (size_t)t.material >= m.materials.size())
                throw std::invalid_argument("a triangle names a material the mesh lacks");
            // A list starts with a group's first triangle and again where the material changes.
            // Lists never span groups: materials 0, 0, 1 in one group and 1 in the next give three
            // lists, starting at triangles 0, 2 and 3 with counts 2, 1 and 1.
            if (b.lists.empty() || b.groupLists.back().second == 0 || b.lists.back().material != t.material)
            {
                b.lists.push_back({(uint32_t)b.tris.size(), 0, t.material});
                b.groupLists.back().second++;
            }
            b.lists.back().count++;
            BuiltTri bt{t.material, {}, {}, {}, {}, {}, 0};
            // The face normal comes from the corners' winding, not from their own normals, so
            // swapping two corners turns it round.
            V3 normal = Cross(Sub(t.c[1].p, t.c[0].p), Sub(t.c[2].p, t.c[0].p));
            if (Length(normal) == 0)
                throw std::invalid_argument("a triangle has no area");
            bt.normal = Unit(normal);
            bt.centre = Scale(Add(Add(t.c[0].p, t.c[1].p), t.c[2].p), 1.0f / 3);
            for (int k = 0; k < 3; k++)
            {
                const Corner& c = t.c[k];
                bt.vtx[k] =
                    b.points.Get({Bits(c.p.x), Bits(c.p.y), Bits(c.p.z), intensity}, {c.p, intensity});
                // Normals are brought to unit length before they are looked up, so (0, 2, 0) and
                // (0, 1, 0) share an entry.
                uint32_t vn = b.normals.Get(KeyOf(Unit(c.n)), Unit(c.n));
                bt.vl[k] = b.lights.Get({bt.vtx[k], vn}, {bt.vtx[k], vn});
                bt.tc[k] = b.coords[t.material].Get({Bits(c.s), Bits(c.t)}, {c.s, c.t});
                bt.radius = std::max(bt.radius, Length(Sub(c.p, bt.centre)));
                b.groupExtent.back().Grow(c.p);
                b.meshExtent.Grow(c.p);
                // Collected whether or not the mesh has a collision surface; PlanOf counts these
                // points as 0 when it has none.
                b.collPoints.Get(KeyOf(c.p), c.p);
            }
            b.tris.push_back(bt);
        }
    }
    // Coordinates are numbered within each material, and the bases place the materials one after
    // another. Tables of 4, 0 and 3 pairs get bases 0, 4 and 4, with a total of 7. This has to
    // wait until every group has been read.
    for (const auto& c : b.coords)
    {
        b.coordBase.push_back(b.coordCount);
        b.coordCount += (uint32_t)c.items.size();
    }
    // Triangles store these numbers in 16 bits. Normals need no test of their own: each one
    // entered the table together with a vertex pairing, so there are at most as many normals as
    // pairings.
    if (b.points.items.size() > 0xFFFF || b.lights.items.size() > 0xFFFF || b.coordCount > 0xFFFF)
        throw std::invalid_argument("a mesh indexes at most 65535 elements of a kind");
    return b;
}

// Counts the elements and gives each table its offset from the mesh's start. The order of the
// place calls is the order in which the Write functions emit the tables, so a table added or moved
// here must be added or moved there too.
Layout PlanOf(const Mesh& m, const Built& b)
{
    Layout l;
    l.groups = (uint32_t)m.groups.size();
    l.lists = (uint32_t)b.lists.size();
    l.tris = (uint32_t)b.tris.size();
    l.materials = (uint32_t)m.materials.size();
    l.vertices = (uint32_t)b.points.items.size();
    l.coords = b.coordCount;
    l.vertexLights = (uint32_t)b.lights.items.size();
    l.normals = (uint32_t)b.normals.items.size();
    l.lights = (uint32_t)m.lights.size();
    l.spheres = (uint32_t)m.spheres.size();
    l.collVertices = m.collisionSurface ? (uint32_t)b.collPoints.items.size() : 0;
    l.collTris = m.collisionSurface ? l.tris : 0;
    uint32_t at = kMeshSize;
    // Hands out the next free offset and moves past n records: with at 100, place(3, 12) returns
    // 100 and leaves at 136. An empty table gets the offset of whatever follows, so its pointer
    // must be written through ptr with present false.
    auto place = [&at](uint32_t n, uint32_t size)
    {
        uint32_t start = at;
        at += n * size;
        return start;
    };
    l.group = place(l.groups, kGroupSize);
    l.list = place(l.lists, kListSize);
    l.tri = place(l.tris, kTriSize);
    l.material = place(l.materials, kMaterialSize);
    l.vertex = place(l.vertices, kVertexSize);
    l.coord = place(l.coords, kCoordSize);
    l.vertexLight = place(l.vertexLights, kVertexLightSize);
    l.normal = place(l.normals, kNormalSize);
    l.light = place(l.lights, kLightSize);
    l.sphereList = place(m.spheres.empty() ? 0 : 1, kSphereListSize);
    l.sphere = place(l.spheres, kSphereSize);
    l.collSurface = place(m.collisionSurface ? 1 : 0, kCollSurfaceSize);
    l.collVertex = place(l.collVertices, 12);
    l.collTri = place(l.collTris, kCollTriSize);
    l.glowCards = (uint32_t)m.glowCards.size();
    l.glowCard = place(l.glowCards, kGlowCardSize);
    // The record count word; the records follow it directly, each as long as its head and payload.
    l.extraInfo = place(m.extraInfo.empty() ? 0 : 1, 4);
    for (const ExtraInfo& e : m.extraInfo)
    {
        // Whole words keep each following record on a 4-byte boundary.
        if (e.payload.size() % 4)
            throw std::invalid_argument("an extra-information record holds whole words");
        place(1, kExtraInfoHeadSize + (uint32_t)e.payload.size());
    }
    l.size = at;
    return l;
}

// The byte image with its references being written; base: where the mesh starts in its object's data.
struct Writer
{
    r2gen::Bytes out;
    // The places of the words that refer to something, counted from the start of the object's data
    // rather than of the mesh.
    std::vector<r2gen::Ref> refs;
    uint32_t base = 0;

    void v3(V3 v)
    {
        out.f32(v.x).f32(v.y).f32(v.z);
    }
    // A pointer word to an offset of the data, or 0 with no reference when there is nothing there.
    void ptr(uint32_t offset, bool present)
    {
        // Recorded before the word is written, while out.size() is still the word's own offset.
        // With base 16 and 40 bytes written, the reference is placed at 56.
        if (present)
            refs.push_back({"", base + (uint32_t)out.size(), false});
        out.u32(present ? base + offset : 0);
    }
    void named(const std::string& name)
    {
        // The word itself stays 0 and the reference carries the target's name. An empty name
        // leaves a plain 0 without a reference.
        if (!name.empty())
            refs.push_back({name, base + (uint32_t)out.size(), false});
        out.u32(0);
    }
    // Centre, radius, point count and eight box corners.
    void bound(const Extent& e)
    {
        // An empty extent still writes its eight corners, as zeros, so a bound takes the same
        // number of bytes in either case.
        v3(e.Centre());
        out.f32(e.Radius()).u32(e.points.empty() ? 0 : 8);
        for (int i = 0; i < 8; i++)
            v3(e.points.empty() ? V3{} : e.Corner(i));
    }
};

// Writes the fixed head that PlanOf reserves as kMeshSize: flags, counts, table pointers, bound,
// then the optional parts.
void WriteHeader(Writer& w, const Mesh& m, const Built& b, const Layout& l)
{
    w.out.u32(m.flags);
    for (uint32_t n :
         {l.groups, l.lists, l.tris, l.materials, l.vertices, l.coords, l.vertexLights, l.normals, l.lights})
        w.out.u32(n);
    // The count serves as the present flag: a table with 0 elements gets a null pointer and no
    // reference.
    w.ptr(l.group, l.groups);
    w.ptr(l.list, l.lists);
    w.ptr(l.tri, l.tris);
    w.ptr(l.material, l.materials);
    w.ptr(l.vertex, l.vertices);
    w.ptr(l.coord, l.coords);
    w.ptr(l.vertexLight, l.vertexLights);
    w.ptr(l.normal, l.normals);
    w.ptr(l.light, l.lights);
    w.bound(b.meshExtent);
    w.ptr(l.sphereList, !m.spheres.empty());
    w.ptr(l.collSurface, m.collisionSurface);
    w.out.u32(l.glowCards);
    w.ptr(l.glowCard, l.glowCards);
    w.ptr(l.extraInfo, !m.extraInfo.empty());
    // Stored squared: a distance of 50 is written as 2500.
    w.out.f32(m.switchDistance * m.switchDistance);
    w.named(m.lowerDetail);
}

// Writes three tables in a row: groups, triangle lists, triangles. Groups point into the list
// table, and lists point into the triangle and material tables, using the offsets from PlanOf.
void WriteGroups(Writer& w, const Mesh& m, const Built& b, const Layout& l)
{
    for (size_t i = 0; i < m.groups.size(); i++)
    {
        const Group& g = m.groups[i];
        auto [first, count] = b.groupLists[i];
        w.out.u16(g.id).u16(g.flags).u32(count);
        // A group's lists are neighbours, so a pointer to the first and a count describe them. A
        // group without triangles has count 0 and a null pointer.
        w.ptr(l.list + first * kListSize, count);
        w.bound(b.groupExtent[i]);
        w.out.u32(0); // frame last drawn
        for (int32_t motif : g.motif)
            w.out.u32((uint32_t)motif);
        for (V3 c : g.motifColour)
            w.out.f32(c.z).f32(c.y).f32(c.x); // blue, green, red
    }
    for (const BuiltList& list : b.lists)
    {
        w.out.u32(list.count);
        w.ptr(l.tri + list.first * kTriSize, list.count);
        w.ptr(l.material + (uint32_t)list.material * kMaterialSize, true);
    }
    for (const BuiltTri& t : b.tris)
    {
        w.v3(t.centre);
        w.out.f32(t.radius);
        w.v3(t.normal);
        // Adding the material's base makes the coordinate number mesh-wide: base 4 and own number
        // 2 are stored as 6. BuildTables has already checked that these numbers fit in 16 bits.
        for (int k = 0; k < 3; k++)
            w.out.u16(t.vtx[k]).u16(t.vl[k]).u16(b.coordBase[(size_t)t.material] + t.tc[k]);
        // Pads the nine 16-bit indexes from 18 to 20 bytes, so the next record starts on a whole
        // word.
        w.out.u16(0);
    }
}

// Writes materials, vertices, texture coordinates, vertex lighting records, normals and lights, in
// PlanOf's order.
void WriteElements(Writer& w, const Mesh& m, const Built& b)
{
    for (size_t i = 0; i < m.materials.size(); i++)
    {
        const Material& mt = m.materials[i];
        // The base and count mark out the material's own stretch of the coordinate table.
        w.out.u16(mt.flags).u16(b.coordBase[i]).u32((uint32_t)b.coords[i].items.size()).u32(mt.id);
        w.out.f32(mt.shininess).f32(mt.shinyStrength);
        w.named(mt.texture);
        w.out.f32(mt.blue).f32(mt.green).f32(mt.red).f32(mt.alpha).f32(mt.chrome);
    }
    for (const Point& p : b.points.items)
    {
        w.v3(p.p);
        w.out.u32(0).u16(0).u16(0).u32(p.intensity); // cache key and index: run time
    }
    // Materials in index order, as the bases in coordBase assume.
    for (const auto& c : b.coords)
        for (auto [s, t] : c.items)
            w.out.f32(s).f32(t);
    // Only the normal's number is stored. The vertex half of the pair served to keep records of
    // different vertices apart, and every record gets the same motif weights from the mesh.
    for (auto [vtx, vn] : b.lights.items)
    {
        (void)vtx;
        w.out.u16(vn).u16(0).u32(0);
        for (float f : m.motifWeights)
            w.out.f32(f);
    }
    for (V3 n : b.normals.items)
        w.v3(n);
    for (const Light& lt : m.lights)
    {
        w.v3(lt.position);
        w.v3(lt.direction);
        w.out.f32(lt.radius).f32(lt.attenuation).f32(lt.blue).f32(lt.green).f32(lt.red).f32(lt.intensity);
        w.out.u32(lt.id).u8(lt.flags).u8(lt.type).u8(lt.motif).u8(lt.focus).u32(0);
    }
}

// The collision triangle of a mesh triangle.
void WriteCollTri(Writer& w, const Mesh& m, const Built& b, const BuiltTri& t)
{
    std::array<V3, 3> p;
    std::array<uint16_t, 3> idx;
    for (int k = 0; k < 3; k++)
    {
        // The place is read back from the vertex table with its bits unchanged, so the lookup by
        // bits finds the point that BuildTables entered for this corner.
        p[k] = b.points.items[t.vtx[k]].p;
        idx[k] = (uint16_t)b.collPoints.index.at(KeyOf(p[k]));
    }
    collgen::WriteTri(w.out, p, idx, m.surfaceType);
}

// Writes the sphere list's head, the spheres, then the collision surface with its points and
// triangles. A part the mesh lacks writes no bytes, matching the 0 records PlanOf gave it.
void WriteCollision(Writer& w, const Mesh& m, const Built& b, const Layout& l)
{
    if (!m.spheres.empty())
    {
        w.out.u32(l.spheres);
        w.ptr(l.sphere, true);
    }
    for (const Sphere& s : m.spheres)
    {
        w.out.u16(s.flags).u16(s.id).f32(s.radius);
        w.v3(s.centre);
    }
    if (!m.collisionSurface)
        return;
    w.out.u32(l.collVertices).u32(l.collTris);
    w.ptr(l.collVertex, l.collVertices);
    w.ptr(l.collTri, l.collTris);
    for (V3 p : b.collPoints.items)
        w.v3(p);
    // One collision triangle for each mesh triangle, in the same order, so both tables share their
    // indexes.
    for (const BuiltTri& t : b.tris)
        WriteCollTri(w, m, b, t);
}

// The glow cards (flags, id, position, direction, colour blue, green, red, alpha, scale, depth tug, a
// run-time word), then the extra information: its record count and the records.
void WriteGlowAndInfo(Writer& w, const Mesh& m)
{
    for (const GlowCard& c : m.glowCards)
    {
        w.out.u32(c.flags).u32(c.id);
        w.v3(c.position);
        w.v3(c.direction);
        w.out.f32(c.blue).f32(c.green).f32(c.red).f32(c.alpha).f32(c.scale).f32(c.zTug).f32(0.0f);
    }
    // Without records even the count word is left out, as PlanOf reserves nothing for it.
    if (m.extraInfo.empty())
        return;
    w.out.u32((uint32_t)m.extraInfo.size());
    for (const ExtraInfo& e : m.extraInfo)
    {
        // The length written includes the record's head, not just the payload.
        w.out.u32(e.id).u32(kExtraInfoHeadSize + (uint32_t)e.payload.size());
        for (uint8_t byte : e.payload)
            w.out.u8(byte);
    }
}

// Builds the tables, plans the offsets, then writes the parts in the planned order. layout may be
// null when the caller wants only the bytes; base is the mesh's offset in its object.
Writer WriteAll(const Mesh& m, Layout* layout, uint32_t base)
{
    Built b = BuildTables(m);
    Layout l = PlanOf(m, b);
    Writer w;
    // Set before anything is written, as each pointer and reference adds it.
    w.base = base;
    WriteHeader(w, m, b, l);
    WriteGroups(w, m, b, l);
    WriteElements(w, m, b);
    WriteCollision(w, m, b, l);
    WriteGlowAndInfo(w, m);
    // Catches a total that has drifted from PlanOf, such as a field added to a writer without
    // changing its record size. Differences that cancel out would pass.
    if (w.out.size() != l.size)
        throw std::logic_error("mesh layout and bytes disagree");
    if (layout)
    {
        *layout = l;
        // The offsets were planned from the mesh's start; the caller gets them from the object's
        // start. Counts and size are not moved, while offsets of empty tables are.
        for (uint32_t* at : {&layout->group, &layout->list, &layout->tri, &layout->material, &layout->vertex,
                             &layout->coord, &layout->vertexLight, &layout->normal, &layout->light,
                             &layout->sphereList, &layout->sphere, &layout->collSurface, &layout->collVertex,
                             &layout->collTri, &layout->glowCard, &layout->extraInfo})
            *at += base;
    }
    return w;
}

Triangle Tri(int material, Corner a, Corner b, Corner c)
{
    return {material, {a, b, c}};
}
} // namespace

// Adds two triangles for each face whose bit is set in faces. Bits 0 to 5 stand for +x, -x, +y,
// -y, +z and -z, so 0x04 adds just the +y face.
void AddBox(Group& g, int material, V3 lo, V3 hi, unsigned faces, float repeat)
{
    // Per face: the outward axis and sign, then two tangents spanning it.
    for (int f = 0; f < 6; f++)
    {
        if (!(faces & (1u << f)))
            continue;
        int axis = f / 2;
        bool plus = f % 2 == 0;
        V3 n{};
        (axis == 0 ? n.x : axis == 1 ? n.y : n.z) = plus ? 1.0f : -1.0f;
        // Corners of the face in counter-clockwise order seen from outside.
        V3 q[4];
        for (int k = 0; k < 4; k++)
        {
            // a and c choose the low or high side along the two tangents, so k walks round the
            // face as (0,0), (1,0), (1,1), (0,1). The two triangles split the face along the
            // diagonal from corner 0 to corner 2.
            int a = (k == 1 || k == 2), c = (k >= 2);
            float fixedV = plus ? Get(hi, axis) : Get(lo, axis);
            int t1 = (axis + 1) % 3, t2 = (axis + 2) % 3;
            float vals[3];
            vals[axis] = fixedV;
            vals[t1] = a ? Get(hi, t1) : Get(lo, t1);
            vals[t2] = c ? Get(hi, t2) : Get(lo, t2);
            q[k] = {vals[0], vals[1], vals[2]};
        }
        Corner c[4];
        const float st[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        // The texture runs from 0 to repeat along both edges whatever the face's size. The four
        // corners share the face's normal, which keeps the box's edges hard.
        for (int k = 0; k < 4; k++)
            c[k] = {q[k], n, st[k][0] * repeat, st[k][1] * repeat};
        Triangle t0 = Tri(material, c[0], c[1], c[2]), t1 = Tri(material, c[0], c[2], c[3]);
        V3 wind = Cross(Sub(q[1], q[0]), Sub(q[2], q[0]));
        // The walk above turns the same way for both signs of an axis, so on a negative face it
        // runs clockwise seen from outside. Swapping two corners of both triangles puts it right,
        // and each corner takes its texture coordinates along.
        if (Dot(wind, n) < 0)
        {
            std::swap(t0.c[1], t0.c[2]);
            std::swap(t1.c[1], t1.c[2]);
        }
        g.tris.push_back(t0);
        g.tris.push_back(t1);
    }
}

namespace
{
// A closed round shape around the axis from c0 to c1: segments side quads between the two rims and a fan
// cap at each end. dir(angle) is the unit radial direction at that angle.
void AddRound(Group& g, int sideMaterial, int capMaterial, V3 c0, V3 c1, V3 axis, float radius, int segments,
              V3 (*dir)(float))
{
    if (segments < 3)
        throw std::invalid_argument("a round shape needs three segments or more");
    for (int k = 0; k < segments; k++)
    {
        // The last segment's end angle wraps to exactly 0 instead of a rounded full turn. Its rim
        // points then have the same bits as the first segment's, and the seam shares their
        // vertices.
        float a0 = 2 * kPi * k / segments, a1 = 2 * kPi * ((k + 1) % segments) / segments;
        V3 d0 = dir(a0), d1 = dir(a1);
        V3 p00 = Add(c0, Scale(d0, radius)), p01 = Add(c0, Scale(d1, radius));
        V3 p10 = Add(c1, Scale(d0, radius)), p11 = Add(c1, Scale(d1, radius));
        // Unlike the angle, s does not wrap: with 8 segments the last quad runs from 0.875 to 1.
        // The seam thus has one place with two texture coordinates.
        float s0 = (float)k / segments, s1 = (float)(k + 1) / segments;
        // The radial directions serve as corner normals, so neighbouring quads agree along their
        // shared edge and the side is shaded as round.
        Corner a{p00, d0, s0, 0}, b{p01, d1, s1, 0}, c{p11, d1, s1, 1}, d{p10, d0, s0, 1};
        Triangle side0 = Tri(sideMaterial, a, b, c), side1 = Tri(sideMaterial, a, c, d);
        // The direction midway between the two edges decides whether the quad faces outward, so
        // the winding comes out right whichever way dir turns about the axis.
        V3 outward = Scale(Add(d0, d1), 0.5f);
        if (Dot(Cross(Sub(b.p, a.p), Sub(c.p, a.p)), outward) < 0)
        {
            std::swap(side0.c[1], side0.c[2]);
            std::swap(side1.c[1], side1.c[2]);
        }
        g.tris.push_back(side0);
        g.tris.push_back(side1);
        // Caps: the rim ends facing away from the axis's middle.
        V3 ends[2] = {c0, c1};
        for (int e = 0; e < 2; e++)
        {
            V3 n = e ? axis : Scale(axis, -1);
            V3 r0 = e ? p10 : p00, r1 = e ? p11 : p01;
            // The cap's texture is a circle of radius 0.5 about (0.5, 0.5); angle 0 falls on (1,
            // 0.5).
            Corner m{ends[e], n, 0.5f, 0.5f},
                x{r0, n, 0.5f + 0.5f * xmath_cosf(a0), 0.5f + 0.5f * xmath_sinf(a0)},
                y{r1, n, 0.5f + 0.5f * xmath_cosf(a1), 0.5f + 0.5f * xmath_sinf(a1)};
            Triangle cap = Tri(capMaterial, m, x, y);
            if (Dot(Cross(Sub(x.p, m.p), Sub(y.p, m.p)), n) < 0)
                std::swap(cap.c[1], cap.c[2]);
            g.tris.push_back(cap);
        }
    }
}
} // namespace

// The axis is Y, and base is the centre of the lower cap, not the middle of the cylinder.
void AddCylinder(Group& g, int sideMaterial, int capMaterial, V3 base, float radius, float height,
                 int segments)
{
    AddRound(g, sideMaterial, capMaterial, base, Add(base, {0, height, 0}), {0, 1, 0}, radius, segments,
             [](float a) {
                 return V3{xmath_cosf(a), 0, xmath_sinf(a)};
             });
}

// The axis is X and centre is the wheel's middle, with half the width to either side.
void AddWheel(Group& g, int treadMaterial, int hubMaterial, V3 centre, float radius, float width,
              int segments)
{
    V3 half{width / 2, 0, 0};
    AddRound(g, treadMaterial, hubMaterial, Sub(centre, half), Add(centre, half), {1, 0, 0}, radius, segments,
             [](float a) {
                 return V3{0, xmath_cosf(a), xmath_sinf(a)};
             });
}

// Lists the triangles in the order BuildTables numbers them, so index i here is triangle i of the
// written mesh and of its collision surface.
std::vector<Triangle> StoredTriangles(const Mesh& m)
{
    std::vector<Triangle> out;
    for (const Group& g : m.groups)
    {
        const std::vector<Triangle> sorted = SortedByMaterial(g);
        out.insert(out.end(), sorted.begin(), sorted.end());
    }
    return out;
}

// Replaces each group that has triangles with its bounding box, drawn in the material of the
// group's first triangle. The materials are copied whole so that this index stays valid. Lights,
// spheres, glow cards, collision, extra information and the next lower detail are not carried
// over.
Mesh LowDetailOf(const Mesh& m)
{
    Mesh low;
    low.flags = m.flags;
    low.materials = m.materials;
    low.vertexIntensity = m.vertexIntensity;
    low.motifWeights = m.motifWeights;
    for (const Group& g : m.groups)
    {
        // An empty group's extent would still have its inverted limits and could not form a box.
        if (g.tris.empty())
            continue;
        Extent e;
        for (const Triangle& t : g.tris)
            for (const Corner& c : t.c)
                e.Grow(c.p);
        Group box;
        box.id = g.id;
        box.flags = g.flags;
        box.motif = g.motif;
        box.vertexIntensity = g.vertexIntensity;
        box.motifColour = g.motifColour;
        AddBox(box, g.tris.front().material, e.lo, e.hi);
        low.groups.push_back(box);
    }
    return low;
}

// Centred on the bounding box of all the mesh's corners; a mesh without triangles gives radius 0
// at the origin.
Sphere BoundingSphere(const Mesh& m, uint16_t id)
{
    Extent e;
    for (const Group& g : m.groups)
        for (const Triangle& t : g.tris)
            for (const Corner& c : t.c)
                e.Grow(c.p);
    return {id, 0, e.Radius(), e.Centre()};
}

// Offsets are from the mesh's own start. The tables are built in full to count their elements, so
// the same invalid meshes throw here as when writing.
Layout Plan(const Mesh& m)
{
    return PlanOf(m, BuildTables(m));
}

// Returns bytes alone and drops the references: pointer words hold offsets from the mesh's start,
// and words for named objects are 0.
std::vector<uint8_t> Data(const Mesh& m)
{
    return WriteAll(m, nullptr, 0).out.v;
}

Layout Embed(r2gen::Object& object, uint32_t at, const Mesh& m)
{
    if (at % 4)
        throw std::invalid_argument("a mesh starts on a whole word");
    Layout l;
    Writer w = WriteAll(m, &l, at);
    // Makes the data exactly at bytes long: a gap is filled with zeros, and anything already
    // beyond at is cut off.
    object.data.resize(at);
    object.data.insert(object.data.end(), w.out.v.begin(), w.out.v.end());
    // Appended as they are, since WriteAll has already added at to their positions.
    object.refs.insert(object.refs.end(), w.refs.begin(), w.refs.end());
    return l;
}

Layout Write(r2gen::Archive& archive, const std::string& name, const Mesh& m)
{
    if (name.empty() || name[0] != 'G')
        throw std::invalid_argument("mesh names begin with G: " + name);
    Layout l;
    Writer w = WriteAll(m, &l, 0);
    archive.object(name, w.out).refs = w.refs;
    return l;
}
} // namespace meshgen
