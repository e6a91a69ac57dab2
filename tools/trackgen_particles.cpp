// Track generator, particle types: one soft card texture per kind of ground, two frames each, and the 88-byte
// type records the surfaces' spawn slots name by id.
#include "tools/trackgen_particles.h"

#include "tools/skygen.h"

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
};
// The wrecks' cards, after the ground's, under the ids the explosions look up: a pale smoke puff the
// emitters colour grey to black, and a flame.
constexpr uint32_t kWreckTypes = 2;
const Kind kWreckKinds[kWreckTypes] = {
    {"TGPWRECKS00", 0.9f,  0.9f,  0.9f,  0.0f,  0.05f, 20.0f, 0,         kSmokeWork}, // wreck smoke
    {"TGPWRECKF00", 1.0f,  0.55f, 0.15f, 0.0f,  0.0f,  12.0f, 0,         0},          // wreck flame
};
const uint32_t kWreckIds[kWreckTypes] = {kWreckSmokeId, kWreckFlameId};
// clang-format on

// Type i of the block: the ground's first, then the wrecks'.
const Kind& _TypeKind(uint32_t i)
{
    return i < kParticleTypes ? kKinds[i] : kWreckKinds[i - kParticleTypes];
}
uint32_t _TypeId(uint32_t i)
{
    return i < kParticleTypes ? kFirstParticleId + i : kWreckIds[i - kParticleTypes];
}
} // namespace

void WriteParticleTypes(r2gen::Archive& archive, r2gen::Object& object, worldgen::BlockWriter& w)
{
    const uint32_t count = kParticleTypes + kWreckTypes;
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
}
} // namespace trackgen
