// Sky generator: the sky dome mesh and the sky's pictures, as archive objects.
//
// Sky generator: the sky dome mesh with its shading texture, and the sky's pictures (suns, lens-flare
// sprites, the cloud layer), drawn into textures of the archive.
#pragma once

#include "tools/meshgen.h"
#include "tools/r2gen.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace skygen
{
// The dome: rings of quads from the zenith down to a little below the horizon, facing inward, one textured
// material whose texture shades from the zenith (t = 0) to the horizon.
struct Dome
{
    float radius = 1000;
    int rings = 8;       // from the zenith to the lowest ring
    int segments = 16;   // around
    float lowest = 100;  // degrees from the zenith of the lowest ring
    std::string texture; // the shading texture's name (a T object)
};

// The shading texture: grey, zenith darker than the horizon.
constexpr uint32_t kShadeWidth = 8, kShadeHeight = 64;
constexpr float kZenithShade = 0.75f, kHorizonShade = 1.0f;

// The sky's pictures, each a square ARGB 4444 texture (the cloud layer a full mip chain).
enum class Picture
{
    Sun,    // a bright disc with a soft glow
    Glow,   // a soft round glow, densest at the centre
    Ring,   // a thin halo ring
    Spot,   // a faint disc
    Clouds, // soft cloud puffs over clear sky that tile without a seam
};

// The dome mesh.
meshgen::Mesh DomeMesh(const Dome& d);
// The shading texture's texels (kShadeWidth x kShadeHeight, ARGB 4444, opaque): grey from kZenithShade in
// the first row to kHorizonShade in the last, which the dome's horizon and the rings below it take.
std::vector<uint8_t> ShadeTexels();
// Writes the dome mesh as object name and its shading texture when the archive lacks it.
void WriteDome(r2gen::Archive& archive, const std::string& name, const Dome& d);
// The texels of a picture of side size, tinted by colour (red, green, blue 0..1); the clouds from seed.
// kind 'M' makes every level of a mip chain.
std::vector<uint8_t> PictureTexels(Picture p, char kind, uint32_t size, std::array<float, 3> colour,
                                   uint32_t seed);
} // namespace skygen
