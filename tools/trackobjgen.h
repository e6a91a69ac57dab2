// Track-object generator: the generated tracks' placed objects that are not scenery.
//
// Track-object generator: the placed objects of the generated tracks that are not scenery, written once per
// track letter (the strobe lamp), and the argument words of their instances.
#pragma once

#include "tools/r2gen.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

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

constexpr uint16_t kCardType = 3;     // the game's animated cards
constexpr uint16_t kAnimatedType = 8; // the game's frame-animated objects
constexpr uint32_t kWindmillId = 1;   // the animated objects' ids, as tripwires name them
constexpr uint32_t kFlagId = 2;
constexpr uint32_t kAnimTripwire = 2;                // the id of the tripwire that starts the flag
constexpr uint8_t kAnimTripwireFunction = 2;         // tripwire function: the track's animations
constexpr uint8_t kAnimTripwireSetRate = 1;          // ... its command: the frame rate, in hundredths
constexpr uint32_t kFlagRate = 150;                  // the rate the tripwire gives the flag
constexpr uint32_t kBladesGroup = 2, kFlagGroup = 4; // the animated groups' ids
constexpr uint32_t kCardGroup = 1, kAlphaCardGroup = 2;

// An object of the lap line's sector the track generator places: its mesh, object type, argument words and
// where it stands (so many feet past the lap line, and a share across the road as the track generator's floor
// points).
struct Placement
{
    std::string mesh;
    uint16_t type = 0;
    uint16_t args2 = 0;
    uint32_t args = 0;
    float feet = 0, across = 0;
    bool sound = false; // it carries the sails' sound (trackgen::WriteWindmillSound)
};

// The animated objects of a track letter, written once: a windmill turning at its own rate, a flag a tripwire
// starts, grouped frame and alpha cards, a beacon flashing by light motif, and the cards' fallback texture;
// their placements, always the same count.
std::vector<Placement> WriteAnimatedObjects(r2gen::Archive& archive, char letter);
constexpr uint32_t kAnimatedPlacements = 9; // the size of that list
// The windmill's animation data of a level: one entry and one track, turning the sails (group kBladesGroup)
// once about z over the frames at the hub.
std::vector<uint8_t> WindmillAnimation();

// The wind-bent trees: frame-animated objects whose ids the weather hooks (kFirstTreeId onward, at most
// kMaxTrees on a track beside the other animated objects and the power-ups' canisters), their crowns bent
// over further with every frame up to the last but one (the weather's frames of a sway).
constexpr uint16_t kFirstTreeId = 100;
constexpr int kMaxTrees = 36;
constexpr uint32_t kTreeCrownGroup = 6;
// The tree of a track letter ("G" + letter + "TREEWNDP0"): a trunk and, from its joint, the upper trunk and
// the crown of the track's bark and foliage textures, and its animation; written once; its name.
std::string WriteTree(r2gen::Archive& archive, char letter, const std::string& bark,
                      const std::string& foliage);
// The tree's animation data: one entry and one track, the crown (group kTreeCrownGroup) upright at frame 0,
// bent over half at frame 99 and fully from frame 198.
std::vector<uint8_t> TreeAnimation();
} // namespace trackobjgen
