// Track generator, loose objects' sounds: the 80-byte object sound data of a barrel or a pylon.
#include "tools/trackgen_objsound.h"

#include "tools/trackobjgen.h"

namespace trackgen
{
namespace
{
// An impact of the object: its sample and the values of the softest and the hardest hit.
struct ObjectImpact
{
    uint32_t sample;
    uint8_t softVolume, hardVolume, softPitch, hardPitch, softPriority, hardPriority;
};

// A sound of a truck's contact: entries 0 and 1 the soft pair (up to entry 1's threshold), 2 and 3 the
// hard pair; each pair plays its first entry's sample.
struct Contact
{
    uint32_t sample;
    uint8_t volume, pitch, priority;
    float threshold;
};

struct ObjectSound
{
    ObjectImpact object, terrain;
    Contact contacts[4];
};

// clang-format off
const ObjectSound kBarrel = {
    //  sample               soft/hard volume  pitch     priority
    {kBarrelKnockSample, 70, 230,     118, 128,  60, 110}, // against other objects
    {kBarrelThudSample,  60, 210,     110, 128,  50, 100}, // against the ground and walls
    {{kBarrelKnockSample, 80,  116, 70,  0.0f},            // contact sample  volume pitch priority threshold
     {kBarrelKnockSample, 180, 128, 100, 0.35f},
     {kObjectCrashSample, 170, 124, 110, 0.0f},
     {kObjectCrashSample, 255, 128, 140, 1.0f}},
};
const ObjectSound kPylon = {
    {kPylonSlapSample,   60, 200,     128, 140,  50, 100},
    {kPylonThudSample,   50, 180,     120, 130,  40,  90},
    {{kPylonSlapSample,   70,  120, 60,  0.0f},
     {kPylonSlapSample,   170, 132, 90,  0.3f},
     {kPylonThudSample,   160, 128, 100, 0.0f},
     {kPylonThudSample,   240, 136, 120, 1.0f}},
};
// clang-format on

uint32_t _Bytes(uint8_t a, uint8_t b, uint8_t c, uint8_t d)
{
    return (uint32_t)a | (uint32_t)b << 8 | (uint32_t)c << 16 | (uint32_t)d << 24;
}

void _Impact(worldgen::BlockWriter& w, uint32_t at, const ObjectImpact& i)
{
    w.u32(at, i.sample);
    w.u32(at + 4, _Bytes(i.softVolume, i.hardVolume, i.softPitch, i.hardPitch));
    w.u32(at + 8, _Bytes(i.softPriority, i.hardPriority, 0, 0));
}
} // namespace

uint32_t WriteObjectSound(worldgen::BlockWriter& w, bool pylon)
{
    const ObjectSound& s = pylon ? kPylon : kBarrel;
    const uint32_t at = w.grow(kObjectSoundSize);
    w.u32(at, kObjectSoundSize << 16); // no emitters; the record's size in the head's spare half
    _Impact(w, at + 8, s.object);
    _Impact(w, at + 20, s.terrain);
    for (uint32_t i = 0; i < 4; i++)
    {
        const Contact& c = s.contacts[i];
        const uint32_t e = at + 32 + 12 * i;
        w.u32(e, c.sample);
        w.u32(e + 4, _Bytes(c.volume, c.pitch, c.priority, 0));
        w.f32(e + 8, c.threshold);
    }
    return at;
}

uint32_t WriteWindmillSound(worldgen::BlockWriter& w)
{
    constexpr uint32_t kHead = 8, kEmitter = 212;
    constexpr float kRadius = 150.0f;
    const uint32_t at = w.grow(kHead + kEmitter), e = at + kHead;
    w.u32(at, 1 | kHead << 16); // one emitter; the record's size: the head alone
    w.ptr(at + 4, e);
    w.u32(e, 0x802);                         // active, positional
    w.u32(e + 4, trackobjgen::kBladesGroup); // follows the sails
    w.u32(e + 8, 0xFFFFFFFFu);               // any channel
    w.u32(e + 12, 1);                        // one sound, no delay
    w.u32(e + 16, 90 | 4u << 8);             // priority, the effects' volume category
    w.f32(e + 24, kRadius);
    w.u32(e + 32, kWindmillSample);
    w.u32(e + 36, 1);                                     // positional
    w.u32(e + 40, 150 | 128u << 8 | 0u << 16 | 8u << 24); // volume, pitch, looping, Doppler bend
    const float tip[3] = {-5.5f, 0.0f, -0.4f};            // the sail opposite the lamp card
    for (uint32_t k = 0; k < 3; k++)
        w.f32(e + 152 + 4 * k, tip[k]);
    w.f32(e + 196, 1 / kRadius);
    w.f32(e + 200, 1 / (kRadius * kRadius));
    return at;
}
} // namespace trackgen
