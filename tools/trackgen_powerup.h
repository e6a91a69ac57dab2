// Track generator, power-ups: the canisters' models and their placements on a generated track.
//
// Track generator, power-ups: the canisters' models and their placements on a generated track, each an
// instance of the power-up type with its placement flags and the collision record that names its kind.
#pragma once

#include "tools/trackgen.h"
#include "tools/worldgen.h"

#include <vector>

namespace trackgen
{
// Power-ups placed on every generated track.
constexpr uint32_t kPowerups = 5;

// One placed power-up: its loop sector, collision name and placement flag word.
struct PowerupPlace
{
    int sector = 0;
    const char* kind = ""; // the collision record's name, 8 characters
    uint32_t flags = 0;
};

// Where the track's power-ups go: kPowerups loop sectors after the lap line's (never sector 0), in rising
// order, each once. Throws std::invalid_argument for a loop of fewer than kPowerups + 1 sectors.
std::vector<PowerupPlace> PlacePowerups(const Layout& l);
// Writes the canisters' models into the archive when missing, and the placements' instances at at (room for
// kPowerups instances in the block's instance array) with their collision records appended to the block.
void WritePowerups(r2gen::Archive& archive, r2gen::Object& object, worldgen::BlockWriter& w, const Layout& l,
                   const std::vector<PowerupPlace>& places, uint32_t at);
} // namespace trackgen
