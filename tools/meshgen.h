// Mesh generator: builds mesh objects and writes them into an archive.
//
// Mesh generator: builds mesh objects (boxes, cylinders, wheels, low-detail companions, materials, lights,
// collision spheres and surfaces) and writes them into an archive as explicit little-endian byte layouts.
#pragma once

#include "tools/r2gen.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace meshgen
{
// Sizes of the records as the archive stores them.
constexpr uint32_t kMeshSize = 220;
constexpr uint32_t kGroupSize = 196;
constexpr uint32_t kListSize = 12;
constexpr uint32_t kTriSize = 48;
constexpr uint32_t kMaterialSize = 44;
constexpr uint32_t kVertexSize = 24;
constexpr uint32_t kCoordSize = 8;
constexpr uint32_t kVertexLightSize = 24;
constexpr uint32_t kNormalSize = 12;
constexpr uint32_t kLightSize = 60;
constexpr uint32_t kSphereListSize = 8;
constexpr uint32_t kSphereSize = 20;
constexpr uint32_t kCollSurfaceSize = 16;
constexpr uint32_t kCollTriSize = 80;
constexpr uint32_t kLowerDetailOffset = 216;
constexpr uint32_t kGlowCardSize = 60;
constexpr uint32_t kExtraInfoHeadSize = 8; // a record's id and its size with this head

// Material flag bits the generator writes.
constexpr uint16_t kTextured = 0x0001;
constexpr uint16_t kTwoSided = 0x0002;
constexpr uint16_t kFullBright = 0x0008;
constexpr uint16_t kTranslucent = 0x0200;

struct V3
{
    float x = 0, y = 0, z = 0;
};

struct Material
{
    uint16_t flags = 0;
    std::string texture; // a T or M object's name; empty for none
    float red = 1, green = 1, blue = 1, alpha = 1;
    float shininess = 0, shinyStrength = 0, chrome = 0;
    uint32_t id = 0;
};

// A triangle corner: position, vertex normal and texture coordinate (0..1 spans the texture once).
struct Corner
{
    V3 p, n;
    float s = 0, t = 0;
};

// A triangle of one material; its front face is the side (c1 - c0) x (c2 - c0) points to.
struct Triangle
{
    int material = 0;
    std::array<Corner, 3> c;
};

struct Group
{
    uint16_t id = 0, flags = 0;
    uint32_t vertexIntensity = 0;    // its vertices' intensity word (Mesh::vertexIntensity), 0: the mesh's
    std::array<int32_t, 4> motif{};  // per channel: 0 none, 1 constant colour, 2.. motif table entry
    std::array<V3, 4> motifColour{}; // red, green, blue of a constant-colour channel
    std::vector<Triangle> tris;
};

// A light placed in the mesh.
struct Light
{
    V3 position, direction;
    float radius = 10, attenuation = 1;
    float red = 1, green = 1, blue = 1, intensity = 1;
    uint32_t id = 0;
    uint8_t flags = 0, type = 0, motif = 1, focus = 0;
};

// A glow card: a bright sprite the drawing puts at a point of the mesh (a lamp), facing the camera.
struct GlowCard
{
    uint32_t flags = 0, id = 0; // flags: the light module's glow-card bits; id: the group it belongs to
    V3 position, direction;
    float red = 1, green = 1, blue = 1, alpha = 1;
    float scale = 1, zTug = 0;
};

// An extra-information record: an id other modules look for and its payload (whole words).
struct ExtraInfo
{
    uint32_t id = 0;
    std::vector<uint8_t> payload;
};

struct Sphere
{
    uint16_t id = 0, flags = 0;
    float radius = 1;
    V3 centre;
};

struct Mesh
{
    uint32_t flags = 0;
    std::vector<Material> materials;
    std::vector<Group> groups;
    std::vector<Light> lights;
    std::vector<Sphere> spheres;
    bool collisionSurface = false; // the triangles again as a collision surface
    uint8_t surfaceType = 0;       // of the collision triangles
    std::string lowerDetail;       // the next lower level of detail, a G object's name; empty for none
    float switchDistance = 0;      // camera distance beyond which the lower level is drawn
    uint32_t vertexIntensity = 0x3F800000; // every vertex's intensity word: 1.0f, or a packed colour
    std::array<float, 4> motifWeights{};   // every vertex-lighting record's motif weights
    std::vector<GlowCard> glowCards;
    std::vector<ExtraInfo> extraInfo;
};

// Where the records of a written mesh lie in its object's data (size: the mesh's own bytes), and how many of
// each.
struct Layout
{
    uint32_t group = 0, list = 0, tri = 0, material = 0, vertex = 0, coord = 0, vertexLight = 0, normal = 0,
             light = 0, sphereList = 0, sphere = 0, collSurface = 0, collVertex = 0, collTri = 0,
             glowCard = 0, extraInfo = 0, size = 0;
    uint32_t groups = 0, lists = 0, tris = 0, materials = 0, vertices = 0, coords = 0, vertexLights = 0,
             normals = 0, lights = 0, spheres = 0, collVertices = 0, collTris = 0, glowCards = 0;
};

// Faces of a box, for leaving some out.
enum BoxFace : unsigned
{
    kPlusX = 1,
    kMinusX = 2,
    kPlusY = 4,
    kMinusY = 8,
    kPlusZ = 16,
    kMinusZ = 32,
    kAllFaces = 63
};

// Two outward triangles per chosen face of the box from lo to hi, each face's coordinates spanning 0..repeat.
void AddBox(Group& g, int material, V3 lo, V3 hi, unsigned faces = kAllFaces, float repeat = 1);
// A closed cylinder standing on base along +y, smooth sides of sideMaterial, flat caps of capMaterial.
void AddCylinder(Group& g, int sideMaterial, int capMaterial, V3 base, float radius, float height,
                 int segments);
// A wheel turning about x around centre: a tread of treadMaterial and two hubs of hubMaterial.
void AddWheel(Group& g, int treadMaterial, int hubMaterial, V3 centre, float radius, float width,
              int segments);
// The mesh's triangles in the order the written mesh stores them (group by group, each group's sorted by
// material), for records that hold one entry per stored triangle.
std::vector<Triangle> StoredTriangles(const Mesh& m);
// A low-detail companion: one box over each group's extent, with the group's id and first material.
Mesh LowDetailOf(const Mesh& m);
// A sphere around every point of the mesh.
Sphere BoundingSphere(const Mesh& m, uint16_t id);

// The layout the mesh is written with.
Layout Plan(const Mesh& m);
// The data bytes of the mesh (pointer words hold offsets from the data start, named ones 0).
std::vector<uint8_t> Data(const Mesh& m);
// Writes the mesh into the object's data at byte at (the data is cut or grown to that length first) and adds
// its references; the layout. Throws std::invalid_argument for a mesh the format cannot hold.
Layout Embed(r2gen::Object& object, uint32_t at, const Mesh& m);
// Adds the mesh to the archive as object name with its references (internal pointers, texture names, the
// lower level of detail); its layout. Throws std::invalid_argument for a mesh the format cannot hold.
Layout Write(r2gen::Archive& archive, const std::string& name, const Mesh& m);
} // namespace meshgen
