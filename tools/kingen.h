// Kinematic-model generator: jointed figures written as kinematic model objects.
//
// Kinematic-model generator: jointed figures written as the model object the kin module parses (header,
// rest matrices, per-level joint instructions, animations with channel keys, slot candidates), and the
// demo figure the generated tracks place.
#pragma once

#include "tools/r2gen.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kingen
{
struct Key
{
    float first = 0, last = 0;
    std::array<float, 3> start{}, rate{}; // degrees, degrees a frame
};

struct Channel
{
    uint32_t joint = 0;
    std::vector<Key> keys;
};

struct Anim
{
    uint32_t id = 0;
    int32_t slot = 0;
    float speed = 1;
    uint32_t frames = 2;
    std::array<int32_t, 2> followOn{-1, -1};
    std::vector<Channel> channels;
};

struct Candidate
{
    uint32_t anim = 0, chance = 1;
};

// An instruction word: op (0 push, 1 pop) | joint << 8 | group << 16.
inline uint32_t Push(uint32_t joint, uint32_t group)
{
    return joint << 8 | group << 16;
}
constexpr uint32_t kPop = 1;

struct Model
{
    uint32_t version = 1;
    uint32_t kind = 0;
    std::vector<std::array<float, 12>> rest; // one per joint
    std::vector<std::vector<uint32_t>> levels;
    std::vector<Anim> anims;
    std::array<std::vector<Candidate>, 11> candidates;
};

// The object's bytes; the mesh word (offset 4) is 0, for a reference to patch.
std::vector<uint8_t> Write(const Model& m);
// The mesh word's offset in the object.
constexpr uint32_t kMeshOffset = 4;
// The demo figure: a body (group 0) with a head and two arms (groups 1..3) on three joints; the arms swing
// in a looping walk (animation 1), the head turns now and then (animation 2, chosen at random for slot 1).
Model DemoFigure();
// Writes the demo figure of a track letter once: its kin mesh ("G" + letter + "FIGURE_P0": body, head and
// arms, each joint's group in the joint's own frame), its model ("XKOFIGUR" + letter + "P0") and the
// special object its instances name ("GXXFIGUR" + letter + "P0"); that name.
std::string WriteDemo(r2gen::Archive& archive, char letter);
} // namespace kingen
