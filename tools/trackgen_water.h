// Track generator, water and sky objects: puddles, a lake, waterfalls and clouds in a track's world block.
//
// Track generator, water and sky objects: puddles on a water crossing, a lake beside the road with its wave
// generator, waterfalls pouring over the walls and ortho clouds above the loop, read from a track's "water"
// line and written into its world block.
#pragma once

#include "tools/meshgen.h"
#include "tools/r2build.h"
#include "tools/worldgen.h"

#include <cstdint>
#include <vector>

namespace trackgen
{
struct Track;
struct Layout;

// What a track's "water" line places. Positions count control points along the loop (as the track's other
// lines do); across runs 0 at the road's left edge to 1 at its right, beyond them outside the walls.
struct Water
{
    std::vector<float> puddles; // a puddle across the road at each position
    bool lake = false;
    float lakeAt = 0, lakeAcross = 0; // where the lake lies
    uint16_t lakeMode = 0;            // its waves: 0 or 1, 2 the storm's (still without a storm)
    // A waterfall over the walls at each position: the first pours from the left wall with mist at its foot,
    // the next from the right as a curtain without mist, and so on alternately (sides swap on the mirror).
    std::vector<float> falls;
    bool mirrored = false;
    int clouds = 0; // ortho clouds spread evenly round the loop, high above it
};

// The instance types and record sizes the water objects use.
constexpr uint16_t kPuddleType = 5, kCloudType = 9;
constexpr uint32_t kWaveGenSize = 36, kWaterfallSize = 44;
constexpr uint32_t kWaterfallCountOffset = 340, kWaterfallTableOffset = 392; // in the block's header
constexpr uint16_t kFallCurtain = 0x4, kFallNoMist = 0x2;                    // a waterfall's flags
// The wave generator's flag bits the water objects use.
constexpr uint16_t kWaveTaperX = 0x2, kWaveTaperZ = 0x4;
constexpr float kCloudHeight = 220; // feet above the road

// A flat sheet of water facing up in a grid of 8 x 8 quads (so that waves can move it), centred on its
// origin, half x by half z feet, the texture repeated that many times across it.
meshgen::Mesh WaterSheet(const std::string& texture, float halfX, float halfZ, float repeat);
// "water [puddles=AT,..] [lake=AT,ACROSS,MODE] [falls=AT,..] [clouds=N]": the track's water objects. Throws
// r2gen::DescError for a value out of range.
void ReadWater(const r2gen::DescLine& l, Water& w);
// The objects of the mirror: the lake on the other side, the falls' sides swapped.
void MirrorWater(Water& w);
// The instances the water objects add to the block's instance array.
uint32_t WaterInstances(const Water& w);
// Writes the water objects' meshes and textures into the archive when missing, their instances at at (room
// for WaterInstances instances in the block's instance array) with their wave generators appended to the
// block, and the waterfall table into the block and its header. Throws std::invalid_argument for a position
// outside the track's points.
void WriteWater(r2gen::Archive& archive, r2gen::Object& object, worldgen::BlockWriter& w, const Track& t,
                const Layout& l, uint32_t at);
} // namespace trackgen
