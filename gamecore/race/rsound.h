// The trucks' race sounds and the voice slots they compete for.
//
// Race sounds of the trucks: the engine's four blended samples, the ground's roll, spin, skid and slide
// sounds competing for a truck's voice slots, the shock of a hard landing and the nitro sound.
#pragma once

#include "vornt/base/linklist.h"
#include "vornt/base/xmath.h"

#include <cstdint>

typedef struct Racer_s Racer_t;
struct Sound_s;

#define RSOUND_POOL_SIZE 128
#define RSOUND_MAX_SLOTS 4
// Kinds of sustainable sound.
#define RSOUND_ROLL 0
#define RSOUND_SPIN 1
#define RSOUND_SKID 2
#define RSOUND_SLIDE 3
// Sustainable record flags.
#define RSOUND_HAS_VOICE 0x1
#define RSOUND_JUST_STARTED 0x2 // cannot be pre-empted before its first update
#define RSOUND_FADING 0x4
#define RSOUND_FIXED_PAN 0x8
// Racer sound flags.
#define RSOUND_ENGINE_FAILED 0x1 // an engine sample failed to start: no more engine sound this race
#define RSOUND_NO_ENGINE 0x2     // the truck's table cannot make engine sound
// Nitro sound states.
#define RSOUND_NITRO_IDLE 0
#define RSOUND_NITRO_PLAYING 3
#define RSOUND_NITRO_FADING 4

// A sound that lasts as long as its condition (a pool of 128 shared by every truck).
typedef struct RsoundSustainable_s
{
    uint16_t nType;  // RSOUND_ROLL..RSOUND_SLIDE
    uint16_t nFlags; // RSOUND_HAS_VOICE..
    uint32_t nKey;   // kind << 16 | surface << 8 | tire
    uint32_t nSample;
    uint8_t nVolume;
    uint8_t nPitch;
    uint16_t nSlot;
    uint32_t nLoops;
    uint32_t nPriority;
    uint32_t nFrameStamp;
    const Vec3_t* pPosition; // the tire's world position
    struct Sound_s* pSound;
    Link_t link;
    int32_t nFadeFrames;
    Racer_t* pOwner;
} RsoundSustainable_t;

extern RsoundSustainable_t Rsound_aPool[RSOUND_POOL_SIZE];
extern LinkRoot_t Rsound_FreeList;
extern int Rsound_bModuleOn;

// Module table row "RSOUND": with the sound layer up, resets and turns the module on; 1.
int rsound_ModuleInit(void);
// Reset list row: stops every sound the module started and makes the pool of 128 records, all free.
void rsound_Reset(void);
// A new racer's sounds from its truck's tables; 1, or 0 when the module is off.
int rsound_InitRacerSound(Racer_t* racer, int truck);
// The racer's frame: level of detail, ground sounds, engine sounds, the sustainable sounds' voices.
void rsound_DoSound(Racer_t* racer);
// The nitro sound follows the nitro slot's state; 0, or -1 when the truck has no nitro sound.
int rsound_Nitro(Racer_t* racer, uint32_t state);
// Sets the engine's level of detail 0..2; the old level.
int rsound_SetEngineType(Racer_t* racer, int lod);
// Sets the voice slots for sustainable sounds; the old number.
int rsound_SetMaxSustainableSounds(Racer_t* racer, int n);
// Submits a sustainable sound: its key, -1 when merged into a record of the same masked key, 0 when the
// pool is empty.
int32_t rsound_AddSustainableSound(Racer_t* racer, const RsoundSustainable_t* record, uint32_t mask);
// The racer's first record whose masked key matches, or null.
RsoundSustainable_t* rsound_FindById(Racer_t* racer, uint32_t key, uint32_t mask);
// Releases the record of that key: a voice fades out over fadeFrames (> 0), else it stops at once.
void rsound_ReleaseSustainableSound(Racer_t* racer, uint32_t key, int fadeFrames);
// The engine samples' pitch values for engine value v (0..511): out[0..3], 0 silent; the lower sample of
// the cross-faded pair, or -1 when the band has none.
int rsound_EngineBands(int v, float out[4]);
// Stops every sound of the racer (engine, shock, nitro) and returns its records to the pool; its sounds'
// callbacks are cleared, so that nothing points into a racer whose memory goes.
void rsound_StopRacerSound(Racer_t* racer);
// Records held by the racer.
int rsound_CountSustainable(const Racer_t* racer);
