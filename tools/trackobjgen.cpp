// Track-object generator: the strobe lamp, the obstructions and the animated objects.
#include "tools/trackobjgen.h"

#include "tools/meshgen.h"
#include "tools/texgen.h"

namespace trackobjgen
{
std::string WriteStrobeLamp(r2gen::Archive& archive, char letter)
{
    const std::string name = std::string("G") + letter + "STROBE_P0";
    if (archive.find(name))
        return name;
    meshgen::Mesh m;
    meshgen::Material post, lamp;
    post.red = post.green = post.blue = 0.35f;
    lamp.flags = meshgen::kFullBright;
    lamp.red = 1.0f, lamp.green = 0.55f, lamp.blue = 0.1f;
    m.materials = {post, lamp};
    m.groups.resize(1);
    meshgen::AddBox(m.groups[0], 0, {-0.3f, 0.0f, -0.3f}, {0.3f, 9.0f, 0.3f});
    meshgen::AddBox(m.groups[0], 1, {-0.8f, 9.0f, -0.8f}, {0.8f, 10.2f, 0.8f});
    meshgen::Light light;
    light.position = {0.0f, 9.6f, 0.0f};
    light.direction = {0, -1, 0};
    light.radius = 40;
    light.red = 1.0f, light.green = 0.6f, light.blue = 0.15f;
    light.id = 1;
    m.lights.push_back(light);
    // Its glow round the lamp head, seen from every side and wider than the head even close up (a near card
    // is drawn at a third of its size); the strobe sizes and fades it with the light.
    meshgen::GlowCard card;
    card.position = light.position;
    card.direction = {0, 0, -1};
    card.red = light.red, card.green = light.green, card.blue = light.blue;
    card.scale = 8;
    m.glowCards.push_back(card);
    meshgen::Write(archive, name, m);
    return name;
}
std::array<std::string, 2> WriteObstructions(r2gen::Archive& archive, char letter)
{
    const std::array<std::string, 2> names = {std::string("G") + letter + "BARREL_P0",
                                              std::string("G") + letter + "LOOSEBXP0"};
    if (archive.find(names[0]))
        return names;
    meshgen::Material red, wood;
    red.red = 0.8f, red.green = 0.15f, red.blue = 0.1f;
    wood.red = 0.6f, wood.green = 0.45f, wood.blue = 0.25f;
    meshgen::Mesh barrel;
    barrel.materials = {red};
    barrel.groups.resize(1);
    meshgen::AddCylinder(barrel.groups[0], 0, 0, {0, 0, 0}, 1.2f, 3.5f, 10);
    meshgen::Sphere s;
    s.centre = {0, 1.75f, 0};
    s.radius = 1.8f;
    barrel.spheres.push_back(s);
    meshgen::Write(archive, names[0], barrel);
    meshgen::Mesh box;
    box.materials = {wood};
    box.groups.resize(1);
    meshgen::AddBox(box.groups[0], 0, {-1.5f, 0, -1.5f}, {1.5f, 3, 1.5f});
    s.centre = {0, 1.5f, 0};
    s.radius = 2.1f;
    box.spheres.push_back(s);
    meshgen::Write(archive, names[1], box);
    return names;
}

namespace
{
constexpr int kAnimLast = 199;          // animations run over frames 0..199
constexpr uint32_t kWindmillRate = 200; // the windmill's frames a draw, in hundredths
constexpr uint32_t kBeaconMotif = 3;    // the beacon's light motif
constexpr float kAngleTurn = 65536.0f;  // a whole turn in the animations' angle units
constexpr uint32_t kCardArgGrouped = 0x80000000u, kCardArgAlpha = 0x40000000u;
constexpr uint32_t kCardArgPingPong = 0x10000, kCardArgAlphaPingPong = 0x200000;
constexpr float kTreeJoint = 7; // the height of the tree's trunk, where its crown bends

// A frame-animation level: one entry and one track, for one group, placed at a fixed point and turned
// through the given angles (x, y, z per key, the keys spread evenly over the frames; the loader closes the
// loop with the first key's angles).
std::vector<uint8_t> Animation(uint32_t group, meshgen::V3 at, const std::vector<std::array<float, 3>>& turns)
{
    r2gen::Bytes b;
    b.u32(1).u16(0).u16(8).u32(group);
    const uint32_t keys = (uint32_t)turns.size() + 1;
    b.u32(1).u32(1).u32(keys).u32(group).u32(0).u32(0);
    b.u16(0).u16(kAnimLast).f32(at.x).f32(at.y).f32(at.z).f32(0).f32(0).f32(0);
    for (uint32_t k = 0; k < keys; k++)
    {
        const int first = (int)k * kAnimLast / (int)(keys - 1);
        const int last = k + 1 < keys ? (int)(k + 1) * kAnimLast / (int)(keys - 1) : kAnimLast;
        const std::array<float, 3> a = k < turns.size() ? turns[k] : turns[0];
        b.u16((uint32_t)first).u16((uint32_t)last).f32(a[0]).f32(a[1]).f32(a[2]).f32(0).f32(0).f32(0);
    }
    return b.v;
}

// The animation object of a mesh's level: 'X' for 'G', 'A' at 2, the level's letter at 9.
std::string AnimationName(const std::string& mesh, char level)
{
    std::string name = mesh;
    name[0] = 'X', name[2] = 'A', name[9] = level;
    return name;
}

meshgen::Material Plain(float r, float g, float b)
{
    meshgen::Material m;
    m.red = r, m.green = g, m.blue = b;
    return m;
}

// A windmill: a tower (group 1) and four sails (group 2, about the origin, posed at the hub) with a lamp
// card at a sail's tip; and its lower level of detail. Its two levels' animations turn the sails once in
// the frames.
std::string WriteWindmill(r2gen::Archive& archive, char letter)
{
    const std::string name = std::string("G") + letter + "WINDMILP0",
                      low = std::string("G") + letter + "WINDMILH0";
    if (archive.find(name))
        return name;
    meshgen::Mesh m;
    m.materials = {Plain(0.85f, 0.82f, 0.75f), Plain(0.55f, 0.2f, 0.15f)};
    m.groups.resize(2);
    m.groups[0].id = 1;
    meshgen::AddBox(m.groups[0], 0, {-1.2f, 0, -1.2f}, {1.2f, 12, 1.2f});
    meshgen::AddBox(m.groups[0], 1, {-1.6f, 12, -1.6f}, {1.6f, 13.5f, 1.6f});
    m.groups[1].id = kBladesGroup;
    meshgen::AddBox(m.groups[1], 1, {-6, -0.5f, -0.2f}, {6, 0.5f, 0.2f});
    meshgen::AddBox(m.groups[1], 1, {-0.5f, -6, -0.2f}, {0.5f, 6, 0.2f});
    meshgen::GlowCard tip;
    tip.id = kBladesGroup;
    tip.position = {5.5f, 0, -0.4f};
    tip.direction = {0, 0, -1};
    tip.red = 1, tip.green = 0.8f, tip.blue = 0.3f;
    tip.scale = 4.0f;
    m.glowCards.push_back(tip);
    m.spheres.push_back(meshgen::BoundingSphere(m, 0));
    meshgen::Mesh l = meshgen::LowDetailOf(m);
    meshgen::Write(archive, low, l);
    m.lowerDetail = low;
    m.switchDistance = 400;
    meshgen::Write(archive, name, m);
    archive.object(AnimationName(name, 'P'), WindmillAnimation());
    archive.object(AnimationName(name, 'H'), WindmillAnimation());
    return name;
}

// A flag on a pole: the pole (group 3) and the cloth (group 4, hanging from the origin), which swings to and
// fro about the pole over the frames.
std::string WriteFlag(r2gen::Archive& archive, char letter)
{
    const std::string name = std::string("G") + letter + "FLAGPOLP0";
    if (archive.find(name))
        return name;
    meshgen::Mesh m;
    m.materials = {Plain(0.7f, 0.7f, 0.72f), Plain(0.1f, 0.3f, 0.85f)};
    m.materials[1].flags = meshgen::kTwoSided;
    m.groups.resize(2);
    m.groups[0].id = 3;
    meshgen::AddBox(m.groups[0], 0, {-0.2f, 0, -0.2f}, {0.2f, 10, 0.2f});
    m.groups[1].id = kFlagGroup;
    meshgen::AddBox(m.groups[1], 1, {0.2f, -2.5f, -0.05f}, {5, 0, 0.05f});
    m.spheres.push_back(meshgen::BoundingSphere(m, 0));
    meshgen::Write(archive, name, m);
    const float swing = kAngleTurn / 12;
    archive.object(AnimationName(name, 'P'),
                   Animation(kFlagGroup, {0, 10, 0}, {{0, 0, 0}, {0, swing, 0}, {0, 0, 0}, {0, -swing, 0}}));
    return name;
}

// A card: a square face of the material's texture on a short post, facing along the road both ways.
meshgen::Mesh Card(const std::string& texture, uint16_t flags)
{
    meshgen::Mesh m;
    meshgen::Material face;
    face.flags = (uint16_t)(meshgen::kTextured | meshgen::kTwoSided | flags);
    face.texture = texture;
    m.materials = {face, Plain(0.3f, 0.3f, 0.3f)};
    m.groups.resize(1);
    meshgen::AddBox(m.groups[0], 0, {-2, 3, -0.05f}, {2, 7, 0.05f}, meshgen::kMinusZ | meshgen::kPlusZ);
    meshgen::AddBox(m.groups[0], 1, {-0.15f, 0, -0.15f}, {0.15f, 3, 0.15f});
    m.spheres.push_back(meshgen::BoundingSphere(m, 0));
    return m;
}

void WriteTexture(r2gen::Archive& archive, const std::string& name, std::array<float, 3> colour,
                  uint32_t seed)
{
    texgen::Recipe r;
    r.pattern = texgen::Pattern::Chequer;
    r.width = r.height = 32;
    r.colour = colour;
    r.accent = {colour[0] * 0.3f, colour[1] * 0.3f, colour[2] * 0.3f};
    r.seed = seed;
    archive.texture(name, r.width, r.height, texgen::Format(r), texgen::Texels(r, 'T'));
}

// The frame cards' mesh ("G" + letter + "ALAMPS_40"): five frames, "T" + letter + "ALAMPS_00" to "_40", red
// through yellow to green; the material names the last.
std::string WriteFrameCard(r2gen::Archive& archive, char letter)
{
    const std::string name = std::string("G") + letter + "ALAMPS_40";
    if (archive.find(name))
        return name;
    constexpr int kFrames = 5;
    std::string frame = name;
    frame[0] = 'T';
    for (int f = 0; f < kFrames; f++)
    {
        frame[9] = (char)('0' + f);
        const float t = (float)f / (kFrames - 1);
        WriteTexture(archive, frame, {1.0f - t, 0.3f + 0.7f * t, 0.1f}, 90 + (uint32_t)f);
    }
    meshgen::Write(archive, name, Card(frame, 0));
    archive.find(name)->asSpecial(); // a 2-D animation's card
    return name;
}

// The alpha cards' mesh ("G" + letter + "AGLOWS_00"), of one frame, translucent.
std::string WriteAlphaCard(r2gen::Archive& archive, char letter)
{
    const std::string name = std::string("G") + letter + "AGLOWS_00";
    if (archive.find(name))
        return name;
    std::string texture = name;
    texture[0] = 'T';
    WriteTexture(archive, texture, {1.0f, 0.95f, 0.6f}, 97);
    meshgen::Write(archive, name, Card(texture, meshgen::kTranslucent));
    archive.find(name)->asSpecial();
    return name;
}

// A beacon: a post with a lamp head, its light and a glow card at the head.
std::string WriteBeacon(r2gen::Archive& archive, char letter)
{
    const std::string name = std::string("G") + letter + "BEACON_P0";
    if (archive.find(name))
        return name;
    meshgen::Mesh m;
    meshgen::Material lamp = Plain(0.2f, 0.6f, 1.0f);
    lamp.flags = meshgen::kFullBright;
    m.materials = {Plain(0.35f, 0.35f, 0.35f), lamp};
    m.groups.resize(1);
    meshgen::AddBox(m.groups[0], 0, {-0.3f, 0, -0.3f}, {0.3f, 7, 0.3f});
    meshgen::AddBox(m.groups[0], 1, {-0.7f, 7, -0.7f}, {0.7f, 8.2f, 0.7f});
    meshgen::Light light;
    light.position = {0, 7.6f, 0};
    light.direction = {0, -1, 0};
    light.radius = 30;
    light.red = 0.3f, light.green = 0.6f, light.blue = 1.0f;
    light.id = 1;
    m.lights.push_back(light);
    meshgen::GlowCard card;
    card.position = {0, 7.6f, -0.8f};
    card.direction = {0, 0, -1};
    card.red = 0.4f, card.green = 0.7f, card.blue = 1.0f;
    card.scale = 2;
    m.glowCards.push_back(card);
    m.spheres.push_back(meshgen::BoundingSphere(m, 0));
    meshgen::Write(archive, name, m);
    return name;
}
} // namespace

std::vector<uint8_t> WindmillAnimation()
{
    std::vector<std::array<float, 3>> quarters;
    for (int k = 0; k < 4; k++)
        quarters.push_back({0, 0, kAngleTurn / 4 * (float)k});
    return Animation(kBladesGroup, {0, 12.75f, -1.8f}, quarters);
}

std::vector<uint8_t> TreeAnimation()
{
    // Keys of their own spans: the loader closes the loop with the last key, which the bend never reaches.
    constexpr float kFullBend = kAngleTurn / 14; // about 26 degrees
    constexpr int kHalf = 99, kFull = 198;
    r2gen::Bytes b;
    b.u32(1).u16(0).u16(8).u32(kTreeCrownGroup);
    b.u32(1).u32(1).u32(4).u32(kTreeCrownGroup).u32(0).u32(0);
    b.u16(0).u16(kAnimLast).f32(0).f32(kTreeJoint).f32(0).f32(0).f32(0).f32(0);
    const struct
    {
        int first, last;
        float bend;
    } keys[4] = {{0, kHalf, 0},
                 {kHalf, kFull, kFullBend / 2},
                 {kFull, kAnimLast, kFullBend},
                 {kAnimLast, kAnimLast, 0}};
    for (const auto& k : keys)
        b.u16((uint32_t)k.first).u16((uint32_t)k.last).f32(k.bend).f32(0).f32(0).f32(0).f32(0).f32(0);
    return b.v;
}

std::string WriteTree(r2gen::Archive& archive, char letter, const std::string& bark,
                      const std::string& foliage)
{
    const std::string name = std::string("G") + letter + "TREEWNDP0";
    if (archive.find(name))
        return name;
    meshgen::Mesh m;
    meshgen::Material b, f;
    b.flags = f.flags = meshgen::kTextured;
    b.texture = bark, f.texture = foliage;
    m.materials = {b, f};
    m.groups.resize(2);
    m.groups[0].id = 5;
    meshgen::AddBox(m.groups[0], 0, {-0.8f, 0, -0.8f}, {0.8f, kTreeJoint, 0.8f});
    // The crown about the joint: the upper trunk, then three layers of foliage narrowing upward.
    m.groups[1].id = kTreeCrownGroup;
    meshgen::AddBox(m.groups[1], 0, {-0.6f, 0, -0.6f}, {0.6f, 9, 0.6f});
    for (int layer = 0; layer < 3; layer++)
    {
        const float r = 6.5f - 2 * (float)layer, y = 3 + 4.5f * (float)layer;
        meshgen::AddBox(m.groups[1], 1, {-r, y, -r}, {r, y + 5, r});
    }
    m.spheres.push_back(meshgen::BoundingSphere(m, 0));
    meshgen::Write(archive, name, m);
    archive.object(AnimationName(name, 'P'), TreeAnimation());
    return name;
}

std::vector<Placement> WriteAnimatedObjects(r2gen::Archive& archive, char letter)
{
    const std::string windmill = WriteWindmill(archive, letter), flag = WriteFlag(archive, letter);
    const std::string cards = WriteFrameCard(archive, letter), glows = WriteAlphaCard(archive, letter);
    const std::string beacon = WriteBeacon(archive, letter);
    // The fallback frame of the cards; the archive's names are upper case, and the lookup ignores case.
    if (!archive.find("TDUMMYTEX10"))
        WriteTexture(archive, "TDUMMYTEX10", {1.0f, 0.0f, 1.0f}, 99);

    std::vector<Placement> out;
    out.push_back({windmill, kAnimatedType, kWindmillId, 1 | kWindmillRate << 1, 47.5f, 0.02f, true});
    out.push_back({flag, kAnimatedType, kFlagId, 0, 47.5f, 0.98f}); // still until the tripwire
    // Three frame cards of one group running back and forth from different frames, two draws a frame.
    for (uint32_t k = 0; k < 3; k++)
        out.push_back({cards, kCardType, 0,
                       kCardArgGrouped | kCardGroup << 22 | kCardArgPingPong | 2u << 11 | k << 6,
                       12.5f + 5.0f * (float)k, 0.97f});
    // Three alpha cards of one group fading between a low and full intensity.
    for (uint32_t k = 0; k < 3; k++)
        out.push_back({glows, kCardType, 0,
                       kCardArgGrouped | kAlphaCardGroup << 22 | kCardArgAlpha | kCardArgAlphaPingPong |
                           20u << 13 | 2u << 9,
                       27.5f + 3.5f * (float)k, 0.96f});
    out.push_back({beacon, kStrobeType, 0, kBeaconMotif << 26, 40.0f, 0.03f});
    return out;
}
} // namespace trackobjgen
