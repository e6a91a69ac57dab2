// Plants that sway in gusts and bend away from the player's truck.
//
// Plants that sway in random gusts and bend away from the player's truck: the version list of the track's
// plant package, per-placement bent copies and their release.
#pragma once

#include "vornt/engine3d/plantsys.h"

#define PLANT_MAX_VERSIONS 50
#define PLANT_CRUSH_RADIUS 10.0f
#define PLANT_RELEASE_FRAMES 120
#define PLANT_BEND_STEP 2500.0f   // angle units a frame of contact
#define PLANT_BEND_LIMIT 16384.0f // a quarter turn from rest at most
#define PLANT_COPY_RECORDS 1
#define PLANT_COPY_SEGMENTS 64 // enough for a whole plant

// Version flags (PlantsysWork_t.nFlags).
#define PLANT_VERSION_WORLD 0x1
#define PLANT_VERSION_CONTACT 0x2
// Placement flags (PLInstance_t.nFlags).
#define PLANT_PLACE_OWN_COPY PLANTSYS_INSTANCE_OVERRIDE
#define PLANT_PLACE_CONTACT 0x2

// What the plants ask of the rooms above; a null member answers nothing.
typedef struct
{
    const struct _WorldOb_s* (*pfnCrushObject)(void); // the racers: the player's truck, or null
} PlantHooks_t;

extern PlantHooks_t Plant_Hooks;
extern int Plant_bRunning;
extern PlantsysPackage_t* Plant_pPackage;
extern uint32_t Plant_nWorldPlants;
extern float nuplant_WindStrength; // 1.0
extern uint32_t Plant_nRandom;     // the plants' own generator: sway is seen, never raced against

// Makes the package the drawn one and its plant table the 50-slot version list (world plants first), and sets
// up the copy pools;
// 1, or 0 (the module idle) without a package, with more than 50 world plants or when memory is short.
int plant_Init(void* plantList);
// Race process, once a frame: a gust sways every version, those in contact are bent, and the placements of
// the sectors the camera sees are tested against the player's truck.
void plant_Update(void);
// Sways (or bends) every version with the gust (x, y, z).
void plant_MovePlants(const Vec3_t* wind);
// The placements of every sector of the last drawn display list worked; the placements holding copies.
int plant_WorkSectorPlants(void);
// Release countdowns, then the crush test against the player's truck; the placements still holding copies.
int plant_WorkInstanceList(int count, PLInstance_t* placements);
// Contacts begun and ended between the placements and the sphere.
void plant_CollideInstancesWithCrushSphere(PLInstance_t* placements, int count, const Vec3_t* centre,
                                           float radius);
