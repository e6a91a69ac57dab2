// Path-network generator: writes path 0 of a generated loop track into its world block, a chain of quads
// along the road with a fork into two lanes and their join, guide and flow spans, 3-D data and the computer
// drivers' per-truck words, as explicit little-endian byte layouts.
#pragma once

#include "tools/r2gen.h"
#include "tools/worldgen.h"

#include <array>
#include <cstdint>
#include <vector>

namespace pathgen
{
constexpr uint32_t kSectorSize = 88;
constexpr uint32_t kEdgeSize = 68;
constexpr uint32_t kChoicesSize = 16;
constexpr uint32_t kRacers = 16;
// Where the record fields lie.
constexpr uint32_t kSectorFlags = 0, kSectorRacerFlags = 4, kSectorBackEdge = 72, kSectorFrontEdge = 76,
                   kSectorPrev = 80, kSectorNext = 84;
// The world block's words that carry the network.
constexpr uint32_t kCountWord = 344, kEdgeCountWord = 348, kSectorsWord = 456, kEdgesWord = 460;

// The path a loop of world sectors gets: one path sector per world sector, except that from the fork on the
// road splits for branchSectors world sectors into its left lane (branch 0, the inner and shorter one) and
// its right lane (branch 1, whose sectors follow the others in the array); the join closes them again.
struct Shape
{
    int sectors = 0;            // path sectors
    int fork = -1, join = -1;   // the sectors before and after the split, -1 without one
    std::vector<int> branch[2]; // each branch's sectors in travel order
    std::vector<float> at;      // per sector: its front edge's position along the loop, in world sectors
    std::vector<std::array<float, 2>> lane; // per sector: its span across the road (-0.5 left .. 0.5 right)
};

// Where the network lies in the block's data.
struct Layout
{
    uint32_t sectors = 0, edges = 0, choices = 0, sectorCount = 0, edgeCount = 0;
};

// The path for a world: empty for a strip, without a split on a loop of fewer than six sectors.
Shape Plan(const worldgen::World& w);
// The per-truck word of the computer drivers for a sector of the shape.
uint32_t RacerWord(const Shape& shape, int sector, int truck);
// Appends the network of Plan(w) to the block's data and sets the block's path words; nothing for a strip.
Layout Write(r2gen::Object& block, const worldgen::World& w);
} // namespace pathgen
