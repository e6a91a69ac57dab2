// Computer-truck explosions: the loose parts an exploding or badly hit truck throws, tumbling as obstructions
// until they fade out, from a fixed pool whose oldest part is taken back when it runs out.
#pragma once

#include "gamecore/framework/racer.h"
#include "vornt/base/linklist.h"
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

extern AixplodePartInfo_t aixplode_PartsInfo[AIXPLODE_NUM_PART_INFO];
extern const float aixplode_numPartInfo;
extern BlockAlloc_t* aixplode_partsBlock;
extern LinkRoot_t aixplode_activeParts;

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
