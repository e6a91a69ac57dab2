// Track generator, power-ups: canister models of one colour per kind and their placements along the loop.
#include "tools/trackgen_powerup.h"

#include "tools/meshgen.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

namespace trackgen
{
namespace
{
constexpr uint16_t kPowerupType = 2;      // the world objects' power-up type
constexpr uint16_t kCollides = 0x4;       // instance flag: it has a collision record
constexpr uint32_t kCollisionRecord = 16; // 14 bytes, kept 4-aligned
constexpr uint8_t kNoOverride = 255;
constexpr uint32_t kLapShift = 17, kOnce = 0x100000, kMotionShift = 21;

constexpr uint32_t kAnimated = 0x1;   // placement flag: the model's frame animation runs
constexpr uint32_t kAnimRate = 200;   // its frames per draw, in hundredths
constexpr uint32_t kAnimFrames = 200; // the animation's frames 0..199
constexpr float kAnimBob = 0.6f;      // feet the canister rises and falls
constexpr uint16_t kCanisterGroup = 1;

struct Kind
{
    const char* coll;  // collision name
    const char* model; // G name
    float height;      // feet
    float red, green, blue;
    bool animated; // turns and bobs by its frame animation, not the shared spin
};

// clang-format off
const Kind kKinds[] = {
    {"SMLNITRO", "GGPNITRO_S0", 1.6f, 0.2f,  0.45f, 0.95f, false},
    {"MEDNITRO", "GGPNITRO_M0", 2.2f, 0.15f, 0.35f, 0.9f,  false},
    {"LRGNITRO", "GGPNITRO_L0", 2.8f, 0.1f,  0.25f, 0.85f, false},
    {"SFLTNTRO", "GGPFLTNITS0", 1.6f, 0.3f,  0.85f, 0.95f, true},
    {"SMSPKTIR", "GGPSPKTIRS0", 1.4f, 0.95f, 0.55f, 0.1f,  false},
};
// Each placement: its kind, share of the loop, lap (0 every lap), once-only, motion mode (0 still).
const struct
{
    int kind;
    float share;
    uint32_t lap;
    bool once;
    uint32_t motion;
} kPlaces[kPowerups] = {
    {0, 0.18f, 0, false, 0},
    {1, 0.34f, 2, false, 1},
    {2, 0.5f,  0, true,  2},
    {3, 0.66f, 0, false, 3},
    {4, 0.82f, 0, true,  1},
};
// clang-format on

// The frame-animation object of a model's top level of detail: "X?A" over the model's name, 'P' at 9.
std::string AnimName(const char* model)
{
    std::string name = model;
    name[0] = 'X', name[2] = 'A', name[9] = 'P';
    return name;
}

// The canister's animation: one entry and one track for its group, turning once about y over the frames in
// four quarter turns (the loader closes the turn with the first key's angles) and rising and falling once.
std::vector<uint8_t> CanisterAnimation()
{
    r2gen::Bytes b;
    b.u32(1).u16(0).u16(8).u32(kCanisterGroup);
    constexpr int kTurns = 5, kMoves = 2;
    const int half = (int)kAnimFrames / 2, last = (int)kAnimFrames - 1;
    b.u32(1).u32(kMoves).u32(kTurns).u32(kCanisterGroup).u32(0).u32(0);
    const float step = kAnimBob / (float)half;
    b.u16(0).u16((uint32_t)(half - 1)).f32(0).f32(0).f32(0).f32(0).f32(step).f32(0);
    b.u16((uint32_t)half).u16((uint32_t)last).f32(0).f32(kAnimBob).f32(0).f32(0).f32(-step).f32(0);
    for (int k = 0; k < kTurns; k++)
    {
        const int first = k * last / (kTurns - 1),
                  end = k + 1 < kTurns ? (k + 1) * last / (kTurns - 1) : last;
        b.u16((uint32_t)first).u16((uint32_t)end).f32(0).f32(16384.0f * (float)k).f32(0).f32(0).f32(0).f32(0);
    }
    return b.v;
}

meshgen::Mesh Canister(const Kind& k)
{
    meshgen::Mesh m;
    m.materials.push_back({0, "", k.red, k.green, k.blue, 1, 0.6f, 0.4f, 0, 1});
    m.materials.push_back({0, "", 0.9f, 0.9f, 0.92f, 1, 0.8f, 0.6f, 0, 2});
    m.groups.resize(1);
    m.groups[0].id = kCanisterGroup;
    const float r = 0.5f, h = k.height / 2;
    meshgen::AddBox(m.groups[0], 0, {-r, -h, -r}, {r, h * 0.7f, r});
    meshgen::AddBox(m.groups[0], 1, {-r * 0.6f, h * 0.7f, -r * 0.6f}, {r * 0.6f, h, r * 0.6f});
    m.spheres.push_back(meshgen::BoundingSphere(m, 0));
    return m;
}
} // namespace

std::vector<PowerupPlace> PlacePowerups(const Layout& l)
{
    if (l.loopSectors < (int)kPowerups + 1)
        throw std::invalid_argument("a loop of too few sectors for the power-ups");
    std::vector<PowerupPlace> places;
    int last = 0;
    for (const auto& p : kPlaces)
    {
        int k = 1;
        while (k < l.loopSectors - 1 && l.sectors[(size_t)k].s1 < p.share * l.loopLength)
            k++;
        // Each sector once, in rising order, leaving room for the placements still to come.
        const int left = (int)kPowerups - (int)places.size() - 1;
        k = std::max(k, last + 1);
        k = std::min(k, l.loopSectors - 1 - left);
        PowerupPlace place;
        place.sector = k;
        place.kind = kKinds[p.kind].coll;
        place.flags = p.lap << kLapShift | (p.once ? kOnce : 0u) | p.motion << kMotionShift;
        places.push_back(place);
        last = k;
    }
    return places;
}

void WritePowerups(r2gen::Archive& archive, r2gen::Object& object, worldgen::BlockWriter& w, const Layout& l,
                   const std::vector<PowerupPlace>& places, uint32_t at)
{
    for (const Kind& k : kKinds)
        if (!archive.find(k.model))
        {
            meshgen::Write(archive, k.model, Canister(k));
            if (k.animated)
                archive.object(AnimName(k.model), CanisterAnimation());
        }
    const uint32_t records = w.grow((uint32_t)places.size() * kCollisionRecord);
    for (size_t i = 0; i < places.size(); i++)
    {
        const PowerupPlace& p = places[i];
        const Kind* kind = nullptr;
        for (const Kind& k : kKinds)
            if (!strcmp(k.coll, p.kind))
                kind = &k;
        if (!kind)
            throw std::invalid_argument(std::string("no power-up model for ") + p.kind);
        const uint32_t in = at + (uint32_t)i * worldgen::kInstanceSize;
        const uint32_t rec = records + (uint32_t)i * kCollisionRecord;
        // Near the road's middle, left and right of it in turn, standing on the floor.
        const Sector& s = l.sectors[(size_t)p.sector];
        P3 pos = FloorPoint(l, s, 0.5f, i % 2 ? 0.4f : 0.6f);
        pos[1] += kind->height / 2 + 0.5f;
        for (uint32_t c = 0; c < 3; c++)
            w.f32(in + 4 * c, pos[c]);
        w.u32(in + 16, (uint32_t)kCollides << 16); // angle z 0, flags
        w.u32(in + 20, kPowerupType);              // id, args2 0
        w.u32(in + 24, p.flags | (kind->animated ? kAnimated | kAnimRate << 1 : 0u));
        w.f32(in + 28, 1.0f);
        w.f32(in + 32, 1.0f);
        object.ref(kind->model, in + 36);
        w.ptr(in + 44, rec);
        object.data[rec + 2] = kNoOverride;
        object.data[rec + 3] = kNoOverride;
        memcpy(&object.data[rec + 4], p.kind, 8);
    }
}
} // namespace trackgen
