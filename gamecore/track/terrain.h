// Terrain: attaching one track for a race and detaching it after.
//
// Terrain: attaches one track for a race (its world block with the objects placed in it, water textures,
// waterfalls, tripwires, surfaces, skid marks and sparks, sky, checkpoints, cameras and viewport), places
// racers on its starts and detaches it again. Placed objects become live world objects or records of the
// engine's object activation through the game's object-type table.
#pragma once

#include "gamecore/framework/racer.h"
#include "vornt/engine3d/actsys.h"
#include "vornt/engine3d/world.h"

#include <cstdint>

#define TERRAIN_NUM_TYPES 10          // rows of the object-type table
#define TERRAIN_FAR_Z 55000.0f        // the race view's far plane
#define TERRAIN_FOV 0x38E3            // and its field of view (80 degrees)
#define TERRAIN_INST_COLLIDES 0x4     // instance flag: build a game collision object
#define TERRAIN_INST_RIGID_BODY 0x8   // instance flag: give the object a rigid body
#define TERRAIN_INST_ACTIVATION 0x400 // instance flag: an activation record rather than a world object
#define TERRAIN_WATERFALL_SIZE 44     // a waterfall record of the world block

// Object types (rows of the table).
#define TERRAIN_TYPE_SCENERY 0
#define TERRAIN_TYPE_KINEMATIC 1
#define TERRAIN_TYPE_POWERUP 2
#define TERRAIN_TYPE_CARD 3
#define TERRAIN_TYPE_OBSTRUCTION 4
#define TERRAIN_TYPE_PUDDLE 5
#define TERRAIN_TYPE_STROBE 6
#define TERRAIN_TYPE_DESTRUCTIBLE 7
#define TERRAIN_TYPE_GENANIM 8
#define TERRAIN_TYPE_CLOUD 9

// The game's object types: their work, draw and set-up callbacks and activation conversions.
extern const WobTableEntry_t terrain_WobTable[TERRAIN_NUM_TYPES];
// The attached world block's name ("" when none), whether one is attached, and the track (-1 none).
extern char Terrain_szTrackName[12];
extern int Terrain_bWorldAttached;
extern int Terrain_nCurrentTrack;

// What the track calls in race control, the race cameras, the camera and the demo camera above it; each
// module fills its members at its module start, and a null member does nothing (a demo mode of 0).
typedef struct
{
    void (*pfnLoadCheckPoints)(char letter);       // race control: the track letter's checkpoints
    void (*pfnLoadCameras)(int kind, char letter); // the race cameras: kind 1 those of the track letter
    void (*pfnInitConfinement)(void); // the camera: its surface confinement of the attached track
    int (*pfnDemoMode)(void);         // the demo camera's mode: nonzero in a demo race
} TerrainHooks_t;

extern TerrainHooks_t Terrain_Hooks;

// terrain_Reset; 1.
int terrain_ModuleInit(void);
// No world attached, no name.
void terrain_Reset(void);
// Attaches the track (0-18) in the fixed order of its parts. 1; 0 when the track is outside the table or
// its world block is missing or cannot be attached: nothing of the world is then attached and the race
// cannot be run on it.
int terrain_Attach(int track);
// The world block of that name loaded and attached with its activation, paths, plants and placed objects:
// 1; 0 when it is missing or memory is short (nothing attached).
int terrain_Load(const char* worldObjectName);
// A waterfall for every record of the attached world whose kind word is 0.
void terrain_LoadWaterfalls(void);
// Every placed instance of the attached world loaded (kinematic and destructible ones managed by the
// activation); arg is handed on.
void terrain_LoadObjects(int arg);
// One instance: 1 when it became a world object, an activation record or its type's own object; 0 when it
// was skipped.
int terrain_LoadInstance(WorldInstance_t* instance, int arg);
// Places the racer's truck on start n of the attached world: its start sector, position and heading.
// Nothing (with a diagnostic) without a world or for a start the world lacks.
void terrain_SetStartPositions(Racer_t* racer, int n);
// Detaches the world when one is attached, then resets paths, skid marks, sparks and tripwires.
void terrain_Done(void);
// The full-screen race view (far plane 55000, 80 degrees) and the clip window on it.
void terrain_Viewport(void);
