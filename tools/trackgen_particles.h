// Track generator, particle types: the cards the tyres throw up on each kind of ground (dust, mud, gravel,
// grass, water spray, snow, booster smoke) and the burning wrecks' smoke and flame, written into a world
// block with their card textures; and the marks sliding tyres leave on each track surface, with their
// textures.
#pragma once

#include "tools/r2gen.h"
#include "tools/worldgen.h"

#include <cstddef>
#include <cstdint>

namespace trackgen
{
// Particle types of every generated world block, ids kFirstParticleId onward.
constexpr uint32_t kFirstParticleId = 0x100;
constexpr uint32_t kParticleTypes = 7;
// The wrecks' smoke and flame cards, written after them.
constexpr uint32_t kWreckSmokeId = 82, kWreckFlameId = 83;

// Writes the card textures into the archive when missing, appends the particle types to the block and sets
// the block header's particle type count and pointer.
void WriteParticleTypes(r2gen::Archive& archive, r2gen::Object& object, worldgen::BlockWriter& w);

// The skid description keys of track surface n (0..19, surface type 20 + n): rubber on hard ground, ruts on
// loose ground, a wake on water that fades in under two seconds, ruts in mud that widen as they fade; none
// on walls and barriers.
void SkidKeys(r2gen::Tagged& tag, size_t n);
// Writes the mark textures the skid descriptions name into the archive when missing.
void WriteSkidTextures(r2gen::Archive& archive);
} // namespace trackgen
