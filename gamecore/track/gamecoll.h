// Game collision objects: ids, classes, handlers and their builders.
//
// Game collision objects: the game's collision ids with their class records, the 5 x 5 matrix of handlers
// by the kinds of two touching objects, the builders of collision objects for racers, placed instances and
// loose parts, and the game's own responses of plain objects to each other and to the terrain.
#pragma once

#include "gamecore/physics/physcoll.h"
#include "vornt/engine3d/collide.h"
#include "vornt/engine3d/syscoll.h"
#include "vornt/engine3d/worldob.h"

#include <cstdint>

#define GAMECOLL_NUM_IDS 30
#define GAMECOLL_NUM_KINDS 5 // rows and columns of the handler matrix
#define GAMECOLL_NAME_LEN 8  // an id's name: exactly 8 characters, no terminator

// Kinds (the class record's nClass): row and column of the handler matrix.
#define GAMECOLL_KIND_OBJECT 0
#define GAMECOLL_KIND_NONE 1
#define GAMECOLL_KIND_HUMAN 2
#define GAMECOLL_KIND_AI 3
#define GAMECOLL_KIND_POWERUP 4

// Ids the code names.
#define GAMECOLL_ID_NONE 0
#define GAMECOLL_ID_HUMRACER 19
#define GAMECOLL_ID_AI_RACER 20
#define GAMECOLL_ID_PARTS 29

// Power-up groups (the class record's nGroup).
#define GAMECOLL_GROUP_FLOATING 1
#define GAMECOLL_GROUP_SECOND 2

// Class flags of the game (beside the engine's SYSCOLL_CLASS_*).
#define GAMECOLL_CLASS_KICK_UP 0x8     // a truck's hit throws the object up and along
#define GAMECOLL_CLASS_ROLLS_HUMAN 0x2 // a fast human truck rolls over it
#define GAMECOLL_CLASS_ROLLS_AI 0x4    // a fast computer truck rolls over it

// Instance flag of the collision record: the class gets GAMECOLL_CLASS_KICK_UP.
#define GAMECOLL_INST_KICK_UP 0x8
#define GAMECOLL_NO_OVERRIDE 255

// World-object flag set on a plain colliding object with a body: it starts at rest, its collision record
// meets no terrain until it wakes.
#define GAMECOLL_WOB_AT_REST WORLDOB_FLAG_AT_REST

// An id and its name.
typedef struct GameCollId_s
{
    uint16_t nId;
    char szName[GAMECOLL_NAME_LEN];
} GameCollId_t;

// The class record of an id: flags, id, kind, power-up group, the engine's collision level, spare, the
// impulse scale against objects, the restitution and the spin factor against the terrain.
typedef CollClass_t SysCollInfo_t;

// An instance's collision record in the world block (14 bytes).
typedef struct WorldObjectCollision_s
{
    uint16_t nFlags;        // GAMECOLL_INST_*
    uint8_t nClassOverride; // the engine's collision level, GAMECOLL_NO_OVERRIDE keeps the id's
    uint8_t
        nTerrainOverride; // 0 no terrain contact, other values terrain contact, GAMECOLL_NO_OVERRIDE keeps
    char szObjectId[9];   // the id's name; only the first 8 bytes are read
    uint8_t nPad;
} WorldObjectCollision_t;

// An impact sound of a plain object: its values for the softest and the hardest hit (12 bytes).
typedef struct GameCollImpact_s
{
    uint32_t nSampleId; // 0: none
    uint8_t nSoftVolume, nHardVolume;
    uint8_t nSoftPitch, nHardPitch;
    uint8_t nSoftPriority, nHardPriority;
    uint8_t anPad[2];
} GameCollImpact_t;

// A sound of a truck's contact with the object (12 bytes).
typedef PhyscollContactSound_t GameCollContact_t;

#define GAMECOLL_NUM_CONTACTS 4

// An instance's object sound data: the emitter head, then the object's impact sounds against objects and
// the terrain and the four sounds of a truck's contact. The head's nReserved holds the record's size in
// bytes; a record shorter than this layout plays no impact sound.
typedef struct GameObjectSound_s
{
    ObjectSoundEmitters_t Head;
    GameCollImpact_t ObjectImpact;
    GameCollImpact_t TerrainImpact;
    GameCollContact_t aContact[GAMECOLL_NUM_CONTACTS];
} GameObjectSound_t;

static_assert(sizeof(WorldObjectCollision_t) == WORLD_INSTANCE_COLLISION_SIZE,
              "an instance's collision record is 14 bytes");
static_assert(sizeof(GameObjectSound_t) == 80, "an object's sound data is 80 bytes");

typedef struct Racer_s Racer_t;

// The class record of the ids of 30 and over (the ids below have one each).
extern const SysCollInfo_t GameColl_DefaultInfo;
// The game's handlers by the kinds of the two objects: row the first, column the second.
extern WorldCollObjectToObjectHandler_t aGameCollHandler[GAMECOLL_NUM_KINDS * GAMECOLL_NUM_KINDS];
// Diagnostics (printf-like); prints nothing unless replaced.
extern void (*Gamecoll_pfnPrint)(const char* format, ...);

// Fills the truck responses' hooks into the track tables; 1.
int gamecoll_ModuleInit(void);
// The world collision records and the system records start afresh.
void gamecoll_Reset(void);
// Hands the game's terrain handler, naming and matrix to the system collision module.
void gamecoll_HookCollisionHandlers(void);
// The id whose 8-character name equals the first 8 bytes of name; 0 ("NONE____") for any other.
int16_t gamecoll_MapObjectNameToId(const char* name);
// The name of a collision id (8 characters, no terminator), "UNKNOWN" outside the table.
const char* gamecoll_MapObjectIdToName(int16_t id);
// The class record of an id; the default record for ids of 30 and over and negative ones.
const SysCollInfo_t* gamecoll_MapObjectIdToInfo(int16_t id);
// The collision record of a world object made from a placed instance's collision record (pooled: from the
// system pool); NULL (nothing kept, the object unchanged) when it gets none.
SysColl_t* gamecoll_BuildCollisionObjectFromInstance(WorldOb_t* ob, WorldInstance_t* instance, int pooled);
// The collision record of a world object of a collision id (loose parts, drones); NULL when it gets none.
SysColl_t* gamecoll_BuildCollisionObjectFromId(WorldOb_t* ob, int16_t id, int pooled);
// The collision record of a racer's truck from its model's spheres and one sphere per tire (the model's
// own list when memory is short), kept by its physics car with the racer as its user; NULL when none.
SysColl_t* gamecoll_BuildCollisionObjectFromRacer(Racer_t* racer);
// The query of a power-up's collision object: 1 when the truck of other may take it (a floating one only
// when the truck's top reaches its bottom), else 0.
int gamecoll_PowerupSpecificObjectQuery(SysColl_t* powerup, SysColl_t* other);
// Plain object against plain object: impact sounds, the impulse and the push; 0.
int gamecoll_CollideObToOb(WorldColl_t* a, WorldColl_t* b, Vec3_t* point, Vec3_t* normal, Vec3_t* push);
// The game's answer to an object's contact with the terrain: trucks to their responses, plain objects get
// an impact sound, a wall impulse and the push; the result bits.
int gamecoll_WorldCollObjectToTerrainHandler(WorldColl_t* wc, Vec3_t* point, Vec3_t* push, Vec3_t* normal,
                                             int surfaceType);
// Plays an impact sound at position, heard within 100 ft.
void gamecoll_SoundImpact(uint32_t sampleId, int volume, int pitch, int priority, const Vec3_t* position);
// The object sound data of a world object's instance when it holds the impact sounds, else NULL.
const GameObjectSound_t* gamecoll_GetObjectSound(const WorldOb_t* ob);
