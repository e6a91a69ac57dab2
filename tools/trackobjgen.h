// Track-object generator: the placed objects of the generated tracks that are not scenery, written once per
// track letter (the strobe lamp), and the argument words of their instances.
#pragma once

#include "tools/r2gen.h"

#include <array>
#include <cstdint>
#include <string>

namespace trackobjgen
{
constexpr uint16_t kStrobeType = 6;      // the game's strobe lights
constexpr uint16_t kObstructionType = 4; // the game's loose objects that tumble and settle
constexpr uint32_t kBarrelKind = 3;      // obstruction kinds: an upright cylinder resting on its base
constexpr uint32_t kBoxKind = 6;         // ... a box resting on any face

// A strobe's argument word: frames on and off, and its phase (steps x (step size + 1) frames).
constexpr uint32_t StrobeArgs(uint32_t on, uint32_t off, uint32_t steps, uint32_t stepSize)
{
    return (on & 0xFF) | (off & 0xFF) << 8 | (steps & 0x1F) << 16 | (stepSize & 0x1F) << 21;
}

// The strobe lamp of a track letter ("G" + letter + "STROBE_P0"): a post with a bright lamp head and a light
// at the head; written once; its name.
std::string WriteStrobeLamp(r2gen::Archive& archive, char letter);
// The obstructions of a track letter, written once: a barrel ("G" + letter + "BARREL_P0") and a box ("G" +
// letter + "LOOSEBXP0"), each standing on its base with one collision sphere; their names.
std::array<std::string, 2> WriteObstructions(r2gen::Archive& archive, char letter);
} // namespace trackobjgen
