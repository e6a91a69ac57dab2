// Track generator, particle types: the cards tyres, wrecks and emitters throw, and the tyre marks.
//
// Track generator, particle types: the cards the tyres throw up on each kind of ground (dust, mud, gravel,
// grass, water spray, snow, tyre and booster smoke, sparks), the burning wrecks' smoke and flame and the
// emitters' steam and dust, written into a world block with their card textures; the emitters beside the
// road; and the marks sliding tyres leave on each track surface, with their textures.
#pragma once

#include "tools/r2gen.h"
#include "tools/trackgen.h"
#include "tools/worldgen.h"

#include <cstddef>
#include <cstdint>

namespace trackgen
{
// Particle types of every generated world block, ids kFirstParticleId onward.
constexpr uint32_t kFirstParticleId = 0x100;
constexpr uint32_t kParticleTypes = 8;
// The wrecks' smoke and flame cards, written after them.
constexpr uint32_t kWreckSmokeId = 82, kWreckFlameId = 83;

// Writes the card textures into the archive when missing, appends the particle types to the block and sets
// the block header's particle type count and pointer; returns where the types start.
uint32_t WriteParticleTypes(r2gen::Archive& archive, r2gen::Object& object, worldgen::BlockWriter& w);
// The particle id of the smoke the stacks and chimneys give off, and of the vents' steam and the dust blown
// off the heaps (after the ground's and the wrecks').
constexpr uint32_t kStackSmokeId = kFirstParticleId + 6;
constexpr uint32_t kSteamId = kFirstParticleId + 8, kDriftId = kFirstParticleId + 9;
// Appends the layout's emitters to the block (the stacks' smoke, the stations' steam, dust and smoke), each
// in the array of the sector it stands beside (sector records at sectors), its type one of the block's
// (types at types).
void WriteEmitters(worldgen::BlockWriter& w, const Layout& l, uint32_t types, uint32_t sectors);

// The skid description keys of track surface n (0..19, surface type 20 + n): rubber on hard ground, ruts on
// loose ground, a wake on water that fades in under two seconds, ruts in mud that widen as they fade; none
// on walls and barriers.
void SkidKeys(r2gen::Tagged& tag, size_t n);
// Writes the mark textures the skid descriptions name into the archive when missing.
void WriteSkidTextures(r2gen::Archive& archive);
} // namespace trackgen
