// World-block generator, sound emitters: the emitter records and each sector's run of them.
//
// World-block generator, sound emitters: the 212-byte emitter records written field by field after the
// block's data, the block's emitter count and array, and each sector's run of them.
#include "tools/worldgen_sound.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace worldgen
{
namespace
{
constexpr uint32_t kBlockEmitterCount = 532;
constexpr uint32_t kBlockEmitterArray = 536;
constexpr uint32_t kSectorEmitterCount = 248;
constexpr uint32_t kSectorEmitterArray = 252;

void Put32(std::vector<uint8_t>& d, uint32_t at, uint32_t v)
{
    for (int i = 0; i < 4; i++)
        d[at + i] = (uint8_t)(v >> (8 * i));
}

void PutF32(std::vector<uint8_t>& d, uint32_t at, float v)
{
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    Put32(d, at, bits);
}

// One record at offset at: flags, id, channels, counts, priority and category, radius, the sounds and the
// position in the world (the same in the owner's frame: the world is the sector's owner); the rest zero.
void WriteEmitter(std::vector<uint8_t>& d, uint32_t at, const World& w, const SoundEmitter& e, uint32_t id)
{
    Put32(d, at, e.flags);
    Put32(d, at + 4, id);
    Put32(d, at + 8, e.channels);
    Put32(d, at + 12, (uint32_t)e.sounds.size() | (uint32_t)(uint16_t)e.delay << 16);
    Put32(d, at + 16, e.priority | (uint32_t)e.category << 8 | (uint32_t)e.dieAfter << 16);
    PutF32(d, at + 24, e.radius);
    for (size_t i = 0; i < std::min<size_t>(e.sounds.size(), kSoundEmitterSounds); i++)
    {
        const EmitterSound& s = e.sounds[i];
        uint32_t entry = at + 32 + 12 * (uint32_t)i;
        Put32(d, entry, s.sampleId);
        Put32(d, entry + 4, s.flags);
        Put32(d, entry + 8,
              s.volume | (uint32_t)s.pitch << 8 | (uint32_t)s.loops << 16 | (uint32_t)s.dopplerBend << 24);
    }
    auto p = WorldPoint(w, (float)e.sector + e.at, e.lateral, e.height);
    for (uint32_t k = 0; k < 3; k++)
    {
        PutF32(d, at + 152 + 4 * k, p[k]);
        PutF32(d, at + 164 + 4 * k, p[k]);
    }
    PutF32(d, at + 196, e.radius > 0 ? 1 / e.radius : 0);
    PutF32(d, at + 200, e.radius > 0 ? 1 / (e.radius * e.radius) : 0);
}
} // namespace

std::vector<uint32_t> AddSoundEmitters(r2gen::Archive& archive, const std::string& name, const World& w,
                                       const Layout& l, const std::vector<SoundEmitter>& emitters)
{
    r2gen::Object* object = archive.find(name);
    if (!object || object->data.size() < l.size || l.sectorCount != (uint32_t)w.sectors)
        throw std::invalid_argument("no world block written as " + name);
    std::vector<uint8_t>& d = object->data;
    std::vector<uint32_t> where(emitters.size());
    uint32_t first = (uint32_t)d.size(), n = 0;
    d.resize(first + (uint32_t)emitters.size() * kSoundEmitterSize);
    for (int k = 0; k < w.sectors; k++)
    {
        uint32_t run = first + n * kSoundEmitterSize, count = 0;
        for (size_t i = 0; i < emitters.size(); i++)
            if (emitters[i].sector == k)
            {
                where[i] = first + n * kSoundEmitterSize;
                WriteEmitter(d, where[i], w, emitters[i], (uint32_t)i + 1);
                n++, count++;
            }
        if (!count)
            continue;
        uint32_t sector = l.sectors + (uint32_t)k * kSectorSize;
        Put32(d, sector + kSectorEmitterCount, count);
        Put32(d, sector + kSectorEmitterArray, run);
        object->internal(sector + kSectorEmitterArray);
    }
    if (n != emitters.size())
        throw std::invalid_argument("a sound emitter stands in a sector the block does not have");
    if (n)
    {
        Put32(d, kBlockEmitterCount, n);
        Put32(d, kBlockEmitterArray, first);
        object->internal(kBlockEmitterArray);
    }
    return where;
}
} // namespace worldgen
