// World-block generator, sound emitters: adds placed sound emitters to a world block.
//
// World-block generator, sound emitters: adds placed sound emitters to a world block written by
// worldgen::Write, each sector's emitters as a run of the block's emitter array, in explicit byte layouts.
#pragma once

#include "tools/worldgen.h"

#include <cstdint>
#include <string>
#include <vector>

namespace worldgen
{
constexpr uint32_t kSoundEmitterSize = 212;
constexpr uint32_t kSoundEmitterSounds = 10;

// One sound an emitter can start.
struct EmitterSound
{
    uint32_t sampleId = 0;
    uint32_t flags = 1; // the sound's flags: positional
    uint8_t volume = 200, pitch = 128, loops = 1, dopplerBend = 8;
};

struct SoundEmitter
{
    int sector = 0;                           // the sector that works it
    float at = 0.5f, lateral = 0, height = 2; // where: along, across the sector and up (as WorldPoint)
    uint32_t flags = 0x802;                   // active, positional
    uint32_t channels = 0xFFFFFFFFu;          // channels its sounds may use
    int16_t delay = 0;                        // works between sounds (not positional)
    uint8_t priority = 100, category = 4;     // of its sounds
    uint16_t dieAfter = 0;                    // sounds before it retires (flag 0x400)
    float radius = 100;                       // hearing radius of its sounds, and its range
    std::vector<EmitterSound> sounds{EmitterSound{}}; // 1..10 written; the count as given
};

// Appends the emitters to the world block name of the archive (written by Write with layout l): the block's
// array holds them all, sector by sector, and each sector with emitters points at its run. The offset of
// each emitter in the block's data, in the order given.
std::vector<uint32_t> AddSoundEmitters(r2gen::Archive& archive, const std::string& name, const World& w,
                                       const Layout& l, const std::vector<SoundEmitter>& emitters);
} // namespace worldgen
