// Track generator, particle types: card textures, type records and the surfaces' skid marks.
//
// Track generator, particle types: one soft card texture per kind of ground, two frames each, and the 88-byte
// type records the surfaces' spawn slots name by id; the track surfaces' skid descriptions and mark textures.
#include "tools/trackgen_particles.h"

#include "tools/skygen.h"

#include <map>
#include <vector>

namespace trackgen
{
namespace
{
constexpr uint32_t kTypeSize = 88;
constexpr uint32_t kCountAt = 516, kTypesAt = 520; // the block header's particle words
constexpr uint32_t kFrames = 2;
constexpr uint32_t kCardSize = 32;
constexpr uint32_t kArgb4444 = 0xC;
constexpr int16_t kDustCard = 1, kDustWork = 1, kSmokeWork = 2; // the particles' function tables

struct Kind
{
    const char* texture; // frame 0's name; frame 1 ends in '1'
    float red, green, blue;
    float gravity, drag, sizeLimit;
    int16_t card, work;
};

// In id order from kFirstParticleId: the ids the surfaces name.
// clang-format off
const Kind kKinds[kParticleTypes] = {
    {"TGPDUST__00", 0.78f, 0.66f, 0.5f,  0.02f, 0.04f, 9.0f, kDustCard, kDustWork},  // dust
    {"TGPMUD___00", 0.4f,  0.26f, 0.14f, 0.08f, 0.02f, 4.0f, 0,         0},          // mud
    {"TGPGRAVEL00", 0.6f,  0.56f, 0.5f,  0.1f,  0.02f, 3.0f, 0,         0},          // gravel
    {"TGPGRASS_00", 0.4f,  0.6f,  0.25f, 0.05f, 0.03f, 4.0f, 0,         0},          // grass and hay
    {"TGPSPRAY_00", 0.85f, 0.9f,  0.95f, 0.06f, 0.03f, 7.0f, 0,         0},          // water spray
    {"TGPSNOW__00", 0.95f, 0.96f, 1.0f,  0.03f, 0.04f, 6.0f, kDustCard, kDustWork},  // snow
    {"TGPSMOKE_00", 0.5f,  0.5f,  0.52f, 0.0f,  0.05f, 12.0f, 0,        kSmokeWork}, // booster smoke
    {"TGPSPARK_00", 1.0f,  0.8f,  0.3f,  0.15f, 0.01f, 2.0f,  0,        0},          // sparks off a plate
};
// The wrecks' cards, after the ground's, under the ids the explosions look up: a pale smoke puff the
// emitters colour grey to black, and a flame; then the emitters' own: steam off a vent and dust blown off a
// heap (the stacks' smoke is the booster smoke's).
constexpr uint32_t kOtherTypes = 4;
const Kind kOtherKinds[kOtherTypes] = {
    {"TGPWRECKS00", 0.9f,  0.9f,  0.9f,  0.0f,  0.05f, 20.0f, 0,         kSmokeWork}, // wreck smoke
    {"TGPWRECKF00", 1.0f,  0.55f, 0.15f, 0.0f,  0.0f,  12.0f, 0,         0},          // wreck flame
    {"TGPSTEAM_00", 0.95f, 0.97f, 1.0f,  0.0f,  0.06f, 10.0f, 0,         kSmokeWork}, // steam
    {"TGPDRIFT_00", 0.8f,  0.7f,  0.55f, 0.0f,  0.04f, 14.0f, kDustCard, kSmokeWork}, // dust off a heap
};
const uint32_t kOtherIds[kOtherTypes] = {kWreckSmokeId, kWreckFlameId, kSteamId, kDriftId};
// clang-format on

// Type i of the block: the ground's first, then the others.
const Kind& _TypeKind(uint32_t i)
{
    return i < kParticleTypes ? kKinds[i] : kOtherKinds[i - kParticleTypes];
}
uint32_t _TypeId(uint32_t i)
{
    return i < kParticleTypes ? kFirstParticleId + i : kOtherIds[i - kParticleTypes];
}

// The marks tyres leave: a texture 16 texels square (across the mark, then along it) of one colour, its
// alpha by a pattern, and the skid description's figures.
enum Mark : uint8_t
{
    kNoMark,
    kRubber, // lasting dark rubber with tread blocks
    kRuts,   // lasting ruts, deeper at their edges, plain however lightly the tyre slid
    kWake,   // foam on water, gone in 50 frames
    kMudRuts // dark ruts that widen while they fade
};
constexpr uint32_t kMarkSize = 16;

struct MarkKind
{
    const char* texture;
    uint16_t colour; // the texels' red, green and blue nibbles
    float lengthFactor, growth, fade, minimum, removal;
};

// clang-format off
const MarkKind kMarks[] = {
    {nullptr,       0,     0,     0,      0,      0, 0    },
    {"TGSKRUBBR00", 0x222, 0.05f, 0,      0,      0, 0    },
    {"TGSKRUTS_00", 0x531, 0.08f, 0,      0,      0.6f, 0 },
    {"TGSKWAKE_00", 0xEEF, 0.1f,  0,      0.02f,  0, 0.05f},
    {"TGSKMUD__00", 0x421, 0.08f, 0.004f, 0.005f, 0, 0.1f },
};

// The mark of each track surface, types 20 to 39.
const Mark kSurfaceMarks[20] = {
    kRubber, kRuts,  kMudRuts, kRuts,   kWake,   kRubber, kNoMark, kNoMark, kNoMark, kNoMark, // 20-29
    kRuts,   kRuts,  kRuts,    kRubber, kRubber, kRubber, kRubber, kNoMark, kNoMark, kNoMark, // 30-39
};
// clang-format on

// The alpha nibble of texel (x across, y along) of a mark.
uint16_t MarkAlpha(Mark m, uint32_t x, uint32_t y)
{
    const uint32_t edge = x < kMarkSize / 2 ? x : kMarkSize - 1 - x; // 0 at either edge, 7 in the middle
    switch (m)
    {
        case kRubber:
            return (y / 4) % 2 ? 0xB : 0x8; // tread blocks
        case kRuts:
        case kMudRuts:
            return edge < 3 ? 0xD : 0x9; // ridges along the edges
        case kWake:
            return (uint16_t)(0x3 + edge); // foam thickest in the middle
        default:
            return 0;
    }
}
} // namespace

void SkidKeys(r2gen::Tagged& tag, size_t n)
{
    if (n >= sizeof kSurfaceMarks)
        return;
    const MarkKind& k = kMarks[kSurfaceMarks[n]];
    if (!k.texture)
        return;
    tag.str("SKID_TEXTURE_NAME", k.texture)
        .i("SKID_FLAGS", 0)
        .f("SKID_TEXTPERFEET", k.lengthFactor)
        .f("SKID_X_SCALE", k.growth)
        .f("SKID_BASE_ALPHA", k.fade)
        .f("SKID_FADE_FACTOR", k.minimum)
        .f("SKID_FADE_MIN", k.removal);
}

void WriteSkidTextures(r2gen::Archive& archive)
{
    for (size_t m = kRubber; m < sizeof kMarks / sizeof kMarks[0]; m++)
    {
        const MarkKind& k = kMarks[m];
        if (archive.find(k.texture))
            continue;
        std::vector<uint8_t> texels;
        for (uint32_t y = 0; y < kMarkSize; y++)
            for (uint32_t x = 0; x < kMarkSize; x++)
            {
                const uint16_t v = (uint16_t)(MarkAlpha((Mark)m, x, y) << 12 | k.colour);
                texels.push_back((uint8_t)v);
                texels.push_back((uint8_t)(v >> 8));
            }
        archive.texture(k.texture, kMarkSize, kMarkSize, kArgb4444, texels);
    }
}

uint32_t WriteParticleTypes(r2gen::Archive& archive, r2gen::Object& object, worldgen::BlockWriter& w)
{
    const uint32_t count = kParticleTypes + kOtherTypes;
    for (uint32_t i = 0; i < count; i++)
        for (uint32_t f = 0; f < kFrames; f++)
        {
            const Kind& k = _TypeKind(i);
            std::string name = k.texture;
            name.back() = (char)('0' + f);
            // The second frame a little larger and fainter: a puff spreading.
            const float fade = f ? 0.85f : 1.0f;
            if (!archive.find(name))
                archive.texture(name, kCardSize, kCardSize, kArgb4444,
                                skygen::PictureTexels(skygen::Picture::Glow, 'T', kCardSize,
                                                      {k.red * fade, k.green * fade, k.blue * fade}, 1 + f));
        }
    const uint32_t types = w.grow(count * kTypeSize);
    for (uint32_t i = 0; i < count; i++)
    {
        const Kind& k = _TypeKind(i);
        const uint32_t at = types + i * kTypeSize;
        const uint32_t frames = w.grow(kFrames * 4);
        for (uint32_t f = 0; f < kFrames; f++)
        {
            std::string name = k.texture;
            name.back() = (char)('0' + f);
            object.ref(name, frames + 4 * f);
        }
        w.u32(at + 40, _TypeId(i));
        w.u32(at + 48, kFrames | 0xFFFFu << 16); // frames, no collision mesh (-1)
        w.ptr(at + 52, frames);
        w.f32(at + 60, k.gravity);
        w.f32(at + 64, k.drag);
        w.f32(at + 68, 0.0f); // the alpha fades to nothing
        w.f32(at + 72, k.sizeLimit);
        w.f32(at + 76, k.sizeLimit);
        w.u32(at + 80, (uint32_t)(uint16_t)k.card);                 // card function, mesh function 0
        w.u32(at + 84, (uint32_t)(uint16_t)k.work | 0xFFFFu << 16); // work function, no wall collision
    }
    w.u32(kCountAt, count);
    w.ptr(kTypesAt, types);
    return types;
}

void WriteEmitters(worldgen::BlockWriter& w, const Layout& l, uint32_t types, uint32_t sectors)
{
    // The emitter record's words (216 bytes) and the sector record's emitter count and array.
    constexpr uint32_t kEmitterSize = 216, kSectorSize = 268, kSectorCount = 240, kSectorArray = 244;
    constexpr uint32_t kRandomLife = 0x800, kRandomSize = 0x100;
    // Per kind: its particle type, puffs a time and frames between, speed up (ft a frame) and the cone's
    // spread, size and growth, alpha and its fall a frame, life in frames.
    struct Puffs
    {
        uint32_t id, count;
        float period, speed, cone, size, growth, alpha, fade;
        uint32_t life;
    };
    // clang-format off
    static const Puffs kPuffs[3] = {
        // id             count period speed cone   size  growth alpha  fade  life
        {kStackSmokeId,   1,    3.0f,  0.4f, 0.15f, 3.0f, 0.06f, 160,  -2.0f, 80}, // smoke
        {kSteamId,        1,    1.0f,  0.6f, 0.2f,  1.5f, 0.08f, 150,  -4.0f, 36}, // steam
        {kDriftId,        1,    5.0f,  0.2f, 0.6f,  2.5f, 0.1f,  110,  -1.5f, 70}, // dust
    };
    // clang-format on
    std::map<int, std::vector<const Emitter*>> bySector;
    for (const Emitter& e : l.emitters)
        bySector[e.sector].push_back(&e);
    for (const auto& [sector, emitters] : bySector)
    {
        const uint32_t array = w.grow((uint32_t)emitters.size() * kEmitterSize);
        for (size_t i = 0; i < emitters.size(); i++)
        {
            const Puffs& p = kPuffs[emitters[i]->kind];
            const uint32_t at = array + (uint32_t)i * kEmitterSize;
            uint32_t type = 0;
            while (_TypeId(type) != p.id)
                type++;
            w.u32(at + 4, kRandomLife | kRandomSize);
            w.ptr(at + 12, types + type * kTypeSize);
            for (uint32_t c = 0; c < 3; c++)
                w.f32(at + 16 + 4 * c, emitters[i]->at[c]);
            w.u32(at + 40, p.count);   // puffs a time
            w.f32(at + 48, p.period);  // frames between
            w.f32(at + 140 + 4, 1.0f); // up
            w.f32(at + 152, p.speed);  // feet a frame
            w.f32(at + 156, p.cone);
            w.f32(at + 160, p.size); // size, growing
            w.f32(at + 164, p.growth);
            w.f32(at + 168, p.size);
            w.f32(at + 172, p.growth);
            w.f32(at + 176, p.alpha); // alpha, fading
            w.f32(at + 180, p.fade);
            w.u32(at + 184, p.life << 16); // frames hold; its life
        }
        const uint32_t at = sectors + (uint32_t)sector * kSectorSize;
        w.u32(at + kSectorCount, (uint32_t)emitters.size());
        w.ptr(at + kSectorArray, array);
    }
}
} // namespace trackgen
