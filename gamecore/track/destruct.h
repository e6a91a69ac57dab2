// Destructible objects: fences and stands whose parts break off when hit.
//
// Destructible objects (object type 7): fences and stands built of a tree of parts; a hit sends a shock
// through the tree, parts that take more than their threshold break off as free objects that tumble on their
// own, and an object dies after enough strong hits. Also the hierarchy nodes the parts hang from.
#pragma once

#include "vornt/base/gametag.h"
#include "vornt/engine3d/actsys.h"
#include "vornt/engine3d/motion.h"
#include "vornt/engine3d/particle.h"
#include "vornt/engine3d/syscoll.h"
#include "vornt/engine3d/world.h"
#include "vornt/engine3d/worldob.h"

#include <cstdint>

#define DESTRUCT_MAX_TYPES 16
#define DESTRUCT_MAX_PARTS 32    // a part is a bit of the 32-bit masks
#define DESTRUCT_MAX_CHILDREN 31 // the reciprocal table's reach
#define DESTRUCT_MAX_SPHERE_IDS 64
#define DESTRUCT_MAX_RECORDS 128 // descriptor records
#define DESTRUCT_MAX_PARTMAP 512
#define DESTRUCT_NAME_SIZE 12
#define DESTRUCT_SPHERE_LIST_SIZE 64
#define DESTRUCT_POOL_SIZE 128
#define DESTRUCT_GROUP_BASE 0x1000 // a part's mesh group id is this plus its descriptor's value
#define DESTRUCT_NO_PART 0xFF
#define DESTRUCT_STRENGTH_SCALE 0.0056818184f // a hit's strength per ft/s (1 at 176 ft/s)
#define DESTRUCT_GRAVITY (-120.0f)
#define DESTRUCT_ACTIVITY 0x6000
#define DESTRUCT_COUNTDOWN 30 // activation passes a live object waits before it is asked again
#define HNODE_MARKER 18507

// State flags.
#define DESTRUCT_FLAG_DEAD 0x1

// A node of a hierarchy: its parent, and its children in the order they were linked.
typedef struct HNode_s
{
    struct HNode_s* pParent;
    uint16_t nChildren;
    uint16_t nMarker; // HNODE_MARKER once initialised
    struct HNode_s* pFirstChild;
    struct HNode_s* pNext; // the next child of its parent
} HNode_t;

// One descriptor record as the tagged records hold it.
typedef struct DestructDesc_s
{
    int16_t nParent; // -1 the root
    uint16_t nNumParts;
    uint16_t nPartAGroupId;
    uint16_t nPartBGroupId;
    float fShockTransmission;
    float fSeparationThreshold;
    float fMass;
    int16_t nParticleToSpawn; // -1 none
    uint8_t nSpawnConditions; // 0, 1 or 2
    uint8_t nNumParticles;
    float fParticleSizeAlpha;
    float fParticleSizeDelta;
    float fKillStrength;
    int16_t nCollisionsUntilDie; // -1 never
    char szSphereList[DESTRUCT_SPHERE_LIST_SIZE];
} DestructDesc_t;

typedef struct DestructPart_s
{
    HNode_t Node;
    Mesh3d_t* pIntact;
    Mesh3d_t* pDamaged;
    uint16_t nIndex; // its bit in the masks
    int16_t nParent; // -1 the root
    float fMass;
    float fShockTransmission;
    float fSeparationThreshold;
    int16_t nParticleId;
    uint8_t nSpawnConditions;
    uint8_t nNumParticles;
    float fParticleSizeAlpha;
    float fParticleSizeDelta;
    float fKillStrength;
    int16_t nCollisionsUntilDie;
    Vec3_t Offset;      // from the parent's centre
    Vec3_t Centre;      // in the mesh's space
    uint32_t nDownMask; // this part and every part below it
    ParticleType_t* pParticleType;
} DestructPart_t;

typedef struct DestructType_s
{
    Mesh3d_t* pMesh;
    CollSphereList_t* pSpheres; // the mesh's, in the mesh's space
    uint16_t nRoot;
    uint16_t nParts;
    DestructPart_t aPart[DESTRUCT_MAX_PARTS];
    uint8_t anSpherePart[DESTRUCT_MAX_SPHERE_IDS]; // sphere id to part, DESTRUCT_NO_PART none
    uint32_t nSphereIds;                           // entries of the table in use
} DestructType_t;

// A free object's state: its type, the part at its top, the parts it still carries and those damaged.
typedef struct DestructState_s
{
    DestructType_t* pType;
    uint16_t nTop;
    uint16_t nFlags; // DESTRUCT_FLAG_*
    uint32_t nPresent;
    uint32_t nDamaged;
    float fMass;       // the mass argument it was made with
    float fBodyMass;   // the summed mass of its parts
    float fOOWeight;   // 1 / the summed radii of its spheres
    SysColl_t SysColl; // its collision record's game side
    int nHits;
    struct ActsysDynamic_s* pRecord;
} DestructState_t;

// The part map's and the descriptors' tagged-record templates.
extern const GameTagTemplateField_t Destruct_aPartmapReadWriteTemplate[];
extern const GameTagTemplateField_t destruct_ReadWriteTemplate[];
extern float Destruct_afReciprocal[DESTRUCT_MAX_CHILDREN + 1];
extern int Destruct_nNumObjectTypes;
extern char pPartMapFileList[DESTRUCT_MAX_PARTMAP][DESTRUCT_NAME_SIZE];
extern int Destruct_nCountPartmapEntries;
extern int Destruct_bEnabled;
extern uint32_t Destruct_nRandom; // particles' own generator: what they look like is never raced against
// Diagnostics (printf-like); prints nothing unless replaced.
extern void (*Destruct_pfnPrint)(const char* format, ...);

// The reciprocal table built, the module enabled; 1.
int destruct_ModuleInit(void);
// The pools emptied, the types and the part map forgotten.
void destruct_Reset(void);
// Forgets the previous track's types and free objects and reads the part map "D" letter "XDESC_AX0"; 1, or 0
// without one.
int destruct_TrackInit(char letter);
// Reads the descriptor object name into at most DESTRUCT_MAX_RECORDS records (defaults first); the records
// read, or 0 when the object is missing.
int destruct_ReadDescriptors(const char* name, DestructDesc_t* records);
// A type from count descriptors for the mesh (NULL: no part meshes, centres from the spheres) and its
// spheres; NULL (no type taken) when the descriptors are unsound (part count over 32 or beyond the records,
// a parent out of range or in a cycle, more than 31 children, a sphere id over 63), a group is missing or the
// 16 types are taken.
DestructType_t* destruct_PrepareType(Mesh3d_t* mesh, CollSphereList_t* spheres, const DestructDesc_t* descs,
                                     int count);
// The type of the mesh prepared from the descriptor object (once per mesh and race), or NULL.
DestructType_t* destruct_PreprocessMesh(Mesh3d_t* mesh, const char* descriptorName);
// A free object of the parts present below top, its frame at the top part's centre on pose; the record
// (immediate state), or NULL when a pool is empty.
ActsysDynamic_t* destruct_CreateFreeObject(DestructType_t* type, int top, const Orient_t* pose,
                                           uint32_t present, uint32_t damaged, float mass);
// A hit of strength on a part of the object: liberation, the shock through the tree, hits counted.
void destruct_Hit(DestructState_t* state, int part, float strength);
// Breaks the part off the object as a new free object (nothing for the top part or when no sector lies under
// it, or a pool is empty); the new record, or NULL.
ActsysDynamic_t* destruct_LiberateSection(DestructState_t* state, int part);
// The world position of a part of the object.
void destruct_PartWorldPos(const DestructState_t* state, int part, Vec3_t* out);
// The collision callback of a live destructible.
int destruct_Collide(WorldColl_t* self, WorldColl_t* other, Vec3_t* point, Vec3_t* normal, Vec3_t* push,
                     int arg);
// The object type's functions.
// Prepares the placed object's type from its descriptor; one with a bad descriptor index is kept out of
// sight.
void destruct_Init(WorldOb_t* ob, WorldInstance_t* instance);
// The placed destructible as a resting free object of its whole part tree; NULL for a bad descriptor or pool.
ActsysImmd_t* destruct_instToImmdFunc(WorldInstance_t* instance);
// Makes the resting object live in the world, colliding once the collision system is set up; NULL when
// outside.
ActsysDynamic_t* destruct_ImmdToDynamic(ActsysImmd_t* immediate);
// Starts the live object's countdown instead of converting it; always NULL.
ActsysImmd_t* destruct_DynamicToImmd(ActsysDynamic_t* dynamic);
// Steps a live destructible: gravity on each sphere of the parts it carries, or its release once dead.
void destruct_Work(WorldOb_t* ob);
// Draws the parts the object still carries (a mesh without state as plain scenery).
void destruct_Draw(WorldOb_t* ob);
// An empty race process.
void destruct_GeneralWork(void);

// Hierarchy nodes.
// Makes node a lone node: no parent, no children, no sibling.
void hnode_InitNode(HNode_t* node);
// Links child under parent (either initialised first when it is not); the child.
HNode_t* hnode_Link(HNode_t* parent, HNode_t* child);
// Takes node out of its parent's children (nothing without a parent).
void hnode_Unlink(HNode_t* node);
// The node's parent, or null.
HNode_t* hnode_GetParent(const HNode_t* node);
// The number of the node's children.
int hnode_GetNumChildren(const HNode_t* node);

// The decimal value of every digit of s, other characters skipped.
int destruct_Atoi(const char* s);
// Copies src with its terminator into dst; dst.
char* destruct_StrCpy(char* dst, const char* src);
