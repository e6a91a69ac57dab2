// Track generator, loose objects' sounds: the sound data of a generated track's barrels and pylons.
//
// Track generator, loose objects' sounds: the object sound data of the barrels and pylons a generated track
// places, their knocks against objects and the ground and the four sounds of a truck's contact.
#pragma once

#include "tools/worldgen.h"

#include <cstdint>

namespace trackgen
{
// Sample ids of the loose objects' sounds, samples of the general bank DG_SOUND300.
constexpr uint32_t kBarrelKnockSample = 0x42524C31, kBarrelThudSample = 0x42524C32;
constexpr uint32_t kPylonSlapSample = 0x50594C31, kPylonThudSample = 0x50594C32;
constexpr uint32_t kObjectCrashSample = 0x82CCD5DC; // the bank's second crash
// The size of an object's sound data (the game's layout: emitter head, two impacts, four contacts).
constexpr uint32_t kObjectSoundSize = 80;

// Appends the object sound data of a barrel (pylon false) or a pylon to the block, without emitters; its
// offset.
uint32_t WriteObjectSound(worldgen::BlockWriter& w, bool pylon);
// The sample the windmill's sails sound, looping: the general bank's first wind.
constexpr uint32_t kWindmillSample = 0x0F1A142A;
// Appends the windmill's object sound head and its one emitter to the block: the looping whoosh of the
// sails at the tip of a sail (group trackobjgen::kBladesGroup, so the sails' animation carries it), heard
// within 150 ft; no impact sounds. Its offset.
uint32_t WriteWindmillSound(worldgen::BlockWriter& w);
} // namespace trackgen
