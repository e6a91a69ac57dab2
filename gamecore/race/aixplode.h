// Computer-truck explosions: the flying parts and each computer truck's smoke and flames.
//
// Computer-truck explosions: the loose parts an exploding or badly hit truck throws, tumbling as obstructions
// until they fade out, from a fixed pool whose oldest part is taken back when it runs out; and the smoke and
// flame emitters of each computer truck.
#pragma once

#include "gamecore/framework/racer.h"
#include "vornt/base/linklist.h"
#include "vornt/engine3d/particle.h"
#include "vornt/engine3d/worldob.h"

#include <cstdint>

#define AIXPLODE_NUM_PARTS 75     // the pool
#define AIXPLODE_NUM_PART_INFO 9  // part meshes
#define AIXPLODE_FADE_FRAME 1000  // a part dims from this age on
#define AIXPLODE_PART_LIFE 1060   // and is gone after this age
#define AIXPLODE_PART_SCALE 2.75f // the part meshes are drawn this much larger
#define AIXPLODE_PART_MASS 1000.0f
#define AIXPLODE_PART_GRAVITY 300.0f
#define AIXPLODE_PART_OBSTRUCT_TYPE 5

#define AIXPLODE_NUM_LAYOUTS 16              // emitter layouts, by truck
#define AIXPLODE_NUM_STD_EMITS 4             // standard emission rows
#define AIXPLODE_SMOKE_TYPE 82               // smoke card particle type
#define AIXPLODE_FLAME_TYPE 83               // flame card particle type
#define AIXPLODE_SMOKE_LIFE 36               // frames a puff lives
#define AIXPLODE_KIND_PLANE 2                // |kind| of a row held over a bounded plane
#define AIXPLODE_KIND_CONE 3                 // |kind| of a row held inside a cone
#define AIXPLODE_EXPLODED (-1)               // explosion state: the wreck is placed
#define AIXPLODE_FLAME_LIT (-2)              // explosion state: its flames are lit
#define AIXPLODE_PLANE_EPSILON 1.1920929e-7f // 2^-23: just in front of the plane

typedef struct _BlockAlloc_s BlockAlloc_t;
typedef struct ObstructData_s ObstructData_t;

// A flying part: its link in the live list, its birth frame, its world object and obstruction record.
typedef struct AixplodePart_s
{
    Link_t Link;
    int32_t nBirthFrame;
    WorldOb_t Wob;
    ObstructData_t* pObstruct;
    uint32_t anPoolLink[2]; // kept free for the pool's own link
} AixplodePart_t;

// A part mesh: its archive object, the loaded mesh and the sound played as it flies off.
typedef struct AixplodePartInfo_s
{
    const char* pszName;
    Mesh3d_t* pMesh;
    uint32_t nSoundId;
} AixplodePartInfo_t;

// A standard emission row: the type's limits, the emitted values, the type's gravity, the distance limit
// max(A, age x B) and the smoke colour.
typedef struct AixplodeStdEmit_s
{
    float fAlphaLimit, fSizeLimit;
    float fSpeed, fSpread;
    float fSize, fSizeRate;
    float fAlpha, fAlphaRate;
    float fRate;
    float fGravity;
    float fDistA, fDistB;
    float afColour[3];
} AixplodeStdEmit_t;

// An emitter row of a layout (96 bytes). Negative kinds move with the wreck, others with the truck; |kind| 2
// holds the smoke over a bounded plane (fA, fB, fC: angles about x, y, z), 3 inside a cone from
// Pos + ApexOffset along Dir (fA minimum radius, fB growth, fC power), others only within the distance limit.
typedef struct AixplodeEmitterRow_s
{
    uint32_t nStd;
    int32_t nKind;
    Vec3_t Pos;
    Vec3_t Dir;
    Vec3_t ApexOffset;
    float fDamageMin, fDamageMax;
    float fA, fB, fC;
    float XLimits[2]; // maximum, minimum
    float YLimits[2];
    uint32_t nReserved;
    Vec3_t Side; // unit vector across Dir
} AixplodeEmitterRow_t;

typedef struct AixplodeLayout_s
{
    AixplodeEmitterRow_t* pRows;
    int nCount;
} AixplodeLayout_t;

// An emitter's own record: its racer, the phase countdown (positive emitting, negative pausing), the grey of
// the puffs, the grey it moves toward and its step per puff, and the damage last seen.
typedef struct AixplodeEmitterUser_s
{
    Racer_t* pRacer;
    int32_t nCountdown;
    float fGrey;
    float fTargetGrey;
    float fGreyStep;
    float fLastDamage;
} AixplodeEmitterUser_t;

extern const AixplodeStdEmit_t aixplode_stdEmits[AIXPLODE_NUM_STD_EMITS];
extern const AixplodeLayout_t aixplode_posCombos[AIXPLODE_NUM_LAYOUTS];
extern AixplodeLayout_t aixplode_trucksEmmiterInfo[AIXPLODE_NUM_LAYOUTS];
extern AixplodePartInfo_t aixplode_PartsInfo[AIXPLODE_NUM_PART_INFO];
extern const float aixplode_numPartInfo;
extern BlockAlloc_t* aixplode_partsBlock;
extern LinkRoot_t aixplode_activeParts;

// The layouts copied into their run-time table.
void aixplode_CopyLayouts(void);
// The racer's smoke emitters set up from its truck's layout, its damage 0; -1 without the smoke type.
int aixplode_emittersInit(Racer_t* racer);
// An emitter's callback: once a frame the pulses, flames and closing; on each emission the new puff.
int aixplode_EmitterCB(ParticleEmitter_t* e);
// A puff's step: held inside its row's cone, distance limit and plane.
int aixplode_ParticleCB(Particle_t* p);
// A flame's step: kept 5 feet over its emitter.
int aixplode_FlameParticleCB(Particle_t* p);
// Bounded: 1 in front of the plane or moved just in front of it inside the rectangle, 0 outside it.
// Unbounded: 1 in front, 0 behind, nothing moved. The rotation is built about y, x, then z.
int aixplode_ConstrainPointToPlane(const Vec3_t* origin, int ax, int ay, int az, const float xLimits[2],
                                   const float yLimits[2], Vec3_t* point, void* spare, int bounded);
// A point ahead of the apex farther than radius from the unit axis is pulled toward the axis to radius.
void aixplode_ConstrainPointToCone(const Vec3_t* apex, const Vec3_t* axis, void* spare, Vec3_t* point,
                                   float radius);
// The part pool afresh (each block's world object and obstruction record set up), the part meshes loaded,
// the next part index 0.
void aixplode_Reset(void);
// Throws up to count parts (at most 75) from the racer's truck; the number thrown.
int aixplode_SpewParts(int count, Racer_t* racer);
// A part of mesh at pos with its velocity and angular velocity, in the live list (not yet in the world): a
// free block, or the oldest live part taken back; NULL for a NULL mesh or when its collision fails.
AixplodePart_t* aixplode_GetAPart(Mesh3d_t* mesh, const Vec3_t* vel, const Vec3_t* angVel, const Vec3_t* pos);
// Once a frame: parts older than AIXPLODE_PART_LIFE frames are removed.
void aixplode_Work(void);
// The parts' draw function: dimmed past AIXPLODE_FADE_FRAME.
void PartDraw(WorldOb_t* ob);
// The light level a part is drawn at for its age: 1, then down to 0 over the last 60 frames.
float aixplode_PartLevel(const AixplodePart_t* part);
// The number of live parts.
int aixplode_CountParts(void);
