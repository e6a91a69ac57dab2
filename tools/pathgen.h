// Path-network generator: writes a track's path 0 into its world block.
//
// Path-network generator: writes path 0 of a track into its world block, a chain of quads along the road with
// forks into branches and their joins, guide and flow spans, 3-D data and the computer drivers' per-truck
// words, as explicit little-endian byte layouts; and plans the network of a generated loop track (a fork into
// two lanes and their join).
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
// Flag bits of a sector that the game reads: no rain falls on it (under a roof); the racers count a shortcut
// when they enter a run of these.
constexpr uint32_t kFlagNoRain = 0x100000, kFlagShortcut = 0x200000;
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

// A network as it is written: edges (cross-sections from the left end to the right end) and sectors (from
// their front edge to their back edge), linked to one neighbour each way or to a choice list of branches.
struct Edge
{
    std::array<float, 3> left{}, right{};        // x, y, z of the ends
    float guideStart = 0.2f, guideLength = 0.6f; // the guide span, in edge lengths from the left end
    float flowLeft = 0.0f, flowRight = 1.0f;     // the flow points, in edge lengths from the left end: at
                                                 // the ends, so that the lane the physics reads spans the
                                                 // road from wall to wall
    uint16_t tripwire = 0;                       // the lap line's tripwire id, 0 none
};

struct Sector
{
    int front = 0, back = 0;       // edge indices
    int prev = -1, next = -1;      // the neighbouring sectors; -1 none (the chain's ends)
    std::vector<int> joins, forks; // a join's branches (in place of prev), a fork's (in place of next)
    bool branchStart = false;      // first sector of a branch after a fork
    uint32_t flags = 0;            // further flag bits of the sector (such as no rain under a roof)
    std::array<uint32_t, kRacers> racer{}; // the computer drivers' per-truck words
};

struct Network
{
    std::vector<Edge> edges;
    std::vector<Sector> sectors; // sector 0 first; following next (branch 0 at forks) reaches the end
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
// Appends the network to the block's data and sets the block's path words; nothing for an empty network.
// Throws std::invalid_argument for a link or edge index outside the network or an edge without length.
Layout WriteNetwork(r2gen::Object& block, const Network& net);
// Appends the network of Plan(w) to the block's data and sets the block's path words; nothing for a strip.
Layout Write(r2gen::Object& block, const worldgen::World& w);
} // namespace pathgen
