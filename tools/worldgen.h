// World-block generator: writes a track's world block into an archive.
//
// World-block generator: writes a track's world block (a loop or strip of sectors with floor and wall
// triangles and their collision surface and grid, connections with the lap tripwire, display lists, a fog
// table on an edge, 16 start records) into an archive as explicit little-endian byte layouts, with optional
// scenery: a textured fence with cut-outs, a terrain light, a translucent panel and an activation-managed
// crate instance.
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
constexpr uint32_t kInstanceSize = 52;
// The objects the scenery adds to the archive beside the block.
constexpr const char* kFenceTexture = "TFENCE___A0"; // 64 x 32, ARGB 1555: posts and rails, holes between
constexpr const char* kCrateMesh = "GCRATE___00";    // a 4-ft box standing on its base
constexpr const char* kCrateTexture = "TCRATE___A0"; // 32 x 32 planks
constexpr uint16_t kCrateInstanceFlags = 0x400;      // activation-managed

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
    float red = 0.5f, green = 0.5f, blue = 0.5f;       // the floor's colour
    std::array<float, 3> wallColour{0.5f, 0.5f, 0.5f}; // red, green, blue of the walls
    int floorRows = 1, floorColumns = 1;               // quads of a sector's floor along and across the track
    // The lap tripwire's condition: both directions, every kind of racer.
    uint8_t lapCondition = 0x1F;

    // Scenery, each part left out at its default.
    int fenceSectors = 0; // a two-sided fence along the right side of sectors 0 .. fenceSectors - 1
    float fenceInset = 4, fenceHeight = 6; // from the right edge, and its height
    int lightSector = -1;                  // a terrain light (lighting the terrain) in this sector
    float lightAt = 0.5f, lightLateral = 0, lightHeight = 6, lightRadius = 30; // along, across, up, reach
    std::array<float, 3> lightColour{1.0f, 0.7f, 0.3f};
    int crateSector = -1;                   // the crate instance's sector
    float crateAt = 0.5f, crateLateral = 0; // along and across its sector
    uint16_t crateClass = 1;                // activation class (bits 13-15 of the activation word)
    uint16_t crateType = 0;                 // row of the game's object-type table
    int glassSector = -1;                   // a translucent panel across the track in this sector
    float glassAt = 0.5f, glassHeight = 8;
    std::array<float, 4> glassColour{0.2f, 0.4f, 1.0f, 0.5f}; // red, green, blue, alpha
};

// Where the records lie in the block's data.
struct Layout
{
    uint32_t sectors = 0, edges = 0, connections = 0, tripwires = 0, fog = 0, instances = 0, size = 0;
    uint32_t sectorCount = 0, edgeCount = 0, connectionCount = 0, instanceCount = 0;
    meshgen::Layout mesh;
    collgen::Layout collision; // the terrain's triangles again, with the grid
};

// Bytes of a block with internal pointers recorded as the object's references.
struct BlockWriter
{
    r2gen::Object* object;
    // Writes v at offset at, little-endian, over bytes already in the block.
    void u32(uint32_t at, uint32_t v);
    // Writes v's bits at offset at, little-endian, over bytes already in the block.
    void f32(uint32_t at, float v);
    // The word at at points at target, an offset into the block.
    void ptr(uint32_t at, uint32_t target);
    // Appends n zero bytes; their offset.
    uint32_t grow(uint32_t n);
};

// Writes the header's counts of sectors, edges, connections and instances and the pointers to their tables
// (no instance pointer without instances), from a layout that has those fields.
template <typename L> void WriteTables(BlockWriter& b, const L& l)
{
    b.u32(324, l.sectorCount);
    b.u32(328, l.edgeCount);
    b.u32(332, l.connectionCount);
    b.u32(336, l.instanceCount);
    b.ptr(376, l.sectors);
    b.ptr(380, l.edges);
    b.ptr(384, l.connections);
    if (l.instanceCount)
        b.ptr(388, l.instances);
}

// The x and z of the centre line at position s, counted in sectors from the leading edge of sector 0 (a
// loop wraps), moved across the track by lateral (-0.5 left .. 0.5 right, in track widths).
std::array<float, 2> CentrePoint(const World& w, float s, float lateral = 0);
// The world position of a point at s sectors along, lateral across (as CentrePoint) and height y up.
std::array<float, 3> WorldPoint(const World& w, float s, float lateral, float y);
// The block's data and references, written as object name of the archive (an H name), with the textures
// and meshes its scenery uses; its layout.
Layout Write(r2gen::Archive& archive, const std::string& name, const World& w);
} // namespace worldgen
