// Frame-animated objects, posed each draw from keyframe tracks.
//
// Frame-animated objects: keyframe tracks per level of detail that pose a mesh's groups at each draw, the
// glow cards and sound emitters carried along with the groups, and the commands tripwires, the weather and
// the power-ups drive them with (object type 8).
#pragma once

#include "platform/sys/ref32.h"
#include "vornt/base/xfm.h"
#include "vornt/engine3d/actsys.h"
#include "vornt/engine3d/light.h"
#include "vornt/engine3d/mesh3d.h"
#include "vornt/engine3d/world.h"
#include "vornt/engine3d/worldob.h"

#include <cstdint>

#define GENANIM_MAX_OBJECTS 50     // animated objects a tripwire can address
#define GENANIM_MAX_GROUPS 25      // groups of an animated mesh (the pose buffer's records)
#define GENANIM_MAX_ENTRIES 25     // entries of one level's animation data
#define GENANIM_MAX_KIND 8190      // entries of a higher kind do not count
#define GENANIM_FRAME_LIMIT 200    // frames run 0..199
#define GENANIM_MAX_RATE 19900     // a tripwire's rate, in hundredths of a frame
#define GENANIM_ENDLESS 0xFFFF     // the loop count a record starts with
#define GENANIM_KEY_SIZE 28        // a key in the data: two i16 frames and six floats
#define GENANIM_TRACK_HEAD_SIZE 20 // a track's head in the data: three counts and two pointer words
#define GENANIM_LOD_LETTERS "PHMLX"

// Results of genanim_SetAnimInfo.
#define GENANIM_NO_LEVEL (-100) // no record of the chain has that mesh
#define GENANIM_NO_TRACK (-2)   // no track with that group id (or index)
#define GENANIM_NO_ENTRY (-3)   // the track's group has no entry
#define GENANIM_NO_GROUP (-4)   // the mesh has no group with the track's id

// A key: its frame span and six floats. A position key holds the start x, y, z and the change per frame; a
// rotation key holds, once loaded, the unit quaternion of its angles in af[0..3].
typedef struct GenAnimKey_s
{
    int16_t nFirst, nLast;
    float af[6];
} GenAnimKey_t;

// The keys of one group.
typedef struct GenAnimTrack_s
{
    uint32_t nPosKeys, nRotKeys;
    uint32_t nGroupId;
    ref32_t<GenAnimKey_t> pPosKeys; // the keys follow in the same block: words keep its records 4-aligned
    ref32_t<GenAnimKey_t> pRotKeys;
} GenAnimTrack_t;

// An entry of the animation data: kind, size with its head, and the data (beginning with the group id).
typedef struct GenAnimEntry_s
{
    int16_t nKind;
    int16_t nSize;
    uint32_t nGroupId;
} GenAnimEntry_t;

// A glow card of the mesh that follows a posed group: its model position and direction at rest.
typedef struct GenAnimGlowBinding_s
{
    int nGroup;
    Vec3_t Pos;
    Vec3_t Dir;
    ref32_t<LightGlowCard_t> pCard;
} GenAnimGlowBinding_t;

// An object sound emitter of the instance that follows a posed group: its local position at rest.
typedef struct GenAnimSoundBinding_s
{
    int nGroup;
    Vec3_t Pos;
    ref32_t<struct SoundEmitter_s> pEmitter;
} GenAnimSoundBinding_t;

typedef struct GenAnimInfo_s GenAnimInfo_t;
// Called before an animated object is drawn with the level's mesh and the top-level record: 0 skips the draw.
typedef int (*GenAnimDrawCB_t)(WorldOb_t* ob, Mesh3d_t* lodMesh, GenAnimInfo_t* info);
// Called for each group with its transform pushed, before the group is drawn.
typedef void (*GenAnimGroupCB_t)(WorldOb_t* ob, Mesh3d_t* lodMesh, int group, GenAnimInfo_t* info);

// The animation of one level of detail of an animated object. The top-level record's frame state drives
// every level.
struct GenAnimInfo_s
{
    uint32_t nEntries, nTracks, nGlowBindings, nSoundBindings;
    uint32_t nDrawFlag; // 0 or 1
    uint32_t nLoops;    // loops left; GENANIM_ENDLESS at start
    float fRate;        // frames per draw
    float fFrame, fFirst, fLast;
    uint32_t nUserData;
    GenAnimGlowBinding_t* pGlow;
    GenAnimSoundBinding_t* pSound;
    GenAnimEntry_t aEntries[GENANIM_MAX_ENTRIES];
    GenAnimDrawCB_t pfnPreDraw;
    GenAnimGroupCB_t pfnGroup;
    Mesh3d_t* pMesh;       // the mesh of this level
    GenAnimInfo_t* pLower; // the next lower level's record, or NULL
    GenAnimTrack_t* pTracks;
};

// A group's pose at this draw.
typedef struct GenAnimJoint_s
{
    float afSpare[3];
    Vec3_t Trans;
    Mtx4_t Xfm;
} GenAnimJoint_t;

// An animated object: its instance (whose args2 is its genanim id) and its top-level record.
typedef struct GenAnimListEntry_s
{
    WorldInstance_t* pInstance;
    GenAnimInfo_t* pInfo;
} GenAnimListEntry_t;

// An immediate record of an animated instance: the activation's own, then its animation.
typedef struct GenAnimImmd_s
{
    ActsysImmd_t Immd;
    ref32_t<GenAnimInfo_t> pInfo;
} GenAnimImmd_t;

extern GenAnimJoint_t genanim_JOI[GENANIM_MAX_GROUPS];
extern GenAnimListEntry_t genanim_GAList[GENANIM_MAX_OBJECTS];
extern int genanim_numGAInfo;

// genanim_Reset; 1.
int genanim_ModuleInit(void);
// Empties the list and clears the load state.
void genanim_Reset(void);

// Object type 8's set-up: the animation of the object's mesh into its user object and the list; the rate from
// the instance's args (bit 0 set: bits 1..16 in hundredths of a frame, else still).
void genanim_Init(WorldOb_t* ob, WorldInstance_t* instance);
// The standard conversion with the instance's animation (loaded once per instance) carried in the record;
// NULL when the immediate pool is used up.
ActsysImmd_t* genanim_instToImmdFunc(WorldInstance_t* instance);
// The live object made from the immediate record, the animation carried across as the live object's user
// object; NULL when it cannot be made.
ActsysDynamic_t* genanim_ImmdToDynamic(ActsysImmd_t* immediate);
// The immediate record made from the live object, the animation carried across; NULL when it cannot be made.
ActsysImmd_t* genanim_DynamicToImmd(ActsysDynamic_t* dynamic);

// Loads the animation of meshName's levels of detail from mesh down into *out (NULL when the top level has
// none); instance gives the object sound emitters to bind (may be NULL). 1 when the top level loaded.
int genanim_LoadGenAnimData(const char* meshName, GenAnimInfo_t** out, Mesh3d_t* mesh,
                            WorldInstance_t* instance);
// Parses one level's animation data of size bytes into a new record for mesh (levels below not loaded); NULL
// when the data is malformed (counts or sizes beyond the object, an entry shorter than its group id, more
// than GENANIM_MAX_ENTRIES entries), the mesh has more than GENANIM_MAX_GROUPS groups or memory is short.
GenAnimInfo_t* genanim_ParseLevel(const void* data, unsigned size, Mesh3d_t* mesh, WorldInstance_t* instance);

// Object type 8's draw: the level of detail posed at the record's frame and drawn group by group, mirrored on
// a mirrored track, its glow cards and sound emitters moved along.
void genanim_Draw(WorldOb_t* ob);
// Advances the top-level record's frame once: rate added, looping back or holding at the last frame.
void genanim_Work(GenAnimInfo_t* info);
// Identity poses for the groups of lodMesh.
void genanim_InitFrameAnim(GenAnimInfo_t* info, Mesh3d_t* lodMesh);
// Poses the group of a track (~i: track i; else the track with that group id) at frame into genanim_JOI; 0 or
// one of the GENANIM_NO_* results.
int genanim_SetAnimInfo(GenAnimInfo_t* info, int track, float frame, Mesh3d_t* lodMesh);

// The top-level record of the animated object with this genanim id, or NULL.
GenAnimInfo_t* genanim_FindGACookie(int genanimId);
// The record's user word.
uint32_t genanim_GetGAUserData(GenAnimInfo_t* info);
// The setters: 0, or a negative range result.
// Stores the record's user word: 0.
int genanim_SetGAUserData(GenAnimInfo_t* info, uint32_t word);
// The function called before each draw of the record (null for none): 0.
int genanim_SetDrawCB(GenAnimInfo_t* info, GenAnimDrawCB_t fn);
// The function called for each group drawn (null for none): 0.
int genanim_SetGroupCB(GenAnimInfo_t* info, GenAnimGroupCB_t fn);
// Stored as 0 or 1.
int genanim_SetDrawFlag(GenAnimInfo_t* info, int flag);
// The frames added at each work step: 0.
int genanim_SetFrameRate(GenAnimInfo_t* info, float rate);
// The loops played before the frame holds at the last: 0.
int genanim_SetLoopCount(GenAnimInfo_t* info, uint32_t loops);
// -1 first < 0, -2 first > last, -3 last >= GENANIM_FRAME_LIMIT.
int genanim_SetFrameRange(GenAnimInfo_t* info, float first, float last);
// -1 below 0, -2 GENANIM_FRAME_LIMIT or more.
int genanim_SetFrame(GenAnimInfo_t* info, float frame);

// Tripwire function 2: the sub-function selects the command, args1 the genanim id, args2 the value; 1 when
// the command was applied, 0 when it was refused.
int genanim_TW_EntryPoint(WorldOb_t* ob, WorldTripWire_t* tripwire);
