// Collision data generator: collision triangles, surfaces and a world block's collision grid.
//
// Collision data generator: collision triangles (plane, projection axis, the point test's determinant,
// edges), collision surfaces gathered from a mesh, and a world block's collision surface with its x/z grid
// of triangle lists, written as explicit little-endian byte layouts.
#pragma once

#include "tools/meshgen.h"
#include "tools/r2gen.h"

#include <array>
#include <cstdint>
#include <map>
#include <tuple>
#include <vector>

namespace collgen
{
constexpr uint32_t kTriSize = 80;
constexpr uint32_t kVertexSize = 12;
constexpr uint32_t kCellSize = 8;
constexpr uint32_t kSurfaceOffset = 396; // in a world block
constexpr uint32_t kGridOffset = 412;
constexpr float kCellFeet = 20; // a world grid cell's side

// Vertices and triangles (three vertex indices and a surface type).
struct Surface
{
    std::vector<meshgen::V3> vertices;
    std::vector<std::array<uint16_t, 3>> tris;
    std::vector<uint8_t> types;
};

// The grid as the game reads it: nx columns along x from x0, nz rows along z from z0, scales 1 / extent, and
// per cell (row-major, z outer) the triangles whose x/z bounding box overlaps it.
struct Grid
{
    int32_t nx = 0, nz = 0;
    float sx = 0, sz = 0, x0 = 0, z0 = 0;
    std::vector<std::vector<uint16_t>> cells;
};

// Where a world block's collision data lies in its object.
struct Layout
{
    uint32_t vertices = 0, tris = 0, cells = 0;
    uint32_t vertexCount = 0, triCount = 0;
    Grid grid;
};

// Gathers triangles into a surface, sharing vertices that are equal.
class SurfaceBuilder
{
  public:
    // Adds a triangle of corners p and surface type. Throws std::invalid_argument for more than 65535
    // vertices or triangles.
    void add(const std::array<meshgen::V3, 3>& p, uint8_t type);
    Surface surface;

  private:
    std::map<std::tuple<float, float, float>, uint16_t> m_seen;
};

// Appends the 80-byte triangle of corners p (vertex indices idx) and surface type. Throws
// std::invalid_argument for a triangle without area.
void WriteTri(r2gen::Bytes& out, const std::array<meshgen::V3, 3>& p, const std::array<uint16_t, 3>& idx,
              uint8_t type);
// Every triangle of the mesh, vertices shared where they are equal. Throws std::invalid_argument for more
// than 65535 vertices or triangles.
Surface FromMesh(const meshgen::Mesh& m, uint8_t type = 0);
// The grid over the surface with cells of side cell, one empty cell of margin around it.
Grid MakeGrid(const Surface& s, float cell = kCellFeet);
// The game's cell of coordinate v along an axis of n cells from origin with scale (clamped to the grid).
int CellOf(float v, float origin, int32_t n, float scale);
// Appends the surface and its grid to a world block's object and points its header at them; the layout.
Layout WriteWorld(r2gen::Object& object, const Surface& s, float cell = kCellFeet);
} // namespace collgen
