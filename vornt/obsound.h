// Object sounds: the sound description a world instance may carry (its impact sounds and its emitters), the
// per-frame work of the emitters that follow a world object, and the check of a world block's sound data.
#pragma once

#include "vornt/objcheck.h"
#include "vornt/sound.h"
#include "vornt/world.h"
#include "vornt/worldob.h"

#include <cstdint>

// An impact sound: a sample whose volume, pitch and priority run from soft to hard with the impact.
typedef struct ObjectSoundImpact_s
{
    uint32_t nSampleId;
    uint8_t nSoftVolume, nHardVolume;
    uint8_t nSoftPitch, nHardPitch;
    uint8_t nSoftPriority, nHardPriority;
    uint8_t anPad[2];
} ObjectSoundImpact_t;

// An instance's object sound (32 bytes, in the world block).
typedef struct ObjectSound_s
{
    ObjectSoundImpact_t ObjectImpact;  // against another object
    ObjectSoundImpact_t TerrainImpact; // against the terrain
    uint16_t nNumEmitters;
    uint16_t nPad;
    SoundEmitter_t* pEmitters; // nNumEmitters records that follow the object
} ObjectSound_t;

// Moves the emitters of ob's object sound to ob's pose and works them; their number (0 when none).
int obsound_WorkObjectSoundEmitters(WorldOb_t* ob);
// 1 when the sound data of the world block at check (the block's and each sector's emitters, each
// instance's object sound with its emitters) lies inside the object and every emitter names 10 sounds or
// fewer; else 0 with the refusal printed.
int obsound_CheckWorldBlock(const ObjCheck_t* check, const WorldBlock_t* block);

static_assert(sizeof(ObjectSoundImpact_t) == 12, "an impact sound is 12 bytes");
static_assert(sizeof(ObjectSound_t) == 32, "an object sound is 32 bytes");
