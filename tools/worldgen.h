// World-block generator: writes a track's world block (a loop or strip of sectors with floor and wall
// triangles and their collision surface and grid, connections with the lap tripwire, display lists, a fog
// table on an edge, 16 start records) into an archive as explicit little-endian byte layouts.
#pragma once

#include "tools/collgen.h"
#include "tools/meshgen.h"
#include "tools/r2gen.h"

#include <array>
#include <cstdint>
#include <string>

namespace worldgen
{
constexpr uint32_t kHeaderSize = 556; // the terrain mesh follows
constexpr uint32_t kSectorSize = 268;
constexpr uint32_t kEdgeSize = 68;
constexpr uint32_t kConnectionSize = 32;
constexpr uint32_t kTripwireSize = 16;
constexpr uint32_t kFogTableSize = 76;
constexpr uint32_t kStarts = 16;

struct World
{
    int sectors = 8;
    bool loop = true;         // a closed ring of sectors, else a straight strip along +z
    float radius = 200;       // a loop's centre line
    float length = 100;       // a strip's sector length
    float width = 40;         // across the track
    float wallHeight = 4;     // side walls of every sector
    int displayReach = 2;     // neighbours on each side in a sector's display list 0 (itself first)
    int lapSector = 0;        // the connection into this sector carries the lap tripwire
    uint32_t lapTripwire = 1; // its id
    int fogEdge = -1;         // the edge with a fog table, -1 none
    float red = 0.5f, green = 0.5f, blue = 0.5f; // the floor's colour
};

// Where the records lie in the block's data.
struct Layout
{
    uint32_t sectors = 0, edges = 0, connections = 0, tripwires = 0, fog = 0, size = 0;
    uint32_t sectorCount = 0, edgeCount = 0, connectionCount = 0;
    meshgen::Layout mesh;
    collgen::Layout collision; // the terrain's triangles again, with the grid
};

// The x and z of the centre line at position s, counted in sectors from the leading edge of sector 0 (a
// loop wraps), moved across the track by lateral (-0.5 left .. 0.5 right, in track widths).
std::array<float, 2> CentrePoint(const World& w, float s, float lateral = 0);
// The block's data and references, written as object name of the archive (an H name); its layout.
Layout Write(r2gen::Archive& archive, const std::string& name, const World& w);
} // namespace worldgen
