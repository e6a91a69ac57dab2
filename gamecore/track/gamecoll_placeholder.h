// Game collision objects: the start and reset of the world collision system for each mode, the handlers the
// game hands it, the game's class-pair matrix, the naming of collision ids and the terrain handler.
#pragma once

#include "vornt/engine3d/collide.h"
#include "vornt/engine3d/syscoll.h"

#define GAMECOLL_NUM_IDS 30
#define GAMECOLL_NUM_KINDS 5 // rows and columns of the handler matrix

// The game's handlers by the kinds of the two objects: row the first, column the second.
extern WorldCollObjectToObjectHandler_t aGameCollHandler[GAMECOLL_NUM_KINDS * GAMECOLL_NUM_KINDS];

// Nonzero when the module is ready.
int gamecoll_ModuleInit(void);
// The world collision records and the system records start afresh.
void gamecoll_Reset(void);
// Hands the game's terrain handler, naming and matrix to the system collision module.
void gamecoll_HookCollisionHandlers(void);
// The name of a collision id, for diagnostics.
const char* gamecoll_MapObjectIdToName(int16_t id);
// The game's answer to an object's contact with the terrain; the result bits.
int gamecoll_WorldCollObjectToTerrainHandler(WorldColl_t* wc, Vec3_t* point, Vec3_t* push, Vec3_t* normal,
                                             int surfaceType);
// The collision record of a world object made from a placed instance (pooled: from the system pool); NULL
// when it gets none.
SysColl_t* gamecoll_BuildCollisionObjectFromInstance(WorldOb_t* ob, WorldInstance_t* instance, int pooled);
typedef struct Racer_s Racer_t;
// PLACEHOLDER: the collision record of a world object from a collision id (the computer trucks' wrecks: 28);
// NULL when it gets none.
SysColl_t* gamecoll_BuildCollisionObjectFromId(int id, WorldOb_t* ob, int pooled);
// The collision record of a racer's truck from its model's spheres and one sphere per tire, kept by its
// physics car with the racer as its user; NULL (nothing kept) when it gets none.
SysColl_t* gamecoll_BuildCollisionObjectFromRacer(Racer_t* racer);
