// Racer-tag generator: the texture of tags the racers draw over the trucks.
//
// Racer-tag generator: the tag texture of sixteen cells the racers draw over the trucks (units in both team
// colours, blink cells, the computer trucks, the flag carrier and the four edge arrows).
#pragma once

#include "tools/r2build.h"
#include "tools/r2gen.h"

#include <cstdint>
#include <vector>

namespace taggen
{
constexpr uint32_t kSize = 256, kCell = 64;

// The texels (kSize x kSize, ARGB 4444) of the tag texture: cell n at column n & 3 and, counting t from
// the top, row n >> 2; team selects the team colours for cells 0..7.
std::vector<uint8_t> TagTexels(bool team);
// racertags NAME [team]: adds the tag texture (a T name).
void Make(const r2gen::Entry& e, r2gen::Archive& archive, r2gen::SideFiles& files);
} // namespace taggen
