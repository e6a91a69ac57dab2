// Tests of the mesh generator's bytes, shapes, collision data and refusals.
//
// Mesh generator: the bytes of a box against the hand-worked layout, glow cards and extra information after
// the collision records, the stored triangle order, closed outward shapes, disjoint coordinate ranges,
// collision triangles whose point test works, companions, refusals, and archives that the checker passes.
#include "tools/meshgen.h"

#include "testsupport/temproot.h"
#include "tools/r2check.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <sstream>
#include <stdexcept>

namespace
{
using meshgen::Corner;
using meshgen::Group;
using meshgen::Mesh;
using meshgen::V3;

// Reads a little-endian word, so bytes 01 02 00 00 give 0x201. Each byte is widened to 32 unsigned
// bits before its shift, since a byte of 0x80 or more shifted by 24 would not fit a signed int.
// The caller keeps at + 4 within the data, as no reader here checks the range.
uint32_t U32(const std::vector<uint8_t>& d, uint32_t at)
{
    return (uint32_t)d[at] | (uint32_t)d[at + 1] << 8 | (uint32_t)d[at + 2] << 16 | (uint32_t)d[at + 3] << 24;
}

// Little-endian like U32. The bytes are joined as an int and cut back to 16 bits, which loses
// nothing, because two bytes fill exactly 16.
uint16_t U16(const std::vector<uint8_t>& d, uint32_t at)
{
    return (uint16_t)(d[at] | d[at + 1] << 8);
}

float F32(const std::vector<uint8_t>& d, uint32_t at)
{
    uint32_t w = U32(d, at);
    // The word's bits are copied, not converted: 0x3F800000 becomes 1.0. The copy also avoids
    // reading an integer through a float pointer.
    float f;
    memcpy(&f, &w, 4);
    return f;
}

// Three floats in a row, 12 bytes in the order x, y, z, the form in which the tests read
// positions, normals and plane vectors alike.
V3 Vec(const std::vector<uint8_t>& d, uint32_t at)
{
    return {F32(d, at), F32(d, at + 4), F32(d, at + 8)};
}

// A 2 x 4 x 6 box in one group of one textured material.
Mesh Box()
{
    Mesh m;
    // The tests look for these values in the written material: the name as a reference, 0.5 as the
    // shininess and 7 as the id.
    m.materials.push_back({meshgen::kTextured, "TCRATE___A0", 1, 1, 1, 1, 0.5f, 0.25f, 0, 7});
    m.groups.emplace_back();
    m.groups[0].id = 3;
    // The box stands on y = 0 and is centred at (0, 2, 0), so its half sizes are 1, 2 and 3. The
    // bounding radius expected of it follows from them.
    meshgen::AddBox(m.groups[0], 0, {-1, 0, -3}, {1, 4, 3});
    return m;
}

TEST(Meshgen, ABoxIsWrittenAsTheHandWorkedLayout)
{
    Mesh m = Box();
    m.spheres.push_back({9, 4, 2.5f, {0, 2, 0}});
    m.lowerDetail = "GCRATE___L0";
    m.switchDistance = 100;
    r2gen::Archive a;
    meshgen::Layout l = meshgen::Write(a, "GCRATE___H0", m);
    const std::vector<uint8_t>& d = a.find("GCRATE___H0")->data;

    // 8 corners, 6 normals, 24 corner uses, 4 coordinates, 12 triangles in one list.
    EXPECT_EQ((std::vector<uint32_t>{0, 1, 1, 12, 1, 8, 4, 24, 6, 0}),
              (std::vector<uint32_t>{U32(d, 0), U32(d, 4), U32(d, 8), U32(d, 12), U32(d, 16), U32(d, 20),
                                     U32(d, 24), U32(d, 28), U32(d, 32), U32(d, 36)}));
    // Each block starts where the one before it ends, so the record sizes add up: a header of 220
    // bytes, a group of 196, a list of 12, a triangle of 48, a material of 44, a vertex of 24.
    // Here list is 416, tri 428, material 1004, vertex 1048, coord 1240, light 1272, normal 1848
    // and sphereList 1920. A change to one record's size moves everything after it.
    const uint32_t group = 220, list = group + 196, tri = list + 12, material = tri + 12 * 48,
                   vertex = material + 44, coord = vertex + 8 * 24, light = coord + 4 * 8,
                   normal = light + 24 * 24, sphereList = normal + 6 * 12;
    EXPECT_EQ((std::vector<uint32_t>{group, list, tri, material, vertex, coord, light, normal, 0}),
              (std::vector<uint32_t>{U32(d, 40), U32(d, 44), U32(d, 48), U32(d, 52), U32(d, 56), U32(d, 60),
                                     U32(d, 64), U32(d, 68), U32(d, 72)}));
    EXPECT_EQ(sphereList, l.sphereList);
    // The sphere list takes 8 bytes for its count and pointer, and its one sphere 20, so the mesh
    // ends at 1948 with nothing after it.
    EXPECT_EQ(sphereList + 8 + 20, d.size());
    // Bound: centre, radius, eight corners from the low one.
    EXPECT_FLOAT_EQ(2.0f, F32(d, 80));
    // The radius is the half diagonal, the square root of 1 + 4 + 9, about 3.74.
    EXPECT_FLOAT_EQ(std::sqrt(1.0f + 4 + 9), F32(d, 88));
    EXPECT_EQ(8u, U32(d, 92));
    EXPECT_FLOAT_EQ(-1.0f, F32(d, 96));
    // The last of the eight corners, 12 bytes each from 96: its z lies at 96 + 84 + 8 = 188, just
    // before the sphere list's pointer at 192.
    EXPECT_FLOAT_EQ(3.0f, F32(d, 96 + 7 * 12 + 8));
    EXPECT_EQ(sphereList, U32(d, 192));
    EXPECT_EQ(0u, U32(d, 196)); // no collision surface
    // The switch distance of 100 is stored squared.
    EXPECT_FLOAT_EQ(10000.0f, F32(d, 212));
    // Group: id, list count and list, motifs none; the list: 12 triangles of material 0.
    EXPECT_EQ(3u, U16(d, group));
    EXPECT_EQ(1u, U32(d, group + 4));
    EXPECT_EQ(list, U32(d, group + 8));
    EXPECT_EQ((std::vector<uint32_t>{12, tri, material}),
              (std::vector<uint32_t>{U32(d, list), U32(d, list + 4), U32(d, list + 8)}));
    // Material: flags, its coordinates 0..3, id, shininess, texture word 0 (named), colour b g r a.
    EXPECT_EQ((std::vector<uint32_t>{1, 0, 4, 7}),
              (std::vector<uint32_t>{U16(d, material), U16(d, material + 2), U32(d, material + 4),
                                     U32(d, material + 8)}));
    EXPECT_FLOAT_EQ(0.5f, F32(d, material + 12));
    EXPECT_EQ(0u, U32(d, material + 20));
    // Vertex intensity 1.0 and run-time words 0.
    EXPECT_EQ(0x3F800000u, U32(d, vertex + 20));
    EXPECT_EQ(0u, U32(d, vertex + 12));
    // The sphere list and its sphere: flags, id, radius, centre.
    EXPECT_EQ(1u, U32(d, sphereList));
    EXPECT_EQ(sphereList + 8, U32(d, sphereList + 4));
    EXPECT_EQ(4u, U16(d, sphereList + 8));
    EXPECT_EQ(9u, U16(d, sphereList + 10));

    // References: every pointer word is internal, the texture and the lower level named.
    std::map<uint32_t, std::string> refs;
    // Keyed by the offset of the word that refers. Looking one up with at() throws when no
    // reference is there, so each lookup below checks that it exists as well as what it names; an
    // empty name marks a pointer into the mesh itself.
    for (const r2gen::Ref& r : a.find("GCRATE___H0")->refs)
        refs[r.offset] = r.name;
    EXPECT_EQ("TCRATE___A0", refs.at(material + 20));
    EXPECT_EQ("GCRATE___L0", refs.at(216));
    for (uint32_t at :
         {40u, 44u, 48u, 52u, 56u, 60u, 64u, 68u, 192u, group + 8, list + 4, list + 8, sphereList + 4})
        EXPECT_EQ("", refs.at(at)) << at;
    // The thirteen internal pointers above and the two named objects make 15, so a stray reference
    // fails here. The zero word at 72 has none.
    EXPECT_EQ(15u, refs.size());
}

// Triangles of a written mesh as points, by the layout.
struct Read
{
    std::vector<uint8_t> d;
    meshgen::Layout l;

    // A triangle record keeps its three corners from byte 28, 6 bytes apart, and the first 16-bit
    // word of a corner is its vertex number. Corner 1 of triangle 2 is therefore looked up at
    // l.tri + 96 + 34, and that vertex's position opens its 24-byte record.
    V3 Corner(uint32_t t, int k) const
    {
        return Vec(d, l.vertex + 24 * U16(d, l.tri + 48 * t + 28 + 6 * k));
    }
    // The triangle's own normal, three floats at byte 16 of its record, apart from the normals
    // that its corners use.
    V3 Normal(uint32_t t) const
    {
        return Vec(d, l.tri + 48 * t + 16);
    }
};

float Dot(V3 a, V3 b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// A group's own vertex intensity word: its corners are its own vertices, even where another group's corner
// stands at the same place, and the groups without a word keep the mesh's.
TEST(Meshgen, AGroupsVertexIntensityMarksItsOwnVertices)
{
    Mesh m = Box();
    m.groups.emplace_back();
    // The first box's top and this one's bottom both lie at y = 4. Merged by place alone the two
    // would have 12 vertices; kept apart by group they have 8 each.
    meshgen::AddBox(m.groups[1], 0, {-1, 4, -3}, {1, 6, 3}); // on the first box: four corners shared
    m.groups[1].vertexIntensity = 0x80336699u;
    r2gen::Archive a;
    const meshgen::Layout l = meshgen::Write(a, "GCRATE___H0", m);
    const std::vector<uint8_t>& d = a.find("GCRATE___H0")->data;
    ASSERT_EQ(16u, l.vertices) << "the shared corners written twice";
    int plain = 0, own = 0;
    for (uint32_t v = 0; v < l.vertices; v++)
    {
        // The intensity is the last word of the 24-byte vertex. Each vertex adds to one count at
        // most, so 8 and 8 out of 16 leave no vertex with another value.
        const uint32_t word = U32(d, l.vertex + 24 * v + 20);
        plain += word == 0x3F800000u;
        own += word == 0x80336699u;
    }
    EXPECT_EQ(8, plain);
    EXPECT_EQ(8, own);
    // Every triangle of the second group uses the group's vertices.
    for (uint32_t t = 12; t < 24; t++)
        for (int k = 0; k < 3; k++)
            EXPECT_EQ(0x80336699u, U32(d, l.vertex + 24 * U16(d, l.tri + 48 * t + 28 + 6 * k) + 20));
}

// The shapes are convex, so a triangle faces outward when its normal points away from the centre
// given with the case. For the cylinder that is half its height of 3 above the base, for the wheel
// the point it is built around.
TEST(Meshgen, RoundShapesAreClosedAndFaceOutward)
{
    struct Case
    {
        const char* what;
        V3 centre;
        void (*add)(Group&);
        uint32_t tris;
    } cases[] = {
        {"box",
         {0, 2, 0},
         [](Group& g) {
             meshgen::AddBox(g, 0, {-1, 0, -3}, {1, 4, 3});
         },
         12},
        {"cylinder",
         {0, 1.5f, 0},
         [](Group& g) {
             meshgen::AddCylinder(g, 0, 1, {0, 0, 0}, 2, 3, 12);
         },
         48},
        {"wheel",
         {5, 0, 0},
         [](Group& g) {
             meshgen::AddWheel(g, 0, 1, {5, 0, 0}, 1.5f, 1, 10);
         },
         40},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Mesh m;
        // Two materials, because the cylinder and the wheel use numbers 0 and 1; the box needs
        // only the first.
        m.materials.resize(2);
        m.groups.emplace_back();
        c.add(m.groups[0]);
        // Data gives the bytes and Plan the offsets for the same mesh without an archive, so
        // reading through both also shows that they agree.
        Read r{meshgen::Data(m), meshgen::Plan(m)};
        ASSERT_EQ(c.tris, r.l.tris);
        // On a closed surface with one winding each edge is walked once in each direction, by the
        // two triangles that meet there. The key is a pair of vertex numbers, so this also needs
        // neighbouring faces to share their vertices.
        std::map<std::pair<uint16_t, uint16_t>, int> edges; // directed edge -> uses
        for (uint32_t t = 0; t < r.l.tris; t++)
        {
            V3 p0 = r.Corner(t, 0), p1 = r.Corner(t, 1), p2 = r.Corner(t, 2);
            V3 mid{(p0.x + p1.x + p2.x) / 3 - c.centre.x, (p0.y + p1.y + p2.y) / 3 - c.centre.y,
                   (p0.z + p1.z + p2.z) / 3 - c.centre.z};
            EXPECT_GT(Dot(mid, r.Normal(t)), 0.0f) << "triangle " << t << " faces inward";
            EXPECT_NEAR(1.0f, Dot(r.Normal(t), r.Normal(t)), 1e-5f);
            for (int k = 0; k < 3; k++)
                edges[{U16(r.d, r.l.tri + 48 * t + 28 + 6 * k),
                       U16(r.d, r.l.tri + 48 * t + 28 + 6 * ((k + 1) % 3))}]++;
        }
        for (auto [e, n] : edges)
        {
            EXPECT_EQ(1, n) << "edge used twice the same way";
            EXPECT_EQ(1u, edges.count({e.second, e.first}))
                << "edge " << e.first << "-" << e.second << " is open";
        }
    }
}

TEST(Meshgen, EachMaterialsCoordinatesAreItsOwnRange)
{
    Mesh m;
    m.materials.resize(3);
    m.groups.resize(2);
    meshgen::AddWheel(m.groups[0], 2, 0, {0, 0, 0}, 1, 1, 8);
    meshgen::AddBox(m.groups[1], 1, {2, 0, 0}, {3, 1, 1});
    // One face only, its texture repeated three times, which is where the largest coordinate of 3
    // comes from.
    meshgen::AddBox(m.groups[1], 2, {4, 0, 0}, {5, 1, 1}, meshgen::kPlusY, 3);
    Read r{meshgen::Data(m), meshgen::Plan(m)};
    uint32_t next = 0;
    for (uint32_t i = 0; i < 3; i++)
    {
        uint32_t first = U16(r.d, r.l.material + 44 * i + 2), count = U32(r.d, r.l.material + 44 * i + 4);
        // Each range must begin where the last one ended, so a gap or an overlap between two
        // materials shows up here, and the ranges together must use up all coordinates.
        EXPECT_EQ(next, first) << "material " << i;
        next += count;
    }
    EXPECT_EQ(r.l.coords, next);
    // Every list's triangles use only their material's range; repeated coordinates reach 3.
    float most = 0;
    for (uint32_t li = 0; li < r.l.lists; li++)
    {
        // A list points at its material and its first triangle by byte offset, so taking away the
        // block's start and dividing by the record size gives a number: an offset 88 past the
        // materials' start is material 2.
        uint32_t mtl = (U32(r.d, r.l.list + 12 * li + 8) - r.l.material) / 44;
        uint32_t first = U16(r.d, r.l.material + 44 * mtl + 2), count = U32(r.d, r.l.material + 44 * mtl + 4);
        uint32_t t0 = (U32(r.d, r.l.list + 12 * li + 4) - r.l.tri) / 48;
        for (uint32_t t = t0; t < t0 + U32(r.d, r.l.list + 12 * li); t++)
            for (int k = 0; k < 3; k++)
            {
                // The coordinate number is the third 16-bit word of a corner, 4 bytes after its
                // vertex number.
                uint16_t tc = U16(r.d, r.l.tri + 48 * t + 32 + 6 * k);
                EXPECT_TRUE(tc >= first && tc < first + count) << "list " << li;
                most = std::max(most, F32(r.d, r.l.coord + 8 * tc));
            }
    }
    EXPECT_FLOAT_EQ(3.0f, most);
    EXPECT_EQ(4u, r.l.lists) << "group 0: two materials; group 1: two";
}

TEST(Meshgen, CollisionTrianglesCarryTheirPlaneAndPointTest)
{
    Mesh m;
    m.materials.resize(1);
    m.groups.emplace_back();
    meshgen::AddCylinder(m.groups[0], 0, 0, {1, 0, 2}, 2, 3, 6);
    m.collisionSurface = true;
    m.surfaceType = 5;
    Read r{meshgen::Data(m), meshgen::Plan(m)};
    // Every drawn triangle gets a collision triangle, in records of 80 bytes.
    ASSERT_EQ(r.l.tris, r.l.collTris);
    EXPECT_EQ(r.l.collVertices, U32(r.d, r.l.collSurface));
    for (uint32_t t = 0; t < r.l.collTris; t++)
    {
        uint32_t at = r.l.collTri + 80 * t;
        V3 n = Vec(r.d, at + 4), p[3];
        for (int k = 0; k < 3; k++)
            p[k] = Vec(r.d, r.l.collVertex + 12 * U16(r.d, at + 26 + 2 * k));
        EXPECT_EQ(5u, r.d[at + 25]);
        for (int k = 0; k < 3; k++)
            EXPECT_NEAR(0.0f, Dot(n, p[k]) + F32(r.d, at + 16), 1e-5f) << "on its plane";
        // The point test's figures give the centroid the weights (1/3, 1/3).
        int axis = r.d[at + 24], u = axis == 0 ? 1 : 0, v = axis == 2 ? 1 : 2;
        auto get = [](V3 a, int i) { return i == 0 ? a.x : i == 1 ? a.y : a.z; };
        V3 f{(p[0].x + p[1].x + p[2].x) / 3, (p[0].y + p[1].y + p[2].y) / 3, (p[0].z + p[1].z + p[2].z) / 3};
        float du = get(f, u) - get(p[0], u), dv = get(f, v) - get(p[0], v), det = F32(r.d, at + 20);
        // The word at byte 20 stands for one over the cross product of the two edges from corner
        // 0, which turns the products into weights: s is the share of corner 2 and w that of
        // corner 1.
        float s = ((get(p[1], u) - get(p[0], u)) * dv - (get(p[1], v) - get(p[0], v)) * du) * det;
        float w = det * (du * (get(p[2], v) - get(p[0], v)) - dv * (get(p[2], u) - get(p[0], u)));
        EXPECT_NEAR(1.0f / 3, s, 1e-4f);
        EXPECT_NEAR(1.0f / 3, w, 1e-4f);
        // The word at byte 68 is the squared length of the vector at byte 32.
        EXPECT_NEAR(0.0f, F32(r.d, at + 68) - Dot(Vec(r.d, at + 32), Vec(r.d, at + 32)), 1e-4f);
    }
}

TEST(Meshgen, TheLowDetailCompanionKeepsTheGroupsAsBoxes)
{
    Mesh m;
    m.materials.resize(2);
    m.groups.resize(2);
    m.groups[0].id = 1;
    m.groups[1].id = 2;
    meshgen::AddWheel(m.groups[0], 1, 0, {0, 1, 0}, 1, 0.5f, 16);
    meshgen::AddCylinder(m.groups[1], 0, 1, {3, 0, 0}, 1, 2, 16);
    Mesh low = meshgen::LowDetailOf(m);
    ASSERT_EQ(2u, low.groups.size());
    EXPECT_EQ(2, low.groups[1].id);
    // Twelve triangles are a whole box, against the 64 of a wheel of 16 segments at four a
    // segment.
    EXPECT_EQ(12u, low.groups[0].tris.size());
    EXPECT_EQ(1, low.groups[0].tris[0].material) << "the wheel's first triangle is tread";
    meshgen::Sphere s = meshgen::BoundingSphere(m, 4);
    EXPECT_EQ(4, s.id);
    // Centre (1.875, 1, 0) of (-0.25, 0, -1)..(4, 2, 1); farthest: the wheel's rim at x -0.25.
    EXPECT_NEAR(1.875f, s.centre.x, 1e-5f);
    // The radius reaches to the farthest vertex, about 2.35. Half the diagonal of the bounding box
    // would be larger, about 2.55.
    EXPECT_NEAR(std::sqrt(2.125f * 2.125f + 1), s.radius, 1e-4f);
}

// Each case starts from a sound box and an empty archive, so its one change is the only ground for
// the refusal: a material number one past the single material, two corners at one place, which
// leave no normal, or a name that begins with X instead of G.
TEST(Meshgen, RefusesMeshesTheFormatCannotHold)
{
    struct Case
    {
        const char* what;
        std::function<void(Mesh&)> damage;
        const char* name;
    } cases[] = {
        {"unknown material", [](Mesh& m) { m.groups[0].tris[0].material = 1; }, "GBOX______0"},
        {"no area", [](Mesh& m) { m.groups[0].tris[0].c[1].p = m.groups[0].tris[0].c[0].p; }, "GBOX______0"},
        {"not a mesh name", [](Mesh&) {}, "XBOX______0"},
    };
    for (const Case& c : cases)
    {
        Mesh m = Box();
        c.damage(m);
        r2gen::Archive a;
        EXPECT_THROW(meshgen::Write(a, c.name, m), std::invalid_argument) << c.what;
    }
}

TEST(Meshgen, GlowCardsAndExtraInformationFollowTheCollisionRecords)
{
    Mesh m = Box();
    m.spheres.push_back({1, 0, 2.5f, {0, 2, 0}});
    meshgen::GlowCard card;
    card.flags = 3, card.id = 3, card.position = {0, 4, 3}, card.direction = {0, 0, 1};
    card.red = 1, card.green = 0.5f, card.blue = 0.25f, card.alpha = 0.75f, card.scale = 1.5f, card.zTug = 2;
    m.glowCards = {card, card};
    m.glowCards[1].id = 4;
    m.extraInfo.push_back({0x2000, std::vector<uint8_t>(8, 0xAB)});
    m.extraInfo.push_back({0x77, {}});
    r2gen::Archive a;
    meshgen::Layout l = meshgen::Write(a, "GCRATE___H0", m);
    const std::vector<uint8_t>& d = a.find("GCRATE___H0")->data;
    // The cards follow the mesh's one 20-byte sphere, and the extra information follows two cards
    // of 60 bytes each.
    const uint32_t glow = l.sphere + 20, info = glow + 2 * 60;
    EXPECT_EQ(glow, l.glowCard);
    EXPECT_EQ(info, l.extraInfo);
    // A count of 4 bytes, then a record of 8 head and 8 payload bytes, then one with a head alone.
    EXPECT_EQ(info + 4 + 16 + 8, d.size());
    EXPECT_EQ((std::vector<uint32_t>{2, glow, info}),
              (std::vector<uint32_t>{U32(d, 200), U32(d, 204), U32(d, 208)}));
    // A card: flags, id, position, direction, colour blue, green, red, alpha, scale, tug, a run-time word.
    EXPECT_EQ(3u, U32(d, glow));
    EXPECT_EQ(3u, U32(d, glow + 4));
    EXPECT_EQ(4u, U32(d, glow + 60 + 4));
    EXPECT_FLOAT_EQ(4.0f, F32(d, glow + 12));
    EXPECT_FLOAT_EQ(1.0f, F32(d, glow + 28));
    // Colours are stored blue first, so the card's red of 1 is the third value.
    EXPECT_EQ((std::vector<float>{0.25f, 0.5f, 1.0f, 0.75f, 1.5f, 2.0f, 0.0f}),
              (std::vector<float>{F32(d, glow + 32), F32(d, glow + 36), F32(d, glow + 40), F32(d, glow + 44),
                                  F32(d, glow + 48), F32(d, glow + 52), F32(d, glow + 56)}));
    // The extra information: the count, then each record's id and size with its head, and its payload.
    EXPECT_EQ((std::vector<uint32_t>{2, 0x2000, 16, 0xABABABAB, 0xABABABAB, 0x77, 8}),
              (std::vector<uint32_t>{U32(d, info), U32(d, info + 4), U32(d, info + 8), U32(d, info + 12),
                                     U32(d, info + 16), U32(d, info + 20), U32(d, info + 24)}));
    std::map<uint32_t, std::string> refs;
    for (const r2gen::Ref& r : a.find("GCRATE___H0")->refs)
        refs[r.offset] = r.name;
    EXPECT_EQ("", refs.at(204));
    EXPECT_EQ("", refs.at(208));

    // Three bytes do not fill a word, so the whole mesh is refused, although its other two records
    // are good.
    m.extraInfo.push_back({0x78, {1, 2, 3}});
    EXPECT_THROW(meshgen::Write(a, "GCRATE___X0", m), std::invalid_argument)
        << "a record of whole words only";
}

TEST(Meshgen, StoredTrianglesComeGroupByGroupInMaterialOrder)
{
    Mesh m;
    m.materials.resize(2);
    m.groups.resize(2);
    // The group gets its material 1 face first on purpose: the stored order has to put material 0
    // ahead of it. One face is two triangles, so triangles 0 and 1 are the lower face, 2 and 3 the
    // +x face, and 4 and 5 the second group's.
    meshgen::AddBox(m.groups[0], 1, {0, 0, 0}, {1, 1, 1}, meshgen::kPlusX);
    meshgen::AddBox(m.groups[0], 0, {0, 0, 0}, {1, 1, 1}, meshgen::kMinusY);
    meshgen::AddBox(m.groups[1], 1, {0, 0, 0}, {1, 1, 1}, meshgen::kPlusZ);
    const std::vector<meshgen::Triangle> tris = meshgen::StoredTriangles(m);
    ASSERT_EQ(6u, tris.size());
    Read r{meshgen::Data(m), meshgen::Plan(m)};
    for (uint32_t t = 0; t < 6; t++)
        for (int k = 0; k < 3; k++)
        {
            // Corners are compared one by one and exactly, so StoredTriangles must match the
            // written bytes in the order of corners within a triangle too.
            const V3 p = r.Corner(t, k), q = tris[t].c[(size_t)k].p;
            EXPECT_TRUE(p.x == q.x && p.y == q.y && p.z == q.z) << t << " " << k;
        }
    EXPECT_EQ(0, tris[0].material);
    EXPECT_FLOAT_EQ(0.0f, tris[0].c[0].p.y) << "the lower face, material 0, first";
    EXPECT_EQ(1, tris[2].material);
    EXPECT_FLOAT_EQ(1.0f, tris[4].c[0].p.z) << "the second group after the first";
}

TEST(Meshgen, AnArchiveOfMeshesPassesTheChecker)
{
    r2gen::Archive a;
    a.texture("TCRATE___A0", 2, 2, 10, std::vector<uint8_t>(8, 0x55));
    Mesh m = Box();
    // The companion is named before it exists in the archive. It is added two steps later, before
    // the archive is written, so the checker finds every name it follows.
    m.lowerDetail = "GCRATE___L0";
    meshgen::Write(a, "GCRATE___H0", m);
    meshgen::Write(a, "GCRATE___L0", meshgen::LowDetailOf(m));
    TempRoot root;
    const std::string path = root.host("c", "MESH.R2");
    a.write(path);
    std::ostringstream out;
    r2gen::CheckReport report = r2gen::CheckArchive(path, out);
    EXPECT_EQ(0, report.errors) << out.str();
    EXPECT_EQ(0, report.warnings) << out.str();
    // The texture and the two meshes, which is all the archive holds.
    EXPECT_EQ(3, report.used);
}
} // namespace
