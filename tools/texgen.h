// Procedural texture generator: the tracks' textures drawn at build time.
//
// Procedural texture generator: the tracks' textures drawn at build time from tileable noise, stripes,
// gravel, tyre tracks, planks, blocks and ripples in a track's own colours, as T or M texture objects.
#pragma once

#include "tools/r2build.h"
#include "tools/r2gen.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace texgen
{
// The patterns a texture can be drawn with.
enum class Pattern
{
    Asphalt, // fine grey grain with edge lines and a dashed centre line across the road's width
    Dirt,    // packed earth with two tyre tracks along it
    Mud,     // dark, blotchy and wet
    Gravel,  // light and dark stones
    Water,   // ripples; the frame shifts them
    Ground,  // the ground beside the track: colour and accent in soft patches (grass, sand, snow)
    Blocks,  // walls of blocks with mortar joints
    Rock,    // layered rock
    Planks,  // wooden boards
    Fence,   // posts and wire with holes between (alpha)
    Chequer, // the start banner's squares
    Foliage, // leaves for the trees
};

struct Recipe
{
    Pattern pattern = Pattern::Ground;
    uint32_t width = 64, height = 64;                                        // powers of two, 8-256
    std::array<float, 3> colour{0.5f, 0.5f, 0.5f}, accent{0.2f, 0.2f, 0.2f}; // red, green, blue 0..1
    uint32_t seed = 1;
    int frame = 0; // water: the ripples' phase, in quarters of a wave
};

// A value 0..1 of tileable noise at texel (x, y) of a period-square lattice (period a power of two), smooth
// between lattice points; the same seed gives the same noise on every machine.
float Noise(uint32_t x, uint32_t y, uint32_t period, uint32_t texels, uint32_t seed);
// The texture format of a recipe: ARGB 1555 for the fence (its holes), else RGB 565.
uint32_t Format(const Recipe& r);
// The texels of the recipe as a T (one level) or M (mip chain) texture.
std::vector<uint8_t> Texels(const Recipe& r, char kind);
// texture NAME pattern=... [size=64] [height=] [colour=R,G,B] [accent=R,G,B] [seed=1] [frame=0]: adds the
// texture (a T or M name) to the archive.
void Make(const r2gen::Entry& e, r2gen::Archive& archive, r2gen::SideFiles& files);
} // namespace texgen
